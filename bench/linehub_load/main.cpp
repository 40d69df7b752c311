// linehub_load: Linehub under many TCP consoles and a Pod reporting at its line's full rate.
//
//   linehub_load [--consoles 50,200,500] [--reports 400] [--idle 5] [--no-bus]
//
// Starts the Pod simulator (a 30-port Pod at the real pace of 1200 baud) and Linehub as child
// processes in a temporary directory, connects the consoles over loopback TCP, spreads them
// over four studio groups, and for each console count sends a round of state reports back to
// back. For every report it takes the time from the report's last byte leaving the Pod to its
// line-status push having reached every console of the report's studio group; both ends read
// CLOCK_MONOTONIC. It also reads the server's CPU time per report and its resident memory per
// connected console, and its CPU time while idle on a session bus of its own (with the calls it
// makes to that bus's daemon meanwhile). For the same console count it then times the
// floor under those pushes, in turns with parts of the round: a process of its own
// writing one push-sized packet with one plain write(2) to each of as many loopback
// connections of its own while their far ends are read (and, for comparison, its own thread
// doing the same with nobody reading meanwhile), and gives the server's CPU per report as a
// multiple of that floor. It prints one table and
// whether each target was met; it asserts nothing and its exit status only says whether the
// run could be made.
#include "bench/linehub_load/children.h"
#include "bench/linehub_load/loadconsole.h"
#include "bench/linehub_load/loadround.h"
#include "bench/linehub_load/procstats.h"
#include "bench/linehub_load/station.h"
#include "bench/linehub_load/writefloor.h"

#include "platform/eventwait.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {

// The push follows a stored line state after 5 ms; the target allows 5 ms more for reading the
// report and writing the pushes. Measured from the report's last byte, so its own 25 ms on the
// line are not counted.
constexpr double LatencyTargetMs = 10.0;
constexpr qint64 MemoryTargetBytes = 64 * 1024;
// The server's CPU per report at most this many times the floor of writing the pushes.
constexpr double FloorRatioTarget = 1.5;
// The granularity of the CPU times that /proc/<pid>/stat and top show: less than one tick over
// the idle period is no CPU use anyone can see.
constexpr qint64 IdleTargetNs = 10'000'000;
// The server asks the Pod one port a second while a query pass runs (the Pod answers none, so
// a report it sends may start another); idle is measured once it has been asked nothing for
// this long, or after the bound.
constexpr int AskedNothingMs = 3000;
constexpr int AskedNothingBoundMs = 180000;
constexpr qint64 QuietNs = 2'000'000'000LL;
constexpr int InFlightConsoles = 32;

struct Row {
    int consoles = 0;
    int reports = 0;
    int delivered = 0;
    Spread latency;
    double cpuPerReportMs = 0;
    double ownCpuPerReportMs = 0;
    double rssPerConsoleKiB = 0;
    double floorPerReportMs = 0;      // written while the far ends read
    double aloneFloorPerReportMs = 0; // written with nobody reading meanwhile
    double ratio() const { return floorPerReportMs > 0 ? cpuPerReportMs / floorPerReportMs : 0; }
};

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Progress goes to standard error, so the table alone is on standard output.
void progress(const QString &text)
{
    std::fprintf(stderr, "linehub_load: %s\n", qPrintable(text));
}

[[noreturn]] void giveUp(const QString &why)
{
    std::fprintf(stderr, "linehub_load: %s\n", qPrintable(why));
    std::exit(2);
}

void settle(int ms)
{
    waitUntil([] { return false; }, ms);
}

void raiseDescriptorLimit()
{
    // Every console is a descriptor here and one in the server, which inherits this limit.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool serverAccepts(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    const bool ok =
        waitUntil([&] { return probe.state() == QAbstractSocket::ConnectedState; }, 2000);
    probe.abort();
    return ok;
}

// Adds consoles until there are `count`, at most InFlightConsoles connecting at once, and waits
// until every one has registered. The groups take turns.
void growTo(ConsoleHub &hub, std::vector<std::unique_ptr<LoadConsole>> &consoles, int count,
            quint16 port)
{
    while (int(consoles.size()) < count) {
        waitUntil(
            [&] {
                int busy = 0;
                for (const auto &c : consoles)
                    busy += c->stage() != LoadConsole::Stage::Ready &&
                            c->stage() != LoadConsole::Stage::Failed;
                return busy < InFlightConsoles;
            },
            60000);
        auto console =
            std::make_unique<LoadConsole>(hub, int(consoles.size()) % Station::Studios + 1);
        console->start(port);
        consoles.push_back(std::move(console));
    }
    const bool allIn = waitUntil(
        [&] {
            for (const auto &c : consoles) {
                if (c->stage() != LoadConsole::Stage::Ready &&
                    c->stage() != LoadConsole::Stage::Failed)
                    return false;
            }
            return true;
        },
        120000);
    for (const auto &c : consoles) {
        if (!allIn || c->stage() != LoadConsole::Stage::Ready)
            giveUp(QStringLiteral("a console did not register: %1").arg(c->failure()));
    }
}

