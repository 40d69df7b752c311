// The screen rebuild on a real console window offscreen, with the skins the build drew: the
// skin rules, the layouts' geometry at the root size (metal and grey, menu bar hidden and
// shown), rows made and removed, the window's size through a rebuild, the shown rows, the fixed
// captions, the upper panel's growth, the inscription timer, the size reset, text grow, the
// profile's pending size and the grey screen.
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/layout/builtinart.h"
#include "console/layout/displayoptionform.h"
#include "console/layout/skinfiles.h"
#include "console/layout/standby.h"
#include "console/shell/cuebird.h"
#include "console/shell/settingsrecord.h"
#include "tests/console/support/consoleharness.h"
#include "tests/console/support/loopback.h"

#include "common/commandpacket.h"
#include "platform/recordfile.h"

#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QWindow>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <optional>

namespace {

// A studio status of `lines` lines of which the first `shown` have a Pod port.
QByteArray studioStatus(int lines, int shown)
{
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += (i < shown ? QByteArray::number(i + 1) : QByteArray("0")) + '\x03';
    return text + "True\x03True\x03True\x03True\x03";
}

// The console window as the start-up leaves it (resizer on, the saved size the design's),
// the screen rebuilt for the studio status the server sends.
struct Screen {
    ConsoleHarness h;
    Cuebird *w = nullptr;

    Screen()
    {
        w = &h.start();
        w->resizer().setOn(true);
        w->state().SavedFormHeight = qint16(CuebirdDesignHeight);
        w->state().SavedFormWidth = qint16(CuebirdDesignWidth);
        // The default font, from the design's row labels.
        const FontSpec &font = w->LineComments(1)->font();
        w->state().DefaultFontName = font.name;
        w->state().DefaultFontBold = font.bold;
        w->state().DefaultFontSize = qint16(qRound(font.size));
        w->state().DefaultFontItalic = font.italic;
    }
    void status(int lines, int shown)
    {
        w->displayOptionForm().GetStudioStat(true, studioStatus(lines, shown));
    }
    // The first rebuild of the run (a ten-line studio, all shown): the saved size applied.
    void firstRebuild() { status(10, 10); }

    // The same studio status as the server pushes it, over a loopback TCP connection.
    QTcpServer server;
    QTcpSocket *peer = nullptr;
    void push(int lines, int shown)
    {
        if (!peer) {
            QVERIFY(server.listen(QHostAddress::LocalHost));
            peer = connectLoopback(*w, server);
            QVERIFY(peer);
        }
        CommandPacket packet;
        packet.setKind(PacketKind::StudioStatusReply);
        packet.GroupNo = quint8(w->state().CurrentStudioGroup);
        packet.Buffer = studioStatus(lines, shown);
        w->state().LastReplyCode = 0;
        peer->write(BuildPacket(packet));
        QTRY_COMPARE_WITH_TIMEOUT(w->state().LastReplyCode, 3, 10000);
        QCOMPARE(w->state().VisibleRows, qint16(shown));
    }
};

void compareTwips(double actual, double expected, const char *what)
{
    if (qAbs(actual - expected) > 0.02)
        QFAIL(qPrintable(QStringLiteral("%1: %2, expected %3")
                             .arg(QString::fromLatin1(what))
                             .arg(actual, 0, 'f', 3)
                             .arg(expected, 0, 'f', 3)));
}


// Where a control's widget is drawn, in pixels of the main window's client area.
QRect drawnAt(const Cuebird &w, const Control *c)
{
    const QWidget *widget = c->widget();
    return QRect(widget->mapTo(w.clientArea(), QPoint(0, 0)), widget->size());
}

// Where every control of the two panels is drawn and whether it is shown, by name.
struct Drawn {
    QRect rect;
    bool shown = false;
};
QMap<QString, Drawn> panelsDrawn(const Cuebird &w)
{
    QMap<QString, Drawn> out;
    for (Control *c : w.controls()) {
        bool inPanels = c == w.ScreenTop || c == w.ScreenBottom;
        for (const Control *up = c->container(); up && !inPanels; up = up->container())
            inPanels = up == w.ScreenTop || up == w.ScreenBottom;
        // The clock hands turn with the time.
        if (inPanels && c->widget() && c->kind() != ControlKind::Line)
            out.insert(c->objectName(), {drawnAt(w, c), c->widget()->isVisibleTo(w.clientArea())});
    }
    return out;
}

#define AT(actual, expected)                                                                       \
    do {                                                                                           \
        compareTwips((actual), (expected), #actual);                                               \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

} // namespace

class ConsoleRebuildTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void transitions_data();
    void transitions();
    void generatedSizes();
    void rootSizes_data();
    void rootSizes();
    void geometry_data();
    void geometry();
    void rowsComeAndGo();
    void clocksOfTheLargerScreens();
    void noDriftOverManyRounds();
    void facesAndBandsFollowTheLayout();
    void lowerReloadKeepsTheUpperSkin();
    void lowerPanelUnderTheLastRow_data();
    void lowerPanelUnderTheLastRow();
    void columnsUnderTheirHeadersAcrossTenRows_data();
    void columnsUnderTheirHeadersAcrossTenRows();
    void captionsKeepTheirLetters_data();
    void captionsKeepTheirLetters();
    void demoSettingsGiveTheDesignSize();
    void tenRowScreenComesBack_data();
    void tenRowScreenComesBack();
    void missingSkinIsTracedAndReplaced();
    void savedSizeOnce_data();
    void savedSizeOnce();
    void keepWindowSizeKeepsTheSize();
    void entrySizeLater_data();
    void entrySizeLater();
    void maximisedIsRestored();
    void lineCountChangeShowsTheWindowAgain();
    void rebuildAskedDuringThePauseRunsAfter();
    void failureAfterStandbyShowsTheWindow();
    void visibleRowsStackTheShownLines();
    void checkTopSize_data();
    void checkTopSize();
    void setLabelsAtDesignAndDoubleWidth();
    void labelMoveTimer_data();
    void labelMoveTimer();
    void resetSizeByMenuAndCall();
    void textGrowTwiceLeavesTheResizerOn();
    void textGrowResizeAndReset_data();
    void textGrowResizeAndReset();
    void clockReadoutsInsideTheirBoxes_data();
    void clockReadoutsInsideTheirBoxes();
    void profileSizeAfterShowing();
    void greyScreenToggles();
};

// ---- The skin rules

void ConsoleRebuildTest::transitions_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("skinChanged");
    const auto list = [](const char *names) {
        return QString::fromLatin1(names).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    };
    QTest::newRow("10 to 11") << 10 << 11 << list("11BM.jpg 11BG.jpg 20TM.jpg 20TG.jpg") << true;
    QTest::newRow("12 to 15") << 12 << 15 << list("15BM.jpg 15BG.jpg") << false;
    QTest::newRow("18 to 19") << 18 << 19 << list("19BM.jpg 19BG.jpg 19TM.jpg 19TG.jpg") << false;
    QTest::newRow("19 to 20") << 19 << 20 << list("20BM.jpg 20BG.jpg 20TM.jpg 20TG.jpg") << false;
    QTest::newRow("19 to 7") << 19 << 7 << list("10TM.jpg 10BM.jpg 10TG.jpg 10BG.jpg") << true;
    QTest::newRow("0 to 18") << 0 << 18 << list("18BM.jpg 18BG.jpg 20TM.jpg 20TG.jpg") << true;
    QTest::newRow("15 to 15") << 15 << 15 << QStringList() << false;
    QTest::newRow("19 to 19") << 19 << 19 << QStringList() << false;
    QTest::newRow("10 to 4") << 10 << 4 << QStringList() << false;
    QTest::newRow("21 rows") << 10 << 21 << QStringList() << false;
}

void ConsoleRebuildTest::transitions()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, files);
    QFETCH(bool, skinChanged);
    QCOMPARE(skins::filesFor(from, to), files);
    QCOMPARE(skins::transitionOf(from, to).skinChanged, skinChanged);
}

