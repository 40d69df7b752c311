// Linehub's objects on the session bus: their members, registration of a console's callback
// object, line commands reaching the Pod, the refusal of other users' callers, and the bus
// starting Linehub when a console calls it.
#include "tests/server/dbusconsole/consoleprocess.h"
#include "tests/support/introspection.h"
#include "tests/support/linehubharness.h"
#include "tests/support/podsimprocess.h"
#include "tests/support/privatebus.h"
#include "tests/support/processsignal.h"
#include "tests/support/seedconfig.h"

#include "server/engine/linehub.h"
#include "server/engine/model.h"
#include "server/engine/podports.h"
#include "server/engine/serversettings.h"
#include "server/service/dbusservice.h"

#include "platform/eventwait.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {
// A call from the test process to the Linehub it runs itself: the reply can only come while
// the event loop turns.
QDBusMessage callLinehub(QDBusConnection &probe, const QString &path, const QString &interface,
                         const QString &member, const QVariantList &arguments = {})
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("Linehub.Server"), path, interface, member);
    call.setArguments(arguments);
    // If no reply comes within ten seconds the call returns an error message rather than hanging,
    // so the tests look at the reply's type or its arguments.
    return probe.call(call, QDBus::BlockWithGui, 10000);
}

// A file that cannot be opened reads as empty, so a search in a log not yet written simply finds
// nothing.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A 30-line Pod on COM5 whose studio maps its lines to Pod ports out of order: studio line 2
// is on port 14, studio line 3 has no port, studio line 13 is on port 5.
SeedConfig remappedConfig()
{
    SeedConfig config;
    config.lineCount = 30;
    QList<int> podLines;
    // The Pod's lines are numbered 1 to 30 without gaps; only the studio's list below is out of
    // order.
    for (int k = 1; k <= 30; ++k)
        podLines << k;
    config.pods = {{QStringLiteral("K7"), 5, 2, podLines}};
    // The place in the list is the studio line and the value its Pod port, 0 for none: the 2nd
    // entry is 14, the 3rd is 0, the 13th is 5 and the 14th is 20.
    config.studios = {
        {QStringLiteral("Studio A"), 1, {1, 14, 0, 4, 6, 7, 8, 9, 10, 11, 12, 13, 5, 20}}};
    return config;
}
} // namespace

// All tests but the last share one private bus and run a fresh Linehub inside the test process, so
// they can compare what goes over the bus with what Model() holds. Calls come from a probe
// connection in this process or from a console in a process of its own. Since Linehub answers from
// this process's event loop, a test must wait in ways that keep the loop turning. The last test
// has the bus start Linehub as a separate program.
class DbusTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void membersInTheirOrder();
    void registrationByBusNameAndPath();
    void onlyTheCallersOwnNameIsRegistered_data();
    void onlyTheCallersOwnNameIsRegistered();
    void lineCommandReachesThePod_data();
    void lineCommandReachesThePod();
    void otherUsersAreRefused();
    void nextCallOutOfRangeIsRefused_data();
    void nextCallOutOfRangeIsRefused();
    void textThatWouldCutAPushIsRefused_data();
    void textThatWouldCutAPushIsRefused();
    void refusedDataIsAnsweredWithAnError_data();
    void refusedDataIsAnsweredWithAnError();
    void callsPastTheBoundOfASecondAreRefused();
    void callingTheBusNameStartsLinehub();

private:
    // A Linehub in this process, serving the bus under its name.
    Linehub &startLinehub(const SeedConfig &config, const QStringList &arguments = {});
    std::unique_ptr<ConsoleProcess> startConsole(const QStringList &arguments = {});

    // Declared first and so destroyed last: the service and the harness go before the bus they are
    // connected to.
    std::unique_ptr<PrivateBus> bus_;
    std::unique_ptr<LinehubHarness> harness_;
    std::unique_ptr<BusService> service_;
};

void DbusTest::initTestCase()
{
    bus_ = std::make_unique<PrivateBus>();
    // The second argument is true only when the tests run as root, the one case in which
    // otherUsersAreRefused() calls in as another user.
    QVERIFY(bus_->start({}, ::geteuid() == 0));
}

void DbusTest::cleanup()
{
    // The service goes before the harness with the Linehub it serves, the reverse of the order in
    // startLinehub(). The bus stays for the next test.
    service_.reset();
    harness_.reset();
}

