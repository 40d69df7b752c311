// The ring's request that the server clear a line's caller data: the packet on a real loopback
// socket with its dump, the call reaching a stand-in of the server's object on the session bus,
// and the error rule of the display pass (not connected, a sender that always fails, a pass
// armed while another one waits).
#include "tests/console/support/consoleharness.h"
#include "tests/console/support/linesdriver.h"
#include "tests/console/support/loopback.h"

#include "common/dbusnames.h"
#include "common/trace.h"
#include "console/forms/menuitem.h"
#include "console/link/consolebus.h"
#include "console/link/linehubbus.h"
#include "console/link/winsock.h"
#include "console/shell/cuebird.h"
#include "console/shell/mymsgbox.h"
#include "platform/errors.h"
#include "platform/eventwait.h"
#include "tests/support/privatebus.h"

#include <QDBusConnection>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <functional>
#include <memory>

namespace {

const QString NotConnected = QStringLiteral("Cuebird is not currently connected to a server.");

// The window's own link for the socket, and the server's object on the session bus.
class BusLink : public LineLink {
public:
    explicit BusLink(Cuebird &window) : m_window(window) {}

    void CheckWinsPort() override
    {
        ++checks;
        m_window.CheckWinsPort();
    }
    void SendData(const QByteArray &bytes) override { m_window.SendData(bytes); }
    // SerialInputObject.CallerDataServer(Linenumber, StudGrp) = text, through the console's
    // own proxy of Linehub's object.
    void SetCallerDataServer(qint16 Linenumber, qint16 StudGrp, const QByteArray &text) override
    {
        if (!m_serialInput)
            m_serialInput = std::make_unique<SerialInputProxy>(ConsoleBus::open(busAddress));
        m_serialInput->SetCallerDataServer(Linenumber, StudGrp, text);
    }

    QString busAddress;
    int checks = 0;

private:
    WindowLineLink m_window;
    std::unique_ptr<SerialInputProxy> m_serialInput;
};

// Every send fails; a hook may run inside the bus call.
class ScriptedLink : public LineLink {
public:
    void CheckWinsPort() override {}
    void SendData(const QByteArray &) override
    {
        ++sends;
        throw PlatformError(ErrorCode::Generic, QStringLiteral("Out of buffer space"));
    }
    void SetCallerDataServer(qint16, qint16, const QByteArray &) override
    {
        ++calls;
        if (duringCall)
            duringCall();
    }
    int sends = 0;
    int calls = 0;
    std::function<void()> duringCall;
};

// Debug mode for one test, with its log in the harness's folder.
class DebugScope {
public:
    explicit DebugScope(const QString &logPath)
    {
        SetTraceModule(QStringLiteral("TextWrit"));
        SetDebugWindowPolicy(DebugWindowPolicy::DeleteOnClose);
        SetDebugMode(true);
        OpenDebugLog(logPath);
    }
    ~DebugScope()
    {
        CloseDebugLog();
        DestroyDebugWindow();
        SetDebugMode(false);
    }
};

QByteArray rowFour(char letter)
{
    QByteArray letters(10, 'F');
    letters[4] = letter;
    return LinesDriver::statusOf(letters);
}

} // namespace

// Linehub's SerialInput as far as the clear request reaches it.
class SerialInputStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Linehub.SerialInput")
public:
    QStringList calls;

public Q_SLOTS:
    void SetCallerDataServer(qint16 Linenumber, qint16 StudGrp, const QByteArray &VNewValue,
                             qint16 &outLinenumber, qint16 &outStudGrp, QByteArray &outVNewValue)
    {
        outLinenumber = Linenumber;
        outStudGrp = StudGrp;
        outVNewValue = VNewValue;
        calls << QStringLiteral("SetCallerDataServer(%1, %2, \"%3\")")
                     .arg(Linenumber)
                     .arg(StudGrp)
                     .arg(QString::fromLatin1(VNewValue));
    }
};

class LineClearTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void clearRequestsByLinkMark_data();
    void clearRequestsByLinkMark();
    void packetDump();
    void notConnectedKeepsTheLetter();
    void failingSenderRetriesTwentyOneTimes();
    void passArmedDuringAWaitRunsAfterIt();

private:
    // A bus of the test's own, where the stand-in owns Linehub's name.
    PrivateBus m_bus;
    QString m_busAddress;
    QDBusConnection m_standInBus{QStringLiteral("standin")};
    SerialInputStandIn m_standIn;
};

