// The pure parts of caller data and flash messages: the rows kept for a locked caller log, the
// caller-data text a console writes, what a caller-data box takes, the flash-message text and its
// colours, the trimming of a long conversation, and the hot list on real SQLite files.
#include "console/data/callerdatatext.h"
#include "console/data/callerlogbacklog.h"
#include "console/data/flashmessage.h"
#include "console/data/hotlist.h"
#include "console/data/backlogfile.h"
#include "console/data/pacedupdate.h"
#include "console/data/sendretry.h"
#include "console/lines/callerrecord.h"
#include "platform/database.h"
#include "platform/errors.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPalette>
#include <QTemporaryDir>
#include <QTest>

using Fields = std::array<QByteArray, 10>;
// addColumn and QFETCH carry values through QVariant, so the type has to be declared to Qt's
// meta-type system. The alias also keeps the comma of std::array<QByteArray, 10> out of the macro,
// which would otherwise read it as two arguments.
Q_DECLARE_METATYPE(Fields)

class DataCodecsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls the private slots as tests in the order declared. A slot whose name ends in
    // _data is not a test itself: it fills the table for the slot of the same name, which then
    // runs once per row. Renaming one of a pair without the other leaves the test without its
    // rows.
    void callerDataText_data();
    void callerDataText();
    void recordFieldsGoInFieldOrder();
    void callerDataPacket();
    void boxText_data();
    void boxText();
    void flashText();
    void flashData_data();
    void flashData();
    void dropOldestLines_data();
    void dropOldestLines();
    void flashBoxRoom_data();
    void flashBoxRoom();
    void colours_data();
    void colours();
    void hotList();
    void hotListRefusesOtherFiles();
    void sendRetries();
    void pacedUpdates();
    void backlogPass_data();
    void backlogPass();
    void backlogFollowsTheChosenLog();
    void keptCallsFileRoundTripsEveryByte();
};

// The text is the identity and then ten fields in index order, with code 2 after the identity and
// after every field, so 1 + 10 = 11 separators. An empty field still gets its separator, because a
// field is known by its position alone.
void DataCodecsTest::callerDataText_data()
{
    QTest::addColumn<QByteArray>("identity");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<QByteArray>("text");

    Fields nameCityGender;
    nameCityGender[0] = "N";
    nameCityGender[2] = "C";
    nameCityGender[7] = "Female";
    // Index 0 is the name, 2 the city and 7 the gender. The expected literal is split before "C"
    // and "Female" because C and F are hexadecimal digits: "\x02C" in one piece would be read as a
    // single longer escape.
    QTest::newRow("name, city, gender") << QByteArray(" 1234") << nameCityGender
                                        << QByteArray("1234\x02N\x02\x02"
                                                      "C\x02\x02\x02\x02\x02"
                                                      "Female\x02\x02\x02");
    QTest::newRow("all empty: the identity and eleven separators")
        << QByteArray("77") << Fields{}
        << QByteArray("77\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02");
    Fields padded;
    padded[6] = "WXYZ-FM-10";
    // The length is given so that the two bytes 0 become part of the value. Built from the plain
    // literal, the array would end at the first of them and the row would test nothing about
    // padding.
    padded[7] = QByteArray("Male\0\0", 6);
    // A value of 100 characters, 2 + 1 + 2 + 95, of which just the "x" may be left.
    padded[9] = "  x  " + QByteArray(95, ' ');
    padded[8] = "  two  words  ";
    QTest::newRow("blanks and bytes 0 at both ends go, inside blanks stay")
        << QByteArray(QByteArray(" 9\0", 3)) << padded
        << QByteArray("9\x02\x02\x02\x02\x02\x02\x02WXYZ-FM-10\x02Male\x02two  words\x02x\x02");
    // A code 2 inside a field would add a separator and move the later fields along by one, so it
    // has to go, as do 3, 5 and line breaks. The characters on both sides close up: "Ann" and
    // "Smith" become "AnnSmith", with no blank put in.
    Fields separators;
    separators[0] = "Ann\x02Smith";
    separators[2] = "Leeds\x05\x05";
    separators[8] = "a\r\nb\x03";
    QTest::newRow("codes below 32 never reach the text")
        << QByteArray("5") << separators
        << QByteArray("5\x02"
                      "AnnSmith\x02\x02Leeds\x02\x02\x02\x02\x02\x02"
                      "ab\x02\x02");
}

void DataCodecsTest::callerDataText()
{
    QFETCH(QByteArray, identity);
    QFETCH(Fields, fields);
    QFETCH(QByteArray, text);
    QCOMPARE(BuildCallerDataString(identity, fields), text);
    // Checked apart from the text itself: whatever the fields hold, the number of separators stays
    // 11.
    QCOMPARE(text.count('\x02'), 11);
}

