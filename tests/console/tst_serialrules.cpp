// The serial links' rules without a window: the direct link's scan of the Pod's reports and its
// cases, its state queries, the switch console's key codes and lamps, and the lamp framing of
// the switch console's double.
#include "console/serial/directreports.h"
#include "console/serial/switchconsole.h"
#include "tools/switchsim/switchframer.h"

#include <QTest>

namespace {

using Report = DirectReportScanner::Report;

// Takes ints, so a table can mix characters with values above 127, such as 0xC1 or 254, without
// narrowing errors. Each value keeps its low eight bits in the cast to char.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += char(v);
    return out;
}

// Reports as "R02 P05" for comparing.
QByteArray describe(const QList<Report> &reports)
{
    QByteArray out;
    for (const Report &r : reports) {
        // The blank goes in front of every report but the first, so an empty list gives an empty
        // array and compares equal to a QByteArray() in the tables.
        if (!out.isEmpty())
            out += ' ';
        // The row is padded to two digits: letter 'U' with row 5 reads "U05", the same form as the
        // report in the input.
        out += r.letter + QByteArray::number(r.row).rightJustified(2, '0');
    }
    return out;
}

// Builds one LampRow per letter, with the letter's index as its row. Indexes listed in hidden get
// false in the first field. The list is as long as the letters, which lets a test hand over fewer
// rows than a console has positions.
QList<LampRow> lampRows(const QByteArray &letters, const QList<int> &hidden = {})
{
    QList<LampRow> rows;
    for (int i = 0; i < letters.size(); ++i)
        rows.append({!hidden.contains(i), letters.at(i)});
    return rows;
}

} // namespace

// Registers the type with QMetaType, through which addColumn and QFETCH carry the expected key in
// the keys table. It has to stand at global scope, outside the unnamed namespace above.
Q_DECLARE_METATYPE(SwitchKey)

class SerialRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs these slots in the order of declaration. A slot ending in _data fills the table
    // for the slot of the same name, which then runs once for each row. Each run builds its own
    // scanner or framer, so no state passes from one test to the next.
    void scan_data();
    void scan();
    void splitReportActsAtTheSecondChunk();
    void reportsOfUnscannedLinesWait();
    void noiseStaysBounded();
    void cases_data();
    void cases();
    void automaticDataEntry_data();
    void automaticDataEntry();
    void nextCallMark();
    void queries_data();
    void queries();
    void keys_data();
    void keys();
    void cadence_data();
    void cadence();
    void lampMessages_data();
    void lampMessages();
    void framing_data();
    void framing();
};

