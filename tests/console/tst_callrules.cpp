// Call control's pure rules: the longest-waiting row, the drop and hold commands, the hybrid
// keys' commands and the key events a Pod sends.
#include "console/calls/callrules.h"

#include <QTest>

// The data tables below keep their cells by meta type, so these three types must be known to Qt's
// meta type system before addColumn<T>() and QFETCH can carry them. The macro has to stand at file
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(CallMode)
Q_DECLARE_METATYPE(CallButton)
Q_DECLARE_METATYPE(KeyEvent)

namespace {

// Leaves phone1 and phone2 at CallMode's own defaults; the rows that use it vary only the Pod
// type.
CallMode talent(int podType = 1)
{
    CallMode m;
    m.talent = true;
    m.podType = podType;
    return m;
}

// The two phones are independent flags: the tables use either one, both, or neither.
CallMode producer(bool phone1, bool phone2, int podType = 1)
{
    CallMode m;
    m.talent = false;
    m.phone1 = phone1;
    m.phone2 = phone2;
    m.podType = podType;
    return m;
}

// The commands a button sends over rows with `letters`, each row's key visible unless its
// index is in `hidden`.
QStringList buttonCommands(CallButton button, const CallMode &mode, const QByteArray &letters,
                           const QList<int> &hidden)
{
    QStringList out;
    // A fixed command belongs to the button and mode alone, so it goes out once, and neither the
    // rows nor the hidden keys are looked at. Producer drop 2 on phone 1 gives "P15/1" for any
    // letters.
    if (const auto fixed = FixedDropHold(button, mode)) {
        out << QStringLiteral("%1/%2").arg(QString::fromLatin1(fixed->text)).arg(fixed->selector);
        return out;
    }
    // Rows are asked in ascending order and the expected lists are compared in order, so a change
    // of direction here fails the tables. With talent drop 1 over "FNCNPOCF", i = 1 and i = 3 give
    // "F01/0" and "F03/0"; the other rows give no command and add nothing.
    for (int i = 0; i < letters.size(); ++i) {
        if (const auto c = DropHoldCommand(button, mode, i, letters.at(i), !hidden.contains(i)))
            out << QStringLiteral("%1/%2").arg(QString::fromLatin1(c->text)).arg(c->selector);
    }
    return out;
}

} // namespace

// Qt Test finds the tests as private slots and pairs each name_data() with the slot of the same
// name, which then runs once per row. A renamed pair must be renamed together, or the test runs
// without its rows.
class TestCallRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lineCommandText();
    void freeLines();
    void longestWaiting_data();
    void longestWaiting();
    void dropAndHold_data();
    void dropAndHold();
    void hybridKeys_data();
    void hybridKeys();
    void keyEvents_data();
    void keyEvents();
};

void TestCallRules::lineCommandText()
{
    // The number is padded to two digits: 4 becomes "04", 12 stays as it is and 0 becomes "00".
    QCOMPARE(LineCommandText('N', 4), QByteArray("N04"));
    QCOMPARE(LineCommandText('C', 12), QByteArray("C12"));
    QCOMPARE(LineCommandText('S', 0), QByteArray("S00"));
}

void TestCallRules::freeLines()
{
    // Free: "F", a blank, or no letter yet; every state of a line in use is not.
    for (const char letter : {'F', ' ', '\0'})
        QVERIFY2(LineIsFree(letter), qPrintable(QString::number(int(letter))));
    // The QByteArray matters: looping over it stops at its size, while looping over a bare literal
    // would also visit the closing '\0', which counts as free and would fail here. The small "f"
    // shows that the case of the letter counts.
    for (const char letter : QByteArray("RSHNCLKPOBYEf"))
        QVERIFY2(!LineIsFree(letter), qPrintable(QString(QLatin1Char(letter))));
    // On the air or locked there: "N", "C", "L", "K" only.
    for (const char letter : QByteArray("NCLK"))
        QVERIFY2(LineIsOnAir(letter), qPrintable(QString(QLatin1Char(letter))));
    // "P" and "O" are lines in use but not on the air, and a small "n" does not pass for "N".
    for (const char letter : QByteArray("FRSHPOBYEWn "))
        QVERIFY2(!LineIsOnAir(letter), qPrintable(QString(QLatin1Char(letter))));
}