// CallerFieldsOf turns a record into the ten-field array that BuildCallerDataString takes. Each
// member gets a different value here, so two fields that changed places would show in the result.
void DataCodecsTest::recordFieldsGoInFieldOrder()
{
    CallerRecordData r;
    r.Name = "Ann";
    r.Street = "1 High St";
    r.City = "Leeds";
    r.State = "WY";
    r.ZipCode = "LS1";
    r.PhoneNumber = "555";
    // Twelve characters are set and the expected text has ten, "WXYZ-FM-10".
    r.setStation("WXYZ-FM-1000");
    r.setGender("Female");
    r.Comments = "first time";
    r.setUser("fan");
    QCOMPARE(BuildCallerDataString("id", CallerFieldsOf(r)), QByteArray("id\x02"
                                                                        "Ann\x02"
                                                                        "1 High St\x02"
                                                                        "Leeds\x02"
                                                                        "WY\x02"
                                                                        "LS1\x02"
                                                                        "555\x02"
                                                                        "WXYZ-FM-10\x02"
                                                                        "Female\x02"
                                                                        "first time\x02"
                                                                        "fan\x02"));
    // A record never written: its fixed fields of bytes 0 go out empty.
    QCOMPARE(BuildCallerDataString("id", CallerFieldsOf(CallerRecordData{})),
             QByteArray("id\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02"));
}

// Pins the packet byte by byte. The arguments 2, 1 and 3 appear in the header as 02, 01 and 03
// with ff bytes between, and the last two header bytes are the data length, high byte first.
void DataCodecsTest::callerDataPacket()
{
    // 13 bytes: "7", a separator, "A" and ten more separators. That is the 00 0d at the end of the
    // header, and being odd it brings in the pad byte ff before the closing 05 05.
    const QByteArray text = "7\x02"
                            "A\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02";
    const CommandPacket p = CallerDataPostPacket(2, 1, 3, text);
    // Odd length: the pad byte follows the data.
    QCOMPARE(BuildPacket(p), QByteArray("\x04\x04\x06\x02\x01\xff\x03\xff\x00\x0d", 10) + text +
                                 QByteArray("\xff\x05\x05"));
    // The first argument has one byte in the packet. 256 does not fit, and it must throw, as
    // wrapping round would send the data out under 0.
    QVERIFY_THROWS_EXCEPTION(PlatformError, CallerDataPostPacket(256, 1, 0, text));
}

// Each row gives what was typed or pasted, the most characters the field holds, and what the box
// keeps of it. Characters that cannot be sent are dropped with nothing in their place.
void DataCodecsTest::boxText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("kept");
    QTest::newRow("plain") << QStringLiteral("Ann") << 30 << QStringLiteral("Ann");
    QTest::newRow("pasted separator")
        << QStringLiteral("Ann\x02Smith") << 30 << QStringLiteral("AnnSmith");
    QTest::newRow("line breaks and tabs")
        << QStringLiteral("a\r\n\tb") << 30 << QStringLiteral("ab");
    // The accented letter, the euro sign and the curly quotes all have a code in Windows-1252, so
    // they stay although they are outside ASCII.
    QTest::newRow("Windows-1252 kept")
        << QStringLiteral("Café €5 “ok”") << 30 << QStringLiteral("Café €5 “ok”");
    // The emoji is two QChars in a QString and both must go. The blanks on its two sides remain,
    // which is why the expected text has two in a row, and no question mark stands in for the lost
    // characters.
    QTest::newRow("outside Windows-1252 dropped")
        << QStringLiteral("Ann 😀 Ωmega") << 30 << QStringLiteral("Ann  mega");
    QTest::newRow("cut to the log size")
        << QStringLiteral("WXYZ-FM-1000") << 10 << QStringLiteral("WXYZ-FM-10");
}

void DataCodecsTest::boxText()
{
    QFETCH(QString, typed);
    QFETCH(int, size);
    QFETCH(QString, kept);
    QCOMPARE(CallerBoxText(typed, size), kept);
}

// Unlike a caller-data box, flash text keeps its line breaks, since a conversation has several
// lines. Codes 2, 3 and 5 and the tab are still removed.
void DataCodecsTest::flashText()
{
    QCOMPARE(FlashText("a\x02"
                       "b\x03"
                       "c\x05\x05"
                       "d\r\ne\tf"),
             QByteArray("abcd\r\nef"));
    // Code 3 divides the name from the text. A name that brings its own code 3 must lose it, or
    // the receiver would split the message in the wrong place: "Pat\x03" gives one divider here,
    // not two.
    QCOMPARE(FlashMessageString("Pat\x03", "Pat> Studio 2 now"), QByteArray("Pat\x03"
                                                                            "Pat> Studio 2 now"));
    // Without a name the divider is still written, so the text is found in the same way.
    QCOMPARE(FlashMessageString({}, "> "), QByteArray("\x03> "));
}

