// The two layouts of the screen rebuild (up to ten shown rows, and eleven to twenty), the
// message line of the larger screens, and the placement of the fixed captions. Every value is a
// design value in twips scaled by the window's size over the root size of the shown rows, the
// window's size read anew at each assignment.
#include "console/forms/menuitem.h"
#include "console/forms/twips.h"
#include "console/layout/cuebirddesign.h"
#include "console/layout/displayoptionform.h"
#include "console/shell/cuebird.h"

#include "common/trace.h"
#include "platform/errors.h"
#include "platform/timerarm.h"

#include <QTimer>

#include <initializer_list>
#include <tuple>

namespace {

// Scales of the rebuild: the window over the root size read for the new shown rows.
struct RebuildScale {
    const Cuebird &w;
    double x(double twips) const
    {
        const qint16 root = w.state().RootWidth;
        if (root == 0)
            throw PlatformError(ErrorCode::Generic, QStringLiteral("Division by zero"));
        return double(float(w.formWidth() / root * twips));
    }
    double y(double twips) const
    {
        const qint16 root = w.state().RootHeight;
        if (root == 0)
            throw PlatformError(ErrorCode::Generic, QStringLiteral("Division by zero"));
        return double(float(w.formHeight() / root * twips));
    }
};

// The caller icon stands on its key, offset by the key's height.
void placeIconLeft(const ImageControl *key, ImageControl *icon)
{
    icon->setLeft(key->left() + 10 + key->height() * 80.0 / 375.0);
}

void placeIconTop(const ImageControl *key, ImageControl *icon)
{
    icon->setTop(key->top() + key->height() * 120.0 / 315.0);
}

// The controls a layout places but does not size keep their design sizes at the root size, so
// that the window's many changes of size around a rebuild cannot make them drift. The line of
// captions over the rows is `headerGrowth` times as high as in the design: the larger screens
// take the design's captions as the window grows from the ten-row design to their root, so the
// captions keep the height of their letters when the window is brought back to a ten-row size.
void designSizes(Cuebird &w, const RebuildScale &sc, double headerGrowth)
{
    w.Shape1->setWidth(sc.x(210));
    w.Shape1->setHeight(sc.y(210));
    w.Label1->setWidth(sc.x(2160));
    w.Label1->setHeight(sc.y(210));
    for (int k = 0; k <= 12; ++k)
        w.CaptionLabel(k)->setHeight(sc.y(210 * headerGrowth));
    w.Label9->setHeight(sc.y(195 * headerGrowth));
    w.Label10->setHeight(sc.y(195 * headerGrowth));
}

// How much higher the client area of the root is than the ten-row design's, both without the
// menu bar (a root with the bar shown is higher by the bar's height).
double growthFromDesign(const Cuebird &w, double rootHeight)
{
    const double bar = w.Options->isVisible() ? twips::MenuBar : 0.0;
    return (rootHeight - twips::FrameHeight - bar) / (CuebirdDesignHeight - twips::FrameHeight);
}

// Where a layout puts the rows, the keys beside them and the captions above them.
struct RowPlaces {
    double firstTop; // the first row's top; each next one 315 lower
    double bandLeft;
    double key1Left, key2Left;
    double label10Left;
    double captionTop;
    // The bands' pictures of the layout's width.
    const ImageControl *white, *green, *red;
    // The larger screens put each band behind its keys and icons.
    bool keysInFront;
};

// The shown rows one under the other, the hidden ones left where they are; the keys, their
// icons, DROP and HOLD beside them; the design bands of the layout's width; the captions.
void placeRows(Cuebird &w, ConsoleState &s, const RebuildScale &sc, const RowPlaces &p)
{
    for (int i = 0; i < s.RowTop.size(); ++i)
        s.RowTop[i] = qint16(p.firstTop + 315 * i);

    const int lines = qMin<int>(s.NumLines, 20);
    int j = 0;
    for (int i = 0; i < lines; ++i) {
        PictureBox *band = w.DataRow(i);
        band->setLeft(sc.x(p.bandLeft));
        if (band->picture() == w.DataRowWhite->picture())
            band->setPicture(p.white->picture());
        if (band->picture() == w.DataRowGreen->picture())
            band->setPicture(p.green->picture());
        if (band->picture() == w.DataRowRed->picture())
            band->setPicture(p.red->picture());
        if (p.keysInFront) {
            band->zOrder(0);
            w.DataRowImage(i)->zOrder(1);
        }
        if (w.displayOptionForm().LineCheck(i)->value() == 1) {
            band->setTop(sc.y(s.RowTop.at(j)));
            w.DrawMark(i);
            w.OnKappa1(i)->setTop(sc.y(s.RowTop.at(j)));
            w.OnKappa2(i)->setTop(sc.y(s.RowTop.at(j)));
            placeIconTop(w.OnKappa1(i), w.CIcon1(i));
            placeIconTop(w.OnKappa2(i), w.CIcon2(i));
            if (p.keysInFront) {
                w.OnKappa1(i)->zOrder(0);
                w.OnKappa2(i)->zOrder(0);
                w.CIcon1(i)->zOrder(0);
                w.CIcon2(i)->zOrder(0);
            }
            ++j;
        }
        w.OnKappa1(i)->setLeft(sc.x(p.key1Left));
        placeIconLeft(w.OnKappa1(i), w.CIcon1(i));
        w.OnKappa2(i)->setLeft(sc.x(p.key2Left));
        placeIconLeft(w.OnKappa2(i), w.CIcon2(i));
    }

    w.Drop1->setLeft(sc.x(p.key1Left));
    w.Drop2->setLeft(sc.x(p.key2Left));
    w.Hold1->setLeft(sc.x(p.key1Left));
    w.Hold2->setLeft(sc.x(p.key2Left));
    w.Drop1->setTop(w.Hold1->top() + w.Hold1->height());
    w.Drop2->setTop(w.Hold2->top() + w.Hold2->height());

    w.DataRowWhite->setPicture(p.white->picture());
    w.DataRowRed->setPicture(p.red->picture());
    w.DataRowGreen->setPicture(p.green->picture());

    for (int k = 0; k <= 12; ++k)
        w.CaptionLabel(k)->setTop(sc.y(p.captionTop));
    w.Label9->setTop(sc.y(p.captionTop));
    w.Label10->setTop(sc.y(p.captionTop));
    w.Label9->setLeft(sc.x(p.key2Left));
    w.Label10->setLeft(sc.x(p.label10Left));
    w.Label9->setWidth(sc.x(420));
    w.Label10->setWidth(sc.x(405));
}

} // namespace

