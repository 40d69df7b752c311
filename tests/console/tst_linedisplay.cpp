// The display pass on a real console window: each letter's block over the Pod types, the
// next-call looks, the durations kept for the log, the caller-data window on answer, the rules
// of a 30-line Pod, the first pass after a connection, and the sizing of the per-row arrays.
#include "tests/console/support/consoleharness.h"
#include "tests/console/support/linesdriver.h"
#include "tests/console/support/loopback.h"

#include "common/commandpacket.h"

#include "console/data/form4.h"
#include "console/forms/menuitem.h"
#include "console/data/callerdatatext.h"
#include "console/layout/displayoptionform.h"
#include "console/shell/cuebird.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// Row 0 shows `letter`, every other row is free.
QByteArray rowZero(char letter)
{
    // Ten rows are written out because the tests index rows 0 to 9. Changing one letter of an
    // all-free string means that whatever a pass does to other rows cannot come from their
    // reported state.
    QByteArray letters(10, 'F');
    letters[0] = letter;
    return LinesDriver::statusOf(letters);
}

// Counts what the ring asks of the link.
class CountingLink : public LineLink {
public:
    // The empty body keeps a pass from looking for a real socket, so these tests can switch the
    // connection menus on without a server listening.
    void CheckWinsPort() override {}
    void SendData(const QByteArray &bytes) override { sent << bytes; }
    void SetCallerDataServer(qint16 line, qint16 group, const QByteArray &text) override
    {
        cleared << QStringLiteral("%1,%2,%3").arg(line).arg(group).arg(QString::fromLatin1(text));
    }
    QList<QByteArray> sent;
    QStringList cleared;
};

} // namespace

// Qt Test runs the private slots as test functions and pairs a slot ending in _data with the one
// of the same name without it, so renaming one of a pair detaches its table. The class has no
// fields: each test starts its own harness and window, and no row state passes from one test to
// the next.
class LineDisplayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void letters_data();
    void letters();
    void nextCallLooks_data();
    void nextCallLooks();
    void durations_data();
    void durations();
    void lockAndMoveKeepOrTakeTheAirTime();
    void callerDataWindowOnAnswer_data();
    void callerDataWindowOnAnswer();
    void heldWithDataIsReadyOnThirtyLinePod_data();
    void heldWithDataIsReadyOnThirtyLinePod();
    void ringAfterHoldWaitsOnePassOnThirtyLinePod();
    void firstPassAfterConnecting();
    void anotherStudioAtTheGroupIsReadAfresh_data();
    void anotherStudioAtTheGroupIsReadAfresh();
    void freeRowStaysUntouched();
    void firstPassDropsCallerDataPushedWhileTheLineWasBusy_data();
    void firstPassDropsCallerDataPushedWhileTheLineWasBusy();
    void missingSlotKeepsItsLetter();
    void noLines();
    void busyKeepsCallerColumnsFreeEmptiesThem();
    void resizingKeepsRemainingRows();
    void stateTextsComeBackAfterTheLineTimes_data();
    void stateTextsComeBackAfterTheLineTimes();
    void freeAfterABlankLetter_data();
    void freeAfterABlankLetter();
    void freeReportsHandledTogetherEndTheCall_data();
    void freeReportsHandledTogetherEndTheCall();
};

