// The main window as designed: size, places, pictures, menus, root sizes and icon places.
#include "tests/console/support/consoleharness.h"

#include "console/calls/dialform.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/shell/cuebird.h"
#include "console/shell/runcuebird.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Widgets are told apart by object name, and each match adds 1 to the sum because the bool is
// converted to int. A hidden About window that still exists is not counted.
int visibleAboutBoxes()
{
    int boxes = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        boxes += top->objectName() == QLatin1String("AboutBox") && top->isVisible();
    return boxes;
}

// While it lives no window learns that it gained or lost the focus, as on a display where no
// window manager moves it; it notes whether the About window (the splash) was shown.
class FocusFreeze : public QObject {
public:
    // Installed on the application object, the filter sees events before the objects they are sent
    // to, so it must exist before the windows whose focus events it is to swallow.
    FocusFreeze() { qApp->installEventFilter(this); }
    ~FocusFreeze() override { qApp->removeEventFilter(this); }
    // This is a latch: it goes to true at the first Show event of the About window and is not set
    // back when that window closes, so it can still be read once the start-up is over.
    bool splashShown = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning true ends the event's delivery, so the window's own handlers do not run for
        // it. Returning false lets it go on as usual.
        switch (event->type()) {
        case QEvent::ActivationChange:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            return true;
        // The Show event is noted but passed on. Swallowing it would change the start-up that is
        // being watched.
        case QEvent::Show:
            if (watched->objectName() == QLatin1String("AboutBox"))
                splashShown = true;
            return false;
        default:
            return false;
        }
    }
};

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot whose name ends in _data
// fills the table for the slot of the same name without the ending, which then runs once for each
// row. Apart from the first test, which goes through RunCuebird, the tests build their own
// ConsoleHarness, so a window changed by one test or data row is not used by the next.
class ConsoleDesignTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void programShowsWindowAndEndsWhenClosed();
    void windowHasDesignSize();
    void rowThreeStandsAtItsDesignPlace();
    void rowPlaces_data();
    void rowPlaces();
    void lowerPanelLiesOverUpperPanel();
    void designPicturesAreSharedWithHolders_data();
    void designPicturesAreSharedWithHolders();
    void holdersHaveTheirPictureSizes_data();
    void holdersHaveTheirPictureSizes();
    void menusAreHiddenAndNamed_data();
    void menusAreHiddenAndNamed();
    void menuMarksAsDesigned();
    void menusShowTheirEntries_data();
    void menusShowTheirEntries();
    void rootSizes_data();
    void rootSizes();
    void callerIconFollowsPressedKey();
    void consolesSideBySideShareNothing();
};

