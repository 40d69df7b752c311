// The one sender of line commands on a real console window: the link chosen by the marks at
// each call, the bytes over TCP with the holder of the line, the two bus calls, the direct Pod
// port, the not-connected message, the retries of a failing sender and the debug record.
#include "tests/console/support/consoleharness.h"
#include "tests/console/support/loopback.h"
#include "tests/console/support/recordinglink.h"

#include "common/dbusnames.h"
#include "common/trace.h"
#include "console/forms/menuitem.h"
#include "console/link/consolebus.h"
#include "console/link/linehubbus.h"
#include "console/serial/commcontrol.h"
#include "console/shell/cuebird.h"
#include "console/shell/mymsgbox.h"

#include "tests/support/podsimprocess.h"
#include "tests/support/privatebus.h"

#include <QDBusConnection>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace {

// Compared with the message box caption word for word.
const QString NotConnected = QStringLiteral("Cuebird is not currently connected to a server.");

// A console of studio group 2 with ten rows: row 3 on the main hybrid, row 5 on phone 1.
struct SenderFixture {
    // Timer1 is stopped so that its ticks cannot run between a test's steps. Group 2 then shows up
    // in the packets and bus calls the tests expect, and the link is swapped for one that records
    // instead of sending.
    SenderFixture()
    {
        Cuebird &w = harness.start();
        w.Timer1->stop();
        w.state().CurrentStudioGroup = 2;
        w.state().StudioPodType = 1;
        w.state().LineStatusChar = "FFFNFPFFFF";
        w.setLineLink(&link);
    }
    // Members are destroyed in reverse order, so link goes before harness and its window. The
    // window has to let go of the link first, or it would be left with a pointer to a destroyed
    // object.
    ~SenderFixture() { harness.window().setLineLink(nullptr); }
    Cuebird &w() { return harness.window(); }

    ConsoleHarness harness;
    RecordingLink link;
};

// The window's own link, with a SerialInput proxy on a bus of the test's own.
class BusProxyLink : public LineLink {
public:
    // The proxy gets the address of the test's private bus, so calls do not go to the bus of the
    // session the test runs in.
    explicit BusProxyLink(Cuebird &window, const QString &address)
        : m_window(window), m_serialInput(ConsoleBus::open(address))
    {
    }
    void CheckWinsPort() override { m_window.CheckWinsPort(); }
    void SendData(const QByteArray &bytes) override { m_window.SendData(bytes); }
    void SetCallerDataServer(qint16 Linenumber, qint16 StudGrp, const QByteArray &text) override
    {
        m_serialInput.SetCallerDataServer(Linenumber, StudGrp, text);
    }
    void SetInputSerialPort(qint16 StudGrp, const QByteArray &text) override
    {
        // Counted before the call, so that attempts which throw are counted too;
        // linehubGoneFromTheBus() relies on that.
        ++calls;
        m_serialInput.SetInputSerialPort(StudGrp, text);
    }
    int calls = 0;

private:
    WindowLineLink m_window;
    SerialInputProxy m_serialInput;
};

} // namespace

// Linehub's SerialInput as far as line commands reach it.
class SerialInputStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Linehub.SerialInput")
public:
    // One "group:text" entry for each call that arrives, in order; an empty text shows as "2:".
    QStringList texts;

public Q_SLOTS:
    // QtDBus sends non-const reference parameters back as the reply's values, so these two must
    // stay references and come after the inputs for the signature to match.
    void SetInputSerialPort(qint16 StudGrp, const QByteArray &VNewValue, qint16 &outStudGrp,
                            QByteArray &outVNewValue)
    {
        outStudGrp = StudGrp;
        outVNewValue = VNewValue;
        texts << QStringLiteral("%1:%2").arg(StudGrp).arg(QString::fromLatin1(VNewValue));
    }
};

// Most tests put marks on the window's menu items, call PhoneCommand() and read what the recording
// link saw. The last two use a real bus instead, and the closed socket test uses the window's own
// link.
class TestCallSender : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tcpSendsThePacket_data();
    void tcpSendsThePacket();
    void busSetsTheTextThenEmpty();
    void busMarkWinsOverTcp();
    void noLinkAndNoPortSendsNothing();
    void directPodPortGetsTheText();
    void zWithoutDialLineSendsNothing();
    void closedSocketShowsTheMessageOnce();
    void failingSenderRetriesThenTracesAndThrows_data();
    void failingSenderRetriesThenTracesAndThrows();
    void aSendThatRecoversIsNotTraced();
    void debugModeDumpsThePacket();
    void busCallsReachLinehubsObject();
    void linehubGoneFromTheBus();
};

