/*
 * Exercises ShowSchedule against real files in a temporary folder that is new for every test. Most
 * tests open a path first, because that picks the file which loading and saving then use, change
 * entries in memory, and compare either the raw bytes on disk or the entries read back. Entries
 * are numbered from 1 to 42 and have a fixed width, so the expected file contents are worked out
 * by byte offset. The helpers at the top build such files and turn thrown errors into codes that
 * can be compared.
 */
#include "console/clocks/showschedule.h"
#include "platform/errors.h"
#include "tests/support/filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The offsets below rest on 31 bytes a record: 11 for the time, then 20 for the label, with no
// separator. Record n starts at (n - 1) * 31, so record 3 starts at byte 62 and its label at byte
// 73.
constexpr int RecordLen = ShowSchedule::ScheduleRecordLen;

// Must return void, since the Qt Test macros leave the function with a plain return when a check
// fails.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from an empty one, which reads as no
    // bytes at all.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Record n of a file made up for the tests: a time and a text that name the record.
QByteArray numberedRecord(int n)
{
    // Two digits keep the time at 8 characters for n up to 99; 7 gives "07:00:00".
    const QByteArray time = QByteArray::number(n).rightJustified(2, '0') + ":00:00";
    const QByteArray label = "Segment " + QByteArray::number(n);
    // Padding brings the parts to 11 and 20 bytes. leftJustified does not cut by default, so the
    // label has to fit; "Segment 50" takes 10 of its 20.
    return time.leftJustified(11, ' ') + label.leftJustified(20, ' ');
}

// Joins records 1 to count without line ends: 42 give 1302 bytes, 50 give 1550.
QByteArray numberedRecords(int count)
{
    QByteArray bytes;
    for (int n = 1; n <= count; ++n)
        bytes += numberedRecord(n);
    return bytes;
}

// Lets a test compare the error of a step in one line. An exception that is not a PlatformError
// passes through and fails the test.
ErrorCode codeOf(const std::function<void()> &step)
{
    try {
        step();
    } catch (const PlatformError &failure) {
        return failure.code();
    }
    // Stands for a step that ended without a PlatformError.
    return ErrorCode(-1);
}

} // namespace

class TestShowSchedule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so no file carries over.
    void init();

    // Qt Test finds the table for a test by the _data suffix, so the two names must change
    // together.
    void entriesArePaddedOrCut_data();
    void entriesArePaddedOrCut();
    void newFileIsFortyTwoRecordsOfSpaces();
    void longTextKeepsItsFirstTwentyCharacters();
    void hourlyTimeIsStoredWithThreeSpaces();
    void windows1252TextRoundTrips();
    void saveOverFiftyRecordsKeepsTheBytesAfterRecord42();
    void shortFileLoadsBlankEntriesPastItsEnd();
    void failingSaveLeavesTheOldFileByteForByte();
    void saveRefusesAFileOfPartRecords();
    void emptyFileTakesASave();
    void fileDeletedOrRenamedIsWrittenAnewAtItsPath();
    void openCreatesAMissingFileEmpty();
    void openMatchesAnExistingNameWhateverTheCase();
    void openIntoAMissingFolderFailsAndKeepsTheHeldFile();
    void loadOfAVanishedFileKeepsTheEntries();
    void focusReloadTakesTheFirst34TimesOnly();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Owns the folder of the running test; replacing or destroying the object deletes the folder
    // with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestShowSchedule::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestShowSchedule::entriesArePaddedOrCut_data()
{
    // The column names and types must match the QFETCH lines of the test, which look them up by
    // name at run time.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("time");
    QTest::addColumn<QByteArray>("label");
    QTest::newRow("empty") << QByteArray() << QByteArray(11, ' ') << QByteArray(20, ' ');
    QTest::newRow("short") << QByteArray("10:20:00") << QByteArray("10:20:00   ")
                           << QByteArray("10:20:00            ");
    // 25 letters, longer than both fields: the time stops after K, the 11th, and the label after
    // T, the 20th.
    QTest::newRow("long") << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXY") << QByteArray("ABCDEFGHIJK")
                          << QByteArray("ABCDEFGHIJKLMNOPQRST");
}

void TestShowSchedule::entriesArePaddedOrCut()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, time);
    QFETCH(QByteArray, label);
    ShowSchedule schedule;
    // 42 is the last entry, so this also covers the upper end of the numbering.
    schedule.setScheduleTimes(42, text);
    schedule.setScheduleLabels(42, text);
    QCOMPARE(schedule.ScheduleTimes(42), time);
    QCOMPARE(schedule.ScheduleLabels(42), label);
}