// Waits until no console has had a push for QuietNs; false when that never happens. Under
// overload the server's push runs pile up behind one another and go on after the last report.
bool waitForQuiet(std::vector<std::unique_ptr<LoadConsole>> &consoles)
{
    const qint64 start = monotonicNs();
    qint64 lastPush = start;
    for (const auto &c : consoles)
        c->onStatus = [&lastPush](LoadConsole &, const QByteArray &, qint64 ns) { lastPush = ns; };
    // A wait wakes only for an event or at its end, so each one ends when the quiet would be
    // complete if no push came meanwhile.
    bool quiet = false;
    while (!quiet && monotonicNs() - start < 120'000'000'000LL) {
        const qint64 left = QuietNs - (monotonicNs() - lastPush);
        quiet = left <= 0 || waitUntil([&] { return monotonicNs() - lastPush >= QuietNs; },
                                       int(left / 1'000'000) + 1);
    }
    for (const auto &c : consoles)
        c->onStatus = nullptr;
    return quiet;
}

// The floors for `count` consoles: one push of studio 1's string to as many connections of the
// load program's own, in nanoseconds of CPU per push run, written by a process of its own
// while the far ends are read and by its own thread with nobody reading meanwhile.
class Floors {
public:
    Floors(ConsoleHub &hub, int count, const StationState &state) : floor_(hub)
    {
        CommandPacket push;
        push.setKind(PacketKind::LineStatusPush);
        push.GroupNo = 1;
        push.Buffer = state.studioStatus(1);
        QString error;
        if (!floor_.open(count, BuildPacket(push), &error))
            giveUp(error);
    }

    void measure(int passes)
    {
        const double process = floor_.measure(WriteFloor::Writer::OwnProcess, passes);
        const double alone = floor_.measure(WriteFloor::Writer::SameThread, passes);
        if (process < 0 || alone < 0)
            giveUp(QStringLiteral("the floor's connections stopped reading"));
        process_ += process * passes;
        alone_ += alone * passes;
        passes_ += passes;
    }

    void into(Row &row) const
    {
        row.floorPerReportMs = passes_ > 0 ? process_ / passes_ / 1e6 : 0;
        row.aloneFloorPerReportMs = passes_ > 0 ? alone_ / passes_ / 1e6 : 0;
    }

private:
    WriteFloor floor_;
    double process_ = 0;
    double alone_ = 0;
    int passes_ = 0;
};

// The round goes out in this many parts, with as many passes of the write floor after each part
// as it had reports, so that the floor sees the machine as the round did: on a machine shared
// with other work, what a write costs drifts from one minute to the next. The server does
// nothing while the floor is timed.
constexpr int RoundParts = 8;

Row runRound(StationState &state, int reports, PodsimChild &pod, const LinehubChild &server,
             std::vector<std::unique_ptr<LoadConsole>> &consoles, qint64 baselineRss,
             Floors &floors)
{
    Row row;
    row.consoles = int(consoles.size());
    row.reports = reports;
    settle(1000);
    const qint64 rss = residentBytes(server.pid());
    row.rssPerConsoleKiB = double(rss - baselineRss) / row.consoles / 1024.0;

    QList<int> perStudio(Station::Studios, 0);
    for (const auto &c : consoles) {
        ++perStudio[c->group() - 1];
        // What the studio shows before the round; a push showing it again carries no report.
        c->place = {0, state.studioStatus(c->group())};
    }
    LoadRound round(state, reports, perStudio);
    for (const auto &c : consoles) {
        c->onStatus = [&round](LoadConsole &console, const QByteArray &status, qint64 ns) {
            round.pushed(console.group(), console.place, status, ns);
        };
    }
    pod.onSent = [&round](const QByteArray &message, qint64 ns) { round.stamped(message, ns); };

    QList<QByteArray> commands = round.commands().split('\n');
    commands.removeAll(QByteArray());
    const int parts = qBound(1, reports, RoundParts);
    const qint64 cpuBefore = processCpuNs(server.pid());
    qint64 ownNs = 0;
    for (int part = 0; part < parts; ++part) {
        const int begin = reports * part / parts;
        const int end = reports * (part + 1) / parts;
        const qint64 ownBefore = processCpuNs(QCoreApplication::applicationPid());
        pod.command(commands.mid(begin, end - begin).join('\n') + '\n');
        // The line carries 40 reports a second; allow twice that and half a minute more.
        if (!waitUntil([&] { return round.delivered() >= end; }, (end - begin) * 50 + 30000)) {
            progress(QStringLiteral("round incomplete: %1 of %2 reports stamped, %3 delivered")
                         .arg(round.stampedCount())
                         .arg(end)
                         .arg(round.delivered()));
            break;
        }
        ownNs += processCpuNs(QCoreApplication::applicationPid()) - ownBefore;
        floors.measure(end - begin);
    }
    pod.onSent = nullptr;
    row.delivered = round.delivered();
    row.latency = spreadOf(round.latenciesMs());
    // The CPU time counts everything the round made the server do, up to its last push.
    if (!waitForQuiet(consoles))
        giveUp(QStringLiteral("the server never stopped pushing"));
    const qint64 cpuAfter = processCpuNs(server.pid());
    row.cpuPerReportMs = double(cpuAfter - cpuBefore) / reports / 1e6;
    row.ownCpuPerReportMs = double(ownNs) / reports / 1e6;
    floors.into(row);
    return row;
}

