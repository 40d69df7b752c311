// The built Linehub on a private bus while careless or hostile peers flood its bus methods: four
// peers calling every method with odd arguments, and one peer alternating unregistrations of a
// name not on the bus with large caller data. Linehub lives, its memory and its stack stay
// bounded, and a TCP console's and a bus console's line-status pushes keep coming within
// seconds, during the flood and after it. LH_FLOOD_SECONDS sets the flood's length.
#include "tests/server/dbusconsole/consoleprocess.h"
#include "tests/server/tcpconsole.h"
#include "tests/support/linkprobes.h"
#include "tests/support/podsimprocess.h"
#include "tests/support/privatebus.h"
#include "tests/support/seedconfig.h"

#include "server/engine/serversettings.h"

#include "platform/eventwait.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {
constexpr int FloodSeconds = 30;
// The line-status push follows a Pod's report after 5 ms; under the flood, on a loaded machine
// with two cores, it must still come within seconds (how fast is measured in bench/bus_storm).
constexpr int PushBoundMs = 20000;
// What Linehub may take beyond what it had a few seconds into the flood: the data of the pushes
// under way and Qt's caches, not a store that grows with every call.
constexpr qint64 RssGrowthBoundKiB = 32 * 1024;
// How far its stack may grow under the flood: work nested inside other work without bound
// grows it until the program ends.
constexpr qint64 StackGrowthBoundKiB = 1024;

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
    void linehubLivesAndKeepsPushing_data();
    void linehubLivesAndKeepsPushing();

private:
    struct Latency {
        qint64 tcpMs = -1;
        qint64 busMs = -1;
    };
    // Makes port 2 of the Pod report `letter` and answers how long the TCP console and the bus
    // console waited for the line-status push that shows it; -1 when none came within a
    // generous time.
    Latency pushLatency(char letter);
    // A state for port 2 other than the one it has.
    char nextLetter() { return letter_ = letter_ == 'N' ? 'R' : 'N'; }

    PrivateBus bus_;
    PodsimProcess pod_;
    QTemporaryDir work_;
    QTemporaryDir runtime_;
    QProcess linehub_;
    TcpConsole console_;
    std::unique_ptr<ConsoleProcess> busConsole_;
    char letter_ = 'F';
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

    busConsole_ = std::make_unique<ConsoleProcess>(bus_.childEnvironment());
    QVERIFY(busConsole_->start({QStringLiteral("--group"), QStringLiteral("1")}));
    QVERIFY(busConsole_->waitForLine("ADD true", 1, 30000));
    QVERIFY(busConsole_->waitForCalls(12, 30000));
}

void BusFloodTest::cleanupTestCase()
{
    busConsole_.reset();
    if (linehub_.state() != QProcess::NotRunning) {
        linehub_.terminate();
        if (!linehub_.waitForFinished(10000))
            linehub_.kill();
    }
}

BusFloodTest::Latency BusFloodTest::pushLatency(char letter)
{
    const qsizetype tcpBefore = console_.received().size();
    const qsizetype busBefore = busConsole_->calls().size();
    const QByteArray state(1, letter);
    Latency latency;
    QElapsedTimer clock;
    clock.start();
    pod_.command("state 2 " + state);
    waitUntil(
        [&] {
            const QList<CommandPacket> &packets = console_.received();
            for (qsizetype k = tcpBefore; latency.tcpMs < 0 && k < packets.size(); ++k) {
                if (packets.at(k).kind() == PacketKind::LineStatusPush &&
                    packets.at(k).Buffer.mid(3, 1) == state)
                    latency.tcpMs = clock.elapsed();
            }
            // "ReturnCommand <status> 1"
            const QList<QByteArray> calls = busConsole_->calls();
            for (qsizetype k = busBefore; latency.busMs < 0 && k < calls.size(); ++k) {
                if (calls.at(k).startsWith("ReturnCommand ") && calls.at(k).mid(17, 1) == state)
                    latency.busMs = clock.elapsed();
            }
            return latency.tcpMs >= 0 && latency.busMs >= 0;
        },
        60000);
    return latency;
}

void BusFloodTest::linehubLivesAndKeepsPushing_data()
{
    QTest::addColumn<int>("peers");
    QTest::addColumn<QStringList>("mode");
    QTest::newRow("four peers, every method") << 4 << QStringList();
    QTest::newRow("one peer, drops and caller data") << 1 << QStringList{QStringLiteral("--drops")};
}

