// console_link: real consoles against the real Linehub and a simulated Pod.
//
//   console_link [--consoles 10] [--reports 200] [--line 3]
//
// Starts the Pod simulator (a 30-port Pod at the real pace of 1200 baud) and Linehub as child
// processes, with one studio group of twenty lines on the Pod's ports 1 to 20, then the
// consoles one after another, each a process of its own (this program started again as a
// console: a Cuebird main window, offscreen, through its real start-up over TCP), and one plain
// socket console that only reads. It measures:
//  - each console's start-up: from its process being started, and from the start-up proper
//    (the main window's load), to its link lamp turning green;
//  - each console's resident memory with the studio's twenty rows;
//  - end to end: the Pod reports one line on the air, then free again, over and over; for each
//    report the time from its last byte leaving the Pod to the row's band being painted in its
//    new colour in every console, and to the push reaching the plain console (the server's own
//    figure, measured in the same run); and whether any other row's band was painted meanwhile.
// It prints a table and whether each target was met; it asserts nothing and its exit status
// only says whether the run could be made.
#include "bench/console_link/consolechild.h"
#include "bench/console_link/consoleprocess.h"
#include "bench/linehub_load/children.h"
#include "bench/linehub_load/consolehub.h"
#include "bench/linehub_load/loadconsole.h"
#include "bench/linehub_load/loadround.h"
#include "bench/linehub_load/procstats.h"

#include "platform/eventwait.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace {

constexpr int Lines = BenchStation::Lines;
constexpr int WaitMs = 60000;
constexpr int ReportWaitMs = 10000;
// The console's own delays between a push arriving and the row being drawn: the receive tick
// (WinsTimer) and the display pass (Timer4), plus 10 ms.
constexpr double ConsoleAllowanceMs = 50 + 10 + 10;

[[noreturn]] void giveUp(const QString &why)
{
    std::fprintf(stderr, "console_link: %s\n", qPrintable(why));
    std::exit(2);
}

void progress(const QString &text)
{
    std::fprintf(stderr, "console_link: %s\n", qPrintable(text));
}

void settle(int ms)
{
    waitUntil([] { return false; }, ms);
}

QString ms(double value)
{
    return QString::number(value, 'f', 1);
}

QString verdict(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("**not met**");
}