// The harness comes first because it provides the directory, then the configuration is written
// there, and the service is on the bus before Linehub itself starts. The reference returned is for
// use within the test only, since cleanup() drops the harness.
Linehub &DbusTest::startLinehub(const SeedConfig &config, const QStringList &arguments)
{
    harness_ = std::make_unique<LinehubHarness>();
    writeSeedConfig(harness_->path(QStringLiteral("StudioConfig.mdb")), config);
    service_ = std::make_unique<BusService>();
    // A connection of its own, apart from "probe" and "other", so that calls the tests make reach
    // the service from a different peer.
    service_->start(bus_->connect(QStringLiteral("linehub")));
    return harness_->start(arguments);
}

// Gives null if the process does not start, so a caller has to check the pointer before it sends
// anything.
std::unique_ptr<ConsoleProcess> DbusTest::startConsole(const QStringList &arguments)
{
    auto console = std::make_unique<ConsoleProcess>(bus_->childEnvironment());
    if (!console->start(arguments))
        return nullptr;
    return console;
}

void DbusTest::membersInTheirOrder()
{
    startLinehub(simpleConfig(90));
    QDBusConnection probe = bus_->connect(QStringLiteral("probe"));
    // Fetches the object's introspection XML. With no arguments in the reply the text is empty,
    // and the comparison fails instead of the test crashing.
    const auto introspect = [&](const QString &path) {
        const QDBusMessage reply =
            callLinehub(probe, path, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                        QStringLiteral("Introspect"));
        return reply.arguments().value(0).toString();
    };
    // Each entry is the name, the D-Bus types going in and the types coming back:
    // GetStudioStatus(n)(ayn) takes a 16-bit integer and returns a byte array and that integer
    // again. The lists are compared place by place, so a member that moves fails the test as
    // surely as one that changes its types.
    QCOMPARE(methodsOf(introspect(QStringLiteral("/Linehub/SerialInput")),
                       QStringLiteral("Linehub.SerialInput")),
             (QStringList{
                 QStringLiteral("InputSerialPort(n)(ayn)"),
                 QStringLiteral("SetInputSerialPort(nay)(nay)"),
                 QStringLiteral("OutputSerialPort(n)(ayn)"),
                 QStringLiteral("SetOutputSerialPort(nay)(nay)"),
                 QStringLiteral("CallerDataServer(nn)(aynn)"),
                 QStringLiteral("SetCallerDataServer(nnay)(nnay)"),
                 QStringLiteral("MessageGroupData(nii)(aynii)"),
                 QStringLiteral("SetMessageGroupData(niiay)(niiay)"),
                 QStringLiteral("SetNextCall(nn)(nn)"),
                 QStringLiteral("GetStudioNames()(ay)"),
                 QStringLiteral("GetStudioStatus(n)(ayn)"),
                 QStringLiteral("GetTimes(n)(ayn)"),
                 QStringLiteral("GetPodType(n)(nn)"),
                 QStringLiteral("GetLineNumbers(n)(ayn)"),
             }));
    // Here the result is a boolean, followed by the bus name, the object path and the studio group
    // as they were passed in.
    QCOMPARE(methodsOf(introspect(QStringLiteral("/Linehub/CBServerClass")),
                       QStringLiteral("Linehub.CBServerClass")),
             (QStringList{
                 QStringLiteral("AddObjectReference(son)(bson)"),
                 QStringLiteral("DropObjectReference(son)(bson)"),
                 QStringLiteral("HasObjectReference(son)(bson)"),
             }));

    // Answers as the classes give them, every parameter back after the result.
    const QDBusMessage podType = callLinehub(
        probe, QStringLiteral("/Linehub/SerialInput"), QStringLiteral("Linehub.SerialInput"),
        QStringLiteral("GetPodType"), {QVariant::fromValue(qint16(1))});
    // The first 1 is the result, the second the parameter handed back.
    QCOMPARE(podType.arguments(),
             (QVariantList{QVariant::fromValue(qint16(1)), QVariant::fromValue(qint16(1))}));
    const QDBusMessage status = callLinehub(
        probe, QStringLiteral("/Linehub/SerialInput"), QStringLiteral("Linehub.SerialInput"),
        QStringLiteral("GetStudioStatus"), {QVariant::fromValue(qint16(7))});
    // An error of this kind is an ordinary reply that carries the text ERROR, with the 7 asked for
    // still behind it.
    QCOMPARE(status.arguments().value(0).toByteArray(), QByteArray("ERROR"));
    QCOMPARE(status.arguments().value(1).value<qint16>(), qint16(7));
}

