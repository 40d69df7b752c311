// The screen rebuild: brings the main window in line with the studio's line count, the shown
// lines and the shown columns. Its stages run in a fixed order: the per-line arrays and row
// controls, the shown rows, the frame for a changed line count, the clocks of the larger
// screens, the skin, the layout and the close. The layouts and the close are in
// cuebird_rebuild_layouts.cpp and cuebird_rebuild_close.cpp.
#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"
#include "console/layout/skinfiles.h"
#include "console/layout/standby.h"
#include "console/shell/cuebird.h"

#include "common/trace.h"
#include "platform/errors.h"
#include "platform/eventwait.h"
#include "platform/numbers.h"
#include "platform/pathcase.h"

#include <QImage>

#include <exception>

namespace {

// A second failure to remove one of a row's marks: the rebuild does not trace it but passes it
// to its caller.
class MarkRemovalFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

qint16 wholeTwips(double value)
{
    const std::optional<qint16> v = toInt16(value);
    if (!v)
        throw PlatformError(ErrorCode::Generic, QStringLiteral("Overflow"));
    return *v;
}

} // namespace

Standby &Cuebird::standby()
{
    if (!m_standby) {
        m_standby = new Standby;
        // A window of its own, not a child: hiding the main window must leave it up.
        Standby *made = m_standby;
        connect(this, &QObject::destroyed, made, [made] { delete made; });
    }
    return *m_standby;
}

// The rows the window has: the design's ten always, the studio's lines up to twenty.
int Cuebird::rowLimit() const
{
    return qBound(10, int(m_state.NumLines), 20);
}

void Cuebird::RedefineScreen()
{
    // A rebuild asked for while one runs (from an event served in the Standby pause) runs once
    // after it, never nested inside it.
    if (m_rebuilding) {
        m_rebuildAgain = true;
        return;
    }
    m_rebuilding = true;
    std::exception_ptr passedUp;
    do {
        m_rebuildAgain = false;
        try {
            rebuildScreen();
        } catch (...) {
            passedUp = std::current_exception();
            break;
        }
    } while (m_rebuildAgain);
    m_rebuilding = false;
    if (passedUp)
        std::rethrow_exception(passedUp);
}

void Cuebird::rebuildScreen()
{
    ConsoleState &s = m_state;
    s.StandbyShown = false;
    try {
        // Stage 1: per-line arrays and row controls.
        rebuildRows();
        // Stage 2: the shown rows.
        RefreshVisibleRows();
        // Stage 3: the root size for them, and the frame for a changed line count.
        s.RootHeight = GetRootHeigt().value_or(0);
        s.RootWidth = GetRootWidth().value_or(0);
        if (s.NumLines != s.OldRowCount && s.VisibleRows != s.OldRowCount)
            putUpStandby(false);
        // Stage 4: the digital clock is not offered with more than ten rows.
        if (s.VisibleRows > 10) {
            if (DigiClock->isChecked()) {
                EventClockMenu->setEnabled(true);
                TimeClockMenuItem->setEnabled(true);
            }
            DigiClock->setChecked(false);
            picRealTimeClock->setVisible(TimeClockMenuItem->isChecked());
            picShowTimeClock->setVisible(EventClockMenu->isChecked());
            CountDownTime2->setVisible(false);
            StatusText2->setVisible(false);
            RealTime2->setVisible(false);
        }
        // Stage 5: the skin by screen variant.
        const skins::Transition change = skins::transitionOf(s.LaidOutRows, s.VisibleRows);
        switch (change.reload) {
        case skins::Reload::Unchanged:
            earlyEnd();
            break;
        case skins::Reload::Full:
        case skins::Reload::Lower:
            putUpStandby(true);
            loadSkins(s.VisibleRows, change.reload == skins::Reload::Lower);
            if (change.reload == skins::Reload::Full)
                s.SkinChanged = change.skinChanged;
            [[fallthrough]];
        case skins::Reload::Outside:
            // Stage 6: the layout for the row count, then stage 7: the close.
            if (s.VisibleRows < 11) {
                tenRowLayout();
            } else {
                twentyRowLayout();
                placeMessageLine();
            }
            closeRebuild(change.reload != skins::Reload::Outside);
            break;
        }
    } catch (const MarkRemovalFailed &) {
        endStandby();
        throw;
    } catch (const std::exception &failure) {
        TraceError("Cuebird_RedefineScreen", QString::fromLocal8Bit(failure.what()));
    }
    // Every way out leaves the main window shown once the rebuild has hidden it.
    endStandby();
}