// The data is the background, code 2, the text colour, code 2, then the message. Colours go out as
// signed decimal numbers: the window-text colour 0x80000008 is -2147483648 + 8 = -2147483640.
void DataCodecsTest::flashData_data()
{
    QTest::addColumn<qint32>("back");
    QTest::addColumn<qint32>("fore");
    QTest::addColumn<QByteArray>("data");
    const QByteArray m = "Pat\x03Pat> hi";
    QTest::newRow("white on window text")
        << ColourWhite << ColourWindowText << QByteArray("16777215\x02-2147483640\x02") + m;
    QTest::newRow("urgent") << ColourRed << ColourWindowText
                            << QByteArray("255\x02-2147483640\x02") + m;
    // 12632256 is 0xC0C0C0, an even grey. The literal is split before "0" because a 0 straight
    // after \x02 would be taken as part of the escape.
    QTest::newRow("black on grey") << qint32(12632256) << qint32(0)
                                   << QByteArray("12632256\x02"
                                                 "0\x02") +
                                          m;
}

void DataCodecsTest::flashData()
{
    QFETCH(qint32, back);
    QFETCH(qint32, fore);
    QFETCH(QByteArray, data);
    QCOMPARE(FlashMessageData(back, fore, "Pat\x03Pat> hi"), data);
    // The packet carries the data unchanged in its buffer. The 2 passed in arrives as the group,
    // the 7 as the console, and the line, AltInfo and bank fields hold 255.
    const CommandPacket p = FlashMessagePostPacket(2, 7, data);
    QCOMPARE(p.CMD, quint8(7));
    QCOMPARE(p.LineNo, quint8(255));
    QCOMPARE(p.GroupNo, quint8(2));
    QCOMPARE(p.AltInfo, quint8(255));
    QCOMPARE(p.Console, quint8(7));
    QCOMPARE(p.Bank, quint8(255));
    QCOMPARE(p.Buffer, data);
}

// Whole lines go from the front until the rest fits the room, a line break counting as two bytes.
// The newest line is cut only when it does not fit by itself.
void DataCodecsTest::dropOldestLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("room");
    QTest::addColumn<QByteArray>("kept");
    // Four bytes in a room of four: text that fills the room exactly is left alone.
    QTest::newRow("fits") << QByteArray("a\r\nb") << 4 << QByteArray("a\r\nb");
    // The text is 3 + 2 + 3 + 2 + 7 = 17 bytes. Dropping "one" with its line break takes 5 and
    // leaves 12, just the room given.
    QTest::newRow("oldest line goes")
        << QByteArray("one\r\ntwo\r\nBob> ok") << 12 << QByteArray("two\r\nBob> ok");
    QTest::newRow("down to the newest")
        << QByteArray("one\r\ntwo\r\nBob> ok") << 7 << QByteArray("Bob> ok");
    // "Bob> ok" has 7 bytes for a room of 4, so its last four are kept. The end of the newest line
    // is worth more to the reader than its start.
    QTest::newRow("newest cut at its start")
        << QByteArray("one\r\nBob> ok") << 4 << QByteArray("> ok");
    QTest::newRow("no room") << QByteArray("x") << 0 << QByteArray();
}

void DataCodecsTest::dropOldestLines()
{
    QFETCH(QByteArray, text);
    QFETCH(int, room);
    QFETCH(QByteArray, kept);
    QCOMPARE(DropOldestLines(text, room), kept);
    // A conversation trimmed to the room left by the name and colours fills one packet.
    const QByteArray name = "Bob";
    // The room for all text after the name's divider: 32767 less 21 for the colours with their
    // separators, 3 for "Bob" and 1 for code 3, so 32742.
    const int whole = FlashTextRoom(ColourWhite, ColourWindowText, name);
    // 40002 bytes in two lines. The first line goes with its break and the second fits as it is,
    // so trimming stops at 20000 although more room is left.
    const QByteArray big = QByteArray(20000, 'a') + "\r\n" + QByteArray(20000, 'b');
    const QByteArray fitted = DropOldestLines(big, whole);
    QCOMPARE(fitted, QByteArray(20000, 'b'));
    // One line without a break, longer than the room, so it is cut to exactly the room. The
    // finished data then has to come out at MaxBufferSize: a byte more would not fit the packet, a
    // byte less would waste room.
    const QByteArray huge(40000, 'c');
    QCOMPARE(FlashMessageData(ColourWhite, ColourWindowText,
                              FlashMessageString(name, DropOldestLines(huge, whole)))
                 .size(),
             qsizetype(MaxBufferSize));
}