void DbusTest::registrationByBusNameAndPath()
{
    startLinehub(simpleConfig(90));
    auto console = startConsole({QStringLiteral("--path"), QStringLiteral("/Desk/One")});
    QVERIFY(console);

    console->send("add 1");
    QVERIFY(console->waitForLine("ADD true"));
    QCOMPARE(Model().studio(1)->Client_Collection.size(), 1);
    // The new console's first push: ten lines of caller data, the message and the next call.
    QVERIFY(console->waitForCalls(12));
    // The twelfth call, after the ten lines and the message, closes the push.
    QCOMPARE(console->calls().last(), QByteArray("ReturnNextCall 0 1"));

    // A studio group that does not exist registers nothing.
    console->send("add 9");
    // The refusal is the result false, and the registration made before it is left alone.
    QVERIFY(console->waitForLine("ADD false"));
    QCOMPARE(Model().studio(1)->Client_Collection.size(), 1);

    // Registered twice, the same object is one callback twice over; unregistering takes one
    // registration at a time.
    console->send("add 1");
    // Waits for the second such line; the first is already there from the earlier registration and
    // would end the wait at once.
    QVERIFY(console->waitForLine("ADD true", 2));
    // A reference, so the checks after the drops below would see the live list, not a copy of two
    // entries.
    const auto &clients = Model().studio(1)->Client_Collection;
    QCOMPARE(clients.size(), 2);
    QCOMPARE(clients.at(0), clients.at(1));
    // Three drops for two registrations: the first two succeed and the third finds nothing left.
    console->send("drop 1");
    console->send("drop 1");
    console->send("drop 1");
    // The third answer is waited for because it comes last; by then both "DROP true" lines have
    // arrived and can be counted.
    QVERIFY(console->waitForLine("DROP false"));
    QCOMPARE(console->lines().count("DROP true"), 2);
    QVERIFY(Model().studio(1)->Client_Collection.isEmpty());

    // A name that is no bus name is refused before anything is registered.
    QDBusConnection probe = bus_->connect(QStringLiteral("probe"));
    // The space in "no name" is what keeps it from being a bus name; the path and the studio group
    // are good, so only the name can be the reason.
    const QDBusMessage refused =
        callLinehub(probe, QStringLiteral("/Linehub/CBServerClass"),
                    QStringLiteral("Linehub.CBServerClass"), QStringLiteral("AddObjectReference"),
                    {QStringLiteral("no name"), QVariant::fromValue(QDBusObjectPath("/Desk/One")),
                     QVariant::fromValue(qint16(1))});
    QCOMPARE(refused.arguments().value(0).toBool(), false);
    QVERIFY(Model().studio(1)->Client_Collection.isEmpty());
}

void DbusTest::onlyTheCallersOwnNameIsRegistered_data()
{
    // Either a name to be passed as it stands, or "console" or "own", which the test replaces with
    // a unique name known only once the processes are on the bus.
    QTest::addColumn<QString>("whose");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("another console's unique name") << QStringLiteral("console") << false;
    QTest::newRow("a unique name not on the bus") << QStringLiteral(":1.999999") << false;
    QTest::newRow("a well-known name not on the bus") << QStringLiteral("Absent.Console") << false;
    QTest::newRow("another's well-known name") << QStringLiteral("Other.Console") << false;
    // The one row that is accepted. It shows that the refusals come from the name and not from the
    // rest of the call.
    QTest::newRow("its own unique name") << QStringLiteral("own") << true;
    // Which process owns a well-known name could be learned only from the bus, and a console
    // passes its unique name.
    QTest::newRow("a well-known name it owns") << QStringLiteral("Probe.Console") << false;
}

