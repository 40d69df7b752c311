// Consoles that fail the server: one killed while a push to its studio is under way, one that
// sends megabytes of random bytes, one that never reads, connections that never speak, more
// connections than the process has descriptors, and data too long for a push. The server drops
// the failing connection and goes on serving every other console.
#include "tests/server/slowsocket.h"
#include "tests/server/tcpfixture.h"

#include "server/engine/linehub.h"
#include "server/engine/model.h"
#include "server/service/winsockint.h"

#include "common/debugform.h"
#include "common/trace.h"
#include "platform/eventwait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTest>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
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
    // From now on nothing more is taken from the network: the system's buffers fill up and
    // the server has to keep what it sends.
    void stopReading()
    {
        QObject::disconnect(&socket_, &QTcpSocket::readyRead, nullptr, nullptr);
        socket_.setReadBufferSize(1);
        socket_.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    }
    void clearReceived() { received_.clear(); }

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
    // Whether caller data `data` was pushed for studio line `line` (1-based).
    bool hasCallerData(int line, const QByteArray &data) const
    {
        return std::any_of(received_.begin(), received_.end(), [&](const CommandPacket &p) {
            return p.kind() == PacketKind::CallerDataPush && p.LineNo == line - 1 &&
                   p.Buffer == data;
        });
    }
    // The caller data of the last push for studio line `line` (1-based), if one arrived.
    std::optional<QByteArray> latestCallerData(int line) const
    {
        for (auto p = received_.crbegin(); p != received_.crend(); ++p) {
            if (p->kind() == PacketKind::CallerDataPush && p->LineNo == line - 1)
                return p->Buffer;
        }
        return std::nullopt;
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

// A console on a slow link: it takes at most `bytes` from the network every `everyMs`, with a
// small system buffer, so the server keeps what waits for it; it keeps every packet.
class SlowReader {
public:
    SlowReader(qint64 bytes, int everyMs) : socket_(bytes, everyMs, 4096)
    {
        socket_.onPacket = [this](const CommandPacket &p) { received_.append(p); };
    }

    // Connects, logs in with the automatic login and registers for `group`.
    bool openFor(quint16 port, quint8 group) { return socket_.openFor(port, group, Timeout); }
    // Whether the server has closed the connection.
    bool closed() const { return socket_.closed(); }
    // The caller data pushed for studio line `line` (1-based), in the order they arrived.
    QList<QByteArray> callerData(int line) const
    {
        QList<QByteArray> data;
        for (const CommandPacket &p : received_) {
            if (p.kind() == PacketKind::CallerDataPush && p.LineNo == line - 1)
                data << p.Buffer;
        }
        return data;
    }

private:
    SlowSocket socket_;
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

// Processor time this process has used, in milliseconds.
qint64 processCpuMs()
{
    timespec used{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return qint64(used.tv_sec) * 1000 + used.tv_nsec / 1000000;
}

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// Whether the console was pushed what studio A (group 1) holds for its line `line` after
// `posted` was stored there: `posted` itself, or the line cleared. A Pod's report of a free
// line clears its caller data even when the report repeats the stored state, and Linehub's
// query of each port after a Pod has started is answered with such a report; handled between
// the post and its push, it leaves the push the cleared line to carry, and `posted` reaches
// no console.
bool showsPosted(const RawConsole &console, int line, const QByteArray &posted)
{
    if (console.hasCallerData(line, posted))
        return true;
    const StudioItem *studio = Model().studio(1);
    const LineItem *stored = studio ? Model().line(studio->LiteralLineNum[line]) : nullptr;
    return stored && stored->Line_Data.isEmpty() && !stored->LineDataChanged &&
           console.latestCallerData(line) == QByteArray();
}

// Lowers the soft limit of open descriptors for as long as it lives.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t soft)
    {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = soft;
        ok_ = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    bool ok_ = false;
};
} // namespace

class FaultsTcpTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void cleanupTestCase();

    void consoleKilledInTheMiddleOfAPush();
    void randomFloodClosesOnlyThatConnection();
    void consoleThatNeverReadsIsClosedAtItsCap();
    void slowReaderIsOwedOnlyTheNewestCallerData();
    void packetCutInsideItsTextIsRefused();
    void dataTooLongForAPushIsRefused_data();
    void dataTooLongForAPushIsRefused();
    void silentConnectionsAreClosed();
    void acceptFailuresRestInsteadOfSpinning();

private:
    TcpFixture fixture_;
};

void FaultsTcpTest::init()
{
    QVERIFY(fixture_.start());
    fixture_.window().setPasswordRequired(false);
}

void FaultsTcpTest::cleanup()
{
    WinsockInt::setFirstPacketTimeout(WinsockInt::FirstPacketTimeoutMs);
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

void FaultsTcpTest::consoleThatNeverReadsIsClosedAtItsCap()
{
    RawConsole stalled, reader, otherStudio;
    QVERIFY(stalled.openFor(fixture_.port(), 1));
    QVERIFY(reader.openFor(fixture_.port(), 1));
    QVERIFY(otherStudio.openFor(fixture_.port(), 2));
    stalled.stopReading();
    const qint64 peakBefore = peakResidentBytes();

    // Rounds of caller data on studio A's ten lines, 30000 bytes each: every round pushes
    // 300 kB to each console of the studio. The stalled console is owed only the newest of
    // each line: what waits for it stays bounded and it is not closed for them.
    constexpr int Rounds = 40;
    for (int round = 0; round < Rounds; ++round) {
        const QByteArray data =
            QByteArray::number(round) + '\x02' + QByteArray(30000, char('a' + round % 26));
        for (quint8 line = 0; line < 10; ++line)
            reader.send(request(PacketKind::CallerDataPost, 1, line, PacketNone, data));
        QVERIFY2(
            waitUntil([&] { return showsPosted(reader, 10, data); }, Timeout),
            qPrintable(QStringLiteral("round %1 did not reach the reading console").arg(round)));
        reader.clearReceived();
    }
    QCOMPARE(Model().studio(1)->Client_Collection.size(), 2);
    QVERIFY(!fixture_.trace().contains("bytes wait unsent for a console that does not read"));

    // What is not owed but sent, every one of it (here the answers to its own requests), is
    // bounded: past the cap the console is closed as lost.
    constexpr int MaxBatches = 400;
    int batch = 0;
    for (; batch < MaxBatches && Model().studio(1)->Client_Collection.size() == 2; ++batch) {
        QByteArray requests;
        for (int k = 0; k < 100; ++k)
            requests += BuildPacket(request(PacketKind::TimesRequest, 1));
        stalled.sendRaw(requests);
        QVERIFY(reader.sync());
    }
    QVERIFY2(batch < MaxBatches, "the console that never reads was never closed");
    QTRY_COMPARE_WITH_TIMEOUT(Model().studio(1)->Client_Collection.size(), 1, Timeout);
    QVERIFY(fixture_.trace().contains("bytes wait unsent for a console that does not read"));
    QCOMPARE(lostUserLines(fixture_.window()), 1);
    const qint64 grown = peakResidentBytes() - peakBefore;
    QVERIFY2(grown < 32 * 1024 * 1024,
             qPrintable(QStringLiteral("peak memory grew by %1 bytes").arg(grown)));

    // The others are served as before. A reply leaves behind every push made before it, so
    // an answer tells a connection that is still served from a push that went astray.
    QVERIFY2(reader.sync(), "the reading console is not answered since the other was closed");
    const QByteArray last = "last\x02";
    reader.send(request(PacketKind::CallerDataPost, 1, 0, PacketNone, last));
    QVERIFY(waitUntil([&] { return showsPosted(reader, 1, last); }, Timeout));
    QVERIFY(otherStudio.sync());
    fixture_.podA().command("ring 4");
    QTRY_VERIFY_WITH_TIMEOUT(reader.hasStatus(4, "R03"), Timeout);
}

void FaultsTcpTest::slowReaderIsOwedOnlyTheNewestCallerData()
{
    // 160 kB a second, far less than the poster makes Linehub send it.
    SlowReader slow(8 * 1024, 50);
    RawConsole poster;
    QVERIFY(slow.openFor(fixture_.port(), 1));
    QVERIFY(poster.openFor(fixture_.port(), 1));

    // Well-formed caller data of 32 kB, numbered, on studio A's ten lines: 30 rounds, each
    // pushed before the next is posted, 9.6 MB for each console of the studio.
    constexpr int Rounds = 30;
    const auto posted = [](int round, int line) {
        QByteArray data = " 4711\x02" + QByteArray::number(round) + '\x02';
        for (int field = 2; field <= 10; ++field)
            data += QByteArray(3500, char('a' + (round + line + field) % 26)) + '\x02';
        return data;
    };
    for (int round = 0; round < Rounds; ++round) {
        for (int line = 1; line <= 10; ++line)
            poster.send(request(PacketKind::CallerDataPost, 1, quint8(line - 1), PacketNone,
                                posted(round, line)));
        QVERIFY2(waitUntil([&] { return showsPosted(poster, 10, posted(round, 10)); }, Timeout),
                 qPrintable(QStringLiteral("round %1 did not reach the poster").arg(round)));
        poster.clearReceived();
    }

    // The slow console is kept and gets every line's newest, each line's data in the order
    // they were made.
    for (int line = 1; line <= 10; ++line) {
        // The newest is the last posted, or none when a free report of the Pod (its answer to
        // Linehub's query after its start) cleared the line after it.
        const auto newest = [&] {
            const QList<QByteArray> got = slow.callerData(line);
            const LineItem *stored = Model().line(Model().studio(1)->LiteralLineNum[line]);
            return !got.isEmpty() && stored && !stored->LineDataChanged &&
                   got.last() == stored->Line_Data &&
                   (stored->Line_Data.isEmpty() || stored->Line_Data == posted(Rounds - 1, line));
        };
        QVERIFY2(waitUntil(newest, 60000),
                 qPrintable(QStringLiteral("line %1 never got its newest caller data").arg(line)));
        int before = -1;
        for (const QByteArray &data : slow.callerData(line)) {
            // The first pushes and a free report's clearing carry no round.
            if (data.isEmpty())
                continue;
            const int round = data.split('\x02').value(1).toInt();
            QVERIFY2(round > before, qPrintable(QStringLiteral("line %1 got round %2 after %3")
                                                    .arg(line)
                                                    .arg(round)
                                                    .arg(before)));
            before = round;
        }
    }
    QVERIFY(!slow.closed());
    QCOMPARE(Model().studio(1)->Client_Collection.size(), 2);
    QVERIFY(!fixture_.trace().contains("bytes wait unsent for a console that does not read"));
    QCOMPARE(lostUserLines(fixture_.window()), 0);
}

void FaultsTcpTest::packetCutInsideItsTextIsRefused()
{
    RawConsole sender, other;
    QVERIFY(sender.openFor(fixture_.port(), 1));
    QVERIFY(other.openFor(fixture_.port(), 1));
    const int pushesBefore = other.count(PacketKind::CallerDataPush);
    // Its Size tells the whole text; the receiver cuts at the end mark inside it, so the packet
    // it cuts is shorter than its Size says. What follows has no start mark and is dropped.
    sender.sendRaw(BuildPacket(
        request(PacketKind::CallerDataPost, 1, 2, PacketNone, "Ann\x05\x05 and the rest\x02")));
    QVERIFY(sender.sync());
    QVERIFY(other.sync());
    QCOMPARE(other.count(PacketKind::CallerDataPush), pushesBefore);
    QCOMPARE(Model().line(3)->Line_Data, QByteArray());
    QVERIFY(fixture_.trace().contains("whose Size disagrees with its end mark"));

    // The connection goes on as before.
    sender.send(request(PacketKind::CallerDataPost, 1, 2, PacketNone, "Ann\x02"));
    QVERIFY(other.waitFor(PacketKind::CallerDataPush));
    QCOMPARE(Model().line(3)->Line_Data, QByteArray("Ann\x02"));
}

void FaultsTcpTest::dataTooLongForAPushIsRefused_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<bool>("stored");
    const QByteArray colours = "16777215\x02"
                               "0\x02";
    QTest::newRow("caller data that fits")
        << int(PacketKind::CallerDataPost) << QByteArray(32767, 'd') << true;
    QTest::newRow("caller data one byte too long")
        << int(PacketKind::CallerDataPost) << QByteArray(32768, 'd') << false;
    QTest::newRow("flash message that fits")
        << int(PacketKind::FlashMessagePost) << colours + QByteArray(32767 - 11, 'm') << true;
    QTest::newRow("flash message one byte too long")
        << int(PacketKind::FlashMessagePost) << colours + QByteArray(32768 - 11, 'm') << false;
}

void FaultsTcpTest::dataTooLongForAPushIsRefused()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, buffer);
    QFETCH(bool, stored);
    RawConsole sender, other;
    QVERIFY(sender.openFor(fixture_.port(), 1));
    QVERIFY(other.openFor(fixture_.port(), 1));
    // Made by hand: a packet builder refuses a Buffer its Size cannot carry, but the receiver
    // takes a Size past it that agrees with the packet's end mark.
    CommandPacket packet = request(PacketKind(kind), 1, 2, PacketNone);
    const QByteArray header = BuildPacket(packet);
    QByteArray size;
    size += char(buffer.size() >> 8);
    size += char(buffer.size() & 0xff);
    sender.sendRaw(header.left(8) + size + buffer + header.right(2));
    QVERIFY(sender.sync());

    const PacketKind push = PacketKind(kind) == PacketKind::CallerDataPost
                                ? PacketKind::CallerDataPush
                                : PacketKind::FlashMessagePush;
    if (stored) {
        QVERIFY(other.waitFor(push));
    } else {
        QVERIFY(other.sync());
        QCOMPARE(other.count(push), PacketKind(kind) == PacketKind::CallerDataPost ? 10 : 1);
        QVERIFY(fixture_.trace().contains("longer than a push can carry"));
    }
    const QByteArray kept = PacketKind(kind) == PacketKind::CallerDataPost
                                ? Model().line(3)->Line_Data
                                : Model().studio(1)->Message;
    QCOMPARE(kept.size(),
             stored ? buffer.size() - (push == PacketKind::FlashMessagePush ? 11 : 0) : 0);
}

