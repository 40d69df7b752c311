// The state text of a row and its column marks.
#include "console/shell/cuebird.h"

#include "common/trace.h"
#include "console/lines/rowaccess.h"

namespace {

// A letter without a case, '\0' of an emptied row included, gives an empty text, which wipes the
// caption left from the state before.
QString statusText(char letter)
{
    switch (letter) {
    case 'N':
    case 'C':
        return QStringLiteral("On Air");
    case 'S':
        return QStringLiteral("Ready");
    case 'H':
        return QStringLiteral("Held");
    case 'B':
        return QStringLiteral("Set Busy");
    case 'L':
    case 'K':
        return QStringLiteral("Locked");
    default:
        return QString();
    }
}

} // namespace

// Reads the stored letter, so the row's LineStatusChar must be updated first. An index outside the
// array throws inside the traced body.
void Cuebird::SetStatusText(int Index)
{
    RunTraced("Cuebird_SetStatusText", [&] {
        const char letter = rowOf(m_state.LineStatusChar, Index);
        LineStatus(Index)->setCaption(statusText(letter));
    });
}

// Set the row's band picture before calling this, since the marks' colour is read from it.
void Cuebird::DrawMark(int Index)
{
    RunTraced("Cuebird_DrawMark", [&] {
        // Marks are loaded as rows need them, 13 per row, and never unloaded.
        const int count = MyMark.count();
        const int needed = m_state.NumLines * 13;
        // Because marks are never unloaded, the count is also the next free index. With 2 lines,
        // 26 marks are needed, and marks 13 to 25 go to band 1.
        for (int n = count; n < needed; ++n) {
            ImageControl *mark = MyMark.load(n);
            PictureBox *band = DataRow(n / 13);
            mark->setContainer(band);
            // A provisional place: the loop at the end positions only the marks of row `Index`, so
            // those of other rows wait here for their own call.
            mark->setLeft(10000 * scaleX());
            mark->setTop(band->height() - 65 * scaleY());
        }

        // The marks take the colour of the band: the band holds one holder's very picture.
        PictureBox *band = DataRow(Index);
        // White also serves a band whose picture matches none of the three holders.
        ImageControl *markHolder = MarkWhite;
        if (band->picture() == DataRowWhite->picture())
            markHolder = MarkWhite;
        else if (band->picture() == DataRowRed->picture())
            markHolder = MarkRed;
        else if (band->picture() == DataRowGreen->picture())
            markHolder = MarkGreen;

        for (int k = 0; k < 13; ++k) {
            // Mark 3 of row 2 is 2 * 13 + 3 = 29, the same numbering by which the loading loop
            // chose its band.
            ImageControl *mark = MyMark(Index * 13 + k);
            // A column without a positive left edge gets no mark; a later call shows it again once
            // the edge is positive.
            const qint16 p = m_state.ColumnLeft[std::size_t(k)];
            if (p <= 0) {
                mark->setVisible(false);
                continue;
            }
            if (mark->picture() != markHolder->picture())
                mark->setPicture(markHolder->picture());
            mark->setLeft(p);
            mark->setVisible(true);
            mark->setTop(band->height() - 70 * scaleY());
            mark->zOrder(0);
        }
    });
}