// No program on the bus can unregister another console, register another console's object for
// a studio of its choosing, or have Linehub push to a name that is not there.
void DbusTest::onlyTheCallersOwnNameIsRegistered()
{
    QFETCH(QString, whose);
    QFETCH(bool, accepted);
    // The tests that read LHDebug.txt start Linehub with "D".
    startLinehub(simpleConfig(90), {QStringLiteral("D")});
    auto console = startConsole();
    QVERIFY(console);
    // A true registration comes first, so that a call that wrongly takes one away, or adds one,
    // shows in the count.
    console->send("add 1");
    QVERIFY(console->waitForLine("ADD true"));
    const auto registered = [] { return Model().studio(1)->Client_Collection.size(); };
    QCOMPARE(registered(), 1);

    // The probe makes the calls, while the other connection only owns a name that is not the
    // probe's.
    QDBusConnection probe = bus_->connect(QStringLiteral("probe"));
    QDBusConnection other = bus_->connect(QStringLiteral("other"));
    QVERIFY(probe.interface()->registerService(QStringLiteral("Probe.Console")).isValid());
    QVERIFY(other.interface()->registerService(QStringLiteral("Other.Console")).isValid());
    const QString name = whose == QLatin1String("console") ? QString::fromLatin1(console->busName())
                         : whose == QLatin1String("own")   ? probe.baseService()
                                                           : whose;
    const auto call = [&](const char *member) {
        return callLinehub(probe, QStringLiteral("/Linehub/CBServerClass"),
                           QStringLiteral("Linehub.CBServerClass"), QLatin1String(member),
                           {name, QVariant::fromValue(QDBusObjectPath("/Console")),
                            QVariant::fromValue(qint16(1))});
    };
    // Turns a reply of either kind into one text, the result or the error's name, so that a failed
    // comparison prints what came back.
    const auto answer = [](const QDBusMessage &reply) {
        return reply.type() == QDBusMessage::ReplyMessage
                   ? QStringLiteral("true/false ") + reply.arguments().value(0).toString()
                   : reply.errorName();
    };

    // Adding comes before dropping because the counts build on each other: for an accepted name 1
    // becomes 2 and then 1 again, for a refused one it stays at 1 throughout.
    for (const char *member : {"AddObjectReference", "DropObjectReference"}) {
        const QDBusMessage reply = call(member);
        if (accepted) {
            QCOMPARE(answer(reply), QStringLiteral("true/false true"));
            QCOMPARE(registered(), member[0] == 'A' ? 2 : 1);
        } else {
            QCOMPARE(answer(reply), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
            QCOMPARE(registered(), 1);
            const QByteArray log = readFile(harness_->path(QStringLiteral("LHDebug.txt")));
            // The log has to name the member that was called, so each of the two refusals leaves
            // its own entry.
            QVERIFY(log.contains(QByteArray("CBServerClass_") + member +
                                 " Error - Refused a bus name that is not the caller's"));
        }
    }
    // The console's own registration is where it was.
    console->send("drop 1");
    // The console can still take its registration back, and the count falls to 0, only if the
    // probe's calls left that very one in place.
    QVERIFY(console->waitForLine("DROP true"));
    QCOMPARE(registered(), 0);
}

void DbusTest::lineCommandReachesThePod_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("atPod"); // empty: nothing may reach the Pod
    QTest::newRow("studio line 13 is Pod port 5") << QByteArray("N12") << QByteArray("N04");
    QTest::newRow("studio line 2 is Pod port 14") << QByteArray("H01") << QByteArray("H13");
    QTest::newRow("global command") << QByteArray("X") << QByteArray("X");
    QTest::newRow("key event handed back") << QByteArray("U05") << QByteArray("U05");
    QTest::newRow("dial code kept") << QByteArray("P31") << QByteArray("P31");
    // A console's own text "P13" cannot be told from a take of studio line 14 (Pod port 20).
    QTest::newRow("13 is studio line 14") << QByteArray("P13") << QByteArray("P19");
    QTest::newRow("hybrid digit kept") << QByteArray("T05") << QByteArray("T05");
    QTest::newRow("studio line without a port") << QByteArray("N02") << QByteArray();
    QTest::newRow("start-up command") << QByteArray("M01") << QByteArray();
    QTest::newRow("not a Pod message") << QByteArray("N1\\x0d") << QByteArray();
}

