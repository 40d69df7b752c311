// The console's link to Linehub on the session bus: the bus starts the build's linehub when
// the console creates its objects, the console registers its callback object and gets the
// pushes (a Pod's ring among them), every member reaches Linehub under its exact name and
// signature, and the callback object takes calls from Linehub only.
#include "console/link/cbclientclass_bus.h"
#include "console/link/consolebus.h"
#include "console/link/linehubbus.h"

#include "tests/support/introspection.h"
#include "tests/support/podsimprocess.h"
#include "tests/support/privatebus.h"
#include "tests/support/processsignal.h"
#include "tests/support/seedconfig.h"

#include "server/engine/serversettings.h"

#include "common/dbusnames.h"
#include "platform/errors.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {
constexpr int PodPort = 91;
// Generous: a loaded machine starts Linehub and pushes slowly.
constexpr int PushTimeoutMs = 30000;

// Runs `body` and answers the platform error it throws; Generic with an empty text when it
// throws nothing.
template <typename Body> PlatformError thrownBy(Body body)
{
    try {
        body();
    } catch (const PlatformError &error) {
        return error;
    }
    return PlatformError(ErrorCode::Generic, QStringLiteral("nothing thrown"));
}

// A call to a console's callback object from another connection.
QDBusMessage callConsole(QDBusConnection &from, const QString &console, const QString &member,
                         const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(console, LinehubBus::cuebirdClientPath(),
                                                       LinehubBus::clientInterface(), member);
    call.setArguments(arguments);
    return from.call(call, QDBus::BlockWithGui, 10000);
}

// A stand-in for Linehub's SerialInput in the test program itself: it can only answer while
// the program's events run.
class FakeSerialInput : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Linehub.SerialInput")
public Q_SLOTS:
    Q_SCRIPTABLE QByteArray GetStudioNames() { return "Here\x03"; }
    // Answers with the wrong type.
    Q_SCRIPTABLE QByteArray GetPodType(qint16 StudGrp, qint16 &outStudGrp)
    {
        outStudGrp = StudGrp;
        return "1";
    }
};

// One console as the window will hold it: its connection, Linehub's two objects and its
// callback object.
struct Console {
    explicit Console(const QString &address)
        : bus(ConsoleBus::open(address)), serialInput(bus), callback(bus), server(bus),
          commands(&callback, &BusClientClass::commandArrived),
          callerData(&callback, &BusClientClass::callerDataArrived),
          messages(&callback, &BusClientClass::messageDataArrived),
          nextCalls(&callback, &BusClientClass::nextCallArrived)
    {
    }

    std::shared_ptr<ConsoleBus> bus;
    SerialInputProxy serialInput;
    BusClientClass callback;
    CBServerProxy server;
    QSignalSpy commands, callerData, messages, nextCalls;
};

// Waits for a next-call push of (line, group).
bool waitForNextCall(QSignalSpy &spy, qint16 line, qint16 group)
{
    const QVariantList wanted{QVariant::fromValue(line), QVariant::fromValue(group)};
    return QTest::qWaitFor([&] { return spy.contains(wanted); }, PushTimeoutMs);
}
} // namespace

class ConsoleBusTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void creatingTheObjectsStartsLinehubAndRegisters();
    void everyMemberReachesLinehub();
    void consolesInOneProgramEachGetTheirPushes();
    void droppingTheRegistrationStopsTheCalls();
    void callsFromAnotherConnectionAreRefused_data();
    void callsFromAnotherConnectionAreRefused();
    void callbackInterfaceAsLinehubCallsIt();
    void callsAfterLinehubEndedDoNotStartIt();

    void withoutAServiceFileThereIsNoServer();
    void noSessionBusIsNoServer();
    void callerFollowsTheOwnerOfLinehubsName();
    void failedCallsRaiseOrCountAsFalse();
    void callsWaitWithEventsRunning();
    void registrationCheckAnswers_data();
    void registrationCheckAnswers();

private:
    QTemporaryDir work_;
    QTemporaryDir runtime_;
    PodsimProcess pod_;
    std::unique_ptr<PrivateBus> bus_;
    // The Linehub the bus started, ended by its process id at the end.
    uint linehubPid_ = 0;
    std::unique_ptr<Console> first_;
};

