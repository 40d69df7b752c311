/*
 * Checks the settings record on three levels: the helpers that turn choices into stored numbers,
 * the 553-byte encoding, and the file on disk with the move of an old password into a keyring.
 * fullRecord() and fullRecordBytes() describe the same settings, once as values and once as bytes,
 * and must be changed together. Most damaged or older inputs are made from those bytes by patching
 * one field with withField(), so the untouched fields can be checked as well. File tests work in a
 * temporary folder and call load() before they rely on damage detection or move a password.
 */
#include "common/cp1252.h"
#include "common/passcode.h"
#include "console/shell/columnentry.h"
#include "console/shell/hotlistpath.h"
#include "console/shell/oldpassword.h"
#include "console/shell/settingsfile.h"
#include "console/shell/settingsrecord.h"
#include "platform/errors.h"
#include "platform/memorykeyring.h"
#include "tests/support/filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

const QString FileName = QStringLiteral("Writ.inf");

// A record laid out by hand from the table of offsets, independent of the codec's writer.
class ExpectedRecord {
public:
    // The buffer has its full length from the start because the setters write in place. A byte
    // that no setter covers stays 0 and shows up as a difference from the encoder.
    ExpectedRecord() : m_bytes(SettingsRecord::Length, '\0') {}

    ExpectedRecord &int16(int offset, qint16 value)
    {
        // Offsets count bytes and may be odd, as from 469 on; the value is copied bytewise, so
        // alignment does not matter.
        qToLittleEndian(value, m_bytes.data() + offset);
        return *this;
    }
    ExpectedRecord &int32(int offset, qint32 value)
    {
        qToLittleEndian(value, m_bytes.data() + offset);
        return *this;
    }
    ExpectedRecord &text(int offset, int width, const QByteArray &value)
    {
        // Cuts first and pads after, so exactly width bytes are replaced and later offsets never
        // shift. An empty value at width 15 becomes 15 blanks.
        m_bytes.replace(offset, width, value.left(width).leftJustified(width, ' '));
        return *this;
    }
    ExpectedRecord &int16s(int offset, std::initializer_list<qint16> values)
    {
        for (const qint16 value : values) {
            int16(offset, value);
            // Each element takes two bytes, so eleven values from 294 end just before 316, where
            // the next array starts.
            offset += 2;
        }
        return *this;
    }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// The position in this list is the stored column order: Time 0, Caller Name 1, City 2, Comments 3.
// The blanks around Caller Name are deliberate input, since captions have to match without them.
const QStringList OrderList = {QStringLiteral("Time"), QStringLiteral(" Caller Name "),
                               QStringLiteral("City"), QStringLiteral("Comments")};

// A console's settings as the shell would fill them, through the value helpers.
SettingsRecord fullRecord()
{
    SettingsRecord r;
    // TCP outranks the marked Com port, so this stores 100 and not 2.
    r.LinkChoice = linkChoiceValue({.Com2 = true, .WinsockMenu = true});
    r.PortOnFlag = onOffFlagValue(true, false);
    // Ports 1 and 3 are marked and the last one wins, which stores 3.
    r.RemotePort = remotePortValue({true, false, true, false});
    // On and Off marked together count as off and store 0.
    r.RemoteOnFlag = onOffFlagValue(true, true);
    r.SchedulePath = "/home/show/Monday.txt";
    r.LogDatabasePath = "/home/show/callers.mdb";
    // The leading blank belongs to the value and has to survive; only the padding at the end is
    // dropped on reading.
    r.Identity = " 7361";
    r.LogFields = {-1, 0, -1, 0, 0, -1, 0, 0, -1, -1};
    r.StudioGroup = 7;
    r.Warning1 = 45;
    r.Warning2 = 15;
    r.HotListPath = "/home/show/hotlists/morning-show.qdb"; // 36: cut to 30
    // The widths are texts as typed into a box: "1200 abc" becomes 1200, "2500.5" becomes 2500,
    // and "abc" or an empty box becomes 0. State is not ticked, yet its 900 is still stored.
    const struct {
        bool ticked;
        const char *width;
        const char *caption;
    } items[11] = {{true, "835", "Time"},
                   {true, "1200 abc", "Caller Name"},
                   {false, "", "Street Address"},
                   {true, "1200", "City"},
                   {false, "900", "State"},
                   {false, "", "Zip Code"},
                   {true, "1500", "Phone Number"},
                   {false, "", "Station"},
                   {false, "abc", "Gender"},
                   {true, "2500.5", "Comments"},
                   {false, "", "User"}};
    for (int j = 0; j < 11; ++j) {
        // columnEntry() gives no value for a width past 32767, so the direct dereference needs
        // every text in the table to fit.
        const ColumnEntry entry = *columnEntry(items[j].ticked, QString::fromLatin1(items[j].width),
                                               OrderList, QString::fromLatin1(items[j].caption));
        r.ColumnShown[j] = flagValue(entry.shown);
        r.ColumnWidth[j] = entry.width;
        r.ColumnOrder[j] = entry.order;
    }
    r.Mode = modeValue(false, true);
    // In the single-byte code page the accented letter becomes E9 and the euro sign 80, so the
    // field holds one byte for each character.
    r.SenderName = ToAnsi(QStringLiteral("Ren\u00e9e \u20ac"));
    r.FontName = "DejaVu Sans";
    r.FontBold = flagValue(true);
    // 8.25 points are stored as the whole number 8.
    r.FontSize = *fontSizeValue(8.25);
    r.FontItalic = flagValue(false);
    r.ServerHost = "studio-server";
    r.ServerPort = 2001;
    r.Spare = 12;        // always written as 0
    r.Password = "Kxyz"; // never written
    r.RemoteNextOn = flagValue(true);
    r.EventClockOn = flagValue(false);
    r.TimeClockOn = flagValue(true);
    r.AutoEntryOn = flagValue(true);
    r.ScreenerPhone = screenerPhoneValue(false, true);
    r.LineNamesOn = flagValue(false);
    r.UserFieldTitle = "Topic";
    r.UserName = "bob";
    r.ClockOffset = -3;
    r.SyncTimeOn = flagValue(true);
    r.DigiClockOn = flagValue(false);
    r.Line20On = flagValue(true);
    // The menu bar takes 285 off the height: 6285 - 285 = 6000. The width below has no such
    // deduction and is capped from 38400 to 32767.
    r.FormHeight = formHeightValue(6285, true);
    r.FormWidth = formWidthValue(38400);
    r.WindowState = 2;
    r.ServerShowDataOn = flagValue(false);
    r.TextGrowOn = flagValue(true);
    r.NextBarOff = flagValue(false);
    r.GreyScreenOn = flagValue(true);
    return r;
}

QByteArray fullRecordBytes()
{
    ExpectedRecord e;
    // Link 100, port flag 1, remote port 3 and remote flag 0, as the helpers work them out from
    // the choices in fullRecord().
    e.int16(0, 100).int16(2, 1).int16(4, 3).int16(6, 0);
    e.text(8, 100, "/home/show/Monday.txt").text(108, 100, "/home/show/callers.mdb");
    e.text(208, 30, " 7361");
    e.int16s(238, {-1, 0, -1, 0, 0, -1, 0, 0, -1, -1});
    e.int16(258, 7).int16(260, 45).int16(262, 15);
    // The 36-character path loses its last six characters in the 30-byte field.
    e.text(264, 30, "/home/show/hotlists/morning-sh");
    e.int16s(294, {-1, -1, 0, -1, 0, 0, -1, 0, 0, -1, 0});
    e.int16s(316, {835, 1200, 0, 1200, 900, 0, 1500, 0, 0, 2500, 0});
    // 99 stands for a column without a place in the order, either not ticked or not in OrderList.
    // Phone Number is ticked but not listed, so it has 99 too.
    e.int16s(338, {0, 1, 99, 2, 99, 99, 99, 99, 99, 3, 99});
    e.int16(360, 1);
    // The literal is split after the E9 byte because the letter e that follows would otherwise be
    // taken as another digit of the hex escape.
    e.text(362, 30,
           "Ren\xe9"
           "e \x80");
    e.text(392, 30, "DejaVu Sans");
    e.int16(422, -1).int16(424, 8).int16(426, 0);
    // The server port is the one four-byte number in the record. The two bytes after it are the
    // spare field, 0 although fullRecord() sets 12.
    e.text(428, 20, "studio-server").int32(448, 2001).int16(452, 0);
    // The password field is blank although fullRecord() sets one.
    e.text(454, 15, "");
    e.int16s(469, {-1, 0, -1, -1, 2, 0});
    e.text(481, 30, "Topic").text(511, 20, "bob");
    // Starts with the clock offset. The height is the fifth value, at 531 + 2 * 4 = 539, followed
    // by the width at 541 and the window state at 543, the offsets that later tests patch.
    e.int16s(531, {-3, -1, 0, -1, 6000, 32767, 2, 0, -1, 0, -1});
    return e.bytes();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Opening for writing alone truncates, so no bytes of a longer earlier file remain. The file
    // is closed on return, before the code under test opens it.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing file and an empty one both come back as no bytes; tests that care about the
    // difference also check that the file exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The scrambled form an older console stored: the padded password scrambled, cut to 15.
QByteArray oldPasswordField(const QByteArray &password)
{
    // The cut to the field's 15 bytes costs the 15th character of a password, as
    // oldPasswordLengths() shows.
    return PassEncode(password.leftJustified(15, ' '), 12).left(15);
}

QByteArray withField(QByteArray record, int offset, const QByteArray &bytes)
{
    // Replaces as many bytes as it puts in, so the record keeps its length as long as the new
    // bytes end inside it. The record is a copy, and the caller's bytes stay as they were.
    record.replace(offset, bytes.size(), bytes);
    return record;
}

QByteArray int16Bytes(qint16 value)
{
    char raw[2];
    qToLittleEndian(value, raw);
    // The length is given explicitly because the raw bytes may be zeros and have no terminator: 0
    // must yield two bytes, not an empty array.
    return QByteArray(raw, 2);
}

QByteArray int32Bytes(qint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    return QByteArray(raw, 4);
}

// The window-dependent defaults a console passes to the decoder.
SettingsRecord consoleDefaults()
{
    // Height, width, font name and several columns differ from fullRecord(), so a test can tell a
    // default from a value read. The second column, for example, is 1700 wide here and 1200 in the
    // file.
    SettingsRecord d;
    d.FormHeight = 7000;
    d.FormWidth = 9600;
    d.FontName = "MS Sans Serif";
    d.FontSize = 8;
    d.ColumnShown = {-1, -1, 0, -1, 0, 0, 0, 0, 0, -1, 0};
    d.ColumnWidth = {835, 1700, 0, 1200, 0, 0, 0, 0, 0, 2500, 0};
    d.ColumnOrder = {0, 1, 99, 2, 99, 99, 99, 99, 99, 3, 99};
    return d;
}

} // namespace

// There are no shared members and no init(): each slot makes its own record, folder and keyring,
// so the tests can run alone or in any order. A slot ending in _data supplies the rows for the
// slot of the same name.
class TestSettingsRecord : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fullRecordByteForByte();
    void fullRecordReadsBack();
    void valueHelpers_data();
    void valueHelpers();
    void windowSizes_data();
    void windowSizes();
    void fontSizes_data();
    void fontSizes();
    void widthBoxes_data();
    void widthBoxes();
    void columnEntries();
    void hotListPaths_data();
    void hotListPaths();
    void noSettingsGivesDefaultsAndAnEmptyFile_data();
    void noSettingsGivesDefaultsAndAnEmptyFile();
    void shortFileDefaultsTheMissingFields();
    void outOfRangeValues_data();
    void outOfRangeValues();
    void damagedFileIsKeptBeforeItsFirstOverwrite();
    void oldPasswordMovesToTheKeyring();
    void oldPasswordLengths_data();
    void oldPasswordLengths();
    void oldPasswordStaysWhenTheKeyringRefuses();
    void oldPasswordInADamagedFileLeavesTheFile();
    void blankPasswordAsksNothing();
    void writeReplacesTheWholeFile();
    void failedWriteLeavesTheOldFile();
    void missingFolderFailsTheWrite();
};