// ---- Stage 1

void Cuebird::rebuildRows()
{
    ConsoleState &s = m_state;
    s.resizeLineArrays(s.NumLines);
    // Row places of the screen in force, also for places its layout has not filled yet (the
    // design's rows, rows just made): the shown-row pass stacks by them before the layout runs.
    const int firstTop = skins::variantOf(s.LaidOutRows) == skins::Variant::Ten ? 440 : 395;
    for (int j = 0; j < s.RowTop.size(); ++j)
        s.RowTop[j] = qint16(firstTop + 315 * j);
    s.SkinChanged = false;
    s.EntryHeight = wholeTwips(formHeight());
    s.EntryWidth = wholeTwips(formWidth());
    s.EntryWindowState = qint16(formState());
    s.StandbyShown = false;
    s.OldRowCount = qint16(DataRow.count());

    const int rows = rowLimit();
    for (int i = s.OldRowCount; i < rows; ++i)
        createRow(i);
    for (int i = rows; i < s.OldRowCount; ++i)
        destroyRow(i);

    // Fewer than ten lines: the design's rows past the studio's lines stay, hidden.
    for (int i = qMax(0, int(s.NumLines)); i < 10; ++i) {
        OnKappa1(i)->setVisible(false);
        OnKappa2(i)->setVisible(false);
        CIcon1(i)->setVisible(false);
        CIcon2(i)->setVisible(false);
        DataRow(i)->setVisible(false);
    }
    // Nothing may go on addressing a band that went.
    const int lastLine = qMax(1, qMin(rows, int(s.NumLines))) - 1;
    if (s.LastShownLine > lastLine || s.LastShownLine < 0)
        s.LastShownLine = qint16(lastLine);
}

namespace {

// The row labels in the order the rebuild creates, shows and removes them, with the column
// check box of each (-1: always shown).
struct RowLabel {
    ControlArray<Label> CuebirdDesign::*array;
    int checkItem;
};
const RowLabel RowLabels[] = {
    {&CuebirdDesign::LineBand, 10},     {&CuebirdDesign::LineCity, 5},
    {&CuebirdDesign::LineComments, 11}, {&CuebirdDesign::LineName, 3},
    {&CuebirdDesign::LineNumb, -1},     {&CuebirdDesign::LinePhoneNumber, 8},
    {&CuebirdDesign::LineState, 6},     {&CuebirdDesign::LineStation, 9},
    {&CuebirdDesign::LineStatus, -1},   {&CuebirdDesign::LineStreetAdd, 4},
    {&CuebirdDesign::LineTime, 2},      {&CuebirdDesign::LineZipCode, 7},
    {&CuebirdDesign::LineUser, 12},
};

} // namespace