void ConsoleRebuildTest::generatedSizes()
{
    // Every file the build drew has the size the rule gives.
    const QDir artwork(qEnvironmentVariable("LH_BUILD_DIR") + QStringLiteral("/Artwork"));
    const QStringList names = artwork.entryList({QStringLiteral("*.jpg")}, QDir::Files);
    QCOMPARE(names.size(), 28);
    for (const QString &name : names) {
        const QImage image(artwork.filePath(name));
        QCOMPARE(image.size(), skins::generatedSize(name));
    }
    QCOMPARE(skins::generatedSize(QStringLiteral("18bm.JPG")), QSize(678, 144));
    QVERIFY(skins::generatedSize(QStringLiteral("9BM.jpg")).isEmpty());
}

// ---- Root sizes

void ConsoleRebuildTest::rootSizes_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("menu");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::newRow("0") << 0 << false << 9420.0 << 7255.0;
    QTest::newRow("0, menu") << 0 << true << 9420.0 << 7255.0;
    QTest::newRow("4") << 4 << false << 9420.0 << 4.0 * 315 + 3820;
    QTest::newRow("4, menu") << 4 << true << 9420.0 << 4.0 * 315 + 4105;
    QTest::newRow("16") << 16 << false << 12000.0 << 8595.0;
    QTest::newRow("17") << 17 << false << 12000.0 << 8580.0;
    QTest::newRow("17, menu") << 17 << true << 12000.0 << 8865.0;
    QTest::newRow("18") << 18 << false << 12000.0 << 8595.0;
    QTest::newRow("20, menu") << 20 << true << 12000.0 << 8881.0;
}

void ConsoleRebuildTest::rootSizes()
{
    QFETCH(int, rows);
    QFETCH(bool, menu);
    QFETCH(double, width);
    QFETCH(double, height);
    ConsoleHarness h;
    Cuebird &w = h.start();
    if (menu)
        w.OptionsButton_Click();
    w.state().VisibleRows = qint16(rows);
    // A maximised window is first put back to normal, then sized.
    w.setFormState(Form::Maximized);
    w.SetToRoot(0);
    QCOMPARE(w.formState(), int(Form::Normal));
    QCOMPARE(w.formWidth(), width);
    QCOMPARE(w.formHeight(), height);
}

// ---- Geometry of the layouts at the root size

void ConsoleRebuildTest::geometry_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("menu");
    QTest::addColumn<bool>("grey");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("sy");
    for (bool grey : {false, true}) {
        const char *finish = grey ? ", grey" : ", metal";
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(
                qPrintable(QString::fromLatin1(name) + QString::fromLatin1(finish)));
        };
        row("10, menu hidden") << 10 << false << grey << 9420.0 << 6970.0 << 1.0;
        row("10, menu shown") << 10 << true << grey << 9420.0 << 7255.0 << 1.0;
        row("11, hidden") << 11 << false << grey << 12000.0 << 8595.0 << 1.0;
        row("11, shown") << 11 << true << grey << 12000.0 << 8881.0 << 8881.0 / 8880;
        row("17, hidden") << 17 << false << grey << 12000.0 << 8580.0 << 8580.0 / 8595;
        row("18, hidden") << 18 << false << grey << 12000.0 << 8595.0 << 1.0;
        row("19, hidden") << 19 << false << grey << 12000.0 << 8595.0 << 1.0;
        row("20, shown") << 20 << true << grey << 12000.0 << 8881.0 << 8881.0 / 8880;
    }
}

void ConsoleRebuildTest::geometry()
{
    QFETCH(int, rows);
    QFETCH(bool, menu);
    QFETCH(bool, grey);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(double, sy);
    Screen s;
    Cuebird &w = *s.w;
    if (menu)
        w.OptionsButton_Click();
    if (grey)
        w.GreyScreenOption_Click();
    s.firstRebuild();
    if (rows <= 10) {
        // The ten-row layout runs on the way back from the larger screen.
        s.status(20, 11);
        s.status(10, 10);
    } else {
        s.status(20, rows);
    }
    QCOMPARE(w.state().VisibleRows, qint16(rows));
    QCOMPARE(w.state().LaidOutRows, qint16(rows));
    QVERIFY(w.isVisible());
    QVERIFY(!w.standby().isVisible());
    QVERIFY(w.resizer().isOn());
    QCOMPARE(w.formWidth(), width);
    QCOMPARE(w.formHeight(), height);
    // The finish chosen, on both panels.
    QCOMPARE(w.ScreenTop->picture(),
             grey ? w.GreyScreenTop->picture() : w.BlackScreenTop->picture());
    QCOMPARE(w.ScreenBottom->picture(),
             grey ? w.GreyScreenBottom->picture() : w.BlackScreenBottom->picture());

    if (rows == 10) {
        QCOMPARE(w.NextButton->container(), static_cast<Control *>(w.ScreenBottom));
        AT(w.NextButton->left(), 1500);
        AT(w.NextButton->top(), 315);
        for (int j = 0; j < 10; ++j) {
            AT(w.DataRow(j)->left(), 1260);
            AT(w.DataRow(j)->top(), 440 + 315 * j);
            AT(w.OnKappa1(j)->left(), 300);
            AT(w.OnKappa2(j)->left(), 675);
            AT(w.OnKappa1(j)->top(), 440 + 315 * j);
            AT(w.CIcon1(j)->left(), 377.2);
            AT(w.CIcon1(j)->top(), w.OnKappa1(j)->top() + 120);
        }
        AT(w.Text1->left(), 4370);
        AT(w.Text1->top(), 1295);
        AT(w.Text1->width(), 4465);
        AT(w.Text1->height(), 1145);
        // The design's places: the event clock left of the time clock, the lamp in the
        // button row.
        AT(w.picRealTimeClock->left(), 2280);
        AT(w.picShowTimeClock->left(), 720);
        AT(w.picRealTimeClock->top(), 840);
        AT(w.picShowTimeClock->top(), 840);
        AT(w.Shape1->left(), 7545);
        AT(w.Shape1->top(), 360);
        AT(w.ScreenBottom->top(), 3580);
        QVERIFY(w.DigiClock->isVisible());
        QVERIFY(w.NextButton->picture() == w.Center1Up->picture());
        QVERIFY(w.DataRow(0)->picture() == w.DataRowWhiteShort->picture());
        QVERIFY(w.DataRowWhite->picture() == w.DataRowWhiteShort->picture());
    } else if (rows == 11 && !menu) {
        const double lefts[] = {1310, 2660, 4010};
        PictureBox *buttons[] = {w.NextButton, w.NextToConfButton, w.Dial};
        for (int b = 0; b < 3; ++b) {
            QCOMPARE(buttons[b]->container(), static_cast<Control *>(w.ScreenBottom));
            AT(buttons[b]->left(), lefts[b]);
            AT(buttons[b]->top(), 305);
        }
        AT(w.OptionsButton->left(), 9335);
        AT(w.Shape1->left(), 8845);
        AT(w.Shape1->top(), 260);
        QVERIFY(w.LowCover->isVisible());
        QCOMPARE(w.LowCover->picture(),
                 grey ? w.LowCoverGrey->picture() : w.LowCoverMetal->picture());
        QCOMPARE(w.picRealTimeClock->container(), static_cast<Control *>(w.ScreenTop));
        AT(w.picRealTimeClock->left(), 10260);
        AT(w.picRealTimeClock->top(), 300);
        AT(w.picShowTimeClock->top(), 2100);
        for (int j = 0; j < 11; ++j) {
            AT(w.DataRow(j)->left(), 1310);
            AT(w.DataRow(j)->top(), 395 + 315 * j);
            AT(w.OnKappa1(j)->left(), 290);
            AT(w.OnKappa2(j)->left(), 665);
        }
        AT(w.Text1->left(), 1470);
        AT(w.Text1->top(), 1230);
        AT(w.Text1->width(), 8440);
        AT(w.Text1->height(), 2650);
        AT(w.Label1->left() + w.Label1->width(), 9910);
        AT(w.ScreenBottom->top(), 3850);
        QVERIFY(!w.DigiClock->isVisible());
        QVERIFY(w.DataRow(0)->picture() == w.DataRowWhiteLong->picture());
    } else if (rows == 11) {
        AT(w.DataRow(0)->top(), 395.04);
    } else if (rows == 17) {
        AT(w.Text1->top(), 1227.85);
        AT(w.Text1->height(), 758.67);
    } else if (rows == 18) {
        AT(w.Label1->top(), 840);
        AT(w.Text1->top(), 1115);
        AT(w.Text1->height(), 660);
    } else if (rows == 19) {
        const double tops[] = {4805, 5435, 6065};
        PictureBox *buttons[] = {w.NextButton, w.NextToConfButton, w.Dial};
        for (int b = 0; b < 3; ++b) {
            QCOMPARE(buttons[b]->container(), static_cast<Control *>(w.ScreenTop));
            QVERIFY(buttons[b]->picture() == w.ButtonRightUp->picture());
            AT(buttons[b]->left(), 10340);
            AT(buttons[b]->top(), tops[b]);
        }
        AT(w.OptionsButton->left(), 10610);
        AT(w.OptionsButton->top(), 1190);
        QVERIFY(!w.LowCover->isVisible());
        AT(w.Text1->top(), 480);
        AT(w.Text1->height(), 880);
    } else if (rows == 20) {
        AT(w.NextButton->top(), 5120.58);
        AT(w.NextToConfButton->top(), 5745.65);
        AT(w.Dial->top(), 6380.72);
        AT(w.Text1->top(), 485.05);
        AT(w.Text1->height(), 660.07);
    }
    Q_UNUSED(sy);
    AT(w.formHeight() / *w.GetRootHeigt(), sy);
}

