// Linehub's start-up in an empty or seeded directory, its settings file and its shut-down.
#include "tests/support/linehubharness.h"
#include "tests/support/seedconfig.h"

#include "server/admin/configure.h"
#include "server/admin/forms.h"
#include "server/engine/linehub.h"
#include "server/engine/model.h"

#include "platform/database.h"

#include <QAction>
#include <QTableWidget>
#include <QTcpServer>
#include <QTest>

class StartupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void seededConfigurationBuildsTheModel();
};

void StartupTest::seededConfigurationBuildsTheModel()
{
    LinehubHarness harness;
    writeSeedConfig(harness.path(QStringLiteral("StudioConfig.mdb")), simpleConfig());
    Linehub &w = harness.start();
    QCOMPARE(Model().StudioCollection.size(), 1);
    QCOMPARE(Model().PodCollection.size(), 1);
    QCOMPARE(w.Grid1->rowCount(), 2);
    QCOMPARE(w.Grid1->item(1, 2)->text(), QStringLiteral("POD"));
}

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
