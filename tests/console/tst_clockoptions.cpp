/*
 * Drives the clock options of a console window and checks what the user would see: menu marks,
 * clock faces, stored numbers and the message box. Each test, and each row of a data table, gets a
 * window of its own, built in init() and dropped in cleanup(), so changed state never leaks into
 * the next one. The warning tests set thresholds in state() and then push count-down texts through
 * showCountDown(). The number-box tests queue an answer before they trigger the menu item, because
 * the question is asked during the trigger.
 */
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/shell/cuebird.h"
#include "tests/console/support/consoleharness.h"

#include <QTest>
#include <QTimer>

namespace {

enum class Look { Normal, Red, Blinking };

// Timer2 is asked first because the blink itself shows and hides RedClock. Visibility alone would
// give Red or Normal depending on the moment within the blink.
Look lookOf(const Cuebird &w)
{
    if (w.Timer2->isActive())
        return Look::Blinking;
    return w.RedClock->isVisible() ? Look::Red : Look::Normal;
}

// The red face and the digital box's background always agree outside the blink.
bool facesAgree(const Cuebird &w)
{
    // Both colours are exact: pure red with the red face, black with the normal one. Any other
    // background fails, so a box left in a third colour is noticed too.
    const QColor expected = w.RedClock->isVisible() ? QColor(255, 0, 0) : QColor(0, 0, 0);
    return w.CountDownTime2->backColor() == expected;
}

} // namespace

// Needed so that Look can be a column type for addColumn and QFETCH. The macro has to stand at
// global scope, after the enum and outside the unnamed namespace.
Q_DECLARE_METATYPE(Look)

// The clock options of the "&Time Clocks" menu and the show data entries on a real console
// window offscreen: the marks and faces, the number boxes through scripted answers and the
// warning looks of the event clock.
class TestClockOptions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // QTest finds these slots by name: one ending in _data fills the table for the test with the
    // same name, which then runs once for each row.
    void warningLooks_data();
    void warningLooks();
    void aNewSegmentPutsTheNormalLookBack();
    void warning2AboveWarning1StillBlinks();
    void blinkAlternatesAndMovesTheRedHand();
    void timeOffset_data();
    void timeOffset();
    void warningTime1_data();
    void warningTime1();
    void warningTime2_data();
    void warningTime2();
    void togglesWorkFromAnyState();
    void digitalClockMarksAndFaces();

private:
    // The reference lives only as long as the harness, so it must not be kept beyond cleanup().
    Cuebird &w() const { return m_harness->window(); }
    QString message() const;
    void showCountDown(const QString &text);

    std::unique_ptr<ConsoleHarness> m_harness;
};

// QTest calls this before each test and each data row. The tests rely on the values a fresh window
// starts with, 30 for the first warning and 10 for the second.
void TestClockOptions::init()
{
    m_harness = std::make_unique<ConsoleHarness>();
    m_harness->recordTraces();
    m_harness->start();
}

// Runs after a failed test as well, so the window is gone before init() builds the next one.
void TestClockOptions::cleanup()
{
    m_harness.reset();
}

// An absent box and a hidden one both give an empty text. A caption left in a closed box therefore
// doesn't count as a message, and an empty expected text means that nothing is on show.
QString TestClockOptions::message() const
{
    MyMsgbox *box = w().messageBox();
    return box && box->isVisible() ? box->Label1->caption() : QString();
}

// As the clock tick does it: a new count-down text, then its change event.
void TestClockOptions::showCountDown(const QString &text)
{
    w().CountDownTime->setCaption(text);
    // The handler is called by hand on each use, even if the text is the same as before. Whether a
    // tick calls it only on a change is not tested here.
    w().CountDownTime_Change();
}