// RunCuebird does not return until the program has ended, so the checks cannot simply follow it. A
// timer started beforehand fires inside the program's event loop, looks for the finished main
// window, notes what it sees and closes the window. The notes are verified after RunCuebird has
// returned.
void ConsoleDesignTest::programShowsWindowAndEndsWhenClosed()
{
    // The program's own start-up runs: in a directory of its own, with COM1 to COM4 naming
    // no device, and ending the program leaves its event loop instead of the process.
    QTemporaryDir dir;
    // The working directory belongs to the whole process, so the old one is kept for the tests
    // that follow.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    for (int n = 1; n <= 4; ++n)
        qputenv(QStringLiteral("COM%1").arg(n).toLatin1().constData(),
                dir.filePath(QStringLiteral("no-device")).toLocal8Bit());
    // As on a display without a window manager, nothing moves the focus between the windows.
    FocusFreeze freeze;
    // The three notes start with the values that fail the checks. If the poll never meets a
    // finished main window, a missing observation cannot pass as a good one.
    bool shown = false;
    bool splashShownAtStart = false;
    bool splashOpenAfterStart = true;
    QTimer poll;
    poll.setInterval(20);
    // The lambda holds references to locals of this function. That works because RunCuebird
    // returns before they go out of scope, and poll, being a local itself, can fire no later than
    // that.
    QObject::connect(&poll, &QTimer::timeout, qApp, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *cuebird = qobject_cast<Cuebird *>(w);
            // A main window that exists but is still starting up or not yet visible is passed over
            // until a later tick. The splash is therefore judged after the start-up and not in the
            // middle of it.
            if (!cuebird || !cuebird->startupDone() || !cuebird->isVisible())
                continue;
            // Stopping first keeps a further tick from closing the window a second time while the
            // program is ending.
            poll.stop();
            shown = cuebird->windowTitle().startsWith(QLatin1String("Cuebird"));
            splashShownAtStart = freeze.splashShown;
            splashOpenAfterStart = visibleAboutBoxes() > 0;
            // The handler must be in place before close(), since closing the window is what ends
            // the program. quit() leaves the event loop with code 0, the value expected of
            // RunCuebird below.
            cuebird->setEndProgram([] { qApp->quit(); });
            cuebird->close();
            // The list of top-level widgets was taken before close(), which may change what
            // exists, so the loop does not go on with it.
            return;
        }
    });
    poll.start();
    const int result = RunCuebird(*qApp);
    // This comes before the first check because a failing QVERIFY or QCOMPARE returns from the
    // function at once. The process would then stay in the temporary directory, which is deleted
    // when dir goes out of scope.
    QDir::setCurrent(previous);
    QVERIFY(shown);
    QCOMPARE(result, 0);
    // The splash showed during the start-up and closed when the main window came up.
    QVERIFY(splashShownAtStart);
    QVERIFY(!splashOpenAfterStart);
}

void ConsoleDesignTest::windowHasDesignSize()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    // Form and client sizes are in twips. The form is 90 wider and 380 higher than its client
    // area, which is the room taken by the frame and title.
    QCOMPARE(w.formWidth(), 9420.0);
    QCOMPARE(w.formHeight(), 6970.0);
    QCOMPARE(w.clientWidth(), 9330.0);
    QCOMPARE(w.clientHeight(), 6590.0);
    QVERIFY(!w.menuBarShown());
    // isHidden() is true for a widget that was itself hidden, whereas !isVisible() would also hold
    // if merely a parent were not shown.
    QVERIFY(w.menuBar()->isHidden());
    // At 15 twips a pixel, 9330 / 15 = 622 and 6590 / 15 = 439.3, which gives 439.
    QCOMPARE(w.clientArea()->size(), QSize(622, 439));
    // The cast gives both sides of QCOMPARE the same type, as the macro needs.
    QCOMPARE(w.state().NumLines, qint16(10));
    for (int i = 0; i < 10; ++i)
        QVERIFY(h.control(QStringLiteral("DataRow"), i));
    // Indices 0 to 9 exist and 10 gives null, so the array ends exactly where NumLines says.
    QVERIFY(!h.control(QStringLiteral("DataRow"), 10));
}

void ConsoleDesignTest::rowThreeStandsAtItsDesignPlace()
{
    ConsoleHarness h;
    h.start();
    // Rows follow each other at 315 twips, the height of a band: the band of row 0 starts at 440,
    // so row 3 starts at 440 + 3 * 315 = 1385. The keys start 10 lower, at 450 + 945 = 1395.
    QCOMPARE(h.twips(QStringLiteral("DataRow"), 3), QRectF(1260, 1385, 7740, 315));
    QCOMPARE(h.twips(QStringLiteral("OnKappa1"), 3), QRectF(300, 1395, 375, 315));
    QCOMPARE(h.twips(QStringLiteral("OnKappa2"), 3), QRectF(675, 1395, 375, 315));
    // An icon's design place is 80 right of and 120 below its key's corner: 300 + 80 = 380 and
    // 1395 + 120 = 1515. The second icon keeps the same distance from the second key, 675 + 80 =
    // 755.
    QCOMPARE(h.twips(QStringLiteral("CIcon1"), 3), QRectF(380, 1515, 240, 90));
    QCOMPARE(h.twips(QStringLiteral("CIcon2"), 3), QRectF(755, 1515, 240, 90));
    // 15 twips a pixel, edges rounded: 1260 / 15 = 84, 1385 / 15 = 92.3.
    QCOMPARE(h.pixels(QStringLiteral("DataRow"), 3), QRect(84, 92, 516, 21));
    QCOMPARE(h.pixels(QStringLiteral("OnKappa1"), 3).topLeft(), QPoint(20, 93));
    QCOMPARE(h.pixels(QStringLiteral("CIcon2"), 3).topLeft(), QPoint(50, 101));
    Control *band = h.control(QStringLiteral("DataRow"), 3);
    QCOMPARE(band->container(), h.control(QStringLiteral("ScreenTop")));
}

