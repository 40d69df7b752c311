// End to end: consoles linked over TCP to the built Linehub of the demo station with its
// eighteen-line studio. A studio of twenty lines with eighteen ports gets twenty rows, eighteen
// of them shown on the twenty-row screen with its skins read from the Artwork folder; the
// ten-line Morning Show keeps the screen built into the window.
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/layout/builtinart.h"
#include "console/layout/displayoptionform.h"
#include "console/layout/standby.h"
#include "console/shell/cuebird.h"
#include "tests/console/linksupport/linkserver.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/console/support/consoleharness.h"

#include <QImage>
#include <QTest>

class RebuildServerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eighteenLineStudioAndMorningShow();
};

void RebuildServerTest::eighteenLineStudioAndMorningShow()
{
    LinkServer server;
    server.setEighteenLineStudio(true);
    QVERIFY(server.start(false));

    {
        ShellConsole console;
        SettingsRecord r = ShellConsole::tcpRecord(server.port());
        r.StudioGroup = 4;
        console.writeSettings(r);
        console.harness().recordTraces();
        Cuebird &w = console.load();
        QTRY_COMPARE_WITH_TIMEOUT(w.state().LaidOutRows, qint16(18), LinkWait);
        QCOMPARE(w.state().NumLines, qint16(20));
        QCOMPARE(w.state().VisibleRows, qint16(18));
        QCOMPARE(w.DataRow.count(), 20);
        QVERIFY(w.DataRow(17)->isVisible());
        QVERIFY(!w.DataRow(18)->isVisible() && !w.DataRow(19)->isVisible());
        QVERIFY(!w.displayOptionForm().LineCheck(19)->isEnabled());
        // 18BM.jpg, as the build drew it, behind the buttons.
        const QImage drawn(console.path(QStringLiteral("Artwork/18BM.jpg")));
        QCOMPARE(w.BlackScreenBottom->picture().image(), drawn);
        QCOMPARE(w.ScreenBottom->picture(), w.BlackScreenBottom->picture());
        // The first rebuild of the run scales the layout into the size saved in Writ.inf.
        QCOMPARE(w.formWidth(), 9420.0);
        QCOMPARE(w.formHeight(), 6970.0);
        QVERIFY(w.isVisible());
        QVERIFY(!w.standby().isVisible());
        // The display pass went through all twenty rows without a failure. The status string
        // comes with its own push, which may still be on its way when the rows are laid out.
        QTRY_VERIFY_WITH_TIMEOUT(w.state().LineStatusString.size() >= 60, LinkWait);
        QTRY_VERIFY_WITH_TIMEOUT(!w.state().FirstRefreshPending, LinkWait);
        QVERIFY(
            !console.harness().traces().join(QLatin1Char('\n')).contains(QStringLiteral("Error")));
    }
    {
        ShellConsole console;
        console.writeSettings(ShellConsole::tcpRecord(server.port()));
        Cuebird &w = console.load();
        QTRY_COMPARE_WITH_TIMEOUT(w.state().LastReplyCode, 8, LinkWait);
        QCOMPARE(w.state().NumLines, qint16(10));
        QCOMPARE(w.state().LaidOutRows, qint16(10));
        QCOMPARE(w.DataRow.count(), 10);
        // No skin read: the panels show the pictures built into the window.
        const Picture builtIn = BuiltinPicture(QStringLiteral("BlackScreenTop"), QSize(620, 240));
        QCOMPARE(w.ScreenTop->picture().image(), builtIn.image());
        QCOMPARE(w.ScreenTop->picture(), w.BlackScreenTop->picture());
        QCOMPARE(w.formHeight(), 6970.0);
    }
}

QTEST_MAIN(RebuildServerTest)
#include "tst_rebuildserver.moc"