// Each row gives the letters reported first, the start time then put on the row, and the letter
// whose pass is checked. The `stored` column is separate from `letter` because they can differ: a
// reported F is stored as a blank, and a put-off ring leaves the earlier H or S.
void LineDisplayTest::letters_data()
{
    QTest::addColumn<int>("pod");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("startBefore");
    QTest::addColumn<char>("letter");
    QTest::addColumn<bool>("phone1");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("band");
    QTest::addColumn<int>("icon1");
    QTest::addColumn<int>("icon2");
    QTest::addColumn<int>("timerOn");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<char>("stored");

    // The two times tell three outcomes apart in the `start` column: 09:00:00 means the pass kept
    // the start it found, 10:05:00 means it took the clock's time, and an empty value means it
    // cleared it.
    const QByteArray nine = "09:00:00";
    const QByteArray now = "10:05:00";
    // clang-format off
    QTest::newRow("F after S")            << 1 << QByteArray("S")  << nine << 'F' << true << "" << "white" << 0 << 0 << 0 << QByteArray() << ' ';
    // Busy is no call: the timer flag goes to 0 and the start is emptied, while the row still gets
    // a text and icons, unlike a free row.
    QTest::newRow("B after N")            << 1 << QByteArray("N")  << nine << 'B' << true << "Set Busy" << "white" << 4 << 4 << 0 << QByteArray() << 'B';
    // A hold straight from the ring begins the caller's time, so the start moves from 09:00:00 to
    // 10:05:00. The next row shows the contrast: a hold of a ready call goes on counting from
    // 09:00:00.
    QTest::newRow("H after R")            << 1 << QByteArray("R")  << nine << 'H' << true << "Held" << "white" << 2 << 2 << 1 << now << 'H';
    QTest::newRow("H after S")            << 1 << QByteArray("S")  << nine << 'H' << true << "Held" << "white" << 2 << 2 << 1 << nine << 'H';
    // There is no earlier start to go on from here, so even a letter that normally keeps it must
    // take 10:05:00. Otherwise the row would run its timer with nothing to count from.
    QTest::newRow("H after S, no start")  << 1 << QByteArray("S")  << QByteArray() << 'H' << true << "Held" << "white" << 2 << 2 << 1 << now << 'H';
    QTest::newRow("H after N")            << 1 << QByteArray("N")  << nine << 'H' << true << "Held" << "white" << 2 << 2 << 1 << nine << 'H';
    // Unlike H after a ring, P leaves the start at 09:00:00, so the two answers cannot share one
    // rule for the start time.
    QTest::newRow("P after R")            << 1 << QByteArray("R")  << nine << 'P' << true << "" << "white" << 2 << 2 << 1 << nine << 'P';
    QTest::newRow("O after H")            << 2 << QByteArray("H")  << nine << 'O' << true << "" << "white" << 2 << 2 << 1 << nine << 'O';
    QTest::newRow("Y after S")            << 1 << QByteArray("S")  << nine << 'Y' << true << "Locked" << "white" << 2 << 2 << 1 << nine << 'Y';
    // A phone is reported by a code above the ASCII letters. The timer flag is on although the
    // start is expected empty, so code that reads LineStart must not take a set flag as proof that
    // a time is there.
    QTest::newRow("phone 1 after R")      << 1 << QByteArray("R")  << nine << '\x81' << true << "" << "white" << 2 << 2 << 1 << QByteArray() << '\x81';
    QTest::newRow("N after S")            << 1 << QByteArray("S")  << nine << 'N' << true << "On Air" << "red" << 1 << 0 << 1 << now << 'N';
    // N after its own locked letter L is an unlock and goes on with 09:00:00. N after C, in the
    // next row, is a move from the other hybrid and starts anew at 10:05:00, although both rows
    // were already on the air.
    QTest::newRow("N after L")            << 1 << QByteArray("L")  << nine << 'N' << true << "On Air" << "red" << 1 << 0 << 1 << nine << 'N';
    QTest::newRow("N after C")            << 1 << QByteArray("C")  << nine << 'N' << true << "On Air" << "red" << 1 << 0 << 1 << now << 'N';
    // The icons mirror those of N: N lights the first key and leaves the second at 0, C does the
    // reverse. Swapping them would still give the right text and band, so only the icon columns
    // would catch it.
    QTest::newRow("C after S")            << 1 << QByteArray("S")  << nine << 'C' << true << "On Air" << "red" << 0 << 1 << 1 << now << 'C';
    QTest::newRow("C after K")            << 2 << QByteArray("K")  << nine << 'C' << true << "On Air" << "red" << 0 << 1 << 1 << nine << 'C';
    // On Pod type 3 the letter C depends on the phone 1 option. With it checked the row looks like
    // a call on a phone, white with icons 2 and 2; without it, in the next row, the same letter is
    // on the air in red. The start is taken anew in both.
    QTest::newRow("C, 6-line, phone 1")   << 3 << QByteArray("S")  << nine << 'C' << true << "" << "white" << 2 << 2 << 1 << now << 'C';
    QTest::newRow("C, 6-line, no phone 1") << 3 << QByteArray("S") << nine << 'C' << false << "On Air" << "red" << 0 << 1 << 1 << now << 'C';
    QTest::newRow("L after N")            << 1 << QByteArray("N")  << nine << 'L' << true << "Locked" << "red" << 1 << 0 << 1 << nine << 'L';
    QTest::newRow("K after C")            << 1 << QByteArray("C")  << nine << 'K' << true << "Locked" << "red" << 0 << 1 << 1 << nine << 'K';
    QTest::newRow("S after R")            << 1 << QByteArray("R")  << nine << 'S' << true << "Ready" << "white" << 3 << 3 << 1 << now << 'S';
    QTest::newRow("S after H")            << 1 << QByteArray("H")  << nine << 'S' << true << "Ready" << "white" << 3 << 3 << 1 << nine << 'S';
    // Going back to ready normally keeps the start, as the row above shows; with none stored it
    // takes 10:05:00.
    QTest::newRow("S after N, no start")  << 1 << QByteArray("N")  << QByteArray() << 'S' << true << "Ready" << "white" << 3 << 3 << 1 << now << 'S';
    QTest::newRow("R after free")         << 1 << QByteArray("F")  << QByteArray() << 'R' << true << "" << "white" << 3 << 3 << 1 << now << 'R';
    QTest::newRow("R after S")            << 1 << QByteArray("S")  << nine << 'R' << true << "" << "white" << 3 << 3 << 1 << now << 'R';
    // Only one pass runs after the ring is reported, and on Pod type 2 a ring after a hold is put
    // off for that pass. Text, icons, start and stored letter are therefore all still those of the
    // hold.
    QTest::newRow("R after H, 30-line")   << 2 << QByteArray("H")  << nine << 'R' << true << "Held" << "white" << 2 << 2 << 1 << nine << 'H';
    QTest::newRow("R after S, 30-line")   << 2 << QByteArray("S")  << nine << 'R' << true << "Ready" << "white" << 3 << 3 << 1 << nine << 'S';
    // The delay covers a ring after H or S only. After N the ring is acted on in the same pass, so
    // the stored letter is R and the start is 10:05:00.
    QTest::newRow("R after N, 30-line")   << 2 << QByteArray("N")  << nine << 'R' << true << "" << "white" << 3 << 3 << 1 << now << 'R';
    QTest::newRow("E after N")            << 1 << QByteArray("N")  << nine << 'E' << true << "" << "white" << 2 << 2 << 0 << QByteArray() << 'E';
    QTest::newRow("E after N, Orbit")     << 4 << QByteArray("N")  << nine << 'E' << true << "" << "white" << 2 << 2 << 0 << QByteArray() << 'E';
    // The same letter E ends the timing on Pod types 1 and 4 but goes on with it on type 2, where
    // the start stays at 09:00:00 and the flag at 1. The text and icons are equal in all three
    // rows, so only the last columns tell them apart.
    QTest::newRow("E after N, 30-line")   << 2 << QByteArray("N")  << nine << 'E' << true << "" << "white" << 2 << 2 << 1 << nine << 'E';
    // A letter without a block of its own is still stored, but the look and the time remain those
    // of the S before it.
    QTest::newRow("unknown letter")       << 1 << QByteArray("S")  << nine << 'Z' << true << "Ready" << "white" << 3 << 3 << 1 << nine << 'Z';
    // Two letters in `before` make two passes, R and then S, so the ring under test is the row's
    // second. It must be treated like the first one and take a new start.
    QTest::newRow("two rings in a row")   << 1 << QByteArray("RS") << nine << 'R' << true << "" << "white" << 3 << 3 << 1 << now << 'R';
    // clang-format on
}

void LineDisplayTest::letters()
{
    QFETCH(int, pod);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, startBefore);
    QFETCH(char, letter);
    QFETCH(bool, phone1);
    QFETCH(QString, status);
    QFETCH(QString, band);
    QFETCH(int, icon1);
    QFETCH(int, icon2);
    QFETCH(int, timerOn);
    QFETCH(QByteArray, start);
    QFETCH(char, stored);

    ConsoleHarness h;
    Cuebird &w = h.start();
    LinesDriver d(w);
    w.state().StudioPodType = qint16(pod);
    w.MitelPhone1->setChecked(phone1);
    // The earlier passes run at 09:00:00 and the checked one at 10:05:00. With one clock time for
    // both, a kept start and a new one would look the same.
    d.at(9, 0, 0);
    for (char b : before)
        QVERIFY(d.report(rowZero(b)));
    // The start is overwritten after the earlier passes because they set it themselves. That makes
    // the case independent of them and allows the combination of a live call with no start.
    w.state().LineStart[0] = startBefore;

    d.at(10, 5, 0);
    QVERIFY(d.report(rowZero(letter)));
    QCOMPARE(d.status(0), status);
    QCOMPARE(d.band(0), band);
    QCOMPARE(d.icon1(0), icon1);
    QCOMPARE(d.icon2(0), icon2);
    // The table holds plain ints for easy writing, while the state holds qint16; QCOMPARE wants
    // both sides of one type, hence the cast.
    QCOMPARE(w.state().LineTimerOn[0], qint16(timerOn));
    QCOMPARE(w.state().LineStart[0], start);
    QCOMPARE(d.letter(0), stored);
    // The other rows stay free and blank.
    QCOMPARE(d.letter(1), ' ');
    // Row 1 was reported free throughout, so an icon here would mean that row 0's block wrote to
    // the wrong row.
    QCOMPARE(d.icon1(1), 0);
}