void ConsoleDesignTest::rowPlaces_data()
{
    // Column names and types must agree with the QFETCH lines of rowPlaces(), which Qt Test checks
    // only at run time. Places are relative to the named container, which is why the band twin
    // stands at 0, 0 inside its band.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRectF>("place");
    QTest::addColumn<int>("row");
    QTest::newRow("band 0") << "DataRow"
                            << "ScreenTop" << QRectF(1260, 440, 7740, 315) << 0;
    // Row 9 is the last one: 440 + 9 * 315 = 3275 for the band, 450 + 2835 = 3285 for the keys and
    // 3285 + 120 = 3405 for the icons.
    QTest::newRow("band 9") << "DataRow"
                            << "ScreenTop" << QRectF(1260, 3275, 7740, 315) << 9;
    QTest::newRow("band twin 9") << "DataRowImage"
                                 << "DataRow" << QRectF(0, 0, 7740, 315) << 9;
    QTest::newRow("number 9") << "LineNumb"
                              << "DataRow" << QRectF(75, 60, 270, 195) << 9;
    QTest::newRow("status 9") << "LineStatus"
                              << "DataRow" << QRectF(435, 60, 735, 195) << 9;
    QTest::newRow("comments 9") << "LineComments"
                                << "DataRow" << QRectF(5250, 60, 2400, 195) << 9;
    // A left of 12000 lies beyond the band's width of 7740, so by design this label is outside the
    // part of the band that shows.
    QTest::newRow("user 9") << "LineUser"
                            << "DataRow" << QRectF(12000, 60, 885, 195) << 9;
    QTest::newRow("key 1 of 9") << "OnKappa1"
                                << "ScreenTop" << QRectF(300, 3285, 375, 315) << 9;
    QTest::newRow("icon 2 of 9") << "CIcon2"
                                 << "ScreenTop" << QRectF(755, 3405, 240, 90) << 9;
}

void ConsoleDesignTest::rowPlaces()
{
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QRectF, place);
    QFETCH(int, row);
    ConsoleHarness h;
    h.start();
    QCOMPARE(h.twips(name, row), place);
    const Control *c = h.control(name, row);
    QCOMPARE(c->container()->name(), container);
    QCOMPARE(c->form(), &h.window());
}

