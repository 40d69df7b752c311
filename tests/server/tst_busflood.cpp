// The built Linehub on a private bus while a careless or hostile peer floods its bus methods for
// half a minute: it lives, its memory and its stack stay bounded, and a TCP console's
// line-status pushes keep coming within seconds, during the flood and after it.
#include "tests/server/tcpconsole.h"
#include "tests/support/podsimprocess.h"
#include "tests/support/privatebus.h"
#include "tests/support/seedconfig.h"

#include "server/engine/serversettings.h"

#include "platform/eventwait.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>

namespace {
constexpr int FloodSeconds = 30;
// The line-status push follows a Pod's report after 5 ms; under the flood a few seconds are
// still timely for a console.
constexpr int PushBoundMs = 5000;
// What Linehub may take beyond what it had a few seconds into the flood: the data of the pushes
// under way and Qt's caches, not a store that grows with every call.
constexpr qint64 RssGrowthBoundKiB = 32 * 1024;
// How far its stack may grow under the flood: work nested inside other work without bound
// grows it until the program ends.
constexpr qint64 StackGrowthBoundKiB = 1024;

quint16 freeTcpPort()
{
    QTcpServer spare;
    spare.listen(QHostAddress::LocalHost, 0);
    return spare.serverPort();
}

// Whether a connection to the port is taken now. Linehub is another process: nothing here
// learns when it starts listening.
bool listening(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return probe.waitForConnected(200);
}

// A size from /proc/<pid>/status ("VmRSS:", "VmStk:"), in KiB; 0 when it cannot be read.
qint64 statusKiB(qint64 pid, const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}
} // namespace

class BusFloodTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void linehubLivesAndKeepsPushing();

private:
    // Makes port 2 of the Pod report `letter` and answers how long the TCP console waited for
    // the line-status push that shows it; -1 when none came within a generous time.
    qint64 pushLatencyMs(char letter);

    PrivateBus bus_;
    PodsimProcess pod_;
    QTemporaryDir work_;
    QTemporaryDir runtime_;
    QProcess linehub_;
    TcpConsole console_;
};

void BusFloodTest::initTestCase()
{
    QVERIFY(bus_.start());
    const QString device = pod_.start();
    QVERIFY(!device.isEmpty());
    writeSeedConfig(work_.filePath(QStringLiteral("StudioConfig.mdb")), simpleConfig(5));
    ServerSettingsRecord settings;
    settings.ListenPort = freeTcpPort();
    settings.PasswordRequired = false;
    QVERIFY(settings.ListenPort != 0);
    writeServerSettings(work_.filePath(QStringLiteral("Linehub.inf")), settings);

    QProcessEnvironment env = bus_.childEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LINEHUB_DIR"), work_.path());
    env.insert(QStringLiteral("LH_PROMPT_LOG"), work_.filePath(QStringLiteral("prompts.log")));
    env.insert(QStringLiteral("COM5"), device);
    linehub_.setProcessEnvironment(env);
    linehub_.setWorkingDirectory(work_.path());
    linehub_.setProcessChannelMode(QProcess::ForwardedChannels);
    linehub_.start(buildPath(QStringLiteral("server/linehub")), {});
    QVERIFY(linehub_.waitForStarted(10000));

    // Serving: its name on the bus, its TCP port open, its Pod initialised.
    QDBusConnection probe = bus_.connect(QStringLiteral("probe"));
    QVERIFY(QTest::qWaitFor(
        [&] {
            return probe.interface()->isServiceRegistered(QStringLiteral("Linehub.Server")).value();
        },
        30000));
    QVERIFY(QTest::qWaitFor([&] { return listening(settings.ListenPort); }, 30000));
    QVERIFY(console_.connectTo(settings.ListenPort));
    QVERIFY(pod_.waitForReceived("M", 1, 30000));
    console_.send(request(PacketKind::PasswordARequest, 1));
    const auto login = console_.take(PacketKind::PasswordAReply, 30000);
    QVERIFY(login && login->AltInfo == 'F');
    console_.send(request(PacketKind::StudioRegister, 1, PacketNone, 5));
    QVERIFY(console_.take(PacketKind::StudioStatusReply, 30000));
    QVERIFY(console_.take(PacketKind::NextCallPush, 30000));
}

void BusFloodTest::cleanupTestCase()
{
    if (linehub_.state() != QProcess::NotRunning) {
        linehub_.terminate();
        if (!linehub_.waitForFinished(10000))
            linehub_.kill();
    }
}

