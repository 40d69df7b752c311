/*
 * Checks the text form of a user profile in both directions, its wrapping into a save packet, and
 * the decision whether a stored size resizes the window. One set of sample values and its expected
 * text, split into 43 flag characters and 47 fields that each end in code 3, serve most of the
 * tests. Building tests compare the produced text with that expectation. Parsing tests take the
 * expected fields apart, replace or cut some, join them behind 43 zero flags and look at what the
 * parser still gives. The values, the flags and the fields describe the same profile, so a change
 * to one has to be carried into the others.
 */
#include "common/commandpacket.h"
#include "console/shell/columnentry.h"
#include "console/shell/userprofile.h"

#include <QTest>

namespace {

// A ticked column's order is the zero-based place of its caption in this list, so "City" gives 2.
// The blanks around " Comments " are deliberate: the caption "Comments" must still match it and
// give 3.
const QStringList List1 = {QStringLiteral("Time"), QStringLiteral("Caller Name"),
                           QStringLiteral("City"), QStringLiteral(" Comments ")};

// The pieces hold 14, 10, 10 and 9 characters, 43 together. Twelve of them are '1', for the ten
// flags and two log fields that profileValues() sets. Flag n stands at index n - 1.
const QByteArray Flags = "00000110010000"
                         "1010000000"
                         "0100111001"
                         "001000010";

// What a console with these menus, window and columns holds.
UserProfileValues profileValues()
{
    UserProfileValues v;
    for (const ProfileFlag flag :
         {ProfileFlag::WinsockMenu, ProfileFlag::PortOn, ProfileFlag::RemoteCom2,
          ProfileFlag::StudioMode, ProfileFlag::EventClockMenu, ProfileFlag::TimeClockMenuItem,
          ProfileFlag::AutoDataEntry, ProfileFlag::PodLineNumMenu, ProfileFlag::DigiClock,
          ProfileFlag::FontBold})
        v.setFlag(flag, true);
    // Log fields are written among the same 43 characters, so these two account for the ones in
    // Flags that the flag list above does not.
    v.setLogField(1, true);
    v.setLogField(3, true);
    v.FormHeight = 6000;
    // The half is kept in the text as "9600.5", while parsing yields a whole number. Being exactly
    // halfway, it shows the rounding: to even, thus 9600 and not 9601.
    v.FormWidth = 9600.5f;
    v.StudioGroup = 3;
    v.WindowState = 0;
    // The outer blanks here and in Identity are input for the trimming; Fields holds both texts
    // without them.
    v.SchedulePath = "  /home/show/Monday.txt ";
    v.LogDatabasePath = "/home/show/callers.mdb";
    v.Identity = " 7361";
    v.Group = 3;
    v.Warning1 = 45;
    v.Warning2 = 15;
    v.HotListPath = "/home/show/hot.qdb";
    // The widths are texts as typed: "1200 abc" counts as 1200, while "abc" and an empty text
    // count as 0. "Phone Number" is ticked although List1 lacks it, which gives the order 99
    // together with a shown column.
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
                   {true, "2500", "Comments"},
                   {false, "", "User"}};
    for (int k = 0; k < 11; ++k)
        v.columns[k] = *columnEntry(items[k].ticked, QString::fromLatin1(items[k].width), List1,
                                    QString::fromLatin1(items[k].caption));
    v.FontName = "DejaVu Sans";
    v.FontSize = 8.25f;
    v.ClockOffset = -3;
    return v;
}

