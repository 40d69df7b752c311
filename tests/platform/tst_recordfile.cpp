/*
 * Checks the byte layout of fixed-length records and how they are kept at numbered places in a
 * file. The first tests build records with RecordWriter and read them with RecordReader, purely in
 * memory; the others use readRecord and writeRecord on files in a temporary directory. Records are
 * numbered from 1. Number 0, a length of 0 on reading, or data of the wrong length on writing must
 * raise PlatformError.
 */
#include "platform/errors.h"
#include "platform/recordfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray settingsRecord(qint32 port, const QByteArray &password, bool required)
{
    // The order of the calls is the layout: 4 bytes of port, 15 of text and 2 of flag make the 21
    // bytes that the tests use as record length.
    RecordWriter writer;
    writer.appendInt32(port);
    writer.appendText(password, 15);
    writer.appendBool16(required);
    return writer.bytes();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives the same result as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestRecordFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writerLaysOutBytesExactly_data();
    void writerLaysOutBytesExactly();
    void readerGivesBackWhatWasWritten();
    void readerPastTheEndGivesZerosAndSpaces();
    void readRecordOfMissingOrEmptyFileIsNothing();
    void readRecordFillsAShortRecordWithZeros();
    void writeRecordKeepsTheOtherRecords();
    void writeRecordBeyondTheEndExtendsWithZeros();
    void writeRecordRefusesAWrongLength();
};

void TestRecordFile::writerLaysOutBytesExactly_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<bool>("required");
    QTest::addColumn<QByteArray>("expected");
    // 2001 is 0x07d1 and is stored low byte first, as d1 07 00 00. The 8 letters are followed by 7
    // blanks, and true is stored as ffff.
    QTest::newRow("short text is padded")
        << QByteArray("Kplumage") << true
        << QByteArray::fromHex("d1070000") + "Kplumage       " + QByteArray::fromHex("ffff");
    QTest::newRow("exact width") << QByteArray("ABCDEFGHIJKLMNO") << false
                                 << QByteArray::fromHex("d1070000") + "ABCDEFGHIJKLMNO" +
                                        QByteArray::fromHex("0000");
    // Of 17 letters only 15 are kept, so the flag stays at offset 19 whatever the length of the
    // text.
    QTest::newRow("long text is cut")
        << QByteArray("ABCDEFGHIJKLMNOPQ") << true
        << QByteArray::fromHex("d1070000") + "ABCDEFGHIJKLMNO" + QByteArray::fromHex("ffff");
    // Bytes above 7f must pass unchanged. Encoded as UTF-8 they would take more than one byte each
    // and shift what follows.
    QTest::newRow("single-byte text stays single-byte")
        << QByteArray("\xe9\x80\xff", 3) << false
        << QByteArray::fromHex("d1070000") + QByteArray("\xe9\x80\xff            ", 15) +
               QByteArray::fromHex("0000");
}

void TestRecordFile::writerLaysOutBytesExactly()
{
    QFETCH(QByteArray, password);
    QFETCH(bool, required);
    QFETCH(QByteArray, expected);
    const QByteArray record = settingsRecord(2001, password, required);
    QCOMPARE(record.size(), 21);
    QCOMPARE(record, expected);
}

void TestRecordFile::readerGivesBackWhatWasWritten()
{
    RecordWriter writer;
    writer.appendInt16(-2);
    writer.appendInt32(-70000);
    writer.appendText("abc", 5);
    writer.appendBool16(true);
    writer.appendInt16(1);

    RecordReader reader(writer.bytes());
    QCOMPARE(reader.readInt16(), qint16(-2));
    QCOMPARE(reader.readInt32(), qint32(-70000));
    // The padding is part of what is read back; removing it is left to the caller.
    QCOMPARE(reader.readText(5), QByteArray("abc  "));
    QCOMPARE(reader.readBool16(), true);
    QCOMPARE(reader.readInt16(), qint16(1));
    // 2 + 4 + 5 + 2 + 2 bytes: the reader has to stop exactly at the end of the 15 written.
    QCOMPARE(reader.position(), writer.bytes().size());
}

void TestRecordFile::readerPastTheEndGivesZerosAndSpaces()
{
    RecordReader reader(QByteArray::fromHex("d107"));
    // Only two of the four bytes exist; the missing high bytes count as zero, which gives 0x07d1.
    QCOMPARE(reader.readInt32(), qint32(0x07d1));
    QCOMPARE(reader.readText(4), QByteArray("    "));
    QCOMPARE(reader.readInt16(), qint16(0));
    QCOMPARE(reader.readBool16(), false);
    // A negative width gives an empty text, not an error.
    QCOMPARE(reader.readText(-3), QByteArray());
}

void TestRecordFile::readRecordOfMissingOrEmptyFileIsNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Linehub.inf"));
    QVERIFY(!readRecord(path, 21, 1));
    // Reading must not create the missing file.
    QVERIFY(!QFile::exists(path));
    writeFile(path, {});
    QVERIFY(!readRecord(path, 21, 1));
}

void TestRecordFile::readRecordFillsAShortRecordWithZeros()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Linehub.inf"));
    writeFile(path, QByteArray::fromHex("d10700"));
    QCOMPARE(readRecord(path, 21, 1), QByteArray::fromHex("d10700") + QByteArray(18, '\0'));
    // Record 2 would start at offset 21, behind the 3 bytes present. As the file is not empty, the
    // result is a record of zeros and not nothing.
    QCOMPARE(readRecord(path, 21, 2), QByteArray(21, '\0'));
    QVERIFY_THROWS_EXCEPTION(PlatformError, readRecord(path, 21, 0));
    QVERIFY_THROWS_EXCEPTION(PlatformError, readRecord(path, 0, 1));
}

void TestRecordFile::writeRecordKeepsTheOtherRecords()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("show.txt"));
    const QByteArray first(31, 'a'), second(31, 'b'), third(31, 'c'), replaced(31, 'X');
    writeRecord(path, 31, 1, first);
    writeRecord(path, 31, 2, second);
    writeRecord(path, 31, 3, third);
    // Record 2 covers bytes 31 to 61; the records on both sides must keep their content.
    writeRecord(path, 31, 2, replaced);

    QCOMPARE(readFile(path), first + replaced + third);
    QCOMPARE(readRecord(path, 31, 2), replaced);
    // The temporary file was renamed over the old one: nothing else is left.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("show.txt")});
}

void TestRecordFile::writeRecordBeyondTheEndExtendsWithZeros()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Writ.inf"));
    // Record 3 starts at (3 - 1) * 4 = 8, so a new file gets 8 zero bytes in front of it.
    writeRecord(path, 4, 3, "wxyz");
    QCOMPARE(readFile(path), QByteArray(8, '\0') + "wxyz");
}

void TestRecordFile::writeRecordRefusesAWrongLength()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Linehub.inf"));
    const QByteArray good = settingsRecord(2001, "Kplumage", true);
    // A valid record is stored first, so the last comparison can show that the refused writes of
    // 22 bytes, of 20 bytes and to number 0 left the file unchanged.
    writeRecord(path, 21, 1, good);
    QVERIFY_THROWS_EXCEPTION(PlatformError, writeRecord(path, 21, 1, good + "!"));
    QVERIFY_THROWS_EXCEPTION(PlatformError, writeRecord(path, 21, 1, good.left(20)));
    QVERIFY_THROWS_EXCEPTION(PlatformError, writeRecord(path, 21, 0, good));
    QCOMPARE(readFile(path), good);
}

QTEST_GUILESS_MAIN(TestRecordFile)
#include "tst_recordfile.moc"