void TestCallSender::tcpSendsThePacket_data()
{
    QTest::addColumn<QByteArray>("cmd");
    QTest::addColumn<int>("hybrid");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("N04") << QByteArray("N04") << 0
                         << QByteArray::fromHex("0404 04 04 02 00 00 00 0001 4E FF 0505");
    // "C" is not sent as a letter of its own: the data is again 4E, "N", and hybrid 1 shows in the
    // bytes 01 00 01 after the group.
    QTest::newRow("C05") << QByteArray("C05") << 1
                         << QByteArray::fromHex("0404 04 05 02 01 00 01 0001 4E FF 0505");
    QTest::newRow("F05, the row on phone 1")
        << QByteArray("F05") << 0 << QByteArray::fromHex("0404 04 05 02 00 00 00 0001 46 FF 0505");
    // Row 3 is "N" in the fixture's letters. The byte after the group is 41 here, where the other
    // rows have 00 or 01.
    QTest::newRow("H03, the row on the main hybrid")
        << QByteArray("H03") << 0 << QByteArray::fromHex("0404 04 03 02 41 00 00 0001 48 FF 0505");
}

void TestCallSender::tcpSendsThePacket()
{
    QFETCH(QByteArray, cmd);
    QFETCH(int, hybrid);
    QFETCH(QByteArray, expected);
    SenderFixture f;
    f.w().WinsockMenu->setChecked(true);
    f.w().PhoneCommand(cmd, hybrid);
    // Comparing the whole list also proves that a single packet went out.
    QCOMPARE(f.link.wires, QList<QByteArray>{expected});
    // Bytes already received are taken in before the send.
    QCOMPARE(f.link.checks, 1);
    QVERIFY(f.link.calls.isEmpty());
}

void TestCallSender::busSetsTheTextThenEmpty()
{
    SenderFixture f;
    f.w().NetworkConnectionOption->setChecked(true);
    f.w().PhoneCommand("C05", 1);
    // The bus gets the command text as it was given, "C05", not the "N" that goes over TCP. The
    // empty text must follow as a second call, in this order.
    QCOMPARE(f.link.calls, (QStringList{"InputSerialPort(2, C05)", "InputSerialPort(2, )"}));
    QVERIFY(f.link.wires.isEmpty());
}

void TestCallSender::busMarkWinsOverTcp()
{
    SenderFixture f;
    f.w().NetworkConnectionOption->setChecked(true);
    f.w().WinsockMenu->setChecked(true);
    f.w().PhoneCommand("X", 255);
    // With both marks set only the bus is used; nothing is sent twice.
    QCOMPARE(f.link.calls, (QStringList{"InputSerialPort(2, X)", "InputSerialPort(2, )"}));
    QVERIFY(f.link.wires.isEmpty());
    // The marks are read at every call.
    f.w().NetworkConnectionOption->setChecked(false);
    f.w().PhoneCommand("R", 255);
    // With the bus mark gone and the TCP mark still set, the same window now sends a packet with
    // command 4 and data "R".
    QCOMPARE(f.link.buffers(), QStringList{"4:R"});
}

void TestCallSender::noLinkAndNoPortSendsNothing()
{
    SenderFixture f;
    f.harness.recordTraces();
    // The test rests on a closed port: with an open one the command would go straight to the Pod.
    QVERIFY(!f.w().Comm1->portOpen());
    f.w().PhoneCommand("N03", 0);
    // The command is dropped silently: no attempt, no trace and no message. The box may not have
    // been created yet, hence the null test below.
    QCOMPARE(f.link.attempts, 0);
    QVERIFY(f.harness.traces().isEmpty());
    QVERIFY(!f.w().messageBox() || !f.w().messageBox()->isVisible());
}