// Each row gives the letters already stored per line, the number of rows, the bytes received, the
// reports scan() should return and the bytes that should stay in the buffer afterwards.
void SerialRulesTest::scan_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("acted");
    QTest::addColumn<QByteArray>("left");

    // Ten zero bytes, one per line. Zero equals no report letter, so the first report of a line
    // always counts as a change.
    const QByteArray none(10, '\0');
    QByteArray ringing2 = none;
    ringing2[2] = 'R';
    QTest::newRow("one report") << none << 10 << QByteArray("R03") << QByteArray("R03")
                                << QByteArray();
    // Both reports name row 2, and only the later one is returned, so a line gets at most one
    // action from one scan.
    QTest::newRow("last report of a line wins")
        << none << 10 << QByteArray("R02P02") << QByteArray("P02") << QByteArray();
    // The result is sorted by row while the cut follows position: S07 stands last in the input, so
    // everything up to its end goes and "xy" stays.
    QTest::newRow("rows in order, cut after the last")
        << none << 10 << QByteArray("N05R01S07xy") << QByteArray("R01 N05 S07")
        << QByteArray("xy");
    QTest::newRow("digits at position 1") << none << 10 << QByteArray("05R07")
                                          << QByteArray("R07") << QByteArray();
    // No byte stands before the digits, so they are neither a report nor cut. They stay in the
    // buffer, unlike the digits of "r03" below, which have a byte before them and are removed.
    QTest::newRow("digits alone at the start") << none << 10 << QByteArray("05")
                                               << QByteArray() << QByteArray("05");
    QTest::newRow("repeated letter cut, not acted on")
        << ringing2 << 10 << QByteArray("R02") << QByteArray() << QByteArray();
    QTest::newRow("key event stored as U") << none << 10 << QByteArray("U05")
                                           << QByteArray("U05") << QByteArray();
    QTest::newRow("a phone byte before the digits is cut past")
        << none << 10 << bytes({0xC1, '0', '3', 'R', '0', '4'}) << QByteArray("R04")
        << QByteArray();
    QTest::newRow("lower case is no letter") << none << 10 << QByteArray("r03")
                                             << QByteArray() << QByteArray();
    // "00" follows 'R' and gives R00. "01" also matches, one byte later, but the byte before it is
    // a digit, so it yields no report. The cut still runs past it, which is why nothing is left.
    QTest::newRow("a digit is no letter") << none << 10 << QByteArray("R001")
                                          << QByteArray("R00") << QByteArray();
    // With six rows only "00" to "05" are looked for. Nothing matches here, so no cut is made and
    // both reports stay.
    QTest::newRow("lines at or above NumLines kept")
        << none.left(6) << 6 << QByteArray("R07R08") << QByteArray() << QByteArray("R07R08");
    // The cut falls after R02, the last match, and takes the earlier R07 along although nobody
    // acted on it.
    QTest::newRow("a later used report moves the cut past them")
        << none.left(6) << 6 << QByteArray("R07R02") << QByteArray("R02") << QByteArray();
    // "01" is found at index 1 and the cut comes right after it. "10" and "15" are not searched
    // for even with twenty rows, so "0R15" remains.
    QTest::newRow("twenty rows: only lines 0 to 9")
        << QByteArray(20, '\0') << 20 << QByteArray("R010R15") << QByteArray("R01")
        << QByteArray("0R15");
    // Only three stored letters exist, for rows 0 to 2. Row 5 has nothing to be compared with, so
    // it is left alone although the row count of ten would include it.
    QTest::newRow("more rows than line states") << none.left(3) << 10 << QByteArray("R05")
                                                << QByteArray() << QByteArray("R05");
}

void SerialRulesTest::scan()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, rows);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, acted);
    QFETCH(QByteArray, left);
    DirectReportScanner scanner;
    scanner.append(input);
    QCOMPARE(describe(scanner.scan(rows, stored)), acted);
    QCOMPARE(scanner.buffer(), left);
}

// A report may arrive in pieces. "R0" holds no complete two-digit row, so scan() must neither
// return nor cut it. The "5" then completes R05, and the buffer ends empty.
void SerialRulesTest::splitReportActsAtTheSecondChunk()
{
    DirectReportScanner scanner;
    const QByteArray stored(10, '\0');
    scanner.append("R0");
    QVERIFY(scanner.scan(10, stored).isEmpty());
    QCOMPARE(scanner.buffer(), QByteArray("R0"));
    scanner.append("5");
    QCOMPARE(describe(scanner.scan(10, stored)), QByteArray("R05"));
    QCOMPARE(scanner.buffer(), QByteArray());
}

void SerialRulesTest::reportsOfUnscannedLinesWait()
{
    // "U05" stored, then "R05" differs from it and is acted on.
    DirectReportScanner scanner;
    QByteArray stored(10, '\0');
    scanner.append("U05");
    const QList<Report> first = scanner.scan(10, stored);
    QCOMPARE(describe(first), QByteArray("U05"));
    // The caller owns the stored letters and passes them in on each scan, so the test records the
    // 'U' itself, as a caller would after acting on the first report.
    stored[5] = 'U';
    scanner.append("R05");
    QCOMPARE(describe(scanner.scan(10, stored)), QByteArray("R05"));
}