void TestShowSchedule::newFileIsFortyTwoRecordsOfSpaces()
{
    // New: open the chosen file, blank the entries, save.
    ShowSchedule schedule;
    // Text left in two entries would show up in the saved bytes if clearEntries missed them.
    schedule.setScheduleTimes(1, "10:00:00");
    schedule.setScheduleLabels(5, "Old text");
    schedule.OpenScheduleFile(path("new.txt"));
    schedule.setScheduleFilePath(path("new.txt"));
    schedule.clearEntries();
    schedule.SaveScheduleRecords(ShowSchedule::SaveTarget::AnyFile);
    // 42 records of 31 bytes make 1302, with no header or line ends.
    QCOMPARE(readFile(path("new.txt")), QByteArray(1302, ' '));
}

void TestShowSchedule::longTextKeepsItsFirstTwentyCharacters()
{
    ShowSchedule schedule;
    schedule.OpenScheduleFile(path("s.txt"));
    schedule.setScheduleLabels(3, "Twenty-five characters!!!");
    schedule.SaveScheduleRecords();
    QCOMPARE(readFile(path("s.txt")).mid(2 * RecordLen + 11, 20),
             QByteArray("Twenty-five characte"));

    // A second object has never seen the long text, so what it returns can only come from the
    // file.
    ShowSchedule reloaded;
    reloaded.OpenScheduleFile(path("s.txt"));
    reloaded.LoadScheduleRecords();
    QCOMPARE(reloaded.ScheduleLabels(3), QByteArray("Twenty-five characte"));
}

void TestShowSchedule::hourlyTimeIsStoredWithThreeSpaces()
{
    ShowSchedule schedule;
    schedule.OpenScheduleFile(path("s.txt"));
    schedule.setScheduleTimes(1, "xx:15:00");
    schedule.SaveScheduleRecords();
    QCOMPARE(readFile(path("s.txt")).left(11), QByteArray("xx:15:00   "));

    ShowSchedule reloaded;
    reloaded.OpenScheduleFile(path("s.txt"));
    reloaded.LoadScheduleRecords();
    QCOMPARE(reloaded.ScheduleTimes(1), QByteArray("xx:15:00   "));
}

void TestShowSchedule::windows1252TextRoundTrips()
{
    ShowSchedule schedule;
    schedule.OpenScheduleFile(path("s.txt"));
    // The space after each hex escape also ends it; a following hex digit would be taken into the
    // escape. The text is 11 bytes, so 9 spaces fill the label.
    schedule.setScheduleLabels(4, "Caf\xe9 \x80 news"); // é and € as single bytes
    schedule.SaveScheduleRecords();
    QCOMPARE(readFile(path("s.txt")).mid(3 * RecordLen + 11, 20),
             QByteArray("Caf\xe9 \x80 news").leftJustified(20, ' '));
}

void TestShowSchedule::saveOverFiftyRecordsKeepsTheBytesAfterRecord42()
{
    // 1550 bytes, of which the last 248 lie past the 42 entries and must outlive the save.
    const QByteArray fifty = numberedRecords(50);
    writeFile(path("fifty.txt"), fifty);

    ShowSchedule schedule;
    schedule.OpenScheduleFile(path("fifty.txt"));
    schedule.LoadScheduleRecords();
    QCOMPARE(schedule.ScheduleTimes(42), QByteArray("42:00:00   "));
    QCOMPARE(schedule.ScheduleLabels(42), QByteArray("Segment 42          "));

    schedule.setScheduleTimes(1, "09:00:00");
    schedule.setScheduleLabels(42, "Changed");
    schedule.SaveScheduleRecords();

    const QByteArray after = readFile(path("fifty.txt"));
    QCOMPARE(after.size(), fifty.size());
    QCOMPARE(after.left(1302), schedule.records());
    QCOMPARE(after.mid(1302), fifty.mid(1302));
    // Record 42 covers bytes 1271 to 1301, right up to the part that must not change.
    QCOMPARE(after.mid(41 * RecordLen, RecordLen), QByteArray("42:00:00   Changed             "));
}