// Place i in letters and place i in cells describe the same row. The chosen value is a row index
// counted from 0, or -1 for none.
void TestCallRules::longestWaiting_data()
{
    QTest::addColumn<QByteArray>("letters");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<char>("letter");
    QTest::addColumn<int>("chosen");
    // Rows 1 and 2 are both "S", with 5 and 135 seconds, so row 2 wins.
    QTest::newRow("the longest ready row")
        << QByteArray("FSSF") << QStringList{"", "0:00:05", "0:02:15", ""} << 'S' << 2;
    // Only a strictly longer time may replace the row found so far; accepting an equal one would
    // give 2.
    QTest::newRow("a tie goes to the lower row")
        << QByteArray("FSSF") << QStringList{"", "0:00:07", "0:00:07", ""} << 'S' << 1;
    // A time of zero does not count as waiting, even when it is the only "S" row.
    QTest::newRow("0:00:00 is not chosen")
        << QByteArray("SF") << QStringList{"0:00:00", ""} << 'S' << -1;
    // Row 1 has the longest time, 60 seconds, but its letter is "S"; between the "R" rows, 10
    // seconds beats 9.
    QTest::newRow("only the letter asked")
        << QByteArray("RSR") << QStringList{"0:00:09", "0:01:00", "0:00:10"} << 'R' << 2;
    QTest::newRow("no row in that state")
        << QByteArray("FFNC") << QStringList{"", "", "0:03:00", "0:04:00"} << 'S' << -1;
    // Neither an empty cell nor "soon" ends the search: it goes on to row 2 with its 2 seconds.
    QTest::newRow("a cell that is no time is passed over")
        << QByteArray("SSS") << QStringList{"", "soon", "0:00:02"} << 'S' << 2;
    // 3600 seconds against 3599. Reading minutes and seconds alone would make it 0 against 3599
    // and choose row 1.
    QTest::newRow("hours count") << QByteArray("SS") << QStringList{"1:00:00", "0:59:59"} << 'S'
                                 << 0;
    // There are two letters but one cell, so the search must not read a cell past the end of the
    // list.
    QTest::newRow("rows without a cell are passed over")
        << QByteArray("SS") << QStringList{"0:00:01"} << 'S' << 0;
}

void TestCallRules::longestWaiting()
{
    QFETCH(QByteArray, letters);
    QFETCH(QStringList, cells);
    QFETCH(char, letter);
    QFETCH(int, chosen);
    QCOMPARE(LongestWaiting(letters, cells, letter), chosen);
}