// ---- Up to ten shown rows

void Cuebird::tenRowLayout()
{
    ConsoleState &s = m_state;
    const RebuildScale sc{*this};

    const std::pair<PictureBox *, double> buttons[] = {
        {NextButton, 1500}, {NextToConfButton, 2850}, {Dial, 4200}};
    for (const auto &[button, left] : buttons) {
        button->setContainer(ScreenBottom);
        button->setLeft(sc.x(left));
        button->setTop(sc.y(315));
    }
    OptionsButton->setLeft(sc.x(8010));
    OptionsButton->setTop(sc.y(315));
    for (const auto &[button, left] : buttons)
        button->setPicture(button->isEnabled() ? Center1Up->picture() : CenterDisabled->picture());

    Label1->setTop(sc.y(1005));
    Label1->setLeft(sc.x(6690));

    DigiClock->setVisible(true);
    TimeClockMenuItem->setEnabled(true);
    EventClockMenu->setEnabled(true);

    Text1->setTop(sc.y(1295));
    Text1->setLeft(sc.x(4370));
    Text1->setHeight(sc.y(1145));
    Text1->setWidth(sc.x(4465));

    // The clocks where the design has them: the event clock left, the time clock right.
    picRealTimeClock->setContainer(ScreenBottom);
    picShowTimeClock->setContainer(ScreenBottom);
    picRealTimeClock->setTop(sc.y(840));
    picRealTimeClock->setLeft(sc.x(2280));
    picShowTimeClock->setTop(sc.y(840));
    picShowTimeClock->setLeft(sc.x(720));

    placeRows(*this, s, sc,
              {440, 1260, 300, 675, 270, 180, DataRowWhiteShort, DataRowGreenShort, DataRowRedShort,
               false});
    LowCover->setVisible(false);

    // The lamp in the button row, where the design has it.
    Shape1->setTop(sc.y(360));
    Shape1->setLeft(sc.x(7545));
    designSizes(*this, sc, 1.0);
}

// ---- Eleven to twenty shown rows