// How many characters a user may type. Each message starts with the sender's name and "> ", so the
// name counts twice: "Pat" takes 3 + 1 + 3 = 7 bytes and the "> " 2 more. The colours count by
// their digits: white with window text is 9 + 12 = 21, red 4 + 12 = 16.
void DataCodecsTest::flashBoxRoom_data()
{
    QTest::addColumn<qint32>("back");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("room");
    // 32767 less both colours with their two separators, the name, code 3, the name and "> ".
    QTest::newRow("white, no name") << ColourWhite << QByteArray() << 32767 - 21 - 1 - 2;
    QTest::newRow("white, Pat") << ColourWhite << QByteArray("Pat") << 32767 - 21 - 7 - 2;
    QTest::newRow("red, Pat") << ColourRed << QByteArray("Pat") << 32767 - 16 - 7 - 2;
    // The name alone would need 40001 bytes. The room must come back as 0, not as a negative
    // number that a caller might use as a length.
    QTest::newRow("a name past the packet") << ColourWhite << QByteArray(20000, 'n') << 0;
}

void DataCodecsTest::flashBoxRoom()
{
    QFETCH(qint32, back);
    QFETCH(QByteArray, name);
    QFETCH(int, room);
    QCOMPARE(FlashBoxRoom(back, ColourWindowText, name), room);
    // A box of that many characters makes a packet full to its last byte.
    if (room > 0)
        QCOMPARE(FlashMessageData(back, ColourWindowText,
                                  FlashMessageString(name, name + "> " + QByteArray(room, 'x')))
                     .size(),
                 qsizetype(MaxBufferSize));
}

// A plain colour has red in the low byte, then green, then blue. A system colour has the top bit
// set and an index below it, and takes its colour from the palette. The column is 64 bits wide so
// that values outside 32 bits can be tried as well.
void DataCodecsTest::colours_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QColor>("colour");
    // The expected system colours are read from the running application's palette, as they differ
    // between desktops and themes.
    const QPalette p = QGuiApplication::palette();
    QTest::newRow("red in the low byte") << qint64(255) << true << QColor(255, 0, 0);
    QTest::newRow("white") << qint64(16777215) << true << QColor(255, 255, 255);
    // 4210688 is 0x404000: red 0x00 in the low byte, then green 0x40 and blue 0x40.
    QTest::newRow("blue 64, green 64") << qint64(4210688) << true << QColor(0, 64, 64);
    // The cast to qint32 first makes the value negative, -2147483640, the form in which a colour
    // stands in a flash message. Going straight to 64 bits would give 2147483656, a different
    // number.
    QTest::newRow("window text") << qint64(qint32(0x80000008u)) << true
                                 << p.color(QPalette::Active, QPalette::Text);
    QTest::newRow("window background")
        << qint64(qint32(0x80000005u)) << true << p.color(QPalette::Active, QPalette::Base);
    QTest::newRow("button face") << qint64(qint32(0x8000000Fu)) << true
                                 << p.color(QPalette::Active, QPalette::Button);
    // 16777216 is 0x1000000, one more than white and the first value that no longer fits three
    // colour bytes.
    QTest::newRow("past 24 bits") << qint64(16777216) << false << QColor();
    QTest::newRow("no such system colour") << qint64(qint32(0x80000063u)) << false << QColor();
    QTest::newRow("negative, not a system colour") << qint64(-1) << false << QColor();
    QTest::newRow("below 32 bits") << qint64(-3000000000LL) << false << QColor();
}

// An unusable value gives an empty optional, so the colour column is compared only for valid rows;
// the others hold a default QColor as a filler.
void DataCodecsTest::colours()
{
    QFETCH(qint64, value);
    QFETCH(bool, valid);
    QFETCH(QColor, colour);
    const std::optional<QColor> got = PlatformColour(value);
    QCOMPARE(got.has_value(), valid);
    if (valid)
        QCOMPARE(*got, colour);
}