void TestShowSchedule::shortFileLoadsBlankEntriesPastItsEnd()
{
    // Ten records and five bytes of an eleventh.
    writeFile(path("ten.txt"), numberedRecords(10) + "11:00");
    ShowSchedule schedule;
    // Entry 30 lies past the end of the file, so loading has to blank it rather than leave the old
    // label.
    schedule.setScheduleLabels(30, "In memory before");
    schedule.OpenScheduleFile(path("ten.txt"));
    schedule.LoadScheduleRecords();
    for (int n = 1; n <= 10; ++n) {
        QCOMPARE(schedule.ScheduleTimes(n) + schedule.ScheduleLabels(n), numberedRecord(n));
    }
    // The five bytes of the partial record are kept and filled with six spaces to the full time
    // field.
    QCOMPARE(schedule.ScheduleTimes(11), QByteArray("11:00      "));
    QCOMPARE(schedule.ScheduleLabels(11), QByteArray(20, ' '));
    for (int n = 12; n <= 42; ++n) {
        QCOMPARE(schedule.ScheduleTimes(n), QByteArray(11, ' '));
        QCOMPARE(schedule.ScheduleLabels(n), QByteArray(20, ' '));
    }
}

void TestShowSchedule::failingSaveLeavesTheOldFileByteForByte()
{
    const QByteArray old = numberedRecords(42);
    writeFile(path("s.txt"), old);
    ShowSchedule schedule;
    schedule.OpenScheduleFile(path("s.txt"));
    schedule.LoadScheduleRecords();
    // Makes the new contents differ from the old, so a save that got through would be seen in the
    // comparison below.
    schedule.setScheduleLabels(3, "Never stored");

    // Declared outside the block so that the limit is lifted before the checks run.
    QString failure;
    {
        // The disk takes no more than 1000 bytes of the new file.
        FileSizeLimit limit(1000);
        QVERIFY(limit.active());
        try {
            schedule.SaveScheduleRecords();
        } catch (const PlatformError &error) {
            failure = error.description();
        }
    }
    QVERIFY2(!failure.isEmpty(), "the save must report its failure");
    QVERIFY(failure.contains(QLatin1String("s.txt")));
    QCOMPARE(readFile(path("s.txt")), old);
    // No partly written or temporary file may stay behind in the folder either.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("s.txt")});
}

void TestShowSchedule::saveRefusesAFileOfPartRecords()
{
    // A path adopted from a profile may name any file: a text of 100 bytes stays as it is.
    const QByteArray foreign = QByteArray("Dear diary,").leftJustified(100, '.');
    writeFile(path("diary.txt"), foreign);
    ShowSchedule schedule;
    schedule.OpenScheduleFile(path("diary.txt"));
    schedule.setScheduleFilePath(QStringLiteral("DIARY.TXT"));
    schedule.LoadScheduleRecords();
    // 100 bytes are three records and 7 bytes over, so the file does not count as a schedule,
    // though loading it raised no error.
    QVERIFY(!schedule.holdsScheduleFile());

    // Set only by this exception type; any other error leaves the test as a failure.
    bool refused = false;
    try {
        schedule.SaveScheduleRecords();
    } catch (const NotAScheduleFileError &) {
        refused = true;
    }
    QVERIFY(refused);
    QCOMPARE(readFile(path("diary.txt")), foreign);

    // Save As, where the user chose the file and agreed to replace it, writes.
    schedule.SaveScheduleRecords(ShowSchedule::SaveTarget::AnyFile);
    QCOMPARE(readFile(path("diary.txt")), schedule.records());
}

void TestShowSchedule::emptyFileTakesASave()
{
    writeFile(path("empty.txt"), {});
    ShowSchedule schedule;
    schedule.OpenScheduleFile(path("empty.txt"));
    // Zero bytes hold no part of a record, so an empty file is accepted where the 100-byte text is
    // not.
    QVERIFY(schedule.holdsScheduleFile());
    schedule.setScheduleTimes(1, "10:00:00");
    schedule.SaveScheduleRecords();
    QCOMPARE(readFile(path("empty.txt")), schedule.records());
    QCOMPARE(readFile(path("empty.txt")).size(), 1302);
}

void TestShowSchedule::fileDeletedOrRenamedIsWrittenAnewAtItsPath()
{
    const QByteArray old = numberedRecords(42);
    writeFile(path("s.txt"), old);
    ShowSchedule schedule;
    schedule.OpenScheduleFile(path("s.txt"));
    schedule.LoadScheduleRecords();
    schedule.setScheduleLabels(3, "New text");

    // The save must follow the path and not the renamed file: s.txt appears again with the new
    // label while moved.txt keeps the old bytes.
    QVERIFY(QFile::rename(path("s.txt"), path("moved.txt")));
    schedule.SaveScheduleRecords();
    QCOMPARE(readFile(path("s.txt")), schedule.records());
    QCOMPARE(readFile(path("moved.txt")), old);

    QVERIFY(QFile::remove(path("s.txt")));
    schedule.SaveScheduleRecords();
    QCOMPARE(readFile(path("s.txt")), schedule.records());
}