QString verdict(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("NOT met");
}

void printTable(const QList<Row> &rows, qint64 idleNs, int idleSeconds, int idleCalls)
{
    const MachineInfo machine = machineInfo();
    QTextStream &o = out();
    o << "Linehub load, " << QDateTime::currentDateTime().toString(Qt::ISODate) << "\n";
    o << "Machine: " << machine.cores << " cores, " << machine.cpuModel << ", "
      << QString::number(double(machine.memoryBytes) / (1024.0 * 1024 * 1024), 'f', 1)
      << " GiB RAM, " << machine.kernel << "\n";
    o << "Pod: 30 ports at 1200 baud, reports back to back; four studio groups of five lines\n\n";
    o << "| consoles | reports | p50 ms | p99 ms | max ms | server CPU per report | "
         "write floor per report | CPU / floor | memory per console |\n";
    o << "|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    for (const Row &r : rows) {
        o << "| " << r.consoles << " | " << r.reports;
        if (r.delivered != r.reports)
            o << " (" << r.delivered << " delivered)";
        o << " | " << QString::number(r.latency.p50, 'f', 2) << " | "
          << QString::number(r.latency.p99, 'f', 2) << " | "
          << QString::number(r.latency.max, 'f', 2) << " | "
          << QString::number(r.cpuPerReportMs, 'f', 2) << " ms | "
          << QString::number(r.floorPerReportMs, 'f', 2) << " ms | "
          << QString::number(r.ratio(), 'f', 2) << " | "
          << QString::number(r.rssPerConsoleKiB, 'f', 1) << " KiB |\n";
    }
    o << "\nLatency: from the last byte of a report leaving the Pod to its push having reached "
         "every console of the report's studio group.\nWrite floor: the CPU of a process of the "
         "load program's own to write one push-sized packet with one write(2) to as many "
         "loopback connections of its own as there are consoles, while their far ends are "
         "read; as many passes as reports, in turns with the round's reports.\nThe same "
         "writes by the load program's own thread with nobody reading "
         "meanwhile:";
    for (const Row &r : rows)
        o << " " << QString::number(r.aloneFloorPerReportMs, 'f', 2) << " ms";
    o << ".\nThe load program's own CPU per report (reading every push):";
    for (const Row &r : rows)
        o << " " << QString::number(r.ownCpuPerReportMs, 'f', 2) << " ms";
    o << ".\n";
    o << "\nIdle (" << rows.last().consoles
      << " consoles registered, no reports): " << QString::number(double(idleNs) / 1e6, 'f', 2)
      << " ms of CPU in " << idleSeconds << " s ("
      << QString::number(double(idleNs) / (idleSeconds * 1e7), 'f', 3) << " %), ";
    if (idleCalls < 0)
        o << "without a session bus\n\n";
    else
        o << "on a session bus of its own; calls to the bus daemon meanwhile: " << idleCalls
          << "\n\n";

    const Row &top = rows.last();
    o << "Targets at " << top.consoles << " consoles:\n";
    o << "  p99 within " << LatencyTargetMs << " ms of the last byte: "
      << verdict(top.delivered == top.reports && top.latency.p99 <= LatencyTargetMs) << "\n";
    o << "  server CPU per report at most " << FloorRatioTarget
      << " times the write floor: " << verdict(top.ratio() > 0 && top.ratio() <= FloorRatioTarget)
      << "\n";
    o << "  memory per console at most 64 KiB: "
      << verdict(top.rssPerConsoleKiB * 1024 <= MemoryTargetBytes) << "\n";
    o << "  idle CPU below one clock tick (10 ms) in " << idleSeconds
      << " s: " << verdict(idleNs < IdleTargetNs) << "\n";
    if (idleCalls >= 0)
        o << "  no call to the bus daemon while idle: " << verdict(idleCalls == 0) << "\n";
    o.flush();
}

} // namespace