// Add returns the message as stored, trimmed and cut, so the caller can show what is really in the
// list. Later steps build on the rows left by earlier ones, so their order matters.
void DataCodecsTest::hotList()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stock.qdb"));
    HotList::Create(path);
    HotList::Check(path);
    HotList list(path);
    QCOMPARE(list.Messages(), QStringList{});
    QCOMPARE(list.Add(QStringLiteral("  hi  ")), QStringLiteral("hi"));
    // 300 characters: the first 254, then trimmed.
    const QString long300 = QString(252, u'x') + QStringLiteral("     ") + QString(43, u'y');
    QCOMPARE(list.Add(long300), QString(252, u'x'));
    QCOMPARE(list.Add(QStringLiteral("twice")), QStringLiteral("twice"));
    QCOMPARE(list.Add(QStringLiteral("other")), QStringLiteral("other"));
    QCOMPARE(list.Add(QStringLiteral("twice ")), QStringLiteral("twice"));
    QCOMPARE(list.Add(QString()), QString());
    // Messages come back in the order added. Equal messages are kept as separate rows, and an
    // empty one is a row too.
    QCOMPARE(list.Messages(),
             (QStringList{QStringLiteral("hi"), QString(252, u'x'), QStringLiteral("twice"),
                          QStringLiteral("other"), QStringLiteral("twice"), QString()}));
    // Remove takes the first of two equal rows; case counts; nothing selected takes the empty.
    QVERIFY(list.Remove(QStringLiteral(" twice")));
    QVERIFY(!list.Remove(QStringLiteral("OTHER")));
    QVERIFY(list.Remove(QString()));
    QCOMPARE(list.Messages(), (QStringList{QStringLiteral("hi"), QString(252, u'x'),
                                           QStringLiteral("other"), QStringLiteral("twice")}));
    // The table as declared.
    Database db = Database::open(path);
    const QList<Column> columns = db.columns(QStringLiteral("Messages"));
    QCOMPARE(columns.size(), 1);
    QCOMPARE(columns[0].name, QStringLiteral("Message"));
    // The declared width is the length at which Add cuts.
    QCOMPARE(columns[0].maxChars, 254);
    // A second creation is refused and leaves the list as it was.
    QVERIFY_THROWS_EXCEPTION(PlatformError, HotList::Create(path));
    QCOMPARE(list.Messages().size(), 4);
    // A read gives at most its limit, says whether there are more, and cuts each message
    // to what one packet could carry.
    {
        // Written straight into the table to get past the cut in Add; SQLite does not enforce a
        // declared text length. This is how a row longer than ReadLength can be there to read.
        const Database writer = Database::open(path);
        writer.exec(QStringLiteral("INSERT INTO Messages (Message) VALUES (?)"),
                    {QString(HotList::ReadLength + 10, u'z')});
    }
    bool more = false;
    QCOMPARE(list.Messages(2, &more), (QStringList{QStringLiteral("hi"), QString(252, u'x')}));
    QVERIFY(more);
    // Five rows and a limit of five: reaching the limit exactly does not count as having more. The
    // flag was left true by the read before, so this read must set it back to false.
    const QStringList all = list.Messages(5, &more);
    QVERIFY(!more);
    QCOMPARE(all.size(), 5);
    QCOMPARE(all.last(), QString(HotList::ReadLength, u'z'));
}

// Three kinds of wrong file: none at all, one that is not a database, and a database without the
// Messages table. Both checking and adding have to throw, and neither may create the file.
void DataCodecsTest::hotListRefusesOtherFiles()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("gone.qdb"));
    // Caught by hand because the error code matters here, not just the type. QFAIL ends the test
    // if Check returns normally.
    try {
        HotList::Check(missing);
        QFAIL("a missing file passed");
    } catch (const PlatformError &e) {
        QCOMPARE(e.code(), ErrorCode::FileNotFound);
    }
    // SQLite by default creates a file that it is asked to open and does not find, so a refusal
    // has to be shown to leave nothing behind.
    QVERIFY(!QFile::exists(missing));
    QVERIFY_THROWS_EXCEPTION(PlatformError, HotList(missing).Add(QStringLiteral("x")));
    QVERIFY(!QFile::exists(missing));

    const QString text = dir.filePath(QStringLiteral("notes.qdb"));
    QFile f(text);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("just some notes\n");
    f.close();
    QVERIFY_THROWS_EXCEPTION(PlatformError, HotList::Check(text));

    // A sound database with a different table. It is made in a block of its own so that the handle
    // is gone before the file is checked.
    const QString other = dir.filePath(QStringLiteral("other.qdb"));
    {
        Database db = Database::create(other);
        db.createTable(QStringLiteral("Songs"),
                       {FieldDef{QStringLiteral("Title"), FieldType::Text, 50}});
    }
    QVERIFY_THROWS_EXCEPTION(PlatformError, HotList::Check(other));
    QVERIFY_THROWS_EXCEPTION(PlatformError, HotList(other).Add(QStringLiteral("x")));
}

