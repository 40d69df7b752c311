#pragma once

#include "platform/errors.h"

#include <QByteArray>
#include <QString>

#include <array>

// A save into a file that is not a show schedule (its size is not a whole number of records).
// Nothing was written; the user should choose a file with Save As.
class NotAScheduleFileError : public PlatformError {
public:
    explicit NotAScheduleFileError(const QString &path);
};

// The show schedule: entry 1 the Show Start, entry 2 the Show End, entries 3 to 42 the end
// times and texts of segments 1 to 40, kept in memory for the clock tick and the editor, and
// its file of 42 records of 31 bytes (an 11-byte time and a 20-byte text, single-byte
// Windows-1252, padded with spaces).
//
// The file is held by its path, never by an open handle: every load reads it afresh and every
// save replaces records 1 to 42 at once through a temporary file, keeping whatever follows
// record 42. A failed save leaves the old file as it was; a file renamed or deleted while the
// console runs is written anew at its path by the next save.
class ShowSchedule {
public:
    static constexpr int EntryCount = 42;
    static constexpr int TimeWidth = 11;
    static constexpr int LabelWidth = 20;
    static constexpr int ScheduleRecordLen = TimeWidth + LabelWidth;
    static constexpr int FileLength = EntryCount * ScheduleRecordLen;

    enum class SaveTarget {
        // Save and Exit/Save: only a file of whole records (an empty or missing one counts),
        // so a path adopted from elsewhere never overwrites a foreign file.
        ScheduleFileOnly,
        // New and Save As, where the user chose the file and agreed to overwrite it.
        AnyFile,
    };

    ShowSchedule();

    // Entries 1 to 42, always exactly 11 and 20 bytes. Storing pads with spaces or cuts.
    const QByteArray &ScheduleTimes(int n) const;
    const QByteArray &ScheduleLabels(int n) const;
    void setScheduleTimes(int n, const QByteArray &text);
    void setScheduleLabels(int n, const QByteArray &text);
    // Blanks all 42 entries (the editor's New).
    void clearEntries();

    // The path as the user or the settings chose it; kept apart from the file actually opened,
    // which may differ in letter case.
    QString ScheduleFilePath() const { return m_scheduleFilePath; }
    void setScheduleFilePath(const QString &path) { m_scheduleFilePath = path; }

    // The file the operations below use; empty until a file is opened.
    QString openFilePath() const { return m_openFilePath; }

    // Takes the file at `path` as the schedule file in place of the one held so far. A missing
    // file is created empty; the name matches an existing file without regard to case. A
    // folder that does not exist throws PlatformError(PathNotFound), any other failure a
    // Generic PlatformError; on failure the file held so far stays held.
    void OpenScheduleFile(const QString &path);

    // Reads records 1 to 42 into the entries. Records past the end of a short file load as
    // blanks. Throws PlatformError when no file is held or it cannot be read (FileNotFound when
    // it has gone); the entries then keep what they held.
    void LoadScheduleRecords();

    // The main window's re-read when it gets the focus: the time fields of records 1 to 34 only.
    void ReloadScheduleTimes();

    // Writes entries 1 to 42 as records 1 to 42, all at once. Throws NotAScheduleFileError when
    // `target` is ScheduleFileOnly and the file holds a part record, PlatformError on any other
    // failure; the file is then left as it was.
    void SaveScheduleRecords(SaveTarget target = SaveTarget::ScheduleFileOnly);

    // True when the held file may be saved with ScheduleFileOnly: missing, or a whole number of
    // records long.
    bool holdsScheduleFile() const;

    // Entries 1 to 42 as the file stores them (1302 bytes).
    QByteArray records() const;

private:
    static void checkIndex(int n);
    QByteArray readHead(int length) const;

    std::array<QByteArray, EntryCount> m_times;
    std::array<QByteArray, EntryCount> m_labels;
    QString m_scheduleFilePath;
    QString m_openFilePath;
};