// The mark always starts on row 0, so `nextCallAfter` is 0 when the pass leaves it there and -1
// when it releases it. `passes` counts all passes that run with the checked letter, including the
// one made by the report itself.
void LineDisplayTest::nextCallLooks_data()
{
    QTest::addColumn<int>("pod");
    QTest::addColumn<char>("before");
    QTest::addColumn<char>("letter");
    QTest::addColumn<bool>("barDisabled");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("band");
    QTest::addColumn<int>("nextCallAfter");
    QTest::addColumn<int>("passes");

    // clang-format off
    QTest::newRow("S on the next-call row")        << 1 << 'R' << 'S' << false << "Next" << "green" << 0 << 1;
    // With the bar disabled the text still becomes "Next", but the band is not painted green: it
    // keeps the red that the on-air pass before it gave the row.
    QTest::newRow("S, bar disabled, from the air") << 1 << 'N' << 'S' << true << "Next" << "red" << 0 << 1;
    QTest::newRow("H on the next-call row")        << 1 << 'S' << 'H' << false << "Next" << "green" << 0 << 1;
    QTest::newRow("P on the next-call row")        << 1 << 'R' << 'P' << false << "Next" << "green" << 0 << 1;
    // The lock text wins over "Next", while the band still turns green, so text and band are
    // decided separately on a marked row.
    QTest::newRow("Y on the next-call row")        << 1 << 'S' << 'Y' << false << "Locked" << "green" << 0 << 1;
    QTest::newRow("E, 30-line")                    << 2 << 'S' << 'E' << false << "Next" << "green" << 0 << 1;
    // A locked on-air call keeps the mark although N releases it. The band stays red, since the
    // on-air colour goes before the green of the next call.
    QTest::newRow("L keeps the mark")              << 1 << 'N' << 'L' << false << "Locked" << "red" << 0 << 1;
    QTest::newRow("N releases it")                 << 1 << 'S' << 'N' << false << "On Air" << "red" << -1 << 1;
    QTest::newRow("R releases it")                 << 1 << 'S' << 'R' << false << "" << "white" << -1 << 1;
    QTest::newRow("F releases it")                 << 1 << 'S' << 'F' << false << "" << "white" << -1 << 1;
    QTest::newRow("B releases it")                 << 1 << 'S' << 'B' << false << "Set Busy" << "white" << -1 << 1;
    QTest::newRow("E releases it")                 << 1 << 'S' << 'E' << false << "" << "white" << -1 << 1;
    QTest::newRow("Y, 30-line")                    << 2 << 'H' << 'Y' << false << "Locked" << "green" << 0 << 1;
    QTest::newRow("E after a hold, 30-line")       << 2 << 'H' << 'E' << false << "Next" << "green" << 0 << 1;
    QTest::newRow("K keeps the mark")              << 1 << 'C' << 'K' << false << "Locked" << "red" << 0 << 1;
    QTest::newRow("E releases it, 6-line")         << 3 << 'S' << 'E' << false << "" << "white" << -1 << 1;
    // This row and the next report the same letters and differ only in the number of passes. After
    // one pass the ring is put off and the mark is still on row 0; after the second it is acted on
    // and the mark becomes -1.
    QTest::newRow("R put off, 30-line")            << 2 << 'H' << 'R' << false << "Held" << "white" << 0 << 1;
    QTest::newRow("R acted on, 30-line")           << 2 << 'H' << 'R' << false << "" << "white" << -1 << 2;
    QTest::newRow("R after S put off, 30-line")    << 2 << 'S' << 'R' << false << "Ready" << "white" << 0 << 1;
    // E is not among the letters that delay a ring on Pod type 2, so a single pass is enough to
    // release the mark.
    QTest::newRow("R after E at once, 30-line")    << 2 << 'E' << 'R' << false << "" << "white" << -1 << 1;
    // clang-format on
}

void LineDisplayTest::nextCallLooks()
{
    QFETCH(int, pod);
    QFETCH(char, before);
    QFETCH(char, letter);
    QFETCH(bool, barDisabled);
    QFETCH(QString, status);
    QFETCH(QString, band);
    QFETCH(int, nextCallAfter);
    QFETCH(int, passes);

    ConsoleHarness h;
    Cuebird &w = h.start();
    LinesDriver d(w);
    w.state().StudioPodType = qint16(pod);
    QVERIFY(d.report(rowZero(before)));
    // The mark is set after the first report because that letter may itself release one: an R or N
    // there would have put it back to -1 before the checked pass.
    w.state().NextCallLine = 0;
    w.state().NextCallFixed = true;
    w.NextBarDisable->setChecked(barDisabled);

    QVERIFY(d.report(rowZero(letter)));
    // A ring that a 30-line Pod's rows put off is acted on by the pass after.
    for (int pass = 1; pass < passes; ++pass)
        QVERIFY(d.pass());
    QCOMPARE(d.status(0), status);
    QCOMPARE(d.band(0), band);
    QCOMPARE(w.state().NextCallLine, qint16(nextCallAfter));
    // The mark and its fixed flag must move together: a released mark with the flag still set
    // would describe a fixed next call on no row.
    QCOMPARE(w.state().NextCallFixed, nextCallAfter == 0);
}

// Hold time is `onAir` minus `ready`, and air time is `back` minus `onAir`. The moment of going on
// air is kept as a 12-hour text with AM or PM, whereas both durations are plain hours, minutes and
// seconds.
void LineDisplayTest::durations_data()
{
    QTest::addColumn<QTime>("ready");
    QTest::addColumn<QTime>("onAir");
    QTest::addColumn<QTime>("back");
    QTest::addColumn<QByteArray>("placed");
    QTest::addColumn<QByteArray>("onHold");
    QTest::addColumn<QByteArray>("airTime");

    // From 10:15:30 to 10:17:45 is 00:02:15, and from there to 10:20:00 is again 00:02:15.
    QTest::newRow("morning") << QTime(10, 15, 30) << QTime(10, 17, 45) << QTime(10, 20, 0)
                             << QByteArray("10:17:45 AM") << QByteArray("00:02:15")
                             << QByteArray("00:02:15");
    // From 23:59:00 to 00:01:00 a plain subtraction would be negative; the expected 00:02:00 needs
    // the day's wrap. One minute past midnight is also written as 12:01:00 AM, not 00:01:00 AM.
    QTest::newRow("across midnight")
        << QTime(23, 59, 0) << QTime(0, 1, 0) << QTime(0, 31, 0) << QByteArray("12:01:00 AM")
        << QByteArray("00:02:00") << QByteArray("00:30:00");
    QTest::newRow("afternoon") << QTime(13, 0, 0) << QTime(14, 0, 1) << QTime(15, 0, 1)
                               << QByteArray("02:00:01 PM") << QByteArray("01:00:01")
                               << QByteArray("01:00:00");
}

void LineDisplayTest::durations()
{
    QFETCH(QTime, ready);
    QFETCH(QTime, onAir);
    QFETCH(QTime, back);
    QFETCH(QByteArray, placed);
    QFETCH(QByteArray, onHold);
    QFETCH(QByteArray, airTime);

    ConsoleHarness h;
    Cuebird &w = h.start();
    LinesDriver d(w);
    w.state().StudioPodType = 1;
    // The ring comes first because ready after a ring takes a new start. The hold time then counts
    // from the `ready` clock time set below and not from the moment of this report.
    QVERIFY(d.report(rowZero('R')));
    d.clock.setTime(ready);
    QVERIFY(d.report(rowZero('S')));
    d.clock.setTime(onAir);
    QVERIFY(d.report(rowZero('N')));
    const CallerRecordData &record = w.state().CallerRecord[0];
    QCOMPARE(record.Time_Placed_On_Air, placed);
    QCOMPARE(record.Time_On_Hold, onHold);
    // The air time can be known only when the call leaves the air, so it must still be empty while
    // the row is on N.
    QVERIFY(record.Time_On_Air.isEmpty());

    // Back to ready: the time on air is taken.
    d.clock.setTime(back);
    QVERIFY(d.report(rowZero('S')));
    // The record is looked up again, since a pass has run after the reference above was taken, and
    // a reference into a container holds only while its elements stay in place.
    QCOMPARE(w.state().CallerRecord[0].Time_On_Air, airTime);
}

