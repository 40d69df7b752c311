/*
 * Drives the console's set-time window with keystrokes and clicks and checks the text in its box,
 * the requests that reach the clock setter, the message shown and the traces written. Each test
 * opens the window through the menu item and keeps a plain pointer to it, valid only until the
 * window closes. Closing deletes the window through the event loop, so tests that wait for this
 * watch a QPointer. The setter must be installed before the window is used and must outlive the
 * console.
 */
#include "console/clocks/clocksource.h"
#include "console/clocks/form3.h"
#include "console/forms/menuitem.h"
#include "console/shell/cuebird.h"
#include "platform/recordingclocksetter.h"
#include "tests/console/clocksupport/clockkeys.h"
#include "tests/console/support/consoleharness.h"

#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>

// The set-time window: its entry mask, AM and PM, Start, Enter and Cancel, and what the PC
// clock's setter is asked. The setter here only records; no clock is ever set.
class TestSetTime : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around every test and every table row, so each one starts
    // with a new console and an empty list of calls.
    void init();
    void cleanup();

    void entryMask_data();
    void entryMask();
    void startSetsTheTimeOfDayToday_data();
    void startSetsTheTimeOfDayToday();
    void enterOnACompleteTimeStarts();
    void enterOnAnIncompleteTimeSetsNothing();
    void cancelSetsNothingAndTheNextOpeningIsFresh();
    void secondSetTimeBringsUpTheSameWindow();
    void anUnreadableTimeIsToldAndTraced();
    void aRefusalIsToldAndTraced_data();
    void aRefusalIsToldAndTraced();

private:
    Form3 *openForm3();
    QString message() const;

    // Members are destroyed in reverse order, which would take the setter away first. cleanup()
    // therefore resets both by hand.
    std::unique_ptr<ConsoleHarness> m_harness;
    std::unique_ptr<RecordingClockSetter> m_setter;
};

void TestSetTime::init()
{
    m_harness = std::make_unique<ConsoleHarness>();
    m_harness->recordTraces();
    m_setter = std::make_unique<RecordingClockSetter>();
    m_harness->start().setClockSetter(m_setter.get());
}

void TestSetTime::cleanup()
{
    // The console holds a bare pointer to the setter, so it has to go first.
    m_harness.reset();
    m_setter.reset();
}

Form3 *TestSetTime::openForm3()
{
    Cuebird &w = m_harness->window();
    w.Clock->trigger();
    // May be null, and the helper cannot use QVERIFY because it returns a value. Callers check the
    // result before they use it.
    Form3 *form = w.form3();
    if (form && activateWindow(form))
        form->Text1->widget()->setFocus();
    return form;
}

QString TestSetTime::message() const
{
    MyMsgbox *box = m_harness->window().messageBox();
    // An empty string stands for no box as well as for a hidden one, so comparing with QString()
    // checks that nothing was told to the user.
    return box && box->isVisible() ? box->Label1->caption() : QString();
}

void TestSetTime::entryMask_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("shown");

    // The colon is added as soon as a pair of digits is complete: "0", "9" already shows "09:". A
    // refused key leaves the text as it was, and the next key is judged at the same place.
    QTest::newRow("the colons come by themselves")
        << QStringList{"0", "9", "2", "0", "0", "8"} << "09:20:08";
    QTest::newRow("1 then 3: 3 is refused") << QStringList{"1", "3"} << "1";
    QTest::newRow("1 then 2") << QStringList{"1", "2"} << "12:";
    QTest::newRow("a first digit above 1 is refused") << QStringList{"2", "7"} << "";
    QTest::newRow("minutes start at 0 to 5") << QStringList{"0", "9", "6", "5"} << "09:5";
    QTest::newRow("seconds start at 0 to 5")
        << QStringList{"0", "9", "2", "0", "7", "3"} << "09:20:3";
    QTest::newRow("nothing past eight characters")
        << QStringList{"1", "1", "5", "9", "5", "9", "1"} << "11:59:59";
    QTest::newRow("letters are refused") << QStringList{"a", "0", "x", "9", ":"} << "09:";
    // Backspace on a trailing colon takes the digit before it too: "09:20:" becomes "09:2".
    // Removing the colon alone would leave a full pair without one. On "09:2" just the last digit
    // goes.
    QTest::newRow("Backspace on 09:20: leaves 09:2")
        << QStringList{"0", "9", "2", "0", "Back"} << "09:2";
    QTest::newRow("Backspace on 09: leaves 0") << QStringList{"0", "9", "Back"} << "0";
    QTest::newRow("Backspace on 0 empties the box") << QStringList{"0", "Back"} << "";
    QTest::newRow("Backspace on 09:2 leaves 09:") << QStringList{"0", "9", "2", "Back"} << "09:";
    QTest::newRow("Backspace on a whole time")
        << QStringList{"0", "9", "2", "0", "0", "8", "Back"} << "09:20:0";
    QTest::newRow("Backspace on an empty box") << QStringList{"Back"} << "";
}

