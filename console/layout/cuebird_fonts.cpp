// The console font: one face and size for the captions, the rows, the message line, the
// sender name and the clock texts.
#include "console/forms/menuitem.h"
#include "console/shell/cuebird.h"

#include "common/trace.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/prompter.h"

#include <QFontInfo>

#include <functional>

namespace {

// One control's four assignments, each on its own: a control that refuses one costs only
// that assignment.
void giveFont(Control *c, const QString &name, bool bold, int size, bool italic)
{
    const std::function<void()> steps[] = {
        [&] { c->setFontName(name); },
        [&] { c->setFontBold(bold); },
        [&] {
            // The clocks' one point larger is a 16-bit sum.
            if (size > 32767)
                throw PlatformError(ErrorCode::Generic, QStringLiteral("Overflow"));
            c->setFontSize(float(size));
        },
        [&] { c->setFontItalic(italic); },
    };
    for (const auto &step : steps)
        RunTraced("Cuebird_FontChange", step);
}

// An element of a control array; a missing one fails each of its four assignments.
template <class T>
void giveFontTo(const ControlArray<T> &array, int index, const QString &name, bool bold, int size,
                bool italic)
{
    if (T *c = array.get(index)) {
        giveFont(c, name, bold, size, italic);
        return;
    }
    for (int assignment = 0; assignment < 4; ++assignment)
        RunTraced("Cuebird_FontChange", [&] { array(index); });
}

} // namespace

void Cuebird::FontChange(const QString &Name, bool Bold, qint16 Size, bool Italic)
{
    const int size = Size;
    const int oneLarger = Size + 1;
    for (int c = 0; c <= 12; ++c)
        giveFontTo(CaptionLabel, c, Name, Bold, size, Italic);
    // Every row, shown or not, in its column order; the rows' texts are always bold.
    const ControlArray<Label> *rowLabels[] = {
        &LineBand,        &LineCity,    &LineComments, &LineName,   &LineNumb,
        &LinePhoneNumber, &LineState,   &LineStation,  &LineStatus, &LineStreetAdd,
        &LineTime,        &LineZipCode, &LineUser,
    };
    for (int i = 0; i < m_state.NumLines; ++i)
        for (const ControlArray<Label> *labels : rowLabels)
            giveFontTo(*labels, i, Name, true, size, Italic);
    giveFont(Label9, Name, Bold, size, Italic);
    giveFont(Label10, Name, Bold, size, Italic);
    giveFont(Text1, Name, true, size, Italic);
    giveFont(CountDownTime, Name, true, oneLarger, Italic);
    giveFont(Label1, Name, Bold, size, Italic);
    giveFont(RealTime, Name, true, oneLarger, Italic);
    giveFont(StatusText, Name, true, size, Italic);
}

void Cuebird::FontMenuItem_Click()
{
    RunTraced("Cuebird_FontMenuItem_Click", [&] {
        // The dialog starts from the message line, the console's font of record.
        const FontSpec current = Text1->font();
        const QFont initial = current.toQFont();
        const std::optional<QFont> chosen = Prompter::instance().font(this, initial);
        // A cancelled dialog changes nothing.
        if (!chosen)
            return;
        FontSpec picked = FontSpec::fromQFont(*chosen);
        // The dialog lists the faces the machine has: a face it draws through another (the
        // design's "Arial") comes back under that other's name. A font accepted as it was
        // offered keeps the name the console knows it by.
        const bool sameFamily =
            picked.name.compare(QFontInfo(initial).family(), Qt::CaseInsensitive) == 0 ||
            picked.name.compare(current.name, Qt::CaseInsensitive) == 0;
        if (sameFamily && picked.bold == current.bold && picked.italic == current.italic &&
            toInt16(picked.size) == toInt16(current.size))
            picked.name = current.name;
        const std::optional<qint16> size = toInt16(picked.size);
        if (!size)
            throw PlatformError(ErrorCode::Generic, QStringLiteral("Overflow"));
        FontChange(picked.name, picked.bold, *size, picked.italic);
    });
}