void DbusTest::lineCommandReachesThePod()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, atPod);
    PodsimProcess pod;
    const QString path = pod.start({QStringLiteral("--type"), QStringLiteral("2")});
    QVERIFY(!path.isEmpty());
    // Set before Linehub starts, since the configuration names COM5 and this variable leads from
    // there to the simulated Pod.
    qputenv("COM5", path.toLocal8Bit());
    Linehub &w = startLinehub(remappedConfig(), {QStringLiteral("D")});
    // Linehub's own queries would otherwise turn up among the commands that are compared below.
    w.pods()->QueryTimer->stop();
    QVERIFY(w.pods()->isOpen(0));
    auto console = startConsole();
    QVERIFY(console);

    // Drops what start-up has sent, so the list holds only what the console's two lines cause.
    pod.clearReceived();
    console->send("line 1 " + command);
    // "R" behind it: once the Pod has that, the command before it has been handled.
    console->send("line 1 R");
    QVERIFY(pod.waitForReceived("R"));
    // The list has to match exactly: a command sent twice, or a refused one that gets through,
    // fails just as a wrong port does.
    const QList<QByteArray> expected =
        atPod.isEmpty() ? QList<QByteArray>{"R"} : QList<QByteArray>{atPod, "R"};
    QCOMPARE(pod.received(), expected);
    const QByteArray log = readFile(harness_->path(QStringLiteral("LHDebug.txt")));
    // An error is logged exactly when nothing reaches the Pod; a command that is passed on leaves
    // none.
    QCOMPARE(log.contains("SerialInput_InputSerialPort_Let Error - "), atPod.isEmpty());
    // A written command is traced once as serial traffic (a read of the Pod's echo is traced
    // with three tabs in front of the Pod's name).
    if (!atPod.isEmpty())
        QCOMPARE(log.count("  PhoneBox0 *" + atPod + '*'), 1);
}

void DbusTest::otherUsersAreRefused()
{
    if (::geteuid() != 0)
        QSKIP("Needs root to run a caller as another user");
    startLinehub(simpleConfig(90));
    // Runs dbus-send behind the given prefix and returns its exit code and output. The channels
    // are merged because the error text has to be checked along with the rest.
    const auto send = [&](const QStringList &asUser, const QStringList &call) {
        QProcess dbusSend;
        dbusSend.setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments = asUser;
        arguments << QStringLiteral("dbus-send") << QStringLiteral("--bus=") + bus_->address()
                  << QStringLiteral("--print-reply") << QStringLiteral("--dest=Linehub.Server")
                  << QStringLiteral("/Linehub/SerialInput") << call;
        // The list is passed by reference, so when start() reads it the program's name has already
        // been taken off and only the arguments are left.
        dbusSend.start(arguments.takeFirst(), arguments);
        // Not waitForFinished(): the Linehub being called runs in this process and can answer only
        // while the event loop turns.
        waitUntil([&] { return dbusSend.state() == QProcess::NotRunning; }, 15000);
        return std::make_pair(dbusSend.exitCode(), dbusSend.readAll());
    };
    // setpriv changes user and group to 65534 and drops the other groups, so the caller keeps
    // nothing of root's identity.
    const QStringList nobody{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                             QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")};
    const QStringList setNextCall{QStringLiteral("Linehub.SerialInput.SetNextCall"),
                                  QStringLiteral("int16:5"), QStringLiteral("int16:1")};

    const auto [refusedCode, refusedText] = send(nobody, setNextCall);
    QVERIFY2(refusedCode != 0, refusedText.constData());
    QVERIFY2(refusedText.contains("org.freedesktop.DBus.Error.AccessDenied") &&
                 refusedText.contains("Linehub serves only its own user"),
             refusedText.constData());
    // The refused call must not have stored its 5 before it was turned away.
    QCOMPARE(Model().studio(1)->NextCall, qint16(0));

    // The same call with env as a prefix that changes nothing: only the user differs, and now the
    // 5 is stored.
    const auto [rootCode, rootText] = send({QStringLiteral("env")}, setNextCall);
    QVERIFY2(rootCode == 0, rootText.constData());
    QCOMPARE(Model().studio(1)->NextCall, qint16(5));
}

void DbusTest::nextCallOutOfRangeIsRefused_data()
{
    // The bounds are tested on both sides: 20 is taken and 21 is not, 0 is taken and -5 is not.
    // 256 lies beyond the lines and is taken all the same.
    QTest::addColumn<qint16>("nextCall");
    QTest::addColumn<bool>("stored");
    QTest::newRow("none") << qint16(0) << true;
    QTest::newRow("last line of a 20-line studio") << qint16(20) << true;
    QTest::newRow("none as a TCP console stores it") << qint16(256) << true;
    QTest::newRow("past the last line") << qint16(21) << false;
    QTest::newRow("far past") << qint16(300) << false;
    QTest::newRow("negative") << qint16(-5) << false;
}

void DbusTest::nextCallOutOfRangeIsRefused()
{
    QFETCH(qint16, nextCall);
    QFETCH(bool, stored);
    startLinehub(simpleConfig(90), {QStringLiteral("D")});
    // A value none of the rows uses, so a call that was refused (7 stays) can be told from one
    // that stored 0.
    Model().studio(1)->NextCall = 7;
    QDBusConnection probe = bus_->connect(QStringLiteral("probe"));
    const QDBusMessage reply =
        callLinehub(probe, QStringLiteral("/Linehub/SerialInput"),
                    QStringLiteral("Linehub.SerialInput"), QStringLiteral("SetNextCall"),
                    {QVariant::fromValue(nextCall), QVariant::fromValue(qint16(1))});
    // A number out of range is still answered with an ordinary reply; only the stored value and
    // the log show the refusal. The text setters differ and answer with an error.
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(Model().studio(1)->NextCall, stored ? nextCall : qint16(7));
    const QByteArray log = readFile(harness_->path(QStringLiteral("LHDebug.txt")));
    QCOMPARE(log.contains("SerialInput_SetNextCall Error - "), !stored);
}

void DbusTest::textThatWouldCutAPushIsRefused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("stored");
    // The byte 02 and the byte e9 are no reason to refuse a text: it has to be stored unchanged.
    QTest::newRow("a caller's text") << QByteArray("Ann\x02Hull\x02Roadworks\xe9") << true;
    // The push's end, then a line-status push of studio 1 that nobody sent.
    QTest::newRow("an end mark and a packet after it")
        << QByteArray("Ann\x05\x05\x04\x04\x7f\xff\x01\xff\xff\xff\x00\x1eRRRRRR", 28) << false;
    // A 05 in last place is refused even with nothing behind it.
    QTest::newRow("the byte 05 at its end") << QByteArray("Ann\x05") << false;
}