// Four clock times one minute apart show which pass wrote a value: ready at 10:00, on air at
// 10:01, lock at 10:02, unlock at 10:03, then the move to the other hybrid at 10:04.
void LineDisplayTest::lockAndMoveKeepOrTakeTheAirTime()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    LinesDriver d(w);
    w.state().StudioPodType = 1;
    d.at(10, 0, 0);
    QVERIFY(d.report(rowZero('S')));
    d.at(10, 1, 0);
    QVERIFY(d.report(rowZero('N')));
    const CallerRecordData &record = w.state().CallerRecord[0];
    QCOMPARE(record.Time_Placed_On_Air, QByteArray("10:01:00 AM"));
    QCOMPARE(w.state().LineStart[0], QByteArray("10:01:00"));

    // Locking and unlocking change nothing of the times.
    d.at(10, 2, 0);
    QVERIFY(d.report(rowZero('L')));
    d.at(10, 3, 0);
    QVERIFY(d.report(rowZero('N')));
    QCOMPARE(w.state().CallerRecord[0].Time_Placed_On_Air, QByteArray("10:01:00 AM"));
    // The minute is 10:01 minus 10:00. Had the unlock at 10:03 counted as a new placing on the
    // air, the hold time would be measured again from the 10:01 start and read 00:02:00.
    QCOMPARE(w.state().CallerRecord[0].Time_On_Hold, QByteArray("00:01:00"));
    QCOMPARE(w.state().LineStart[0], QByteArray("10:01:00"));

    // A move between hybrids takes the time on the air anew.
    d.at(10, 4, 0);
    QVERIFY(d.report(rowZero('C')));
    QCOMPARE(w.state().CallerRecord[0].Time_Placed_On_Air, QByteArray("10:04:00 AM"));
    // The start must move along with the placed time: the next air time is counted from it, and
    // leaving it at 10:01:00 would add the three minutes spent on the first hybrid.
    QCOMPARE(w.state().LineStart[0], QByteArray("10:04:00"));
}

// The window opens for an answer from the ring, and for one from a hold only at a producer's
// console. A ready call, a call sent straight to the air or a hold opens none, and the option
// switched off stops it even for a ring.
void LineDisplayTest::callerDataWindowOnAnswer_data()
{
    QTest::addColumn<int>("pod");
    QTest::addColumn<char>("before");
    QTest::addColumn<char>("letter");
    QTest::addColumn<bool>("producer");
    QTest::addColumn<bool>("autoEntry");
    QTest::addColumn<bool>("opens");

    // clang-format off
    QTest::newRow("P after R")                 << 1 << 'R' << 'P' << false << true << true;
    QTest::newRow("O after R")                 << 1 << 'R' << 'O' << false << true << true;
    QTest::newRow("phone 3 after R")           << 1 << 'R' << '\x83' << false << true << true;
    QTest::newRow("P after H, talent")         << 1 << 'H' << 'P' << false << true << false;
    // This differs from the row above only in `producer`, so it pins the one case where the
    // console's mode decides.
    QTest::newRow("P after H, producer")       << 1 << 'H' << 'P' << true << true << true;
    QTest::newRow("P after S")                 << 1 << 'S' << 'P' << true << true << false;
    QTest::newRow("P after R, option off")     << 1 << 'R' << 'P' << false << false << false;
    QTest::newRow("H after R")                 << 1 << 'R' << 'H' << true << true << false;
    // E counts as an answer on Pod type 2 alone. The 10-line row below has the option on and a
    // producer's console, and still opens nothing.
    QTest::newRow("E after R, 30-line")        << 2 << 'R' << 'E' << false << true << true;
    QTest::newRow("E after H, 30-line, talent") << 2 << 'H' << 'E' << false << true << false;
    QTest::newRow("E after H, 30-line, producer") << 2 << 'H' << 'E' << true << true << true;
    QTest::newRow("E after R, 10-line")        << 1 << 'R' << 'E' << true << true << false;
    QTest::newRow("N after R")                 << 1 << 'R' << 'N' << true << true << false;
    QTest::newRow("C after R")                 << 1 << 'R' << 'C' << true << true << false;
    // clang-format on
}

void LineDisplayTest::callerDataWindowOnAnswer()
{
    QFETCH(int, pod);
    QFETCH(char, before);
    QFETCH(char, letter);
    QFETCH(bool, producer);
    QFETCH(bool, autoEntry);
    QFETCH(bool, opens);

    ConsoleHarness h;
    Cuebird &w = h.start();
    LinesDriver d(w);
    w.state().StudioPodType = qint16(pod);
    // The two modes are set as opposites, so that the talent cases really run in studio mode and
    // do not depend on which mode the harness starts with.
    w.ScreenerMode->setChecked(producer);
    w.StudioMode->setChecked(!producer);
    w.AutoDataEntry->setChecked(autoEntry);
    QByteArray letters(10, 'F');
    letters[4] = before;
    QVERIFY(d.report(LinesDriver::statusOf(letters)));
    // DataEntryLine is put to 0 so that either outcome can be seen: 4 when the window opens for
    // the row, still 0 when it does not. The checked row is 4 and not 0 for the same reason.
    w.state().DataEntryLine = 0;

    letters[4] = letter;
    QVERIFY(d.report(LinesDriver::statusOf(letters)));
    if (opens) {
        QVERIFY(w.form4() && w.form4()->isVisible());
        QCOMPARE(w.form4()->windowTitle(), QStringLiteral("Caller Data - Line 5"));
        QCOMPARE(w.state().DataEntryLine, qint16(4));
    } else {
        // The form must not exist at all here, which is stricter than being hidden. It also proves
        // that the first report, made with the same option, opened none.
        QVERIFY(!w.form4());
        QCOMPARE(w.state().DataEntryLine, qint16(0));
    }
}

void LineDisplayTest::heldWithDataIsReadyOnThirtyLinePod_data()
{
    QTest::addColumn<bool>("nameFourth");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("status");

    QTest::newRow("a name") << true << "Ann"
                            << ""
                            << "Ready";
    // Three blanks look like a filled caption to a test of length, but they say nothing about the
    // caller, so the row stays held.
    QTest::newRow("blanks only") << true << "   "
                                 << ""
                                 << "Held";
    // The text has an ordinary letter after the control character and still does not count as
    // data. Trimming or skipping the first character before the test would turn this row to
    // "Ready".
    QTest::newRow("a control character") << true << "\x01x"
                                         << ""
                                         << "Held";
    QTest::newRow("no data") << true << ""
                             << ""
                             << "Held";
    // Only the columns shown from the fourth on count, in display order.
    QTest::newRow("name shown third") << false << "Ann"
                                      << ""
                                      << "Held";
    // With the columns number, status, name and city, the city is the fourth and makes the row
    // ready. In the case above the name is third in that same order, so "Ann" does not count.
    QTest::newRow("city shown fourth") << false << ""
                                       << "Springfield"
                                       << "Ready";
}