void ConsoleDesignTest::lowerPanelLiesOverUpperPanel()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    QCOMPARE(h.twips(QStringLiteral("ScreenTop")), QRectF(0, 0, 9300, 3600));
    // The upper panel ends at 3600 and the lower one starts at 3590. In pixels that is 240 against
    // 239.3, rounded to 239, so they share a single row of pixels.
    QCOMPARE(h.twips(QStringLiteral("ScreenBottom")), QRectF(0, 3590, 9300, 3000));
    // Where the panels overlap, the lower one is the one drawn.
    const QPoint overlap = w.ScreenBottom->widget()->geometry().topLeft() + QPoint(10, 0);
    // childAt() returns the topmost and innermost visible child at a point. The image that fills
    // the lower panel is expected, so a change in stacking order makes this fail even when both
    // places are right.
    QCOMPARE(w.clientArea()->childAt(overlap), w.ScreenBottomImage->widget());
    QCOMPARE(h.twips(QStringLiteral("NextButton")), QRectF(1500, 315, 1350, 315));
    QCOMPARE(h.twips(QStringLiteral("CenterLabel1")), QRectF(120, 75, 1110, 180));
    QCOMPARE(h.twips(QStringLiteral("Drop2Label")), QRectF(45, 120, 315, 90));
    QCOMPARE(h.twips(QStringLiteral("Text1")), QRectF(4370, 1295, 4465, 1145));
    QCOMPARE(h.twips(QStringLiteral("RedClock")), QRectF(120, 340, 1200, 1215));
    // The cover belongs to the upper panel but starts at 10180, past that panel's right edge at
    // 9300, so it is out of sight at the design size.
    QCOMPARE(h.twips(QStringLiteral("LowCover")), QRectF(10180, 3990, 1605, 2280));
    QCOMPARE(w.LowCover->container(), w.ScreenTop);
}

void ConsoleDesignTest::designPicturesAreSharedWithHolders_data()
{
    // An index of -1 names a control that stands alone, and 0 or more names a member of a control
    // array.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("holder");
    QTest::newRow("band 0") << "DataRow" << 0 << "DataRowWhite";
    QTest::newRow("band 7") << "DataRow" << 7 << "DataRowWhite";
    QTest::newRow("band twin 7") << "DataRowImage" << 7 << "DataRowWhite";
    QTest::newRow("white template") << "DataRowWhite" << -1 << "DataRowWhiteShort";
    QTest::newRow("green template") << "DataRowGreen" << -1 << "DataRowGreenShort";
    QTest::newRow("red template") << "DataRowRed" << -1 << "DataRowRedShort";
    QTest::newRow("next") << "NextButton" << -1 << "Center1Up";
    QTest::newRow("next twin") << "NextButtonImage" << -1 << "Center1Up";
    QTest::newRow("conf") << "NextToConfButton" << -1 << "Center1Up";
    QTest::newRow("dial") << "Dial" << -1 << "Center1Up";
    QTest::newRow("setup") << "OptionsButton" << -1 << "SetupUp";
    QTest::newRow("hold 1") << "Hold1" << -1 << "DropSmallUp";
    QTest::newRow("drop 2") << "Drop2" << -1 << "DropSmallUp";
    QTest::newRow("drop 2 twin") << "Drop2Image" << -1 << "DropSmallUp";
    QTest::newRow("key 1 of 0") << "OnKappa1" << 0 << "KappaNormUp";
    QTest::newRow("key 2 of 9") << "OnKappa2" << 9 << "KappaNormUp";
    QTest::newRow("upper panel") << "ScreenTop" << -1 << "BlackScreenTop";
    QTest::newRow("upper twin") << "ScreenTopImage" << -1 << "BlackScreenTop";
    QTest::newRow("lower panel") << "ScreenBottom" << -1 << "BlackScreenBottom";
    QTest::newRow("lower twin") << "ScreenBottomImage" << -1 << "BlackScreenBottom";
    QTest::newRow("cover") << "LowCover" << -1 << "LowCoverMetal";
    QTest::newRow("mark 1") << "MyMark" << 1 << "MarkWhite";
}

void ConsoleDesignTest::designPicturesAreSharedWithHolders()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(QString, holder);
    ConsoleHarness h;
    h.start();
    QVERIFY(h.shows(name, index, holder));
}

