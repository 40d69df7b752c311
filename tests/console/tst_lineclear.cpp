// A ring asks the server for nothing: Linehub empties a line's caller data itself when it stores
// the ring, and a clear from a console that draws the ring late would come after the data typed
// for the ringing caller at another desk. Over a real loopback socket, to a stand-in of the
// server's object on the session bus, and through a link whose every send fails: nothing is
// sent, the ring needs no connection, and the data typed for the ringing caller stay.
#include "tests/console/support/consoleharness.h"
#include "tests/console/support/linesdriver.h"
#include "tests/console/support/loopback.h"

#include "common/dbusnames.h"
#include "common/trace.h"
#include "console/data/callerdatatext.h"
#include "console/forms/menuitem.h"
#include "console/link/cbclientclass.h"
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
    void ringAsksNoClear_data();
    void ringAsksNoClear();
    void ringWritesNoPacket();
    void ringNeedsNoConnection();
    void ringSendsNothingThroughTheLink();
    void ringDrawnLateKeepsTheRingingCallersData_data();
    void ringDrawnLateKeepsTheRingingCallersData();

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

void LineClearTest::ringAsksNoClear_data()
{
    QTest::addColumn<bool>("network");
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<int>("pod");
    QTest::addColumn<char>("before");

    // clang-format off
    QTest::newRow("TCP")                     << false << true << 1 << 'S';
    QTest::newRow("bus")                     << true << false << 1 << 'N';
    QTest::newRow("both marks")              << true << true << 3 << 'F';
    QTest::newRow("direct link")             << false << false << 1 << 'S';
    QTest::newRow("30-line Pod")             << true << true << 2 << 'N';
    QTest::newRow("Orbit phone system")      << true << true << 4 << 'E';
    // clang-format on
}

void LineClearTest::ringAsksNoClear()
{
    QFETCH(bool, network);
    QFETCH(bool, tcp);
    QFETCH(int, pod);
    QFETCH(char, before);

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
    // A marker sent after the pass comes first: nothing was sent before it.
    w.Winsock1->SendData("end");
    QTRY_VERIFY_WITH_TIMEOUT(peer->bytesAvailable() >= 3, 10000);
    QCOMPARE(peer->readAll(), QByteArray("end"));
    QCOMPARE(link.checks, 0);
    QVERIFY(m_standIn.calls.isEmpty());
    w.setLineLink(nullptr);
}

void LineClearTest::ringWritesNoPacket()
{
    // In debug mode every packet sent is dumped: a ring dumps none.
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
    QCOMPARE(d.letter(4), 'R');
    w.Winsock1->SendData("end");
    QTRY_VERIFY_WITH_TIMEOUT(peer->bytesAvailable() >= 3, 10000);
    QCOMPARE(peer->readAll(), QByteArray("end"));
    QVERIFY2(!debugWindowText().contains(QStringLiteral("CMD 6")), qPrintable(debugWindowText()));
    CloseDebugLog();
    QFile log(logPath);
    if (log.open(QIODevice::ReadOnly))
        QVERIFY(!log.readAll().contains("CMD 6"));
}

void LineClearTest::ringNeedsNoConnection()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    LinesDriver d(w);
    w.state().StudioPodType = 1;
    QVERIFY(d.report(LinesDriver::statusOf("FFFFSFFFFF")));
    w.state().CallerRecord[4].Name = "Ann";
    // The window's socket never connected.
    w.WinsockMenu->setChecked(true);

    // The ring is drawn, and so is every row after it; nobody is told anything.
    QVERIFY(d.report(LinesDriver::statusOf("FFFFRNFFFF")));
    QVERIFY(!w.messageBox() || !w.messageBox()->isVisible() ||
            w.messageBox()->Label1->caption() != NotConnected);
    QCOMPARE(d.letter(4), 'R');
    QCOMPARE(d.letter(5), 'N');
    QCOMPARE(w.state().CallerRecord[4].Name, QByteArray());

    // A connection the server has closed changes nothing.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTcpSocket *peer = connectLoopback(w, server);
    QVERIFY(peer);
    peer->close();
    QTRY_VERIFY_WITH_TIMEOUT(w.Winsock1->state() != Winsock::sckConnected, 10000);
    QVERIFY(d.report(LinesDriver::statusOf("FFFFSFFFFF")));
    QVERIFY(d.report(LinesDriver::statusOf("FFFFRFFFFF")));
    QCOMPARE(d.letter(4), 'R');
    QVERIFY(!w.messageBox() || !w.messageBox()->isVisible() ||
            w.messageBox()->Label1->caption() != NotConnected);
}