// Lower-case letters contain no digits, so scan() finds nothing and never cuts. Only the scanner's
// own limit can then keep the buffer small.
void SerialRulesTest::noiseStaysBounded()
{
    DirectReportScanner scanner;
    const QByteArray stored(10, '\0');
    QByteArray noise;
    for (int i = 0; i < 100 * 1024; ++i)
        noise += char('a' + i % 26);
    // 25 pieces of 4096 bytes make exactly the 102400 bytes of noise. The limit is checked after
    // every piece, not just at the end.
    for (int k = 0; k < 25; ++k) {
        scanner.append(noise.mid(k * 4096, 4096));
        scanner.scan(10, stored);
        QVERIFY(scanner.buffer().size() <= DirectReportScanner::BufferLimit);
    }
    // The newest bytes are kept: a report at the end still counts.
    scanner.append(noise + "S04");
    // Checked before scan() runs, so append() itself must have trimmed the buffer to the limit,
    // dropping bytes from the front and keeping "S04" at the end.
    QCOMPARE(scanner.buffer().size(), DirectReportScanner::BufferLimit);
    QCOMPARE(describe(scanner.scan(10, stored)), QByteArray("S04"));
}

// One row per report letter, some with several previous letters because the previous letter
// decides the closing duration. The small numbers in the timer and closing columns stand for enum
// values and are matched in cases().
void SerialRulesTest::cases_data()
{
    QTest::addColumn<char>("letter");
    QTest::addColumn<char>("previous");
    QTest::addColumn<bool>("changesRow");
    QTest::addColumn<char>("stored");
    QTest::addColumn<QString>("text");    // "-" when the state text is left as it is
    QTest::addColumn<int>("timer");       // 0 kept, 1 started, 2 stopped
    QTest::addColumn<int>("closing");     // 0 none, 1 hold, 2 air
    QTest::addColumn<bool>("writeLog");
    QTest::addColumn<int>("labelsFrom");
    QTest::addColumn<bool>("red");
    QTest::addColumn<int>("icon1");
    QTest::addColumn<int>("icon2");

    // 'F' stores a blank, not its own letter. Coming from 'S' it closes a hold time, while the
    // next row, coming from 'N', closes an air time.
    QTest::newRow("F after S: hold time, log, all labels")
        << 'F' << 'S' << true << ' ' << "-" << 2 << 1 << true << 2 << false << 0 << 0;
    QTest::newRow("F after N: air time") << 'F' << 'N' << true << ' ' << "-" << 2 << 2 << true
                                         << 2 << false << 0 << 0;
    QTest::newRow("R after C: air time, caller labels")
        << 'R' << 'C' << true << 'R' << "" << 1 << 2 << true << 4 << false << 3 << 3;
    // The previous letter makes the difference: after 'C' an 'R' closes the air time, after 'H' it
    // closes none. The log is written in both cases.
    QTest::newRow("R after H: no duration") << 'R' << 'H' << true << 'R' << "" << 1 << 0 << true
                                            << 4 << false << 3 << 3;
    QTest::newRow("S") << 'S' << 'P' << true << 'S' << "Ready" << 1 << 0 << false << 0 << false
                       << 3 << 3;
    QTest::newRow("N") << 'N' << 'S' << true << 'N' << "On Air" << 1 << 0 << false << 0 << true
                       << 1 << 0;
    QTest::newRow("C") << 'C' << 'N' << true << 'C' << "On Air" << 1 << 0 << false << 0 << true
                       << 0 << 1;
    QTest::newRow("H") << 'H' << 'N' << true << 'H' << "Held" << 2 << 0 << false << 0 << false
                       << 2 << 2;
    QTest::newRow("P") << 'P' << 'R' << true << 'P' << "" << 2 << 0 << false << 0 << false << 2
                       << 2;
    QTest::newRow("O") << 'O' << 'H' << true << 'O' << "" << 2 << 0 << false << 0 << false << 2
                       << 2;
    QTest::newRow("E: log, no duration") << 'E' << 'N' << true << 'E' << "" << 2 << 0 << true
                                         << 0 << false << 2 << 2;
    QTest::newRow("B after S") << 'B' << 'S' << true << 'B' << "Set Busy" << 2 << 1 << true << 0
                               << false << 4 << 4;
    // 'U' and 'L' only replace the stored letter. Since changesRow is false, cases() stops after
    // the first two checks and the remaining columns are mere fillers.
    QTest::newRow("U: stored only") << 'U' << 'R' << false << 'U' << "-" << 0 << 0 << false << 0
                                    << false << 0 << 0;
    QTest::newRow("L: stored only") << 'L' << 'N' << false << 'L' << "-" << 0 << 0 << false << 0
                                    << false << 0 << 0;
}