void DbusTest::textThatWouldCutAPushIsRefused()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, stored);
    startLinehub(simpleConfig(90), {QStringLiteral("D")});
    QDBusConnection probe = bus_->connect(QStringLiteral("probe"));
    // The first call waits for the bus to tell the caller's user (a delayed reply), the
    // second is answered at once: a refusal is an error either way.
    const auto call = [&](const QString &member, const QVariantList &arguments) {
        const QDBusMessage reply =
            callLinehub(probe, QStringLiteral("/Linehub/SerialInput"),
                        QStringLiteral("Linehub.SerialInput"), member, arguments);
        // A failed comparison in here leaves only the lambda; the test is marked as failed but
        // goes on with the next call.
        QCOMPARE(reply.type(), stored ? QDBusMessage::ReplyMessage : QDBusMessage::ErrorMessage);
        if (!stored) {
            QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
            QVERIFY2(reply.errorMessage().contains(QLatin1String("would cut the push short")),
                     qPrintable(reply.errorMessage()));
        }
    };
    call(QStringLiteral("SetCallerDataServer"),
         {QVariant::fromValue(qint16(1)), QVariant::fromValue(qint16(1)), QVariant(text)});
    call(QStringLiteral("SetMessageGroupData"),
         {QVariant::fromValue(qint16(1)), QVariant::fromValue(qint32(0)),
          QVariant::fromValue(qint32(16777215)), QVariant(text)});
    const StudioItem *studio = Model().studio(1);
    QCOMPARE(Model().line(studio->LiteralLineNum[1])->Line_Data, stored ? text : QByteArray());
    QCOMPARE(studio->Message, stored ? text : QByteArray());
    const QByteArray log = readFile(harness_->path(QStringLiteral("LHDebug.txt")));
    QCOMPARE(log.contains("would cut the push short"), !stored);
}

void DbusTest::refusedDataIsAnsweredWithAnError_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QVariantList>("arguments");
    // A part of the message the error has to carry, so a row cannot pass by being refused for some
    // other reason.
    QTest::addColumn<QString>("why");
    // The arguments must have the exact D-Bus types: a plain int would go out as 32 bits and not
    // fit a parameter declared n.
    const auto n = [](int value) { return QVariant::fromValue(qint16(value)); };
    const auto i = [](int value) { return QVariant::fromValue(qint32(value)); };
    const QString callerData = QStringLiteral("SetCallerDataServer");
    const QString message = QStringLiteral("SetMessageGroupData");
    // With 20 lines in the studio, 0 and 21 are the nearest numbers outside on either side.
    QTest::newRow("caller data for studio line 0")
        << callerData << QVariantList{n(0), n(1), QVariant(QByteArray("Ann\x02"))}
        << QStringLiteral("No studio line 0");
    QTest::newRow("caller data for studio line 21")
        << callerData << QVariantList{n(21), n(1), QVariant(QByteArray("Ann\x02"))}
        << QStringLiteral("No studio line 21");
    QTest::newRow("caller data for a group no studio has")
        << callerData << QVariantList{n(1), n(9), QVariant(QByteArray("Ann\x02"))}
        << QStringLiteral("No studio group 9");
    QTest::newRow("caller data longer than a push")
        << callerData << QVariantList{n(1), n(1), QVariant(QByteArray(32768, 'd'))}
        << QStringLiteral("longer than a push can carry");
    // One byte shorter than the caller data above and already too long for a push.
    QTest::newRow("a message longer than a push")
        << message << QVariantList{n(1), i(0), i(16777215), QVariant(QByteArray(32767, 'm'))}
        << QStringLiteral("longer than a push can carry");
}

