// A server that floods the console with 10 MB of random bytes, instead of its login reply or
// after the registration burst: the console's event loop keeps turning while it reads, the
// bytes it holds waiting for an end mark never pass the receive cap, what passes the cap without
// an end mark is dropped and traced, and once the flood is over a line status reaches the
// console as ever. The bytes come from a fixed seed, so every run sees the same flood.
#include "common/commandpacket.h"
#include "common/trace.h"
#include "console/forms/menuitem.h"
#include "console/link/receivebuffer.h"
#include "console/link/winsock.h"
#include "console/shell/cuebird.h"
#include "tests/console/startupsupport/captureserver.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/console/support/consoleharness.h"

#include <QFile>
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

QTEST_MAIN(LinkFloodTest)
#include "tst_linkflood.moc"