void LineDisplayTest::heldWithDataIsReadyOnThirtyLinePod()
{
    QFETCH(bool, nameFourth);
    QFETCH(QString, name);
    QFETCH(QString, city);
    QFETCH(QString, status);

    ConsoleHarness h;
    Cuebird &w = h.start();
    LinesDriver d(w);
    w.state().StudioPodType = 2;
    // Only the two cases that need another order replace the columns; the others rely on the
    // console's own order having the name from the fourth place on.
    if (!nameFourth)
        w.DisplayedColumns = {&w.LineNumb, &w.LineStatus, &w.LineName, &w.LineCity};
    // The captions are put on while the row rings, so the pass for H already finds them and
    // decides between held and ready at once.
    QVERIFY(d.report(rowZero('R')));
    w.LineName(0)->setCaption(name);
    w.LineCity(0)->setCaption(city);
    QVERIFY(d.report(rowZero('H')));
    QCOMPARE(d.status(0), status);
    // The row stores S in place of the reported H once it shows data, so later passes compare the
    // Pod's H with an S and must not take that for a change of the call.
    QCOMPARE(d.letter(0), status == "Ready" ? 'S' : 'H');
    // The string itself keeps the Pod's letter.
    QCOMPARE(w.state().LineStatusString.at(0), 'H');

    // When the data are emptied the row goes back to held.
    w.LineName(0)->setCaption(QString());
    w.LineCity(0)->setCaption(QString());
    // No new report is made: the string still says H, and the pass by itself must notice that the
    // data are gone. In the cases that were already held this is simply a second pass without
    // effect.
    QVERIFY(d.pass());
    QCOMPARE(d.status(0), QStringLiteral("Held"));
}

void LineDisplayTest::ringAfterHoldWaitsOnePassOnThirtyLinePod()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    LinesDriver d(w);
    CountingLink link;
    w.setLineLink(&link);
    // Both kinds of connection are switched on, so a request by either way would reach the
    // counting link and show in its lists.
    w.WinsockMenu->setChecked(true);
    w.NetworkConnectionOption->setChecked(true);
    w.state().StudioPodType = 2;
    QVERIFY(d.report(rowZero('H')));
    w.state().CallerRecord[0].Name = "Ann";
    w.state().LineStart[0] = "09:00:00";
    d.at(10, 5, 0);

    // The first pass that sees the ring leaves the row exactly as it was.
    QVERIFY(d.report(rowZero('R')));
    QCOMPARE(d.letter(0), 'H');
    QCOMPARE(d.status(0), QStringLiteral("Held"));
    // The value -1 notes that a ring was seen and put off. The next pass finds it, acts on the
    // ring and sets it back to 0, which stops a second delay for the same ring.
    QCOMPARE(w.state().RingDeferred[0], qint16(-1));
    QCOMPARE(w.state().LineStart[0], QByteArray("09:00:00"));

    // The next one acts on it, without logging, emptying or asking the server anything.
    QVERIFY(d.pass());
    QCOMPARE(d.letter(0), 'R');
    QCOMPARE(d.status(0), QString());
    QCOMPARE(w.state().RingDeferred[0], qint16(0));
    // The ring after a hold is taken as the same caller, so the record stays, while text, letter
    // and start are renewed. A ring on the first pass after connecting does empty the record, as
    // the next test shows.
    QCOMPARE(w.state().CallerRecord[0].Name, QByteArray("Ann"));
    QCOMPARE(w.state().LineStart[0], QByteArray("10:05:00"));
    QVERIFY(link.sent.isEmpty());
    QVERIFY(link.cleared.isEmpty());
    // The link is declared after the harness and so is destroyed before it. The window must drop
    // the pointer here, or it could still call a link that is gone while it closes.
    w.setLineLink(nullptr);
}

void LineDisplayTest::firstPassAfterConnecting()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    LinesDriver d(w);
    CountingLink link;
    w.setLineLink(&link);
    w.WinsockMenu->setChecked(true);
    w.state().StudioPodType = 1;
    QVERIFY(d.report(rowZero('S')));
    QVERIFY(d.reportRow(1, 'S'));
    // The name goes into both the record and the caption because the pass treats them differently:
    // row 0 loses the first and keeps the second.
    w.state().CallerRecord[0].Name = "Ann";
    w.state().CallerRecord[1].Name = "Bob";
    w.LineName(0)->setCaption(QStringLiteral("Ann"));
    w.LineName(1)->setCaption(QStringLiteral("Bob"));

    // A connection fetched the server's start times.
    w.state().FirstRefreshPending = true;
    // The starts are set after the reports, which write their own. Their odd hours make it plain
    // below whether the pass kept the fetched time or took the clock's.
    w.state().LineStart[0] = "08:00:00";
    w.state().LineStart[1] = "08:30:00";
    QByteArray letters(10, 'F');
    letters[0] = 'R';
    letters[1] = 'F';
    QVERIFY(d.report(LinesDriver::statusOf(letters)));

    // The ring empties the record, but keeps the start and the texts; it asks Linehub for
    // nothing (Linehub emptied the line's data with the ring).
    QCOMPARE(w.state().CallerRecord[0].Name, QByteArray());
    QCOMPARE(link.sent.size(), 0);
    // On an ordinary pass a ring after S takes a new start. Here the stored time came from the
    // server and is the better one, so it has to survive the change of letter.
    QCOMPARE(w.state().LineStart[0], QByteArray("08:00:00"));
    QCOMPARE(w.LineName(0)->caption(), QStringLiteral("Ann"));
    // The free row keeps its caller data and captions.
    QCOMPARE(w.state().CallerRecord[1].Name, QByteArray("Bob"));
    // Normally a row going from S to free has its captions emptied. On the first pass they belong
    // to what was just loaded and not to a call that this console saw end.
    QCOMPARE(w.LineName(1)->caption(), QStringLiteral("Bob"));
    // The pass must clear the flag itself. Left set, the next pass would again keep starts and
    // captions that an ordinary change of letter should renew.
    QVERIFY(!w.state().FirstRefreshPending);
    w.setLineLink(nullptr);
}

void LineDisplayTest::anotherStudioAtTheGroupIsReadAfresh_data()
{
    QTest::addColumn<QString>("studioAfter");
    QTest::addColumn<char>("letter");
    QTest::addColumn<QString>("status");
    // The same studio linked again: the ring after the hold is put off as on any pass.
    QTest::newRow("same studio") << QStringLiteral("Newsroom") << 'H' << QStringLiteral("Held");
    // An apply put another studio at the group: its ringing line is a ring, not the old
    // studio's held call.
    QTest::newRow("another studio") << QStringLiteral("Late Talk") << 'R' << QString();
}