// run calls the step until it stops throwing and returns true, or returns false once the retries
// are used up. The count belongs to the SendRetry object, not to a single run.
void DataCodecsTest::sendRetries()
{
    // A step that fails three times: retried, then done.
    int calls = 0;
    SendRetry three("Test_Send");
    // Calls 1 to 3 throw and call 4 succeeds, which uses three of the 21 retries.
    QVERIFY(three.run([&] {
        if (++calls <= 3)
            throw PlatformError(ErrorCode::Generic, QStringLiteral("busy"));
    }));
    QCOMPARE(calls, 4);
    // One count for every step of a press: the first step's retries count for the second.
    int second = 0;
    // A plain std::runtime_error is retried and counted just like a PlatformError.
    QVERIFY(!three.run([&] {
        ++second;
        throw std::runtime_error("down");
    }));
    // 18 retries are left after the first step. With the first try, which is not a retry, that
    // makes 19 calls.
    QCOMPARE(second, 21 - 3 + 1);
    // A step that always fails: 21 retries, then it gives up.
    calls = 0;
    SendRetry always("Test_Send");
    QVERIFY(!always.run([&] {
        ++calls;
        throw PlatformError(ErrorCode::Generic, QStringLiteral("down"));
    }));
    QCOMPARE(calls, 22);
    // The socket that is not connected is never retried.
    calls = 0;
    SendRetry closed("Test_Send");
    // This error leaves run as an exception instead of a false result, so the caller can tell a
    // missing connection from a step that kept failing.
    try {
        closed.run([&] {
            ++calls;
            throw PlatformError(ErrorCode::SocketNotConnected);
        });
        QFAIL("the unconnected socket was not reported");
    } catch (const PlatformError &e) {
        QCOMPARE(e.code(), ErrorCode::SocketNotConnected);
    }
    QCOMPARE(calls, 1);
}