void TestSettingsRecord::fullRecordByteForByte()
{
    const QByteArray bytes = encodeSettingsRecord(fullRecord());
    QCOMPARE(bytes.size(), 553);
    const QByteArray expected = fullRecordBytes();
    // The loop, unlike a comparison of the whole arrays, names the first wrong offset, which leads
    // straight to the field. The size check above keeps the index inside both arrays.
    for (int i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) != expected.at(i))
            QFAIL(qPrintable(QStringLiteral("Byte %1 is %2, expected %3")
                                 .arg(i)
                                 .arg(uchar(bytes.at(i)))
                                 .arg(uchar(expected.at(i)))));
    }
    // The password set in fullRecord() must not reach the file in any form, so the field is
    // checked once more on its own.
    QCOMPARE(bytes.mid(454, 15), QByteArray(15, ' '));
}

void TestSettingsRecord::fullRecordReadsBack()
{
    const SettingsDecode read = decodeSettingsRecord(fullRecordBytes());
    QVERIFY(read.present);
    QVERIFY(read.faults.isEmpty());
    // Three fields do not survive the round trip: the hot list path is cut, the spare number
    // becomes 0, and the blank password field reads as empty.
    SettingsRecord expected = fullRecord();
    expected.HotListPath = "/home/show/hotlists/morning-sh";
    expected.Spare = 0;
    expected.Password = QByteArray();
    QCOMPARE(read.record, expected);
    QCOMPARE(FromAnsi(read.record.SenderName), QStringLiteral("Ren\u00e9e \u20ac"));
    // And written again, byte for byte.
    QCOMPARE(encodeSettingsRecord(read.record), fullRecordBytes());
}