// ---- Rows made and removed

void ConsoleRebuildTest::rowsComeAndGo()
{
    Screen s;
    Cuebird &w = *s.w;
    s.h.recordTraces();
    s.firstRebuild();
    QList<PictureBox *> design;
    for (int i = 0; i < 10; ++i)
        design << w.DataRow(i);
    ConsoleState &st = w.state();

    // Twenty lines, all shown: rows 10 to 19 made, and the display pass reaches every row.
    s.status(20, 20);
    QCOMPARE(w.DataRow.count(), 20);
    QCOMPARE(w.LineUser.count(), 20);
    QCOMPARE(w.CIcon2.count(), 20);
    QCOMPARE(st.VisibleRows, qint16(20));
    QVERIFY(w.DataRow(19)->isVisible() && w.OnKappa2(19)->isVisible());
    QCOMPARE(w.DataRow(19)->container(), static_cast<Control *>(w.ScreenTop));
    QCOMPARE(w.LineName(19)->container(), static_cast<Control *>(w.DataRow(19)));
    QVERIFY(w.MyMark.exists(13 * 19));
    QByteArray states;
    for (int i = 0; i < 20; ++i)
        states += (i == 19 ? QByteArray("H") : QByteArray("F")) +
                  QByteArray::number(i).rightJustified(2, '0');
    st.LineStatusString = states;
    w.Timer4_Timer();
    QTRY_VERIFY(!w.LineStatus(19)->caption().isEmpty());

    // Back to ten: the design's rows are the same objects with their values; the rest is gone.
    st.LineStart[3] = "12/14/2026 8:00:00 AM";
    st.CallerRecord[4].Name = "Ann";
    st.LineTimerOn[5] = 1;
    const QList<QByteArray> starts = st.LineStart.mid(0, 10);
    const QByteArray letters = st.LineStatusChar.left(10);
    s.status(10, 10);
    QCOMPARE(w.DataRow.count(), 10);
    QCOMPARE(w.LineUser.count(), 10);
    QCOMPARE(w.OnKappa1.count(), 10);
    for (int i = 0; i < 10; ++i)
        QCOMPARE(w.DataRow(i), design.at(i));
    QVERIFY(!w.MyMark.exists(13 * 10));
    QVERIFY(!w.MyMark.exists(13 * 19 + 12));
    QCOMPARE(st.LineStart.size(), 10);
    QCOMPARE(st.LineStart[3], QByteArray("12/14/2026 8:00:00 AM"));
    QCOMPARE(st.CallerRecord[4].Name, QByteArray("Ann"));
    QCOMPARE(st.LineTimerOn[5], qint16(1));
    QCOMPARE(st.LineStart, starts);
    QCOMPARE(st.LineStatusChar, letters);
    QVERIFY(st.LastShownLine < st.NumLines);
    QCOMPARE(s.h.traces(), QStringList());
}

void ConsoleRebuildTest::noDriftOverManyRounds()
{
    // The window goes through many sizes around each rebuild; what the clocks and the buttons
    // hold, and the lamp, stay as the design has them, at every root size.
    Screen s;
    Cuebird &w = *s.w;
    const double hand = w.SecondHand->y1();
    s.firstRebuild();
    for (int round = 0; round < 4; ++round) {
        for (int rows : {18, 10}) {
            s.status(rows == 18 ? 20 : 10, rows);
            QCOMPARE(w.formHeight(), rows == 18 ? 8595.0 : 6970.0);
            AT(w.RealTime->top(), 1535);
            AT(w.CountDownTime->top(), 1535);
            AT(w.SecondHand->y1(), hand);
            AT(w.Hold1->top(), 0);
            AT(w.Shape1->width(), 210);
            AT(w.Shape1->height(), 210);
            AT(w.Label1->width(), 2160);
        }
    }
}

void ConsoleRebuildTest::clocksOfTheLargerScreens()
{
    Screen s;
    Cuebird &w = *s.w;
    s.firstRebuild();
    // The digital clock, the time clock only.
    w.EventClockMenu->setChecked(false);
    w.DigiClock_Click();
    QVERIFY(w.DigiClock->isChecked() && !w.EventClockMenu->isEnabled());
    s.status(20, 14);
    QVERIFY(!w.DigiClock->isChecked() && !w.DigiClock->isVisible());
    QVERIFY(w.EventClockMenu->isEnabled() && w.TimeClockMenuItem->isEnabled());
    QVERIFY(w.picRealTimeClock->isVisible());
    QVERIFY(!w.picShowTimeClock->isVisible());
    QVERIFY(!w.RealTime2->isVisible() && !w.StatusText2->isVisible() &&
            !w.CountDownTime2->isVisible());
    // Back on the ten-row screen with the digital clock chosen again: only the digital clock.
    w.DigiClock->setChecked(true);
    s.status(10, 10);
    QVERIFY(w.DigiClock->isVisible());
    QVERIFY(!w.picRealTimeClock->isVisible() && !w.picShowTimeClock->isVisible());
    QVERIFY(w.RealTime2->isVisible() && w.CountDownTime2->isVisible());
    QVERIFY(!w.EventClockMenu->isEnabled() && !w.TimeClockMenuItem->isEnabled());
    QCOMPARE(w.picRealTimeClock->container(), static_cast<Control *>(w.ScreenBottom));
}

void ConsoleRebuildTest::facesAndBandsFollowTheLayout()
{
    Screen s;
    Cuebird &w = *s.w;
    s.firstRebuild();
    w.Dial->setEnabled(false);
    // A row of the green band, one of a picture that is no template.
    w.DataRow(2)->setPicture(w.DataRowGreen->picture());
    w.DataRow(4)->setPicture(w.RedIcon->picture());
    w.state().ColumnWidths[1] = 777;
    s.status(20, 12);
    QVERIFY(w.Dial->picture() == w.CenterDisabled->picture());
    QVERIFY(w.NextButton->picture() == w.Center1Up->picture());
    QVERIFY(w.DataRow(2)->picture() == w.DataRowGreenLong->picture());
    QVERIFY(w.DataRow(4)->picture() == w.RedIcon->picture());
    QVERIFY(w.DataRowGreen->picture() == w.DataRowGreenLong->picture());
    // The close refreshes the buttons and gives the columns their widths.
    QCOMPARE(w.LineTime(0)->width(), 777.0);
    QCOMPARE(w.LineTime(15)->width(), 777.0);
    s.status(20, 19);
    QVERIFY(w.Dial->picture() == w.ButtonRightDisabled->picture());
    QVERIFY(w.NextButton->picture() == w.ButtonRightUp->picture());
    s.status(10, 10);
    QVERIFY(w.Dial->picture() == w.CenterDisabled->picture());
    QVERIFY(w.DataRow(2)->picture() == w.DataRowGreenShort->picture());
    QVERIFY(w.DataRowWhite->picture() == w.DataRowWhiteShort->picture());
    QCOMPARE(w.NextButton->container(), static_cast<Control *>(w.ScreenBottom));
}

