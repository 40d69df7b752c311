/*
 * Builds the main window's widgets at the ten-row size, in twips, and stores pointers to them in a
 * CuebirdDesign. Hidden picture holders come first, since the panels, rows and buttons copy their
 * pictures from them; the upper panel follows with its rows, keys, icons and titles, then the
 * lower panel with its buttons, message boxes and clocks, then the menus and timers. Creation
 * order also sets what lies on top where siblings overlap. Small helpers place a control, add a
 * stretched image twin or make a caption, so the builders are mostly coordinates. No signals are
 * connected and no timer is started.
 */
#include "console/layout/cuebirddesign.h"

#include "console/forms/form.h"
#include "console/layout/builtinart.h"

#include <QTimer>

#include <utility>

namespace {

// Not only for rows: the header titles, button captions, message line, sender name and clock
// labels use this face too. Text2 and the three large clock boxes are given no font here.
const QString RowFont = QStringLiteral("Arial");

// Puts a control into its container at a position given in that container's twips, and returns it
// with its own type so that creation and placing fit in one expression.
template <class T>
T *place(T *c, Control *container, double left, double top, double width, double height)
{
    // A null container leaves the control directly on the form it was constructed with, as the two
    // panels are. The container is set before the move because left and top are relative to it.
    if (container)
        c->setContainer(container);
    c->move(left, top, width, height);
    return c;
}

// A hidden image outside the panels holding one built-in picture at its own size.
class HolderShelf {
public:
    // The shelf keeps only a reference and is needed just while the holders are made; the holders
    // stay on the form after it is gone.
    explicit HolderShelf(Form &form) : m_form(form) {}