void ConsoleDesignTest::holdersHaveTheirPictureSizes_data()
{
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QSizeF>("size");
    // Sizes are in twips and shared by whole families of holders. A picture that replaces another
    // on the same control has to fit it, so up, down and disabled pictures of one button have one
    // size.
    const QSizeF call(1350, 315), key(375, 315), wide(750, 315), shortBand(7740, 315),
        longBand(8775, 315), mark(75, 75), icon(240, 90);
    for (const char *n : {"Center1Up", "Center1Down", "CenterDisabled", "ButtonRightUp",
                          "ButtonRightDown", "ButtonRightDisabled"})
        QTest::newRow(n) << n << call;
    for (const char *n :
         {"SetupUp", "SetupDown", "DropLargeUp", "DropLargeDown", "DropLargeDisabled"})
        QTest::newRow(n) << n << wide;
    for (const char *n : {"DropSmallUp", "DropSmallDown", "DropSmallDisabled", "KappaNormUp",
                          "KappaNormDown", "KappaDisabledNorm"})
        QTest::newRow(n) << n << key;
    for (const char *n : {"DataRowWhite", "DataRowGreen", "DataRowRed", "DataRowWhiteShort",
                          "DataRowGreenShort", "DataRowRedShort"})
        QTest::newRow(n) << n << shortBand;
    for (const char *n : {"DataRowWhiteLong", "DataRowGreenLong", "DataRowRedLong"})
        QTest::newRow(n) << n << longBand;
    for (const char *n : {"MarkWhite", "MarkRed", "MarkGreen"})
        QTest::newRow(n) << n << mark;
    for (const char *n : {"BlueIcon", "GreenIcon", "RedIcon", "YellowIcon"})
        QTest::newRow(n) << n << icon;
    QTest::newRow("BlackScreenTop") << "BlackScreenTop" << QSizeF(9300, 3600);
    QTest::newRow("GreyScreenTop") << "GreyScreenTop" << QSizeF(9300, 3600);
    QTest::newRow("BlackScreenBottom") << "BlackScreenBottom" << QSizeF(9300, 3000);
    // The grey pictures differ slightly from their counterparts: this one is 15 twips, or one
    // pixel, lower than the black one, and LowCoverGrey is one pixel wider and two pixels higher
    // than LowCoverMetal.
    QTest::newRow("GreyScreenBottom") << "GreyScreenBottom" << QSizeF(9300, 2985);
    QTest::newRow("LowCoverMetal") << "LowCoverMetal" << QSizeF(1605, 2280);
    QTest::newRow("LowCoverGrey") << "LowCoverGrey" << QSizeF(1620, 2310);
}

void ConsoleDesignTest::holdersHaveTheirPictureSizes()
{
    QFETCH(QString, holder);
    QFETCH(QSizeF, size);
    ConsoleHarness h;
    h.start();
    const auto *image = qobject_cast<ImageControl *>(h.control(holder));
    // The cast gives null both for a missing control and for one that is not an image, so this
    // check must come before image is used.
    QVERIFY(image);
    QVERIFY(!image->isVisible());
    QVERIFY(!image->picture().isNull());
    // The control and the picture it holds are measured separately, since a control could keep its
    // size while holding a picture of another size.
    QCOMPARE(QSizeF(image->width(), image->height()), size);
    QCOMPARE(QSizeF(image->picture().widthTwips(), image->picture().heightTwips()), size);
    // Outside the panels.
    QVERIFY(image->left() >= 9420);
}

