// The looks of the rows: the blink's phases, the state texts, the column marks, the caller
// icons and the hybrid keys' looks by mode, the field events and the root sizes.
#include "tests/console/support/callprobe.h"
#include "tests/console/support/consoleharness.h"
#include "tests/console/support/linesdriver.h"

#include "common/trace.h"
#include "console/data/form4.h"
#include "console/forms/menuitem.h"
#include "console/shell/cuebird.h"

#include <QTest>

namespace {

// The key's look: "up", "down", "disabled" or "other".
QString keyLook(const Cuebird &w, const ImageControl *key)
{
    // The key is judged by comparing its picture with those held by the window's own holder
    // controls, so no image is named here. The first match wins, and an unmatched picture gives
    // "other", which shows up as a readable mismatch in the comparison.
    if (key->picture() == w.KappaNormUp->picture())
        return QStringLiteral("up");
    if (key->picture() == w.KappaNormDown->picture())
        return QStringLiteral("down");
    if (key->picture() == w.KappaDisabledNorm->picture())
        return QStringLiteral("disabled");
    return QStringLiteral("other");
}

// Rounds an expected position to float precision and back. For example, 94.2 becomes about
// 94.199997, a gap far wider than the tiny tolerance QCOMPARE allows two doubles, so an unrounded
// expectation would not match a value kept as float.
double asStored(double value)
{
    return double(float(value));
}

} // namespace

// Qt Test runs each slot once per row of its "_data" partner, where there is one. The slots each
// build their own harness and window, so a state change in one test does not carry over to the
// next through the window.
class LineLooksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void blinkPhases_data();
    void blinkPhases();
    void blinkRewritesRedRowTexts();
    void blinkWithoutLines();
    void blinkSurvivesAFailedTick();
    void statusTexts_data();
    void statusTexts();
    void marksAreLoadedOnce();
    void marksFollowColumnsAndBand_data();
    void marksFollowColumnsAndBand();
    void iconCodes_data();
    void iconCodes();
    void keyLooksByMode_data();
    void keyLooksByMode();
    void iconSitsOnItsKey();
    void fieldGestures_data();
    void fieldGestures();
    void fieldGesturesByMouse();
    void rootSizes_data();
    void rootSizes();
};

void LineLooksTest::blinkPhases_data()
{
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QList<int>>("icons"); // hybrid-1 icon of rows R, H, S, N, E

    // The first tick after the 400 ms wait is the short phase.
    QTest::newRow("before") << 0 << 400 << QList<int>{3, 2, 3, 1, 2};
    // H and S lose their icon in the short phase and get it back in the long one, so they show for
    // 400 ms and vanish for 100. R does not change in a short phase.
    QTest::newRow("short") << 1 << 100 << QList<int>{3, 0, 0, 1, 2};
    QTest::newRow("long") << 2 << 400 << QList<int>{0, 2, 3, 1, 2};
    // R is toggled by long phases only: shown until tick 2, hidden through tick 3, shown again at
    // tick 4. Its full cycle is therefore four ticks, while N and E stay steady.
    QTest::newRow("short again") << 3 << 100 << QList<int>{0, 0, 0, 1, 2};
    QTest::newRow("long again") << 4 << 400 << QList<int>{3, 2, 3, 1, 2};
    // The sixth tick is the third long phase, so R has gone 3, 0, 3, 0 and is hidden again.
    QTest::newRow("third long") << 6 << 400 << QList<int>{0, 2, 3, 1, 2};
}

void LineLooksTest::blinkPhases()
{
    QFETCH(int, ticks);
    QFETCH(int, interval);
    QFETCH(QList<int>, icons);

    ConsoleHarness h;
    Cuebird &w = h.start();
    LinesDriver d(w);
    w.state().StudioPodType = 1;
    QVERIFY(d.report(LinesDriver::statusOf("RHSNEFFFFF")));
    // The ticks are called by hand from here, so the real timer must not add its own. An interval
    // of 400 makes the next tick a short phase.
    w.Timer5->stop();
    w.Timer5->setInterval(400);
    for (int t = 0; t < ticks; ++t) {
        w.Timer5_Timer();
        // The handler has to re-arm the timer at each tick, or the blink would end. It is stopped
        // again at once so that no timeout is pending during the checks.
        QVERIFY(w.Timer5->isActive());
        w.Timer5->stop();
    }
    QCOMPARE(w.Timer5->interval(), interval);
    for (int i = 0; i < icons.size(); ++i) {
        QCOMPARE(d.icon1(i), icons[i]);
        // Both icons of a row blink together; the on-air row's second stays hidden.
        QCOMPARE(d.icon2(i), i == 3 ? 0 : icons[i]);
    }
}