void DbusTest::refusedDataIsAnsweredWithAnError()
{
    QFETCH(QString, member);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, why);
    startLinehub(simpleConfig(90));
    QDBusConnection probe = bus_->connect(QStringLiteral("probe"));
    const QString path = QStringLiteral("/Linehub/SerialInput");
    const QString interface = QStringLiteral("Linehub.SerialInput");
    // Twice: the first waits for the bus to tell the caller's user, the second is answered at
    // once.
    for (int k = 0; k < 2; ++k) {
        // The same call both times, so the delayed answer and the immediate one must carry the
        // same error and the same reason.
        const QDBusMessage reply = callLinehub(probe, path, interface, member, arguments);
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
        QVERIFY2(reply.errorMessage().contains(why), qPrintable(reply.errorMessage()));
    }
    const StudioItem *studio = Model().studio(1);
    // Looked at after both calls: neither the delayed refusal nor the immediate one may leave
    // anything behind.
    QCOMPARE(Model().line(studio->LiteralLineNum[1])->Line_Data, QByteArray());
    QCOMPARE(studio->Message, QByteArray());
    // What is stored is answered as before.
    const QDBusMessage stored =
        callLinehub(probe, path, interface, QStringLiteral("SetCallerDataServer"),
                    {QVariant::fromValue(qint16(1)), QVariant::fromValue(qint16(1)),
                     QVariant(QByteArray("Ann\x02"))});
    QCOMPARE(stored.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(Model().line(studio->LiteralLineNum[1])->Line_Data, QByteArray("Ann\x02"));
}

void DbusTest::callsPastTheBoundOfASecondAreRefused()
{
    startLinehub(simpleConfig(90), {QStringLiteral("D")});
    QDBusConnection probe = bus_->connect(QStringLiteral("probe"));
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("Linehub.Server"), QStringLiteral("/Linehub/SerialInput"),
        QStringLiteral("Linehub.SerialInput"), QStringLiteral("GetPodType"));
    ask.setArguments({QVariant::fromValue(qint16(1))});
    // Linehub knows the caller's user once it has answered one call.
    QCOMPARE(probe.call(ask, QDBus::BlockWithGui, 10000).type(), QDBusMessage::ReplyMessage);

    // Far more calls at once than 200 a second: Linehub cannot take so long over them that
    // every second stays within the bound.
    constexpr int Calls = 2000;
    // Every reply is counted in just one of three places: answered, refused for the bound, or kept
    // as text in otherErrors because it was neither.
    int answered = 0;
    int refused = 0;
    QStringList otherErrors;
    // A hundred out at a time: the bus daemon lets a connection wait for only so many replies.
    constexpr int Window = 100;
    int sent = 0;
    // Sends one call and, when its reply is in, the next, so that the number under way stays at
    // the window until all are sent. It is a std::function because the callback has to call it
    // again by name.
    std::function<void()> sendOne = [&] {
        ++sent;
        auto *watcher = new QDBusPendingCallWatcher(probe.asyncCall(ask, 60000), this);
        // The watcher is captured by value, as the local pointer ends with this call; the counters
        // are captured by reference and must outlive every reply.
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [&, watcher] {
            // Not deleted outright, because the watcher is still in the middle of emitting this
            // signal.
            watcher->deleteLater();
            const QDBusMessage reply = watcher->reply();
            if (reply.type() == QDBusMessage::ReplyMessage)
                ++answered;
            else if (reply.errorName() ==
                         QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded") &&
                     reply.errorMessage() == QStringLiteral("Too many calls from one peer"))
                ++refused;
            else
                otherErrors << reply.errorName() + QLatin1Char(' ') + reply.errorMessage();
            // Each reply sends at most one call, so the chain ends by itself once 2000 are out.
            if (sent < Calls)
                sendOne();
        });
    };
    // Fills the window with the first hundred; the other 1900 are sent from the callbacks.
    for (int k = 0; k < Window; ++k)
        sendOne();
    // The three counts add up to 2000 only when every reply has come. This also keeps the
    // function's locals alive for the callbacks that refer to them.
    QVERIFY(waitUntil([&] { return answered + refused + otherErrors.size() == Calls; }, 120000));
    // Checked before the counts: a call that timed out or failed in another way would make them
    // meaningless, and its text is shown here.
    QVERIFY2(otherErrors.isEmpty(), qPrintable(otherErrors.value(0)));
    QVERIFY2(refused > 0, "no call was refused");
    // 200 in the second the first call began, that one included.
    QVERIFY2(answered + 1 >= 200, qPrintable(QStringLiteral("%1 answered").arg(answered)));
    // The entry has to name the probe by its unique bus name, which tells whose calls were too
    // many.
    const QByteArray log = readFile(harness_->path(QStringLiteral("LHDebug.txt")));
    QVERIFY(log.contains("Linehub_BusService Error - More than 200 calls in a second from " +
                         probe.baseService().toLatin1()));
}