// The thresholds are inclusive: with 30 and 10, 30 s is red but 31 s normal, and 10 s blinks but
// 11 s is still red.
void TestClockOptions::warningLooks_data()
{
    QTest::addColumn<int>("warning1");
    QTest::addColumn<int>("warning2");
    QTest::addColumn<QString>("countDown");
    QTest::addColumn<Look>("look");

    QTest::newRow("31 s left: normal") << 30 << 10 << "00:00:31" << Look::Normal;
    QTest::newRow("30 s left: red") << 30 << 10 << "00:00:30" << Look::Red;
    QTest::newRow("11 s left: red") << 30 << 10 << "00:00:11" << Look::Red;
    QTest::newRow("10 s left: blinking") << 30 << 10 << "00:00:10" << Look::Blinking;
    QTest::newRow("0 s left: blinking") << 30 << 10 << "00:00:00" << Look::Blinking;
    // An empty or blank text is not the same as zero: "00:00:00" blinks with these thresholds,
    // while no count-down at all looks normal.
    QTest::newRow("no count-down: normal") << 30 << 10 << "" << Look::Normal;
    QTest::newRow("blanks only: normal") << 30 << 10 << "   " << Look::Normal;
    // The whole time counts, not its seconds part: 2 min is 120 s and red, 2 min 1 s is 121 s and
    // normal.
    QTest::newRow("warning 120: 2 min left") << 120 << 10 << "00:02:00" << Look::Red;
    QTest::newRow("warning 120: 2 min 1 s left") << 120 << 10 << "00:02:01" << Look::Normal;
    QTest::newRow("warning 5: 6 s left") << 5 << 1 << "00:00:06" << Look::Normal;
    QTest::newRow("warning 5: 5 s left") << 5 << 1 << "00:00:05" << Look::Red;
    // Zero is the lowest count-down in the table and still lies above -1, so a negative threshold
    // switches its warning off.
    QTest::newRow("warning -1: never red") << -1 << -1 << "00:00:00" << Look::Normal;
    // Past an hour, where the old threshold text had no valid form.
    QTest::newRow("warning 3599") << 3599 << 10 << "00:59:59" << Look::Red;
    // 4000 s is 1 h (3600) + 6 min (360) + 40 s, so 01:06:40 just reaches the threshold and
    // 01:06:41 is one second above it.
    QTest::newRow("warning 4000: 1:06:40 left") << 4000 << 10 << "01:06:40" << Look::Red;
    QTest::newRow("warning 4000: 1:06:41 left") << 4000 << 10 << "01:06:41" << Look::Normal;
    QTest::newRow("warning -5: never red") << -5 << -8 << "00:00:00" << Look::Normal;
}

void TestClockOptions::warningLooks()
{
    QFETCH(int, warning1);
    QFETCH(int, warning2);
    QFETCH(QString, countDown);
    QFETCH(Look, look);
    // The columns are int for easy reading and the state is 16 bits wide; the table's values, from
    // -8 to 4000, all fit.
    w().state().WarningTime1 = qint16(warning1);
    w().state().WarningTime2 = qint16(warning2);
    // Arrived at from a blinking clock, then from a normal one.
    showCountDown(QStringLiteral("00:00:00"));
    w().state().WarningTime1 = 30;
    w().state().WarningTime2 = 10;
    showCountDown(QStringLiteral("00:00:05"));
    QCOMPARE(lookOf(w()), Look::Blinking);
    w().state().WarningTime1 = qint16(warning1);
    w().state().WarningTime2 = qint16(warning2);
    // Five hours is 18000 s, above the table's highest threshold of 4000. The blink started with
    // 30 and 10 must therefore end for every row, and the row's own text is then judged from a
    // normal clock.
    showCountDown(QStringLiteral("05:00:00"));
    QCOMPARE(lookOf(w()), Look::Normal);
    showCountDown(countDown);
    QCOMPARE(lookOf(w()), look);
    if (look != Look::Blinking)
        QVERIFY(facesAgree(w()));
    // Blank texts, negative thresholds and those past an hour must all get through the change
    // event without leaving a trace.
    QVERIFY(m_harness->traces().isEmpty());
}

void TestClockOptions::aNewSegmentPutsTheNormalLookBack()
{
    showCountDown(QStringLiteral("00:00:09"));
    QCOMPARE(lookOf(w()), Look::Blinking);
    // The blink goes on undisturbed while the count-down runs on.
    showCountDown(QStringLiteral("00:00:08"));
    QCOMPARE(lookOf(w()), Look::Blinking);
    showCountDown(QStringLiteral("00:20:00"));
    QCOMPARE(lookOf(w()), Look::Normal);
    // The blink can end while the red face is up, so stopping the timer is not enough: the face
    // and the box's colour must both be put back.
    QVERIFY(!w().RedClock->isVisible());
    QCOMPARE(w().CountDownTime2->backColor(), QColor(0, 0, 0));
    // Goes from normal straight to blinking. The red stage between 30 s and 10 s doesn't have to
    // be passed first.
    showCountDown(QStringLiteral("00:00:10"));
    QCOMPARE(lookOf(w()), Look::Blinking);
    // The show is over.
    showCountDown(QString());
    QCOMPARE(lookOf(w()), Look::Normal);
    QVERIFY(facesAgree(w()));
}

