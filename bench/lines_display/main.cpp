// lines_display: what the console's line display costs.
//
//   lines_display [--seconds 60]
//
// One console process (a Cuebird main window, offscreen, through its real start-up) linked over
// TCP to the real Linehub, whose studio of twenty lines on a simulated Pod the studio status
// builds on the screen; every timer of a linked console runs.
// 1. CPU of the console process over a stretch of time (60 s by default) while the Pod shows
//    one line ringing and nineteen on the air: every row's time counts and the ringing row
//    blinks, the clocks are hidden; then the same with both clock faces shown and the event
//    clock counting down. The target is at most 2% of one core.
// 2. One report for one line, all lines free, with the clock tick and the blink stopped: every
//    widget that repainted until the row showed it (the target: that row only).
// It asserts nothing; its exit status only says whether the run could be made.
#include "bench/console_link/consolechild.h"
#include "bench/console_link/consoleprocess.h"
#include "bench/linehub_load/loadconsole.h"
#include "bench/linehub_load/procstats.h"

#include "platform/eventwait.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int Lines = BenchStation::Lines;
constexpr int AnswerWaitMs = 30000;
// The row whose report is followed (0-based).
constexpr int ReportRow = 7;

[[noreturn]] void giveUp(const QString &why)
{
    std::fprintf(stderr, "lines_display: %s\n", qPrintable(why));
    std::exit(2);
}

void settle(int ms)
{
    waitUntil([] { return false; }, ms);
}

// Has the Pod report every line's state letter, one after another at the line's pace ('R' a
// ring), and waits until the console's rows show `shown` ('.' for a row that shows none).
void setLines(BenchStation &station, ConsoleProcess &console, const QByteArray &letters,
              const QByteArray &shown)
{
    QByteArray commands;
    for (int k = 1; k <= Lines; ++k) {
        const char letter = letters.at(qMin<qsizetype>(k - 1, letters.size() - 1));
        commands += letter == 'R' ? "ring " + QByteArray::number(k) + '\n'
                                  : "state " + QByteArray::number(k) + ' ' +
                                        QByteArray(1, letter) + '\n';
    }
    station.pod().command(commands);
    QByteArray last;
    const qint64 end = monotonicNs() + qint64(AnswerWaitMs) * 1'000'000;
    for (;;) {
        last = console.ask("rows", "LETTERS", AnswerWaitMs).value(0);
        if (last.mid(8, Lines) == shown || monotonicNs() > end)
            break;
        settle(200);
    }
    if (last.mid(8, Lines) != shown)
        giveUp(QStringLiteral("the rows never showed %1 (%2)")
                   .arg(QString::fromLatin1(shown), QString::fromLatin1(last)));
}

// What the console painted in five seconds.
void printPaints(ConsoleProcess &console)
{
    const QList<QByteArray> answer = console.ask("paints 5000", "PAINTS", AnswerWaitMs);
    const QList<QByteArray> sums = answer.value(answer.size() - 1).split(' ');
    std::printf("  painted in 5 s: %s paint events on %s widgets; most:",
                sums.value(2).constData(), sums.value(1).constData());
    for (const QByteArray &line : answer) {
        if (line.startsWith("WIDGET "))
            std::printf(" %s;", line.mid(7).constData());
    }
    std::printf("\n");
}

// The console process's share of one core over `seconds`.
double cpuShare(qint64 pid, int seconds)
{
    const qint64 cpuBefore = processCpuNs(pid);
    const qint64 wallBefore = monotonicNs();
    settle(seconds * 1000);
    return double(processCpuNs(pid) - cpuBefore) / double(monotonicNs() - wallBefore);
}

int runBenchmark(const QStringList &arguments)
{
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("What the console's line display costs."));
    options.addHelpOption();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("Seconds of each CPU measurement."),
                                           QStringLiteral("n"), QStringLiteral("60"));
    options.addOption(secondsOption);
    options.process(arguments);
    const int seconds = options.value(secondsOption).toInt();
    if (seconds < 1)
        giveUp(QStringLiteral("--seconds must be at least 1"));

    QTemporaryDir dir;
    if (!dir.isValid())
        giveUp(QStringLiteral("no temporary directory"));
    BenchStation station;
    QString error;
    if (!station.start(dir.filePath(QStringLiteral("linehub")), &error))
        giveUp(error);
    ConsoleProcess console(dir.filePath(QStringLiteral("console")), station.port(), ReportRow);
    if (!console.start(&error))
        giveUp(QStringLiteral("the console did not come up: ") + error);

    // 1. One line ringing, nineteen on the air, clocks hidden.
    if (console.ask("clocks off", "CLOCKS", AnswerWaitMs).isEmpty())
        giveUp(QStringLiteral("the console did not hide its clocks"));
    setLines(station, console, "RN", "R" + QByteArray(Lines - 1, 'N'));
    settle(1000);
    const double rowsOnly = cpuShare(console.pid(), seconds);
    const QByteArray rows = console.ask("rows", "LETTERS", AnswerWaitMs).value(0);
    std::printf("%d rows (%s), times running (row 2 shows %s), the ringing row blinking, clocks "
                "hidden, %d s: %.2f%% of a core\n",
                Lines, rows.mid(8, Lines).constData(), rows.mid(9 + Lines).constData(), seconds,
                100 * rowsOnly);
    printPaints(console);

    // 2. The same with the clocks shown and the count-down running.
    const QByteArray clocks = console.ask("clocks on", "CLOCKS", AnswerWaitMs).value(0);
    settle(1000);
    const double withClocks = cpuShare(console.pid(), seconds);
    const QByteArray after = console.ask("clocks on", "CLOCKS", AnswerWaitMs).value(0);
    std::printf("the same with both clocks shown and the count-down running (%s, then %s), %d s: "
                "%.2f%% of a core\n",
                clocks.mid(7).constData(), after.mid(7).constData(), seconds, 100 * withClocks);
    printPaints(console);
    std::printf("at most 2%% of a core: %s\n",
                rowsOnly <= 0.02 && withClocks <= 0.02 ? "met" : "NOT met");

    // 3. One report for one line, everything else standing still.
    console.ask("clocks off", "CLOCKS", AnswerWaitMs);
    setLines(station, console, "F", QByteArray(Lines, '.'));
    settle(500);
    if (console.ask("repaints " + QByteArray::number(ReportRow), "ARMED", AnswerWaitMs).isEmpty())
        giveUp(QStringLiteral("the console did not stop its timers"));
    station.pod().command("state " + QByteArray::number(ReportRow + 1) + " N\n");
    const QList<QByteArray> painted = console.awaitAnswer("REPAINTS", AnswerWaitMs);
    if (painted.isEmpty())
        giveUp(QStringLiteral("the row never showed the report"));
    const QList<QByteArray> total = painted.constLast().split(' ');
    std::printf("one report for line %d: widgets repainted %s, painting outside the row's "
                "place %s: %s\n",
                ReportRow + 1, total.value(1).constData(), total.value(2).constData(),
                total.value(2) == "0" ? "met" : "NOT met");
    for (const QByteArray &line : painted) {
        if (line.startsWith("WIDGET "))
            std::printf("  %s\n", line.mid(7).constData());
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return consoleBenchmarkMain(argc, argv, runBenchmark);
}
