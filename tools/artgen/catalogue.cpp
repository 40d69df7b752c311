/*
 * Builds the two lists that drive the generator. Each entry joins a name and an expected size to a
 * function that paints the picture later, so building a list draws nothing. The writer in main.cpp
 * runs that function, refuses a picture whose size differs from the entry, and forms the file name
 * from the entry's name. A size here therefore has to change together with the drawing function
 * behind it, and a name may occur only once in a list, or the later file would replace the earlier
 * one.
 */
#include "tools/artgen/catalogue.h"

#include "tools/artgen/bands.h"
#include "tools/artgen/clocks.h"
#include "tools/artgen/faces.h"
#include "tools/artgen/skins.h"

namespace artgen {

namespace {

// The letter closes each skin name: ten rows in metal give "10TM" for the upper part and "10BM"
// for the lower.
QString finishLetter(Finish finish)
{
    return finish == Finish::Metal ? QStringLiteral("M") : QStringLiteral("G");
}

} // namespace

QList<Picture> skinPictures()
{
    QList<Picture> pictures;
    // Each finish adds 3 upper and 11 lower skins, 14 in all, so the two finishes make 28.
    for (Finish finish : {Finish::Metal, Finish::Grey}) {
        const QString f = finishLetter(finish);
        // The painters capture by value because they run after these loops have ended; a captured
        // reference would dangle.
        pictures.append({QStringLiteral("10T") + f, QSize(620, 240),
                         [finish] { return upperSkin(finish, 10); }});
        pictures.append({QStringLiteral("19T") + f, QSize(794, 548),
                         [finish] { return upperSkin(finish, 19); }});
        pictures.append({QStringLiteral("20T") + f, QSize(794, 548),
                         [finish] { return upperSkin(finish, 20); }});
        for (int rows : {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}) {
            // One size serves both the entry and the painter, so the two cannot drift apart.
            const QSize size = lowerSkinSize(rows);
            pictures.append({QString::number(rows) + QStringLiteral("B") + f, size,
                             [finish, rows, size] { return lowerSkin(finish, rows, size); }});
        }
    }
    return pictures;
}

QList<Picture> builtinPictures()
{
    QList<Picture> pictures;
    // Holds the list by reference, which is sound because the helper is used only while this
    // function runs. The stored painters capture nothing from here.
    auto add = [&pictures](const char *name, QSize size, std::function<QImage()> paint) {
        pictures.append({QString::fromLatin1(name), size, std::move(paint)});
    };
    // Has to equal the 90 x 21 that centreFace and rightEdgeFace allocate themselves.
    const QSize wideButton(90, 21);
    add("Center1Up", wideButton, [] { return centreFace(KeyState::Up); });
    add("Center1Down", wideButton, [] { return centreFace(KeyState::Down); });
    add("CenterDisabled", wideButton, [] { return centreFace(KeyState::Disabled); });
    add("ButtonRightUp", wideButton, [] { return rightEdgeFace(KeyState::Up); });
    add("ButtonRightDown", wideButton, [] { return rightEdgeFace(KeyState::Down); });
    add("ButtonRightDisabled", wideButton, [] { return rightEdgeFace(KeyState::Disabled); });
    add("SetupUp", QSize(50, 21), [] { return setupFace(KeyState::Up); });
    add("SetupDown", QSize(50, 21), [] { return setupFace(KeyState::Down); });
    // The flag chooses the width inside dropFace: false gives 25 pixels and true gives 50, so it
    // must agree with the size beside it.
    add("DropSmallUp", QSize(25, 21), [] { return dropFace(KeyState::Up, false); });
    add("DropSmallDown", QSize(25, 21), [] { return dropFace(KeyState::Down, false); });
    add("DropSmallDisabled", QSize(25, 21), [] { return dropFace(KeyState::Disabled, false); });
    add("DropLargeUp", QSize(50, 21), [] { return dropFace(KeyState::Up, true); });
    add("DropLargeDown", QSize(50, 21), [] { return dropFace(KeyState::Down, true); });
    add("DropLargeDisabled", QSize(50, 21), [] { return dropFace(KeyState::Disabled, true); });
    add("KappaNormUp", QSize(25, 21), [] { return kappaFace(KeyState::Up); });
    add("KappaNormDown", QSize(25, 21), [] { return kappaFace(KeyState::Down); });
    add("KappaDisabledNorm", QSize(25, 21), [] { return kappaFace(KeyState::Disabled); });

    // The templates and their Short sources carry the same ten-row bands.
    for (const char *suffix : {"", "Short"}) {
        // The name is joined at run time, for example to "DataRowWhiteShort", so these entries
        // bypass the helper, which takes a plain character string.
        const QString s = QString::fromLatin1(suffix);
        pictures.append(
            {"DataRowWhite" + s, QSize(516, 21), [] { return rowBand(BandColour::White, 516); }});
        pictures.append(
            {"DataRowGreen" + s, QSize(516, 21), [] { return rowBand(BandColour::Green, 516); }});
        pictures.append(
            {"DataRowRed" + s, QSize(516, 21), [] { return rowBand(BandColour::Red, 516); }});
    }
    // The width stands twice in each of these entries, once as the expected size and once as the
    // argument to rowBand; change both or the picture is refused.
    add("DataRowWhiteLong", QSize(585, 21), [] { return rowBand(BandColour::White, 585); });
    add("DataRowGreenLong", QSize(585, 21), [] { return rowBand(BandColour::Green, 585); });
    add("DataRowRedLong", QSize(585, 21), [] { return rowBand(BandColour::Red, 585); });
    add("MarkWhite", QSize(5, 5), [] { return columnMark(BandColour::White); });
    add("MarkRed", QSize(5, 5), [] { return columnMark(BandColour::Red); });
    add("MarkGreen", QSize(5, 5), [] { return columnMark(BandColour::Green); });
    add("BlueIcon", QSize(16, 6), [] { return callerIcon(IconColour::Blue); });
    add("GreenIcon", QSize(16, 6), [] { return callerIcon(IconColour::Green); });
    add("RedIcon", QSize(16, 6), [] { return callerIcon(IconColour::Red); });
    add("YellowIcon", QSize(16, 6), [] { return callerIcon(IconColour::Yellow); });

    // The design shows the ten-row skins; the grey lower one is a pixel shorter.
    add("BlackScreenTop", QSize(620, 240), [] { return upperSkin(Finish::Metal, 10); });
    // The upper skins repeat the calls behind "10TM" and "10TG" in skinPictures, so a change to
    // the ten-row upper skin shows in both lists.
    add("GreyScreenTop", QSize(620, 240), [] { return upperSkin(Finish::Grey, 10); });
    // The lower size is spelled out and handed to the painter instead of coming from
    // lowerSkinSize, which takes only a row count and so cannot tell the 200-pixel metal picture
    // from the 199-pixel grey one.
    add("BlackScreenBottom", QSize(620, 200),
        [] { return lowerSkin(Finish::Metal, 10, QSize(620, 200)); });
    add("GreyScreenBottom", QSize(620, 199),
        [] { return lowerSkin(Finish::Grey, 10, QSize(620, 199)); });
    add("LowCoverMetal", QSize(107, 152), [] { return lowCover(Finish::Metal); });
    add("LowCoverGrey", QSize(108, 154), [] { return lowCover(Finish::Grey); });

    // The two faces share their size and layout; the kind only selects the accent colour of the
    // dial's ring.
    add("ShowClockFace", QSize(95, 121), [] { return clockFace(ClockKind::Event); });
    add("TimeClockFace", QSize(95, 121), [] { return clockFace(ClockKind::RealTime); });
    // The size is that of the rectangle redClockFace cuts out of a full 95 x 121 face.
    add("RedClock", QSize(80, 81), [] { return redClockFace(); });
    // The words may use only letters that the glyph table in faces.cpp holds, since others are
    // left blank.
    add("HoldInscription", QSize(21, 6),
        [] { return inscription("HOLD", QColor(0x1c, 0x1e, 0x22)); });
    add("DropInscription", QSize(21, 6),
        [] { return inscription("DROP", QColor(0xa0, 0x10, 0x0c)); });
    return pictures;
}

} // namespace artgen