void LineLooksTest::blinkRewritesRedRowTexts()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    LinesDriver d(w);
    w.state().StudioPodType = 1;
    // Row 0 rings, row 1 is on the air, row 2 is locked and row 3 is ready; the other rows are
    // free.
    QVERIFY(d.report(LinesDriver::statusOf("RNLSFFFFFF")));
    // A ringing row whose icon shows another colour turns yellow at the next long phase.
    w.KappaPictureSet(0, 1, 1);
    // "Next" is planted as a marker on rows 1 to 3: where it is gone after the tick, the blink has
    // rewritten the text.
    w.LineStatus(1)->setCaption(QStringLiteral("Next"));
    w.LineStatus(2)->setCaption(QStringLiteral("Next"));
    w.state().NextCallLine = 3;
    w.LineStatus(3)->setCaption(QStringLiteral("Next"));

    // The interval that has just run out decides the phase: 100 makes this tick a long one. With
    // 400 it would be a short phase, in which a ringing row's icon is not redrawn.
    w.Timer5->setInterval(100);
    w.Timer5_Timer();
    w.Timer5->stop();
    QCOMPARE(d.icon1(0), 3);
    QCOMPARE(d.status(1), QStringLiteral("On Air"));
    QCOMPARE(d.status(2), QStringLiteral("Locked"));
    // A white row keeps its text; the on-air row keeps its red icon.
    QCOMPARE(d.status(3), QStringLiteral("Next"));
    QCOMPARE(d.icon1(1), 1);
}

void LineLooksTest::blinkWithoutLines()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    LinesDriver d(w);
    // Count and arrays go to zero together. The handler then has no row to draw, yet must still
    // alternate between 100 and 400 ms and keep the timer running.
    w.state().NumLines = 0;
    w.state().resizeLineArrays(0);
    w.Timer5->setInterval(400);
    w.Timer5_Timer();
    QCOMPARE(w.Timer5->interval(), 100);
    w.Timer5_Timer();
    QCOMPARE(w.Timer5->interval(), 400);
    QVERIFY(w.Timer5->isActive());
    w.Timer5->stop();
}

void LineLooksTest::blinkSurvivesAFailedTick()
{
    ConsoleHarness h;
    // Tracing is switched on before the window starts, so that the handler's error message can be
    // counted in the debug window later.
    SetTraceModule(QStringLiteral("TextWrit"));
    SetDebugMode(true);
    Cuebird &w = h.start();
    LinesDriver d(w);
    w.state().StudioPodType = 1;
    QVERIFY(d.report(LinesDriver::statusOf("HFFFFFFFFF")));

    // An eleventh line whose row the layout has not made yet: every tick fails on it.
    w.state().NumLines = 11;
    // The state arrays grow along with the count, so index 10 is valid in them and only the row's
    // controls are lacking.
    w.state().resizeLineArrays(11);
    w.Timer5->setInterval(400);
    w.Timer5_Timer();
    QVERIFY(w.Timer5->isActive());
    QCOMPARE(w.Timer5->interval(), 100);
    // Row 0 comes before the failing row and is still drawn, and the phase change and the
    // re-arming happen in spite of the error.
    QCOMPARE(d.icon1(0), 0);
    w.Timer5_Timer();
    QVERIFY(w.Timer5->isActive());
    QCOMPARE(w.Timer5->interval(), 400);
    QCOMPARE(d.icon1(0), 2);
    // Two ticks have failed by now but only one message is written, so a lasting error does not
    // fill the window at every blink.
    QCOMPARE(debugWindowText().count(QStringLiteral("Cuebird_Timer5_Timer Error - ")), 1);

    // With the row count right again the blink simply goes on.
    w.state().NumLines = 10;
    w.Timer5_Timer();
    QCOMPARE(d.icon1(0), 0);
    QVERIFY(w.Timer5->isActive());
    w.Timer5->stop();
    // The debug window and the debug mode are set through free functions, not through the harness,
    // so they are put back by hand for the tests that follow.
    DestroyDebugWindow();
    SetDebugMode(false);
}

