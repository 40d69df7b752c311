// Consoles that fail the server: one killed while a push to its studio is under way, one that
// sends megabytes of random bytes. The server drops the failing connection and goes on serving
// every other console.
#include "tests/server/tcpfixture.h"

#include "server/engine/linehub.h"
#include "server/engine/model.h"

#include "platform/eventwait.h"

#include <QFile>
#include <QHostAddress>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {
constexpr int Timeout = 10000;

// A console whose connection the test can cut dead, as a killed process would, and that tells
// the test the moment a packet arrives.
class RawConsole {
public:
    RawConsole()
    {
        QObject::connect(&socket_, &QTcpSocket::readyRead, [this] {
            receiver_.append(socket_.readAll());
            while (const auto packet = receiver_.next()) {
                received_.append(*packet);
                if (onPacket)
                    onPacket();
            }
        });
    }

    // Connects, logs in with the automatic login and registers for `group`.
    bool openFor(quint16 port, quint8 group)
    {
        socket_.connectToHost(QHostAddress::LocalHost, port);
        if (!waitUntil([this] { return isConnected(); }, Timeout))
            return false;
        send(request(PacketKind::PasswordARequest, group));
        if (!waitFor(PacketKind::PasswordAReply))
            return false;
        send(request(PacketKind::StudioRegister, group, PacketNone, 5));
        return waitFor(PacketKind::NextCallPush);
    }
    void send(const CommandPacket &packet) { socket_.write(BuildPacket(packet)); }
    void sendRaw(const QByteArray &bytes) { socket_.write(bytes); }
    qint64 bytesToWrite() const { return socket_.bytesToWrite(); }
    bool isConnected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    bool waitForDisconnected()
    {
        return waitUntil([this] { return socket_.state() == QAbstractSocket::UnconnectedState; },
                         30000);
    }
    // Gone at once, without a word to the server.
    void kill() { socket_.abort(); }

    // Waits for a packet of `kind` after those already counted.
    bool waitFor(PacketKind kind)
    {
        const int before = count(kind);
        return waitUntil([&] { return count(kind) > before; }, Timeout);
    }
    // Sends a request that is always answered and waits for the answer.
    bool sync()
    {
        const int before = count(PacketKind::TimeSyncReply);
        send(request(PacketKind::TimeSyncRequest));
        return waitUntil([&] { return count(PacketKind::TimeSyncReply) > before; }, Timeout);
    }
    int count(PacketKind kind) const
    {
        return int(std::count_if(received_.begin(), received_.end(),
                                 [kind](const CommandPacket &p) { return p.kind() == kind; }));
    }
    // Whether a line-status push arrived whose slot for Pod port `port` (1-based) shows `report`.
    bool hasStatus(int port, const QByteArray &report) const
    {
        for (const CommandPacket &p : received_) {
            if (p.kind() == PacketKind::LineStatusPush && p.Buffer.mid((port - 1) * 3, 3) == report)
                return true;
        }
        return false;
    }

    std::function<void()> onPacket;

private:
    QTcpSocket socket_;
    PacketReceiver receiver_;
    QList<CommandPacket> received_;
};

// Peak resident memory of this process (the server runs in it), in bytes.
qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).simplified().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}
} // namespace

class FaultsTcpTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanupTestCase();

    void consoleKilledInTheMiddleOfAPush();
    void randomFloodClosesOnlyThatConnection();

private:
    TcpFixture fixture_;
};

void FaultsTcpTest::init()
{
    QVERIFY(fixture_.start());
    fixture_.window().setPasswordRequired(false);
}

void FaultsTcpTest::cleanupTestCase()
{
    fixture_.stop();
}