qint64 BusFloodTest::pushLatencyMs(char letter)
{
    const qsizetype before = console_.received().size();
    QElapsedTimer clock;
    clock.start();
    pod_.command("state 2 " + QByteArray(1, letter));
    const bool came = waitUntil(
        [&] {
            const QList<CommandPacket> &packets = console_.received();
            for (qsizetype k = before; k < packets.size(); ++k) {
                if (packets.at(k).kind() == PacketKind::LineStatusPush &&
                    packets.at(k).Buffer.mid(3, 1) == QByteArray(1, letter))
                    return true;
            }
            return false;
        },
        60000);
    return came ? clock.elapsed() : -1;
}

void BusFloodTest::linehubLivesAndKeepsPushing()
{
    const qint64 pid = linehub_.processId();
    const qint64 quiet = pushLatencyMs('R');
    QVERIFY(quiet >= 0);
    const qint64 stackBefore = statusKiB(pid, "VmStk:");

    QProcess flooder;
    flooder.setProcessEnvironment(bus_.childEnvironment());
    flooder.setProcessChannelMode(QProcess::SeparateChannels);
    flooder.start(buildPath(QStringLiteral("tests/server/busflooder")),
                  {QString::number(FloodSeconds)});
    QVERIFY(flooder.waitForStarted(10000));
    QVERIFY(waitUntil([&] { return flooder.canReadLine(); }, 15000));
    QVERIFY(flooder.readLine().startsWith("FLOOD "));

    // A report every second or so while the flood lasts; what Linehub holds is read with each.
    QList<qint64> during;
    QList<qint64> resident;
    QList<qint64> stack;
    qint64 settled = 0;
    QElapsedTimer flood;
    flood.start();
    char letter = 'N';
    while (flooder.state() == QProcess::Running && linehub_.state() == QProcess::Running &&
           flood.elapsed() < (FloodSeconds + 30) * 1000) {
        during << pushLatencyMs(letter);
        letter = letter == 'N' ? 'R' : 'N';
        resident << statusKiB(pid, "VmRSS:");
        stack << statusKiB(pid, "VmStk:");
        // A few seconds in, the flood is at full strength: what Linehub holds then is the mark.
        if (!settled && flood.elapsed() >= 4000)
            settled = resident.last();
        QTest::qWait(500);
    }
    QVERIFY2(linehub_.state() == QProcess::Running, "Linehub ended under the flood");
    QVERIFY(waitUntil([&] { return flooder.state() == QProcess::NotRunning; }, 30000));
    const QByteArray done = flooder.readAllStandardOutput().trimmed();
    qInfo("flood: %s over %lld ms", done.constData(), flood.elapsed());
    QVERIFY2(done.startsWith("DONE "), done.constData());
    // The flood was one: thousands of calls, most of them refused.
    QVERIFY2(done.split(' ').value(1).toLongLong() > 1000, done.constData());

    QList<qint64> after;
    for (int k = 0; k < 3; ++k) {
        after << pushLatencyMs(letter);
        letter = letter == 'N' ? 'R' : 'N';
    }
    QVERIFY(linehub_.state() == QProcess::Running);

    const auto show = [](const QList<qint64> &values) {
        QStringList texts;
        for (const qint64 value : values)
            texts << QString::number(value);
        return texts.join(QLatin1Char(' '));
    };
    qInfo("push latency (ms) before the flood: %lld; during: %s; after: %s", quiet,
          qPrintable(show(during)), qPrintable(show(after)));
    qInfo("Linehub VmRSS (KiB) during the flood: %s", qPrintable(show(resident)));
    qInfo("Linehub VmStk (KiB) before the flood: %lld; during: %s", stackBefore,
          qPrintable(show(stack)));
    QVERIFY(during.size() >= FloodSeconds / 3);
    for (const qint64 latency : during + after)
        QVERIFY2(latency >= 0 && latency <= PushBoundMs, qPrintable(show(during + after)));
    QVERIFY(settled > 0 && stackBefore > 0);
    const qint64 peak = *std::max_element(resident.cbegin(), resident.cend());
    QVERIFY2(peak <= settled + RssGrowthBoundKiB, qPrintable(show(resident)));
    const qint64 deepest = *std::max_element(stack.cbegin(), stack.cend());
    QVERIFY2(deepest <= stackBefore + StackGrowthBoundKiB, qPrintable(show(stack)));

    // And it still answers on the bus.
    QDBusConnection probe = bus_.connect(QStringLiteral("probe"));
    QDBusMessage names = QDBusMessage::createMethodCall(
        QStringLiteral("Linehub.Server"), QStringLiteral("/Linehub/SerialInput"),
        QStringLiteral("Linehub.SerialInput"), QStringLiteral("GetStudioNames"));
    const QDBusMessage reply = probe.call(names, QDBus::Block, 10000);
    QCOMPARE(reply.arguments().value(0).toByteArray(), QByteArray("Studio A\x03"));
}

QTEST_GUILESS_MAIN(BusFloodTest)
#include "tst_busflood.moc"
