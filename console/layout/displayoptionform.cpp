/*
 * Creates the controls of the display-options window, connects them to their handlers and lays out
 * the lines-shown boxes for 10 or 20 lines. The constructor runs buildDesign, connectEvents and
 * Form_Load in that order, since connecting and placing need existing controls. The design, the
 * load and the later relayout share lineCheckLeft and lineCheckTop, so their positions agree.
 * Measures are in twips. Closing the window runs ExitCommand_Click and refuses the close itself,
 * which keeps the controls and their values.
 */
#include "console/layout/displayoptionform.h"

#include "console/shell/cuebird.h"

#include "console/forms/twips.h"

#include "common/trace.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPalette>

namespace {

// The window is dark blue with white captions in bold 8.25-point MS Sans Serif.
const QColor Background(0, 0, 128);

// Returns a new value on each call, so buildDesign can underline its copy for the two headings
// without touching other controls.
FontSpec captionFont()
{
    FontSpec f;
    f.name = QStringLiteral("MS Sans Serif");
    f.size = 8.25f;
    f.bold = true;
    return f;
}

// Gives a new control its container, place, font and colours and returns it in its own type, ready
// to be stored. A null container leaves it directly on the window. The background is always the
// window's dark blue, so white fields set theirs again after the call.
template <class T>
T *styled(T *c, Control *container, double left, double top, double width, double height,
          const QColor &fore = Qt::white)
{
    if (container)
        c->setContainer(container);
    c->move(left, top, width, height);
    c->setFont(captionFont());
    c->setBackColor(Background);
    c->setForeColor(fore);
    return c;
}

// Lines-shown box k stands in the frame's left column for lines 1-5 and 11-15, in the right
// column for 6-10 and 16-20, five to a column, 320 twips apart.
double lineCheckLeft(int k)
{
    return (k % 10) < 5 ? 250 : 1620;
}

double lineCheckTop(int k)
{
    // r is the row, 1 to 5 for the first ten boxes and 6 to 10 for the next ten. k = 7 gives row 3
    // and top 1060; k = 13 gives row 9 and top 2980. The pattern holds up to k = 19, as 20 would
    // land on the place of 10.
    const int r = k < 10 ? (k % 5) + 1 : 6 + ((k - 10) % 5);
    return 100 + 320 * r;
}

} // namespace

// The form has no Qt parent, so its owner must delete it. The main window is held by reference and
// has to outlive it.
DisplayOptionForm::DisplayOptionForm(Cuebird &main) : Form(nullptr), m_main(main)
{
    setObjectName(QStringLiteral("DisplayOptionForm"));
    setWindowTitle(QStringLiteral("Display Options"));
    // A hidden store, and an editor beside the main window: it never keeps the program alive.
    setAttribute(Qt::WA_QuitOnClose, false);
    QPalette palette = clientArea()->palette();
    palette.setColor(QPalette::Window, Background);
    clientArea()->setPalette(palette);
    buildDesign();
    // Connected after buildDesign has set the starting values, so setValue(1) on the line and
    // hybrid boxes cannot run handlers that act on the main window during construction.
    connectEvents();
    Form_Load();
}

DisplayOptionForm::~DisplayOptionForm() = default;

ConsoleState &DisplayOptionForm::state()
{
    return m_main.state();
}

