// Feeds arbitrary bytes to the console's show schedule file: opened, read whole and re-read on
// the focus, saved back where it is a schedule file, and followed by the event clock at a few
// times of day (which reads every time text the walk meets). The first input byte chooses the
// time of day of the last tick.
#include "console/clocks/eventclock.h"
#include "console/clocks/showschedule.h"
#include "console/clocks/timeofday.h"

#include "platform/errors.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {
QString schedulePath;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    new QCoreApplication(*argc, *argv);
    static QTemporaryDir dir;
    schedulePath = dir.filePath(QStringLiteral("Show.txt"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile file(schedulePath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(input);
    }
    ShowSchedule schedule;
    schedule.setScheduleFilePath(schedulePath);
    try {
        schedule.OpenScheduleFile(schedulePath);
        schedule.LoadScheduleRecords();
        schedule.ReloadScheduleTimes();
    } catch (const PlatformError &) {
        std::abort(); // a file that exists is always read
    }
    for (int n = 1; n <= ShowSchedule::EntryCount; ++n) {
        if (schedule.ScheduleTimes(n).size() != ShowSchedule::TimeWidth ||
            schedule.ScheduleLabels(n).size() != ShowSchedule::LabelWidth)
            std::abort();
    }
    const bool wasSchedule = schedule.holdsScheduleFile();
    if (wasSchedule != (input.size() % ShowSchedule::ScheduleRecordLen == 0))
        std::abort();

    ClockOptions options;
    options.ClockOffset = qint16(input.isEmpty() ? 0 : qint8(input.at(0)) * 60);
    const int lastTick = input.isEmpty() ? 0 : int(uchar(input.at(0))) * 337 % SecondsPerDay;
    for (int timeOfDay : {0, 8 * 3600 + 30 * 60, SecondsPerDay - 1, lastTick}) {
        const EventClockView view = computeEventClock(schedule, timeOfDay, options);
        (void)counterHandLook(view);
        (void)countDownSeconds(view.countDown);
    }

    // Saved back: a schedule file keeps what follows record 42; any other file is refused.
    try {
        schedule.SaveScheduleRecords();
        if (!wasSchedule)
            std::abort();
    } catch (const NotAScheduleFileError &) {
        if (wasSchedule)
            std::abort();
    }
    QFile file(schedulePath);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray saved = file.readAll();
    if (wasSchedule ? saved.mid(ShowSchedule::FileLength) != input.mid(ShowSchedule::FileLength)
                    : saved != input)
        std::abort();
    return 0;
}