void SerialRulesTest::cases()
{
    QFETCH(char, letter);
    QFETCH(char, previous);
    QFETCH(bool, changesRow);
    QFETCH(char, stored);
    QFETCH(QString, text);
    QFETCH(int, timer);
    QFETCH(int, closing);
    QFETCH(bool, writeLog);
    QFETCH(int, labelsFrom);
    QFETCH(bool, red);
    QFETCH(int, icon1);
    QFETCH(int, icon2);
    using A = DirectRowActions;
    // The three flags are, in order, next-call row, automatic data entry and producer. All are off
    // here; nextCallMark() and automaticDataEntry() cover them.
    const A a = DirectLineCase(letter, previous, false, false, false);
    QCOMPARE(a.changesRow, changesRow);
    QCOMPARE(a.storedLetter, stored);
    if (!changesRow)
        return;
    // An empty text that is set and a text left alone are different results: 'R' clears the state
    // text, 'F' does not touch it. The "-" keeps the two apart.
    QCOMPARE(a.setStatusText ? QString::fromLatin1(a.statusText) : QStringLiteral("-"), text);
    const int timerCode = a.timer == A::Timer::Start ? 1 : a.timer == A::Timer::Stop ? 2 : 0;
    QCOMPARE(timerCode, timer);
    const int closingCode =
        a.closing == A::Duration::Hold ? 1 : a.closing == A::Duration::Air ? 2 : 0;
    QCOMPARE(closingCode, closing);
    QCOMPARE(a.writeLog, writeLog);
    QCOMPARE(a.emptyLabelsFrom, labelsFrom);
    // Only red is told from the other bands. A false in the table does not say which other band
    // the row gets.
    QCOMPARE(a.band == A::Band::Red, red);
    QCOMPARE(a.icon1, icon1);
    QCOMPARE(a.icon2, icon2);
    // On the air the time placed on air is stamped anew and the hold time worked out again.
    QCOMPARE(a.stampOnAir, letter == 'N' || letter == 'C');
    QCOMPARE(a.holdFromHoldStart, letter == 'N' || letter == 'C');
    QCOMPARE(a.airFromPlaced, letter == 'S');
    QCOMPARE(a.blink, letter == 'R');
}

// The window opens when a line goes from 'R' to 'P' or 'O' with the option on. From 'H' to 'O' it
// also needs the producer flag. Other changes, such as 'S' to 'P' or 'R' to 'N', leave it closed
// even with both flags on.
void SerialRulesTest::automaticDataEntry_data()
{
    QTest::addColumn<char>("letter");
    QTest::addColumn<char>("previous");
    QTest::addColumn<bool>("autoEntry");
    QTest::addColumn<bool>("producer");
    QTest::addColumn<bool>("opens");
    QTest::newRow("R to P, talent") << 'P' << 'R' << true << false << true;
    QTest::newRow("R to O, producer") << 'O' << 'R' << true << true << true;
    QTest::newRow("R to P, option off") << 'P' << 'R' << false << false << false;
    QTest::newRow("H to O, producer") << 'O' << 'H' << true << true << true;
    QTest::newRow("H to O, talent") << 'O' << 'H' << true << false << false;
    QTest::newRow("S to P") << 'P' << 'S' << true << true << false;
    QTest::newRow("R to H") << 'H' << 'R' << true << true << false;
    QTest::newRow("R to N") << 'N' << 'R' << true << true << false;
}