void TestSettingsRecord::valueHelpers_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    // TCP wins with 100 over a Com port and over Network, which alone is 99. Among Com ports the
    // highest marked one counts, so Com1 with Com3 gives 3.
    QTest::newRow("no link marked") << int(linkChoiceValue({})) << 0;
    QTest::newRow("Com2 and TCP") << int(linkChoiceValue({.Com2 = true, .WinsockMenu = true}))
                                  << 100;
    QTest::newRow("Network and TCP")
        << int(linkChoiceValue({.NetworkConnectionOption = true, .WinsockMenu = true})) << 100;
    QTest::newRow("Com1 and Com3") << int(linkChoiceValue({.Com1 = true, .Com3 = true})) << 3;
    QTest::newRow("Network") << int(linkChoiceValue({.NetworkConnectionOption = true})) << 99;
    QTest::newRow("On") << int(onOffFlagValue(true, false)) << 1;
    QTest::newRow("On and Off") << int(onOffFlagValue(true, true)) << 0;
    QTest::newRow("neither On nor Off") << int(onOffFlagValue(false, false)) << 0;
    QTest::newRow("Off") << int(onOffFlagValue(false, true)) << 0;
    QTest::newRow("no remote port") << int(remotePortValue({})) << 0;
    QTest::newRow("remote Com4 last") << int(remotePortValue({false, true, false, true})) << 4;
    // Passive outranks talent, and with neither marked the mode is 2 for the producer, not 0.
    QTest::newRow("passive and talent") << int(modeValue(true, true)) << 3;
    QTest::newRow("talent") << int(modeValue(false, true)) << 1;
    QTest::newRow("producer") << int(modeValue(false, false)) << 2;
    // With both phones marked the first one wins, unlike the remote ports, where the last one
    // does.
    QTest::newRow("both phones") << int(screenerPhoneValue(true, true)) << 1;
    QTest::newRow("phone 2") << int(screenerPhoneValue(false, true)) << 2;
    QTest::newRow("no phone") << int(screenerPhoneValue(false, false)) << 0;
    QTest::newRow("marked") << int(flagValue(true)) << -1;
    // A marked box is stored as -1 and not as 1, so code that compares a stored flag with 1 would
    // miss it.
    QTest::newRow("not marked") << int(flagValue(false)) << 0;
}

