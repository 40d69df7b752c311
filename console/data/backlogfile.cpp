/*
 * Keeps calls that could not be written to their caller log in a JSON file, so that a later start
 * can take them up. claim comes first: it locks one slot file in a folder, reads its calls and
 * then draws in those of slot files whose consoles are gone. Afterwards save replaces the whole
 * file, and markWritten flips one byte in it for a call that has reached its log. The two share
 * the flag offsets, which a save notes, so markWritten finds a call only after a save that
 * included it. Failures are reported as texts, not exceptions.
 */
#include "console/data/backlogfile.h"

#include "console/data/backloglock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Files of the first format have no "written" member in their calls. parse reads both formats;
// write produces the second only.
const QString FirstFormat = QStringLiteral("Cuebird kept calls 1");
const QString Format = QStringLiteral("Cuebird kept calls 2");

// The entry's members in field order, as the log's table has them.
std::array<QByteArray *, CallerLog::FieldCount> fieldsOf(CallerLogEntry &e)
{
    return {&e.CallerName,   &e.StreetAddress,      &e.City,        &e.State,  &e.ZipCode,
            &e.PhoneNumber,  &e.Comments,           &e.Station,     &e.Gender, &e.Date,
            &e.Time_On_Hold, &e.Time_Placed_On_Air, &e.Time_On_Air, &e.User};
}