int runBenchmark(const QStringList &arguments)
{
    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("Real consoles against the real Linehub and a simulated Pod."));
    options.addHelpOption();
    const QCommandLineOption consolesOption(QStringLiteral("consoles"),
                                            QStringLiteral("Console processes."),
                                            QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption reportsOption(QStringLiteral("reports"),
                                           QStringLiteral("Reports of the watched line."),
                                           QStringLiteral("n"), QStringLiteral("200"));
    const QCommandLineOption lineOption(QStringLiteral("line"),
                                        QStringLiteral("The watched line (1 to 20)."),
                                        QStringLiteral("n"), QStringLiteral("3"));
    options.addOptions({consolesOption, reportsOption, lineOption});
    options.process(arguments);
    const int consoleCount = options.value(consolesOption).toInt();
    const int reports = options.value(reportsOption).toInt();
    const int line = options.value(lineOption).toInt();
    if (consoleCount < 1 || reports < 1 || line < 1 || line > Lines)
        giveUp(QStringLiteral("--consoles and --reports at least 1, --line 1 to 20"));

    QTemporaryDir dir;
    if (!dir.isValid())
        giveUp(QStringLiteral("no temporary directory"));
    BenchStation station;
    QString error;
    if (!station.start(dir.filePath(QStringLiteral("linehub")), &error))
        giveUp(error);
    PodsimChild &pod = station.pod();
    LinehubChild &server = station.server();
    const quint16 port = station.port();

    // The plain console: the server's own figure.
    ConsoleHub hub;
    if (!hub.isValid())
        giveUp(QStringLiteral("no epoll set for the plain console"));
    LoadConsole plain(hub, 1);
    plain.start(port);
    if (!waitUntil([&] { return plain.stage() == LoadConsole::Stage::Ready ||
                                plain.stage() == LoadConsole::Stage::Failed; },
                   WaitMs) ||
        plain.stage() != LoadConsole::Stage::Ready)
        giveUp(QStringLiteral("the plain console did not register: %1").arg(plain.failure()));

    // The consoles, one after another, so that each start-up has the machine to itself.
    std::vector<std::unique_ptr<ConsoleProcess>> consoles;
    for (int k = 0; k < consoleCount; ++k) {
        const QString consoleDir = dir.filePath(QStringLiteral("console%1").arg(k + 1));
        progress(QStringLiteral("starting console %1").arg(k + 1));
        auto console = std::make_unique<ConsoleProcess>(consoleDir, port, line - 1);
        if (!console->start(&error))
            giveUp(QStringLiteral("console %1 did not come up: %2").arg(k + 1).arg(error));
        consoles.push_back(std::move(console));
    }
    settle(1000);

    // The reports: the line on the air, then free again, and so on. Each waits until every
    // console has painted it, then a pause of 100 to 300 ms, so that the reports meet the
    // consoles' timers at every phase.
    progress(QStringLiteral("%1 reports to %2 consoles").arg(reports).arg(consoleCount));
    const QByteArray portDigits = QByteArray::number(line - 1).rightJustified(2, '0');
    QList<double> serverMs;
    QList<double> paintMs;     // every console, every report
    QList<double> lastPaintMs; // the last console of each report
    int missed = 0;
    qint64 sentNs = 0;
    QByteArray expectedMessage;
    pod.onSent = [&](const QByteArray &message, qint64 ns) {
        if (message == expectedMessage && sentNs == 0)
            sentNs = ns;
    };
    qint64 plainNs = 0;
    char plainExpected = 0;
    plain.onStatus = [&](LoadConsole &, const QByteArray &status, qint64 ns) {
        if (plainNs == 0 && status.size() >= line * 3 &&
            status.at((line - 1) * 3) == plainExpected)
            plainNs = ns;
    };
    QList<qsizetype> seen;
    for (const auto &c : consoles)
        seen << c->paints.size();
    const QList<int> othersBefore = [&] {
        QList<int> counts;
        for (auto &c : consoles)
            counts << c->otherPaints;
        return counts;
    }();
    for (int r = 0; r < reports; ++r) {
        const char letter = r % 2 == 0 ? 'N' : 'F';
        const char colour = letter == 'N' ? 'R' : 'W';
        expectedMessage = QByteArray(1, letter) + portDigits;
        sentNs = 0;
        plainNs = 0;
        plainExpected = letter;
        pod.command("state " + QByteArray::number(line) + ' ' + QByteArray(1, letter) + '\n');
        const auto painted = [&](std::size_t k) {
            const ConsoleProcess &c = *consoles[k];
            for (qsizetype p = seen[qsizetype(k)]; p < c.paints.size(); ++p) {
                if (c.paints.at(p).first == colour)
                    return c.paints.at(p).second;
            }
            return qint64(0);
        };
        const bool done = waitUntil(
            [&] {
                if (sentNs == 0 || plainNs == 0)
                    return false;
                for (std::size_t k = 0; k < consoles.size(); ++k) {
                    if (painted(k) == 0)
                        return false;
                }
                return true;
            },
            ReportWaitMs);
        if (!done) {
            ++missed;
        } else {
            serverMs << double(plainNs - sentNs) / 1e6;
            double last = 0;
            for (std::size_t k = 0; k < consoles.size(); ++k) {
                const double value = double(painted(k) - sentNs) / 1e6;
                paintMs << value;
                last = qMax(last, value);
            }
            lastPaintMs << last;
        }
        for (std::size_t k = 0; k < consoles.size(); ++k)
            seen[qsizetype(k)] = consoles[k]->paints.size();
        settle(100 + int(QRandomGenerator::global()->bounded(200)));
        if (!server.running())
            giveUp(QStringLiteral("the server ended during the run"));
    }
    pod.onSent = nullptr;
    plain.onStatus = nullptr;
    settle(500);

    // What the consoles are and use at the end.
    QList<double> fromSpawn;
    QList<double> fromLoad;
    QList<double> rssStart;
    QList<double> rssEnd;
    int otherPaints = 0;
    for (std::size_t k = 0; k < consoles.size(); ++k) {
        const ConsoleProcess &c = *consoles[k];
        fromSpawn << double(c.greenNs - c.spawnNs) / 1e6;
        fromLoad << double(c.greenNs - c.loadNs) / 1e6;
        rssStart << double(c.rssKiB) / 1024.0;
        rssEnd << double(residentBytes(c.pid())) / (1024.0 * 1024.0);
        otherPaints += c.otherPaints - othersBefore.at(qsizetype(k));
    }

    const Spread server_ = spreadOf(serverMs);
    const Spread paint = spreadOf(paintMs);
    const Spread last = spreadOf(lastPaintMs);
    const Spread spawn = spreadOf(fromSpawn);
    const Spread load = spreadOf(fromLoad);
    const Spread rss0 = spreadOf(rssStart);
    const Spread rss1 = spreadOf(rssEnd);
    const MachineInfo machine = machineInfo();
    QTextStream o(stdout);
    o << "Consoles against Linehub, " << QDateTime::currentDateTime().toString(Qt::ISODate)
      << "\n";
    o << "Machine: " << machine.cores << " cores, " << machine.cpuModel << ", "
      << QString::number(double(machine.memoryBytes) / (1024.0 * 1024 * 1024), 'f', 1)
      << " GiB RAM, " << machine.kernel << "\n";
    o << consoleCount << " console processes and one plain socket console on a studio of "
      << Lines << " lines; Pod at 1200 baud; line " << line << " on the air and free again, "
      << reports << " reports (" << missed << " not painted everywhere within "
      << ReportWaitMs / 1000 << " s)\n\n";
    o << "| what | p50 | p99 | max |\n|---|---:|---:|---:|\n";
    o << "| report's last byte to the push read by the plain console (the server's figure) | "
      << ms(server_.p50) << " ms | " << ms(server_.p99) << " ms | " << ms(server_.max)
      << " ms |\n";
    o << "| report's last byte to the row painted in its new colour, every console | "
      << ms(paint.p50) << " ms | " << ms(paint.p99) << " ms | " << ms(paint.max) << " ms |\n";
    o << "| the same, the last of the " << consoleCount << " consoles of each report | "
      << ms(last.p50) << " ms | " << ms(last.p99) << " ms | " << ms(last.max) << " ms |\n";
    o << "| start-up to a green lamp, from the process's start | " << ms(spawn.p50) << " ms | "
      << ms(spawn.p99) << " ms | " << ms(spawn.max) << " ms |\n";
    o << "| start-up to a green lamp, from the main window's load | " << ms(load.p50)
      << " ms | " << ms(load.p99) << " ms | " << ms(load.max) << " ms |\n";
    o << "| resident memory with 20 rows, after the start-up | " << ms(rss0.p50) << " MiB | "
      << ms(rss0.p99) << " MiB | " << ms(rss0.max) << " MiB |\n";
    o << "| resident memory with 20 rows, after the reports | " << ms(rss1.p50) << " MiB | "
      << ms(rss1.p99) << " MiB | " << ms(rss1.max) << " MiB |\n";
    o << "\nOther rows' bands painted during the reports, all consoles: " << otherPaints << "\n";
    o << "\nTargets (the server's figure plus the receive tick's 50 ms, the display pass's "
         "10 ms and 10 ms):\n";
    o << "  p50 at most " << ms(server_.p50 + ConsoleAllowanceMs)
      << " ms: " << verdict(missed == 0 && paint.p50 <= server_.p50 + ConsoleAllowanceMs)
      << " (" << ms(paint.p50) << ")\n";
    o << "  p99 at most " << ms(server_.p99 + ConsoleAllowanceMs)
      << " ms: " << verdict(missed == 0 && paint.p99 <= server_.p99 + ConsoleAllowanceMs)
      << " (" << ms(paint.p99) << ")\n";
    o << "  a report repaints its own row only: " << verdict(otherPaints == 0) << "\n";
    o.flush();
    consoles.clear();
    server.stop();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return consoleBenchmarkMain(argc, argv, runBenchmark);
}