void TestSettingsRecord::valueHelpers()
{
    QFETCH(int, value);
    QFETCH(int, expected);
    QCOMPARE(value, expected);
}

void TestSettingsRecord::windowSizes_data()
{
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("menuBar");
    QTest::addColumn<int>("storedHeight");
    QTest::newRow("menus shown: less 285") << 6285.0 << true << 6000;
    QTest::newRow("menus hidden: as it is") << 6000.0 << false << 6000;
    // A half goes to the even neighbour: 6000.5 becomes 6000 and 6001.5 becomes 6002.
    QTest::newRow("half to even, down") << 6000.5 << false << 6000;
    QTest::newRow("half to even, up") << 6001.5 << false << 6002;
    QTest::newRow("past 32767") << 38400.0 << false << 32767;
    // The menu bar comes off before the limit applies. 40000 - 285 = 39715 is still too large and
    // is capped, while 33000 - 285 = 32715 fits and is kept.
    QTest::newRow("past 32767 with menus") << 40000.0 << true << 32767;
    QTest::newRow("menus make it fit") << 33000.0 << true << 32715;
}

void TestSettingsRecord::windowSizes()
{
    QFETCH(double, height);
    QFETCH(bool, menuBar);
    QFETCH(int, storedHeight);
    QCOMPARE(int(formHeightValue(height, menuBar)), storedHeight);
    // The width has no menu bar to lose and the same limit.
    QCOMPARE(int(formWidthValue(height)), int(formHeightValue(height, false)));
}

void TestSettingsRecord::fontSizes_data()
{
    QTest::addColumn<double>("points");
    QTest::addColumn<int>("stored"); // -1: does not fit
    QTest::newRow("8.25") << 8.25 << 8;
    QTest::newRow("10.5 to even") << 10.5 << 10;
    QTest::newRow("11.5 to even") << 11.5 << 12;
    QTest::newRow("12") << 12.0 << 12;
    // A font size that does not fit yields no value at all, whereas a window size is capped at
    // 32767.
    QTest::newRow("too large") << 40000.0 << -1;
}

void TestSettingsRecord::fontSizes()
{
    QFETCH(double, points);
    QFETCH(int, stored);
    const auto value = fontSizeValue(points);
    // The -1 in the table marks the rows without a value; it is never compared with a stored size.
    QCOMPARE(value.has_value(), stored >= 0);
    if (value)
        QCOMPARE(int(*value), stored);
}

void TestSettingsRecord::widthBoxes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width"); // -1: does not fit
    QTest::newRow("1200 abc") << QStringLiteral("1200 abc") << 1200;
    QTest::newRow("starts with a letter") << QStringLiteral("abc 1200") << 0;
    QTest::newRow("empty") << QString() << 0;
    // Blanks inside the digits are skipped, so " 12 34" reads as 1234. Reading ends at the first
    // other character that cannot belong to the number, and a text without leading digits is 0.
    QTest::newRow("blanks inside the number") << QStringLiteral(" 12 34") << 1234;
    QTest::newRow("half to even") << QStringLiteral("2500.5") << 2500;
    QTest::newRow("above 32767") << QStringLiteral("40000") << -1;
}

void TestSettingsRecord::widthBoxes()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    const auto value = widthBoxValue(text);
    QCOMPARE(value.has_value(), width >= 0);
    if (value)
        QCOMPARE(int(*value), width);
    // columnEntry() has to refuse exactly the widths that widthBoxValue() refuses, even for a
    // caption that is in the list.
    QCOMPARE(columnEntry(true, text, OrderList, QStringLiteral("City")).has_value(), width >= 0);
}

void TestSettingsRecord::hotListPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("readBack");
    const QString start = QStringLiteral("/srv/cuebird");
    // A path below the start directory is stored without that directory, which leaves 21
    // characters to fit into the 30-byte field.
    QTest::newRow("below the start directory")
        << QStringLiteral("/srv/cuebird/screener1/morning.qdb") << start << true
        << QByteArray("screener1/morning.qdb") << QByteArray("/srv/cuebird/screener1/morning.qdb");
    QTest::newRow("in it") << QStringLiteral("/srv/cuebird/stock.qdb") << start << true
                           << QByteArray("stock.qdb") << QByteArray("/srv/cuebird/stock.qdb");
    QTest::newRow("elsewhere, short")
        << QStringLiteral("/home/pat/hot.qdb") << start << true << QByteArray("/home/pat/hot.qdb")
        << QByteArray("/home/pat/hot.qdb");
    // "/srv/cuebird2" begins with the same letters as the start directory but is not inside it. A
    // plain prefix test would cut the path in the wrong place.
    QTest::newRow("a neighbour of the same prefix")
        << QStringLiteral("/srv/cuebird2/hot.qdb") << start << true
        << QByteArray("/srv/cuebird2/hot.qdb") << QByteArray("/srv/cuebird2/hot.qdb");
    QTest::newRow("elsewhere, too long") << QStringLiteral("/srv/screeners/screener1/morning.qdb")
                                         << start << false << QByteArray() << QByteArray();
    // Even without the start directory 33 characters remain, three more than the field holds.
    QTest::newRow("below, still too long")
        << QStringLiteral("/srv/cuebird/screeners/first-floor/morning.qdb") << start << false
        << QByteArray() << QByteArray();
    // Exactly 30 characters still fit; the limit counts what is stored, not the whole path.
    QTest::newRow("30 characters below")
        << QStringLiteral("/srv/cuebird/") + QString(30, u'h') << start << true
        << QByteArray(30, 'h') << QByteArray("/srv/cuebird/") + QByteArray(30, 'h');
    QTest::newRow("none") << QString() << start << true << QByteArray() << QByteArray();
}