void TestShowSchedule::openCreatesAMissingFileEmpty()
{
    ShowSchedule schedule;
    schedule.OpenScheduleFile(path("NoName.txt"));
    QVERIFY(QFile::exists(path("NoName.txt")));
    QCOMPARE(QFileInfo(path("NoName.txt")).size(), 0);
    schedule.setScheduleTimes(1, "10:00:00");
    // Loading the empty file succeeds and replaces the time set just before with spaces.
    schedule.LoadScheduleRecords();
    QCOMPARE(schedule.ScheduleTimes(1), QByteArray(11, ' '));
}

void TestShowSchedule::openMatchesAnExistingNameWhateverTheCase()
{
    writeFile(path("NoName.txt"), numberedRecord(1));
    ShowSchedule schedule;
    schedule.OpenScheduleFile(path("NONAME.TXT"));
    schedule.setScheduleFilePath(path("NONAME.TXT"));
    // The two paths differ on purpose: one gives the name as it stands on disk, the other the
    // spelling that was set.
    QCOMPARE(schedule.openFilePath(), path("NoName.txt"));
    QCOMPARE(schedule.ScheduleFilePath(), path("NONAME.TXT"));
    schedule.LoadScheduleRecords();
    QCOMPARE(schedule.ScheduleTimes(1), QByteArray("01:00:00   "));
    // A single entry shows that the existing file was matched and no second one created beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("NoName.txt")});
}

void TestShowSchedule::openIntoAMissingFolderFailsAndKeepsTheHeldFile()
{
    ShowSchedule schedule;
    schedule.OpenScheduleFile(path("s.txt"));
    // The failed open must not let go of s.txt, nor create the folder it did not find.
    QCOMPARE(codeOf([&] { schedule.OpenScheduleFile(path("no such folder/s.txt")); }),
             ErrorCode::PathNotFound);
    QCOMPARE(schedule.openFilePath(), path("s.txt"));
    QVERIFY(!QFileInfo::exists(path("no such folder")));
}

void TestShowSchedule::loadOfAVanishedFileKeepsTheEntries()
{
    writeFile(path("s.txt"), numberedRecords(42));
    ShowSchedule schedule;
    schedule.OpenScheduleFile(path("s.txt"));
    schedule.LoadScheduleRecords();
    QVERIFY(QFile::remove(path("s.txt")));
    QCOMPARE(codeOf([&] { schedule.LoadScheduleRecords(); }), ErrorCode::FileNotFound);
    QCOMPARE(schedule.ScheduleTimes(7), QByteArray("07:00:00   "));
    // Unlike opening, loading does not create the file again.
    QVERIFY(!QFile::exists(path("s.txt")));

    // With no file ever opened, both calls fail with the Generic code instead of FileNotFound.
    ShowSchedule none;
    QCOMPARE(codeOf([&] { none.LoadScheduleRecords(); }), ErrorCode::Generic);
    QCOMPARE(codeOf([&] { none.SaveScheduleRecords(); }), ErrorCode::Generic);
}

void TestShowSchedule::focusReloadTakesTheFirst34TimesOnly()
{
    writeFile(path("s.txt"), numberedRecords(42));
    ShowSchedule schedule;
    schedule.OpenScheduleFile(path("s.txt"));
    // The same word in all entries shows exactly which ones the reload overwrites.
    for (int n = 1; n <= 42; ++n) {
        schedule.setScheduleTimes(n, "memory");
        schedule.setScheduleLabels(n, "memory");
    }
    schedule.ReloadScheduleTimes();
    for (int n = 1; n <= 42; ++n) {
        // Entry 34 comes from the file as "34:00:00   ", while entry 35 still reads "memory     ".
        // Labels stay as they were in memory throughout.
        const QByteArray expected =
            n <= 34 ? numberedRecord(n).left(11) : QByteArray("memory     ");
        QCOMPARE(schedule.ScheduleTimes(n), expected);
        QCOMPARE(schedule.ScheduleLabels(n), QByteArray("memory").leftJustified(20, ' '));
    }
}

// The guiless main sets up a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestShowSchedule)
#include "tst_showschedule.moc"