void ConsoleBusTest::initTestCase()
{
    const QString device = pod_.start();
    QVERIFY(!device.isEmpty());
    writeSeedConfig(work_.filePath(QStringLiteral("StudioConfig.mdb")), simpleConfig(PodPort));
    // Any free port, so that the test never competes with another for 2001.
    ServerSettingsRecord settings;
    settings.ListenPort = 0;
    writeServerSettings(work_.filePath(QStringLiteral("Linehub.inf")), settings);

    // What the bus hands on to the Linehub it starts.
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("LINEHUB_DIR"), work_.path());
    extra.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    extra.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    extra.insert(QStringLiteral("LH_PROMPT_LOG"), work_.filePath(QStringLiteral("prompts.log")));
    extra.insert(QStringLiteral("COM%1").arg(PodPort), device);
    bus_ = std::make_unique<PrivateBus>();
    QVERIFY(bus_->start(extra));
}

void ConsoleBusTest::cleanupTestCase()
{
    first_.reset();
    if (linehubPid_ > 0)
        signalProcess(linehubPid_, SIGTERM);
}

void ConsoleBusTest::creatingTheObjectsStartsLinehubAndRegisters()
{
    QDBusConnection probe = bus_->connect(QStringLiteral("activation-probe"));
    QVERIFY(!probe.interface()->isServiceRegistered(LinehubBus::serviceName()).value());

    first_ = std::make_unique<Console>(bus_->address());
    Console &console = *first_;
    linehubPid_ = probe.interface()->servicePid(LinehubBus::serviceName()).value();
    QVERIFY(linehubPid_ > 0);
    QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(linehubPid_)).symLinkTarget(),
             QFileInfo(buildPath(QStringLiteral("server/linehub"))).canonicalFilePath());
    QCOMPARE(console.callback.linehubOwner(),
             probe.interface()->serviceOwner(LinehubBus::serviceName()).value());
    QVERIFY(console.callback.busName().startsWith(QLatin1Char(':')));
    QCOMPARE(console.callback.path().path(), QStringLiteral("/Cuebird/CBClientClass"));

    QVERIFY(console.server.AddObjectReference(console.callback, 1));
    // The new console's first push: the ten lines' caller data, the message, the next call.
    QVERIFY(waitForNextCall(console.nextCalls, 0, 1));
    QCOMPARE(console.callerData.count(), 10);
    QCOMPARE(console.callerData.at(9).value(1).value<qint16>(), qint16(10));
    QCOMPARE(console.messages.count(), 1);

    // A ring on the Pod reaches the console as the studio's new line-status string.
    QVERIFY(pod_.waitForReceived("M"));
    console.commands.clear();
    pod_.command("ring 2");
    QVERIFY(console.commands.wait(PushTimeoutMs));
    const QByteArray status = console.commands.at(0).at(0).toByteArray();
    QCOMPARE(status.mid(3, 1), QByteArray("R"));
    QCOMPARE(console.commands.at(0).at(1).value<qint16>(), qint16(1));
    QCOMPARE(console.serialInput.OutputSerialPort(1), status);
}

void ConsoleBusTest::everyMemberReachesLinehub()
{
    QVERIFY(first_);
    Console &console = *first_;
    SerialInputProxy &linehub = console.serialInput;

    QCOMPARE(linehub.GetStudioNames(), QByteArray("Studio A\x03"));
    QCOMPARE(linehub.GetPodType(1), qint16(1));
    const QByteArray labels = linehub.GetLineNumbers(1);
    QCOMPARE(labels.size(), 100);
    QCOMPARE(labels.left(20), QByteArray("Line 1    Line 2    "));
    QVERIFY(linehub.GetStudioStatus(1).endsWith("True\x03True\x03True\x03True\x03"));
    QCOMPARE(linehub.GetStudioStatus(7), QByteArray("ERROR"));
    QCOMPARE(linehub.GetTimes(1).count('\x03'), 11);
    QCOMPARE(linehub.OutputSerialPort(1).size(), 30);

    // The writes come back to the console that made them, as to every console of the studio.
    linehub.SetNextCall(4, 1);
    QVERIFY(waitForNextCall(console.nextCalls, 4, 1));

    console.callerData.clear();
    const QByteArray data("\x02Zed\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02\xe9");
    linehub.SetCallerDataServer(3, 1, data);
    QVERIFY(console.callerData.wait(PushTimeoutMs));
    QCOMPARE(console.callerData.at(0),
             (QVariantList{QVariant::fromValue(data), QVariant::fromValue(qint16(3)),
                           QVariant::fromValue(qint16(1))}));

    console.messages.clear();
    linehub.SetMessageGroupData(1, 255, 65535, "Bob\x03On air");
    QVERIFY(console.messages.wait(PushTimeoutMs));
    QCOMPARE(console.messages.at(0),
             (QVariantList{QVariant::fromValue(QByteArray("Bob\x03On air")),
                           QVariant::fromValue(qint16(1)), QVariant::fromValue(qint32(255)),
                           QVariant::fromValue(qint32(65535))}));

    // A line command goes to the studio's Pod as it is; the Pod's report comes back as the
    // studio's new line states.
    pod_.clearReceived();
    console.commands.clear();
    linehub.SetInputSerialPort(1, "H01");
    QVERIFY(pod_.waitForReceived("H01"));
    QTRY_VERIFY_WITH_TIMEOUT(!console.commands.isEmpty() &&
                                 console.commands.last().at(0).toByteArray().mid(3, 1) == "H",
                             PushTimeoutMs);
}