int main(int argc, char **argv)
{
    raiseDescriptorLimit();
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("Linehub under many TCP consoles and a Pod at full line rate."));
    options.addHelpOption();
    const QCommandLineOption consolesOption(QStringLiteral("consoles"),
                                            QStringLiteral("Console counts, ascending."),
                                            QStringLiteral("list"), QStringLiteral("50,200,500"));
    const QCommandLineOption reportsOption(QStringLiteral("reports"),
                                           QStringLiteral("Reports per console count."),
                                           QStringLiteral("n"), QStringLiteral("400"));
    const QCommandLineOption idleOption(QStringLiteral("idle"),
                                        QStringLiteral("Seconds of idle to measure."),
                                        QStringLiteral("s"), QStringLiteral("5"));
    const QCommandLineOption noBusOption(
        QStringLiteral("no-bus"), QStringLiteral("Run Linehub without a session bus, to compare."));
    options.addOptions({consolesOption, reportsOption, idleOption, noBusOption});
    options.process(app);

    QList<int> counts;
    for (const QString &item : options.value(consolesOption).split(QLatin1Char(','))) {
        const int n = item.toInt();
        if (n < Station::Studios || (!counts.isEmpty() && n < counts.last()))
            giveUp(QStringLiteral("--consoles takes ascending counts of at least 4"));
        counts << n;
    }
    const int reports = options.value(reportsOption).toInt();
    const int idleSeconds = options.value(idleOption).toInt();
    if (reports < 1 || idleSeconds < 1)
        giveUp(QStringLiteral("--reports and --idle must be at least 1"));

    QTemporaryDir dir;
    if (!dir.isValid())
        giveUp(QStringLiteral("no temporary directory"));
    const quint16 port = freePort();
    Station::write(dir.path(), port);

    QString error;
    PodsimChild pod;
    if (!pod.start(&error))
        giveUp(error);
    bool replied = false;
    pod.onSent = [&replied](const QByteArray &message, qint64) {
        replied = replied || message.contains("Line monitor ON");
    };
    const bool withBus = !options.isSet(noBusOption);
    BusChild bus;
    if (withBus && !bus.start(dir.path(), &error))
        giveUp(error);
    LinehubChild server;
    if (!(withBus ? server.start(dir.path(), pod.device(), bus.address(), &error)
                  : server.start(dir.path(), pod.device(), &error)))
        giveUp(error);

    // Once the Pod has answered "M" it goes quiet: the server's state queries then get no
    // answers that would mix with the measured reports.
    if (!waitUntil([&] { return replied; }, 30000))
        giveUp(QStringLiteral("the server never opened the Pod"));
    pod.command("silent on\n");
    pod.onSent = nullptr;
    if (!waitUntil([&] { return pod.receivedCount("Q00") > 0 || !server.running(); }, 30000) ||
        !serverAccepts(port))
        giveUp(QStringLiteral("the server is not serving (see %1/linehub.out)").arg(dir.path()));
    settle(1000);
    const qint64 baselineRss = residentBytes(server.pid());

    StationState state;
    ConsoleHub hub;
    if (!hub.isValid())
        giveUp(QStringLiteral("no epoll set for the consoles"));
    std::vector<std::unique_ptr<LoadConsole>> consoles;
    QList<Row> rows;
    for (int count : counts) {
        progress(QStringLiteral("connecting %1 consoles").arg(count));
        growTo(hub, consoles, count, port);
        Floors floors(hub, count, state);
        progress(QStringLiteral("%1 reports to %2 consoles, and the write floor")
                     .arg(reports)
                     .arg(count));
        rows << runRound(state, reports, pod, server, consoles, baselineRss, floors);
        if (!server.running())
            giveUp(QStringLiteral("the server ended during the load"));
    }

    progress(QStringLiteral("idle"));
    // Idle also means after the query passes: the Pod has been asked nothing for a while.
    {
        QElapsedTimer bound;
        bound.start();
        QElapsedTimer still;
        still.start();
        int asked = pod.receivedTotal();
        while (still.elapsed() < AskedNothingMs && bound.elapsed() < AskedNothingBoundMs) {
            settle(200);
            if (pod.receivedTotal() != asked) {
                asked = pod.receivedTotal();
                still.restart();
            }
        }
    }
    if (withBus && !bus.watchDaemonCalls(&error))
        giveUp(error);
    settle(1000);
    const int callsBefore = bus.daemonCalls();
    const qint64 idleBefore = processCpuNs(server.pid());
    settle(idleSeconds * 1000);
    const qint64 idleNs = processCpuNs(server.pid()) - idleBefore;
    const int idleCalls = bus.daemonCalls() - callsBefore;

    printTable(rows, idleNs, idleSeconds, withBus ? idleCalls : -1);
    server.stop();
    return 0;
}