// This order of thresholds can come about through the menus: the first warning accepts 5 while the
// second stands at 10, as the rows of warningTime1 show. At 20 s only the second warning, 30, is
// reached, and it must blink without the first.
void TestClockOptions::warning2AboveWarning1StillBlinks()
{
    w().state().WarningTime1 = 10;
    w().state().WarningTime2 = 30;
    showCountDown(QStringLiteral("00:00:20"));
    QCOMPARE(lookOf(w()), Look::Blinking);
    // Starting the blink doesn't turn the face red at once; that is left to the timer's first
    // tick.
    QVERIFY(!w().RedClock->isVisible());
    showCountDown(QStringLiteral("00:00:19"));
    QCOMPARE(lookOf(w()), Look::Blinking);
    // Now both thresholds are reached, and blinking wins over steady red.
    showCountDown(QStringLiteral("00:00:10"));
    QCOMPARE(lookOf(w()), Look::Blinking);
}

void TestClockOptions::blinkAlternatesAndMovesTheRedHand()
{
    // The tick stands still, so only the blink moves the hands.
    w().Timer1->stop();
    LineControl *counter = w().CounterHand;
    LineControl *red = w().RedHand;
    counter->setEnds(705, 945, 1180, 790);
    red->setEnds(590, 600, 590, 105);

    w().RedClock->setVisible(false);
    w().Timer2_Timer();
    // The blink moves the outer end of the red hand to the counter hand's end, shifted by 205 and
    // 375: 1180 - 205 = 975 and 790 - 375 = 415. The inner end keeps 590, 600.
    QCOMPARE(red->x2(), 1180.0 - 205);
    QCOMPARE(red->y2(), 790.0 - 375);
    QCOMPARE(red->x1(), 590.0);
    QCOMPARE(red->y1(), 600.0);
    QVERIFY(w().RedClock->isVisible());
    QCOMPARE(w().CountDownTime2->backColor(), QColor(255, 0, 0));
    w().Timer2_Timer();
    QVERIFY(!w().RedClock->isVisible());
    QCOMPARE(w().CountDownTime2->backColor(), QColor(0, 0, 0));

    // The real timer, every 500 ms.
    QCOMPARE(w().Timer2->interval(), 500);
    showCountDown(QStringLiteral("00:00:10"));
    // The starting phase is read, not assumed, so the test asks only for a change. Waiting for one
    // flip and then for the flip back shows that the timer repeats; the 10 s limit leaves slow
    // machines ample room beyond 500 ms.
    const bool first = w().RedClock->isVisible();
    QTRY_COMPARE_WITH_TIMEOUT(w().RedClock->isVisible(), !first, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(w().RedClock->isVisible(), first, 10000);
}

void TestClockOptions::timeOffset_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("message");

    // Numbers outside 0 to 59 are moved to the nearer limit. Text without a number counts as 0,
    // whereas Cancel, nothing and blanks keep the old 7.
    QTest::newRow("75 gives 59") << "text:75" << 59 << "";
    QTest::newRow("-5 gives 0") << "text:-5" << 0 << "";
    QTest::newRow("abc gives 0") << "text:abc" << 0 << "";
    // Here a leading number is enough and the rest is ignored, unlike the warning times, where
    // "12abc" changes nothing.
    QTest::newRow("12 seconds") << "text:12 seconds" << 12 << "";
    QTest::newRow("12.5 rounds to even") << "text:12.5" << 12 << "";
    // 99999 is more than the 16-bit offset can hold (32767 at most), so it is not cut to 59 but
    // reported, and 7 stays.
    QTest::newRow("too large") << "text:99999" << 7 << "Invalid Entry";
    QTest::newRow("Cancel") << "cancel" << 7 << "";
    QTest::newRow("nothing typed") << "text:" << 7 << "";
    QTest::newRow("blanks") << "text:   " << 7 << "";
}