void SerialRulesTest::automaticDataEntry()
{
    QFETCH(char, letter);
    QFETCH(char, previous);
    QFETCH(bool, autoEntry);
    QFETCH(bool, producer);
    QFETCH(bool, opens);
    QCOMPARE(DirectLineCase(letter, previous, false, autoEntry, producer).openCallerData, opens);
}

void SerialRulesTest::nextCallMark()
{
    // "B" on the next-call row removes the mark; "F", "R", "N", "C" only lower the fixed flag.
    for (char letter : {'F', 'R', 'N', 'C'}) {
        const DirectRowActions a = DirectLineCase(letter, 'S', true, false, false);
        QVERIFY(a.releaseFixedMark);
        QVERIFY(!a.removeMark);
        // The same letters on a row that is not the next call must leave the fixed flag alone, so
        // the release comes from the third argument and not from the letter by itself.
        QVERIFY(!DirectLineCase(letter, 'S', false, false, false).releaseFixedMark);
    }
    const DirectRowActions busy = DirectLineCase('B', 'S', true, false, false);
    QVERIFY(busy.releaseFixedMark && busy.removeMark);
    // These letters keep the flag even on the next-call row.
    for (char letter : {'S', 'H', 'P', 'O', 'E'})
        QVERIFY(!DirectLineCase(letter, 'R', true, false, false).releaseFixedMark);
}

// One query per row, "Q" and a two-digit row number, stopping at Q09: twenty rows still give ten
// queries, six give Q00 to Q05, and zero rows give an empty list.
void SerialRulesTest::queries_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QByteArrayList>("queries");
    const QByteArrayList ten = {"Q00", "Q01", "Q02", "Q03", "Q04",
                                "Q05", "Q06", "Q07", "Q08", "Q09"};
    QTest::newRow("ten") << 10 << ten;
    QTest::newRow("twenty still ten") << 20 << ten;
    QTest::newRow("six") << 6 << ten.mid(0, 6);
    QTest::newRow("none") << 0 << QByteArrayList();
}

void SerialRulesTest::queries()
{
    QFETCH(int, rows);
    QFETCH(QByteArrayList, queries);
    QCOMPARE(DirectStateQueries(rows), queries);
}

// The same code can mean different things with ten and twenty lines, so most codes appear in both
// modes. SwitchKey takes the kind, then the row, then the dialled digit.
void SerialRulesTest::keys_data()
{
    using K = SwitchKey::Kind;
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("line20");
    QTest::addColumn<SwitchKey>("key");
    // With ten lines the row is the code less one, so 3 gives row 2. With twenty lines the code is
    // the row itself, so 3 gives row 3.
    QTest::newRow("3, ten") << 3 << false << SwitchKey{K::Kappa1, 2};
    QTest::newRow("3, twenty") << 3 << true << SwitchKey{K::Kappa1, 3};
    QTest::newRow("33, ten") << 33 << false << SwitchKey{K::Kappa2, 2};
    QTest::newRow("33, twenty") << 33 << true << SwitchKey{K::Kappa1, 13};
    QTest::newRow("1, ten") << 1 << false << SwitchKey{K::Kappa1, 0};
    QTest::newRow("10, ten") << 10 << false << SwitchKey{K::Kappa1, 9};
    QTest::newRow("10, twenty") << 10 << true << SwitchKey{K::Kappa1, 10};
    QTest::newRow("40, ten") << 40 << false << SwitchKey{K::Kappa2, 9};
    QTest::newRow("40, twenty") << 40 << true << SwitchKey{K::Kappa1, 20};
    QTest::newRow("81") << 81 << false << SwitchKey{K::Drop1};
    QTest::newRow("81, twenty") << 81 << true << SwitchKey{K::Drop1};
    QTest::newRow("82, ten") << 82 << false << SwitchKey{K::Hold1};
    // With twenty lines rows 0 and 10 have codes of their own, 82 and 85. These are hold keys with
    // ten lines, and Hold1 moves to 84, which is Drop2 there.
    QTest::newRow("82, twenty") << 82 << true << SwitchKey{K::Kappa1, 0};
    QTest::newRow("84, ten") << 84 << false << SwitchKey{K::Drop2};
    QTest::newRow("84, twenty") << 84 << true << SwitchKey{K::Hold1};
    QTest::newRow("85, ten") << 85 << false << SwitchKey{K::Hold2};
    QTest::newRow("85, twenty") << 85 << true << SwitchKey{K::Kappa1, 10};
    QTest::newRow("88") << 88 << false << SwitchKey{K::Next};
    QTest::newRow("88, twenty") << 88 << true << SwitchKey{K::Next};
    QTest::newRow("61") << 61 << false << SwitchKey{K::Dial, 0, 1};
    QTest::newRow("65") << 65 << true << SwitchKey{K::Dial, 0, 5};
    QTest::newRow("69") << 69 << false << SwitchKey{K::Dial, 0, 9};
    // 61 to 69 dial 1 to 9, but 70 dials 0 and not 10. The values 10 and 11 are taken by * and #.
    QTest::newRow("70 is 0") << 70 << false << SwitchKey{K::Dial, 0, 0};
    QTest::newRow("71 is *") << 71 << false << SwitchKey{K::Dial, 0, 10};
    QTest::newRow("72 is #") << 72 << true << SwitchKey{K::Dial, 0, 11};
    // Codes next to the valid ranges, plus 0, 128 and 255, decode to a default-built key. Even
    // codes run with twenty lines and odd ones with ten, so each is tried in one mode only.
    for (int code : {0, 11, 30, 41, 60, 73, 80, 83, 86, 87, 89, 128, 255})
        QTest::addRow("%d does nothing", code) << code << (code % 2 == 0) << SwitchKey{};
}