// Returns false so that a caller can report and leave in one statement; `error` may be null.
bool failWith(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A JSON value as compact text.
QByteArray compact(const QJsonValue &value)
{
    // A QJsonDocument holds only an array or an object at its top, so the value is wrapped in an
    // array and the two brackets are cut off again: ["a"] becomes "a".
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// The folder's files of kept calls other than slot 1's names, by slot.
QMap<int, QString> laterSlots(const QString &directory)
{
    static const QRegularExpression name(QStringLiteral("^KeptCalls-([1-9][0-9]?)\\.json$"));
    QMap<int, QString> found;
    // System and Hidden are asked for so that pipes and broken links bearing a slot's name are
    // listed too, not just ordinary files.
    const QStringList entries =
        QDir(directory).entryList(QDir::AllEntries | QDir::System | QDir::Hidden);
    for (const QString &entry : entries) {
        const QRegularExpressionMatch match = name.match(entry);
        const int slot = match.hasMatch() ? match.captured(1).toInt() : 0;
        // The pattern also matches KeptCalls-1.json, which pathIn does not produce, so slots below
        // 2 are left out. The map sorts by number, where a sort by name would put 10 before 2.
        if (slot >= 2 && slot <= BacklogFile::MaxSlots)
            found.insert(slot, QDir(directory).filePath(entry));
    }
    return found;
}

// The file's bytes, read without following a link and without waiting on a pipe.
BacklogFile::Read readBytes(const QString &path, QByteArray *bytes, QString *error)
{
    // O_NOFOLLOW makes a link fail with ELOOP, and O_NONBLOCK lets the open of a pipe return at
    // once instead of waiting for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int why = errno;
        // A missing file counts as one without calls. `bytes` is left null, and load uses that to
        // tell it from a file that exists but is empty.
        if (why == ENOENT)
            return BacklogFile::Read::Calls;
        failWith(error, QStringLiteral("%1 cannot be read: %2").arg(path, systemError(why)));
        // The two results are treated differently later: takeUp moves a Foreign file aside, but
        // leaves an Unreadable one in place, since a later attempt may succeed.
        return why == ELOOP || why == ENXIO ? BacklogFile::Read::Foreign
                                            : BacklogFile::Read::Unreadable;
    }
    struct stat status {};
    BacklogFile::Read read = BacklogFile::Read::Calls;
    if (::fstat(fd, &status) != 0) {
        failWith(error, QStringLiteral("%1 cannot be read: %2").arg(path, systemError(errno)));
        // The checks use the open descriptor, not the path, so they concern the very file that is
        // read below even if the name is given to another meanwhile.
        read = BacklogFile::Read::Unreadable;
    } else if (!S_ISREG(status.st_mode)) {
        failWith(error, QStringLiteral("%1 is not a regular file").arg(path));
        read = BacklogFile::Read::Foreign;
    } else if (status.st_size > BacklogFile::MaxSize) {
        failWith(error, QStringLiteral("%1 is larger than any calls kept (%2 bytes)")
                            .arg(path)
                            .arg(qint64(status.st_size)));
        read = BacklogFile::Read::Foreign;
    } else {
        // Read to the end, but never past the bound, whatever the file does meanwhile.
        bytes->resize(qsizetype(BacklogFile::MaxSize + 1));
        qsizetype got = 0;
        while (got < bytes->size()) {
            // One read may deliver less than was asked for, so the loop goes on until the end of
            // the file, an error or a full buffer. A read interrupted by a signal is simply
            // repeated.
            const ssize_t n = ::read(fd, bytes->data() + got, size_t(bytes->size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                failWith(error,
                         QStringLiteral("%1 cannot be read: %2").arg(path, systemError(errno)));
                read = BacklogFile::Read::Unreadable;
                break;
            }
            if (n == 0)
                break;
            got += n;
        }
        bytes->resize(got);
        // The buffer has one byte more than the limit; if that byte was filled, the file grew past
        // the limit after fstat.
        if (read == BacklogFile::Read::Calls && got > BacklogFile::MaxSize) {
            failWith(error, QStringLiteral("%1 is larger than any calls kept").arg(path));
            read = BacklogFile::Read::Foreign;
        }
    }
    ::close(fd);
    return read;
}

// The calls of a file's text; false with the reason in *error when it holds anything else.
bool parse(const QString &path, const QByteArray &bytes, QList<CallerLogBacklog::Row> *rows,
           QString *error)
{
    QJsonParseError parsed{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parsed);
    const QJsonObject top = document.object();
    const QJsonValue format = top.value(QStringLiteral("format"));
    const bool first = format == FirstFormat;
    // Strict on purpose of telling a foreign file apart: exactly two members, a known format and
    // an array of calls. An additional member at the top is enough to refuse the file.
    if (parsed.error != QJsonParseError::NoError || !document.isObject() ||
        (!first && format != Format) || top.size() != 2 ||
        !top.value(QStringLiteral("calls")).isArray())
        return failWith(error, QStringLiteral("%1 holds no kept calls of this console").arg(path));
    const QString notWhole = QStringLiteral("%1 holds a call that is not whole").arg(path);
    // Listed alphabetically, because keys() returns the names sorted, whatever their order in the
    // text; write puts "written" first.
    const QStringList members =
        first ? QStringList{QStringLiteral("fields"), QStringLiteral("log")}
              : QStringList{QStringLiteral("fields"), QStringLiteral("log"),
                            QStringLiteral("written")};
    for (const QJsonValue &call : top.value(QStringLiteral("calls")).toArray()) {
        const QJsonObject object = call.toObject();
        const QJsonValue log = object.value(QStringLiteral("log"));
        const QJsonValue fields = object.value(QStringLiteral("fields"));
        const QJsonValue written = object.value(QStringLiteral("written"));
        if (!call.isObject() || object.keys() != members || !log.isString() ||
            log.toString().trimmed().isEmpty() || !fields.isArray() ||
            fields.toArray().size() != CallerLog::FieldCount ||
            (!first && written != QJsonValue(0) && written != QJsonValue(1)))
            return failWith(error, notWhole);
        CallerLogEntry entry;
        int i = 0;
        for (QByteArray *field : fieldsOf(entry)) {
            const QJsonValue value = fields.toArray().at(i++);
            if (!value.isString())
                return failWith(error, notWhole);
            const QString text = value.toString();
            for (const QChar c : text) {
                // Characters above 0xff have no Latin-1 byte, and toLatin1 would lose them, so the
                // whole file is refused before that can happen.
                if (c.unicode() > 0xff)
                    return failWith(error, notWhole);
            }
            *field = text.toLatin1();
        }
        // A call marked 1 is already in its log and is passed over. In the first format `written`
        // is undefined here, which is not 1, so every call of such a file is taken.
        if (written != QJsonValue(1))
            rows->append({log.toString(), entry});
    }
    return true;
}

} // namespace

BacklogFile::BacklogFile() = default;

BacklogFile::~BacklogFile() = default;

// Slot 1 has the plain name KeptCalls.json; slot 2 gives KeptCalls-2.json, the form laterSlots
// looks for.
QString BacklogFile::pathIn(const QString &directory, int slot)
{
    return QDir(directory).filePath(slot <= 1 ? QStringLiteral("KeptCalls.json")
                                              : QStringLiteral("KeptCalls-%1.json").arg(slot));
}

BacklogFile::Read BacklogFile::load(const QString &path, QList<CallerLogBacklog::Row> *rows,
                                    QString *error)
{
    rows->clear();
    QByteArray bytes;
    const Read read = readBytes(path, &bytes, error);
    // A null array means there was no file, so the result is Calls with no rows. An existing empty
    // file goes on to parse, which refuses it as Foreign.
    if (read != Read::Calls || bytes.isNull())
        return read;
    QList<CallerLogBacklog::Row> found;
    if (!parse(path, bytes, &found, error))
        return Read::Foreign;
    *rows = found;
    return Read::Calls;
}

QString BacklogFile::moveAside(const QString &path, QString *error)
{
    const QByteArray from = QFile::encodeName(path);
    // The first name tried is the path with ".unreadable", the next ".unreadable-2", and so on up
    // to 1000. Only a name already taken leads to the next one; another error ends the search, and
    // an empty result tells the caller that the file has not moved.
    for (int n = 1; n <= 1000; ++n) {
        const QString aside = path + (n == 1 ? QStringLiteral(".unreadable")
                                             : QStringLiteral(".unreadable-%1").arg(n));
        // Never over an earlier file set aside.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, QFile::encodeName(aside).constData(),
                        RENAME_NOREPLACE) == 0)
            return aside;
        if (errno != EEXIST) {
            failWith(error, systemError(errno));
            return {};
        }
    }
    failWith(error, QStringLiteral("every name for it is taken"));
    return {};
}