void ConsoleDesignTest::menusAreHiddenAndNamed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("parent");
    QTest::newRow("Options") << "Options" << -1 << "&Options"
                             << "";
    QTest::newRow("Port") << "Port" << -1 << "&Port"
                          << "";
    QTest::newRow("RemotePort") << "RemotePort" << -1 << "S&witchCons Port"
                                << "";
    QTest::newRow("Configuration") << "ConfigurationMenuItem" << -1 << "&Configuration"
                                   << "";
    QTest::newRow("Time Clocks") << "TimeClockMenu2" << -1 << "&Time Clocks"
                                 << "";
    QTest::newRow("Font") << "FontMenuItem" << -1 << "&Font"
                          << "Options";
    QTest::newRow("Reset") << "ResetCuebirdSize" << -1 << "&Reset Cuebird Size (F5)"
                           << "Options";
    QTest::newRow("Text grow") << "TextGrowToggle" << -1 << "&Text Grow Toggle"
                               << "Options";
    QTest::newRow("Grey") << "GreyScreenOption" << -1 << "&Grey Screen"
                          << "Options";
    QTest::newRow("Exit") << "ExitMenu" << -1 << "E&xit"
                          << "Options";
    QTest::newRow("Winsock") << "WinsockMenu" << -1 << "&TCP/IP Winsock"
                             << "Port";
    QTest::newRow("Network") << "NetworkConnectionOption" << -1 << "&Network"
                             << "Port";
    QTest::newRow("Com 3") << "Com3" << -1 << "Com &3"
                           << "Port";
    QTest::newRow("Remote Com 4") << "RemoteCom4" << -1 << "Com &4"
                                  << "RemotePort";
    QTest::newRow("20 lines") << "Line20Mode" << -1 << "&20 Line Mode"
                              << "RemotePort";
    QTest::newRow("Display") << "DisplayDataOptionsMenu" << -1 << "&Display Data Option"
                             << "ConfigurationMenuItem";
    QTest::newRow("Talent") << "StudioMode" << -1 << "&Talent"
                            << "ModeMenuItem";
    QTest::newRow("Producer") << "ScreenerMode" << -1 << "&Producer"
                              << "ModeMenuItem";
    QTest::newRow("Phone 2") << "MitelPhone2" << -1 << "Phone &2"
                             << "MitelOption";
    // Array indices count from 0 while the captions count from 1, so index 1 carries "Phone &2".
    // The ampersand marks the letter used as keyboard shortcut and is part of the caption
    // compared.
    QTest::newRow("Orbit 1") << "OrbitPhone" << 1 << "Phone &2"
                             << "OrbitPhoneMenu";
    QTest::newRow("Studio group") << "StudioGr" << 0 << "Studio A"
                                  << "ConfigurationMenuItem";
    QTest::newRow("Line numbers") << "StudioLinNumMenu" << -1 << "&Line Numbers"
                                  << "ConfigurationMenuItem";
    QTest::newRow("Digital") << "DigiClock" << -1 << "&Digital Clock"
                             << "TimeClockMenu2";
    QTest::newRow("Warning 2") << "WarningTime2Menu" << -1 << "Warning Time &2"
                               << "TimeClockMenu2";
}

void ConsoleDesignTest::menusAreHiddenAndNamed()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(QString, caption);
    QFETCH(QString, parent);
    ConsoleHarness h;
    h.start();
    MenuItem *item = h.menu(name, index);
    QVERIFY(item);
    QCOMPARE(item->caption(), caption);
    // A row with an empty parent name expects a menu at the top level, and such a menu must start
    // hidden. For the other rows the item's own visibility is not checked here.
    if (parent.isEmpty()) {
        QVERIFY(!item->parentMenu());
        QVERIFY(!item->isVisible());
    } else {
        QCOMPARE(item->parentMenu()->name(), parent);
    }
}

void ConsoleDesignTest::menuMarksAsDesigned()
{
    ConsoleHarness h;
    h.start();
    // The list works in both directions: a name in the loop below must be checked if it stands
    // here and unchecked if it does not. A name added here alone is not tested, so it has to be
    // added to the loop as well.
    const QStringList checked = {"Com1",           "PortOn",           "StudioMode",
                                 "MitelPhone1",    "PodLineNumMenu",   "AutoDataEntry",
                                 "EventClockMenu", "TimeClockMenuItem"};
    for (const char *name : {"Com1",
                             "Com2",
                             "NetworkConnectionOption",
                             "WinsockMenu",
                             "PortOn",
                             "Off",
                             "RemoteOn",
                             "Line20Mode",
                             "StudioMode",
                             "ScreenerMode",
                             "PassiveMode",
                             "MitelPhone1",
                             "MitelPhone2",
                             "PodLineNumMenu",
                             "StudioLinNumMenu",
                             "AutoDataEntry",
                             "RemoteNext",
                             "EventClockMenu",
                             "TimeClockMenuItem",
                             "DigiClock",
                             "SyncTimeMenu",
                             "TextGrowToggle",
                             "GreyScreenOption"}) {
        MenuItem *item = h.menu(QString::fromLatin1(name));
        QVERIFY2(item, name);
        QVERIFY2(item->isChecked() == checked.contains(QLatin1String(name)), name);
    }
    // Hidden entries still exist and keep their check mark, so GreyScreenOption could be tested
    // for its mark above.
    QVERIFY(!h.menu(QStringLiteral("GreyScreenOption"))->isVisible());
    QVERIFY(!h.menu(QStringLiteral("OrbitPhoneMenu"))->isVisible());
    QVERIFY(h.menu(QStringLiteral("FontMenuItem"))->isVisible());
}

