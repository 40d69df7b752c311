/*
 * Holds the show schedule in memory as fixed-width byte texts and moves them to and from a file of
 * fixed-length records. OpenScheduleFile must succeed before a load or a save, because both work
 * from the path it stores; they open the file anew on every call. Loads cut the start of the file
 * into records by offset, while a save writes all entries and the old file's tail to a temporary
 * file that then takes the old one's place. Failures come out as exceptions, and a load that
 * throws leaves the entries unchanged.
 */
#include "console/clocks/showschedule.h"

#include "platform/pathcase.h"
#include "platform/recordfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

namespace {

// The focus re-read takes the times of the first 34 records only.
constexpr int FocusReloadCount = 34;
constexpr qint64 CopyChunk = 64 * 1024;

// Uses the same writer as records(), so an entry in memory already has the exact bytes and width
// it will have in the file.
QByteArray padded(const QByteArray &text, int width)
{
    RecordWriter writer;
    writer.appendText(text, width);
    return writer.bytes();
}

[[noreturn]] void fail(const QString &what, const QString &path, const QString &why)
{
    throw PlatformError(ErrorCode::Generic, QStringLiteral("%1 %2: %3").arg(what, path, why));
}

} // namespace

NotAScheduleFileError::NotAScheduleFileError(const QString &path)
    : PlatformError(
          ErrorCode::Generic,
          QStringLiteral("%1 is not a show schedule file; nothing was written.").arg(path))
{
}

ShowSchedule::ShowSchedule()
{
    clearEntries();
}

// Guards the step from entry numbers, which start at 1, to array positions n - 1; 0 and 43 both
// throw.
void ShowSchedule::checkIndex(int n)
{
    if (n < 1 || n > EntryCount)
        throw std::out_of_range("schedule entry out of range");
}

const QByteArray &ShowSchedule::ScheduleTimes(int n) const
{
    checkIndex(n);
    return m_times[n - 1];
}

const QByteArray &ShowSchedule::ScheduleLabels(int n) const
{
    checkIndex(n);
    return m_labels[n - 1];
}

void ShowSchedule::setScheduleTimes(int n, const QByteArray &text)
{
    checkIndex(n);
    m_times[n - 1] = padded(text, TimeWidth);
}

void ShowSchedule::setScheduleLabels(int n, const QByteArray &text)
{
    checkIndex(n);
    m_labels[n - 1] = padded(text, LabelWidth);
}

void ShowSchedule::clearEntries()
{
    m_times.fill(QByteArray(TimeWidth, ' '));
    m_labels.fill(QByteArray(LabelWidth, ' '));
}

void ShowSchedule::OpenScheduleFile(const QString &path)
{
    if (path.trimmed().isEmpty())
        throw PlatformError(ErrorCode::Generic, QStringLiteral("No schedule file was named."));
    const QString found = findFileIgnoringCase(path);
    const QFileInfo info(found);
    QFile file(found);
    if (info.exists()) {
        // Opened once for reading and writing, as the schedule is used, to find out now rather
        // than at the first save that it cannot be.
        if (!info.isFile())
            fail(QStringLiteral("Cannot open"), found, QStringLiteral("not a file"));
        if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
            fail(QStringLiteral("Cannot open"), found, file.errorString());
    } else {
        if (!info.absoluteDir().exists())
            throw PlatformError(ErrorCode::PathNotFound,
                                QStringLiteral("Path not found: %1").arg(info.absolutePath()));
        // NewOnly makes the open fail if a file has appeared at this path since the check above,
        // so such a file is not emptied.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            fail(QStringLiteral("Cannot create"), found, file.errorString());
    }
    file.close();
    // Set last, after every step that can throw, which is what keeps the former file held on
    // failure.
    m_openFilePath = found;
}

// Returns at most `length` bytes from the start of the file. A shorter file gives fewer bytes
// without an error, so callers must cope with a short result.
QByteArray ShowSchedule::readHead(int length) const
{
    if (m_openFilePath.isEmpty())
        throw PlatformError(ErrorCode::Generic, QStringLiteral("No schedule file is open."));
    QFile file(m_openFilePath);
    if (!file.exists())
        throw PlatformError(ErrorCode::FileNotFound,
                            QStringLiteral("The schedule file %1 has gone.").arg(m_openFilePath));
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot read"), m_openFilePath, file.errorString());
    const QByteArray head = file.read(length);
    // read() gives an empty array both for an empty file and for a failure; only the error state
    // tells them apart.
    if (file.error() != QFileDevice::NoError)
        fail(QStringLiteral("Cannot read"), m_openFilePath, file.errorString());
    return head;
}