// Each expected entry is "text/selector", as buttonCommands() builds it, in row order.
void TestCallRules::dropAndHold_data()
{
    QTest::addColumn<CallButton>("button");
    QTest::addColumn<CallMode>("mode");
    QTest::addColumn<QByteArray>("letters");
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<QStringList>("sent");

    // Rows 1 and 3 are "N", 2 and 6 "C", 4 is "P", 5 is "O", and 0 and 7 are free, so one string
    // shows which rows each button picks and which it leaves alone.
    const QByteArray mixed = "FNCNPOCF";
    QTest::newRow("talent drop 1: rows on the main hybrid")
        << CallButton::Drop1 << talent() << mixed << QList<int>{} << QStringList{"F01/0", "F03/0"};
    // A hidden key takes out its own row only; row 1 is still dropped.
    QTest::newRow("talent drop 1, row 3's key hidden")
        << CallButton::Drop1 << talent() << mixed << QList<int>{3} << QStringList{"F01/0"};
    QTest::newRow("talent drop 1, nothing on the air")
        << CallButton::Drop1 << talent() << QByteArray("FRSH") << QList<int>{} << QStringList{};
    QTest::newRow("talent hold 1")
        << CallButton::Hold1 << talent() << mixed << QList<int>{} << QStringList{"H01/0", "H03/0"};
    QTest::newRow("talent drop 2: conference rows")
        << CallButton::Drop2 << talent() << mixed << QList<int>{} << QStringList{"F02/1", "F06/1"};
    QTest::newRow("talent hold 2, row 6's key hidden")
        << CallButton::Hold2 << talent() << mixed << QList<int>{6} << QStringList{"H02/1"};
    QTest::newRow("producer phone 1 drop 1") << CallButton::Drop1 << producer(true, false) << mixed
                                             << QList<int>{} << QStringList{"F04/0"};
    // The "P" in row 5 is left alone because phone 1 is not set.
    QTest::newRow("producer phone 2 hold 1: only the O row")
        << CallButton::Hold1 << producer(false, true) << QByteArray("FFFOFP") << QList<int>{}
        << QStringList{"H03/0"};
    QTest::newRow("producer, both phones") << CallButton::Drop1 << producer(true, true) << mixed
                                           << QList<int>{} << QStringList{"F04/0", "F05/0"};
    // One press can send commands with different selectors: the "C" row goes out with 1 and the
    // "P" row with 0.
    QTest::newRow("producer on Pod type 3, phone 1: C rows with selector 1")
        << CallButton::Drop1 << producer(true, false, 3) << QByteArray("FCP") << QList<int>{}
        << QStringList{"F01/1", "F02/0"};
    // The extra "C" rows depend on phone 1 as well as on Pod type 3, so row 1 is skipped here.
    QTest::newRow("producer on Pod type 3, phone 2: no C rows")
        << CallButton::Drop1 << producer(false, true, 3) << QByteArray("FCO") << QList<int>{}
        << QStringList{"F02/0"};
    QTest::newRow("producer on Pod type 1: no C rows")
        << CallButton::Hold1 << producer(true, false, 1) << QByteArray("FCP") << QList<int>{}
        << QStringList{"H02/0"};
    QTest::newRow("producer drop 1, hidden key")
        << CallButton::Drop1 << producer(true, false) << mixed << QList<int>{4} << QStringList{};
    // This is a fixed command, so the row letters play no part. Phone 1 selects "P"; the next two
    // rows show "O" for phone 2 and for no phone.
    QTest::newRow("producer drop 2, phone 1: P15 whatever the rows")
        << CallButton::Drop2 << producer(true, false) << mixed << QList<int>{}
        << QStringList{"P15/1"};
    QTest::newRow("producer drop 2, phone 2: O15") << CallButton::Drop2 << producer(false, true)
                                                   << mixed << QList<int>{} << QStringList{"O15/1"};
    QTest::newRow("producer drop 2, no phone: O15")
        << CallButton::Drop2 << producer(false, false) << mixed << QList<int>{}
        << QStringList{"O15/1"};
    // Unlike drop 2, hold 2 has no fixed command for a producer on this Pod type: it goes through
    // the rows and takes the "C" ones, 2 and 6.
    QTest::newRow("producer hold 2 as the talent's")
        << CallButton::Hold2 << producer(true, false) << mixed << QList<int>{}
        << QStringList{"H02/1", "H06/1"};
    QTest::newRow("Pod type 4 drop 1")
        << CallButton::Drop1 << talent(4) << mixed << QList<int>{} << QStringList{"F00/0"};
    QTest::newRow("Pod type 4 hold 1") << CallButton::Hold1 << producer(true, false, 4) << mixed
                                       << QList<int>{} << QStringList{"H00/0"};
    // Pod type 4 comes before the producer's drop 2 rule: with phone 1 set the result is "F00/1",
    // not "P15/1". Testing the producer rule first would break this row.
    QTest::newRow("Pod type 4 drop 2") << CallButton::Drop2 << producer(true, false, 4) << mixed
                                       << QList<int>{} << QStringList{"F00/1"};
    QTest::newRow("Pod type 4 hold 2")
        << CallButton::Hold2 << talent(4) << mixed << QList<int>{} << QStringList{"H00/1"};
}

void TestCallRules::dropAndHold()
{
    QFETCH(CallButton, button);
    QFETCH(CallMode, mode);
    QFETCH(QByteArray, letters);
    QFETCH(QList<int>, hidden);
    QFETCH(QStringList, sent);
    QCOMPARE(buttonCommands(button, mode, letters, hidden), sent);
}