void LineLooksTest::statusTexts_data()
{
    // Six letters have a text of their own; the rest of the table expects an empty one. The match
    // is case-sensitive: 'N' gives "On Air" but 'n' gives nothing.
    QTest::addColumn<char>("letter");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("N") << 'N' << "On Air";
    QTest::newRow("C") << 'C' << "On Air";
    QTest::newRow("S") << 'S' << "Ready";
    QTest::newRow("H") << 'H' << "Held";
    QTest::newRow("B") << 'B' << "Set Busy";
    QTest::newRow("L") << 'L' << "Locked";
    QTest::newRow("K") << 'K' << "Locked";
    QTest::newRow("F") << 'F' << "";
    QTest::newRow("R") << 'R' << "";
    QTest::newRow("E") << 'E' << "";
    QTest::newRow("Y") << 'Y' << "";
    QTest::newRow("P") << 'P' << "";
    QTest::newRow("blank") << ' ' << "";
    QTest::newRow("lower-case n") << 'n' << "";
    // This byte is above 127, so it is negative where char is signed; it must end in the empty
    // text like an unlisted letter.
    QTest::newRow("phone 2") << '\x82' << "";
    // clang-format on
}

void LineLooksTest::statusTexts()
{
    QFETCH(char, letter);
    QFETCH(QString, text);
    ConsoleHarness h;
    Cuebird &w = h.start();
    // The caption starts filled, so an empty result proves that the call clears the old text and
    // does not merely leave it alone.
    w.LineStatus(6)->setCaption(QStringLiteral("Next"));
    w.state().LineStatusChar[6] = letter;
    w.SetStatusText(6);
    QCOMPARE(w.LineStatus(6)->caption(), text);
}

void LineLooksTest::marksAreLoadedOnce()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    // Before the first drawing only two marks exist. Drawing any one row loads the marks of all
    // ten: 10 * 13 = 130.
    QCOMPARE(w.MyMark.count(), 2);
    w.DrawMark(4);
    QCOMPARE(w.MyMark.count(), 130);
    // A mark's index is row * 13 + column: 13 is the first mark of row 1, 129 = 9 * 13 + 12 is the
    // last of row 9, and 2 still belongs to row 0.
    QCOMPARE(w.MyMark(13)->container(), w.DataRow(1));
    QCOMPARE(w.MyMark(129)->container(), w.DataRow(9));
    QCOMPARE(w.MyMark(2)->container(), w.DataRow(0));
    // A mark not drawn yet waits hidden at its parking place.
    const double W = w.formWidth();
    const double FH = w.formHeight();
    ImageControl *parked = w.MyMark(129);
    QVERIFY(!parked->isVisible());
    // Positions are given for a root width of 9420 and scaled to the current one. At root size the
    // left is 10000, beyond the form's right edge.
    QCOMPARE(parked->left(), asStored(10000 * W / 9420));
    QCOMPARE(parked->top(), asStored(w.DataRow(9)->height() - 65 * FH / *w.GetRootHeigt()));

    w.DrawMark(0);
    QCOMPARE(w.MyMark.count(), 130);
    // Fewer lines leave the marks loaded.
    w.state().NumLines = 4;
    w.DrawMark(0);
    QCOMPARE(w.MyMark.count(), 130);
}

void LineLooksTest::marksFollowColumnsAndBand_data()
{
    QTest::addColumn<QString>("band");
    QTest::addColumn<QString>("mark");
    QTest::newRow("white band") << "DataRowWhite"
                                << "MarkWhite";
    QTest::newRow("red band") << "DataRowRed"
                              << "MarkRed";
    QTest::newRow("green band") << "DataRowGreen"
                                << "MarkGreen";
    // A picture that is none of the three bands falls back to the white mark.
    QTest::newRow("another picture") << "KappaNormUp"
                                     << "MarkWhite";
}