void DbusTest::callingTheBusNameStartsLinehub()
{
    // Both directories are declared before the bus and the console, and so are removed only after
    // those have gone.
    QTemporaryDir work;
    QTemporaryDir runtime;
    writeSeedConfig(work.filePath(QStringLiteral("StudioConfig.mdb")), simpleConfig(90));
    // Any free port, so that the test never competes with another for 2001.
    ServerSettingsRecord settings;
    settings.ListenPort = 0;
    writeServerSettings(work.filePath(QStringLiteral("Linehub.inf")), settings);
    // The Linehub started here is a child of the bus, not of the test. What it needs in its
    // environment must therefore be given to the bus when that starts.
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("LINEHUB_DIR"), work.path());
    extra.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    extra.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    extra.insert(QStringLiteral("LH_PROMPT_LOG"), work.filePath(QStringLiteral("prompts.log")));
    // A bus of its own instead of bus_: that one is already running without these variables.
    PrivateBus bus;
    QVERIFY(bus.start(extra));
    QDBusConnection probe = bus.connect(QStringLiteral("activation-probe"));
    // Nobody owns the name yet, so whoever owns it later has come because of the console's call.
    QVERIFY(!probe.interface()->isServiceRegistered(QStringLiteral("Linehub.Server")).value());

    ConsoleProcess console(bus.childEnvironment());
    QVERIFY(console.start());
    // The first call starts Linehub; it answers once its start-up lets events run, by then
    // with the studios of the configuration in its directory.
    console.send("names");
    // The console prints the bytes as escapes, \x20 for the space in "Studio A" and \x03 after the
    // name. The minute allowed covers the whole start of a program, not just a call.
    QVERIFY(console.waitForLine("NAMES Studio\\x20A\\x03", 1, 60000));

    // Asked of the bus, since the test did not start the process and has no other hold on it.
    const uint pid = probe.interface()->servicePid(QStringLiteral("Linehub.Server")).value();
    QVERIFY(pid > 0);
    const QString proc = QStringLiteral("/proc/%1/").arg(pid);
    // Set as soon as the process id is known, because a failing check leaves the function at once
    // and the started Linehub would otherwise go on running.
    const auto endLinehub = qScopeGuard([pid] { signalProcess(pid, SIGTERM); });
    // The link in /proc shows the file the process really runs: it has to be the program from this
    // build and not another of the same name.
    QCOMPARE(QFileInfo(proc + QStringLiteral("exe")).symLinkTarget(),
             QFileInfo(buildPath(QStringLiteral("server/linehub"))).canonicalFilePath());
    // The started program must work in the directory LINEHUB_DIR names. Both sides are compared as
    // canonical paths, for /proc gives the directory with links resolved.
    QCOMPARE(QFileInfo(proc + QStringLiteral("cwd")).symLinkTarget(),
             QFileInfo(work.path()).canonicalFilePath());

    // The started Linehub is the one running server: a registration through it works.
    console.send("add 1");
    QVERIFY(console.waitForLine("ADD true", 1, 20000));
    // The same twelve calls as the first push in registrationByBusNameAndPath(), here from a
    // Linehub in another process.
    QVERIFY(console.waitForCalls(12));
}

QTEST_MAIN(DbusTest)
#include "tst_dbus.moc"
