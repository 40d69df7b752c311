// The built Linehub on a private bus with a 30-line Pod on a pseudo-terminal, a TCP console and a
// bus console of the studio on its ports 11 to 30: the Pod falls silent (from Linehub's start for
// a few seconds, from its start until past its lines' "!", or for a while during its query pass)
// and speaks again with a report for port 30, the port a query pass reaches last. Every console
// shows that report at once, before the pass asks the port; a report during the pass that
// follows is not undone by the pass; and a port that was asked while the Pod was silent is read.
#include "tests/server/dbusconsole/consoleprocess.h"
#include "tests/server/tcpconsole.h"
#include "tests/support/linkprobes.h"
#include "tests/support/podsimprocess.h"
#include "tests/support/privatebus.h"
#include "tests/support/seedconfig.h"

#include "server/engine/serversettings.h"

#include "common/podprotocol.h"

#include "platform/eventwait.h"

#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Generous on a loaded machine with two cores; none of them is a figure the test asserts.
constexpr int LongWait = 180000;
constexpr int Wait = 60000;

enum class Silence { FromStartShortly, FromStartPastItsMark, DuringThePass };

char letterAt(const QByteArray &text, qsizetype at)
{
    return at < text.size() ? text.at(at) : '\0';
}

// The studio's lines 1 to 20 are the Pod's ports 11 to 30.
constexpr int StudioLineOf(int port1)
{
    return port1 - 10;
}
} // namespace

class PodReturnTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    // One function each, so that each has the test library's time of its own.
    void silentFromTheStartAndAnsweringAgainAFewSecondsIn()
    {
        silentThenAReport(Silence::FromStartShortly);
    }
    void silentFromTheStartUntilPastItsLinesMark()
    {
        silentThenAReport(Silence::FromStartPastItsMark);
    }
    void silentForAWhileDuringItsQueryPass() { silentThenAReport(Silence::DuringThePass); }
    void silentOnlyAcrossTheLastQuestionOfItsPass_data();
    void silentOnlyAcrossTheLastQuestionOfItsPass();

private:
    // The Pod falls silent as `silence` says and then reports port 30 first.
    void silentThenAReport(Silence silence);

    PrivateBus bus_;
};

namespace {
// One station: the Pod, the built Linehub, a TCP console and a bus console of studio group 1.
struct Station {
    explicit Station(PrivateBus &bus) : bus(bus) {}
    ~Station()
    {
        busConsole.reset();
        if (linehub.state() != QProcess::NotRunning) {
            linehub.terminate();
            if (!linehub.waitForFinished(10000))
                linehub.kill();
        }
    }

    bool startPod(bool silent)
    {
        device = pod.start(QStringList{QStringLiteral("--type"), QStringLiteral("2")} +
                           (silent ? QStringList{QStringLiteral("--silent")} : QStringList()));
        return !device.isEmpty();
    }

    bool startLinehub()
    {
        SeedConfig config;
        config.lineCount = 30;
        QList<int> lines;
        for (int k = 1; k <= 30; ++k)
            lines << k;
        config.pods << SeedPod{QStringLiteral("Pod One"), 5, 2, lines};
        QList<int> ports;
        for (int port1 = 11; port1 <= 30; ++port1)
            ports << port1;
        config.studios << SeedStudio{QStringLiteral("Studio One"), 1, ports};
        writeSeedConfig(work.filePath(QStringLiteral("StudioConfig.mdb")), config);
        ServerSettingsRecord settings;
        settings.ListenPort = freeTcpPort();
        settings.PasswordRequired = false;
        if (settings.ListenPort == 0)
            return false;
        writeServerSettings(work.filePath(QStringLiteral("Linehub.inf")), settings);

        QProcessEnvironment env = bus.childEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LINEHUB_DIR"), work.path());
        env.insert(QStringLiteral("LH_PROMPT_LOG"), work.filePath(QStringLiteral("prompts.log")));
        env.insert(QStringLiteral("COM5"), device);
        linehub.setProcessEnvironment(env);
        linehub.setWorkingDirectory(work.path());
        linehub.setProcessChannelMode(QProcess::ForwardedChannels);
        linehub.start(buildPath(QStringLiteral("server/linehub")), {});
        if (!linehub.waitForStarted(10000))
            return false;
        QDBusConnection probe = bus.connect(QStringLiteral("probe"));
        if (!waitUntil(
                [&] {
                    return probe.interface()
                        ->isServiceRegistered(QStringLiteral("Linehub.Server"))
                        .value();
                },
                Wait) ||
            !waitUntil([&] { return listening(settings.ListenPort); }, Wait) ||
            !tcp.connectTo(settings.ListenPort))
            return false;
        tcp.send(request(PacketKind::PasswordARequest, 1));
        const auto login = tcp.take(PacketKind::PasswordAReply, Wait);
        if (!login || login->AltInfo != 'F')
            return false;
        tcp.send(request(PacketKind::StudioRegister, 1, PacketNone, 5));
        if (!tcp.take(PacketKind::StudioStatusReply, Wait))
            return false;
        busConsole = std::make_unique<ConsoleProcess>(bus.childEnvironment());
        return busConsole->start({QStringLiteral("--group"), QStringLiteral("1")}) &&
               busConsole->waitForLine("ADD true", 1, Wait);
    }