// Both cases report H and then R on Pod type 2 and differ only in the caption of the group's
// button before the second pass. With the same name the ring is put off and H stays; with another
// name the row is read as new and shows R.
void LineDisplayTest::anotherStudioAtTheGroupIsReadAfresh()
{
    QFETCH(QString, studioAfter);
    QFETCH(char, letter);
    QFETCH(QString, status);
    ConsoleHarness h;
    Cuebird &w = h.start();
    LinesDriver d(w);
    CountingLink link;
    w.setLineLink(&link);
    w.WinsockMenu->setChecked(true);
    w.NetworkConnectionOption->setChecked(true);
    w.state().StudioPodType = 2;
    w.state().CurrentStudioGroup = 1;
    // Groups count from 1 and the buttons from 0, so StudioGr[0] belongs to CurrentStudioGroup 1.
    w.StudioGr[0]->setCaption(QStringLiteral("Newsroom"));
    w.StudioGr[0]->setChecked(true);
    w.state().FirstRefreshPending = true;
    QVERIFY(d.report(rowZero('H')));
    // The name and the hold start are added after the first pass, so that they stand for the old
    // studio's call and it is the second pass alone that decides on them.
    w.state().CallerRecord[0].Name = "Ann";
    w.state().HoldStart[0] = "09:00:00";

    // The link is made again (Linehub applied its configuration) and reads the studio at
    // the console's group.
    w.StudioGr[0]->setCaption(studioAfter);
    w.state().FirstRefreshPending = true;
    QVERIFY(d.report(rowZero('R')));
    QCOMPARE(d.letter(0), letter);
    QCOMPARE(d.status(0), status);
    // The expected letter tells which case runs: H means the ring was put off and the call is
    // still the old one, so its record and hold start must both be there; with R both must be
    // gone.
    const bool sameCall = letter == 'H';
    QCOMPARE(w.state().CallerRecord[0].Name, sameCall ? QByteArray("Ann") : QByteArray());
    QCOMPARE(w.state().HoldStart[0].isEmpty(), !sameCall);
    // Nothing of the old studio's call is logged or sent.
    QVERIFY(link.sent.isEmpty());
    QVERIFY(link.cleared.isEmpty());
    w.setLineLink(nullptr);
}

void LineDisplayTest::freeRowStaysUntouched()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    LinesDriver d(w);
    // The first pass finds code 0 stored for every row: each goes through the free block.
    QCOMPARE(d.letter(3), '\0');
    QVERIFY(d.report(LinesDriver::statusOf("FFFFFFFFFF")));
    // A blank is the stored mark of a row that has been through the free block. It differs from
    // code 0, and that is why a later F finds nothing to do.
    QCOMPARE(d.letter(3), ' ');

    // A free row keeps whatever was put on it while it stays free.
    w.LineName(3)->setCaption(QStringLiteral("kept"));
    w.LineTime(3)->setCaption(QStringLiteral("0:00:07"));
    // The passes run with an unchanged all-free string, so nothing but the stored blank tells them
    // to leave the row alone. Two of them show that this does not wear off.
    QVERIFY(d.pass());
    QVERIFY(d.pass());
    QCOMPARE(w.LineName(3)->caption(), QStringLiteral("kept"));
    QCOMPARE(w.LineTime(3)->caption(), QStringLiteral("0:00:07"));
}

void LineDisplayTest::firstPassDropsCallerDataPushedWhileTheLineWasBusy_data()
{
    // The line's letter in the string when Linehub's push of its caller data came, and
    // whether the free row still shows them after the first pass.
    QTest::addColumn<char>("letterAtPush");
    QTest::addColumn<bool>("kept");
    // Linehub emptied them when the line went free, and pushes nothing for that.
    QTest::newRow("pushed while held, then free") << 'S' << false;
    // Linehub holds data for a free line: they show.
    QTest::newRow("pushed for a free line") << 'F' << true;
}

void LineDisplayTest::firstPassDropsCallerDataPushedWhileTheLineWasBusy()
{
    // A link made again: the rows were emptied; Linehub's states, its first push of a line's
    // caller data, and the line's free all came before the first pass.
    QFETCH(char, letterAtPush);
    QFETCH(bool, kept);
    ConsoleHarness h;
    Cuebird &w = h.start();
    LinesDriver d(w);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTcpSocket *peer = connectLoopback(w, server);
    QVERIFY(peer);
    w.WinsockMenu->setChecked(true);
    w.state().CurrentStudioGroup = 2;
    w.state().FirstRefreshPending = true;
    QByteArray letters(10, 'F');
    letters[2] = letterAtPush;
    // The string is set directly, without a pass, so the push finds the line's letter there while
    // the row itself has not been drawn yet.
    w.state().LineStatusString = LinesDriver::statusOf(letters);
    CommandPacket push;
    push.setKind(PacketKind::CallerDataPush);
    push.GroupNo = 2;
    // The packet counts lines from 0, so 2 is the row whose letter was set above and whose caption
    // is waited for below.
    push.LineNo = 2;
    std::array<QByteArray, 10> fields;
    fields[0] = "Caller 555-17";
    push.Buffer = BuildCallerDataString("Other", fields);
    peer->write(BuildPacket(push));
    // The wait lets the event loop read the socket, and makes sure the data were on the row before
    // the pass. Without it an empty caption afterwards could just mean that the push had not come
    // yet.
    QTRY_COMPARE_WITH_TIMEOUT(w.LineName(2)->caption(), QStringLiteral("Caller 555-17"), 10000);
    QVERIFY(d.report(LinesDriver::statusOf("FFFFFFFFFF")));
    QCOMPARE(d.letter(2), ' ');
    QCOMPARE(w.LineName(2)->caption(), kept ? QStringLiteral("Caller 555-17") : QString());
    // The caption alone is not enough: data left in the record could still be used for the row
    // although it shows nothing.
    if (!kept)
        QVERIFY(!w.state().CallerRecord[2].holdsData());
}

void LineDisplayTest::missingSlotKeepsItsLetter()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    LinesDriver d(w);
    w.state().StudioPodType = 1;
    QVERIFY(d.report(LinesDriver::statusOf("FSFFFFFFFF")));
    QCOMPARE(d.status(1), QStringLiteral("Ready"));

    // A short string: row 1's slot is missing; the row keeps its letter and its look.
    QVERIFY(d.report("F00"));
    // The three characters cover row 0 alone. A row beyond the end of the string must be skipped,
    // neither read past the end nor taken as free, which would end a ready call on a short push.
    QCOMPARE(d.letter(1), 'S');
    QCOMPARE(d.status(1), QStringLiteral("Ready"));
    QCOMPARE(d.icon1(1), 3);

    // When the slot comes back free, the row is cleared.
    QVERIFY(d.report(LinesDriver::statusOf("FFFFFFFFFF")));
    QCOMPARE(d.letter(1), ' ');
    QCOMPARE(d.status(1), QString());
    QCOMPARE(d.icon1(1), 0);
    // The timer flag shows that the call really ended: the row kept its S over the short string,
    // so the F was a change from S and ran the whole free block.
    QCOMPARE(w.state().LineTimerOn[1], qint16(0));
}