void TestSetTime::entryMask()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, shown);
    Form3 *form = openForm3();
    QVERIFY(form);
    typeKeys(form->Text1->widget(), keys);
    QCOMPARE(form->Text1->text(), shown);
    auto *edit = qobject_cast<QLineEdit *>(form->Text1->widget());
    // The caret must end up behind the last character, even where the mask added a colon or
    // removed two characters, or the next digit would land inside the text.
    QCOMPARE(edit->cursorPosition(), int(shown.size()));
    QVERIFY(m_setter->calls().isEmpty());
}

void TestSetTime::startSetsTheTimeOfDayToday_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("pm");
    QTest::addColumn<QTime>("time");

    // PM adds twelve hours, so 9 becomes 21. Twelve is the exception: 12 AM is hour 0 and 12 PM
    // stays 12.
    QTest::newRow("09:20:08 PM") << QStringList{"0", "9", "2", "0", "0", "8"} << true
                                 << QTime(21, 20, 8);
    QTest::newRow("09:20:08 AM") << QStringList{"0", "9", "2", "0", "0", "8"} << false
                                 << QTime(9, 20, 8);
    QTest::newRow("12:05:00 AM is just after midnight")
        << QStringList{"1", "2", "0", "5", "0", "0"} << false << QTime(0, 5, 0);
    QTest::newRow("12:05:00 PM is just after noon")
        << QStringList{"1", "2", "0", "5", "0", "0"} << true << QTime(12, 5, 0);
}

void TestSetTime::startSetsTheTimeOfDayToday()
{
    QFETCH(QStringList, keys);
    QFETCH(bool, pm);
    QFETCH(QTime, time);
    Form3 *form = openForm3();
    QVERIFY(form);
    // A new window has PM chosen.
    QVERIFY(form->PM->isChecked());
    typeKeys(form->Text1->widget(), keys);
    if (!pm)
        form->AM->setChecked(true);

    // Today is the console's clock's day.
    SettableClock today(QDateTime(QDate(2026, 3, 1), QTime(23, 59, 58)));
    m_harness->window().setClockSource(&today);
    QPointer<Form3> watched = form;
    m_harness->click(form->Command3D1);
    // The clock lives on this function's stack. It is taken out before the checks, because a
    // failing QCOMPARE returns at once and would leave the window pointing at a dead object.
    m_harness->window().setClockSource(nullptr);

    QCOMPARE(m_setter->calls().size(), 1);
    const RecordingClockSetter::Call call = m_setter->calls().first();
    QCOMPARE(call.when.time(), time);
    QCOMPARE(call.when.date(), QDate(2026, 3, 1));
    QCOMPARE(call.when.timeSpec(), Qt::LocalTime);
    // The person at the console may be asked to authorise it.
    QVERIFY(call.interactive);
    // The window is deleted later, from the event loop, so the test has to wait for it.
    QTRY_VERIFY(watched.isNull());
    QCOMPARE(message(), QString());
}

void TestSetTime::enterOnACompleteTimeStarts()
{
    Form3 *form = openForm3();
    QVERIFY(form);
    QPointer<Form3> watched = form;
    typeKeys(form->Text1->widget(), {"0", "9", "2", "0", "0", "8", "Enter"});
    QCOMPARE(m_setter->calls().size(), 1);
    // PM is chosen in a new window, so 09:20:08 arrives as 21:20:08.
    QCOMPARE(m_setter->calls().first().when.time(), QTime(21, 20, 8));
    // The first window must be gone before the next one is opened, since asking for it while it is
    // still open brings up the same window.
    QTRY_VERIFY(watched.isNull());

    // Enter on the AM button starts too.
    form = openForm3();
    QVERIFY(form);
    typeKeys(form->Text1->widget(), {"1", "1", "0", "0", "0", "0"});
    form->AM->setChecked(true);
    form->AM->setFocus();
    QTest::keyClick(form->AM, Qt::Key_Return);
    QCOMPARE(m_setter->calls().size(), 2);
    QCOMPARE(m_setter->calls().last().when.time(), QTime(11, 0, 0));
}