    // The letter the TCP console / the bus console last had for studio line `line`; 0 when none
    // came.
    char tcpShows(int line) const
    {
        const QList<CommandPacket> &packets = tcp.received();
        for (qsizetype k = packets.size() - 1; k >= 0; --k) {
            const CommandPacket &packet = packets.at(k);
            if (packet.kind() == PacketKind::LineStatusPush ||
                packet.kind() == PacketKind::StudioStatusReply)
                return letterAt(packet.Buffer, (line - 1) * 3);
        }
        return 0;
    }
    char busShows(int line) const
    {
        const QList<QByteArray> calls = busConsole->calls();
        for (qsizetype k = calls.size() - 1; k >= 0; --k) {
            if (calls.at(k).startsWith("ReturnCommand ") && calls.at(k).endsWith(" 1"))
                return letterAt(calls.at(k), 14 + (line - 1) * 3);
        }
        return 0;
    }
    bool everyConsoleShows(int line, char letter) const
    {
        return tcpShows(line) == letter && busShows(line) == letter;
    }
    QString shown() const
    {
        QString text;
        for (int line = 1; line <= 20; ++line)
            text += QChar::fromLatin1(tcpShows(line) ? tcpShows(line) : '-');
        text += QLatin1String(" / ");
        for (int line = 1; line <= 20; ++line)
            text += QChar::fromLatin1(busShows(line) ? busShows(line) : '-');
        return text;
    }
    // What the Pod was asked since `from` (an index into what it received).
    QList<QByteArray> askedSince(qsizetype from) const { return pod.received().mid(from); }

    PrivateBus &bus;
    PodsimProcess pod;
    QString device;
    QTemporaryDir work;
    QTemporaryDir runtime;
    QProcess linehub;
    TcpConsole tcp;
    std::unique_ptr<ConsoleProcess> busConsole;
};
} // namespace

void PodReturnTest::initTestCase()
{
    QVERIFY(bus_.start());
}