// Fields 1 to 11 are single values, 12 to 44 are eleven triples of order, T or F, and width, and
// 45 to 47 are font name, font size and clock offset. The literals are broken after code 3
// wherever the next character is a hex digit, F and D included, because a \x escape would
// otherwise swallow it.
const QByteArray Fields = "6000\x03"
                          "9600.5\x03"
                          "3\x03"
                          "0\x03"
                          "/home/show/Monday.txt\x03"
                          "/home/show/callers.mdb\x03"
                          "7361\x03"
                          "3\x03"
                          "45\x03"
                          "15\x03"
                          "/home/show/hot.qdb\x03"
                          "0\x03T\x03"
                          "835\x03"
                          "1\x03T\x03"
                          "1200\x03"
                          "99\x03"
                          "F\x03"
                          "0\x03"
                          "2\x03T\x03"
                          "1200\x03"
                          "99\x03"
                          "F\x03"
                          "900\x03"
                          "99\x03"
                          "F\x03"
                          "0\x03"
                          "99\x03T\x03"
                          "1500\x03"
                          "99\x03"
                          "F\x03"
                          "0\x03"
                          "99\x03"
                          "F\x03"
                          "0\x03"
                          "3\x03T\x03"
                          "2500\x03"
                          "99\x03"
                          "F\x03"
                          "0\x03"
                          "DejaVu Sans\x03"
                          "8.25\x03"
                          "-3\x03";

// A tail of 43 flags and the given 47 fields.
QByteArray tailWith(const QList<QByteArray> &fields)
{
    // The flags are '0' so that a '1' seen among them after parsing can only have come from a
    // field that slid into their place.
    QByteArray tail(43, '0');
    for (const QByteArray &field : fields)
        tail += field + '\x03';
    return tail;
}

QList<QByteArray> fullFields()
{
    // The text ends in code 3, so the split gives 48 pieces, the last one empty. Without dropping
    // it, tailWith() would add a 48th field.
    QList<QByteArray> fields = Fields.split('\x03');
    fields.removeLast(); // behind the last code 3
    return fields;
}

} // namespace

// Qt Test runs a slot whose name ends in _data before the slot of the same name, then runs that
// slot once for each row the table received. The two names must therefore stay in step.
class TestUserProfile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buildsTheWholeText_data();
    void buildsTheWholeText();
    void shownItemMissingFromTheListIs99AndT();
    void textsLoseBlanksAndFieldEnds();
    void packetPadsAnOddLength_data();
    void packetPadsAnOddLength();
    void parseGivesBackWhatWasBuilt();
    void flagsWithoutAnyField();
    void flagsOtherThanOneAreOff();
    void shortFlagsFollowThePointerRule_data();
    void shortFlagsFollowThePointerRule();
    void emptyWidthRepeatsTheWidthBefore();
    void badValueSkipsItsField_data();
    void badValueSkipsItsField();
    void profileThatEndsEarly();
    void sizeWithin50TwipsIsKept_data();
    void sizeWithin50TwipsIsKept();
};

void TestUserProfile::buildsTheWholeText_data()
{
    QTest::addColumn<int>("visibleRows");
    QTest::addColumn<QByteArray>("flags");
    QTest::newRow("10 rows: the clock's flag as marked") << 10 << Flags;
    // Index 36 is flag 37. The values passed in are the same for the three rows, so the row count
    // alone must turn this flag off: 10 visible rows keep it, 11 and 20 do not.
    QByteArray noClock = Flags;
    noClock[36] = '0';
    QTest::newRow("11 rows: flag 37 is 0") << 11 << noClock;
    QTest::newRow("20 rows: flag 37 is 0") << 20 << noClock;
}

void TestUserProfile::buildsTheWholeText()
{
    QFETCH(int, visibleRows);
    QFETCH(QByteArray, flags);
    QCOMPARE(flags.size(), 43);
    const QByteArray text = buildUserProfile("  bob ", profileValues(), visibleRows);
    // The name is given as "  bob " and must come out trimmed, closed by code 3 and directly
    // followed by the flags, which have no separator of their own.
    QCOMPARE(text, "bob\x03" + flags + Fields);
}

void TestUserProfile::shownItemMissingFromTheListIs99AndT()
{
    UserProfileValues v = profileValues();
    // "Phone Number" is ticked but List1 has no entry for it; "State" has a width but no tick.
    QCOMPARE(v.columns[6], (ColumnEntry{99, true, 1500}));
    // Without a tick the order is 99 too, but the typed width survives, so 99 alone does not tell
    // whether a column is shown.
    QCOMPARE(v.columns[4], (ColumnEntry{99, false, 900}));
    const QByteArray text = buildUserProfile("bob", v, 10);
    // The leading code 3 makes 99 match as a whole field rather than as the end of a longer
    // number.
    QVERIFY(text.contains("\x03"
                          "99\x03T\x03"
                          "1500\x03"));
}

