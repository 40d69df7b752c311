// Consoles on the bus across an apply of the configuration ("&Configure", then "E&xit"): the
// apply discards their registrations, as every other, and tells them so by a signal once it is
// over; a console that registers again gets the new model's first pushes and the Pods' states.
// A refused apply changes nothing and says nothing.
#include "tests/server/dbusconsole/consoleprocess.h"
#include "tests/support/linehubharness.h"
#include "tests/support/podsimprocess.h"
#include "tests/support/privatebus.h"
#include "tests/support/seedconfig.h"

#include "server/admin/configure.h"
#include "server/admin/forms.h"
#include "server/engine/linehub.h"
#include "server/engine/model.h"
#include "server/service/dbusservice.h"

#include "common/dbusnames.h"

#include "platform/database.h"

#include <QPushButton>
#include <QTest>

#include <memory>

namespace {
// Studio A has lines 1 to 3 of the Pod on COM5, Studio B lines 4 and 5 of the same Pod.
SeedConfig twoStudios()
{
    SeedConfig config;
    config.lineCount = 5;
    config.pods = {{QStringLiteral("Pod A"), 5, 1, {1, 2, 3, 4, 5}}};
    config.studios = {{QStringLiteral("Studio A"), 1, {1, 2, 3}},
                      {QStringLiteral("Studio B"), 1, {0, 0, 0, 4, 5}}};
    return config;
}

const QString Refusal = QStringLiteral("Each Studio Group must have at least one line assigned "
                                       "to it.");

// Linehub's word of an apply, as a console on the bus hears it.
class ApplyListener : public QObject {
    Q_OBJECT
public:
    explicit ApplyListener(const QDBusConnection &connection) : connection_(connection)
    {
        connection_.connect(LinehubBus::serviceName(), LinehubBus::serverClassPath(),
                            LinehubBus::serverClassInterface(),
                            LinehubBus::configurationAppliedSignal(), this, SLOT(heard()));
    }
    int count = 0;

public Q_SLOTS:
    void heard() { ++count; }

private:
    QDBusConnection connection_;
};

bool hasCall(const ConsoleProcess &console, const QByteArray &start, const QByteArray &part = {})
{
    for (const QByteArray &call : console.calls()) {
        if (call.startsWith(start) && call.contains(part))
            return true;
    }
    return false;
}
} // namespace

class DbusApplyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void busConsolesAreToldOfTheApply_data();
    void busConsolesAreToldOfTheApply();

private:
    std::unique_ptr<PrivateBus> bus_;
    std::unique_ptr<PodsimProcess> pod_;
    std::unique_ptr<LinehubHarness> harness_;
    std::unique_ptr<BusService> service_;
    Linehub *w_ = nullptr;
};

void DbusApplyTest::initTestCase()
{
    bus_ = std::make_unique<PrivateBus>();
    QVERIFY(bus_->start());
}

void DbusApplyTest::init()
{
    pod_ = std::make_unique<PodsimProcess>();
    const QString path = pod_->start();
    QVERIFY(!path.isEmpty());
    qputenv("COM5", path.toLocal8Bit());
    harness_ = std::make_unique<LinehubHarness>();
    writeSeedConfig(harness_->path(QStringLiteral("StudioConfig.mdb")), twoStudios());
    service_ = std::make_unique<BusService>();
    QVERIFY(service_->start(bus_->connect(QStringLiteral("linehub"))));
    w_ = &harness_->start();
    w_->setPasswordRequired(false);
}

void DbusApplyTest::cleanup()
{
    service_.reset();
    harness_.reset();
    pod_.reset();
}

void DbusApplyTest::busConsolesAreToldOfTheApply_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("good apply") << false;
    QTest::newRow("refused apply") << true;
}

void DbusApplyTest::busConsolesAreToldOfTheApply()
{
    QFETCH(bool, refused);
    ApplyListener listener(bus_->connect(QStringLiteral("listener")));
    ConsoleProcess a(bus_->childEnvironment());
    ConsoleProcess b(bus_->childEnvironment());
    QVERIFY(a.start({QStringLiteral("--group"), QStringLiteral("1")}));
    QVERIFY(b.start({QStringLiteral("--group"), QStringLiteral("2")}));
    QVERIFY(a.waitForLine("ADD true") && b.waitForLine("ADD true"));
    // The first pushes: caller data per line, the message and the next call.
    QVERIFY(a.waitForCalls(5) && b.waitForCalls(4));
    a.clear();
    b.clear();

    ScriptedPrompter &prompter = harness_->prompter();
    prompter.addAnswers({QStringLiteral("yes"), QStringLiteral("text:Robin")});
    w_->Command1->click();
    Configure *editor = Forms::configureIfLoaded();
    QVERIFY(editor);
    if (refused) {
        // Studio B left without a line: the apply builds it and refuses it.
        Database db = Database::open(harness_->path(QStringLiteral("StudioConfig.mdb")));
        QString fields;
        for (int j = 1; j <= 20; ++j)
            fields += QStringLiteral("%1LineEnabled%2 = 0").arg(j > 1 ? ", " : "").arg(j);
        db.exec(QStringLiteral("UPDATE StudioDefs SET ") + fields +
                QStringLiteral(" WHERE \"Studio Number\" = 2"));
        prompter.addAnswer(QStringLiteral("ok"));
    }
    QTest::mouseClick(editor->ExitButton, Qt::LeftButton);
    if (refused) {
        QCOMPARE(prompter.questions().last().text, Refusal);
        // A refused apply puts nothing in force: the registrations stand, the Pod's states
        // reach the consoles, and nothing is said on the bus.
        pod_->command("state 2 R");
        QTRY_VERIFY_WITH_TIMEOUT(hasCall(a, "ReturnCommand ", "R01"), 30000);
        QVERIFY(!Model().studio(1)->Client_Collection.isEmpty());
        QVERIFY(!Model().studio(2)->Client_Collection.isEmpty());
        QCOMPARE(listener.count, 0);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!Forms::configureIfLoaded(), 30000);

    // The apply has discarded both registrations and says so on the bus, once.
    QTRY_COMPARE_WITH_TIMEOUT(listener.count, 1, 30000);
    for (const auto &studio : Model().StudioCollection)
        QVERIFY(studio->Client_Collection.isEmpty());

    // A console that registers again gets the first pushes of the new model.
    a.clear();
    a.send("add 1");
    QVERIFY(a.waitForLine("ADD true"));
    QTRY_VERIFY_WITH_TIMEOUT(hasCall(a, "ReturnNextCall 0 "), 30000);
    QVERIFY(!hasCall(a, "REFUSED"));
    // The Pod's states reach it: a ring on line 2. The console that has not registered again
    // hears nothing of the Pod it shares.
    a.clear();
    b.clear();
    pod_->command("state 2 R");
    QTRY_VERIFY_WITH_TIMEOUT(hasCall(a, "ReturnCommand ", "R01"), 30000);
    QCOMPARE(b.calls(), QList<QByteArray>());
}

QTEST_MAIN(DbusApplyTest)
#include "tst_dbus_apply.moc"