void TestSettingsRecord::hotListPaths()
{
    QFETCH(QString, path);
    QFETCH(QString, start);
    QFETCH(bool, fits);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, readBack);
    // Too long a path gives no value, so the caller learns of it. The encoder itself would cut the
    // text without a word, as fullRecord() shows.
    const std::optional<QByteArray> field = HotListRecordPath::Stored(path, start);
    QCOMPARE(field.has_value(), fits);
    if (!fits)
        return;
    QCOMPARE(*field, stored);
    // Through the record's field and back.
    SettingsRecord r;
    r.HotListPath = *field;
    const SettingsRecord read = decodeSettingsRecord(encodeSettingsRecord(r)).record;
    // Resolving puts the start directory back before a relative path, leaves an absolute one alone
    // and keeps an empty one empty.
    QCOMPARE(HotListRecordPath::Resolved(read.HotListPath, start), readBack);
}

void TestSettingsRecord::columnEntries()
{
    const auto entry = [](bool ticked, const char *caption) {
        return *columnEntry(ticked, QStringLiteral("100"), OrderList, QString::fromLatin1(caption));
    };
    // Blanks before the typed caption and around the listed one are both ignored, so the match is
    // found at position 1.
    QCOMPARE(entry(true, "  Caller Name"), (ColumnEntry{1, true, 100}));
    QCOMPARE(entry(true, "Station"), (ColumnEntry{99, true, 100}));
    // City is in the list, but a column that is not ticked gets 99 all the same; its width is
    // kept.
    QCOMPARE(entry(false, "City"), (ColumnEntry{99, false, 100}));
    // With the same caption twice in the list the first position counts, here 1 and not 2.
    QCOMPARE(columnOrderIndex({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("B")},
                              QStringLiteral("B")),
             qint16(1));
}

void TestSettingsRecord::noSettingsGivesDefaultsAndAnEmptyFile_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("no file") << false << QByteArray();
    QTest::newRow("0 bytes") << true << QByteArray();
    // A single byte counts as no settings, not as a damaged file, so it raises no fault and is
    // left in place.
    QTest::newRow("1 byte") << true << QByteArray("\x64", 1);
}

void TestSettingsRecord::noSettingsGivesDefaultsAndAnEmptyFile()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(FileName);
    if (exists)
        writeFile(path, content);

    SettingsFile file(path);
    const SettingsFile::Read read = file.load(consoleDefaults());
    QVERIFY(!read.decode.present);
    QVERIFY(read.decode.faults.isEmpty());
    QVERIFY(!file.damaged());
    QCOMPARE(read.decode.record, consoleDefaults());
    // Loading creates an empty file where there was none, which the first row depends on.
    QVERIFY(QFile::exists(path));
    QCOMPARE(readFile(path), content);
}

void TestSettingsRecord::shortFileDefaultsTheMissingFields()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(FileName);
    // FontName starts at 392 and takes 30 bytes, so 412 leaves 20 of them. The whole name would
    // still be readable there, yet a field that is not complete is not used.
    const QByteArray cut = fullRecordBytes().left(412);
    writeFile(path, cut);

    SettingsFile file(path);
    const SettingsFile::Read read = file.load(consoleDefaults());
    QVERIFY(read.decode.present);
    QVERIFY(file.damaged());
    QVERIFY(!read.intact());
    // One fault stands for the cut: it names the first incomplete field, and the fields after it
    // are not reported one by one.
    QCOMPARE(read.decode.faults.size(), 1);
    QCOMPARE(read.decode.faults.first().field, QStringLiteral("FontName"));
    const QString message = settingsFaultMessage(FileName, read.decode.faults);
    QVERIFY2(message.contains(QStringLiteral("Writ.inf")) &&
                 message.contains(QStringLiteral("FontName")) &&
                 message.contains(QStringLiteral("412")),
             qPrintable(message));

    // Everything before byte 392 is as saved; FontName and all after it are defaults.
    const SettingsRecord &r = read.decode.record;
    QCOMPARE(r.LinkChoice, qint16(100));
    QCOMPARE(r.StudioGroup, qint16(7));
    QCOMPARE(r.ColumnOrder, fullRecord().ColumnOrder);
    QCOMPARE(r.Mode, qint16(1));
    QCOMPARE(r.SenderName, fullRecord().SenderName);
    QCOMPARE(r.FontName, QByteArray("MS Sans Serif"));
    QCOMPARE(r.FontSize, qint16(8));
    QCOMPARE(r.FontBold, qint16(0));
    // consoleDefaults() does not set the host, so this is the record's own default, while the font
    // and window values come from the console's.
    QCOMPARE(r.ServerHost, QByteArray("127.0.0.1"));
    QCOMPARE(r.ServerPort, 2001);
    QCOMPARE(r.UserName, QByteArray());
    QCOMPARE(r.FormHeight, qint16(7000));
    QCOMPARE(r.FormWidth, qint16(9600));
    QCOMPARE(r.WindowState, qint16(0));
    // defaulted() also covers the fields after the reported one, although the fault list names
    // FontName alone.
    QVERIFY(read.decode.defaulted(QStringLiteral("GreyScreenOn")));
    QVERIFY(!read.decode.defaulted(QStringLiteral("SenderName")));

    // Reading leaves the file as it was.
    QCOMPARE(readFile(path), cut);
}