// post runs an update at once or keeps it for the end of the interval, here 100 ms. A kept update
// is replaced by the next one posted, so updates must carry the full state, not a change to it.
void DataCodecsTest::pacedUpdates()
{
    QObject owner;
    PacedUpdate pace(100, &owner);
    QStringList ran;
    // The first runs at once; the next ones within the interval wait, and only the newest runs
    // when it ends.
    pace.post([&] { ran << QStringLiteral("a"); });
    QCOMPARE(ran, QStringList{QStringLiteral("a")});
    pace.post([&] { ran << QStringLiteral("b"); });
    pace.post([&] { ran << QStringLiteral("c"); });
    QVERIFY(pace.hasPending());
    // No events have been handled since the first post, so a kept update cannot have run yet.
    QCOMPARE(ran.size(), 1);
    // QTRY_COMPARE handles events while it waits, which lets the interval end. "b" was replaced by
    // "c" and does not appear.
    QTRY_COMPARE(ran, (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    QVERIFY(!pace.hasPending());
    // A reader that needs the newest runs the kept one at once.
    pace.post([&] { ran << QStringLiteral("d"); });
    // "d" has to wait although "c" has only just run: a kept update that runs at the end of an
    // interval starts a new one.
    QVERIFY(pace.hasPending());
    pace.flush();
    QCOMPARE(ran.last(), QStringLiteral("d"));
    QVERIFY(!pace.hasPending());
    // Once an interval has passed without one, the next runs at once again.
    QTRY_VERIFY(!pace.pacing());
    pace.post([&] { ran << QStringLiteral("e"); });
    QCOMPARE(ran.last(), QStringLiteral("e"));
}

// One pass over rows kept for caller logs that could not take them, with a writer that answers
// by log: "w" writes, "l" is still locked, "f" finds the disk still full, "m" finds the file
// missing, "o" finds it read-only, "r" refuses it for another reason. Rows are named "<log><n>";
// `tried` lists the rows the writer saw, `left` the rows kept for the next pass, each log with the
// reason of its last try.
void DataCodecsTest::backlogPass_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("answers"); // per log a, b: its answer
    QTest::addColumn<QStringList>("tried");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("written");
    // Three rows of one log. After the first one fails, the rest of that log is not tried in this
    // pass: trying a2 could write it ahead of a1.
    const QStringList three = {"a1", "a2", "a3"};
    QTest::newRow("free: all written in order") << three << "ww" << three << QStringList{} << 3;
    QTest::newRow("locked: one try, all kept in order")
        << three << "lw" << QStringList{"a1"} << three << 0;
    QTest::newRow("full disk: one try, all kept in order")
        << three << "fw" << QStringList{"a1"} << three << 0;
    QTest::newRow("file gone while they wait: one try, all kept in order")
        << three << "mw" << QStringList{"a1"} << three << 0;
    QTest::newRow("read-only: one try, all kept in order")
        << three << "ow" << QStringList{"a1"} << three << 0;
    QTest::newRow("refused otherwise: one try, all kept in order")
        << three << "rw" << QStringList{"a1"} << three << 0;
    // a1 fails, so a2 is passed over untried, while b1 and b2 are written. Two rows are written
    // and a1 and a2 stay.
    QTest::newRow("another log goes on past a locked one")
        << QStringList{"a1", "b1", "a2", "b2"} << "lw" << QStringList{"a1", "b1", "b2"}
        << QStringList{"a1", "a2"} << 2;
    // Each log is tried once and fails for its own reason. The rows stay interleaved as they were
    // kept, not grouped by log.
    QTest::newRow("two logs kept for two reasons")
        << QStringList{"a1", "b1", "a2", "b2"} << "mf" << QStringList{"a1", "b1"}
        << QStringList{"a1", "b1", "a2", "b2"} << 0;
}

// The first flush uses the answers of the table row; the second accepts everything and so reads
// out what was left, and in which order.
void DataCodecsTest::backlogPass()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, answers);
    QFETCH(QStringList, tried);
    QFETCH(QStringList, left);
    QFETCH(int, written);
    using Failure = CallerLog::Failure;
    const QHash<QChar, Failure> failures = {{u'w', Failure::None},     {u'l', Failure::Locked},
                                            {u'f', Failure::DiskFull}, {u'm', Failure::Missing},
                                            {u'o', Failure::ReadOnly}, {u'r', Failure::Refused}};
    CallerLogBacklog backlog;
    for (const QString &row : rows) {
        CallerLogEntry entry;
        entry.CallerName = row.toLatin1();
        // The first letter of a row's name serves as the log's path. All rows start with the
        // reason Locked and the text "locked", so the later checks show that a failed try replaces
        // both.
        backlog.keep(row.left(1), entry, Failure::Locked, QStringLiteral("locked"));
    }
    QStringList seen;
    // The writer returns whether the row was written, and fills in the error text and the kind of
    // failure for the backlog to keep with that log.
    const CallerLogBacklog::Pass pass = backlog.flush(
        [&](const QString &path, const CallerLogEntry &entry, QString *error, Failure *failure) {
            seen << QString::fromLatin1(entry.CallerName);
            const QChar answer = answers.at(path == QLatin1String("a") ? 0 : 1);
            *failure = failures.value(answer);
            *error = QStringLiteral("no %1").arg(answer);
            return answer == u'w';
        });
    QCOMPARE(seen, tried);
    QCOMPARE(pass.written, written);
    QCOMPARE(pass.took.isEmpty(), written == 0);
    // Each log still waiting keeps its count and the reason its last try met.
    for (const CallerLogBacklog::Waiting &log : backlog.waitingLogs()) {
        const QChar answer = answers.at(log.path == QLatin1String("a") ? 0 : 1);
        // Row names start with their log's letter and have no other letters, so filtering by the
        // path counts just that log's rows.
        QCOMPARE(log.count, int(left.filter(log.path).size()));
        QCOMPARE(log.reason, failures.value(answer));
        QCOMPARE(log.error, QStringLiteral("no %1").arg(answer));
    }
    QStringList kept;
    backlog.flush([&](const QString &, const CallerLogEntry &entry, QString *, Failure *) {
        kept << QString::fromLatin1(entry.CallerName);
        return true;
    });
    QCOMPARE(kept, left);
    QVERIFY(backlog.isEmpty());
    QVERIFY(backlog.waitingLogs().isEmpty());
}

// The user chooses another log: the rows kept for a log that is gone or refuses them for good
// (no file, no caller log in it) go to it, in the order kept, rows kept by an earlier run before
// those of this one; rows whose log is only locked, full, unreadable or read-only for a moment
// stay with it.
void DataCodecsTest::backlogFollowsTheChosenLog()
{
    using Failure = CallerLog::Failure;
    const auto entry = [](const char *name) {
        CallerLogEntry e;
        e.CallerName = name;
        return e;
    };
    CallerLogBacklog backlog;
    // "a2" is kept before "a1" is restored below, so that the restored row has to move in front of
    // it.
    backlog.keep(QStringLiteral("a"), entry("a2"), Failure::Missing, QStringLiteral("gone"));
    backlog.keep(QStringLiteral("b"), entry("b1"), Failure::Locked, QStringLiteral("lock"));
    backlog.keep(QStringLiteral("d"), entry("d1"), Failure::Refused, QStringLiteral("no log"));
    backlog.keep(QStringLiteral("f"), entry("f1"), Failure::DiskFull, QStringLiteral("full"));
    backlog.keep(QStringLiteral("g"), entry("g1"), Failure::Unreadable, QStringLiteral("io"));
    backlog.keep(QStringLiteral("h"), entry("h1"), Failure::ReadOnly, QStringLiteral("ro"));
    backlog.restore({{QStringLiteral("a"), entry("a1")}}, Failure::Locked, QStringLiteral("x"));
    // Restoring passes Locked for the same log, but the reason met in this run, Missing, stays.
    // Otherwise the rows of "a" would look merely locked and would not move.
    QCOMPARE(backlog.waitingLogs().constFirst().reason, Failure::Missing);
    QVERIFY(backlog.moveAllTo(QStringLiteral("c")));
    // The first call has moved all that could move, so the second finds nothing and says so.
    QVERIFY(!backlog.moveAllTo(QStringLiteral("c")));
    // a1 and a2 from the missing log and d1 from the refusing one.
    QCOMPARE(backlog.waiting(QStringLiteral("c")), 3);
    QCOMPARE(backlog.waitingLogs().constFirst().path, QStringLiteral("c"));
    QCOMPARE(backlog.waitingLogs().constFirst().reason, Failure::Missing);
    QStringList written;
    backlog.flush([&](const QString &path, const CallerLogEntry &e, QString *, Failure *) {
        written << path + QLatin1Char(':') + QString::fromLatin1(e.CallerName);
        return true;
    });
    // Moving changes a row's log but not its place: d1 still comes after b1, though it now shares
    // a log with a1 and a2.
    QCOMPARE(written, (QStringList{"c:a1", "c:a2", "b:b1", "c:d1", "f:f1", "g:g1", "h:h1"}));
}