void LineClearTest::initTestCase()
{
    QVERIFY(m_bus.start());
    m_busAddress = m_bus.address();
    QVERIFY(!m_busAddress.isEmpty());
    m_standInBus = QDBusConnection::connectToBus(m_busAddress, QStringLiteral("standin"));
    QVERIFY(m_standInBus.isConnected());
    QVERIFY(m_standInBus.registerService(LinehubBus::serviceName()));
    QVERIFY(m_standInBus.registerObject(LinehubBus::serialInputPath(), &m_standIn,
                                        QDBusConnection::ExportAllSlots));
}

void LineClearTest::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("standin"));
}

void LineClearTest::clearRequestsByLinkMark_data()
{
    QTest::addColumn<bool>("network");
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<int>("pod");
    QTest::addColumn<char>("before");
    QTest::addColumn<bool>("asks");

    // clang-format off
    QTest::newRow("TCP")                     << false << true << 1 << 'S' << true;
    QTest::newRow("bus")                     << true << false << 1 << 'N' << true;
    QTest::newRow("both marks")              << true << true << 3 << 'F' << true;
    QTest::newRow("direct link")             << false << false << 1 << 'S' << false;
    QTest::newRow("30-line Pod")             << true << true << 2 << 'N' << false;
    QTest::newRow("Orbit phone system")      << true << true << 4 << 'E' << true;
    // clang-format on
}

void LineClearTest::clearRequestsByLinkMark()
{
    QFETCH(bool, network);
    QFETCH(bool, tcp);
    QFETCH(int, pod);
    QFETCH(char, before);
    QFETCH(bool, asks);

    m_standIn.calls.clear();
    ConsoleHarness h;
    Cuebird &w = h.start();
    LinesDriver d(w);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTcpSocket *peer = connectLoopback(w, server);
    QVERIFY(peer);
    BusLink link(w);
    link.busAddress = m_busAddress;
    w.setLineLink(&link);
    w.state().StudioPodType = qint16(pod);
    w.state().CurrentStudioGroup = 2;
    w.state().ConsoleNumber = 3;
    QVERIFY(d.report(rowFour(before)));
    w.NetworkConnectionOption->setChecked(network);
    w.WinsockMenu->setChecked(tcp);

    QVERIFY(d.report(rowFour('R')));
    QCOMPARE(d.letter(4), 'R');
    const QByteArray expected = QByteArray::fromHex("04040604"
                                                    "02ff03ff"
                                                    "00000505");
    if (asks && tcp) {
        QTRY_COMPARE_WITH_TIMEOUT(peer->bytesAvailable(), qint64(expected.size()), 10000);
        QCOMPARE(peer->readAll(), expected);
        QCOMPARE(link.checks, 1);
    } else {
        // A marker sent after the pass comes first: nothing was sent before it.
        w.Winsock1->SendData("end");
        QTRY_VERIFY_WITH_TIMEOUT(peer->bytesAvailable() >= 3, 10000);
        QCOMPARE(peer->readAll(), QByteArray("end"));
        QCOMPARE(link.checks, 0);
    }
    if (asks && network)
        QCOMPARE(m_standIn.calls, QStringList{"SetCallerDataServer(5, 2, \"\")"});
    else
        QVERIFY(m_standIn.calls.isEmpty());
    w.setLineLink(nullptr);
}

void LineClearTest::packetDump()
{
    ConsoleHarness h;
    const QString logPath = h.path(QStringLiteral("CUDebug.txt"));
    DebugScope debug(logPath);
    Cuebird &w = h.start();
    LinesDriver d(w);
    d.clock.setNow(QDateTime(QDate(2026, 3, 9), QTime(14, 5, 6)));
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTcpSocket *peer = connectLoopback(w, server);
    QVERIFY(peer);
    w.WinsockMenu->setChecked(true);
    w.state().StudioPodType = 1;
    w.state().CurrentStudioGroup = 2;
    w.state().ConsoleNumber = 3;
    QVERIFY(d.report(rowFour('F')));
    QVERIFY(d.report(rowFour('R')));

    const QByteArray wire = QByteArray::fromHex("04040604"
                                                "02ff03ff"
                                                "00000505");
    QTRY_COMPARE_WITH_TIMEOUT(peer->bytesAvailable(), qint64(wire.size()), 10000);
    QCOMPARE(peer->readAll(), wire);
    const QString window = debugWindowText();
    const QString dump = QString::fromLatin1(wire) +
                         QStringLiteral("\nCMD 6\nLineNo 4\nGroupNo 2\nAltInfo 255\nConsole 3\n"
                                        "Bank 255\nSize 0 0\nBuffer \n\n");
    QVERIFY2(window.contains(dump), qPrintable(window));

    CloseDebugLog();
    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    const QByteArray expected = "3/9/2026 2:05:06 PM\r\n" + wire +
                                "\r\nCMD 6\r\nLineNo 4\r\nGroupNo 2\r\nAltInfo 255\r\n"
                                "Console 3\r\nBank 255\r\nSize 0 0\r\nBuffer \r\n\r\n";
    QVERIFY2(logged.contains(expected), logged.constData());
}