void ConsoleRebuildTest::lowerReloadKeepsTheUpperSkin()
{
    Screen s;
    Cuebird &w = *s.w;
    s.firstRebuild();
    s.status(20, 12);
    QCOMPARE(w.BlackScreenTop->picture().pixelSize(), QSize(794, 548));
    QCOMPARE(w.BlackScreenBottom->picture().pixelSize(), QSize(678, 522 - 21 * 12));
    const quintptr upper = w.BlackScreenTop->picture().handle();
    const quintptr lower = w.BlackScreenBottom->picture().handle();
    s.status(20, 15);
    QCOMPARE(w.BlackScreenTop->picture().handle(), upper);
    QVERIFY(w.BlackScreenBottom->picture().handle() != lower);
    QCOMPARE(w.GreyScreenBottom->picture().pixelSize(), QSize(678, 522 - 21 * 15));
    QVERIFY(!w.state().SkinChanged);
}

void ConsoleRebuildTest::lowerPanelUnderTheLastRow_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<double>("grow");
    QTest::newRow("12 to 17") << 12 << 17 << 1.0;
    QTest::newRow("17 to 12") << 17 << 12 << 1.0;
    QTest::newRow("15 to 11") << 15 << 11 << 1.0;
    QTest::newRow("11 to 15") << 11 << 15 << 1.0;
    QTest::newRow("18 to 15") << 18 << 15 << 1.0;
    QTest::newRow("15 to 18") << 15 << 18 << 1.0;
    QTest::newRow("11 to 20") << 11 << 20 << 1.0;
    QTest::newRow("20 to 11") << 20 << 11 << 1.0;
    QTest::newRow("19 to 13") << 19 << 13 << 1.0;
    QTest::newRow("13 to 19") << 13 << 19 << 1.0;
    QTest::newRow("10 to 16") << 10 << 16 << 1.0;
    QTest::newRow("16 to 10") << 16 << 10 << 1.0;
    QTest::newRow("12 to 17, larger window") << 12 << 17 << 1.25;
    QTest::newRow("15 to 11, larger window") << 15 << 11 << 1.25;
    QTest::newRow("18 to 14, smaller window") << 18 << 14 << 0.8;
}

void ConsoleRebuildTest::lowerPanelUnderTheLastRow()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(double, grow);
    Screen s;
    Cuebird &w = *s.w;
    s.firstRebuild();
    s.push(20, from);
    if (grow != 1.0)
        w.setFormSize(w.formWidth() * grow, w.formHeight() * grow);
    const double height = w.formHeight();
    s.push(20, to);
    QVERIFY(w.isVisible());
    QVERIFY(w.resizer().isOn());
    // Within the twenty-row screen the user's height comes back (to 50 twips).
    if ((from > 10) == (to > 10))
        QVERIFY(qAbs(w.formHeight() - height) <= 50);

    // Every shown row in its place, the lower panel just under the last of them, the window
    // ending with the panel and the message line inside it.
    const ConsoleState &st = w.state();
    const double sy = w.clientHeight() / (*w.GetRootHeigt() - 380);
    for (int j = 0; j < to; ++j)
        QVERIFY2(qAbs(drawnAt(w, w.DataRow(j)).top() - st.RowTop.at(j) * sy / 15) <= 1,
                 qPrintable(QStringLiteral("row %1 at %2").arg(j).arg(w.DataRow(j)->top())));
    const QRect last = drawnAt(w, w.DataRow(st.LastShownLine));
    const QRect panel = drawnAt(w, w.ScreenBottom);
    QCOMPARE(st.LastShownLine, qint16(to - 1));
    QVERIFY2(qAbs(panel.top() - (last.bottom() + 1)) <= 1,
             qPrintable(QStringLiteral("panel at %1, last row ends at %2")
                            .arg(panel.top())
                            .arg(last.bottom() + 1)));
    QVERIFY2(qAbs(panel.bottom() + 1 - w.clientArea()->height()) <= 1,
             qPrintable(QStringLiteral("panel ends at %1, the window at %2")
                            .arg(panel.bottom() + 1)
                            .arg(w.clientArea()->height())));
    const QRect line = drawnAt(w, w.Text1);
    QVERIFY(panel.contains(line));
}

void ConsoleRebuildTest::columnsUnderTheirHeadersAcrossTenRows_data()
{
    QTest::addColumn<double>("grow");
    QTest::newRow("root size") << 1.0;
    QTest::newRow("larger window") << 1.2;
    QTest::newRow("smaller window") << 0.85;
}

void ConsoleRebuildTest::columnsUnderTheirHeadersAcrossTenRows()
{
    QFETCH(double, grow);
    Screen s;
    Cuebird &w = *s.w;
    s.firstRebuild();
    defaultColumns(w);
    // Eleven of twenty lines have a Pod port.
    s.push(20, 11);
    if (grow != 1.0)
        w.setFormSize(w.formWidth() * grow, w.formHeight() * grow);

    DisplayOptionForm &options = w.displayOptionForm();
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    CheckBox *line11 = options.LineCheck(10);
    QCOMPARE(line11->caption(), QStringLiteral("Line 11"));
    // "Line 11" off and on again: to the ten-row screen and back.
    for (int now : {10, 11}) {
        QTest::mouseClick(line11->widget(), Qt::LeftButton, {},
                          QPoint(8, line11->widget()->height() / 2));
        QTRY_COMPARE(w.state().LaidOutRows, qint16(now));
        QCOMPARE(w.state().VisibleRows, qint16(now));

        // Each shown column's labels stand under its header on every shown row: the header
        // 30 twips left of them, to a pixel.
        const double sx = w.clientWidth() / (*w.GetRootWidth() - 90);
        int columns = 0;
        for (int k = 0; k <= 12; ++k) {
            if (!w.CaptionLabel(k)->isVisible())
                continue;
            ++columns;
            const QRect header = drawnAt(w, w.CaptionLabel(k));
            for (int i = 0; i < now; ++i) {
                const QRect label = drawnAt(w, (*w.ColumnLabelSets()[k])(i));
                QVERIFY2(qAbs(header.left() + 30 * sx / 15 - label.left()) <= 1,
                         qPrintable(QStringLiteral("%1 rows, column %2, row %3: header at %4, "
                                                   "labels at %5")
                                        .arg(now)
                                        .arg(k)
                                        .arg(i)
                                        .arg(header.left())
                                        .arg(label.left())));
            }
        }
        QCOMPARE(columns, 6);
    }
}