void ConsoleBusTest::consolesInOneProgramEachGetTheirPushes()
{
    QVERIFY(first_);
    Console second(bus_->address());
    QVERIFY(second.callback.busName() != first_->callback.busName());
    QVERIFY(second.server.AddObjectReference(second.callback, 1));
    QTRY_VERIFY_WITH_TIMEOUT(!second.nextCalls.isEmpty(), PushTimeoutMs);

    first_->commands.clear();
    second.commands.clear();
    pod_.command("ring 5");
    QVERIFY(first_->commands.wait(PushTimeoutMs));
    QTRY_COMPARE_WITH_TIMEOUT(second.commands.count(), 1, PushTimeoutMs);
    QCOMPARE(second.commands.at(0), first_->commands.at(0));
    QCOMPARE(first_->commands.at(0).at(0).toByteArray().mid(12, 1), QByteArray("R"));

    QVERIFY(second.server.DropObjectReference(second.callback, 1));
}

void ConsoleBusTest::droppingTheRegistrationStopsTheCalls()
{
    QVERIFY(first_);
    // The first console was registered before the witness, so Linehub calls it first and waits
    // for its answer before it calls the witness: once the witness has a push, a call to the
    // first console would have come already.
    Console witness(bus_->address());
    QVERIFY(witness.server.AddObjectReference(witness.callback, 1));
    QTRY_VERIFY_WITH_TIMEOUT(!witness.nextCalls.isEmpty(), PushTimeoutMs);

    QVERIFY(first_->server.DropObjectReference(first_->callback, 1));
    first_->nextCalls.clear();
    first_->commands.clear();
    witness.serialInput.SetNextCall(6, 1);
    QVERIFY(waitForNextCall(witness.nextCalls, 6, 1));
    pod_.command("ring 7");
    QVERIFY(witness.commands.wait(PushTimeoutMs));
    QCOMPARE(first_->nextCalls.count(), 0);
    QCOMPARE(first_->commands.count(), 0);

    // Dropped once, it is no longer there to drop.
    QVERIFY(!first_->server.DropObjectReference(first_->callback, 1));
    QVERIFY(witness.server.DropObjectReference(witness.callback, 1));
    // A group that does not exist registers nothing.
    QVERIFY(!first_->server.AddObjectReference(first_->callback, 9));
}

void ConsoleBusTest::callsFromAnotherConnectionAreRefused_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QVariantList>("arguments");
    const auto n = [](int value) { return QVariant::fromValue(qint16(value)); };
    const auto i = [](int value) { return QVariant::fromValue(qint32(value)); };
    const auto ay = [](const QByteArray &text) { return QVariant::fromValue(text); };
    QTest::newRow("ReturnCallerData")
        << QStringLiteral("ReturnCallerData") << QVariantList{ay("\x02Mallory"), n(1), n(1)};
    QTest::newRow("ReturnCommand")
        << QStringLiteral("ReturnCommand") << QVariantList{ay("U05"), n(1)};
    QTest::newRow("ReturnMessageData")
        << QStringLiteral("ReturnMessageData") << QVariantList{ay("x\x03y"), n(1), i(0), i(0)};
    QTest::newRow("ReturnNextCall") << QStringLiteral("ReturnNextCall") << QVariantList{n(2), n(1)};
}

void ConsoleBusTest::callsFromAnotherConnectionAreRefused()
{
    QFETCH(QString, member);
    QFETCH(QVariantList, arguments);
    QVERIFY(first_);
    QDBusConnection intruder = bus_->connect(QStringLiteral("intruder"));
    const int before = first_->commands.count() + first_->callerData.count() +
                       first_->messages.count() + first_->nextCalls.count();

    const QDBusMessage reply = callConsole(intruder, first_->callback.busName(), member, arguments);
    QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    QCOMPARE(first_->commands.count() + first_->callerData.count() + first_->messages.count() +
                 first_->nextCalls.count(),
             before);
}