void FaultsTcpTest::consoleKilledInTheMiddleOfAPush()
{
    // Ten consoles of studio A, pushed to in the order they registered; the sixth dies as soon
    // as the first has its push, so its turn in the run comes after it has gone.
    constexpr int Count = 10;
    constexpr int Victim = 5;
    std::vector<std::unique_ptr<RawConsole>> consoles;
    for (int i = 0; i < Count; ++i) {
        consoles.push_back(std::make_unique<RawConsole>());
        QVERIFY(consoles.back()->openFor(fixture_.port(), 1));
    }
    bool killed = false;
    bool killedMidRun = false;
    consoles.front()->onPacket = [&] {
        if (killed || !consoles.front()->hasStatus(2, "R01"))
            return;
        killed = true;
        killedMidRun = !consoles.back()->hasStatus(2, "R01");
        consoles[Victim]->kill();
    };

    fixture_.podA().command("ring 2");
    for (int i = 0; i < Count; ++i) {
        if (i != Victim)
            QTRY_VERIFY_WITH_TIMEOUT(consoles[i]->hasStatus(2, "R01"), Timeout);
    }
    consoles.front()->onPacket = nullptr;
    QVERIFY(killed);
    QVERIFY2(killedMidRun, "the console died only after the run had reached the last console");
    QVERIFY(!consoles[Victim]->hasStatus(2, "R01"));

    // Its registration is gone; the others stay registered and get the next change too. A
    // console on TCP is never given up as lost: it leaves when its connection closes.
    QTRY_COMPARE_WITH_TIMEOUT(Model().studio(1)->Client_Collection.size(), Count - 1, Timeout);
    fixture_.podA().command("ring 3");
    for (int i = 0; i < Count; ++i) {
        if (i != Victim)
            QTRY_VERIFY_WITH_TIMEOUT(consoles[i]->hasStatus(3, "R02"), Timeout);
    }
    QVERIFY(!fixture_.window().Text1->toPlainText().contains("Disconnected Lost User"));
}

void FaultsTcpTest::randomFloodClosesOnlyThatConnection()
{
    RawConsole flooding, sameStudio, otherStudio;
    QVERIFY(flooding.openFor(fixture_.port(), 1));
    QVERIFY(sameStudio.openFor(fixture_.port(), 1));
    QVERIFY(otherStudio.openFor(fixture_.port(), 2));
    const qint64 peakBefore = peakResidentBytes();

    // 10 MB from a fixed seed, handed to the socket at most a megabyte ahead of what has gone
    // out, so that only the server could hold the bulk of it.
    constexpr qint64 Total = 10 * 1000 * 1000;
    constexpr qint64 Chunk = 64 * 1024;
    QRandomGenerator random(20240611);
    qint64 handedOver = 0;
    while (handedOver < Total && flooding.isConnected()) {
        waitUntil([&] { return flooding.bytesToWrite() < 1024 * 1024 || !flooding.isConnected(); },
                  Timeout);
        QByteArray bytes(qMin(Chunk, Total - handedOver), Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        flooding.sendRaw(bytes);
        handedOver += bytes.size();
    }
    QVERIFY2(flooding.waitForDisconnected(), "the server kept the flooding connection");
    const qint64 grown = peakResidentBytes() - peakBefore;
    QVERIFY2(grown < 8 * 1024 * 1024,
             qPrintable(QStringLiteral("peak memory grew by %1 bytes").arg(grown)));
    QVERIFY(fixture_.trace().contains("WinsockInt_Winsock1_DataArrival Error - "));

    // Everyone else is served: requests answered, a Pod's change pushed.
    QVERIFY(sameStudio.sync());
    QVERIFY(otherStudio.sync());
    fixture_.podA().command("ring 4");
    QTRY_VERIFY_WITH_TIMEOUT(sameStudio.hasStatus(4, "R03"), Timeout);
    QTRY_COMPARE_WITH_TIMEOUT(Model().studio(1)->Client_Collection.size(), 1, Timeout);
    QCOMPARE(Model().studio(2)->Client_Collection.size(), 1);
}

QTEST_MAIN(FaultsTcpTest)
#include "tst_faults_tcp.moc"