void ConsoleDesignTest::menusShowTheirEntries_data()
{
    // The entries a user sees in each menu with a separator line, the line as "(line)".
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("Port") << "Port" << QStringList{"Com &1", "Com &2",   "Com &3",
                                                   "Com &4", "&Network", "&TCP/IP Winsock",
                                                   "(line)", "&On",      "O&ff"};
    QTest::newRow("SwitchCons Port")
        << "RemotePort" << QStringList{"Com &1", "Com &2", "Com &3", "Com &4",
                                       "(line)", "&On",    "O&ff",   "&20 Line Mode"};
    QTest::newRow("Configuration") << "ConfigurationMenuItem"
                                   << QStringList{"&Log Data Option",
                                                  "&Display Data Option",
                                                  "&Automatic Data Entry On Answer",
                                                  "&Passive",
                                                  "&Mode",
                                                  "Mi&tel",
                                                  "&Enable Remote Next",
                                                  "Disable &Next Bar",
                                                  "&Line Names",
                                                  "&Line Numbers",
                                                  "(line)",
                                                  "Studio A"};
    QTest::newRow("Time Clocks") << "TimeClockMenu2"
                                 << QStringList{
                                        "&Set Time",      "Syn&chronize Time", "Time &Offset",
                                        "(line)",         "&Event Clock",      "&Time Clock",
                                        "&Digital Clock", "Warning Time &1",   "Warning Time &2"};
}

void ConsoleDesignTest::menusShowTheirEntries()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, entries);
    ConsoleHarness h;
    h.start();
    MenuItem *item = h.menu(menu, -1);
    QVERIFY(item && item->menu());
    // A separator shows its text beside the line, so a line must carry none.
    QStringList shown;
    // An action's visibility is its own property, so the entries can be read although the menu is
    // not open. The order counts in the comparison, and a separator carrying the text "x" would
    // appear as "(line)x" and fail.
    for (const QAction *action : item->menu()->actions()) {
        if (action->isVisible())
            shown << (action->isSeparator() ? QStringLiteral("(line)") + action->text()
                                            : action->text());
    }
    QCOMPARE(shown, entries);
}

void ConsoleDesignTest::rootSizes_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("menuBar");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // With 0 rows the height is fixed and the menu bar makes no difference.
    QTest::newRow("0 rows") << 0 << false << 9420 << 7005;
    QTest::newRow("0 rows, menu") << 0 << true << 9420 << 7005;
    // From the rows here, the height is 315 a row plus 3820, and a menu bar adds 285: 4 rows give
    // 5080, or 5365 with the menu. Ten rows fit the same sum, 3150 + 3820 = 6970.
    QTest::newRow("4 rows") << 4 << false << 9420 << 4 * 315 + 3820;
    QTest::newRow("4 rows, menu") << 4 << true << 9420 << 4 * 315 + 4105;
    QTest::newRow("10 rows") << 10 << false << 9420 << 6970;
    // At 11 rows the window takes its larger form, with one height for 11 and 20 rows alike. The
    // menu bar again adds 285: 8595 + 285 = 8880.
    QTest::newRow("11 rows") << 11 << false << 12000 << 8595;
    QTest::newRow("17 rows, menu") << 17 << true << 12000 << 8880;
    QTest::newRow("20 rows") << 20 << false << 12000 << 8595;
    // Row counts outside 0 to 20 have no root size. The -1 stands for the empty result, through
    // value_or(-1) in rootSizes().
    QTest::newRow("21 rows") << 21 << false << -1 << -1;
    QTest::newRow("-1 rows") << -1 << true << -1 << -1;
}