void FaultsTcpTest::silentConnectionsAreClosed()
{
    WinsockInt::setFirstPacketTimeout(1000);
    // One says nothing, one sends half a packet, one logs in and then stays silent.
    QTcpSocket silent, halfPacket;
    silent.connectToHost(QHostAddress::LocalHost, fixture_.port());
    halfPacket.connectToHost(QHostAddress::LocalHost, fixture_.port());
    auto loggedIn = fixture_.openConsole();
    QVERIFY(loggedIn);
    QVERIFY(waitUntil(
        [&] {
            return silent.state() == QAbstractSocket::ConnectedState &&
                   halfPacket.state() == QAbstractSocket::ConnectedState;
        },
        Timeout));
    halfPacket.write(BuildPacket(request(PacketKind::PasswordARequest, 1)).left(9));
    halfPacket.flush();

    const auto closed = [](const QTcpSocket &socket) {
        return socket.state() == QAbstractSocket::UnconnectedState;
    };
    QVERIFY2(waitUntil([&] { return closed(silent) && closed(halfPacket); }, 30000),
             "a connection that never sent a packet was kept");
    QVERIFY(fixture_.trace().contains("WinsockInt_FirstPacketTimer Error - "));
    // The console that spoke stays, though it has been silent longer than the limit.
    QVERIFY(loggedIn->isConnected());
    QVERIFY(loggedIn->sync());
}

