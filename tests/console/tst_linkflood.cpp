// A server that floods the console with 10 MB of random bytes, instead of its login reply or
// after the registration burst: the console's event loop keeps turning while it reads, the
// bytes it holds waiting for an end mark never pass the receive cap, what passes the cap without
// an end mark is dropped and traced, and once the flood is over a line status reaches the
// console as ever. The bytes come from a fixed seed, so every run sees the same flood.
//
// And a server that pushes flash messages faster than anyone types (10,000 a second for 21 s):
// the console keeps its watchdog's rhythm, redraws its message line a few times a second, keeps
// up with the flood and holds its memory level.
#include "common/commandpacket.h"
#include "common/trace.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/link/receivebuffer.h"
#include "console/link/winsock.h"
#include "console/shell/cuebird.h"
#include "tests/console/startupsupport/captureserver.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/console/support/consoleharness.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

namespace {

constexpr qsizetype FloodSize = 10 * 1024 * 1024;

QByteArray seededBytes(quint32 seed, qsizetype size)
{
    QList<quint32> words(size / 4);
    QRandomGenerator(seed).fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char *>(words.constData()), size);
}

// Lines of the debug log that hold `text`.
int loggedCount(const QString &path, const QByteArray &text)
{
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    int count = 0;
    while (!log.atEnd()) {
        if (log.readLine().contains(text))
            ++count;
    }
    return count;
}

} // namespace

class LinkFloodTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void randomBytes_data();
    void randomBytes();
    void flashPushFlood();
};

void LinkFloodTest::randomBytes_data()
{
    QTest::addColumn<bool>("loginAnswered");
    QTest::addColumn<PacketKind>("floodAfter");
    QTest::newRow("instead of the login reply") << false << PacketKind::PasswordARequest;
    QTest::newRow("after the registration burst") << true << PacketKind::ModeNotice;
}

void LinkFloodTest::randomBytes()
{
    QFETCH(bool, loginAnswered);
    QFETCH(PacketKind, floodAfter);

    CaptureServer server;
    server.listen();
    server.setSilent(!loginAnswered);
    ShellConsole console;
    console.writeSettings(ShellConsole::tcpRecord(server.port()));
    const QString logPath = console.path(QStringLiteral("CUDebug.txt"));

    const QByteArray flood = seededBytes(20261215, FloodSize);
    bool sent = false;
    connect(&server, &CaptureServer::packetReceived, this, [&](PacketKind kind) {
        if (kind != floodAfter || sent)
            return;
        sent = true;
        server.sendRaw(flood);
    });

    // Looked at after every read of the console and on every turn of a timer of the same
    // event loop: the most bytes waiting for an end mark, how many reads there were, and how
    // many reads each timer tick had seen by then.
    int mostWaiting = 0;
    int reads = 0;
    QList<int> readsAtTicks;
    QTimer heartbeat;
    Cuebird *window = nullptr;
    connect(&heartbeat, &QTimer::timeout, this, [&] {
        if (!window)
            return;
        mostWaiting = std::max(mostWaiting, window->receiveBuffer().bytesWaiting());
        if (sent)
            readsAtTicks.append(reads);
    });
    heartbeat.start(1);

    Cuebird &w = console.load({}, [&](Cuebird &c) {
        window = &c;
        // Without a login reply, the start-up's login wait is long enough that the flood is
        // read inside it however loaded the machine: what ends the wait is then always the same
        // packet of the flood.
        if (!loginAnswered)
            c.setLoginWaitLimits(120000, 120000);
        SetDebugMode(true);
        QVERIFY(OpenDebugLog(logPath));
        connect(c.Winsock1, &Winsock::dataArrival, this, [&] {
            if (!sent)
                return;
            ++reads;
            mostWaiting = std::max(mostWaiting, c.receiveBuffer().bytesWaiting());
        });
    });
    const auto closeLog = qScopeGuard([] { CloseDebugLog(); });
    // Logins that packets of the flood start later wait briefly.
    w.setLoginWaitLimits(3000, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(sent, 15000);

    // What follows the flood: bytes without any mark, enough to push a packet the flood left
    // open past the cap; a packet whose end mark closes one that the flood's last bytes and
    // these may still have opened (it goes with it); then a line status that must reach the
    // console.
    server.sendRaw(QByteArray(ReceiveBuffer::MaxWaiting + 1, 'x'));
    server.send(PacketKind::LineStatusTable, "closes");
    QVERIFY(syncConsole(server, w));
    heartbeat.stop();
    CloseDebugLog();

    QVERIFY(w.WinsockMenu->isChecked());
    QVERIFY2(mostWaiting <= ReceiveBuffer::MaxWaiting, qPrintable(QString::number(mostWaiting)));
    // The timer turned between the flood's reads, not only before or after them.
    QVERIFY(reads > 1);
    QVERIFY(std::any_of(readsAtTicks.cbegin(), readsAtTicks.cend(),
                        [&](int seen) { return seen > 0 && seen < reads; }));
    QVERIFY(loggedCount(logPath, "More than 65536 bytes without an end mark; dropped") > 0);
}

namespace {

// The resident memory of this process, in bytes.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * 4096 : 0;
}

} // namespace