void ConsoleBusTest::callbackInterfaceAsLinehubCallsIt()
{
    QVERIFY(first_);
    QDBusConnection probe = bus_->connect(QStringLiteral("introspection-probe"));
    QDBusMessage call = QDBusMessage::createMethodCall(
        first_->callback.busName(), LinehubBus::cuebirdClientPath(),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    const QDBusMessage reply = probe.call(call, QDBus::BlockWithGui, 10000);
    QCOMPARE(methodsOf(reply.arguments().value(0).toString(), LinehubBus::clientInterface()),
             (QStringList{
                 QStringLiteral("ReturnCallerData(aynn)(aynn)"),
                 QStringLiteral("ReturnCommand(ayn)(ayn)"),
                 QStringLiteral("ReturnMessageData(aynii)(aynii)"),
                 QStringLiteral("ReturnNextCall(nn)(nn)"),
             }));
}

void ConsoleBusTest::callsAfterLinehubEndedDoNotStartIt()
{
    QVERIFY(first_ && linehubPid_ > 0);
    QDBusConnection probe = bus_->connect(QStringLiteral("ending-probe"));
    signalProcess(linehubPid_, SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(
        !probe.interface()->isServiceRegistered(LinehubBus::serviceName()).value(), PushTimeoutMs);
    linehubPid_ = 0;
    QTRY_COMPARE(first_->callback.linehubOwner(), QString());

    // The console's objects belong to the Linehub that has gone: a call fails, and the bus
    // is not asked to start another one.
    const PlatformError gone = thrownBy([&] { first_->serialInput.GetPodType(1); });
    QCOMPARE(gone.code(), ErrorCode::Generic);
    QVERIFY2(gone.description().startsWith(QStringLiteral("GetPodType failed: ")),
             qPrintable(gone.description()));
    QVERIFY(!first_->server.DropObjectReference(first_->callback, 1));
    QVERIFY(!probe.interface()->isServiceRegistered(LinehubBus::serviceName()).value());
}

void ConsoleBusTest::withoutAServiceFileThereIsNoServer()
{
    PrivateBus bus;
    QVERIFY(bus.startWithoutServices());
    const auto console = ConsoleBus::open(bus.address());

    const PlatformError serialInput = thrownBy([&] { SerialInputProxy proxy(console); });
    QCOMPARE(serialInput.code(), ErrorCode::CannotCreateObject);
    QVERIFY2(serialInput.description().startsWith(QStringLiteral("Cannot find server")),
             qPrintable(serialInput.description()));
    const PlatformError server = thrownBy([&] { CBServerProxy proxy(console); });
    QCOMPARE(server.code(), ErrorCode::CannotCreateObject);
}

void ConsoleBusTest::noSessionBusIsNoServer()
{
    QTemporaryDir nowhere;
    const PlatformError error = thrownBy([&] {
        ConsoleBus::open(QStringLiteral("unix:path=") + nowhere.filePath(QStringLiteral("bus")));
    });
    QCOMPARE(error.code(), ErrorCode::CannotCreateObject);
    QVERIFY(error.description().startsWith(QStringLiteral("Cannot find server")));
}

void ConsoleBusTest::callerFollowsTheOwnerOfLinehubsName()
{
    PrivateBus bus;
    QVERIFY(bus.startWithoutServices());
    BusClientClass callback(ConsoleBus::open(bus.address()));
    QSignalSpy commands(&callback, &BusClientClass::commandArrived);
    QDBusConnection stranger = bus.connect(QStringLiteral("stranger"));
    const QVariantList arguments{QVariant::fromValue(QByteArray("U05")),
                                 QVariant::fromValue(qint16(1))};
    const auto call = [&] {
        return callConsole(stranger, callback.busName(), QStringLiteral("ReturnCommand"),
                           arguments);
    };

    // Nobody owns Linehub's name: nobody is taken.
    QCOMPARE(callback.linehubOwner(), QString());
    QCOMPARE(call().errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));

    // Whoever owns the name now is taken, and answered with the parameters.
    QVERIFY(stranger.registerService(LinehubBus::serviceName()));
    QTRY_COMPARE(callback.linehubOwner(), stranger.baseService());
    const QDBusMessage taken = call();
    QCOMPARE(taken.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(taken.arguments(), arguments);
    QCOMPARE(commands.count(), 1);
    QCOMPARE(commands.at(0), arguments);

    // Once it gives the name up, it is a stranger again.
    QVERIFY(stranger.unregisterService(LinehubBus::serviceName()));
    QTRY_COMPARE(callback.linehubOwner(), QString());
    QCOMPARE(call().errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    QCOMPARE(commands.count(), 1);
}

void ConsoleBusTest::failedCallsRaiseOrCountAsFalse()
{
    PrivateBus bus;
    QVERIFY(bus.startWithoutServices());
    // A program that owns Linehub's name but has none of its objects: the objects can be
    // created, every call gets an error reply.
    QDBusConnection impostor = bus.connect(QStringLiteral("impostor"));
    QVERIFY(impostor.registerService(LinehubBus::serviceName()));
    const auto console = ConsoleBus::open(bus.address());
    SerialInputProxy serialInput(console);
    CBServerProxy server(console);
    BusClientClass callback(console);

    const PlatformError failed = thrownBy([&] { serialInput.GetTimes(1); });
    QCOMPARE(failed.code(), ErrorCode::Generic);
    QVERIFY2(failed.description().startsWith(QStringLiteral("GetTimes failed: ")),
             qPrintable(failed.description()));
    QCOMPARE(thrownBy([&] { serialInput.SetNextCall(1, 1); }).code(), ErrorCode::Generic);
    QVERIFY(!server.AddObjectReference(callback, 1));
    QVERIFY(!server.DropObjectReference(callback, 1));

    // A console has one callback object at a time.
    QCOMPARE(
        thrownBy([&] { BusClientClass again(console); }).description(),
        QStringLiteral("The callback object cannot be put on the bus at /Cuebird/CBClientClass"));

    // With Linehub gone, a call fails rather than start another.
    QVERIFY(impostor.unregisterService(LinehubBus::serviceName()));
    QTRY_COMPARE(callback.linehubOwner(), QString());
    const PlatformError gone = thrownBy([&] { serialInput.GetStudioNames(); });
    QCOMPARE(gone.code(), ErrorCode::Generic);
    QVERIFY2(gone.description().contains(QStringLiteral("ServiceUnknown")) ||
                 gone.description().contains(QStringLiteral("NameHasNoOwner")),
             qPrintable(gone.description()));
}

void ConsoleBusTest::callsWaitWithEventsRunning()
{
    PrivateBus bus;
    QVERIFY(bus.startWithoutServices());
    QDBusConnection stand = bus.connect(QStringLiteral("stand-in"));
    FakeSerialInput fake;
    QVERIFY(stand.registerObject(LinehubBus::serialInputPath(), &fake,
                                 QDBusConnection::ExportScriptableSlots));
    QVERIFY(stand.registerService(LinehubBus::serviceName()));
    SerialInputProxy serialInput(ConsoleBus::open(bus.address()));

    QCOMPARE(serialInput.GetStudioNames(), QByteArray("Here\x03"));
    const PlatformError wrongType = thrownBy([&] { serialInput.GetPodType(1); });
    QCOMPARE(wrongType.code(), ErrorCode::Generic);
    QCOMPARE(wrongType.description(),
             QStringLiteral("GetPodType failed: Linehub answered \"ayn\""));
}

void ConsoleBusTest::registrationCheckAnswers_data()
{
    QTest::addColumn<QDBusMessage>("reply");
    QTest::addColumn<int>("check");
    const QDBusMessage call = QDBusMessage::createMethodCall(
        LinehubBus::serviceName(), LinehubBus::serverClassPath(),
        LinehubBus::serverClassInterface(), LinehubBus::registrationCheckMethod());
    const auto reply = [&call](const QVariantList &values) { return call.createReply(values); };
    const auto error = [&call](const char *name) {
        return call.createErrorReply(QLatin1String(name), QStringLiteral("no"));
    };
    const int held = int(RegistrationCheck::Held);
    const int dropped = int(RegistrationCheck::Dropped);
    const int unknown = int(RegistrationCheck::Unknown);
    QTest::newRow("True") << reply({true}) << held;
    QTest::newRow("False") << reply({false}) << dropped;
    QTest::newRow("an older Linehub without the method")
        << error("org.freedesktop.DBus.Error.UnknownMethod") << held;
    QTest::newRow("no answer in time") << error("org.freedesktop.DBus.Error.NoReply") << unknown;
    QTest::newRow("Linehub gone") << error("org.freedesktop.DBus.Error.ServiceUnknown") << unknown;
    QTest::newRow("another error") << error("org.freedesktop.DBus.Error.Failed") << unknown;
    QTest::newRow("an answer of another type") << reply({QStringLiteral("false")}) << unknown;
    QTest::newRow("an empty answer") << reply({}) << unknown;
}

void ConsoleBusTest::registrationCheckAnswers()
{
    QFETCH(QDBusMessage, reply);
    QFETCH(int, check);
    QCOMPARE(int(RegistrationCheckOf(reply)), check);
}

QTEST_MAIN(ConsoleBusTest)
#include "tst_consolebus.moc"