void LineDisplayTest::noLines()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    LinesDriver d(w);
    w.state().NumLines = 0;
    // The count and the arrays shrink together, because a pass that went by a count larger than
    // the arrays would index past their end.
    w.state().resizeLineArrays(0);
    w.state().FirstRefreshPending = true;
    // The string describes three ringing rows although the console has none, so the pass must go
    // by its own number of lines and not by the length of the string. The first-pass flag is still
    // cleared, although no row is handled.
    QVERIFY(d.report(LinesDriver::statusOf("RRR")));
    QVERIFY(!w.state().FirstRefreshPending);
    QCOMPARE(d.status(0), QString());
}

void LineDisplayTest::busyKeepsCallerColumnsFreeEmptiesThem()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    LinesDriver d(w);
    w.state().StudioPodType = 1;
    QVERIFY(d.report(rowZero('S')));
    w.LineName(0)->setCaption(QStringLiteral("Ann"));
    w.LineComments(0)->setCaption(QStringLiteral("first time caller"));
    w.LineTime(0)->setCaption(QStringLiteral("0:01:00"));
    QVERIFY(d.report(rowZero('B')));
    QCOMPARE(w.LineName(0)->caption(), QStringLiteral("Ann"));
    QCOMPARE(w.LineComments(0)->caption(), QStringLiteral("first time caller"));
    // Busy empties only the time: the name and the comments stay until the row goes free, which
    // the next report checks.
    QCOMPARE(w.LineTime(0)->caption(), QString());

    QVERIFY(d.report(rowZero('F')));
    // The line number belongs to the row and not to the caller, so it is the one column that the
    // free block leaves filled.
    QCOMPARE(w.LineNumb(0)->caption(), QStringLiteral("1"));
    QCOMPARE(w.LineName(0)->caption(), QString());
    QCOMPARE(w.LineComments(0)->caption(), QString());
    QCOMPARE(d.status(0), QString());
}

void LineDisplayTest::resizingKeepsRemainingRows()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    LinesDriver d(w);
    w.state().StudioPodType = 1;
    QVERIFY(d.report(rowZero('S')));
    w.state().CallerRecord[0].Name = "Ann";
    ConsoleState &s = w.state();

    s.resizeLineArrays(20);
    QCOMPARE(s.LineStatusChar.size(), 20);
    QCOMPARE(s.CallerRecord.size(), 20);
    QCOMPARE(s.HoldStart.size(), 20);
    QCOMPARE(s.LineStart.size(), 20);
    QCOMPARE(s.LineTimerOn.size(), 20);
    QCOMPARE(s.RingDeferred.size(), 20);
    QCOMPARE(s.LineStatusChar.at(0), 'S');
    QCOMPARE(s.CallerRecord[0].Name, QByteArray("Ann"));
    // A new row starts with code 0, not with the blank of a free row, so the first pass over it
    // runs the free block and sets up its look.
    QCOMPARE(s.LineStatusChar.at(15), '\0');
    QVERIFY(!s.CallerRecord[15].holdsData());
    // Station alone starts as ten zero bytes and not as an empty array, and the record must still
    // count as holding no data, as the line above checks.
    QCOMPARE(s.CallerRecord[15].Station, QByteArray(10, '\0'));
    QVERIFY(s.LineStart[15].isEmpty());
    QCOMPARE(s.LineTimerOn[15], qint16(0));

    // Shrinking cuts rows from the end, so row 0 keeps its record, while the arrays must all lose
    // the same rows or their indexes would no longer match.
    s.resizeLineArrays(3);
    QCOMPARE(s.LineStatusChar.size(), 3);
    QCOMPARE(s.CallerRecord.size(), 3);
    QCOMPARE(s.RingDeferred.size(), 3);
    QCOMPARE(s.CallerRecord[0].Name, QByteArray("Ann"));
}

void LineDisplayTest::stateTextsComeBackAfterTheLineTimes_data()
{
    QTest::addColumn<int>("pod");
    QTest::addColumn<char>("letter");
    QTest::addColumn<bool>("nextCall");
    QTest::addColumn<bool>("mitelPhone1");

    // clang-format off
    QTest::newRow("H")                      << 1 << 'H' << false << false;
    QTest::newRow("H on the next-call row") << 1 << 'H' << true << false;
    QTest::newRow("S on the next-call row") << 1 << 'S' << true << false;
    QTest::newRow("B")                      << 1 << 'B' << false << false;
    QTest::newRow("L")                      << 1 << 'L' << false << false;
    QTest::newRow("K")                      << 1 << 'K' << false << false;
    QTest::newRow("N")                      << 1 << 'N' << false << false;
    QTest::newRow("C")                      << 1 << 'C' << false << false;
    QTest::newRow("C, 6-line, phone 1")     << 3 << 'C' << false << true;
    QTest::newRow("Y on the next-call row") << 1 << 'Y' << true << false;
    QTest::newRow("P on the next-call row") << 1 << 'P' << true << false;
    // clang-format on
}

// A reconnect or a change of group loads the studio's state again: the line times empty every
// row's state text, and a row whose letter did not change shows the text its block gave it.
void LineDisplayTest::stateTextsComeBackAfterTheLineTimes()
{
    QFETCH(int, pod);
    QFETCH(char, letter);
    QFETCH(bool, nextCall);
    QFETCH(bool, mitelPhone1);

    ConsoleHarness h;
    Cuebird &w = h.start();
    LinesDriver d(w);
    w.state().StudioPodType = qint16(pod);
    w.MitelPhone1->setChecked(mitelPhone1);
    // The row's letter changes once, with the next call marked on it where asked.
    QVERIFY(d.report(rowZero(!nextCall ? 'F' : letter == 'S' ? 'R' : 'S')));
    // The mark is set between the two reports. A row meant for S starts from R, so that its letter
    // does change, and that R would have released a mark set earlier.
    if (nextCall) {
        w.state().NextCallLine = 0;
        w.state().NextCallFixed = true;
    }
    QVERIFY(d.report(rowZero(letter)));
    // What the block itself showed is the expected text, so the table needs no text column. For C
    // on Pod type 3 with phone 1 it is empty, and the later pass must not invent one.
    const QString shown = d.status(0);

    w.displayOptionForm().GetTheTimes(true, QByteArray());
    // This proves that the text was really gone; otherwise the comparison after the next pass
    // would hold even if that pass restored nothing.
    QCOMPARE(d.status(0), QString());
    w.state().FirstRefreshPending = true;
    // The letter is the same as the stored one, so an ordinary pass would see no change. The
    // pending first pass is what makes it write the text again.
    QVERIFY(d.report(rowZero(letter)));
    QCOMPARE(d.status(0), shown);
    QVERIFY(!w.state().FirstRefreshPending);
}

void LineDisplayTest::freeAfterABlankLetter_data()
{
    QTest::addColumn<char>("letter");
    QTest::newRow("held") << 'H';
    QTest::newRow("on air") << 'N';
    QTest::newRow("ready") << 'S';
    QTest::newRow("ringing") << 'R';
    QTest::newRow("set busy") << 'B';
    QTest::newRow("locked") << 'L';
}