void LineLooksTest::marksFollowColumnsAndBand()
{
    QFETCH(QString, band);
    QFETCH(QString, mark);
    ConsoleHarness h;
    Cuebird &w = h.start();
    // At root size a mark's top is the band's height less 70.
    w.setFormSize(*w.GetRootWidth(), *w.GetRootHeigt());
    // The values are left positions at root width, where the scale is 1, so marks must land on
    // exactly these numbers. A zero means the column is not shown, here for the last three.
    std::array<qint16, 13> columns{270,  1005, 1890, 3645, 4665, 5670, 6390,
                                   7020, 7380, 7560, 0,    0,    0};
    w.state().ColumnLeft = columns;
    // The lookup goes by name and the cast gives null for a control of another type, so the holder
    // is checked before its picture is used.
    auto *holder = qobject_cast<ImageControl *>(w.control(band));
    QVERIFY(holder);
    // The row takes the band's picture directly, without a status report, because the mark's
    // colour is chosen from the picture the row shows.
    w.DataRow(2)->setPicture(holder->picture());
    w.DrawMark(2);

    for (int k = 0; k < 13; ++k) {
        ImageControl *m = w.MyMark(2 * 13 + k);
        // Columns 10 to 12 have left 0, so their marks, 36 to 38, stay hidden and have no position
        // worth checking.
        if (k >= 10) {
            QVERIFY(!m->isVisible());
            continue;
        }
        QVERIFY(m->isVisible());
        QVERIFY(h.shows(QStringLiteral("MyMark"), 2 * 13 + k, mark));
        QCOMPARE(m->left(), double(columns[std::size_t(k)]));
        QCOMPARE(m->top(), w.DataRow(2)->height() - 70);
        QCOMPARE(m->container(), w.DataRow(2));
    }
    // Other rows are not drawn.
    QVERIFY(!w.MyMark(3 * 13)->isVisible());

    // A column hidden later hides its mark at the row's next drawing.
    w.state().ColumnLeft[4] = 0;
    // Changing the column's left has no effect by itself; the mark for column 4, index 30, follows
    // only when its row is drawn.
    QVERIFY(w.MyMark(2 * 13 + 4)->isVisible());
    w.DrawMark(2);
    QVERIFY(!w.MyMark(2 * 13 + 4)->isVisible());
}

void LineLooksTest::iconCodes_data()
{
    QTest::addColumn<int>("code1");
    QTest::addColumn<int>("code2");
    QTest::addColumn<int>("shown1");
    QTest::addColumn<int>("shown2");
    // Each row starts with red on hybrid 1 and blue on hybrid 2.
    // clang-format off
    QTest::newRow("none")          << 0 << 0 << 0 << 0;
    QTest::newRow("red, green")    << 1 << 2 << 1 << 2;
    QTest::newRow("yellow, blue")  << 3 << 4 << 3 << 4;
    // Codes outside 0 to 4 leave an icon as it was, so the starting red (1) and blue (4) remain.
    QTest::newRow("5 and -1")      << 5 << -1 << 1 << 4;
    // The two icons are handled separately: 0 hides the first while the unknown 7 leaves the
    // second blue.
    QTest::newRow("hidden, kept")  << 0 << 7 << 0 << 4;
    // clang-format on
}

void LineLooksTest::iconCodes()
{
    QFETCH(int, code1);
    QFETCH(int, code2);
    QFETCH(int, shown1);
    QFETCH(int, shown2);
    ConsoleHarness h;
    Cuebird &w = h.start();
    LinesDriver d(w);
    // The two icons start with different colours, so a kept icon cannot be mistaken for its
    // neighbour's.
    w.KappaPictureSet(5, 1, 4);
    w.KappaPictureSet(5, code1, code2);
    QCOMPARE(d.icon1(5), shown1);
    QCOMPARE(d.icon2(5), shown2);
    // A hidden icon keeps its picture: shown again, it is what it was.
    if (shown1 == 0) {
        QVERIFY(h.shows(QStringLiteral("CIcon1"), 5, QStringLiteral("RedIcon")));
        w.KappaPictureSet(5, 3, 3);
        QCOMPARE(d.icon1(5), 3);
    }
}

void LineLooksTest::keyLooksByMode_data()
{
    QTest::addColumn<bool>("passive");
    QTest::addColumn<bool>("talent");
    QTest::addColumn<bool>("phone1");
    QTest::addColumn<bool>("phone2");
    QTest::addColumn<bool>("hybrid1");
    QTest::addColumn<bool>("hybrid2");
    QTest::addColumn<QString>("key1");
    QTest::addColumn<QString>("key2");
    // clang-format off
    QTest::newRow("passive")                  << true << true << true << false << true << true << "disabled" << "disabled";
    // In talent mode each key follows its own hybrid's flag, as the next two rows show by clearing
    // one flag at a time.
    QTest::newRow("talent")                   << false << true << true << false << true << true << "up" << "up";
    QTest::newRow("talent, no hybrid 2")      << false << true << true << false << true << false << "up" << "disabled";
    QTest::newRow("talent, no hybrid 1")      << false << true << false << false << false << true << "disabled" << "up";
    // With talent off the hybrid flags no longer count: both are false here and both keys are
    // still up. What counts is whether a phone is chosen.
    QTest::newRow("producer, phone 1")        << false << false << true << false << false << false << "up" << "up";
    QTest::newRow("producer, phone 2")        << false << false << false << true << true << true << "up" << "up";
    // Without a phone only key 1 is disabled; key 2 stays up.
    QTest::newRow("producer, no phone")       << false << false << false << false << true << true << "disabled" << "up";
    // clang-format on
}