// The row is 3 in each case, which is why the expected commands end in 03. An empty string means
// that no command is sent.
void TestCallRules::hybridKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<CallMode>("mode");
    QTest::addColumn<char>("letter");
    QTest::addColumn<bool>("allowElsewhere");
    QTest::addColumn<QString>("sent");

    QTest::newRow("talent key 1 on a ringing row") << 1 << talent() << 'R' << false << "N03/0";
    QTest::newRow("talent key 1 on the main hybrid, Pod 1: lock")
        << 1 << talent(1) << 'N' << false << "L03/0";
    QTest::newRow("talent key 1 on the main hybrid, Pod 2: lock")
        << 1 << talent(2) << 'N' << false << "L03/0";
    // A second press of key 1 locks the line on Pod types 1 and 2, but repeats "N" on types 3 and
    // 4.
    QTest::newRow("talent key 1 on the main hybrid, Pod 3: N again")
        << 1 << talent(3) << 'N' << false << "N03/0";
    QTest::newRow("talent key 1 on the main hybrid, Pod 4: N again")
        << 1 << talent(4) << 'N' << false << "N03/0";
    QTest::newRow("talent key 2 on a held row") << 2 << talent() << 'H' << false << "C03/1";
    QTest::newRow("talent key 2 on conference, Pod 2: lock")
        << 2 << talent(2) << 'C' << false << "L03/1";
    QTest::newRow("talent key 2 on conference, Pod 3") << 2 << talent(3) << 'C' << false << "C03/1";
    QTest::newRow("talent key 1 elsewhere") << 1 << talent() << 'E' << false << "";
    QTest::newRow("talent key 2 elsewhere") << 2 << talent() << 'E' << false << "";
    // With allowElsewhere set, an "E" row is treated like a ringing one instead of being refused.
    QTest::newRow("talent key 1 elsewhere, started with E")
        << 1 << talent() << 'E' << true << "N03/0";
    QTest::newRow("producer phone 1") << 1 << producer(true, false) << 'R' << false << "P03/0";
    QTest::newRow("producer phone 2") << 1 << producer(false, true) << 'R' << false << "O03/0";
    // Phone 2 wins when both are set. This differs from drop 1, which serves the rows of both
    // phones.
    QTest::newRow("producer both phones: O")
        << 1 << producer(true, true) << 'R' << false << "O03/0";
    QTest::newRow("producer no phone") << 1 << producer(false, false) << 'R' << false << "";
    QTest::newRow("producer elsewhere") << 1 << producer(true, false) << 'E' << false << "";
    // The "C" and selector 1 match what drop 1 later looks for on this Pod type: "C" rows, sent
    // with selector 1.
    QTest::newRow("producer Pod 3, phone 1: C with selector 1")
        << 1 << producer(true, false, 3) << 'R' << false << "C03/1";
    QTest::newRow("producer Pod 3, phone 2: nothing")
        << 1 << producer(false, true, 3) << 'R' << false << "";
    // Only phone 2 is set, yet the letter is "P": on Pod type 4 the choice of phone does not lead
    // to "O".
    QTest::newRow("producer Pod 4: P") << 1 << producer(false, true, 4) << 'R' << false << "P03/0";
    QTest::newRow("producer key 2: not a command")
        << 2 << producer(true, false) << 'S' << false << "";
}

void TestCallRules::hybridKeys()
{
    QFETCH(int, key);
    QFETCH(CallMode, mode);
    QFETCH(char, letter);
    QFETCH(bool, allowElsewhere);
    QFETCH(QString, sent);
    const std::optional<CallCommand> c = HybridKeyCommand(key, mode, 3, letter, allowElsewhere);
    // No command becomes a null QString, which compares equal to the empty text in the table.
    const QString got =
        c ? QStringLiteral("%1/%2").arg(QString::fromLatin1(c->text)).arg(c->selector) : QString();
    QCOMPARE(got, sent);
}

void TestCallRules::keyEvents_data()
{
    // The texts are wrapped in QByteArray because a bare literal would be stored as a QString and
    // not fit this column.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<KeyEvent>("event");
    // An accepted event is "U" and exactly two ASCII digits; 05 is Next and other numbers are
    // OtherKey.
    QTest::newRow("U05: Next") << QByteArray("U05") << KeyEvent::NextKey;
    QTest::newRow("U12") << QByteArray("U12") << KeyEvent::OtherKey;
    QTest::newRow("U00") << QByteArray("U00") << KeyEvent::OtherKey;
    QTest::newRow("U99") << QByteArray("U99") << KeyEvent::OtherKey;
    // Looking only at the last two characters would take this for Next.
    QTest::newRow("longer, ending in 05") << QByteArray("UX05") << KeyEvent::Refused;
    QTest::newRow("U5") << QByteArray("U5") << KeyEvent::Refused;
    QTest::newRow("U alone") << QByteArray("U") << KeyEvent::Refused;
    QTest::newRow("U with letters") << QByteArray("UAB") << KeyEvent::Refused;
    // A matching start is not enough either: the length must be exactly three.
    QTest::newRow("U05 and more") << QByteArray("U05F01") << KeyEvent::Refused;
    QTest::newRow("U0 blank") << QByteArray("U0 ") << KeyEvent::Refused;
    QTest::newRow("lower case u") << QByteArray("u05") << KeyEvent::Refused;
    // Byte B5 without its top bit is 35, the digit "5", so code that drops that bit would read
    // this as U05.
    QTest::newRow("a digit above ASCII") << QByteArray("U0\xB5") << KeyEvent::Refused;
}

void TestCallRules::keyEvents()
{
    QFETCH(QByteArray, text);
    QFETCH(KeyEvent, event);
    QCOMPARE(ClassifyKeyEvent(text), event);
}

// The rules need no window, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestCallRules)
#include "tst_callrules.moc"