void LineClearTest::ringSendsNothingThroughTheLink()
{
    // A link whose every send fails: the ring never reaches it, and the pass goes on.
    ConsoleHarness h;
    DebugScope debug(h.path(QStringLiteral("CUDebug.txt")));
    Cuebird &w = h.start();
    LinesDriver d(w);
    ScriptedLink link;
    w.setLineLink(&link);
    w.state().StudioPodType = 1;
    QVERIFY(d.report(LinesDriver::statusOf("FFFFSFFFFF")));
    w.WinsockMenu->setChecked(true);
    w.NetworkConnectionOption->setChecked(true);

    QVERIFY(d.report(LinesDriver::statusOf("FFFFRNFFFF")));
    QCOMPARE(link.sends, 0);
    QCOMPARE(link.calls, 0);
    QVERIFY(!debugWindowText().contains(QStringLiteral("Cuebird_Timer4_Timer Error")));
    QCOMPARE(d.letter(4), 'R');
    QCOMPARE(d.letter(5), 'N');
    w.setLineLink(nullptr);
}

void LineClearTest::ringDrawnLateKeepsTheRingingCallersData_data()
{
    // The pass that draws the ring comes after the caller data another desk typed for the
    // ringing caller: the first pass of a console that has just linked (started, changed its
    // group, relinked), or a pass late behind the ring's push and the data's.
    QTest::addColumn<bool>("firstPass");
    QTest::addColumn<bool>("network");
    QTest::newRow("first pass, bus") << true << true;
    QTest::newRow("first pass, TCP") << true << false;
    QTest::newRow("late pass, bus") << false << true;
    QTest::newRow("late pass, TCP") << false << false;
}

void LineClearTest::ringDrawnLateKeepsTheRingingCallersData()
{
    QFETCH(bool, firstPass);
    QFETCH(bool, network);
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
    w.state().StudioPodType = 1;
    w.state().CurrentStudioGroup = 2;
    // A console that has just linked shows nothing on the row yet; one that runs late shows
    // the call before the ring.
    if (!firstPass)
        QVERIFY(d.report(rowFour('S')));
    w.NetworkConnectionOption->setChecked(network);
    w.WinsockMenu->setChecked(!network);
    // Linehub's pushes: the ring, then the data typed for the ringing caller.
    cuebird::CBClientClass &callback = w.clientCallback();
    callback.ReturnCommand(rowFour('R'));
    std::array<QByteArray, 10> cy;
    cy[0] = "Cy Young";
    cy[2] = "Capital City";
    callback.ReturnCallerData(BuildCallerDataString("other desk", cy), 5);
    w.state().FirstRefreshPending = firstPass;
    QVERIFY(d.pass());
    QCOMPARE(d.letter(4), 'R');
    QCOMPARE(w.LineName(4)->caption(), QStringLiteral("Cy Young"));
    QCOMPARE(w.LineCity(4)->caption(), QStringLiteral("Capital City"));
    // Linehub is asked for nothing that would empty them.
    w.Winsock1->SendData("end");
    QTRY_VERIFY_WITH_TIMEOUT(peer->bytesAvailable() >= 3, 10000);
    QCOMPARE(peer->readAll(), QByteArray("end"));
    QVERIFY(m_standIn.calls.isEmpty());
    w.setLineLink(nullptr);
}

QTEST_MAIN(LineClearTest)
#include "tst_lineclear.moc"