namespace {

// Whether the label is as high as the letters of `text` at the font the label draws it in, from
// the top of the capitals to the bottom of the descenders, and no lower.
bool lettersFit(const Label *label, const QString &text)
{
    return QFontMetrics(label->captionFont()).tightBoundingRect(text).height() <=
           label->widget()->height();
}

// The captions over the rows, the row fields and the clocks' titles at the window's size: the
// header captions inside the upper panel, on one line and at their own size (a caption drawn
// smaller sits higher than its neighbours), and the letters of a row's name and of "TIME" whole.
void checkCaptions(Cuebird &w)
{
    const QRect panel = drawnAt(w, w.ScreenTop);
    std::optional<QRect> first;
    for (int k = 0; k <= 12; ++k) {
        const Label *header = w.CaptionLabel(k);
        if (!header->isVisible())
            continue;
        const QRect at = drawnAt(w, header);
        const QString what = QStringLiteral("header %1 \"%2\" at (%3,%4 %5x%6)")
                                 .arg(k)
                                 .arg(header->caption())
                                 .arg(at.left())
                                 .arg(at.top())
                                 .arg(at.width())
                                 .arg(at.height());
        QVERIFY2(at.top() >= panel.top() && at.bottom() <= panel.bottom(), qPrintable(what));
        if (!first)
            first = at;
        QVERIFY2(at.top() == first->top() && at.height() == first->height(), qPrintable(what));
        QVERIFY2(header->captionFont().pixelSize() == header->widget()->font().pixelSize(),
                 qPrintable(what + QStringLiteral(" drawn smaller")));
    }
    QVERIFY(first);
    for (int i = 0; i < w.state().NumLines; ++i) {
        if (!w.DataRow(i)->isVisible())
            continue;
        QVERIFY2(lettersFit(w.LineNumb(i), QStringLiteral("Open 1")),
                 qPrintable(QStringLiteral("row %1: %2 px high")
                                .arg(i)
                                .arg(w.LineNumb(i)->widget()->height())));
    }
    QVERIFY2(lettersFit(w.lblTime, w.lblTime->caption()),
             qPrintable(QStringLiteral("TIME: %1 px high").arg(w.lblTime->widget()->height())));
}

} // namespace

void ConsoleRebuildTest::captionsKeepTheirLetters_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("menu");
    // The bus link reads the studio status inside the start-up, before the start-up switches
    // the resizer on; the TCP link's reply comes after it.
    QTest::addColumn<bool>("insideStartUp");
    QTest::newRow("10 rows") << 10 << 10 << false << false;
    QTest::newRow("18 rows") << 20 << 18 << false << false;
    QTest::newRow("18 rows, inside the start-up") << 20 << 18 << false << true;
    QTest::newRow("20 rows, menu bar") << 20 << 20 << true << false;
    QTest::newRow("14 rows, inside the start-up, menu bar") << 20 << 14 << true << true;
}

void ConsoleRebuildTest::captionsKeepTheirLetters()
{
    QFETCH(int, lines);
    QFETCH(int, shown);
    QFETCH(bool, menu);
    QFETCH(bool, insideStartUp);
    Screen s;
    Cuebird &w = *s.w;
    if (menu)
        w.OptionsButton_Click();
    defaultColumns(w);
    w.resizer().setOn(!insideStartUp);
    s.status(lines, shown);
    w.resizer().setOn(true);
    QCOMPARE(w.state().LaidOutRows, qint16(shown));
    // The window has the size it was saved with: the ten-row design's.
    QCOMPARE(w.formHeight(), CuebirdDesignHeight + (menu ? 285 : 0));
    checkCaptions(w);
}

// The demo's consoles start from the settings the demo writes: the design's window, which
// with the menu bar hidden (as a console starts) is as high as the ten-row screen.
void ConsoleRebuildTest::demoSettingsGiveTheDesignSize()
{
    Screen s;
    Cuebird &w = *s.w;
    QProcess demowrit;
    demowrit.start(QCoreApplication::applicationDirPath() +
                       QStringLiteral("/../../tools/demowrit/demowrit"),
                   {s.h.dir(), QStringLiteral("--dbus"), QStringLiteral("--group"),
                    QStringLiteral("4"), QStringLiteral("--mode"), QStringLiteral("talent")});
    QVERIFY(demowrit.waitForFinished(60000));
    QCOMPARE(demowrit.exitCode(), 0);
    const std::optional<QByteArray> bytes =
        readRecord(s.h.path(QStringLiteral("Writ.inf")), SettingsRecord::Length, 1);
    QVERIFY(bytes);
    const SettingsDecode saved = decodeSettingsRecord(*bytes);
    QVERIFY(saved.present && saved.faults.isEmpty());
    w.state().SavedFormHeight = saved.record.FormHeight;
    w.state().SavedFormWidth = saved.record.FormWidth;
    defaultColumns(w);
    w.resizer().setOn(false);
    s.status(20, 18);
    w.resizer().setOn(true);
    QCOMPARE(w.formHeight(), CuebirdDesignHeight);
    QCOMPARE(w.formWidth(), CuebirdDesignWidth);
    checkCaptions(w);
}

void ConsoleRebuildTest::tenRowScreenComesBack_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("menu");
    QTest::addColumn<bool>("grey");
    QTest::newRow("20 lines") << 20 << 20 << false << false;
    QTest::newRow("20 lines, menu bar") << 20 << 20 << true << false;
    QTest::newRow("20 lines, grey") << 20 << 20 << false << true;
    QTest::newRow("14 of 20 lines, menu bar, grey") << 20 << 14 << true << true;
    QTest::newRow("19 of 20 lines") << 20 << 19 << false << false;
}

void ConsoleRebuildTest::tenRowScreenComesBack()
{
    QFETCH(int, lines);
    QFETCH(int, shown);
    QFETCH(bool, menu);
    QFETCH(bool, grey);
    Screen s;
    Cuebird &w = *s.w;
    if (menu)
        w.OptionsButton_Click();
    if (grey)
        w.GreyScreenOption_Click();
    defaultColumns(w);
    // The studio group of ten lines at start, another of more, and back, as the server answers
    // each change of group.
    s.push(10, 10);
    const QMap<QString, Drawn> first = panelsDrawn(w);
    const double width = w.formWidth();
    const double height = w.formHeight();
    s.push(lines, shown);
    s.push(10, 10);
    QCOMPARE(w.formWidth(), width);
    QCOMPARE(w.formHeight(), height);
    const QMap<QString, Drawn> back = panelsDrawn(w);
    QStringList changed;
    for (auto it = first.cbegin(); it != first.cend(); ++it) {
        const Drawn now = back.value(it.key());
        const QRect a = it->rect;
        const QRect b = now.rect;
        if (now.shown != it->shown ||
            (it->shown && (qAbs(a.left() - b.left()) > 1 || qAbs(a.top() - b.top()) > 1 ||
                           qAbs(a.width() - b.width()) > 1 || qAbs(a.height() - b.height()) > 1)))
            changed << QStringLiteral("%1: (%2,%3 %4x%5)%6 now (%7,%8 %9x%10)%11")
                           .arg(it.key())
                           .arg(a.left())
                           .arg(a.top())
                           .arg(a.width())
                           .arg(a.height())
                           .arg(it->shown ? QString() : QStringLiteral(" hidden"))
                           .arg(b.left())
                           .arg(b.top())
                           .arg(b.width())
                           .arg(b.height())
                           .arg(now.shown ? QString() : QStringLiteral(" hidden"));
    }
    for (const QString &line : std::as_const(changed))
        qInfo().noquote() << line;
    QVERIFY2(changed.isEmpty(), qPrintable(QStringLiteral("%1 controls moved").arg(changed.size())));
}

void ConsoleRebuildTest::missingSkinIsTracedAndReplaced()
{
    Screen s;
    Cuebird &w = *s.w;
    // An Artwork folder of the console's own, in another letter case and without 18BM.jpg.
    const QString artwork = s.h.path(QStringLiteral("Artwork"));
    QFile::remove(artwork);
    QDir(s.h.dir()).mkdir(QStringLiteral("ARTWORK"));
    const QDir built(qEnvironmentVariable("LH_BUILD_DIR") + QStringLiteral("/Artwork"));
    for (const QString &name : built.entryList({QStringLiteral("*.jpg")}, QDir::Files)) {
        if (name != QStringLiteral("18BM.jpg"))
            QVERIFY(QFile::copy(built.filePath(name),
                                s.h.path(QStringLiteral("ARTWORK/") + name.toLower())));
    }
    s.h.recordTraces();
    s.firstRebuild();
    s.status(20, 18);
    const QStringList traces = s.h.traces();
    QCOMPARE(traces.size(), 1);
    QVERIFY(traces.first().startsWith(QStringLiteral("Cuebird_RedefineScreen Error - ")));
    QVERIFY(traces.first().contains(QStringLiteral("18BM.jpg")));
    // The plain stand-in has the generated size; the rest was read and the rebuild went on.
    QCOMPARE(w.BlackScreenBottom->picture().pixelSize(), QSize(678, 144));
    QCOMPARE(w.GreyScreenBottom->picture().pixelSize(), QSize(678, 144));
    QCOMPARE(w.state().LaidOutRows, qint16(18));
    QVERIFY(w.isVisible());
    QVERIFY(!w.standby().isVisible());
    QCOMPARE(w.formHeight(), 8595.0);
}