void Cuebird::createRow(int i)
{
    DataRow.load(i);
    DataRowImage.load(i);
    for (ControlArray<Label> *labels :
         {&LineBand, &LineCity, &LineComments, &LineName, &LineNumb, &LinePhoneNumber, &LineState,
          &LineStation, &LineStatus, &LineStreetAdd, &LineTime, &LineZipCode, &LineUser})
        labels->load(i);
    OnKappa1.load(i);
    OnKappa2.load(i);
    CIcon1.load(i);
    CIcon2.load(i);

    DisplayOptionForm &options = displayOptionForm();
    if (options.LineCheck(i)->value() == 1) {
        OnKappa1(i)->setVisible(true);
        OnKappa2(i)->setVisible(true);
        DataRow(i)->setVisible(true);
        DataRowImage(i)->setVisible(true);
    } else {
        OnKappa1(i)->setVisible(false);
        OnKappa2(i)->setVisible(false);
        CIcon1(i)->setVisible(false);
        CIcon2(i)->setVisible(false);
        DataRow(i)->setVisible(false);
    }
    for (const RowLabel &l : RowLabels) {
        const bool shown = l.checkItem < 0 || options.CheckItem(l.checkItem)->value() == 1;
        (this->*l.array)(i)->setVisible(shown);
    }

    PictureBox *band = DataRow(i);
    band->setContainer(ScreenTop);
    DataRowImage(i)->setContainer(band);
    DataRowImage(i)->setVisible(true);
    DataRowImage(i)->zOrder(1);
    for (const RowLabel &l : RowLabels)
        (this->*l.array)(i)->setContainer(band);
    OnKappa1(i)->setContainer(ScreenTop);
    OnKappa2(i)->setContainer(ScreenTop);
    connectRowEvents(i);
}

void Cuebird::destroyRow(int i)
{
    for (const RowLabel &l : RowLabels)
        (this->*l.array).unload(i);
    OnKappa1.unload(i);
    OnKappa2.unload(i);
    CIcon1.unload(i);
    CIcon2.unload(i);
    DataRowImage.unload(i);
    for (int k = 0; k < 13; ++k) {
        const int mark = 13 * i + k;
        if (!MyMark.exists(mark))
            continue;
        try {
            MyMark.unload(mark);
        } catch (const std::exception &) {
            try {
                MyMark.unload(mark);
            } catch (const std::exception &again) {
                throw MarkRemovalFailed(again.what());
            }
        }
    }
    DataRow.unload(i);
}

// ---- The Standby frame

void Cuebird::putUpStandby(bool letEventsPass)
{
    ConsoleState &s = m_state;
    if (formState() != Form::Normal)
        setFormState(Form::Normal);
    hide();
    standby().showOver(*this);
    if (letEventsPass)
        letEventsRun();
    s.StandbyShown = true;
    SetToRoot(0);
    resizer().setOn(false);
    SetPictureAutoOn();
}

void Cuebird::showAfterStandby()
{
    show();
    standby().hide();
}

void Cuebird::endStandby()
{
    if (m_state.StandbyShown || (m_standby && m_standby->isVisible()))
        showAfterStandby();
}

// ---- Stage 5: skins

namespace {

// A skin that cannot be read: a plain picture of the size the artwork generator draws it at.
Picture plainSkin(const QString &fileName)
{
    QSize size = skins::generatedSize(fileName);
    if (size.isEmpty())
        size = QSize(620, 200);
    QImage plain(size, QImage::Format_RGB32);
    plain.fill(QColor(0x60, 0x63, 0x67));
    return Picture::fromImage(plain);
}

} // namespace

ImageControl *Cuebird::loadSkin(ImageControl *holder, const QString &fileName)
{
    // The Artwork folder below the start directory, its name and the file's matched without
    // regard to case.
    const QString path =
        findPathIgnoringCase(m_state.StartDirectory + QStringLiteral("/Artwork/") + fileName);
    try {
        holder->setPicture(Picture::load(path));
    } catch (const PlatformError &failure) {
        TraceError("Cuebird_RedefineScreen",
                   QStringLiteral("Skin %1 could not be read (%2); a plain picture stands in")
                       .arg(fileName, failure.description()));
        holder->setPicture(plainSkin(fileName));
    }
    return holder;
}