void TestSettingsRecord::outOfRangeValues_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("fault"); // empty: none
    QTest::addColumn<QString>("check"); // field to compare with the defaults, or as read
    QTest::addColumn<int>("expected");  // its expected value (first element for arrays)

    // Group 0 is turned into 1 without a fault. Other values outside 1 to 255 also read as 1 but
    // are reported.
    QTest::newRow("group 0 reads as 1, quietly")
        << 258 << int16Bytes(0) << QString() << QStringLiteral("StudioGroup") << 1;
    QTest::newRow("group 255") << 258 << int16Bytes(255) << QString()
                               << QStringLiteral("StudioGroup") << 255;
    QTest::newRow("group 256") << 258 << int16Bytes(256) << QStringLiteral("StudioGroup")
                               << QStringLiteral("StudioGroup") << 1;
    QTest::newRow("group -1") << 258 << int16Bytes(-1) << QStringLiteral("StudioGroup")
                              << QStringLiteral("StudioGroup") << 1;
    QTest::newRow("height 0") << 539 << int16Bytes(0) << QStringLiteral("FormHeight")
                              << QStringLiteral("FormHeight") << 7000;
    QTest::newRow("width -5") << 541 << int16Bytes(-5) << QStringLiteral("FormWidth")
                              << QStringLiteral("FormWidth") << 9600;
    QTest::newRow("state 3") << 543 << int16Bytes(3) << QStringLiteral("WindowState")
                             << QStringLiteral("WindowState") << 0;
    QTest::newRow("port 0") << 448 << int32Bytes(0) << QStringLiteral("ServerPort")
                            << QStringLiteral("ServerPort") << 2001;
    QTest::newRow("port 70000") << 448 << int32Bytes(70000) << QStringLiteral("ServerPort")
                                << QStringLiteral("ServerPort") << 2001;
    // The largest port that is still accepted; 0 and 70000 fall back to 2001 with a fault.
    QTest::newRow("port 65535") << 448 << int32Bytes(65535) << QString()
                                << QStringLiteral("ServerPort") << 65535;
    QTest::newRow("font size 0") << 424 << int16Bytes(0) << QStringLiteral("FontSize")
                                 << QStringLiteral("FontSize") << 8;
    // One bad element resets the whole column layout to the default one.
    QTest::newRow("a width -1") << 316 + 2 * 3 << int16Bytes(-1) << QStringLiteral("ColumnWidth")
                                << QStringLiteral("ColumnShown") << -1;
    // Patches the fifth order value, at 338 + 2 * 4 = 346. Orders up to 12 and the special 99 are
    // accepted, so 13 is the first one refused.
    QTest::newRow("an order 13") << 338 + 2 * 4 << int16Bytes(13) << QStringLiteral("ColumnOrder")
                                 << QStringLiteral("ColumnWidth") << 835;
    QTest::newRow("an order 99") << 338 << int16Bytes(99) << QString()
                                 << QStringLiteral("ColumnOrder") << 99;
    QTest::newRow("an order 12") << 338 << int16Bytes(12) << QString()
                                 << QStringLiteral("ColumnOrder") << 12;
}

void TestSettingsRecord::outOfRangeValues()
{
    QFETCH(int, offset);
    QFETCH(QByteArray, value);
    QFETCH(QString, fault);
    QFETCH(QString, check);
    QFETCH(int, expected);

    // The rest of the record is valid, so any fault has to come from the one patched field.
    const SettingsDecode read =
        decodeSettingsRecord(withField(fullRecordBytes(), offset, value), consoleDefaults());
    QVERIFY(read.present);
    if (fault.isEmpty()) {
        QVERIFY(read.faults.isEmpty());
    } else {
        QCOMPARE(read.faults.size(), 1);
        QCOMPARE(read.faults.first().field, fault);
        QVERIFY(read.defaulted(check));
    }
    const SettingsRecord &r = read.record;
    const QHash<QString, int> values = {
        {QStringLiteral("StudioGroup"), r.StudioGroup},
        {QStringLiteral("FormHeight"), r.FormHeight},
        {QStringLiteral("FormWidth"), r.FormWidth},
        {QStringLiteral("WindowState"), r.WindowState},
        {QStringLiteral("ServerPort"), r.ServerPort},
        {QStringLiteral("FontSize"), r.FontSize},
        {QStringLiteral("ColumnShown"), r.ColumnShown[0]},
        {QStringLiteral("ColumnWidth"), r.ColumnWidth[0]},
        {QStringLiteral("ColumnOrder"), r.ColumnOrder[0]},
    };
    // A name missing from the table above would read as 0, so a new row needs its field listed
    // there, above all when 0 is what it expects.
    QCOMPARE(values.value(check), expected);
    if (!fault.isEmpty() && fault.startsWith(QLatin1String("Column"))) {
        // The first elements are equal in the file and in the defaults, so they cannot prove the
        // reset. The full arrays can: the second width must be 1700 and no longer 1200.
        QCOMPARE(r.ColumnShown, consoleDefaults().ColumnShown);
        QCOMPARE(r.ColumnWidth, consoleDefaults().ColumnWidth);
        QCOMPARE(r.ColumnOrder, consoleDefaults().ColumnOrder);
    }
    // The other fields keep what the file holds.
    QCOMPARE(r.UserName, QByteArray("bob"));
    QCOMPARE(r.Warning1, qint16(45));
}