// Replaces the file with the given rows, all marked 0, or removes it when there are none. When
// `marks` is given, it receives for each row's id the offset of that row's flag byte.
bool BacklogFile::write(const QString &path, const QList<CallerLogBacklog::Row> &rows,
                        QHash<quint64, qint64> *marks, QString *error)
{
    if (rows.isEmpty()) {
        // A file that is already gone is as good as removed.
        if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
            return failWith(error, QStringLiteral("%1 cannot be removed: %2")
                                       .arg(path, systemError(errno)));
        return true;
    }
    QByteArray bytes = "{\"format\": " + compact(Format) + ", \"calls\": [";
    for (const CallerLogBacklog::Row &row : rows) {
        // Copied because fieldsOf hands out pointers to changeable members, and the row is const.
        CallerLogEntry entry = row.entry;
        QJsonArray fields;
        for (const QByteArray *field : fieldsOf(entry))
            fields.append(QString::fromLatin1(*field));
        bytes += &row == &rows.constFirst() ? "\n" : ",\n";
        bytes += "{\"written\": ";
        // The text so far ends right where the flag comes next, so its size is the offset of the
        // "0" in the file. This holds only while the bytes are written out exactly as built here.
        if (marks)
            marks->insert(row.id, bytes.size());
        bytes += "0, \"log\": " + compact(row.path) + ", \"fields\": " + compact(fields) + "}";
    }
    bytes += "\n]}\n";
    QSaveFile file(path);
    // Unbuffered, a write the disk cuts short shows, and the old file stays.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        file.write(bytes) != bytes.size() || !file.commit())
        return failWith(error,
                        QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()));
    return true;
}