// ---- The window's size through a rebuild

void ConsoleRebuildTest::savedSizeOnce_data()
{
    QTest::addColumn<int>("savedHeight");
    QTest::addColumn<int>("savedWidth");
    QTest::addColumn<bool>("menu");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("width");
    QTest::newRow("applied") << 7500 << 9900 << false << 7500.0 << 9900.0;
    QTest::newRow("within 50") << 7020 << 9470 << false << 6970.0 << 9420.0;
    QTest::newRow("51 off") << 7021 << 9471 << false << 7021.0 << 9471.0;
    QTest::newRow("menu bar added") << 7500 << 9900 << true << 7785.0 << 9900.0;
}

void ConsoleRebuildTest::savedSizeOnce()
{
    QFETCH(int, savedHeight);
    QFETCH(int, savedWidth);
    QFETCH(bool, menu);
    QFETCH(double, height);
    QFETCH(double, width);
    Screen s;
    Cuebird &w = *s.w;
    if (menu)
        w.OptionsButton_Click();
    w.state().SavedFormHeight = qint16(savedHeight);
    w.state().SavedFormWidth = qint16(savedWidth);
    s.firstRebuild();
    QVERIFY(w.state().SavedSizeApplied);
    QCOMPARE(w.formHeight(), height);
    QCOMPARE(w.formWidth(), width);
    // Only once: a later rebuild keeps what the user made of it.
    w.setFormSize(9600, 7400 + (menu ? 285 : 0));
    s.status(10, 10);
    QCOMPARE(w.formHeight(), 7400.0 + (menu ? 285 : 0));
    QCOMPARE(w.formWidth(), 9600.0);
}

void ConsoleRebuildTest::keepWindowSizeKeepsTheSize()
{
    Screen s;
    Cuebird &w = *s.w;
    w.state().SavedFormHeight = 7500;
    w.state().SavedFormWidth = 9900;
    w.state().KeepWindowSize = true;
    s.firstRebuild();
    QCOMPARE(w.formHeight(), 6970.0);
    QCOMPARE(w.formWidth(), 9420.0);
    QVERIFY(w.state().SavedSizeApplied);
    QVERIFY(!w.state().KeepWindowSize);

    // The same at the close of a full layout, with a saved state still applied.
    Screen t;
    Cuebird &v = *t.w;
    v.state().SavedFormHeight = 7500;
    v.state().SavedWindowState = 2;
    v.state().KeepWindowSize = true;
    t.status(20, 14);
    QCOMPARE(v.formState(), int(Form::Maximized));
    v.setFormState(Form::Normal);
    QCOMPARE(v.formHeight(), 8595.0);
    QVERIFY(!v.state().KeepWindowSize);
}

void ConsoleRebuildTest::entrySizeLater_data()
{
    QTest::addColumn<int>("off");
    QTest::addColumn<bool>("restored");
    QTest::newRow("50 off kept") << 50 << false;
    QTest::newRow("51 off refitted") << 51 << true;
}

void ConsoleRebuildTest::entrySizeLater()
{
    QFETCH(int, off);
    QFETCH(bool, restored);
    Screen s;
    Cuebird &w = *s.w;
    s.firstRebuild();
    s.status(20, 12);
    // The user's size, then another count within the twenty-row screen: the root size for
    // the layout, and the size at entry back unless it was within 50 twips of it.
    w.setFormHeight(8595 + off);
    s.status(20, 15);
    QCOMPARE(w.formHeight(), restored ? 8595.0 + off : 8595.0);
    QCOMPARE(w.formWidth(), 12000.0);
}

void ConsoleRebuildTest::maximisedIsRestored()
{
    Screen s;
    Cuebird &w = *s.w;
    s.firstRebuild();
    s.status(20, 12);
    w.setFormState(Form::Maximized);
    s.status(20, 15);
    QCOMPARE(w.formState(), int(Form::Maximized));
    QCOMPARE(w.state().LaidOutRows, qint16(15));
    w.setFormState(Form::Normal);
    QCOMPARE(w.formWidth(), 12000.0);
}

void ConsoleRebuildTest::lineCountChangeShowsTheWindowAgain()
{
    // Twenty lines with ten shown, then a ten-line studio with four: the line count changed,
    // so the window is reset behind Standby, and the early end shows it again.
    Screen s;
    Cuebird &w = *s.w;
    s.firstRebuild();
    s.status(20, 10);
    QCOMPARE(w.DataRow.count(), 20);
    s.status(10, 4);
    QCOMPARE(w.state().VisibleRows, qint16(4));
    QCOMPARE(w.state().LaidOutRows, qint16(4));
    QVERIFY(w.isVisible());
    QVERIFY(!w.standby().isVisible());
    QVERIFY(w.resizer().isOn());
    QCOMPARE(w.standby().windowTitle(), QStringLiteral("Cuebird"));
    QCOMPARE(w.standby().text(), QStringLiteral("Please wait while Cuebird reconfigures!"));
    // Fewer than ten lines: the design's rows past them stay, hidden.
    s.status(6, 6);
    QCOMPARE(w.DataRow.count(), 10);
    QVERIFY(w.DataRow(5)->isVisible());
    QVERIFY(!w.DataRow(6)->isVisible() && !w.OnKappa1(9)->isVisible());
    QCOMPARE(w.state().LineStart.size(), 6);
}

void ConsoleRebuildTest::rebuildAskedDuringThePauseRunsAfter()
{
    Screen s;
    Cuebird &w = *s.w;
    s.firstRebuild();
    qint16 laidOutInside = -1;
    bool standbyInside = false;
    QTimer::singleShot(0, &w, [&] {
        standbyInside = w.standby().isVisible();
        w.RedefineScreen();
        laidOutInside = w.state().LaidOutRows;
    });
    s.status(20, 16);
    // It ran inside the Standby pause without nesting, and once after.
    QVERIFY(standbyInside);
    QCOMPARE(laidOutInside, qint16(10));
    QCOMPARE(w.state().LaidOutRows, qint16(16));
    QVERIFY(w.isVisible());
    QVERIFY(!w.standby().isVisible());
}

void ConsoleRebuildTest::failureAfterStandbyShowsTheWindow()
{
    Screen s;
    Cuebird &w = *s.w;
    s.firstRebuild();
    s.status(20, 12);
    // A lines-shown box gone and a screen of another variant asked for: the layout fails
    // after the window was hidden for the new skin.
    w.displayOptionForm().LineCheck.unload(15);
    w.state().LaidOutRows = 5;
    s.h.recordTraces();
    w.RedefineScreen();
    QVERIFY(w.isVisible());
    QVERIFY(!w.standby().isVisible());
    QCOMPARE(w.state().LaidOutRows, qint16(5));
    const QStringList traces = s.h.traces();
    QVERIFY(!traces.isEmpty());
    QVERIFY(traces.last().startsWith(QStringLiteral("Cuebird_RedefineScreen Error - ")));
}

// ---- The shown rows