void TestUserProfile::textsLoseBlanksAndFieldEnds()
{
    UserProfileValues v;
    v.SchedulePath = " a\x03"
                     "b ";
    v.FontName = "\x03";
    v.FontSize = 10;
    v.FormWidth = 9600;
    const QByteArray text = buildUserProfile(" bo\x03"
                                             "b ",
                                             v, 10);
    QVERIFY(text.startsWith("bob\x03"));
    // One code 3 ends the name and 47 end the fields. One left inside a text would raise the count
    // and shift the fields behind it.
    QCOMPARE(text.count('\x03'), 1 + 47);
    // Parsing starts behind the name, so the three letters of "bob" and their code 3 are cut off
    // first.
    const ParsedUserProfile back = parseUserProfile(text.mid(4));
    QVERIFY(back.complete());
    QCOMPARE(back.SchedulePath.value_or("(none)"), QByteArray("ab"));
    QVERIFY(!back.FontName); // empty: not applied
    QVERIFY(text.contains("\x03"
                          "10\x03"
                          "0\x03")); // whole sizes without a point
    QVERIFY(text.contains("0\x03"
                          "9600\x03"));
}

void TestUserProfile::packetPadsAnOddLength_data()
{
    QTest::addColumn<QByteArray>("name");
    // The names differ by one byte, so one profile has an odd length and the other an even one.
    // With these values "bob" gives 4 + 43 + 202 = 249 bytes and "bobb" gives 250.
    QTest::newRow("bob") << QByteArray("bob");
    QTest::newRow("bobb") << QByteArray("bobb");
}

void TestUserProfile::packetPadsAnOddLength()
{
    QFETCH(QByteArray, name);
    const QByteArray profile = buildUserProfile(name, profileValues(), 10);
    const QByteArray wire = BuildPacket(userProfileSavePacket(3, 0, profile));
    const bool odd = profile.size() % 2 == 1;
    QCOMPARE(wire.left(8), QByteArray::fromHex("0404"
                                               "17"
                                               "ff"
                                               "03"
                                               "ff"
                                               "00"
                                               "ff"));
    // The length is two bytes, high byte first, and counts the profile without its padding: 00 F9
    // for 249.
    QCOMPARE(wire.mid(8, 2),
             QByteArray(1, char(profile.size() >> 8)) + char(profile.size() & 0xff));
    QCOMPARE(wire.mid(10, profile.size()), profile);
    // Ten bytes of header come before the profile and two closing bytes after it. Both rows reach
    // 262 bytes: 10 + 249 + 1 + 2 for "bob" and 10 + 250 + 2 for "bobb".
    QCOMPARE(wire.size(), 10 + profile.size() + (odd ? 1 : 0) + 2);
    if (odd)
        QCOMPARE(uchar(wire.at(10 + profile.size())), uchar(255));
    QVERIFY(wire.endsWith("\x05\x05"));
}