void BusFloodTest::linehubLivesAndKeepsPushing()
{
    QFETCH(int, peers);
    QFETCH(QStringList, mode);
    const int seconds = qEnvironmentVariableIntValue("LH_FLOOD_SECONDS") > 0
                            ? qEnvironmentVariableIntValue("LH_FLOOD_SECONDS")
                            : FloodSeconds;
    const qint64 pid = linehub_.processId();
    const Latency quiet = pushLatency(nextLetter());
    QVERIFY(quiet.tcpMs >= 0 && quiet.busMs >= 0);
    const qint64 stackBefore = statusKiB(pid, "VmStk:");
    const qint64 residentBefore = statusKiB(pid, "VmRSS:");

    std::vector<std::unique_ptr<QProcess>> flooders;
    for (int k = 0; k < peers; ++k) {
        auto flooder = std::make_unique<QProcess>();
        flooder->setProcessEnvironment(bus_.childEnvironment());
        flooder->setProcessChannelMode(QProcess::SeparateChannels);
        flooder->start(buildPath(QStringLiteral("tests/server/busflooder")),
                       QStringList{QString::number(seconds), QString::number(45 + k)} + mode);
        QVERIFY(flooder->waitForStarted(10000));
        QVERIFY(waitUntil([&] { return flooder->canReadLine(); }, 15000));
        QVERIFY(flooder->readLine().startsWith("FLOOD "));
        flooders.push_back(std::move(flooder));
    }
    const auto flooding = [&] {
        return std::any_of(flooders.cbegin(), flooders.cend(), [](const auto &flooder) {
            return flooder->state() == QProcess::Running;
        });
    };

    // A report every second or so while the flood lasts; what Linehub holds is read with each.
    QList<Latency> during;
    QList<qint64> resident;
    QList<qint64> stack;
    qint64 settled = 0;
    QElapsedTimer flood;
    flood.start();
    while (flooding() && linehub_.state() == QProcess::Running &&
           flood.elapsed() < (seconds + 30) * 1000) {
        during << pushLatency(nextLetter());
        resident << statusKiB(pid, "VmRSS:");
        stack << statusKiB(pid, "VmStk:");
        // A few seconds in, the flood is at full strength: what Linehub holds then is the mark.
        if (!settled && flood.elapsed() >= 4000)
            settled = resident.last();
        QTest::qWait(500);
    }
    QVERIFY2(linehub_.state() == QProcess::Running, "Linehub ended under the flood");
    QVERIFY(waitUntil([&] { return !flooding(); }, 30000));
    for (const auto &flooder : flooders) {
        const QByteArray done = flooder->readAllStandardOutput().trimmed();
        qInfo("flood: %s over %lld ms", done.constData(), flood.elapsed());
        QVERIFY2(done.startsWith("DONE "), done.constData());
        // The flood was one: thousands of calls (or hundreds of batches of 64).
        QVERIFY2(done.split(' ').value(1).toLongLong() > (mode.isEmpty() ? 1000 : 100),
                 done.constData());
    }

    QList<Latency> after;
    for (int k = 0; k < 3; ++k) {
        after << pushLatency(nextLetter());
    }
    QVERIFY(linehub_.state() == QProcess::Running);
    // Settled after the flood: what Linehub holds then.
    QTest::qWait(3000);
    const qint64 residentAfter = statusKiB(pid, "VmRSS:");

    const auto show = [](const QList<qint64> &values) {
        QStringList texts;
        for (const qint64 value : values)
            texts << QString::number(value);
        return texts.join(QLatin1Char(' '));
    };
    const auto showLatency = [](const QList<Latency> &values) {
        QStringList texts;
        for (const Latency &value : values)
            texts << QStringLiteral("%1/%2").arg(value.tcpMs).arg(value.busMs);
        return texts.join(QLatin1Char(' '));
    };
    qInfo("push latency (ms, tcp/bus) before the flood: %lld/%lld; during: %s; after: %s",
          quiet.tcpMs, quiet.busMs, qPrintable(showLatency(during)),
          qPrintable(showLatency(after)));
    qInfo("Linehub VmRSS (KiB) before: %lld; during the flood: %s; settled after: %lld",
          residentBefore, qPrintable(show(resident)), residentAfter);
    qInfo("Linehub VmStk (KiB) before the flood: %lld; during: %s", stackBefore,
          qPrintable(show(stack)));
    QVERIFY(during.size() >= seconds / 3);
    for (const Latency &latency : during + after)
        QVERIFY2(latency.tcpMs >= 0 && latency.tcpMs <= PushBoundMs && latency.busMs >= 0 &&
                     latency.busMs <= PushBoundMs,
                 qPrintable(showLatency(during + after)));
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