void TestClockOptions::timeOffset()
{
    QFETCH(QString, answer);
    QFETCH(int, offset);
    QFETCH(QString, message);
    // 7 differs from each result that an accepted answer gives in the table (0, 12 and 59), so an
    // unchanged offset can be told from a stored one.
    w().state().ClockOffset = 7;
    m_harness->prompter().addAnswer(answer);
    w().TimeOffsetMenu->trigger();
    const PromptQuestion asked = m_harness->prompter().questions().last();
    QCOMPARE(asked.kind, PromptKind::Input);
    QCOMPARE(asked.text, QStringLiteral("Please enter a new delay offset in seconds (0 to 59)."));
    QCOMPARE(asked.defaultText, QStringLiteral("7"));
    QCOMPARE(w().state().ClockOffset, qint16(offset));
    QCOMPARE(this->message(), message);
    // The trace and the message go together: the overflow is traced exactly in the rows that show
    // "Invalid Entry".
    QCOMPARE(m_harness->traces().contains(
                 QStringLiteral("Cuebird_TimeOffsetMenu_Click Error - Overflow")),
             !message.isEmpty());
}

void TestClockOptions::warningTime1_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("warning");
    QTest::addColumn<bool>("traced");

    QTest::newRow("45") << "text:45" << 45 << false;
    // Halves go to the even neighbour: 12.5 becomes 12, but 13.5 becomes 14. The blanks around
    // 13.5 do no harm.
    QTest::newRow("12.5 stores 12") << "text:12.5" << 12 << false;
    QTest::newRow("13.5 stores 14") << "text: 13.5 " << 14 << false;
    QTest::newRow("below warning 2 is taken") << "text:5" << 5 << false;
    QTest::newRow("twelve changes nothing") << "text:twelve" << 30 << false;
    QTest::newRow("12abc changes nothing") << "text:12abc" << 30 << false;
    QTest::newRow("nothing typed") << "text:" << 30 << false;
    QTest::newRow("Cancel") << "cancel" << 30 << false;
    // 40000 doesn't fit 16 bits either, but this handler only traces the overflow and shows no
    // message, so the column is a flag and not a text.
    QTest::newRow("too large") << "text:40000" << 30 << true;
}

void TestClockOptions::warningTime1()
{
    QFETCH(QString, answer);
    QFETCH(int, warning);
    QFETCH(bool, traced);
    m_harness->prompter().addAnswer(answer);
    w().WarningTime1Menu->trigger();
    const PromptQuestion asked = m_harness->prompter().questions().last();
    QCOMPARE(asked.text, QStringLiteral("Please enter the new warning time in seconds to mark when "
                                        "the event clock turns red."));
    QCOMPARE(asked.defaultText, QStringLiteral("30"));
    QCOMPARE(w().state().WarningTime1, qint16(warning));
    QCOMPARE(w().state().WarningTime2, qint16(10));
    QCOMPARE(message(), QString());
    QCOMPARE(m_harness->traces().contains(
                 QStringLiteral("Cuebird_WarningTime1Menu_Click Error - Overflow")),
             traced);
}

void TestClockOptions::warningTime2_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("warning");
    QTest::addColumn<QString>("message");

    const QString refused =
        QStringLiteral("Warning2 must be less than Warning1.  Time has not been changed!");
    // The second warning must be strictly below the first, which stands at 30: 30 is refused and
    // 29 is the highest value taken. An answer that is no number is dropped without this message.
    QTest::newRow("30 of 30 is refused") << "text:30" << 10 << refused;
    QTest::newRow("31 is refused") << "text:31" << 10 << refused;
    QTest::newRow("29 is taken") << "text:29" << 29 << "";
    QTest::newRow("12.5 stores 12") << "text:12.5" << 12 << "";
    QTest::newRow("twelve changes nothing") << "text:twelve" << 10 << "";
    QTest::newRow("Cancel") << "cancel" << 10 << "";
}

void TestClockOptions::warningTime2()
{
    QFETCH(QString, answer);
    QFETCH(int, warning);
    QFETCH(QString, message);
    m_harness->prompter().addAnswer(answer);
    w().WarningTime2Menu->trigger();
    const PromptQuestion asked = m_harness->prompter().questions().last();
    QCOMPARE(asked.text, QStringLiteral("Please enter the new warning time in seconds to mark when "
                                        "the event clock begins blinking."));
    QCOMPARE(asked.defaultText, QStringLiteral("10"));
    QCOMPARE(w().state().WarningTime2, qint16(warning));
    QCOMPARE(w().state().WarningTime1, qint16(30));
    QCOMPARE(this->message(), message);
}