void PodReturnTest::silentThenAReport(Silence silence)
{
    Station station(bus_);
    PodsimProcess &pod = station.pod;
    QVERIFY(station.startPod(silence != Silence::DuringThePass));
    // A Pod silent from the start is asked nothing it answers; one that answers has port 12
    // held before Linehub starts (the start-up exchange drops the report), so that only a query
    // reads it, asked while the Pod is silent.
    const bool heldBefore = silence == Silence::DuringThePass;
    if (heldBefore)
        pod.command("state 12 H");
    QVERIFY(station.startLinehub());

    switch (silence) {
    case Silence::FromStartShortly:
        // The start-up exchange has waited out its reply, and the pass has begun.
        QVERIFY(pod.waitForReceived("Q01", 1, LongWait));
        break;
    case Silence::FromStartPastItsMark:
        // The pass is over and its answers' wait is up: the Pod is sent "M" again.
        QVERIFY(pod.waitForReceived("M", 2, LongWait));
        break;
    case Silence::DuringThePass:
        QVERIFY(pod.waitForReceived("Q05", 1, LongWait));
        pod.command("silent on");
        QVERIFY(pod.waitForReceived("Q17", 1, LongWait));
        break;
    }
    const qsizetype back = pod.received().size();
    pod.command("silent off");
    // Its first message is a report for the port the pass reaches last.
    pod.command("state 30 R");
    const int lastLine = StudioLineOf(30);
    QVERIFY2(waitUntil([&] { return station.everyConsoleShows(lastLine, 'R'); }, Wait),
             qPrintable(station.shown()));
    QVERIFY2(!station.askedSince(back).contains("Q29"),
             "the report was shown only once the pass asked its port");

    // The Pod is asked again what it has not answered; a report for a port the pass has not
    // reached yet is not undone when the pass reaches it.
    const auto askedAnything = [&] {
        for (const QByteArray &message : station.askedSince(back)) {
            if (message.startsWith('Q'))
                return true;
        }
        return false;
    };
    QVERIFY(waitUntil(askedAnything, LongWait));
    QVERIFY(!station.askedSince(back).contains("Q28"));
    pod.command("state 29 H");
    QVERIFY2(waitUntil([&] { return station.everyConsoleShows(StudioLineOf(29), 'H'); }, Wait),
             qPrintable(station.shown()));
    // The port asked while the Pod was silent is read by the pass.
    if (heldBefore)
        QVERIFY2(
            waitUntil([&] { return station.everyConsoleShows(StudioLineOf(12), 'H'); }, LongWait),
            qPrintable(station.shown()));
    QVERIFY(waitUntil([&] { return station.askedSince(back).contains("Q29"); }, LongWait));
    // Every port it had not answered was asked, those it had answered before its silence were
    // not asked again (a silence across none of its answers lost no report of theirs).
    const QList<QByteArray> asked = station.askedSince(back);
    // Ports 1 to 5 answered before it fell silent at the sixth question, which it may have
    // answered too.
    const int answeredBefore = silence == Silence::DuringThePass ? 5 : 0;
    for (int port1 = answeredBefore == 0 ? 1 : answeredBefore + 2; port1 <= 30; ++port1)
        QVERIFY2(asked.contains(QueryMessage(port1)),
                 qPrintable(QStringLiteral("port %1 was not asked again").arg(port1)));
    for (int port1 = 1; port1 <= answeredBefore; ++port1)
        QVERIFY2(!asked.contains(QueryMessage(port1)),
                 qPrintable(QStringLiteral("port %1 was asked again").arg(port1)));
    // A report after the pass's last answer shows that answer has been read.
    pod.command("state 15 R");
    QVERIFY2(waitUntil([&] { return station.everyConsoleShows(StudioLineOf(15), 'R'); }, Wait),
             qPrintable(station.shown()));
    QVERIFY2(station.everyConsoleShows(StudioLineOf(29), 'H'), qPrintable(station.shown()));
    QVERIFY2(station.everyConsoleShows(lastLine, 'R'), qPrintable(station.shown()));
    if (heldBefore)
        QVERIFY2(station.everyConsoleShows(StudioLineOf(12), 'H'), qPrintable(station.shown()));
}

void PodReturnTest::silentOnlyAcrossTheLastQuestionOfItsPass_data()
{
    QTest::addColumn<bool>("reports");
    QTest::newRow("then reports another line") << true;
    QTest::newRow("then says nothing") << false;
}

void PodReturnTest::silentOnlyAcrossTheLastQuestionOfItsPass()
{
    // Port 30 rings before Linehub starts, so only the pass's last question reads it; the Pod
    // is silent from just before that question until well past its answer's 5 s, and then
    // reports another line, or nothing: port 30 is read again.
    QFETCH(bool, reports);
    Station station(bus_);
    PodsimProcess &pod = station.pod;
    QVERIFY(station.startPod(false));
    pod.command("state 30 R");
    QVERIFY(station.startLinehub());
    QVERIFY(pod.waitForReceived("Q28", 1, LongWait));
    pod.command("silent on");
    QVERIFY(pod.waitForReceived("Q29", 1, LongWait));
    // Linehub asked before the Pod received: more than 5 s of the test's clock from here are
    // more than 5 s of Linehub's since it asked.
    QElapsedTimer since;
    since.start();
    QVERIFY(waitUntil([&] { return since.elapsed() > 7000; }, 10000));
    const qsizetype back = pod.received().size();
    pod.command("silent off");
    if (reports)
        pod.command("state 15 R");
    QVERIFY2(waitUntil([&] { return station.everyConsoleShows(StudioLineOf(30), 'R'); }, LongWait),
             qPrintable(station.shown()));
    QVERIFY(station.askedSince(back).contains("Q29"));
    if (reports)
        QVERIFY2(station.everyConsoleShows(StudioLineOf(15), 'R'), qPrintable(station.shown()));
}

QTEST_MAIN(PodReturnTest)
#include "tst_podreturn.moc"