void ConsoleRebuildTest::visibleRowsStackTheShownLines()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    ConsoleState &s = w.state();
    DisplayOptionForm &options = w.displayOptionForm();
    // Lines 1, 3 and 4 of ten shown, the rows of the ten-row layout.
    for (int i = 0; i < 10; ++i)
        s.RowTop[i] = qint16(440 + 315 * i);
    s.VisibleRows = 10;
    s.DisplayOptionsLoading = true;
    for (int i = 0; i < 10; ++i)
        options.LineCheck(i)->setValue(i == 0 || i == 2 || i == 3 ? 1 : 0);
    s.DisplayOptionsLoading = false;
    w.RefreshVisibleRows();
    QCOMPARE(s.VisibleRows, qint16(3));
    QCOMPARE(s.LastShownLine, qint16(3));
    QCOMPARE(w.DataRow(0)->top(), 440.0);
    QCOMPARE(w.DataRow(2)->top(), 755.0);
    QCOMPARE(w.DataRow(3)->top(), 1070.0);
    QCOMPARE(w.OnKappa2(3)->top(), 1070.0);
    QCOMPARE(w.CIcon1(3)->top(), 1070.0 + 120);
    QVERIFY(!w.DataRow(1)->isVisible() && !w.OnKappa1(1)->isVisible());
    QVERIFY(w.DataRow(3)->isVisible());
    // The lower panel overlaps the last shown row; the window's height fits them.
    QCOMPARE(w.ScreenBottom->top(), 1070.0 + 315 - 10);
    QCOMPARE(w.formHeight(), 1375.0 + w.ScreenBottom->height() + 380);

    // No line shown: everything hidden, the last line and the panel stay.
    s.DisplayOptionsLoading = true;
    for (int i : {0, 2, 3})
        options.LineCheck(i)->setValue(0);
    s.DisplayOptionsLoading = false;
    w.RefreshVisibleRows();
    QCOMPARE(s.VisibleRows, qint16(0));
    QCOMPARE(s.LastShownLine, qint16(3));
    QCOMPARE(w.ScreenBottom->top(), 1375.0);
    QVERIFY(!w.DataRow(3)->isVisible());
}

void ConsoleRebuildTest::checkTopSize_data()
{
    QTest::addColumn<double>("below");
    QTest::addColumn<bool>("stretch");
    QTest::newRow("equal") << 0.0 << false;
    QTest::newRow("1 lower") << 1.0 << false;
    QTest::newRow("1 lower, stretching") << 1.0 << true;
}

void ConsoleRebuildTest::checkTopSize()
{
    QFETCH(double, below);
    QFETCH(bool, stretch);
    ConsoleHarness h;
    Cuebird &w = h.start();
    w.state().LastShownLine = 9;
    const double panel = w.ScreenTop->height();
    w.DataRow(9)->setTop(panel - w.DataRow(9)->height() + below);
    w.ScreenTopImage->setStretch(stretch);
    w.CheckTopSize();
    QCOMPARE(w.ScreenTop->height(), panel + below);
    QCOMPARE(w.ScreenTopImage->stretch(), stretch);
    if (stretch)
        QCOMPARE(w.ScreenTopImage->height(), panel + below);
    // Fewer rows later: the panel does not shrink.
    w.DataRow(9)->setTop(0);
    w.CheckTopSize();
    QCOMPARE(w.ScreenTop->height(), panel + below);
}

void ConsoleRebuildTest::setLabelsAtDesignAndDoubleWidth()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    w.state().VisibleRows = 10;
    w.SetLabels();
    QCOMPARE(w.CenterLabel1->left(), 120.0);
    QCOMPARE(w.CenterLabel1->top(), 75.0);
    QCOMPARE(w.CenterLabel1->width(), 1110.0);
    QCOMPARE(w.CenterLabel1->height(), 180.0);
    QCOMPARE(w.Drop1Label->left(), 30.0);
    QCOMPARE(w.Drop1Label->width(), 315.0);
    QCOMPARE(w.Drop2Label->left(), 45.0);
    QCOMPARE(w.LineComments(9)->top(), 60.0);
    QCOMPARE(w.LineComments(9)->height(), 195.0);
    // Twice as wide (resizer off): Lefts and Widths double, Tops and Heights stay; the drop
    // inscription follows its button's actual width.
    w.setFormWidth(2 * 9420);
    w.SetLabels();
    QCOMPARE(w.CenterLabel1->left(), 240.0);
    QCOMPARE(w.CenterLabel1->width(), 2220.0);
    QCOMPARE(w.CenterLabel1->top(), 75.0);
    QCOMPARE(w.Drop1Label->width(), 630.0);
    QCOMPARE(w.Drop1Label->left(), (375.0 - 630.0) / 2);
    QCOMPARE(w.LowCover->left(), 2 * 10180.0);
}

void ConsoleRebuildTest::labelMoveTimer_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("left");
    QTest::newRow("producer, wide") << "DropLargeUp" << 750.0 << 200.0;
    QTest::newRow("talent, disabled") << "DropSmallDisabled" << 376.0 << 40.0;
    QTest::newRow("pressed narrow") << "DropSmallDown" << 376.0 << 40.0;
    QTest::newRow("pressed wide") << "DropLargeDown" << 750.0 << 200.0;
    QTest::newRow("neither") << "KappaNormUp" << 750.0 << 45.0;
}

void ConsoleRebuildTest::labelMoveTimer()
{
    QFETCH(QString, face);
    QFETCH(double, width);
    QFETCH(double, left);
    ConsoleHarness h;
    Cuebird &w = h.start();
    auto *holder = qobject_cast<ImageControl *>(h.control(face));
    QVERIFY(holder);
    w.Drop1->setPicture(holder->picture());
    w.Drop1->setWidth(width);
    w.Hold1->setWidth(width);
    w.StartLabelMoveTimer();
    QVERIFY(w.LabelMoveTimer->isActive());
    QTRY_VERIFY(!w.LabelMoveTimer->isActive());
    QCOMPARE(w.Drop1Label->left(), double(float(left)));
    QCOMPARE(w.Hold1Label->left(), double(float(left)));
}

// ---- Options of the window's size

void ConsoleRebuildTest::resetSizeByMenuAndCall()
{
    for (bool byMenu : {true, false}) {
        ConsoleHarness h;
        Cuebird &w = h.start();
        w.state().VisibleRows = 10;
        w.state().DefaultFontName = QStringLiteral("Arial");
        w.state().DefaultFontSize = 8;
        w.FontChange(QStringLiteral("Courier New"), false, 12, true);
        w.setFormSize(11000, 8000);
        if (byMenu)
            w.ResetCuebirdSize->trigger();
        else
            w.ResetCuebirdSize_Click();
        QCOMPARE(w.formWidth(), 9420.0);
        QCOMPARE(w.formHeight(), 6970.0);
        QCOMPARE(w.Text1->font().name, QStringLiteral("Arial"));
        QVERIFY(!w.Text1->font().italic);
        QVERIFY(w.isVisible());
        QVERIFY(!w.standby().isVisible());
    }
}

void ConsoleRebuildTest::textGrowTwiceLeavesTheResizerOn()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    w.resizer().setOn(false);
    w.TextGrowToggle->trigger();
    QVERIFY(w.TextGrowToggle->isChecked());
    QCOMPARE(w.resizer().property(Resizer::TextModeProperty).toInt(), 2);
    QVERIFY(w.resizer().isOn());
    w.TextGrowToggle_Click();
    QVERIFY(!w.TextGrowToggle->isChecked());
    QCOMPARE(w.resizer().property(Resizer::TextModeProperty).toInt(), 0);
    QVERIFY(w.resizer().property(Resizer::SwitchProperty).toBool());
}

namespace {

// The drawn pixel size of every caption and text of the main window, by control name.
QMap<QString, int> drawnSizes(const Cuebird &w)
{
    QMap<QString, int> out;
    for (Control *c : w.controls()) {
        if (!c->widget())
            continue;
        if (const auto *label = qobject_cast<const Label *>(c))
            out.insert(c->objectName(), label->captionFont().pixelSize());
        else if (c->kind() == ControlKind::TextBox)
            out.insert(c->objectName(), c->widget()->font().pixelSize());
    }
    return out;
}

// The controls whose drawn size is not the one they had, with both sizes.
QString sizeChanges(const QMap<QString, int> &before, const QMap<QString, int> &now)
{
    QStringList out;
    for (auto [name, px] : before.asKeyValueRange())
        if (now.value(name) != px)
            out << QStringLiteral("%1 %2 px, was %3").arg(name).arg(now.value(name)).arg(px);
    return out.join(QStringLiteral(", "));
}

// The Options menu's item with the mnemonic `key`, through the keyboard: Alt+O, then the key.
void chooseOption(Cuebird &w, Qt::Key key)
{
    QTest::keyClick(w.windowHandle(), Qt::Key_O, Qt::AltModifier);
    QMenu *options = w.Options->menu();
    QTRY_VERIFY(options->isVisible());
    QTest::keyClick(options, key);
    QTRY_VERIFY(!options->isVisible());
}

} // namespace