// The server pushes line 4's states one after the other, a blank letter among them: the free
// state that ends them leaves the row free whatever came before the blank.
void LineDisplayTest::freeAfterABlankLetter()
{
    QFETCH(char, letter);

    ConsoleHarness h;
    Cuebird &w = h.start();
    LinesDriver d(w);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTcpSocket *peer = connectLoopback(w, server);
    QVERIFY(peer);
    w.WinsockMenu->setChecked(true);
    w.state().StudioPodType = 1;
    w.state().CurrentStudioGroup = 2;
    QVERIFY(d.report(LinesDriver::statusOf("FFFFFFFFFF")));

    // Each push is the whole line-status string; the pass it arms has run once the string is in
    // and the timer is idle again.
    const auto push = [&](char state) {
        QByteArray letters(10, 'F');
        letters[3] = state;
        const QByteArray status = LinesDriver::statusOf(letters);
        CommandPacket packet;
        packet.CMD = quint8(PacketKind::LineStatusPush);
        packet.GroupNo = 2;
        packet.Buffer = status;
        peer->write(BuildPacket(packet));
        // Comparing the whole string works because each state pushed here differs from the one
        // before, so an old string cannot end the wait early. The result is false after ten
        // seconds, and the QVERIFY around the call then fails the test.
        return QTest::qWaitFor(
            [&] { return w.state().LineStatusString == status && !w.Timer4->isActive(); }, 10000);
    };
    QVERIFY(push(letter));
    QCOMPARE(d.letter(3), letter);
    // A blank is also the letter stored for a free row. After this push the row may look free by
    // its letter while it still shows the call, so the F that follows must clear the look and the
    // times all the same.
    QVERIFY(push(' '));
    QVERIFY(push('F'));

    QCOMPARE(d.status(3), QString());
    QCOMPARE(w.LineTime(3)->caption(), QString());
    QCOMPARE(w.state().LineTimerOn[3], qint16(0));
    QCOMPARE(w.state().LineStart[3], QByteArray());
    QCOMPARE(d.band(3), QStringLiteral("white"));
    QCOMPARE(d.icon1(3), 0);
    QCOMPARE(d.icon2(3), 0);
    // The keys look as those of a row that stayed free.
    QCOMPARE(w.OnKappa1(3)->picture(), w.OnKappa1(2)->picture());
    // The pictures are compared with those of row 2, which was reported free all along, so the
    // test does not need to know what a free key looks like.
    QCOMPARE(w.OnKappa2(3)->picture(), w.OnKappa2(2)->picture());
    QCOMPARE(d.letter(3), ' ');
}

void LineDisplayTest::freeReportsHandledTogetherEndTheCall_data()
{
    QTest::addColumn<int>("pod");
    QTest::addColumn<char>("shown");
    QTest::addColumn<QByteArray>("pushed");
    // The `pushed` letters become one packet each, in order, and the row never shows the ones
    // before the last. With "FR" the single pass sees N stored and R reported, and only the F
    // between tells that the caller has changed.
    QTest::newRow("30-line Pod, on air, free, a new ring") << 2 << 'N' << QByteArray("FR");
    // On Pod type 2 a leftover name would do more than show wrongly: a held row with data is
    // stored as S, so the expected H also proves that the old name was gone when the row was
    // judged.
    QTest::newRow("30-line Pod, on air, free, a new hold") << 2 << 'N' << QByteArray("FH");
    QTest::newRow("10-line Pod, on air, free, a new hold") << 1 << 'N' << QByteArray("FH");
    // A row that stays free keeps what was put on it, as another test shows. Here a call came and
    // went in between, so the name must be emptied although the row was free before and is free
    // after.
    QTest::newRow("30-line Pod, free, a call unseen, free") << 2 << 'F' << QByteArray("NF");
}

// The console was held up while line 4 went through states it never showed: the pushes are
// handled in one turn and one pass. The caller the row shows is an ended call's: neither the
// line's new call nor the free row keeps anything of them.
void LineDisplayTest::freeReportsHandledTogetherEndTheCall()
{
    QFETCH(int, pod);
    QFETCH(char, shown);
    QFETCH(QByteArray, pushed);

    ConsoleHarness h;
    Cuebird &w = h.start();
    LinesDriver d(w);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTcpSocket *peer = connectLoopback(w, server);
    QVERIFY(peer);
    w.WinsockMenu->setChecked(true);
    w.state().StudioPodType = qint16(pod);
    w.state().CurrentStudioGroup = 2;
    QVERIFY(d.report(LinesDriver::statusOf("FFFFFFFFFF")));

    // `last` marks the last push by a ring on line 7, so that its pass can be waited for.
    const auto packetOf = [](char state, bool last) {
        QByteArray letters(10, 'F');
        letters[3] = state;
        // For "NF" the last string would otherwise equal the all-free one reported at the start,
        // and the wait would end before a single packet was read. The ring on row 6 makes it
        // different.
        if (last)
            letters[6] = 'R';
        CommandPacket packet;
        packet.CMD = quint8(PacketKind::LineStatusPush);
        packet.GroupNo = 2;
        packet.Buffer = LinesDriver::statusOf(letters);
        return packet;
    };
    const auto handled = [&](const CommandPacket &packet) {
        return QTest::qWaitFor(
            [&] {
                return w.state().LineStatusString == packet.Buffer && !w.Timer4->isActive();
            },
            10000);
    };
    // A free row needs no push, since the all-free report above has already drawn it. A call has
    // to be shown by a pass of its own first, or there would be no ended caller on the row.
    if (shown != 'F') {
        peer->write(BuildPacket(packetOf(shown, false)));
        QVERIFY(handled(packetOf(shown, false)));
    }
    QCOMPARE(d.letter(3), shown == 'F' ? ' ' : shown);
    // The name is added after the row's state is drawn and before the pushes, so it belongs to the
    // call that the first pushed letter ends or replaces.
    w.state().CallerRecord[3].Name = "Ann";
    w.LineName(3)->setCaption(QStringLiteral("Ann"));

    // The pushes in one write: they are handled in the same turn.
    QByteArray bytes;
    for (qsizetype k = 0; k < pushed.size(); ++k)
        bytes += BuildPacket(packetOf(pushed.at(k), k + 1 == pushed.size()));
    // One write makes it likely that the packets are read together; with a write for each, a pass
    // could run between them and see the free state, which is the easy case tested elsewhere.
    peer->write(bytes);
    QVERIFY(handled(packetOf(pushed.back(), true)));
    // For "FR" the stored letter must be R after a single wait: the ring follows an ended call, so
    // the one-pass delay of Pod type 2 does not apply. A final F is stored as a blank.
    QCOMPARE(d.letter(3), pushed.back() == 'F' ? ' ' : pushed.back());
    QCOMPARE(w.LineName(3)->caption(), QString());
    QCOMPARE(w.state().CallerRecord[3].Name, QByteArray());
}

// The macro supplies main() and runs the test slots. The class with Q_OBJECT is declared in this
// source and not in a header, so its generated moc code has to be included below, after the
// declaration.
QTEST_MAIN(LineDisplayTest)
#include "tst_linedisplay.moc"