    // Turns the twip size into pixels at 15 twips each and fetches the picture at that size: 1350
    // by 315 becomes 90 by 21. The cast cuts off fractions, so sizes should be multiples of 15, as
    // those passed below are.
    ImageControl *hold(const QString &name, double widthTwips, double heightTwips)
    {
        const QSize pixels(int(widthTwips / 15), int(heightTwips / 15));
        return share(name, BuiltinPicture(name, pixels));
    }
    // A holder whose picture is another holder's (the same picture, not a copy of it).
    ImageControl *share(const QString &name, const Picture &picture)
    {
        auto *holder = new ImageControl(&m_form, name);
        holder->setVisible(false);
        // Without stretching, the holder takes its size from the picture, which is why its height
        // is read only after the picture is set.
        holder->setStretch(false);
        holder->setPicture(picture);
        // 9420 + 300 = 9720 twips, to the right of the design's width.
        holder->setLeft(CuebirdDesignWidth + 300);
        holder->setTop(m_nextTop);
        // Stacks the holders downwards with a gap of 15 twips, one pixel: after a first holder 315
        // high at top 0, the second one starts at 330.
        m_nextTop += holder->height() + 15;
        return holder;
    }

private:
    Form &m_form;
    double m_nextTop = 0;
};

// Must run before the panels are built, because they read pictures straight from these holders
// without a null check. Each holder's name is also the name its built-in picture is looked up by,
// so renaming one here changes the picture asked for.
void buildHolders(Form &form, CuebirdDesign &d)
{
    HolderShelf shelf(form);
    d.Center1Up = shelf.hold(QStringLiteral("Center1Up"), 1350, 315);
    d.Center1Down = shelf.hold(QStringLiteral("Center1Down"), 1350, 315);
    d.CenterDisabled = shelf.hold(QStringLiteral("CenterDisabled"), 1350, 315);
    d.ButtonRightUp = shelf.hold(QStringLiteral("ButtonRightUp"), 1350, 315);
    d.ButtonRightDown = shelf.hold(QStringLiteral("ButtonRightDown"), 1350, 315);
    d.ButtonRightDisabled = shelf.hold(QStringLiteral("ButtonRightDisabled"), 1350, 315);
    d.SetupUp = shelf.hold(QStringLiteral("SetupUp"), 750, 315);
    d.SetupDown = shelf.hold(QStringLiteral("SetupDown"), 750, 315);
    d.DropSmallUp = shelf.hold(QStringLiteral("DropSmallUp"), 375, 315);
    d.DropSmallDown = shelf.hold(QStringLiteral("DropSmallDown"), 375, 315);
    d.DropSmallDisabled = shelf.hold(QStringLiteral("DropSmallDisabled"), 375, 315);
    d.DropLargeUp = shelf.hold(QStringLiteral("DropLargeUp"), 750, 315);
    d.DropLargeDown = shelf.hold(QStringLiteral("DropLargeDown"), 750, 315);
    d.DropLargeDisabled = shelf.hold(QStringLiteral("DropLargeDisabled"), 750, 315);
    d.KappaNormUp = shelf.hold(QStringLiteral("KappaNormUp"), 375, 315);
    d.KappaNormDown = shelf.hold(QStringLiteral("KappaNormDown"), 375, 315);
    d.KappaDisabledNorm = shelf.hold(QStringLiteral("KappaDisabledNorm"), 375, 315);
    d.DataRowWhiteShort = shelf.hold(QStringLiteral("DataRowWhiteShort"), 7740, 315);
    d.DataRowGreenShort = shelf.hold(QStringLiteral("DataRowGreenShort"), 7740, 315);
    d.DataRowRedShort = shelf.hold(QStringLiteral("DataRowRedShort"), 7740, 315);
    // The templates hold the bands of the layout in force: the ten-row design's Short ones.
    d.DataRowWhite = shelf.share(QStringLiteral("DataRowWhite"), d.DataRowWhiteShort->picture());
    // Code that wants the current band should read these three and not the Short or Long ones;
    // buildRow takes its white band this way.
    d.DataRowGreen = shelf.share(QStringLiteral("DataRowGreen"), d.DataRowGreenShort->picture());
    d.DataRowRed = shelf.share(QStringLiteral("DataRowRed"), d.DataRowRedShort->picture());
    // Bands for a wider row, 585 pixels against 516 for the Short ones. Nothing in the ten-row
    // build puts them on a row.
    d.DataRowWhiteLong = shelf.hold(QStringLiteral("DataRowWhiteLong"), 8775, 315);
    d.DataRowGreenLong = shelf.hold(QStringLiteral("DataRowGreenLong"), 8775, 315);
    d.DataRowRedLong = shelf.hold(QStringLiteral("DataRowRedLong"), 8775, 315);
    d.MarkWhite = shelf.hold(QStringLiteral("MarkWhite"), 75, 75);
    d.MarkRed = shelf.hold(QStringLiteral("MarkRed"), 75, 75);
    d.MarkGreen = shelf.hold(QStringLiteral("MarkGreen"), 75, 75);
    d.BlueIcon = shelf.hold(QStringLiteral("BlueIcon"), 240, 90);
    d.GreenIcon = shelf.hold(QStringLiteral("GreenIcon"), 240, 90);
    d.RedIcon = shelf.hold(QStringLiteral("RedIcon"), 240, 90);
    d.YellowIcon = shelf.hold(QStringLiteral("YellowIcon"), 240, 90);
    d.BlackScreenTop = shelf.hold(QStringLiteral("BlackScreenTop"), 9300, 3600);
    d.GreyScreenTop = shelf.hold(QStringLiteral("GreyScreenTop"), 9300, 3600);
    d.BlackScreenBottom = shelf.hold(QStringLiteral("BlackScreenBottom"), 9300, 3000);
    // 199 pixels high against 200 for the black one. ScreenBottom's twin stretches its picture, so
    // a twin given this one would still fill the 3000-twip panel.
    d.GreyScreenBottom = shelf.hold(QStringLiteral("GreyScreenBottom"), 9300, 2985);
    d.LowCoverMetal = shelf.hold(QStringLiteral("LowCoverMetal"), 1605, 2280);
    d.LowCoverGrey = shelf.hold(QStringLiteral("LowCoverGrey"), 1620, 2310);
}

// An image inside a picture box that carries the box's picture, stretched to its own size and
// behind everything else in the box.
ImageControl *twin(Form &form, const QString &name, int index, PictureBox *box)
{
    // Size and picture are read from the box once, at this moment, so the box must already be
    // placed and have its picture. A later change to the box does not reach the twin; both have to
    // be updated.
    auto *image =
        place(new ImageControl(&form, name, index), box, 0, 0, box->width(), box->height());
    image->setStretch(true);
    image->setPicture(box->picture());
    image->zOrder(1);
    return image;
}

// Transparent, so that the band, button or clock face beneath shows through the text. An index of
// -1 is passed for a label that stands alone, and the element number for one that goes into a
// control array.
Label *label(Form &form, const QString &name, int index, Control *container, double left,
             double top, double width, double height, const QString &caption)
{
    auto *l = place(new Label(&form, name, index), container, left, top, width, height);
    l->setTransparent(true);
    l->setCaption(caption);
    return l;
}

// Fills only name, size and weight; the other FontSpec fields keep their defaults.
FontSpec font(const QString &name, float size, bool bold)
{
    FontSpec f;
    f.name = name;
    f.size = size;
    f.bold = bold;
    return f;
}

// One field of a row. The pointer to member lets a single loop in buildRow add each new label to
// the right array of whichever CuebirdDesign it was given.
struct ColumnDesign {
    ControlArray<Label> CuebirdDesign::*array;
    const char *name;
    double left;
    double width;
};

// Lefts are relative to the row's band, which is 7740 wide. Six fields fit inside it, the last
// being LineComments, which ends at 5250 + 2400 = 7650. The other seven start at 7785 or beyond,
// so they exist and can be filled but lie outside the band at this size. The order of entries does
// not follow the order on screen.
const ColumnDesign Columns[] = {
    {&CuebirdDesign::LineNumb, "LineNumb", 75, 270},
    {&CuebirdDesign::LineStatus, "LineStatus", 435, 735},
    {&CuebirdDesign::LineTime, "LineTime", 1260, 885},
    {&CuebirdDesign::LineName, "LineName", 2250, 1755},
    {&CuebirdDesign::LineStreetAdd, "LineStreetAdd", 10140, 405},
    {&CuebirdDesign::LineCity, "LineCity", 4095, 1020},
    {&CuebirdDesign::LineState, "LineState", 8760, 720},
    {&CuebirdDesign::LineZipCode, "LineZipCode", 8580, 810},
    {&CuebirdDesign::LinePhoneNumber, "LinePhoneNumber", 7800, 900},
    {&CuebirdDesign::LineStation, "LineStation", 9540, 810},
    {&CuebirdDesign::LineBand, "LineBand", 7785, 180},
    {&CuebirdDesign::LineComments, "LineComments", 5250, 2400},
    {&CuebirdDesign::LineUser, "LineUser", 12000, 885},
};

// Makes the band, its twin, the fields inside the band and the two keys to its left. Needs
// ScreenTop and the holders. Rows are 315 twips apart: row 0's band starts at 440 and row 9's at
// 440 + 2835 = 3275, ending at 3590, exactly where the lower panel begins.
void buildRow(Form &form, CuebirdDesign &d, int i)
{
    auto *band = place(new PictureBox(&form, QStringLiteral("DataRow"), i), d.ScreenTop, 1260,
                       440 + 315 * i, 7740, 315);
    band->setPicture(d.DataRowWhite->picture());
    d.DataRow.addDesign(i, band);
    d.DataRowImage.addDesign(i, twin(form, QStringLiteral("DataRowImage"), i, band));

    for (const ColumnDesign &c : Columns) {
        // The row's fields show caller data and line names as they are: no mnemonics, and a
        // text wider than its column is cut at the column's edge, not drawn smaller.
        auto *field =
            label(form, QString::fromLatin1(c.name), i, band, c.left, 60, c.width, 195,
                  c.array == &CuebirdDesign::LineNumb ? QString::number(i + 1) : QString());
        // An ampersand in a caller's name is then shown as a character and does not mark a
        // shortcut letter.
        field->setUseMnemonic(false);
        field->setFitsCaption(false);
        field->setFont(font(RowFont, 8.25f, true));
        (d.*c.array).addDesign(i, field);
    }

    // The two key columns touch: the first covers 300 to 675, the second 675 to 1050, and the band
    // follows at 1260. The keys are children of ScreenTop, not of the band, so hiding a band does
    // not hide its keys.
    for (auto [keys, left] :
         {std::pair{&CuebirdDesign::OnKappa1, 300.0}, std::pair{&CuebirdDesign::OnKappa2, 675.0}}) {
        const QString name = keys == &CuebirdDesign::OnKappa1 ? QStringLiteral("OnKappa1")
                                                              : QStringLiteral("OnKappa2");
        auto *key =
            place(new ImageControl(&form, name, i), d.ScreenTop, left, 450 + 315 * i, 375, 315);
        key->setStretch(true);
        key->setPicture(d.KappaNormUp->picture());
        (d.*keys).addDesign(i, key);
    }
}

// Puts each icon 80 twips right of and 120 below its key's corner: for row 0 the first key is at
// 300, 450 and its icon at 380, 570. Both offsets must be kept if the keys move, since nothing
// ties the two together.
void buildIcons(Form &form, CuebirdDesign &d, int i)
{
    // Caller icons lie over the keys, not inside them; the line display shows them.
    for (auto [icons, left] :
         {std::pair{&CuebirdDesign::CIcon1, 380.0}, std::pair{&CuebirdDesign::CIcon2, 755.0}}) {
        const QString name =
            icons == &CuebirdDesign::CIcon1 ? QStringLiteral("CIcon1") : QStringLiteral("CIcon2");
        auto *icon =
            place(new ImageControl(&form, name, i), d.ScreenTop, left, 570 + 315 * i, 240, 90);
        icon->setStretch(true);
        icon->setVisible(false);
        (d.*icons).addDesign(i, icon);
    }
}

// Builds the panel first, then what lies in it, because each child needs its container to exist.
// Children are positioned relative to ScreenTop, or to a row's band for the fields and marks.
void buildUpperPanel(Form &form, CuebirdDesign &d)
{
    d.ScreenTop =
        place(new PictureBox(&form, QStringLiteral("ScreenTop")), nullptr, 0, 0, 9300, 3600);
    d.ScreenTop->setPicture(d.BlackScreenTop->picture());
    d.ScreenTopImage = twin(form, QStringLiteral("ScreenTopImage"), -1, d.ScreenTop);

    // Parked at 10180, past the panel's 9300 width, and hidden as well, so it takes no part in the
    // ten-row layout.
    d.LowCover = place(new ImageControl(&form, QStringLiteral("LowCover")), d.ScreenTop, 10180,
                       3990, 1605, 2280);
    d.LowCover->setStretch(true);
    d.LowCover->setPicture(d.LowCoverMetal->picture());
    d.LowCover->setVisible(false);

    for (int i = 0; i < 10; ++i)
        buildRow(form, d, i);
    // A separate loop after the rows, so that the icons are created later than the keys and stack
    // above them.
    for (int i = 0; i < 10; ++i)
        buildIcons(form, d, i);

    // Row 0's first two column marks; the others are made when marks are drawn.
    for (int k = 0; k < 2; ++k) {
        // Needs row 0's band from the loop above. A top of 120 centres the 75-twip mark in the
        // band's height: (315 - 75) / 2 = 120.
        auto *mark = place(new ImageControl(&form, QStringLiteral("MyMark"), k), d.DataRow(0), 0,
                           120, 75, 75);
        mark->setStretch(true);
        mark->setPicture(d.MarkWhite->picture());
        mark->setVisible(false);
        d.MyMark.addDesign(k, mark);
    }

    struct Caption {
        double left, width;
        const char *text;
    };
    // Lefts are relative to ScreenTop, while the row fields count from the band at 1260. The
    // number title is centred at 1230 + 240 = 1470, as is its field at 1260 + 75 + 135 = 1470.
    // Titles with a left of 10000 or more lie beyond the panel's 9300 width.
    const Caption captions[] = {
        {1230, 480, "#"},        {1680, 750, "Status"},          {2550, 885, "Time"},
        {3510, 1725, "Name"},    {5325, 1080, "Street Address"}, {6450, 1200, "City"},
        {10000, 705, "State"},   {10035, 480, "Zip Code"},       {11145, 480, "Phone Number"},
        {11265, 480, "Station"}, {10000, 480, "Gender"},         {10000, 2400, "Comments"},
        {12000, 1080, "User"},
    };
    // The bound has to match the number of entries in captions; a larger one would read past the
    // array. The index matters too, as element 12 is picked out below as the user field's title.
    for (int k = 0; k < 13; ++k) {
        auto *caption =
            label(form, QStringLiteral("CaptionLabel"), k, d.ScreenTop, captions[k].left, 180,
                  captions[k].width, 210, QString::fromLatin1(captions[k].text));
        caption->setFont(font(RowFont, 8.25f, true));
        caption->setForeColor(Qt::white);
        d.CaptionLabel.addDesign(k, caption);
    }
    // The user field's title is the user's own text.
    d.CaptionLabel(12)->setUseMnemonic(false);

    // These two head the key columns: Label10 ends at 675, where the second column and Label9
    // begin.
    d.Label10 = label(form, QStringLiteral("Label10"), -1, d.ScreenTop, 270, 180, 405, 195,
                      QStringLiteral("Main"));
    d.Label9 = label(form, QStringLiteral("Label9"), -1, d.ScreenTop, 675, 180, 420, 195,
                     QStringLiteral("Conf"));
    for (Label *l : {d.Label9, d.Label10}) {
        l->setFont(font(RowFont, 8.25f, true));
        l->setForeColor(Qt::white);
        l->setAlignment(TextAlign::Center);
    }
}

// Lets pictureButton hand back the box and its twin together, as the design keeps a pointer to
// each.
struct ButtonParts {
    PictureBox *button;
    ImageControl *image;
};

// Needs ScreenBottom to exist. The face is set before the twin is made, because the twin copies
// the box's picture at that moment. The twin's name is the button's name with Image added.
ButtonParts pictureButton(Form &form, CuebirdDesign &d, const QString &name, double left,
                          double top, double width, const Picture &face)
{
    auto *button = place(new PictureBox(&form, name), d.ScreenBottom, left, top, width, 315);
    button->setPicture(face);
    return {button, twin(form, name + QStringLiteral("Image"), -1, button)};
}

// Call it after pictureButton, whose box is the container. Mnemonics are not switched off here as
// they are for the row fields, since the captions passed in mark a letter with an ampersand, such
// as the X in NE&XT TO CONF.
Label *buttonCaption(Form &form, const QString &name, PictureBox *button, double left, double width,
                     double height, const QString &caption)
{
    auto *l = label(form, name, -1, button, left, 75, width, height, caption);
    l->setFont(font(RowFont, 7.5f, true));
    l->setAlignment(TextAlign::Center);
    return l;
}

// Text of a small button drawn as a picture instead of a label. The area of 315 by 90 twips equals
// the 21 by 6 pixel inscriptions at 15 twips a pixel, so they are not scaled.
ImageControl *inscription(Form &form, const QString &name, PictureBox *button,
                          const Picture &picture)
{
    auto *image = place(new ImageControl(&form, name), button, 45, 120, 315, 90);
    image->setStretch(true);
    image->setPicture(picture);
    return image;
}

// Needs the holders for its button faces. Children are placed relative to ScreenBottom, so a top
// of 0 here is 3590 on the form.
void buildLowerPanel(Form &form, CuebirdDesign &d)
{
    // Made after the upper panel, so it lies over the upper panel's last ten twips.
    d.ScreenBottom =
        place(new PictureBox(&form, QStringLiteral("ScreenBottom")), nullptr, 0, 3590, 9300, 3000);
    d.ScreenBottom->setPicture(d.BlackScreenBottom->picture());
    d.ScreenBottomImage = twin(form, QStringLiteral("ScreenBottomImage"), -1, d.ScreenBottom);

    // One picture serves the three centre buttons, which stand edge to edge: 1500 to 2850, 2850 to
    // 4200 and 4200 to 5550.
    const Picture centreUp = d.Center1Up->picture();
    auto next = pictureButton(form, d, QStringLiteral("NextButton"), 1500, 315, 1350, centreUp);
    d.NextButton = next.button;
    d.NextButtonImage = next.image;
    d.CenterLabel1 = buttonCaption(form, QStringLiteral("CenterLabel1"), d.NextButton, 120, 1110,
                                   180, QStringLiteral("&NEXT TO MAIN"));

    auto conf =
        pictureButton(form, d, QStringLiteral("NextToConfButton"), 2850, 315, 1350, centreUp);
    d.NextToConfButton = conf.button;
    d.NextToConfButtonImage = conf.image;
    d.CenterLabel2 = buttonCaption(form, QStringLiteral("CenterLabel2"), d.NextToConfButton, 75,
                                   1215, 165, QStringLiteral("NE&XT TO CONF"));

    auto dial = pictureButton(form, d, QStringLiteral("Dial"), 4200, 315, 1350, centreUp);
    d.Dial = dial.button;
    d.DialImage = dial.image;
    d.CenterLabel3 = buttonCaption(form, QStringLiteral("CenterLabel3"), d.Dial, 90, 1200, 180,
                                   QStringLiteral("D&IAL"));

    auto setup = pictureButton(form, d, QStringLiteral("OptionsButton"), 8010, 315, 750,
                               d.SetupUp->picture());
    d.OptionsButton = setup.button;
    d.OptionsButtonImage = setup.image;
    d.SetupLabel = buttonCaption(form, QStringLiteral("SetupLabel"), d.OptionsButton, 60, 630, 165,
                                 QStringLiteral("&SETUP"));

    // The four small buttons form a block of two by two. Their lefts, 300 and 675, repeat those of
    // the two key columns, so each hold and drop pair stands below its own column; move them
    // together.
    const Picture dropUp = d.DropSmallUp->picture();
    // Built-in inscriptions of the hold and drop buttons.
    const Picture hold = BuiltinPicture(QStringLiteral("HoldInscription"), QSize(21, 6));
    const Picture drop = BuiltinPicture(QStringLiteral("DropInscription"), QSize(21, 6));
    auto hold1 = pictureButton(form, d, QStringLiteral("Hold1"), 300, 0, 375, dropUp);
    d.Hold1 = hold1.button;
    d.Hold1Image = hold1.image;
    d.Hold1Label = inscription(form, QStringLiteral("Hold1Label"), d.Hold1, hold);
    auto drop1 = pictureButton(form, d, QStringLiteral("Drop1"), 300, 315, 375, dropUp);
    d.Drop1 = drop1.button;
    d.Drop1Image = drop1.image;
    d.Drop1Label = inscription(form, QStringLiteral("Drop1Label"), d.Drop1, drop);
    auto hold2 = pictureButton(form, d, QStringLiteral("Hold2"), 675, 0, 375, dropUp);
    d.Hold2 = hold2.button;
    d.Hold2Image = hold2.image;
    d.Hold2Label = inscription(form, QStringLiteral("Hold2Label"), d.Hold2, hold);
    auto drop2 = pictureButton(form, d, QStringLiteral("Drop2"), 675, 315, 375, dropUp);
    d.Drop2 = drop2.button;
    d.Drop2Image = drop2.image;
    d.Drop2Label = inscription(form, QStringLiteral("Drop2Label"), d.Drop2, drop);

    // Text2 covers the lower part of this box, from 2115 down, while Text1 reaches 1295 + 1145 =
    // 2440. Text2 is made afterwards so that it lies on top when shown.
    d.Text1 = place(new TextBox(&form, QStringLiteral("Text1"), -1, true), d.ScreenBottom, 4370,
                    1295, 4465, 1145);
    d.Text1->setLocked(true);
    d.Text1->setFont(font(RowFont, 8.25f, true));
    d.Text2 =
        place(new TextBox(&form, QStringLiteral("Text2")), d.ScreenBottom, 4380, 2115, 4455, 330);
    // The message typing box is hidden until F6 shows it.
    d.Text2->setVisible(false);
    // The sender's name is shown as it is.
    d.Label1 =
        label(form, QStringLiteral("Label1"), -1, d.ScreenBottom, 6690, 1005, 2160, 210, QString());
    d.Label1->setUseMnemonic(false);
    d.Label1->setFont(font(RowFont, 8.25f, true));
    d.Label1->setForeColor(Qt::white);
    // Starts red; the colour changes only when other code sets it.
    d.Shape1 =
        place(new Shape(&form, QStringLiteral("Shape1")), d.ScreenBottom, 7545, 360, 210, 210);
    d.Shape1->setShape(Shape::Circle);
    d.Shape1->setFillColor(Qt::red);

    // The analog clocks, each with its face in an image twin and its texts on top.
    const Picture showFace = BuiltinPicture(QStringLiteral("ShowClockFace"), QSize(95, 121));
    // The face's 95 by 121 pixels match the box's 1425 by 1815 twips, so the stretched twin shows
    // it unscaled.
    d.picShowTimeClock = place(new PictureBox(&form, QStringLiteral("picShowTimeClock")),
                               d.ScreenBottom, 720, 840, 1425, 1815);
    d.picShowTimeClock->setPicture(showFace);
    d.imgShowClock = twin(form, QStringLiteral("imgShowClock"), -1, d.picShowTimeClock);
    // A child of the show clock, so its position is relative to that clock and it disappears with
    // it. Its own twin is inside it, so hiding RedClock hides both.
    d.RedClock = place(new PictureBox(&form, QStringLiteral("RedClock")), d.picShowTimeClock, 120,
                       340, 1200, 1215);
    d.RedClock->setPicture(BuiltinPicture(QStringLiteral("RedClock"), QSize(80, 81)));
    d.RedClockImage = twin(form, QStringLiteral("RedClockImage"), -1, d.RedClock);
    d.RedClock->setVisible(false);
    // The status text comes from the show schedule: shown as it is.
    d.StatusText = label(form, QStringLiteral("StatusText"), -1, d.picShowTimeClock, 225, 140, 1080,
                         195, QStringLiteral("SHOWSTART"));
    d.StatusText->setUseMnemonic(false);
    // Starts at 1535, while RedClock reaches 340 + 1215 = 1555. Being made later, this label stays
    // above that overlap of 20 twips.
    d.CountDownTime = label(form, QStringLiteral("CountDownTime"), -1, d.picShowTimeClock, 120,
                            1535, 1290, 225, QStringLiteral("00:00:00"));

    const Picture timeFace = BuiltinPicture(QStringLiteral("TimeClockFace"), QSize(95, 121));
    d.picRealTimeClock = place(new PictureBox(&form, QStringLiteral("picRealTimeClock")),
                               d.ScreenBottom, 2280, 840, 1425, 1815);
    d.picRealTimeClock->setPicture(timeFace);
    d.imgTimeClock = twin(form, QStringLiteral("imgTimeClock"), -1, d.picRealTimeClock);
    d.lblTime = label(form, QStringLiteral("lblTime"), -1, d.picRealTimeClock, 120, 140, 1290, 210,
                      QStringLiteral("TIME"));
    d.RealTime = label(form, QStringLiteral("RealTime"), -1, d.picRealTimeClock, 120, 1535, 1290,
                       210, QStringLiteral("00:00:00"));
    for (Label *l : {d.StatusText, d.CountDownTime, d.lblTime, d.RealTime}) {
        l->setAlignment(TextAlign::Center);
        l->setFont(font(RowFont, 8.25f, true));
    }

    // These three boxes span 825 to 3630 at most, over the two analog clocks that cover 720 to
    // 3705. They start hidden, and code that shows them has to deal with the clocks below. They
    // also overlap one another slightly: RealTime2 ends at 1590 and StatusText2 begins at 1470.
    d.RealTime2 =
        place(new TextBox(&form, QStringLiteral("RealTime2")), d.ScreenBottom, 825, 915, 2775, 675);
    d.StatusText2 = place(new TextBox(&form, QStringLiteral("StatusText2")), d.ScreenBottom, 825,
                          1470, 2805, 480);
    d.CountDownTime2 = place(new TextBox(&form, QStringLiteral("CountDownTime2")), d.ScreenBottom,
                             825, 1920, 2775, 675);
    d.CountDownTime2->setBackColor(Qt::black);
    d.CountDownTime2->setForeColor(Qt::white);
    for (TextBox *t : {d.RealTime2, d.StatusText2, d.CountDownTime2}) {
        t->setAlignment(TextAlign::Center);
        t->setLocked(true);
        t->setVisible(false);
    }
}

} // namespace