// The kept calls' file gives back every row as written, every byte of every field and the log
// of each, in order; a file that is not whole gives nothing and says so; none kept, no file.
void DataCodecsTest::keptCallsFileRoundTripsEveryByte()
{
    QTemporaryDir dir;
    BacklogFile kept;
    // The folder is claimed first; path() then names the file inside it, which is the one pathIn
    // gives for that folder.
    QVERIFY(kept.claim(dir.path()).problems.isEmpty());
    const QString file = kept.path();
    QCOMPARE(file, BacklogFile::pathIn(dir.path()));
    CallerLogEntry first;
    QByteArray every;
    for (int byte = 0; byte < 256; ++byte)
        every.append(char(byte));
    // The first 30 byte values, 0 included, then the upper half in Comments, which is not valid
    // UTF-8. A format that took the fields for text would change them.
    first.CallerName = every.left(30);
    first.Comments = every.mid(128);
    // Blanks only: the file must give back padding untrimmed, unlike the caller-data text.
    first.User = QByteArray(100, ' ');
    CallerLogEntry second;
    // A Latin-1 letter, quotes and a backslash, which a quoted text format would have to escape.
    second.CallerName = "Zo\xeb \"quoted\" \\ name";
    second.Time_On_Air = "00:04:00";
    const QList<CallerLogBacklog::Row> rows = {{QStringLiteral("/logs/a.mdb"), first},
                                               {QStringLiteral("/logs/b \u00e9.mdb"), second}};
    QString error;
    QVERIFY2(kept.save(rows, &error), qPrintable(error));
    QList<CallerLogBacklog::Row> read;
    QCOMPARE(BacklogFile::load(file, &read, &error), BacklogFile::Read::Calls);
    QCOMPARE(read.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(read[i].path, rows[i].path);
        QCOMPARE(read[i].entry.CallerName, rows[i].entry.CallerName);
        QCOMPARE(read[i].entry.Comments, rows[i].entry.Comments);
        QCOMPARE(read[i].entry.User, rows[i].entry.User);
        QCOMPARE(read[i].entry.Time_On_Air, rows[i].entry.Time_On_Air);
    }

    // ReadWrite keeps the contents on opening, where WriteOnly alone would empty the file. Half of
    // it is then left, as after a write that was broken off.
    QFile cut(file);
    QVERIFY(cut.open(QIODevice::ReadWrite));
    QVERIFY(cut.resize(cut.size() / 2));
    cut.close();
    // Cleared so that a text found afterwards can only come from this load. `read` still holds the
    // two rows from before, so load also has to empty it.
    error.clear();
    QCOMPARE(BacklogFile::load(file, &read, &error), BacklogFile::Read::Foreign);
    QVERIFY(read.isEmpty());
    QVERIFY(!error.isEmpty());

    // Saving no rows removes the file. A missing file then loads as a good result with no calls,
    // unlike the damaged one, so a start with nothing kept is not reported as a problem.
    QVERIFY(kept.save({}, &error));
    QVERIFY(!QFile::exists(file));
    QCOMPARE(BacklogFile::load(file, &read, &error), BacklogFile::Read::Calls);
    QVERIFY(read.isEmpty());
}

// Creates the application object before any test runs. The palette and the waiting in the
// paced-update test both depend on it.
QTEST_MAIN(DataCodecsTest)
#include "tst_datacodecs.moc"