void LinkFloodTest::flashPushFlood()
{
    // A server in a process of its own pushes 10,000 flash messages a second for 21 s over
    // loopback TCP and answers every time request at once.
    constexpr int Rate = 10000;
    constexpr int Seconds = 21;
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    quint16 port = 0;
    bool flooding = false;
    qint64 done = -1;
    QList<qint64> requests;
    QElapsedTimer sinceFlood;
    connect(&server, &QProcess::readyReadStandardOutput, this, [&] {
        while (server.canReadLine()) {
            const QList<QByteArray> words = server.readLine().trimmed().split(' ');
            if (words.first() == "port")
                port = quint16(words.value(1).toUInt());
            else if (words.first() == "flood") {
                flooding = true;
                sinceFlood.start();
            } else if (words.first() == "time")
                requests.append(words.value(1).toLongLong());
            else if (words.first() == "done")
                done = words.value(1).toLongLong();
        }
    });
    server.start(qEnvironmentVariable("LH_BUILD_DIR") + QStringLiteral("/tests/console/flashflood"),
                 {QString::number(Rate), QString::number(Seconds)});
    const auto stop = qScopeGuard([&] {
        server.kill();
        server.waitForFinished();
    });
    QTRY_VERIFY_WITH_TIMEOUT(port != 0, 15000);

    ShellConsole console;
    console.writeSettings(ShellConsole::tcpRecord(port));
    Cuebird &w = console.load();
    QTRY_VERIFY_WITH_TIMEOUT(flooding, 15000);

    // How often the message line's text changed, the longest it was, and what the receiver
    // and the process held, looked at on every read and every 100 ms from 5 s into the flood.
    auto *edit = qobject_cast<QPlainTextEdit *>(w.Text1->widget());
    QVERIFY(edit);
    int changes = 0;
    int longestText = 0;
    connect(edit, &QPlainTextEdit::textChanged, this, [&] {
        ++changes;
        longestText = std::max(longestText, edit->document()->characterCount());
    });
    int mostWaiting = 0;
    int mostQueued = 0;
    qint64 settledMemory = 0;
    qint64 mostMemory = 0;
    const auto look = [&] {
        mostWaiting = std::max(mostWaiting, w.receiveBuffer().bytesWaiting());
        mostQueued = std::max(mostQueued, w.receiveBuffer().queuedBytes());
        if (done < 0 && sinceFlood.elapsed() >= 5000) {
            const qint64 memory = residentBytes();
            if (settledMemory == 0)
                settledMemory = memory;
            mostMemory = std::max(mostMemory, memory);
        }
    };
    connect(w.Winsock1, &Winsock::dataArrival, this, look);
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, this, look);
    sampler.start(100);

    QTRY_VERIFY_WITH_TIMEOUT(done >= 0, (Seconds + 30) * 1000);
    QCOMPARE(done, qint64(Rate) * Seconds);
    // The console kept up: the flood's last message shows soon after it was sent.
    const QString last =
        QStringLiteral("Flood ") + QString::number(done - 1).rightJustified(24, u'0');
    QTRY_COMPARE_WITH_TIMEOUT(w.Text1->text(), last, 30000);
    sampler.stop();

    // The time requests kept their 10-s rhythm through the flood: the first no sooner than 10 s
    // after the line status that started the watchdog (sent as the flood began), the next no
    // sooner than 10 s later, and both came while the flood went on or soon after it (how soon
    // on an idle machine is the console benchmark's to measure).
    QTRY_VERIFY_WITH_TIMEOUT(requests.size() >= 2, 30000);
    const QString times = QStringLiteral("requests at %1 and %2 ms of the flood")
                              .arg(requests.at(0))
                              .arg(requests.at(1));
    QVERIFY2(requests.at(0) >= 9000, qPrintable(times));
    QVERIFY2(requests.at(1) - requests.at(0) >= 9000, qPrintable(times));
    // Their answers came through the flood: the watchdog counts no miss.
    QTRY_COMPARE_WITH_TIMEOUT(w.state().SyncMissCount, qint16(0), 5000);
    QCOMPARE(w.Shape1->fillColor(), QColor(0, 255, 0));
    // The message line was redrawn a few times a second, not for every message.
    QVERIFY2(changes <= 5 * (Seconds + 10), qPrintable(QString::number(changes)));
    QVERIFY(longestText <= 64);
    // What the console held stayed bounded, and its memory level.
    QVERIFY2(mostWaiting <= ReceiveBuffer::MaxWaiting, qPrintable(QString::number(mostWaiting)));
    QVERIFY2(mostQueued <= ReceiveBuffer::MaxQueued + ReceiveBuffer::MaxWaiting,
             qPrintable(QString::number(mostQueued)));
    QVERIFY2(mostMemory - settledMemory < 16 * 1024 * 1024,
             qPrintable(QStringLiteral("%1 -> %2").arg(settledMemory).arg(mostMemory)));
}

QTEST_MAIN(LinkFloodTest)
#include "tst_linkflood.moc"