void SerialRulesTest::keys()
{
    QFETCH(int, code);
    QFETCH(bool, line20);
    QFETCH(SwitchKey, key);
    QCOMPARE(DecodeSwitchKey(quint8(code), line20), key);
}

// The expected pair has two readings. With ten lines both bytes describe the one row. With twenty
// lines the first belongs to the lower row of a position and the second to the row ten above it.
void SerialRulesTest::cadence_data()
{
    QTest::addColumn<QByteArray>("letters");
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("line20");
    QTest::addColumn<int>("podType");
    QTest::addColumn<bool>("phone1");
    QTest::addColumn<QByteArray>("cadence");
    const QList<int> none;
    QTest::newRow("N") << QByteArray("N") << none << 0 << false << 1 << false << bytes({12, 8});
    QTest::newRow("C") << QByteArray("C") << none << 0 << false << 1 << true << bytes({8, 12});
    // 'C' depends on the phone only for Pod type 3: phone 1 gets 8,8 there and phone 2 gets 8,12.
    // With type 1, phone 1 gets 8,12.
    QTest::newRow("C, six ports, phone 1")
        << QByteArray("C") << none << 0 << false << 3 << true << bytes({8, 8});
    QTest::newRow("C, six ports, phone 2")
        << QByteArray("C") << none << 0 << false << 3 << false << bytes({8, 12});
    for (char letter : {'P', 'O', 'E'})
        QTest::addRow("%c", letter) << QByteArray(1, letter) << none << 0 << false << 1 << false
                                    << bytes({8, 8});
    QTest::newRow("H") << QByteArray("H") << none << 0 << false << 1 << false << bytes({24, 24});
    QTest::newRow("S") << QByteArray("S") << none << 0 << false << 1 << false << bytes({88, 88});
    QTest::newRow("R") << QByteArray("R") << none << 0 << false << 1 << false << bytes({16, 16});
    QTest::newRow("F") << QByteArray("F") << none << 0 << false << 1 << false << bytes({0, 0});
    QTest::newRow("U") << QByteArray("U") << none << 0 << false << 1 << false << bytes({0, 0});
    // A hidden row is dark whatever its letter: the 'R' would otherwise give 16,16.
    QTest::newRow("hidden") << QByteArray("R") << QList<int>{0} << 0 << false << 1 << false
                            << bytes({0, 0});
    QTest::newRow("twenty: rows 0 and 10")
        << QByteArray("RFFFFFFFFFHFFFFFFFFF") << none << 0 << true << 2 << false
        << bytes({16, 24});
    // Rows 0 and 10 share a position, so asking for row 10 gives the same bytes in the same order,
    // 16 for the 'R' of row 0 and 24 for the 'H' of row 10.
    QTest::newRow("twenty: row 10 is the same position")
        << QByteArray("RFFFFFFFFFHFFFFFFFFF") << none << 10 << true << 2 << false
        << bytes({16, 24});
    QTest::newRow("twenty: C is 8") << QByteArray("FCFFFFFFFFFFFFFFFFFN") << none << 1 << true
                                    << 2 << false << bytes({8, 0});
    QTest::newRow("twenty: N is 12") << QByteArray("FCFFFFFFFFFFFFFFFFFN") << none << 19 << true
                                     << 2 << false << bytes({0, 12});
    // Four letters only, so row 13 does not exist. Its byte is 0, and the list must not be read
    // past its end.
    QTest::newRow("twenty: no upper row") << QByteArray("FFFS") << none << 3 << true << 1
                                          << false << bytes({88, 0});
    QTest::newRow("twenty: hidden upper row")
        << QByteArray("FFFFFFFFFSFFFFFFFFFS") << QList<int>{19} << 9 << true << 2 << false
        << bytes({88, 0});
}