// Enter on "09:20:" closes the window without a call or a message. Clicking Command3D1 on an
// unfinished time does give a message, as anUnreadableTimeIsToldAndTraced() checks.
void TestSetTime::enterOnAnIncompleteTimeSetsNothing()
{
    Form3 *form = openForm3();
    QVERIFY(form);
    QPointer<Form3> watched = form;
    typeKeys(form->Text1->widget(), {"0", "9", "2", "0", "Enter"});
    QTRY_VERIFY(watched.isNull());
    QVERIFY(m_setter->calls().isEmpty());
    QCOMPARE(message(), QString());
}

void TestSetTime::cancelSetsNothingAndTheNextOpeningIsFresh()
{
    Form3 *form = openForm3();
    QVERIFY(form);
    QPointer<Form3> watched = form;
    typeKeys(form->Text1->widget(), {"0", "9", "2", "0", "0", "8"});
    // Moves the choice away from its default, so that finding PM chosen afterwards proves that the
    // new window took nothing over.
    form->AM->setChecked(true);
    m_harness->click(form->Cancel5);
    QTRY_VERIFY(watched.isNull());
    QVERIFY(m_setter->calls().isEmpty());

    form = openForm3();
    QVERIFY(form);
    QCOMPARE(form->Text1->text(), QString());
    QVERIFY(form->PM->isChecked());
    QCOMPARE(form->windowTitle(), QStringLiteral("Clock"));
}

void TestSetTime::secondSetTimeBringsUpTheSameWindow()
{
    Form3 *form = openForm3();
    QVERIFY(form);
    typeKeys(form->Text1->widget(), {"1", "0"});
    Form3 *again = openForm3();
    QCOMPARE(again, form);
    // The text typed before is still there, colon included, so the second request did not reset
    // the window.
    QCOMPARE(again->Text1->text(), QStringLiteral("10:"));
}

void TestSetTime::anUnreadableTimeIsToldAndTraced()
{
    Form3 *form = openForm3();
    QVERIFY(form);
    // Three digits leave "09:2". With the default PM added, the text that cannot be read as a time
    // is "09:2 PM", quoted alike in the message and in the trace.
    typeKeys(form->Text1->widget(), {"0", "9", "2"});
    m_harness->click(form->Command3D1);
    QVERIFY(m_setter->calls().isEmpty());
    QCOMPARE(message(),
             QStringLiteral("The PC clock was not changed: \"09:2 PM\" is not a time of day."));
    QVERIFY(m_harness->traces().contains(
        QStringLiteral("Form3_Command3D1_Click Error - \"09:2 PM\" is not a time of day")));
}

// The outcome travels as an int and is cast back in the test. Refused appears with two reasons, so
// the text shown must come from the reason and not from the outcome.
void TestSetTime::aRefusalIsToldAndTraced_data()
{
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("reason");
    const int refused = int(ClockSetResult::Outcome::Refused);
    QTest::newRow("network time") << int(ClockSetResult::Outcome::NetworkTimeOn)
                                  << ClockSetReason::NetworkTimeOn;
    QTest::newRow("not allowed") << refused << ClockSetReason::NotAllowed;
    QTest::newRow("no time service") << refused << ClockSetReason::NoTimeService;
}

void TestSetTime::aRefusalIsToldAndTraced()
{
    QFETCH(int, outcome);
    QFETCH(QString, reason);
    // The answer has to be set before the click, because the click is what makes the request.
    m_setter->setAnswer(ClockSetResult::Outcome(outcome), reason);
    Form3 *form = openForm3();
    QVERIFY(form);
    typeKeys(form->Text1->widget(), {"0", "9", "2", "0", "0", "8"});
    m_harness->click(form->Command3D1);
    QCOMPARE(m_setter->calls().size(), 1);
    // The answer comes later, from the event loop.
    QTRY_COMPARE(message(), QStringLiteral("The PC clock was not changed: %1.").arg(reason));
    QVERIFY(
        m_harness->traces().contains(QStringLiteral("Form3_Command3D1_Click Error - ") + reason));
}

// The tests use real widgets and keyboard focus, so they need the full application object and not
// the windowless one.
QTEST_MAIN(TestSetTime)
#include "tst_settime.moc"