void DisplayOptionForm::buildDesign()
{
    const QColor highlightText = QApplication::palette().color(QPalette::HighlightedText);

    Label1 = styled(new Label(this, QStringLiteral("Label1")), nullptr, 3840, 165, 1455, 255);
    Label1->setCaption(QStringLiteral("     Studio Group"));
    MessageGroupSelector = styled(new ComboBox(this, QStringLiteral("MessageGroupSelector")),
                                  nullptr, 5280, 120, 1815, 315, Qt::black);
    MessageGroupSelector->setBackColor(Qt::white);

    DisplayPhoneLineFrame = styled(new Frame(this, QStringLiteral("DisplayPhoneLineFrame")),
                                   nullptr, 240, 240, 2895, 2295);
    DisplayPhoneLineFrame->setCaption(QStringLiteral("Displayed Phone Lines"));
    // The boxes stand on the window in the design; the load puts them into the frame.
    for (int k = 0; k < 10; ++k) {
        // The added 240 is the frame's own left and top, which turns a place in the frame into one
        // on the window. Box 0 stands at 490, 660 here, the same spot as 250, 420 inside the
        // frame.
        auto *box = styled(new CheckBox(this, QStringLiteral("LineCheck"), k), nullptr,
                           240 + lineCheckLeft(k), 240 + lineCheckTop(k), k == 9 ? 975 : 855, 255);
        box->setCaption(QStringLiteral("Line %1").arg(k + 1));
        box->setValue(1);
        LineCheck.addDesign(k, box);
    }

    auto *hybrid1 = styled(new CheckBox(this, QStringLiteral("KappaCheck"), 0), nullptr, 1215, 2760,
                           1065, 255, highlightText);
    hybrid1->setCaption(QStringLiteral("Hybrid 1"));
    hybrid1->setValue(1);
    KappaCheck.addDesign(0, hybrid1);
    auto *hybrid2 = styled(new CheckBox(this, QStringLiteral("KappaCheck"), 1), nullptr, 1200, 3120,
                           1065, 255, highlightText);
    hybrid2->setCaption(QStringLiteral("Hybrid 2"));
    hybrid2->setValue(1);
    KappaCheck.addDesign(1, hybrid2);

    // This top, those of the hybrid boxes and the frame's height of 2295 are repeated in
    // RedefineDisplaySreen for ten lines, so change them in both places.
    List1 = styled(new ListBox(this, QStringLiteral("List1")), nullptr, 720, 3720, 2175, 1425,
                   Qt::black);
    List1->setBackColor(Qt::white);

    DisplayInfo =
        styled(new Frame(this, QStringLiteral("DisplayInfo")), nullptr, 3690, 480, 3735, 5250);
    DisplayInfo->setCaption(QStringLiteral("Displayed Information"));
    FontSpec underlined = captionFont();
    underlined.underline = true;
    Label3 = styled(new Label(this, QStringLiteral("Label3")), DisplayInfo, 480, 240, 1575, 255);
    Label3->setCaption(QStringLiteral("Field Name"));
    Label4 = styled(new Label(this, QStringLiteral("Label4")), DisplayInfo, 2280, 240, 1095, 255);
    Label4->setCaption(QStringLiteral("Field Width"));
    for (Label *l : {Label3, Label4}) {
        l->setFont(underlined);
        l->setAlignment(TextAlign::Center);
    }

    // The position in this list is the column number shared by CheckItem, WidthText and the main
    // window's labels. Column 12 is the one UserRename_Click retitles, so a title inserted earlier
    // would shift these meanings.
    const char *columns[] = {"Line #", "Status",   "Time",     "Caller Name",  "Street Address",
                             "City",   "State",    "Zip Code", "Phone Number", "Station",
                             "Gender", "Comments", "User"};
    auto *lineNumber = styled(new CheckBox(this, QStringLiteral("CheckItem"), 0), DisplayInfo, 510,
                              480, 1575, 255);
    lineNumber->setCaption(QString::fromLatin1(columns[0]));
    CheckItem.addDesign(0, lineNumber);
    for (int k = 1; k <= 12; ++k) {
        // Box 0 lies inside DisplayInfo, but these stand on the window, so their places include
        // the frame's 3690, 480. Box 1 at top 1320 lines up with its width field, at 840 inside
        // the frame.
        auto *box = styled(new CheckBox(this, QStringLiteral("CheckItem"), k), nullptr,
                           k == 12 ? 4215 : 4200, 960 + 360 * k, k == 12 ? 1560 : 1575, 255,
                           k == 12 ? highlightText : QColor(Qt::white));
        box->setCaption(QString::fromLatin1(columns[k]));
        CheckItem.addDesign(k, box);
    }
    for (int k = 0; k <= 12; ++k) {
        auto *width = styled(new TextBox(this, QStringLiteral("WidthText"), k), DisplayInfo,
                             k == 12 ? 2385 : 2400, 480 + 360 * k, 855, 285, Qt::black);
        width->setBackColor(Qt::white);
        WidthText.addDesign(k, width);
    }
    // The line number and status columns are always shown.
    for (int k = 0; k <= 1; ++k) {
        CheckItem(k)->setEnabled(false);
        WidthText(k)->setEnabled(false);
    }

    UserRename = styled(new CommandButton(this, QStringLiteral("UserRename")), nullptr, 3840, 5250,
                        300, 285, Qt::black);
    UserRename->setCaption(QStringLiteral("&R"));
    ExitCommand = styled(new CommandButton(this, QStringLiteral("ExitCommand")), nullptr, 3405,
                         5805, 1215, 495, Qt::black);
    ExitCommand->setCaption(QStringLiteral("E&xit"));

    // Inner area 7875 x 6375 twips.
    setFormSize(7875 + twips::FrameWidth, 6375 + twips::FrameHeight);
}