void Cuebird::twentyRowLayout()
{
    ConsoleState &s = m_state;
    const RebuildScale sc{*this};
    const int rows = s.VisibleRows;

    DigiClock->setVisible(false);
    picRealTimeClock->setVisible(TimeClockMenuItem->isChecked());
    picShowTimeClock->setVisible(EventClockMenu->isChecked());

    const bool rightEdge = rows == 19 || rows == 20;
    const Picture up = rightEdge ? ButtonRightUp->picture() : Center1Up->picture();
    const Picture disabled = rightEdge ? ButtonRightDisabled->picture() : CenterDisabled->picture();
    for (PictureBox *button : {NextButton, NextToConfButton, Dial})
        button->setPicture(button->isEnabled() ? up : disabled);

    struct Place {
        double left, top;
    };
    struct Screen {
        Control *panel;
        Place next, conf, dial, setup;
        double label1Top;
        Place lamp;
    };
    const Screen screen = rows <= 18 ? Screen{ScreenBottom, {1310, 305}, {2660, 305}, {4010, 305},
                                              {9335, 305},  960,         {8845, 260}}
                          : rows == 19
                              ? Screen{ScreenTop,     {10340, 4805}, {10340, 5435}, {10340, 6065},
                                       {10610, 1190}, 210,           {10850, 550}}
                              : Screen{ScreenTop,    {10340, 5120}, {10340, 5745}, {10340, 6380},
                                       {10610, 935}, 210,           {10850, 360}};
    const std::pair<PictureBox *, Place> buttons[] = {
        {NextButton, screen.next}, {NextToConfButton, screen.conf}, {Dial, screen.dial}};
    for (const auto &[button, place] : buttons) {
        button->setContainer(screen.panel);
        button->setLeft(sc.x(place.left));
        button->setTop(sc.y(place.top));
    }
    OptionsButton->setLeft(sc.x(screen.setup.left));
    OptionsButton->setTop(sc.y(screen.setup.top));
    Label1->setTop(sc.y(screen.label1Top));
    if (rows == 18)
        Label1->setTop(sc.y(840));
    if (!rightEdge)
        LowCover->setPicture(GreyScreenOption->isChecked() ? LowCoverGrey->picture()
                                                           : LowCoverMetal->picture());
    LowCover->setVisible(!rightEdge);
    Shape1->setTop(sc.y(screen.lamp.top));
    Shape1->setLeft(sc.x(screen.lamp.left));

    picRealTimeClock->setContainer(ScreenTop);
    picShowTimeClock->setContainer(ScreenTop);
    picRealTimeClock->setTop(sc.y(300));
    picRealTimeClock->setLeft(sc.x(10260));
    picShowTimeClock->setTop(sc.y(2100));
    picShowTimeClock->setLeft(sc.x(10260));

    placeRows(*this, s, sc,
              {395, 1310, 290, 665, 290, 150, DataRowWhiteLong, DataRowGreenLong, DataRowRedLong,
               true});
    designSizes(*this, sc, growthFromDesign(*this, s.RootHeight));
}

// The message line of the larger screens by shown-row count, with the sender's name ending
// where it ends.
void Cuebird::placeMessageLine()
{
    const int rows = m_state.VisibleRows;
    if (rows < 11 || rows > 20)
        return;
    static const double tops[] = {1230, 1230, 1230, 1230, 1230, 1230, 1230, 1115, 480, 485};
    static const double heights[] = {2650, 2340, 2020, 1720, 1390, 1080, 760, 660, 880, 660};
    const RebuildScale sc{*this};
    Text1->setTop(sc.y(tops[rows - 11]));
    Text1->setHeight(sc.y(heights[rows - 11]));
    Text1->setLeft(sc.x(1470));
    Text1->setWidth(sc.x(8440));
    Label1->setLeft(Text1->left() + Text1->width() - Label1->width());
}

// ---- Fixed captions