void LineClearTest::notConnectedKeepsTheLetter()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    LinesDriver d(w);
    w.state().StudioPodType = 1;
    QVERIFY(d.report(LinesDriver::statusOf("FFFFSFFFFF")));
    w.state().CallerRecord[4].Name = "Ann";
    // The window's socket never connected.
    w.WinsockMenu->setChecked(true);

    QVERIFY(d.report(LinesDriver::statusOf("FFFFRNFFFF")));
    QVERIFY(w.messageBox());
    QVERIFY(w.messageBox()->isVisible());
    QCOMPARE(w.messageBox()->Label1->caption(), NotConnected);
    // The pass ended at row 4: its letter stays, row 5 is not visited.
    QCOMPARE(d.letter(4), 'S');
    QCOMPARE(d.letter(5), ' ');
    QCOMPARE(w.state().CallerRecord[4].Name, QByteArray());

    // A connection the server has closed.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTcpSocket *peer = connectLoopback(w, server);
    QVERIFY(peer);
    peer->close();
    QTRY_VERIFY_WITH_TIMEOUT(w.Winsock1->state() != Winsock::sckConnected, 10000);
    w.messageBox()->Label1->setCaption(QString());
    QVERIFY(d.pass());
    QCOMPARE(w.messageBox()->Label1->caption(), NotConnected);
    QCOMPARE(d.letter(4), 'S');

    // Without the TCP mark the ring goes through.
    w.WinsockMenu->setChecked(false);
    QVERIFY(d.pass());
    QCOMPARE(d.letter(4), 'R');
    QCOMPARE(d.letter(5), 'N');
}

void LineClearTest::failingSenderRetriesTwentyOneTimes()
{
    ConsoleHarness h;
    DebugScope debug(h.path(QStringLiteral("CUDebug.txt")));
    Cuebird &w = h.start();
    LinesDriver d(w);
    ScriptedLink link;
    w.setLineLink(&link);
    w.state().StudioPodType = 1;
    QVERIFY(d.report(LinesDriver::statusOf("FFFFSFFFFF")));
    w.WinsockMenu->setChecked(true);
    w.state().FirstRefreshPending = true;

    QVERIFY(d.report(LinesDriver::statusOf("FFFFRNFFFF")));
    QCOMPARE(link.sends, 22);
    const QString window = debugWindowText();
    QCOMPARE(window.count(QStringLiteral("Cuebird_Timer4_Timer Error - Out of buffer space")), 1);
    QCOMPARE(d.letter(4), 'S');
    QCOMPARE(d.letter(5), ' ');
    QVERIFY(w.state().FirstRefreshPending);
    w.setLineLink(nullptr);
}

void LineClearTest::passArmedDuringAWaitRunsAfterIt()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    LinesDriver d(w);
    ScriptedLink link;
    w.setLineLink(&link);
    w.state().StudioPodType = 1;
    QVERIFY(d.report(LinesDriver::statusOf("FFFFSFFFFF")));
    w.NetworkConnectionOption->setChecked(true);

    // While the bus call waits, a report arrives for row 2, which this pass has passed, and
    // arms the pass again.
    char rowTwoDuringCall = 0;
    link.duringCall = [&] {
        w.state().LineStatusString[6] = 'N';
        armTimer(*w.Timer4);
        waitUntil([&] { return !w.Timer4->isActive(); }, 10000);
        rowTwoDuringCall = d.letter(2);
    };
    QVERIFY(d.report(LinesDriver::statusOf("FFFFRFFFFF")));
    QCOMPARE(link.calls, 1);
    QCOMPARE(rowTwoDuringCall, ' ');
    // The armed pass runs once the first has ended.
    QTRY_COMPARE_WITH_TIMEOUT(d.letter(2), 'N', 10000);
    QCOMPARE(d.letter(4), 'R');
    QCOMPARE(d.status(2), QStringLiteral("On Air"));
    w.setLineLink(nullptr);
}

QTEST_MAIN(LineClearTest)
#include "tst_lineclear.moc"