void TestUserProfile::parseGivesBackWhatWasBuilt()
{
    const QByteArray text = buildUserProfile("bob", profileValues(), 10);
    const ParsedUserProfile p = parseUserProfile(text.mid(text.indexOf('\x03') + 1));
    QVERIFY(p.complete());
    QVERIFY(p.faults.isEmpty());
    for (int k = 1; k <= 43; ++k)
        QCOMPARE(p.flags[k - 1], Flags.at(k - 1) == '1');
    QVERIFY(p.flag(ProfileFlag::DigiClock));
    QCOMPARE(p.FormHeight, std::optional<qint16>(6000));
    QCOMPARE(p.FormWidth, std::optional<qint16>(9600)); // 9600.5 to even
    QCOMPARE(p.StudioGroup, std::optional<qint16>(3));
    QCOMPARE(p.WindowState, std::optional<qint16>(0));
    QCOMPARE(p.SchedulePath.value_or("(none)"), QByteArray("/home/show/Monday.txt"));
    QCOMPARE(p.LogDatabasePath.value_or("(none)"), QByteArray("/home/show/callers.mdb"));
    QCOMPARE(p.Warning1, std::optional<qint16>(45));
    QCOMPARE(p.Warning2, std::optional<qint16>(15));
    QCOMPARE(p.HotListPath.value_or("(none)"), QByteArray("/home/show/hot.qdb"));
    const UserProfileValues v = profileValues();
    for (int k = 0; k < 11; ++k) {
        QCOMPARE(p.columns[k], v.columns[k]);
        // The two widths agree here because none of the width fields is empty;
        // emptyWidthRepeatsTheWidthBefore() shows where they part.
        QCOMPARE(p.columnWidths[k], std::optional<qint16>(v.columns[k].width));
    }
    QCOMPARE(p.FontName.value_or("(none)"), QByteArray("DejaVu Sans"));
    QCOMPARE(p.FontSize, std::optional<float>(8.25f));
    QCOMPARE(p.ClockOffset, std::optional<qint16>(-3));
}

void TestUserProfile::flagsWithoutAnyField()
{
    // The flags are read even when nothing follows them. The values taken from fields then stay
    // empty optionals instead of becoming 0, so a caller can tell "not given" from a real zero.
    const ParsedUserProfile p = parseUserProfile(Flags);
    QCOMPARE(p.fieldsRead, 0);
    QVERIFY(!p.complete());
    QVERIFY(p.flag(ProfileFlag::WinsockMenu));
    QVERIFY(!p.flag(ProfileFlag::Com1));
    QVERIFY(!p.FormHeight && !p.StudioGroup && !p.WindowState && !p.FontName);
    QVERIFY(!p.columnWidths[0]);
}

void TestUserProfile::flagsOtherThanOneAreOff()
{
    // Only the character '1' switches a flag on; another digit, a letter or a blank leaves it off.
    const ParsedUserProfile p = parseUserProfile("2T1 ");
    QVERIFY(!p.flags[0]);
    QVERIFY(!p.flags[1]);
    QVERIFY(p.flags[2]);
    QVERIFY(!p.flags[3]);
    QVERIFY(!p.flags[42]); // past the end
    QCOMPARE(p.fieldsRead, 0);
}

void TestUserProfile::shortFlagsFollowThePointerRule_data()
{
    // Field 1 is expected at position 44, however many flags were really sent. With 42 flags and
    // "1234", position 43 holds '1', which becomes flag 43, and field 1 reads "234". With 40 flags
    // and "7000", position 44 holds the last '0'.
    QTest::addColumn<int>("flagCount");
    QTest::addColumn<QByteArray>("height");
    QTest::addColumn<int>("readHeight"); // -1: field 1 not applied
    QTest::addColumn<bool>("flag43");
    QTest::addColumn<bool>("complete");
    // Field 1's end lies before position 44: field 1 is lost, the others keep their places.
    QTest::newRow("38 flags") << 38 << QByteArray("7000") << -1 << false << true;
    // Field 1's end lies after position 44: field 1 is what follows position 43 ("0": a bad
    // height, skipped).
    QTest::newRow("40 flags") << 40 << QByteArray("7000") << -1 << false << true;
    // Flag 43 is the height's first digit and field 1 the rest of it.
    QTest::newRow("42 flags") << 42 << QByteArray("1234") << 234 << true << true;
    QTest::newRow("43 flags") << 43 << QByteArray("1234") << 1234 << false << true;
}