void Cuebird::loadSkins(int rows, bool lowerOnly)
{
    const skins::SkinSet set = skins::skinSetFor(rows);
    if (lowerOnly) {
        loadSkin(BlackScreenBottom, set.blackBottom);
        loadSkin(GreyScreenBottom, set.greyBottom);
        ScreenBottom->setPicture(GreyScreenOption->isChecked() ? GreyScreenBottom->picture()
                                                               : BlackScreenBottom->picture());
        placeLowerPanel();
        return;
    }
    if (skins::variantOf(rows) == skins::Variant::Ten) {
        loadSkin(BlackScreenTop, set.blackTop);
        loadSkin(BlackScreenBottom, set.blackBottom);
        loadSkin(GreyScreenTop, set.greyTop);
        loadSkin(GreyScreenBottom, set.greyBottom);
    } else {
        loadSkin(BlackScreenBottom, set.blackBottom);
        loadSkin(GreyScreenBottom, set.greyBottom);
        loadSkin(BlackScreenTop, set.blackTop);
        loadSkin(GreyScreenTop, set.greyTop);
    }
    if (GreyScreenOption->isChecked()) {
        ScreenTop->setPicture(GreyScreenTop->picture());
        ScreenBottom->setPicture(GreyScreenBottom->picture());
    } else {
        ScreenTop->setPicture(BlackScreenTop->picture());
        ScreenBottom->setPicture(BlackScreenBottom->picture());
    }
    ScreenTopImage->zOrder(1);
    ScreenBottomImage->zOrder(1);
    placeLowerPanel();
}

// The lower panel overlaps the last shown band by ten twips.
void Cuebird::placeLowerPanel()
{
    const PictureBox *last = DataRow(m_state.LastShownLine);
    ScreenBottom->setTop(last->top() + last->height() - 10);
}

// "&Grey Screen": the other finish, at once, from the pictures loaded for the screen in force.
void Cuebird::GreyScreenOption_Click()
{
    RunTraced("Cuebird_GreyScreenOption_Click", [&] {
        const bool grey = !GreyScreenOption->isChecked();
        GreyScreenOption->setChecked(grey);
        ScreenTop->setPicture(grey ? GreyScreenTop->picture() : BlackScreenTop->picture());
        ScreenBottom->setPicture(grey ? GreyScreenBottom->picture() : BlackScreenBottom->picture());
        LowCover->setPicture(grey ? LowCoverGrey->picture() : LowCoverMetal->picture());
    });
}

// ---- E: the early end, when the screen's variant (and on the larger screens its count) stays

void Cuebird::earlyEnd()
{
    ConsoleState &s = m_state;
    s.LaidOutRows = s.VisibleRows;
    SetEnabledDisabled();
    if (s.StandbyShown)
        showAfterStandby();
    if (!s.SavedSizeApplied) {
        applySavedSize();
        SetEnabledDisabled();
    } else {
        const bool near = qAbs(formHeight() - s.EntryHeight) <= 20 &&
                          qAbs(formWidth() - s.EntryWidth) <= 20 &&
                          formState() == s.EntryWindowState;
        if (!near) {
            SetPictureAutoOff();
            resizer().setOn(true);
            if (formState() == Form::Normal && (qAbs(formHeight() - s.EntryHeight) > 50 ||
                                                qAbs(formWidth() - s.EntryWidth) > 50)) {
                setFormHeight(s.EntryHeight);
                setFormWidth(s.EntryWidth);
            }
            setFormState(s.EntryWindowState);
            SetEnabledDisabled();
        } else if (!resizer().isOn()) {
            // A frame put up for a changed line count ends with the resizer on again, also
            // when the window came back to within a few twips of its size.
            SetPictureAutoOff();
            resizer().setOn(true);
        }
    }
    CheckTopSize();
    s.KeepWindowSize = false;
}

// The size and state saved in the settings record, once per run. The saved height is the
// window's without the menu bar.
void Cuebird::applySavedSize()
{
    ConsoleState &s = m_state;
    if (!resizer().isOn()) {
        resizer().setOn(true);
        SetPictureAutoOff();
    }
    if (s.SavedWindowState == 0) {
        if (!s.KeepWindowSize) {
            const double height = qMin(32767, s.SavedFormHeight + (Options->isVisible() ? 285 : 0));
            if (s.SavedFormHeight > 0 && qAbs(formHeight() - height) > 50)
                setFormHeight(height);
            if (s.SavedFormWidth > 0 && qAbs(formWidth() - s.SavedFormWidth) > 50)
                setFormWidth(s.SavedFormWidth);
        }
    } else {
        setFormState(s.SavedWindowState);
    }
    s.SavedSizeApplied = true;
}