bool BacklogFile::save(const QList<CallerLogBacklog::Row> &rows, QString *error)
{
    if (m_path.isEmpty())
        return failWith(error, QStringLiteral("no file of kept calls is free in the folder"));
    // Collected apart and adopted only after the write succeeded. After a failed save the old file
    // is still in place, and m_marks must go on matching it.
    QHash<quint64, qint64> marks;
    if (!write(m_path, rows, &marks, error))
        return false;
    m_marks = marks;
    return true;
}

// Changes the call's flag from 0 to 1 in place. The file keeps its length and stays valid JSON, so
// the offsets of the other calls remain right and the file need not be rewritten for each call.
bool BacklogFile::markWritten(quint64 id, QString *error)
{
    const auto mark = m_marks.constFind(id);
    if (mark == m_marks.constEnd())
        return failWith(error, QStringLiteral("%1 does not hold the call").arg(m_path));
    // Opened without O_TRUNC or O_CREAT: the rest of the file must survive, and a file that has
    // gone is an error, not a reason to start a new one.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    const bool marked = fd >= 0 && ::pwrite(fd, "1", 1, off_t(mark.value())) == 1;
    // Saved before close(), which may change errno.
    const int why = errno;
    if (fd >= 0)
        ::close(fd);
    if (!marked)
        return failWith(error, QStringLiteral("%1 cannot be written: %2").arg(m_path, systemError(why)));
    // Once forgotten, the call cannot be marked again: a second try with the same id reports that
    // the file does not hold it.
    m_marks.erase(mark);
    return true;
}

// Loads one slot's file and prepares it for use. True means the slot can be used, with `rows`
// holding its unwritten calls, perhaps none; false means the file stays where it is and its calls
// must not be used. The caller must hold the slot's lock, since this may move or rewrite the file.
bool BacklogFile::takeUp(const QString &path, QList<CallerLogBacklog::Row> *rows,
                         QStringList *problems)
{
    QString error;
    switch (load(path, rows, &error)) {
    case Read::Calls:
        break;
    case Read::Unreadable:
        problems->append(QStringLiteral("The calls kept in %1 cannot be read now (%2). They are "
                                        "left there for a later start.")
                             .arg(path, error));
        return false;
    case Read::Foreign: {
        // Never written over: the file goes aside, whole, for the user to look at.
        QString why;
        const QString aside = moveAside(path, &why);
        if (aside.isEmpty()) {
            problems->append(QStringLiteral("The calls kept at the last exit cannot be read (%1), "
                                            "and the file cannot be moved aside (%2).")
                                 .arg(error, why));
            return false;
        }
        problems->append(QStringLiteral("The calls kept at the last exit cannot be read (%1). "
                                        "The file is kept as %2.")
                             .arg(error, aside));
        rows->clear();
        // With the foreign file moved aside the name is free, so the slot is usable and starts
        // without calls.
        return true;
    }
    }
    if (rows->isEmpty())
        return true;
    // Only calls whose file can be brought up to date as they are written are written: one
    // that cannot be rewritten or removed would give them again at every start.
    if (!write(path, *rows, nullptr, &error)) {
        problems->append(QStringLiteral("The calls kept in %1 are not written to their caller "
                                        "log: the file cannot be rewritten (%2), so they would "
                                        "be written again at every start.")
                             .arg(path, error));
        rows->clear();
        return false;
    }
    return true;
}