void Cuebird::SetLabels()
{
    RunTraced("Cuebird_SetLabels", [&] {
        const qint16 rootHeight = GetRootHeigt().value_or(0);
        const qint16 rootWidth = GetRootWidth().value_or(0);
        if (rootHeight == 0 || rootWidth == 0)
            throw PlatformError(ErrorCode::Generic, QStringLiteral("Division by zero"));
        const auto x = [&](double twips) { return double(float(formWidth() / rootWidth * twips)); };
        const auto y = [&](double twips) {
            return double(float(formHeight() / rootHeight * twips));
        };

        Drop1Label->setTop(y(120));
        Drop1Label->setHeight(y(90));
        Drop1Label->setWidth(x(315));
        Drop1Label->setLeft((Drop1->width() - Drop1Label->width()) / 2);
        Drop2Label->setTop(y(120));
        Drop2Label->setLeft(x(45));
        Drop2Label->setHeight(y(90));
        Drop2Label->setWidth(x(315));
        Hold1Label->setTop(y(120));
        Hold1Label->setHeight(y(90));
        Hold1Label->setWidth(x(315));
        Hold1Label->setLeft((Hold1->width() - Hold1Label->width()) / 2);
        Hold2Label->setTop(y(120));
        Hold2Label->setLeft(x(45));
        Hold2Label->setHeight(y(90));
        Hold2Label->setWidth(x(315));

        struct Caption {
            Label *label;
            double left, top, width, height;
        };
        const Caption captions[] = {
            {CenterLabel1, 120, 75, 1110, 180},
            {CenterLabel2, 75, 75, 1215, 165},
            {CenterLabel3, 90, 75, 1200, 165},
            {SetupLabel, 60, 75, 630, 165},
        };
        for (const Caption &c : captions) {
            c.label->setTop(y(c.top));
            c.label->setLeft(x(c.left));
            c.label->setHeight(y(c.height));
            c.label->setWidth(x(c.width));
        }
        const std::tuple<Control *, double, double> sizes[] = {
            {RealTime, 1290, 210},    {RealTime2, 2775, 675},     {StatusText, 1080, 195},
            {StatusText2, 2805, 480}, {CountDownTime, 1290, 225}, {CountDownTime2, 2775, 675},
        };
        for (const auto &[control, width, height] : sizes) {
            control->setWidth(x(width));
            control->setHeight(y(height));
        }
        LowCover->setLeft(x(10180));
        LowCover->setTop(y(3990));

        const int lines = qMin<int>(m_state.NumLines, 20);
        for (int i = 0; i < lines; ++i) {
            for (ControlArray<Label> *labels :
                 {&LineName, &LineBand, &LineCity, &LineComments, &LineNumb, &LinePhoneNumber,
                  &LineState, &LineStation, &LineStatus, &LineStreetAdd, &LineTime, &LineUser,
                  &LineZipCode}) {
                Label *label = (*labels)(i);
                label->setTop(y(60));
                label->setHeight(y(195));
            }
        }
    });
}

// The upper panel grows, never shrinks, to the bottom of the last shown row.
void Cuebird::CheckTopSize()
{
    RunTraced("Cuebird_CheckTopSize", [&] {
        const PictureBox *row = DataRow(m_state.LastShownLine);
        const double bottom = double(float(row->top() + row->height()));
        if (bottom > ScreenTop->height()) {
            ScreenTop->setHeight(row->height() + row->top());
            if (ScreenTopImage->stretch()) {
                ScreenTopImage->setHeight(ScreenTop->height());
            } else {
                ScreenTopImage->setStretch(true);
                ScreenTopImage->setHeight(ScreenTop->height());
                ScreenTopImage->setStretch(false);
            }
        }
    });
}

// ---- The hold and drop inscriptions of hybrid 1 after a change of mode

void Cuebird::StartLabelMoveTimer()
{
    LabelMoveTimer->setSingleShot(true);
    armTimer(*LabelMoveTimer);
}

void Cuebird::LabelMoveTimer_Timer()
{
    RunTraced("Cuebird_LabelMoveTimer_Timer", [&] {
        disarmTimer(*LabelMoveTimer);
        const auto showsAny = [this](std::initializer_list<const ImageControl *> faces) {
            for (const ImageControl *face : faces)
                if (Drop1->picture() == face->picture())
                    return true;
            return false;
        };
        double divisor = 0;
        if (showsAny({DropSmallDisabled, DropSmallUp, DropSmallDown}))
            divisor = 9.4;
        else if (showsAny({DropLargeDisabled, DropLargeUp, DropLargeDown}))
            divisor = 3.75;
        if (divisor == 0)
            return;
        Drop1Label->setLeft(double(float(Drop1->width() / divisor)));
        Hold1Label->setLeft(double(float(Hold1->width() / divisor)));
    });
}