void TestCallSender::directPodPortGetsTheText()
{
    PodsimProcess pod;
    const QString device = pod.start();
    QVERIFY(!device.isEmpty());
    // The variable's number and the one given to setCommPort() must agree, and it has to be set
    // before the port is opened.
    qputenv("COM4", device.toLocal8Bit());
    SenderFixture f;
    f.w().Comm1->setCommPort(4);
    f.w().Comm1->setPortOpen(true);
    QVERIFY(f.w().Comm1->portOpen());
    // Neither link mark: the command goes to the Pod as it is, with no terminator.
    f.w().PhoneCommand("C05", 1);
    f.w().PhoneCommand("X", 255);
    // The bytes arrive from another process, so the test waits. "X" is sent last, so once it is
    // there "C05" has arrived as well.
    QVERIFY(pod.waitForReceived("X"));
    QCOMPARE(pod.received(), (QList<QByteArray>{"C05", "X"}));
    QCOMPARE(f.link.attempts, 0);
    f.w().Comm1->setPortOpen(false);
}

// A "Z" command takes its line from DialTakenLine, not from its own number. With no line taken it
// stops before the link is touched, so not even the check for received bytes runs.
void TestCallSender::zWithoutDialLineSendsNothing()
{
    SenderFixture f;
    f.w().WinsockMenu->setChecked(true);
    f.w().PhoneCommand("Z11", 0);
    QCOMPARE(f.link.attempts, 0);
    QCOMPARE(f.link.checks, 0);
    f.w().state().DialTakenLine = 3;
    f.w().PhoneCommand("Z11", 0);
    QCOMPARE(f.link.wires,
             QList<QByteArray>{QByteArray::fromHex("0404 0E 03 02 00 00 00 0001 23 FF 0505")});
}

void TestCallSender::closedSocketShowsTheMessageOnce()
{
    // SenderFixture is not used here, because its recording link would take the place of the
    // window's own socket.
    ConsoleHarness harness;
    Cuebird &w = harness.start();
    w.Timer1->stop();
    harness.recordTraces();
    w.WinsockMenu->setChecked(true);
    // The window's own socket, never connected.
    w.PhoneCommand("N03", 0);
    QVERIFY(w.messageBox() && w.messageBox()->isVisible());
    QCOMPARE(w.messageBox()->Label1->caption(), NotConnected);
    // A socket that is not connected is reported to the user and not traced, unlike the failing
    // sender below, which traces and throws.
    QVERIFY(harness.traces().isEmpty());
    // Placed on the main window (to the pixel).
    QVERIFY(qAbs(w.messageBox()->formLeft() - (w.formLeft() + 1000)) < 15);
    QVERIFY(qAbs(w.messageBox()->formTop() - (w.formTop() + 2000)) < 15);
}

void TestCallSender::failingSenderRetriesThenTracesAndThrows_data()
{
    QTest::addColumn<bool>("bus");
    QTest::newRow("socket") << false;
    QTest::newRow("bus") << true;
}

// Both links must give the same count and the same trace, so one body serves both rows and only
// the mark differs.
void TestCallSender::failingSenderRetriesThenTracesAndThrows()
{
    QFETCH(bool, bus);
    SenderFixture f;
    f.harness.recordTraces();
    (bus ? f.w().NetworkConnectionOption : f.w().WinsockMenu)->setChecked(true);
    // Stays set for the whole test, so no attempt can succeed.
    f.link.failWith = ErrorCode::Generic;
    bool thrown = false;
    try {
        f.w().PhoneCommand("N03", 0);
    } catch (const PlatformError &e) {
        thrown = true;
        QCOMPARE(e.description(), QStringLiteral("Out of buffer space"));
    }
    // Without this flag a PhoneCommand() that returned normally would skip the catch block and its
    // comparison unnoticed.
    QVERIFY(thrown);
    // The first try, 21 repeats, the trace, one more try whose failure goes to the caller.
    QCOMPARE(f.link.attempts, 23);
    QCOMPARE(f.harness.traces(), QStringList{"Cuebird_PhoneCommand Error - Out of buffer space"});
}

void TestCallSender::aSendThatRecoversIsNotTraced()
{
    SenderFixture f;
    f.harness.recordTraces();
    f.w().WinsockMenu->setChecked(true);
    f.link.failWith = ErrorCode::Generic;
    // Other events run during the pause; the sender comes back on the third try.
    f.link.duringCall = [&] {
        if (f.link.attempts == 3)
            f.link.failWith.reset();
    };
    f.w().PhoneCommand("N03", 0);
    // The failed tries leave no packet behind, so the command is recorded once although it was
    // tried several times.
    QCOMPARE(f.link.buffers(), QStringList{"4:N"});
    QVERIFY(f.harness.traces().isEmpty());
}