void ShowSchedule::LoadScheduleRecords()
{
    const QByteArray head = readHead(FileLength);
    // Decoded into local arrays first and copied to the members at the end, so the entries change
    // together or not at all.
    std::array<QByteArray, EntryCount> times;
    std::array<QByteArray, EntryCount> labels;
    for (int i = 0; i < EntryCount; ++i) {
        // A record cut short by the end of the file, or beyond it, reads as spaces.
        RecordReader reader(head.mid(i * ScheduleRecordLen, ScheduleRecordLen));
        times[i] = reader.readText(TimeWidth);
        labels[i] = reader.readText(LabelWidth);
    }
    m_times = times;
    m_labels = labels;
}

void ShowSchedule::ReloadScheduleTimes()
{
    // Record i starts at i * 31 and its time is the first 11 bytes, so the last one read, entry
    // 34, starts at byte 1023. Labels in memory are not touched, nor are the times of entries 35
    // to 42.
    const QByteArray head = readHead(FocusReloadCount * ScheduleRecordLen);
    for (int i = 0; i < FocusReloadCount; ++i)
        m_times[i] = RecordReader(head.mid(i * ScheduleRecordLen, TimeWidth)).readText(TimeWidth);
}

QByteArray ShowSchedule::records() const
{
    RecordWriter writer;
    for (int i = 0; i < EntryCount; ++i) {
        writer.appendText(m_times[i], TimeWidth);
        writer.appendText(m_labels[i], LabelWidth);
    }
    return writer.bytes();
}

bool ShowSchedule::holdsScheduleFile() const
{
    if (m_openFilePath.isEmpty())
        return false;
    const QFileInfo info(m_openFilePath);
    // An empty file passes, as 0 is a multiple of 31. A file of 1333 bytes is 43 whole records and
    // passes; one of 1300 leaves 29 bytes over and does not.
    return !info.exists() || (info.isFile() && info.size() % ScheduleRecordLen == 0);
}

void ShowSchedule::SaveScheduleRecords(SaveTarget target)
{
    if (m_openFilePath.isEmpty())
        throw PlatformError(ErrorCode::Generic, QStringLiteral("No schedule file is open."));
    const QString path = m_openFilePath;

    // Stays open until the end of the save, because the records after the 42nd are copied from it
    // below.
    QFile old(path);
    const bool exists = old.exists();
    if (exists) {
        if (!old.open(QIODevice::ReadOnly))
            fail(QStringLiteral("Cannot read"), path, old.errorString());
        // Checked before the temporary file is opened, so a refused save has written nothing.
        // AnyFile skips the test, but the tail of the old file is still carried over.
        if (target == SaveTarget::ScheduleFileOnly && old.size() % ScheduleRecordLen != 0)
            throw NotAScheduleFileError(path);
    }

    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        fail(QStringLiteral("Cannot write"), path, out.errorString());
    const QByteArray head = records();
    if (out.write(head) != head.size())
        fail(QStringLiteral("Cannot write"), path, out.errorString());
    // Whatever follows record 42 is carried over unchanged.
    if (exists && old.size() > FileLength) {
        // The first 1302 bytes were just written from memory, so copying starts right behind them.
        if (!old.seek(FileLength))
            fail(QStringLiteral("Cannot read"), path, old.errorString());
        while (!old.atEnd()) {
            const QByteArray chunk = old.read(CopyChunk);
            if (chunk.isEmpty() && old.error() != QFileDevice::NoError)
                fail(QStringLiteral("Cannot read"), path, old.errorString());
            // An empty chunk without an error means the file ended earlier than its size promised;
            // leaving the loop here keeps it from spinning.
            if (chunk.isEmpty())
                break;
            if (out.write(chunk) != chunk.size())
                fail(QStringLiteral("Cannot write"), path, out.errorString());
        }
    }
    // QSaveFile's commit misses a flush that stored only part of the data (a full disk, a file
    // size limit) and would put the cut file in place, so the data are flushed and checked
    // first. Until commit the old file stays untouched; an uncommitted QSaveFile removes its
    // temporary file.
    if (!out.flush() || out.error() != QFileDevice::NoError)
        fail(QStringLiteral("Cannot write"), path, out.errorString());
    if (!out.commit())
        fail(QStringLiteral("Cannot write"), path, out.errorString());
}