void TestSettingsRecord::damagedFileIsKeptBeforeItsFirstOverwrite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(FileName);
    // Out of range, and with an older console's scrambled password in it.
    const QByteArray damaged = withField(withField(fullRecordBytes(), 543, int16Bytes(7)), 454,
                                         oldPasswordField("secret"));
    writeFile(path, damaged);

    SettingsFile file(path);
    const SettingsFile::Read read = file.load(consoleDefaults());
    QVERIFY(file.damaged());
    // Loading notices the damage but makes no copy and changes nothing; that waits for the first
    // save.
    QVERIFY(!QFile::exists(file.damagedCopyPath()));
    QCOMPARE(readFile(path), damaged);

    SettingsRecord saved = read.decode.record;
    saved.WindowState = 1;
    file.save(saved);
    QCOMPARE(readFile(path), encodeSettingsRecord(saved));
    // The copy keeps the damaged bytes, all but the password.
    QCOMPARE(readFile(file.damagedCopyPath()), withField(damaged, 454, QByteArray(15, ' ')));
    // A successful save ends the damaged state, and this is what keeps the next save from making
    // another copy.
    QVERIFY(!file.damaged());

    // The next save does not touch the copy again.
    writeFile(file.damagedCopyPath(), "older");
    // The copy now holds a marker text, so a second copy made by this save would be noticed.
    saved.WindowState = 0;
    file.save(saved);
    QCOMPARE(readFile(file.damagedCopyPath()), QByteArray("older"));
    QCOMPARE(readFile(path), encodeSettingsRecord(saved));
}

void TestSettingsRecord::oldPasswordMovesToTheKeyring()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(FileName);
    const QByteArray old = withField(fullRecordBytes(), 454, oldPasswordField("secret"));
    writeFile(path, old);

    SettingsFile file(path);
    const SettingsFile::Read read = file.load(consoleDefaults());
    // A password left by an older console is not damage, so the file may be rewritten once the
    // password is stored.
    QVERIFY(read.intact());
    // The decoder hands the field over still scrambled; moveOldPassword() is what turns it back
    // into plain text.
    QCOMPARE(read.decode.record.Password, oldPasswordField("secret"));

    MemoryKeyring keyring;
    std::optional<OldPasswordMove> move;
    // The answer may come later from the event loop, so the test waits for it. The callback writes
    // to a local by reference, which therefore has to live until the answer is in.
    moveOldPassword(file, read, keyring, [&](const OldPasswordMove &m) { move = m; });
    QTRY_VERIFY(move.has_value());
    QVERIFY(move->stored);
    QVERIFY(move->rewritten);
    QCOMPARE(move->password.value_or("(none)"), QByteArray("secret"));
    // The keyring entry is found by the record's user name and by host and port joined with a
    // colon.
    QCOMPARE(keyring.storedPassword(QStringLiteral("bob"), QStringLiteral("studio-server:2001")),
             QStringLiteral("secret"));
    QCOMPARE(keyring.count(), 1);
    // The file is rewritten with only the password field blanked.
    QCOMPARE(readFile(path), withField(old, 454, QByteArray(15, ' ')));
    // The same bytes as a record that never had a password, so no trace of the old one remains.
    QCOMPARE(readFile(path), fullRecordBytes());
}

void TestSettingsRecord::oldPasswordLengths_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("found");
    QTest::newRow("14 characters come back whole")
        << QByteArray("abcdefghijklmn") << QByteArray("abcdefghijklmn");
    // "abcdefghijklmno" comes back without its o, because the 15-byte field cannot carry the last
    // character.
    QTest::newRow("15 lose the last")
        << QByteArray("abcdefghijklmno") << QByteArray("abcdefghijklmn");
    QTest::newRow("one") << QByteArray("x") << QByteArray("x");
    // Any character the scrambler takes: up to 255 less its key.
    QTest::newRow("high single-byte characters")
        << QByteArray("R\xc0n\xc9") << QByteArray("R\xc0n\xc9");
}

void TestSettingsRecord::oldPasswordLengths()
{
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, found);
    const QByteArray record = withField(fullRecordBytes(), 454, oldPasswordField(password));
    const OldPassword old = takeOldPassword(record);
    QCOMPARE(old.password.value_or("(none)"), found);
    // The second result is the record with the field blanked and every other byte unchanged, ready
    // to be written back.
    QCOMPARE(old.blankedRecord, fullRecordBytes());
}