void TestCallSender::debugModeDumpsThePacket()
{
    SenderFixture f;
    f.harness.recordTraces();
    f.w().WinsockMenu->setChecked(true);
    f.w().PhoneCommand("C05", 1);
    const QString text = debugWindowText();
    // These lines follow the packet for "C05" from tcpSendsThePacket_data(), 04 05 02 01 00 01
    // 0001, field by field; the size is printed as its two bytes, "0 1".
    for (const char *line :
         {"CMD 4", "LineNo 5", "GroupNo 2", "AltInfo 1", "Console 0", "Bank 1", "Size 0 1"})
        QVERIFY2(text.contains(QLatin1String(line)), line);
}

void TestCallSender::busCallsReachLinehubsObject()
{
    PrivateBus bus;
    QVERIFY(bus.startWithoutServices());
    QDBusConnection linehub = QDBusConnection::connectToBus(bus.address(), QStringLiteral("lh"));
    SerialInputStandIn standIn;
    QVERIFY(linehub.registerService(LinehubBus::serviceName()));
    QVERIFY(linehub.registerObject(LinehubBus::serialInputPath(), &standIn,
                                   QDBusConnection::ExportAllSlots));
    {
        ConsoleHarness harness;
        Cuebird &w = harness.start();
        w.Timer1->stop();
        w.state().CurrentStudioGroup = 2;
        BusProxyLink link(w, bus.address());
        w.setLineLink(&link);
        w.NetworkConnectionOption->setChecked(true);
        w.PhoneCommand("C05", 1);
        // The same pair as in busSetsTheTextThenEmpty(), this time after a real trip over D-Bus.
        QCOMPARE(standIn.texts, (QStringList{"2:C05", "2:"}));
        // The link is declared after the harness and so destroyed before it; the window must drop
        // it first.
        w.setLineLink(nullptr);
    }
    // Qt closes a named connection only when no QDBusConnection object refers to it any more, so
    // the variable is emptied before the disconnect.
    linehub = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(QStringLiteral("lh"));
}

void TestCallSender::linehubGoneFromTheBus()
{
    PrivateBus bus;
    QVERIFY(bus.startWithoutServices());
    QDBusConnection linehub = QDBusConnection::connectToBus(bus.address(), QStringLiteral("gone"));
    SerialInputStandIn standIn;
    QVERIFY(linehub.registerService(LinehubBus::serviceName()));
    QVERIFY(linehub.registerObject(LinehubBus::serialInputPath(), &standIn,
                                   QDBusConnection::ExportAllSlots));
    ConsoleHarness harness;
    Cuebird &w = harness.start();
    w.Timer1->stop();
    w.state().CurrentStudioGroup = 1;
    w.state().StudioPodType = 1;
    w.state().LineStatusChar = QByteArray(10, 'F');
    BusProxyLink link(w, bus.address());
    w.setLineLink(&link);
    w.NetworkConnectionOption->setChecked(true);
    harness.recordTraces();
    // Linehub leaves the bus after the console made its objects.
    QVERIFY(linehub.unregisterService(LinehubBus::serviceName()));
    // The command is started through the key's handler, which catches what PhoneCommand() throws,
    // so no exception reaches the test.
    w.OnKappa1_Click(3);
    // The first call, 21 repeats, the trace, one more: then the key's own trace.
    QCOMPARE(link.calls, 23);
    const QStringList traces = harness.traces();
    QCOMPARE(traces.size(), 2);
    // Only the start is compared, as the rest is the text of the bus error. The order shows the
    // sender tracing first and the key's handler after it.
    QVERIFY(traces.at(0).startsWith(QStringLiteral("Cuebird_PhoneCommand Error - ")));
    QVERIFY(traces.at(1).startsWith(QStringLiteral("Cuebird_OnKappa1_Click Error - ")));
    QVERIFY(standIn.texts.isEmpty());
    w.setLineLink(nullptr);
    linehub = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(QStringLiteral("gone"));
}

// These tests open real forms and so need the full application object, not the one without a GUI.
QTEST_MAIN(TestCallSender)
#include "tst_callsender.moc"