void TestUserProfile::shortFlagsFollowThePointerRule()
{
    QFETCH(int, flagCount);
    QFETCH(QByteArray, height);
    QFETCH(int, readHeight);
    QFETCH(bool, flag43);
    QFETCH(bool, complete);
    QList<QByteArray> fields = fullFields();
    fields[0] = height;
    // Cutting from the front leaves exactly flagCount zeros before field 1. The comparison below
    // confirms that the height starts at that index.
    const QByteArray tail = tailWith(fields).mid(43 - flagCount);
    QCOMPARE(tail.indexOf(height), flagCount);

    const ParsedUserProfile p = parseUserProfile(tail);
    // A height that was not applied is an empty optional, shown as -1 to match the table.
    QCOMPARE(int(p.FormHeight.value_or(-1)), readHeight);
    QCOMPARE(p.flags[42], flag43);
    QCOMPARE(p.complete(), complete);
    // The fields after the first are read in their places.
    QCOMPARE(p.FormWidth, std::optional<qint16>(9600));
    QCOMPARE(p.ClockOffset, std::optional<qint16>(-3));
}

void TestUserProfile::emptyWidthRepeatsTheWidthBefore()
{
    QList<QByteArray> fields = fullFields();
    // Gives the width of column k: index 13 + 3k, so field 14 for column 0 and field 26 for column
    // 4. The return type is spelled out because a plain lambda would return a copy, and the
    // assignments below would not reach the list.
    const auto width = [&](int k) -> QByteArray & { return fields[11 + 3 * k + 2]; };
    width(0) = ""; // the first: 0
    width(1) = "1700";
    width(2) = "";   // repeats 1700
    width(3) = "";   // still 1700
    width(4) = "-5"; // bad: skipped, repeats 1700 too
    width(5) = "1200";
    const ParsedUserProfile p = parseUserProfile(tailWith(fields));
    QVERIFY(p.complete());
    const std::optional<qint16> expected[] = {0, 1700, 1700, 1700, 1700, 1200};
    for (int k = 0; k < 6; ++k)
        QCOMPARE(p.columnWidths[k], expected[k]);
    // The label widths of the triples keep 0 where their field is empty.
    QCOMPARE(p.columns[0].width, qint16(0));
    QCOMPARE(p.columns[2].width, qint16(0));
    QCOMPARE(p.columns[4].width, qint16(0));
    // The one fault comes from "-5". An empty width is normal input and reports nothing.
    QCOMPARE(p.faults.size(), 1);
}

void TestUserProfile::badValueSkipsItsField_data()
{
    // The field number counts from 1, as in the profile, and the test subtracts 1 for the list
    // index. Rows come in pairs around a limit where there is one: 255 and 256, 2 and 3, 12 and
    // 13. 40000 and 99999 do not fit the 16-bit result.
    QTest::addColumn<int>("field");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("skipped");
    QTest::addColumn<int>("read"); // what the field gives when not skipped

    QTest::newRow("height 0") << 1 << QByteArray("0") << true << 0;
    QTest::newRow("height abc") << 1 << QByteArray("abc") << true << 0;
    QTest::newRow("height 40000") << 1 << QByteArray("40000") << true << 0;
    QTest::newRow("width -1") << 2 << QByteArray("-1") << true << 0;
    QTest::newRow("group 0 is 1, quietly") << 3 << QByteArray("0") << false << 1;
    QTest::newRow("group 255") << 3 << QByteArray("255") << false << 255;
    QTest::newRow("group 256") << 3 << QByteArray("256") << true << 0;
    QTest::newRow("state 2") << 4 << QByteArray("2") << false << 2;
    QTest::newRow("state 3") << 4 << QByteArray("3") << true << 0;
    QTest::newRow("state -1") << 4 << QByteArray("-1") << true << 0;
    QTest::newRow("warning 99999") << 9 << QByteArray("99999") << true << 0;
    QTest::newRow("order 13") << 12 << QByteArray("13") << true << 0;
    QTest::newRow("order 99") << 12 << QByteArray("99") << false << 99;
    QTest::newRow("order 12") << 12 << QByteArray("12") << false << 12;
    QTest::newRow("font size 0") << 46 << QByteArray("0") << true << 0;
    QTest::newRow("font size -3") << 46 << QByteArray("-3") << true << 0;
    // The parser keeps the fraction; the expected 10 comes from the test's own cast to int.
    QTest::newRow("font size 10.5") << 46 << QByteArray("10.5") << false << 10;
}