void SerialRulesTest::cadence()
{
    QFETCH(QByteArray, letters);
    QFETCH(QList<int>, hidden);
    QFETCH(int, row);
    QFETCH(bool, line20);
    QFETCH(int, podType);
    QFETCH(bool, phone1);
    QFETCH(QByteArray, cadence);
    QCOMPARE(SwitchCadence(row, line20, lampRows(letters, hidden), podType, phone1),
             std::optional<QByteArray>(cadence));
}

// A message is an address byte and two cadence bytes. The expected value strings together the
// messages of all rows, so a missing or additional message shows up as a difference.
void SerialRulesTest::lampMessages_data()
{
    QTest::addColumn<QByteArray>("letters");
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<bool>("line20");
    QTest::addColumn<QByteArray>("messages"); // every row's message, in row order
    const QList<int> none;
    QByteArray tenRinging;
    for (int r = 0; r < 10; ++r)
        tenRinging += bytes({192 + r}) + (r == 2 ? bytes({16, 16}) : bytes({0, 0}));
    QTest::newRow("ten, line 3 ringing") << QByteArray("FFRFFFFFFF") << none << false
                                         << tenRinging;
    // With ten lines a hidden row still sends its message, with both cadences 0, which puts the
    // lamp out. With twenty lines, in the last row of this table, it sends none.
    QTest::newRow("ten, hidden row") << QByteArray("RS") << QList<int>{1} << false
                                     << bytes({192, 16, 16, 193, 0, 0});
    QByteArray twenty;
    for (int r = 0; r < 20; ++r) {
        // Rows ten apart share an address. Row 9 gives 191 + 9 = 200 and row 19 gives 181 + 19 =
        // 200, while rows 0 and 10 both use 254. Both rows of a pair send the same full message,
        // so each one occurs twice in the result.
        const int address = (r == 0 || r == 10) ? 254 : (r <= 9 ? 191 + r : 181 + r);
        const int lower = r % 10 == 0 ? 16 : 0;
        const int upper = r % 10 == 0 ? 24 : (r % 10 == 9 ? 88 : 0);
        twenty += bytes({address, lower, upper});
    }
    QTest::newRow("twenty, line 1 ringing, 11 held, 20 ready")
        << QByteArray("RFFFFFFFFFHFFFFFFFFS") << none << true << twenty;
    QTest::newRow("twenty, hidden rows send nothing")
        << QByteArray("RFR") << QList<int>{1} << true << bytes({254, 16, 0, 193, 16, 0});
}