void TestSettingsRecord::oldPasswordStaysWhenTheKeyringRefuses()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(FileName);
    const QByteArray old = withField(fullRecordBytes(), 454, oldPasswordField("secret"));
    writeFile(path, old);
    SettingsFile file(path);
    const SettingsFile::Read read = file.load();

    MemoryKeyring keyring;
    keyring.setFailure(QStringLiteral("The store is locked."));
    std::optional<OldPasswordMove> move;
    moveOldPassword(file, read, keyring, [&](const OldPasswordMove &m) { move = m; });
    QTRY_VERIFY(move.has_value());
    QVERIFY(!move->stored);
    // The file is rewritten after the keyring has accepted the password and not before; otherwise
    // a refusal would lose it.
    QVERIFY(!move->rewritten);
    QCOMPARE(move->error, QStringLiteral("The store is locked."));
    // The caller still has the password for this run, and the file still holds it.
    QCOMPARE(move->password.value_or("(none)"), QByteArray("secret"));
    QCOMPARE(readFile(path), old);

    // A store that never answers: the move ends with the time-out, the file as it was.
    keyring.setFailure(QString());
    keyring.setSilent(true);
    // 200 milliseconds are far below the 20 seconds the test waits, so the time-out itself must
    // end the move.
    keyring.setTimeout(200);
    // Cleared so that the wait below sees the second answer and not the one left from the refusal.
    move.reset();
    moveOldPassword(file, read, keyring, [&](const OldPasswordMove &m) { move = m; });
    QTRY_VERIFY_WITH_TIMEOUT(move.has_value(), 20000);
    QVERIFY(!move->stored);
    QCOMPARE(readFile(path), old);
}

void TestSettingsRecord::oldPasswordInADamagedFileLeavesTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(FileName);
    // Group 300 is out of range, which makes the file damaged while user name, host and port still
    // read correctly.
    const QByteArray old = withField(withField(fullRecordBytes(), 258, int16Bytes(300)), 454,
                                     oldPasswordField("secret"));
    writeFile(path, old);
    SettingsFile file(path);
    const SettingsFile::Read read = file.load();
    QVERIFY(!read.intact());

    MemoryKeyring keyring;
    std::optional<OldPasswordMove> move;
    moveOldPassword(file, read, keyring, [&](const OldPasswordMove &m) { move = m; });
    QTRY_VERIFY(move.has_value());
    QVERIFY(move->stored);
    // The password is stored, but a damaged file is not rewritten here, so its bytes are still
    // complete when a later save copies them.
    QVERIFY(!move->rewritten);
    QCOMPARE(keyring.storedPassword(QStringLiteral("bob"), QStringLiteral("studio-server:2001")),
             QStringLiteral("secret"));
    QCOMPARE(readFile(path), old);
}

void TestSettingsRecord::blankPasswordAsksNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(FileName);
    writeFile(path, fullRecordBytes());
    SettingsFile file(path);
    const SettingsFile::Read read = file.load();

    MemoryKeyring keyring;
    std::optional<OldPasswordMove> move;
    moveOldPassword(file, read, keyring, [&](const OldPasswordMove &m) { move = m; });
    // Checked without waiting: with nothing to move, the callback has already run when
    // moveOldPassword() returns.
    QVERIFY(move.has_value());
    QVERIFY(!move->password);
    QCOMPARE(keyring.requests(), 0);
    QCOMPARE(readFile(path), fullRecordBytes());
}

void TestSettingsRecord::writeReplacesTheWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(FileName);
    // The old content has the record's length and no blanks or zeros, so any byte left over from
    // it would show.
    writeFile(path, QByteArray(553, 'x'));
    SettingsFile file(path);
    file.save(fullRecord());
    QCOMPARE(readFile(path), fullRecordBytes());
    // Hidden files are listed too, so a leftover temporary file would be found. There is no
    // damaged copy either, as this file was never loaded.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{FileName});

    // A record of the wrong length is refused before anything is written.
    QVERIFY_THROWS_EXCEPTION(PlatformError, file.saveBytes(QByteArray(552, ' ')));
    QCOMPARE(readFile(path), fullRecordBytes());
}

void TestSettingsRecord::failedWriteLeavesTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(FileName);
    const QByteArray old = fullRecordBytes();
    writeFile(path, old);
    SettingsFile file(path);
    SettingsRecord changed = fullRecord();
    changed.UserName = "alice";
    {
        // The disk takes only 100 bytes of any file: the new record cannot be written whole.
        FileSizeLimit limit(100);
        // Without an active limit the save would succeed and the test would say nothing about a
        // full disk.
        QVERIFY(limit.active());
        QVERIFY_THROWS_EXCEPTION(PlatformError, file.save(changed));
    }
    QCOMPARE(readFile(path), old);
    // The failed attempt must not leave a partly written file beside the old one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{FileName});

    // The limit ended with the block above, and the same SettingsFile object can save again after
    // the failure.
    file.save(changed);
    QCOMPARE(readFile(path), encodeSettingsRecord(changed));
}

void TestSettingsRecord::missingFolderFailsTheWrite()
{
    QTemporaryDir dir;
    SettingsFile file(dir.filePath(QStringLiteral("gone/Writ.inf")));
    QVERIFY_THROWS_EXCEPTION(PlatformError, file.save(fullRecord()));
    // Saving does not create the missing folder; the error is the whole result.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
}

// Runs without a GUI, but still with an application object, whose event loop the waits for the
// keyring need.
QTEST_GUILESS_MAIN(TestSettingsRecord)
#include "tst_settingsrecord.moc"