void LineLooksTest::keyLooksByMode()
{
    QFETCH(bool, passive);
    QFETCH(bool, talent);
    QFETCH(bool, phone1);
    QFETCH(bool, phone2);
    QFETCH(bool, hybrid1);
    QFETCH(bool, hybrid2);
    QFETCH(QString, key1);
    QFETCH(QString, key2);
    ConsoleHarness h;
    Cuebird &w = h.start();
    // Modes, phones and hybrid flags must all be set before the icon call below, since that call
    // works out the keys' looks from them.
    w.PassiveMode->setChecked(passive);
    w.StudioMode->setChecked(talent);
    w.ScreenerMode->setChecked(!talent);
    w.MitelPhone1->setChecked(phone1);
    w.MitelPhone2->setChecked(phone2);
    w.state().Kappa1InUse = hybrid1;
    w.state().Kappa2InUse = hybrid2;
    // A pressed key is released by it too.
    w.OnKappa1(7)->setPicture(w.KappaNormDown->picture());
    w.KappaPictureSet(7, 2, 2);
    QCOMPARE(keyLook(w, w.OnKappa1(7)), key1);
    QCOMPARE(keyLook(w, w.OnKappa2(7)), key2);
}

void LineLooksTest::iconSitsOnItsKey()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    ImageControl *key = w.OnKappa1(3);
    ImageControl *icon = w.CIcon1(3);
    // The offsets expected below belong to a key of this height, so another height would make them
    // wrong.
    QCOMPARE(key->height(), 315.0);
    const double L = key->left();
    const double T = key->top();
    key->setPicture(w.KappaNormDown->picture());
    // The icon's place depends on the key's picture: on a pressed key it sits 17 further right and
    // 17 lower than on a released one (94.2 against 77.2, 137 against 120).
    w.SetCiconPosition1(3);
    QCOMPARE(icon->left(), asStored(L + 94.2));
    QCOMPARE(icon->top(), asStored(T + 137));

    // Setting the icons also releases the key and moves the icon back, with no separate
    // positioning call.
    w.KappaPictureSet(3, 3, 3);
    QCOMPARE(keyLook(w, key), QStringLiteral("up"));
    QCOMPARE(icon->left(), asStored(L + 77.2));
    QCOMPARE(icon->top(), asStored(T + 120));
    QCOMPARE(w.CIcon2(3)->left(), asStored(w.OnKappa2(3)->left() + 77.2));
}

void LineLooksTest::fieldGestures_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("answers");
    const char *fields[] = {"LineNumb",        "LineStatus",  "LineTime",  "LineName",
                            "LineStreetAdd",   "LineCity",    "LineState", "LineZipCode",
                            "LinePhoneNumber", "LineStation", "LineBand",  "LineComments"};
    for (const char *f : fields)
        QTest::newRow(f) << QString::fromLatin1(f) << true;
    // The one field in the table that must ignore both gestures.
    QTest::newRow("LineUser") << QStringLiteral("LineUser") << false;
}