void SerialRulesTest::lampMessages()
{
    QFETCH(QByteArray, letters);
    QFETCH(QList<int>, hidden);
    QFETCH(bool, line20);
    QFETCH(QByteArray, messages);
    const QList<LampRow> rows = lampRows(letters, hidden);
    QByteArray all;
    for (int r = 0; r < rows.size(); ++r) {
        if (const std::optional<QByteArray> m = SwitchLampMessage(r, line20, rows, 1, false)) {
            QCOMPARE(m->size(), 3);
            all += *m;
        }
    }
    QCOMPARE(all, messages);
    // A row the console has no state for sends nothing, never an address byte alone.
    QCOMPARE(SwitchLampMessage(int(rows.size()), line20, rows, 1, false), std::nullopt);
    QCOMPARE(SwitchLampMessage(-1, line20, rows, 1, false), std::nullopt);
}

// Each table row gives the chunks as they arrive, the event lines in order and the final dump. The
// dump is sorted by address, so 192 comes before 194 although 194 was received first.
void SerialRulesTest::framing_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArray>("dump");
    QTest::newRow("two messages") << QByteArrayList{bytes({194, 16, 16, 192, 12, 8})}
                                  << QByteArrayList{"LAMP 194 16 16", "LAMP 192 12 8"}
                                  << QByteArray("CADENCES 192:12,8 194:16,16");
    // The framer keeps an unfinished message between calls to feed(). 254 waits for the next
    // chunk, and 200 gets its two cadences from two separate chunks.
    QTest::newRow("split anywhere")
        << QByteArrayList{bytes({254}), bytes({16, 24, 200}), bytes({0}), bytes({88})}
        << QByteArrayList{"LAMP 254 16 24", "LAMP 200 0 88"}
        << QByteArray("CADENCES 200:0,88 254:16,24");
    QTest::newRow("last cadences kept")
        << QByteArrayList{bytes({192, 12, 8, 192, 8, 12})}
        << QByteArrayList{"LAMP 192 12 8", "LAMP 192 8 12"} << QByteArray("CADENCES 192:8,12");
    // 194 cannot be a cadence, so 193 is given up alone and reading starts again at 194. The good
    // message behind the broken one is not lost.
    QTest::newRow("a lone address is broken")
        << QByteArrayList{bytes({193, 194, 16, 16})}
        << QByteArrayList{"BAD 193", "LAMP 194 16 16"} << QByteArray("CADENCES 194:16,16");
    // 7 is no cadence, so the address is reported as bad. The bytes after it are then judged one
    // at a time, and since neither 7 nor 16 is an address, each gives its own BAD.
    QTest::newRow("a bad cadence") << QByteArrayList{bytes({192, 7, 16})}
                                   << QByteArrayList{"BAD 192", "BAD 7", "BAD 16"}
                                   << QByteArray("CADENCES");
    QTest::newRow("address out of range") << QByteArrayList{bytes({212, 0, 0})}
                                          << QByteArrayList{"BAD 212", "BAD 0", "BAD 0"}
                                          << QByteArray("CADENCES");
}

void SerialRulesTest::framing()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QByteArrayList, lines);
    QFETCH(QByteArray, dump);
    SwitchFramer framer;
    QByteArrayList seen;
    for (const QByteArray &chunk : chunks) {
        for (const SwitchFramer::Event &e : framer.feed(chunk))
            seen << describeEvent(e);
    }
    QCOMPARE(seen, lines);
    QCOMPARE(describeCadences(framer.lastCadences()), dump);
    // The key command turns decimal codes into bytes. 256 does not fit in a byte and a command
    // without codes has nothing to send, so both give no value. These checks do not depend on the
    // table row.
    QCOMPARE(parseKeyCommand({"key", "81", "82"}), std::optional<QByteArray>(bytes({81, 82})));
    QCOMPARE(parseKeyCommand({"key", "256"}), std::nullopt);
    QCOMPARE(parseKeyCommand({"key"}), std::nullopt);
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source file and must be known first.
QTEST_GUILESS_MAIN(SerialRulesTest)
#include "tst_serialrules.moc"