BacklogFile::TakeUp BacklogFile::claim(const QString &directory)
{
    TakeUp found;
    m_claimed = true;
    // A repeated claim starts from nothing: the former path, lock and offsets go before any slot
    // is tried.
    m_path.clear();
    m_lock.reset();
    m_marks.clear();
    // The files looked at already, whose problems are told once.
    QSet<QString> looked;
    bool folderRefuses = false;
    // Slots are tried in rising order until one is usable. If slot 1 belongs to a running console
    // and slot 2 can be locked and taken up, m_path becomes slot 2's file.
    for (int slot = 1; slot <= MaxSlots && m_path.isEmpty() && !folderRefuses; ++slot) {
        const QString path = pathIn(directory, slot);
        std::unique_ptr<QLockFile> lock;
        switch (BacklogLock::take(path, &lock, &found.problems)) {
        case BacklogLock::Outcome::Held:
            break;
        // Not entered in `looked`, so the second pass below tries the file again and can take its
        // calls if that console has ended by then.
        case BacklogLock::Outcome::Busy:
            // A running console's own.
            continue;
        case BacklogLock::Outcome::NotTaken:
            looked.insert(path);
            continue;
        case BacklogLock::Outcome::FolderRefuses:
            // No later slot fares better.
            folderRefuses = true;
            continue;
        }
        looked.insert(path);
        QList<CallerLogBacklog::Row> rows;
        // The slot's lock is still in the local pointer, so it is released at the end of this
        // round and the next slot is tried.
        if (!takeUp(path, &rows, &found.problems))
            continue;
        m_path = path;
        // Moved to the member so that the slot stays locked after claim returns; until then the
        // lock would end with the loop round.
        m_lock = std::move(lock);
        found.rows = rows;
    }
    if (m_path.isEmpty()) {
        // Files no running console holds that were not reached wait for a later start: each
        // is named.
        QStringList left;
        // Only a refusing folder ends the search early, so only then can there be files that were
        // not reached.
        if (folderRefuses) {
            QStringList all = laterSlots(directory).values();
            all.prepend(pathIn(directory));
            for (const QString &path : std::as_const(all)) {
                if (!looked.contains(path) && QFileInfo::exists(path))
                    left.append(path);
            }
        }
        found.problems.append(
            QStringLiteral("No file to keep calls in is free in %1: calls that cannot be "
                           "written to their caller log are kept only while Cuebird runs.")
                .arg(directory) +
            (left.isEmpty() ? QString()
                            : QStringLiteral(" The calls kept in %1 are left there for a start "
                                             "that can write in the folder.")
                                  .arg(left.join(QStringLiteral(", ")))));
        return found;
    }
    // The files of consoles that are gone come after this console's own.
    QStringList others = laterSlots(directory).values();
    // laterSlots leaves slot 1 out, so its file is put in front unless it is this console's own.
    if (m_path != pathIn(directory))
        others.prepend(pathIn(directory));
    for (const QString &path : std::as_const(others)) {
        // Files the first pass dealt with, this console's own among them, are not taken up twice.
        if (looked.contains(path) || !QFileInfo::exists(path))
            continue;
        // A running console's file is its own; any other that cannot be taken is told.
        std::unique_ptr<QLockFile> lock;
        if (BacklogLock::take(path, &lock, &found.problems) != BacklogLock::Outcome::Held)
            continue;
        QList<CallerLogBacklog::Row> rows;
        if (!takeUp(path, &rows, &found.problems))
            continue;
        // A file whose calls were all written goes.
        if (rows.isEmpty()) {
            ::unlink(QFile::encodeName(path).constData());
            continue;
        }
        QString error;
        const QList<CallerLogBacklog::Row> all = found.rows + rows;
        // The joined calls are saved in this console's file before the other file is removed, so
        // there is no moment when neither holds them. If the save fails, the other file stays and
        // found.rows is still without its calls.
        if (!save(all, &error)) {
            found.problems.append(QStringLiteral("The calls kept in %1 are left there: %2.")
                                      .arg(path, error));
            continue;
        }
        if (::unlink(QFile::encodeName(path).constData()) != 0) {
            // Taken back, so they are never written twice.
            const QString why = systemError(errno);
            save(found.rows, &error);
            found.problems.append(QStringLiteral("The calls kept in %1 are left there: it cannot "
                                                 "be removed (%2).")
                                      .arg(path, why));
            continue;
        }
        // Taken over only now that the other file is gone, so the caller receives just those calls
        // this console has become responsible for.
        found.rows = all;
    }
    return found;
}