// Expects a fresh CuebirdDesign: a second call on the same one would create another set of
// controls and overwrite the pointers to the first. The order of the calls is fixed by the
// holders, which supply pictures, and by the lower panel, which has to lie over the upper.
void BuildCuebirdDesign(Form &form, CuebirdDesign &d)
{
    buildHolders(form, d);
    buildUpperPanel(form, d);
    buildLowerPanel(form, d);
    BuildCuebirdMenus(form, d);

    // The form is the parent of the timers and deletes them with itself, so the pointers in d must
    // not be deleted separately. Setting an interval, in milliseconds, does not start a timer;
    // they stay idle until something starts them.
    d.ZorderTimer = new QTimer(&form);
    d.ZorderTimer->setObjectName(QStringLiteral("ZorderTimer"));
    d.ZorderTimer->setInterval(100);
    d.SetStateTimer = new QTimer(&form);
    d.SetStateTimer->setObjectName(QStringLiteral("SetStateTimer"));
    d.SetStateTimer->setInterval(100);
    d.LabelMoveTimer = new QTimer(&form);
    d.LabelMoveTimer->setObjectName(QStringLiteral("LabelMoveTimer"));
    d.LabelMoveTimer->setInterval(50);

    // The panels take up 9300 by 3590 + 3000 = 6590 twips. The outer size of 9420 by 6970 leaves
    // 120 across and 380 down for the window's frame and title bar, with no menu bar showing.
    form.setFormSize(CuebirdDesignWidth, CuebirdDesignHeight);
}