void DisplayOptionForm::connectEvents()
{
    for (int k : CheckItem.indexes()) {
        // k is captured by value, so each connection keeps its own column number. CheckItem and
        // WidthText both hold indexes 0 to 12, which lets one loop serve both.
        connect(CheckItem(k), &Control::click, this, [this, k] { CheckItem_Click(k); });
        connect(WidthText(k), &TextBox::lostFocus, this, [this, k] { WidthText_LostFocus(k); });
    }
    for (int k : KappaCheck.indexes())
        connect(KappaCheck(k), &Control::click, this, [this, k] { KappaCheck_Click(k); });
    for (int k : LineCheck.indexes())
        connectLineCheck(k);
    connect(List1, &Control::mouseDown, this, &DisplayOptionForm::List1_MouseDown);
    connect(List1, &Control::mouseMove, this, &DisplayOptionForm::List1_MouseMove);
    connect(List1, &Control::mouseUp, this, &DisplayOptionForm::List1_MouseUp);
    connect(UserRename, &Control::click, this, &DisplayOptionForm::UserRename_Click);
    connect(ExitCommand, &Control::click, this, &DisplayOptionForm::ExitCommand_Click);
}

// Call it once for each box made later; a second call would run the handler twice per click.
void DisplayOptionForm::connectLineCheck(int i)
{
    connect(LineCheck(i), &Control::click, this, [this, i] { LineCheck_Click(i); });
}

void DisplayOptionForm::Form_Load()
{
    RunTraced("DisplayOptionForm_Form_Load", [&] {
        for (int k = 0; k < 10; ++k) {
            CheckBox *box = LineCheck(k);
            // The container comes first because the left and top that follow are counted from the
            // frame.
            box->setContainer(DisplayPhoneLineFrame);
            box->setLeft(lineCheckLeft(k));
            box->setTop(lineCheckTop(k));
        }
    });
}

// Chooses the layout from the number of boxes present and creates none, so boxes from 10 up must
// already be in LineCheck. The first branch relies on all ten design boxes.
void DisplayOptionForm::RedefineDisplaySreen()
{
    RunTraced("DisplayOptionForm_RedefineDisplaySreen", [&] {
        const int n = LineCheck.count();
        if (n <= 10) {
            List1->setTop(3720);
            KappaCheck(0)->setTop(2760);
            KappaCheck(1)->setTop(3120);
            DisplayPhoneLineFrame->setHeight(2295);
            for (int k = 0; k < 10; ++k) {
                CheckBox *box = LineCheck(k);
                box->setContainer(DisplayPhoneLineFrame);
                box->setLeft(lineCheckLeft(k));
                box->setTop(lineCheckTop(k));
            }
            return;
        }
        // The frame now ends at 240 + 3700 = 3940, so the hybrid boxes at 4100 and 4400 and the
        // list at 4800 follow below it without overlapping.
        List1->setTop(4800);
        KappaCheck(0)->setTop(4100);
        KappaCheck(1)->setTop(4400);
        DisplayPhoneLineFrame->setHeight(3700);
        // The first ten boxes keep their places, which are the same in both layouts.
        for (int k = 10; k < n; ++k) {
            CheckBox *box = LineCheck(k);
            box->setContainer(DisplayPhoneLineFrame);
            box->setLeft(lineCheckLeft(k));
            box->setTop(lineCheckTop(k));
            box->setCaption(QStringLiteral("Line %1").arg(k + 1));
            box->setWidth(1000);
            box->setVisible(true);
        }
    });
}

void DisplayOptionForm::closeEvent(QCloseEvent *e)
{
    // Form_Unload: the window is never unloaded.
    ExitCommand_Click();
    // An ignored close event stops Qt from closing the window, so what becomes of it is left to
    // ExitCommand_Click.
    e->ignore();
}