void LineLooksTest::fieldGestures()
{
    QFETCH(QString, field);
    QFETCH(bool, answers);
    ConsoleHarness h;
    Cuebird &w = h.start();
    Control *c = w.control(field, 3);
    QVERIFY(c);
    CallProbe probe(w);
    const auto clicks = [&] { return probe.take(); };

    // The row's keys put its line on their hybrids.
    Q_EMIT c->dblClick();
    // With both keys enabled the double click goes to hybrid 1 ("N"). Once that key is disabled it
    // goes to hybrid 2 ("C"), and with both disabled it makes no call.
    QCOMPARE(clicks(), answers ? QStringList{"N03"} : QStringList{});
    w.OnKappa1(3)->setEnabled(false);
    Q_EMIT c->dblClick();
    QCOMPARE(clicks(), answers ? QStringList{"C03"} : QStringList{});
    w.OnKappa2(3)->setEnabled(false);
    Q_EMIT c->dblClick();
    QCOMPARE(clicks(), QStringList{});

    // Only the right button opens the caller-data window, whatever the keys.
    Q_EMIT c->mouseUp(1, 0, 0, 0);
    Q_EMIT c->mouseUp(4, 0, 0, 0);
    QCOMPARE(clicks(), QStringList{});
    Q_EMIT c->mouseUp(2, 0, 0, 0);
    // Opening the caller-data window must not make a call on the link either.
    QCOMPARE(clicks(), QStringList{});
    QCOMPARE(w.form4() != nullptr, answers);
    if (answers)
        QCOMPARE(w.form4()->windowTitle(), QStringLiteral("Caller Data - Line 4"));
    QCOMPARE(w.state().DataEntryLine, qint16(answers ? 3 : 0));
}

void LineLooksTest::fieldGesturesByMouse()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    CallProbe probe(w);
    w.LineCity(0)->setCaption(QStringLiteral("Springfield"));
    // Here real mouse events go through the window instead of emitted signals. The waiting check
    // reads the recorded calls without emptying them, so that take() can still return them.
    h.doubleClick(w.LineCity(0));
    QTRY_VERIFY(!probe.link.calls.isEmpty());
    QCOMPARE(probe.take(), QStringList{"N00"});
    h.click(w.LineName(0), Qt::RightButton);
    QTRY_VERIFY(w.form4() && w.form4()->isVisible());
    QCOMPARE(w.form4()->windowTitle(), QStringLiteral("Caller Data - Line 1"));
    QCOMPARE(w.state().DataEntryLine, qint16(0));
}

void LineLooksTest::rootSizes_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("menuBar");
    QTest::addColumn<int>("width");  // -1: no value
    QTest::addColumn<int>("height"); // -1: no value
    // clang-format off
    QTest::newRow("0 rows, menu bar")    << 0 << true << 9420 << 7005;
    // With no rows the size is fixed and the menu bar makes no difference.
    QTest::newRow("0 rows")              << 0 << false << 9420 << 7005;
    // From 1 to 10 rows the height grows by 315 a row, and the menu bar adds 285 (4105 - 3820).
    // Ten rows give 7255 with the bar and 6970 without.
    QTest::newRow("1 row, menu bar")     << 1 << true << 9420 << 1 * 315 + 4105;
    QTest::newRow("1 row")               << 1 << false << 9420 << 1 * 315 + 3820;
    QTest::newRow("10 rows, menu bar")   << 10 << true << 9420 << 10 * 315 + 4105;
    QTest::newRow("10 rows")             << 10 << false << 9420 << 10 * 315 + 3820;
    // Above ten rows both sizes are fixed up to 20 rows; only the menu bar's 285 still changes the
    // height (8880 against 8595).
    QTest::newRow("11 rows, menu bar")   << 11 << true << 12000 << 8880;
    QTest::newRow("20 rows")             << 20 << false << 12000 << 8595;
    // Row counts outside 0 to 20 give no size at all, so callers must check the result before
    // using it.
    QTest::newRow("21 rows")             << 21 << true << -1 << -1;
    QTest::newRow("-1 rows")             << -1 << false << -1 << -1;
    // clang-format on
}

void LineLooksTest::rootSizes()
{
    QFETCH(int, rows);
    QFETCH(bool, menuBar);
    QFETCH(int, width);
    QFETCH(int, height);
    ConsoleHarness h;
    Cuebird &w = h.start();
    w.state().VisibleRows = qint16(rows);
    w.Options->setVisible(menuBar);
    const std::optional<qint16> rw = w.GetRootWidth();
    const std::optional<qint16> rh = w.GetRootHeigt();
    // The presence of a value is compared first, and the value is read only if there is one; a
    // missing size is thus checked without touching an empty optional.
    QCOMPARE(rw.has_value(), width >= 0);
    QCOMPARE(rh.has_value(), height >= 0);
    if (rw)
        QCOMPARE(int(*rw), width);
    if (rh)
        QCOMPARE(int(*rh), height);
}

// The macro supplies main() with the application object the window needs. The moc file is included
// below because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(LineLooksTest)
#include "tst_linelooks.moc"