void FaultsTcpTest::acceptFailuresRestInsteadOfSpinning()
{
    const auto traced = [] {
        // The debug window, not the log: reading the log takes a descriptor too.
        return DebugWindow() ? DebugWindow()->Text1->toPlainText() : QString();
    };
    constexpr char Failure[] = "Linehub_Winsock1_ConnectionRequest Error - ";
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    {
        // A few descriptors to spare, all taken by the test's own ends of new connections
        // before the server can accept any of them.
        DescriptorLimit limit(rlim_t(openDescriptors() + 8));
        QVERIFY(limit.ok());
        for (int k = 0; k < 16; ++k) {
            clients.push_back(std::make_unique<QTcpSocket>());
            clients.back()->connectToHost(QHostAddress::LocalHost, fixture_.port());
        }
        QVERIFY2(waitUntil([&] { return traced().contains(QLatin1String(Failure)); }, Timeout),
                 "no accept failed");

        // While the cause lasts the listener rests between tries: the process stays almost
        // idle, and the failure is traced now and then rather than without end.
        QElapsedTimer wall;
        wall.start();
        const qint64 cpuBefore = processCpuMs();
        waitUntil([] { return false; }, 3000);
        const qint64 cpu = processCpuMs() - cpuBefore;
        const qint64 elapsed = wall.elapsed();
        QVERIFY2(
            cpu * 2 < elapsed,
            qPrintable(QStringLiteral("%1 ms of processor time in %2 ms").arg(cpu).arg(elapsed)));
        const int failures = int(traced().count(QLatin1String(Failure)));
        QVERIFY2(failures < 20,
                 qPrintable(QStringLiteral("%1 failed accepts traced").arg(failures)));
        // Descriptors freed, the connections waiting are taken.
        clients.clear();
    }

    // A console gets in and is served.
    auto console = fixture_.openConsole();
    QVERIFY2(console, "the listener did not take connections again");
    QVERIFY(console->sync());
}

QTEST_MAIN(FaultsTcpTest)
#include "tst_faults_tcp.moc"