void ConsoleRebuildTest::textGrowResizeAndReset_data()
{
    QTest::addColumn<double>("wider");
    QTest::addColumn<double>("taller");
    QTest::newRow("larger") << 1.3 << 1.3;
    QTest::newRow("wider only") << 1.6 << 1.0;
    QTest::newRow("taller only") << 1.0 << 1.5;
    QTest::newRow("smaller") << 0.8 << 0.8;
    QTest::newRow("much smaller") << 0.4 << 0.4;
}

void ConsoleRebuildTest::textGrowResizeAndReset()
{
    QFETCH(double, wider);
    QFETCH(double, taller);
    Screen s;
    Cuebird &w = *s.w;
    // The saved font spread as the start-up does, the first studio status.
    const ConsoleState &st = w.state();
    w.FontChange(st.DefaultFontName, st.DefaultFontBold, st.DefaultFontSize, st.DefaultFontItalic);
    s.firstRebuild();
    // SETUP shows the menu bar.
    s.h.click(w.OptionsButton);
    QTRY_VERIFY(w.Options->isVisible());
    const QMap<QString, int> first = drawnSizes(w);
    QVERIFY(first.value(QStringLiteral("LineName(0)")) > 8);

    chooseOption(w, Qt::Key_T);
    QVERIFY(w.TextGrowToggle->isChecked());
    // The user drags the window's edge, twice, and the text follows.
    QWindow *window = w.windowHandle();
    const QSize start = window->size();
    for (int step = 1; step <= 2; ++step) {
        const QSize size(qRound(start.width() * (1 + (wider - 1) * step / 2)),
                         qRound(start.height() * (1 + (taller - 1) * step / 2)));
        window->resize(size);
        QTRY_COMPARE(w.size(), size);
        for (auto [name, px] : drawnSizes(w).asKeyValueRange())
            QVERIFY2(px >= CaptionFit::FloorPixels || px >= first.value(name),
                     qPrintable(QStringLiteral("%1 drawn at %2 px").arg(name).arg(px)));
    }
    if (wider > 1 && taller > 1)
        QVERIFY(drawnSizes(w).value(QStringLiteral("Text1")) > first.value(QStringLiteral("Text1")));

    // F5: the window's root size and the sizes of the first start.
    QTest::keyClick(window, Qt::Key_F5);
    QCOMPARE(w.formWidth(), 9420.0);
    QVERIFY2(sizeChanges(first, drawnSizes(w)).isEmpty(), qPrintable(sizeChanges(first, drawnSizes(w))));
    // Text Grow off and on again, and another reset: still the same.
    chooseOption(w, Qt::Key_T);
    chooseOption(w, Qt::Key_T);
    QVERIFY(w.TextGrowToggle->isChecked());
    chooseOption(w, Qt::Key_R);
    QVERIFY2(sizeChanges(first, drawnSizes(w)).isEmpty(), qPrintable(sizeChanges(first, drawnSizes(w))));
}

void ConsoleRebuildTest::clockReadoutsInsideTheirBoxes_data()
{
    QTest::addColumn<double>("wider");
    QTest::addColumn<double>("taller");
    QTest::addColumn<bool>("grow");
    QTest::newRow("lower") << 1.0 << 0.7 << false;
    QTest::newRow("wide and low") << 1.4 << 0.75 << false;
    QTest::newRow("narrow") << 0.7 << 1.0 << false;
    QTest::newRow("small") << 0.75 << 0.75 << false;
    QTest::newRow("large") << 1.3 << 1.3 << false;
    QTest::newRow("large, text grows") << 1.3 << 1.3 << true;
    QTest::newRow("low, text grows") << 1.2 << 0.8 << true;
}

void ConsoleRebuildTest::clockReadoutsInsideTheirBoxes()
{
    QFETCH(double, wider);
    QFETCH(double, taller);
    QFETCH(bool, grow);
    Screen s;
    Cuebird &w = *s.w;
    const ConsoleState &st = w.state();
    w.FontChange(st.DefaultFontName, st.DefaultFontBold, st.DefaultFontSize, st.DefaultFontItalic);
    s.firstRebuild();
    if (grow)
        w.TextGrowToggle->trigger();
    QWindow *window = w.windowHandle();
    const QSize size(qRound(window->width() * wider), qRound(window->height() * taller));
    window->resize(size);
    QTRY_COMPARE(w.size(), size);
    // The time as the clock shows it, and the widest the count-down gets.
    w.CountDownTime->setCaption(QStringLiteral("-00:00:00"));
    // Each text's letters, as drawn, within its box, and the box within its clock.
    const std::pair<Label *, PictureBox *> texts[] = {{w.RealTime, w.picRealTimeClock},
                                                      {w.lblTime, w.picRealTimeClock},
                                                      {w.CountDownTime, w.picShowTimeClock},
                                                      {w.StatusText, w.picShowTimeClock}};
    for (const auto &[text, clock] : texts) {
        const QRect box = drawnAt(w, text);
        const QFont font = text->captionFont();
        QVERIFY(font.pixelSize() >= CaptionFit::FloorPixels);
        const QFontMetrics fm(font);
        const QRect ink = fm.tightBoundingRect(text->caption());
        const QRect drawn = ink.translated(
            box.left() + (box.width() - fm.horizontalAdvance(text->caption())) / 2,
            box.top() + fm.ascent());
        QVERIFY2(box.contains(drawn) && drawnAt(w, clock).contains(box),
                 qPrintable(QStringLiteral("%1 \"%2\" at %3,%4 %5x%6 in %7,%8 %9x%10")
                                .arg(text->objectName(), text->caption())
                                .arg(drawn.left())
                                .arg(drawn.top())
                                .arg(drawn.width())
                                .arg(drawn.height())
                                .arg(box.left())
                                .arg(box.top())
                                .arg(box.width())
                                .arg(box.height())));
    }
}

void ConsoleRebuildTest::profileSizeAfterShowing()
{
    ConsoleHarness h;
    Cuebird &w = h.create();
    ConsoleState &s = w.state();
    s.CurrentStudioGroup = 2;
    s.PendingGroup = 2;
    s.PendingWindowState = 0;
    s.PendingHeight = 7400;
    s.PendingWidth = 9900;
    w.ArmSetStateTimer();
    QVERIFY(w.SetStateTimer->isActive());
    QCOMPARE(w.formHeight(), CuebirdDesignHeight);
    w.show();
    QTRY_COMPARE(w.formHeight(), 7400.0);
    QCOMPARE(w.formWidth(), 9900.0);
    QVERIFY(!w.SetStateTimer->isActive());
}

void ConsoleRebuildTest::greyScreenToggles()
{
    Screen s;
    Cuebird &w = *s.w;
    s.firstRebuild();
    s.status(20, 14);
    QVERIFY(!w.GreyScreenOption->isVisible());
    // The item stays hidden: its Click comes from the program.
    Q_EMIT w.GreyScreenOption->click();
    QVERIFY(w.GreyScreenOption->isChecked());
    QCOMPARE(w.ScreenTop->picture(), w.GreyScreenTop->picture());
    QCOMPARE(w.ScreenBottom->picture(), w.GreyScreenBottom->picture());
    QCOMPARE(w.ScreenTopImage->picture(), w.GreyScreenTop->picture());
    QCOMPARE(w.LowCover->picture(), w.LowCoverGrey->picture());
    // The panels keep their sizes: the skin scales with the window.
    QCOMPARE(w.ScreenTop->width(), 11910.0);
    w.GreyScreenOption_Click();
    QVERIFY(!w.GreyScreenOption->isChecked());
    QCOMPARE(w.ScreenTop->picture(), w.BlackScreenTop->picture());
    QCOMPARE(w.LowCover->picture(), w.LowCoverMetal->picture());
}

QTEST_MAIN(ConsoleRebuildTest)
#include "tst_console_rebuild.moc"