void ConsoleDesignTest::rootSizes()
{
    QFETCH(int, rows);
    QFETCH(bool, menuBar);
    QFETCH(int, width);
    QFETCH(int, height);
    ConsoleHarness h;
    Cuebird &w = h.start();
    w.state().VisibleRows = qint16(rows);
    // The menu bar counts as shown once a top-level menu is visible, so making Options visible is
    // enough to switch between the two heights.
    w.Options->setVisible(menuBar);
    QCOMPARE(w.GetRootWidth().value_or(-1), width);
    QCOMPARE(w.GetRootHeigt().value_or(-1), height);
}

void ConsoleDesignTest::callerIconFollowsPressedKey()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    w.SetCiconPosition1(3);
    // The sum is 300 + 10 + 67.2 = 377.2, which a float cannot hold exactly. It becomes about
    // 377.200012, a difference larger than QCOMPARE allows between doubles, so the expected value
    // must go through float too.
    QCOMPARE(w.CIcon1(3)->left(), double(float(300 + 10 + 315.0 * 80 / 375)));
    QCOMPARE(w.CIcon1(3)->top(), 1395.0 + 120);
    // The place depends on the picture the key shows at the time of the call, so the pressed
    // picture has to be set before SetCiconPosition2(). It moves the icon 17 twips right and down:
    // 17 + 10 + 675 + 67.2 = 769.2 and 17 + 450 + 1575 + 120 = 2162.
    w.OnKappa2(5)->setPicture(w.KappaNormDown->picture());
    w.SetCiconPosition2(5);
    QCOMPARE(w.CIcon2(5)->left(), double(float(17 + 10 + 675 + 315.0 * 80 / 375)));
    QCOMPARE(w.CIcon2(5)->top(), 17 + 450 + 315 * 5 + 120.0);
    // A row without controls is traced, not a crash.
    h.recordTraces();
    // Rows end at 9, so index 12 has no key or icon. The whole list is compared, which means that
    // exactly one trace may be written.
    w.SetCiconPosition1(12);
    QCOMPARE(h.traces(), QStringList{"Cuebird_SetCiconPosition1 Error - Control array element "
                                     "'12' doesn't exist"});
}

void ConsoleDesignTest::consolesSideBySideShareNothing()
{
    ConsoleHarness h;
    Cuebird &first = h.start();
    // The second console is built without the harness, so it has to be shown and waited for here.
    // Declared after h, it is destroyed before it.
    Cuebird second;
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    // Values are changed in the first console and then read in the second, which must still hold
    // its start values. State kept in a static or global variable would show up here.
    first.state().VisibleRows = 5;
    first.state().Kappa1InUse = false;
    QCOMPARE(second.state().VisibleRows, qint16(10));
    QVERIFY(second.state().Kappa1InUse);
    // Within one console a control shares its picture with the holder, but two consoles must not
    // share pictures with each other.
    QVERIFY(first.KappaNormUp->picture() != second.KappaNormUp->picture());
    // The click goes the other way, from the second console to the first, so a dial form shared
    // between them would be found in first.
    h.click(second.Dial);
    QVERIFY(second.dialForm() && second.dialForm()->isVisible());
    QVERIFY(!first.dialForm());
    first.setFormWidth(12000);
    QCOMPARE(second.formWidth(), 9420.0);
}

// The macro supplies main() with the QApplication that qApp refers to above. The .moc file has to
// be included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(ConsoleDesignTest)
#include "tst_console_design.moc"
