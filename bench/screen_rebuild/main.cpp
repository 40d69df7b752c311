// screen_rebuild: what the console's screen rebuild costs when a studio's line count changes.
//
// One console window (offscreen unless QT_QPA_PLATFORM says otherwise) with the skins the build
// drew goes from a ten-line studio to a twenty-line one and back, each by the studio status the
// server sends, for a number of rounds (20 by default). It prints the time of each change
// (median and worst), the rows and marks that exist after each, and the process's resident
// memory after the first and the last round, so that rows left behind would show.
//
// Usage: screen_rebuild [--rounds N] [--artwork DIR]
#include "console/forms/controls.h"
#include "console/layout/displayoptionform.h"
#include "console/shell/cuebird.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

QByteArray studioStatus(int lines)
{
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += QByteArray::number(i + 1) + '\x03';
    return text + "True\x03True\x03True\x03True\x03";
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rounds = 20;
    QString artwork = QStringLiteral(ARTWORK_DIR);
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QStringLiteral("--rounds"))
            rounds = qMax(1, args.at(i + 1).toInt());
        else if (args.at(i) == QStringLiteral("--artwork"))
            artwork = args.at(i + 1);
    }
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    QFile::link(artwork, dir.filePath(QStringLiteral("Artwork")));

    Cuebird w;
    w.show();
    w.resizer().setOn(true);
    w.state().SavedFormHeight = 6970;
    w.state().SavedFormWidth = 9420;
    DisplayOptionForm &options = w.displayOptionForm();
    options.GetStudioStat(true, studioStatus(10));

    QList<double> up;
    QList<double> down;
    long firstRound = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        options.GetStudioStat(true, studioStatus(20));
        up << timer.nsecsElapsed() / 1e6;
        if (w.DataRow.count() != 20 || w.state().LaidOutRows != 20) {
            std::fprintf(stderr, "screen_rebuild: the twenty-line screen was not built\n");
            return 1;
        }
        timer.restart();
        options.GetStudioStat(true, studioStatus(10));
        down << timer.nsecsElapsed() / 1e6;
        if (w.DataRow.count() != 10 || w.MyMark.exists(130)) {
            std::fprintf(stderr, "screen_rebuild: rows 10 to 19 were not removed\n");
            return 1;
        }
        if (round == 0)
            firstRound = residentKiB();
    }
    const long lastRound = residentKiB();
    std::printf("screen_rebuild: %d rounds of 10 -> 20 -> 10 lines\n", rounds);
    std::printf("  10 -> 20 lines: median %.1f ms, worst %.1f ms\n", median(up),
                *std::max_element(up.begin(), up.end()));
    std::printf("  20 -> 10 lines: median %.1f ms, worst %.1f ms\n", median(down),
                *std::max_element(down.begin(), down.end()));
    std::printf("  rows after the last round: %d, marks: %d\n", int(w.DataRow.count()),
                int(w.MyMark.count()));
    std::printf("  resident memory: %ld KiB after round 1, %ld KiB after round %d\n", firstRound,
                lastRound, rounds);
    return 0;
}