void TestUserProfile::badValueSkipsItsField()
{
    QFETCH(int, field);
    QFETCH(QByteArray, value);
    QFETCH(bool, skipped);
    QFETCH(int, read);
    QList<QByteArray> fields = fullFields();
    fields[field - 1] = value;
    const ParsedUserProfile p = parseUserProfile(tailWith(fields));
    // Being complete depends on how many fields were read, not on whether their values were good;
    // a rejected value shows up only in the faults.
    QVERIFY(p.complete());
    QCOMPARE(p.faults.size(), skipped ? 1 : 0);

    std::optional<int> got;
    // A field number used in the table needs a case here. Without one the value stays empty, which
    // is also what a skipped row expects.
    switch (field) {
    case 1:
        got = p.FormHeight;
        break;
    case 2:
        got = p.FormWidth;
        break;
    case 3:
        got = p.StudioGroup;
        break;
    case 4:
        got = p.WindowState;
        break;
    case 9:
        got = p.Warning1;
        break;
    case 12:
        // A skipped order keeps the working value 0.
        got = p.columns[0].order;
        if (skipped) {
            QCOMPARE(*got, 0);
            got.reset();
        }
        break;
    case 46:
        if (p.FontSize)
            got = int(*p.FontSize);
        break;
    }
    QCOMPARE(got.has_value(), !skipped);
    if (got)
        QCOMPARE(*got, read);
    // The fields around it are read as usual.
    QCOMPARE(p.ClockOffset, std::optional<qint16>(-3));
    QCOMPARE(p.Warning2, std::optional<qint16>(15));
}

void TestUserProfile::profileThatEndsEarly()
{
    // Thirty fields end inside a triple: column 6 starts at field 12 + 3 * 6 = 30, so its order is
    // there but its tick and width are not.
    QList<QByteArray> fields = fullFields().mid(0, 30);
    QByteArray tail = tailWith(fields);
    ParsedUserProfile p = parseUserProfile(tail);
    QCOMPARE(p.fieldsRead, 30);
    QVERIFY(!p.complete());
    QCOMPARE(p.columns[0], (ColumnEntry{0, true, 835})); // fields 12 to 14
    QVERIFY(p.columnWidths[5].has_value());              // field 29
    QCOMPARE(p.columns[6].order, qint16(99));            // field 30
    QVERIFY(!p.columnWidths[6].has_value());             // field 32: not reached
    QVERIFY(!p.FontName);

    // A last field without its code 3 is not read.
    tail += "T";
    p = parseUserProfile(tail);
    QCOMPARE(p.fieldsRead, 30);
    QVERIFY(!p.columns[6].shown);

    // Every field there, the last one ending the text: complete.
    p = parseUserProfile(tailWith(fullFields()));
    QCOMPARE(p.fieldsRead, 47);
}

void TestUserProfile::sizeWithin50TwipsIsKept_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("resizes");
    // The profile asks for 6000 x 9600.
    QTest::newRow("same size") << 6000 << 9600 << false;
    QTest::newRow("50 taller") << 6050 << 9600 << false;
    QTest::newRow("50 narrower") << 6000 << 9550 << false;
    // Height and width are judged separately, so two differences of 50 do not add up to a resize.
    // One side being off by 51 is enough.
    QTest::newRow("50 off both ways") << 5950 << 9650 << false;
    QTest::newRow("51 taller") << 6051 << 9600 << true;
    QTest::newRow("51 shorter") << 5949 << 9600 << true;
    QTest::newRow("51 wider") << 6000 << 9651 << true;
    QTest::newRow("51 narrower") << 6000 << 9549 << true;
}

void TestUserProfile::sizeWithin50TwipsIsKept()
{
    QFETCH(int, height);
    QFETCH(int, width);
    QFETCH(bool, resizes);
    QCOMPARE(profileResizesWindow(height, width, 6000, 9600), resizes);
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestUserProfile)
#include "tst_userprofile.moc"