void TestClockOptions::togglesWorkFromAnyState()
{
    // As designed: both faces marked and shown.
    QVERIFY(w().EventClockMenu->isChecked());
    QVERIFY(w().TimeClockMenuItem->isChecked());
    QVERIFY(!w().SyncTimeMenu->isChecked());
    QVERIFY(!w().ServerShowData->isChecked());

    // A saved event clock that was off: one call on the design mark hides it.
    w().EventClockMenu_Click();
    QVERIFY(!w().EventClockMenu->isChecked());
    QVERIFY(!w().picShowTimeClock->isVisible());
    w().EventClockMenu->trigger();
    QVERIFY(w().EventClockMenu->isChecked());
    QVERIFY(w().picShowTimeClock->isVisible());

    w().TimeClockMenuItem->trigger();
    QVERIFY(!w().TimeClockMenuItem->isChecked());
    QVERIFY(!w().picRealTimeClock->isVisible());
    w().TimeClockMenuItem_Click();
    QVERIFY(w().picRealTimeClock->isVisible());

    for (MenuItem *item : {w().SyncTimeMenu, w().ServerShowData}) {
        item->trigger();
        QVERIFY(item->isChecked());
        item->trigger();
        QVERIFY(!item->isChecked());
    }
    // The handler works from the present mark, however it was set: marked by code, one call clears
    // it.
    w().SyncTimeMenu->setChecked(true);
    w().SyncTimeMenu_Click();
    QVERIFY(!w().SyncTimeMenu->isChecked());
    w().ServerShowData_Click();
    QVERIFY(w().ServerShowData->isChecked());
}

void TestClockOptions::digitalClockMarksAndFaces()
{
    QVERIFY(!w().DigiClock->isChecked());
    QVERIFY(!w().RealTime2->isVisible());
    // The event clock off first: going back shows exactly the marked faces.
    w().EventClockMenu_Click();
    w().DigiClock->trigger();
    QVERIFY(w().DigiClock->isChecked());
    QVERIFY(!w().picShowTimeClock->isVisible());
    QVERIFY(!w().picRealTimeClock->isVisible());
    for (TextBox *box : {w().CountDownTime2, w().StatusText2, w().RealTime2})
        QVERIFY(box->isVisible());
    // The two face items are locked while the digital clock is up, yet their marks are kept, as
    // they decide which faces come back.
    QVERIFY(!w().EventClockMenu->isEnabled());
    QVERIFY(!w().TimeClockMenuItem->isEnabled());
    // "&Time Clock" does nothing while digital.
    w().TimeClockMenuItem_Click();
    QVERIFY(w().TimeClockMenuItem->isChecked());
    QVERIFY(!w().picRealTimeClock->isVisible());
    // The warning colour stays in the digital box.
    showCountDown(QStringLiteral("00:00:20"));
    // 20 s lies between the warnings at 30 and 10, so the colour is steady red and can't change
    // with a blink.
    QCOMPARE(w().CountDownTime2->backColor(), QColor(255, 0, 0));

    w().DigiClock_Click();
    QVERIFY(!w().DigiClock->isChecked());
    // The event clock was unmarked before the switch and stays hidden; only the real-time clock
    // returns. Showing both faces here would contradict the marks checked below.
    QVERIFY(!w().picShowTimeClock->isVisible());
    QVERIFY(w().picRealTimeClock->isVisible());
    for (TextBox *box : {w().CountDownTime2, w().StatusText2, w().RealTime2})
        QVERIFY(!box->isVisible());
    QVERIFY(w().EventClockMenu->isEnabled());
    QVERIFY(w().TimeClockMenuItem->isEnabled());
    QVERIFY(!w().EventClockMenu->isChecked());
    QVERIFY(w().TimeClockMenuItem->isChecked());
}

// Q_OBJECT stands in a .cpp file, so the moc output has to be included at the end, after the
// class.
QTEST_MAIN(TestClockOptions)
#include "tst_clockoptions.moc"
