/*
 * Composes and sends flash messages, and keeps a hot list of ready-made texts that can be copied
 * into the message box. The window is built once with its controls unplaced; RedefineFlashMess
 * then lays it out for the number of rows the main window shows. Form_Load takes the sender name,
 * the newest message and the remembered hot list from the main window's state. A send goes through
 * the main window, which echoes the message and puts it on the links. The sender name governs how
 * much text the box may hold, so each change of it refits the box. An empty m_hotList means that
 * no hot list is open.
 */
#include "console/data/flashmessa.h"

#include "console/clocks/keypress.h"
#include "console/data/flashmessage.h"
#include "console/data/hotlist.h"
#include "console/shell/cuebird.h"
#include "console/shell/hotlistpath.h"

#include "common/cp1252.h"
#include "common/trace.h"
#include "common/trimblanks.h"
#include "platform/errors.h"
#include "platform/prompter.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>

namespace {

constexpr int Escape = 27;

// Key preview: the window sees every key typed into its controls before they do.
class KeyPreview : public QObject {
public:
    KeyPreview(FlashMessA *form) : QObject(form), m_form(form) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only key presses are looked at, and only those keyAscii gives a code for; everything
        // else goes on to the control untouched.
        if (event->type() == QEvent::KeyPress) {
            if (const std::optional<int> code = keyAscii(static_cast<QKeyEvent *>(event))) {
                int key = *code;
                m_form->Form_KeyPress(key);
                // Form_KeyPress sets the code to 0 to say the key is used up. Returning true then
                // keeps it from the control that has the focus.
                if (key == 0)
                    return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    FlashMessA *m_form;
};

// A control's top left corner, in the units Control::move takes.
struct Place {
    double left, top;
};

// The two layouts: standard (up to 10 rows shown) and wide.
struct Layout {
    // Both tables below fill this by position, so a field added or moved here must be added or
    // moved in Standard and Wide too.
    double width, height;
    double text1Width, text1Height; // a height of 0: the message line's
    Place label4, text2, clear, send, urgent, cancel, label3, list;
    double listWidth;
    Place add, update, remove, label2, browse, label1;
};

constexpr Layout Standard = {4605,         5820,        4465,         1335,         {120, 30},
                             {1360, 5},    {165, 1755}, {1200, 1755}, {2250, 1755}, {3285, 1755},
                             {150, 2295},  {165, 2505}, 4155,         {165, 4020},  {1515, 4020},
                             {3090, 4020}, {510, 4620}, {465, 4890},  {1380, 4905}};
// The 0 for text1Height makes RedefineFlashMess take the height of the main window's message line.
// The tops given here are those before WideShift is added.
constexpr Layout Wide = {8595,         5350,         8440,         0,
                         {1870, 30},   {3100, 5},    {165, 1100},  {2500, 1100},
                         {4900, 1100}, {7270, 1100}, {2100, 1750}, {165, 2000},
                         8150,         {165, 3570},  {3500, 3570}, {7100, 3570},
                         {2300, 4250}, {2200, 4495}, {3100, 4500}};

// The sender-name box's height: its frame ends above the message box (top 270).
constexpr double SenderBoxHeight = 255;

// The wide layout's downward shift for 11 to 20 rows shown.
constexpr double WideShift[10] = {1960, 1650, 1350, 1030, 700, 370, 40, 0, 170, 0};

FontSpec fontOf(const char *name, float size, bool bold, bool underline = false)
{
    FontSpec f;
    f.name = QString::fromLatin1(name);
    f.size = size;
    f.bold = bold;
    f.underline = underline;
    return f;
}

void place(Control *c, const Place &p)
{
    c->setLeft(p.left);
    c->setTop(p.top);
}

} // namespace

FlashMessA::FlashMessA(Cuebird &main)
    : Form(&main), m_main(main), m_backColor(ColourWhite), m_foreColor(ColourWindowText)
{
    setObjectName(QStringLiteral("FlashMessA"));
    setWindowTitle(QStringLiteral("Flash Message"));
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_QuitOnClose, false);
    // This creates every control, so it must come before the connections and filters below, which
    // use the pointers it sets.
    buildDesign();

    connect(FlashSend, &Control::click, this, &FlashMessA::FlashSend_Click);
    connect(SendUrgent, &Control::click, this, &FlashMessA::SendUrgent_Click);
    connect(FlashMessClear, &Control::click, this, &FlashMessA::FlashMessClear_Click);
    connect(FlashMessACancel, &Control::click, this, &FlashMessA::FlashMessACancel_Click);
    connect(BrowseButton, &Control::click, this, &FlashMessA::BrowseButton_Click);
    connect(AddCurrent, &Control::click, this, &FlashMessA::AddCurrent_Click);
    connect(UpdateButton, &Control::click, this, &FlashMessA::UpdateButton_Click);
    connect(RemoveCurrent, &Control::click, this, &FlashMessA::RemoveCurrent_Click);
    connect(Text1, &TextBox::inputCut, this, &FlashMessA::TellMessageCut);
    // The room for text depends on the sender name, so the message box gets a new limit whenever
    // the name changes.
    connect(Text2, &Control::change, this, &FlashMessA::FitMessageBox);
    if (auto *list = qobject_cast<QListWidget *>(DBList1->widget()))
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { DBList1_DblClick(); });

    // The filter goes on the widgets that exist at this point, nested ones included. A control
    // created later would need it installed separately, or Escape typed there would not reach
    // Form_KeyPress.
    m_preview = new KeyPreview(this);
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(m_preview);
    // The key handler is empty because this watcher serves for the focus alone; keys reach the
    // window through the preview filter.
    auto *text1Watch = new KeyPressWatcher(Text1->widget(), [](int &) {});
    m_text1Watch = text1Watch;
    text1Watch->setFocus([this](bool gained) {
        if (gained)
            Text1_GotFocus();
        else
            Text1_LostFocus();
    });
    auto *text2Watch = new KeyPressWatcher(Text2->widget(), [](int &) {});
    m_text2Watch = text2Watch;
    text2Watch->setFocus([this](bool gained) {
        if (!gained)
            Text2_LostFocus();
    });
}

FlashMessA::~FlashMessA()
{
    // The boxes lose the focus as they go: nothing of the window may answer that any more.
    delete m_text1Watch;
    delete m_text2Watch;
    // The filter holds a pointer to this window, and the child widgets are destroyed only after
    // this destructor has run. Deleting the filter now takes it off those widgets and off the
    // window's list of children, so it is neither called late nor deleted twice.
    delete m_preview;
}

// Most controls are created at 0, 0 with only their size set; the RedefineFlashMess call at the
// end gives them their places.
void FlashMessA::buildDesign()
{
    setFormSize(Standard.width, Standard.height);
    const FontSpec arial = fontOf("Arial", 8.25f, false);
    const FontSpec underlined = fontOf("Arial", 8.25f, true, true);

    Label4 = new ::Label(this, QStringLiteral("Label4"));
    Label4->move(120, 30, 1215, 225);
    Label4->setCaption(QStringLiteral("Sender Name:"));
    Label4->setFont(fontOf("MS Sans Serif", 8.25f, true));
    Text2 = new TextBox(this, QStringLiteral("Text2"));
    // Framed, and short enough to clear the message box below it.
    Text2->move(1360, 5, 3100, SenderBoxHeight);
    Text2->setBorderStyle(1);
    Text1 = new TextBox(this, QStringLiteral("Text1"), -1, true);
    Text1->move(15, 270, 4465, 1335);
    Text1->setFont(fontOf("MS Sans Serif", 9.75f, true));
    Text1->setBackColor(*PlatformColour(m_backColor));
    Text1->setForeColor(*PlatformColour(m_foreColor));

    // Takes the member pointer by reference and sets it. Without arialFont the button keeps the
    // font it was created with.
    const auto button = [&](CommandButton *&b, const char *name, const char *caption, double w,
                            double h, bool arialFont) {
        b = new CommandButton(this, QString::fromLatin1(name));
        b->move(0, 0, w, h);
        b->setCaption(QString::fromLatin1(caption));
        if (arialFont)
            b->setFont(arial);
    };
    button(FlashMessClear, "FlashMessClear", "C&lear", 1050, 435, true);
    button(FlashSend, "FlashSend", "&Send", 1050, 435, true);
    button(SendUrgent, "SendUrgent", "Send &Urgent", 1050, 435, true);
    button(FlashMessACancel, "FlashMessACancel", "&Cancel", 1050, 435, true);
    Label3 = new ::Label(this, QStringLiteral("Label3"));
    Label3->move(0, 0, 4170, 225);
    Label3->setCaption(QStringLiteral("Message Hot List"));
    Label3->setFont(underlined);
    DBList1 = new ListBox(this, QStringLiteral("DBList1"));
    DBList1->move(0, 0, 4155, 1425);
    DBList1->setBackColor(Qt::white);
    button(AddCurrent, "AddCurrent", "&Add Current", 1215, 435, false);
    button(UpdateButton, "UpdateButton", "&Update Message", 1410, 435, true);
    button(RemoveCurrent, "RemoveCurrent", "Remove", 1230, 435, false);
    Label2 = new ::Label(this, QStringLiteral("Label2"));
    Label2->move(0, 0, 3660, 240);
    Label2->setCaption(QStringLiteral("Hot List Database Name"));
    Label2->setFont(underlined);
    button(BrowseButton, "BrowseButton", "&Browse", 825, 315, true);
    Label1 = new ::Label(this, QStringLiteral("Label1"));
    Label1->move(0, 0, 2925, 285);
    Label1->setFont(arial);
    // The label shows a file path, in which an ampersand must appear as itself and not mark a
    // shortcut letter.
    Label1->setUseMnemonic(false);
    // The labels stand on the window's own face.
    for (::Label *l : {Label1, Label2, Label3, Label4})
        l->setTransparent(true);
    // Available only while a hot list is open.
    SetHotListControlsEnabled(false);

    // Tab types no tab character into the message. Together with Text1_GotFocus, which takes the
    // other controls out of the tab order, it also leaves the focus where it is.
    if (auto *edit = qobject_cast<QPlainTextEdit *>(Text1->widget()))
        edit->setTabChangesFocus(true);
    // The change connection of Text2 does not exist yet, so the first limit is set by hand.
    // SetMessageText relies on there being one.
    FitMessageBox();
    // The controls that move down with a taller message box. The list must be filled before
    // RedefineFlashMess runs, and a new control below the box belongs in it.
    m_below = {BrowseButton, DBList1, FlashMessACancel, FlashSend,  FlashMessClear, Label1,
               Label2,       Label3,  RemoveCurrent,    SendUrgent, UpdateButton,   AddCurrent};
    // The message box first in the tab order.
    setTabOrder(Text1->widget(), Text2->widget());
    RedefineFlashMess();
}

void FlashMessA::Form_Load()
{
    RunTraced("FlashMessA_Form_Load", [&] {
        // The name goes in before the message, because SetMessageText cuts the text to a limit
        // that depends on the name.
        Text2->setText(FromAnsi(m_main.state().FlashSenderName));
        SetMessageText(m_main.Text1->text());
        const QByteArray path = TrimBlanks(m_main.state().HotListPath);
        // A path of three characters or fewer, such as an empty one or a bare drive root, counts
        // as no hot list.
        if (path.size() <= 3)
            return;
        // A remembered hot list opens only when it is there and is one: a missing file is
        // forgotten, anything else is left unopened.
        try {
            HotList::Check(FromAnsi(path));
        } catch (const PlatformError &failure) {
            // Any other failure leaves this load by the rethrow: the remembered path stays in the
            // state, but OpenHotList is not reached.
            if (failure.code() != ErrorCode::FileNotFound)
                throw;
            m_main.state().HotListPath.clear();
            ForgetHotList();
            return;
        }
        OpenHotList(FromAnsi(path));
    });
}

// Can be called again at any time. Sizes and places are set afresh from the table before the shift
// is added, so repeated calls do not push the controls further down.
void FlashMessA::RedefineFlashMess()
{
    RunTraced("FlashMessA_RedefineFlashMess", [&] {
        const int rows = m_main.state().VisibleRows;
        const bool wide = rows > 10;
        const Layout &l = wide ? Wide : Standard;
        setFormSize(l.width, l.height);
        Text1->move(15, 270, l.text1Width,
                    l.text1Height > 0 ? l.text1Height : m_main.Text1->height());
        place(Label4, l.label4);
        place(Text2, l.text2);
        place(FlashMessClear, l.clear);
        place(FlashSend, l.send);
        place(SendUrgent, l.urgent);
        place(FlashMessACancel, l.cancel);
        place(Label3, l.label3);
        place(DBList1, l.list);
        DBList1->setWidth(l.listWidth);
        place(AddCurrent, l.add);
        place(UpdateButton, l.update);
        place(RemoveCurrent, l.remove);
        place(Label2, l.label2);
        place(BrowseButton, l.browse);
        place(Label1, l.label1);
        if (!wide)
            return;
        // Rows are held to 11 to 20 and turned into an index from 0 to 9. With 13 rows the index
        // is 2 and the shift 1350; with 25 rows it is 9 and the shift 0.
        const double shift = WideShift[qBound(11, rows, 20) - 11];
        for (Control *c : m_below)
            c->setTop(c->top() + shift);
        // The window grows by as much as its lower controls moved. With 11 rows the height is 5350
        // + 1960 = 7310.
        setFormHeight(formHeight() + shift);
    });
}

void FlashMessA::Form_KeyPress(int &KeyAscii)
{
    if (KeyAscii == Escape) {
        KeyAscii = 0;
        FlashMessACancel_Click();
    }
}

// The colour is kept for sending even when PlatformColour has none to show for it; the box then
// keeps its present look.
void FlashMessA::setMessageBackColor(qint32 colour)
{
    m_backColor = colour;
    if (const std::optional<QColor> c = PlatformColour(colour))
        Text1->setBackColor(*c);
}

void FlashMessA::FlashSend_Click()
{
    const QByteArray name = TrimBlanks(ToAnsi(Text2->text()));
    // The text is put into its wire form before it is measured, so each line break already counts
    // as CR LF.
    const QByteArray display = FlashText(name + "> " + Cuebird::WireLineBreaks(Text1->text()));
    const QByteArray data =
        FlashMessageData(m_backColor, m_foreColor, FlashMessageString(name, display));
    // The whole data is measured here, colours and sender name included. The limit on the box
    // counts characters, so a text with many line breaks can fit the box and still be too long.
    if (data.size() > MaxBufferSize) {
        m_main.ShowMessage(
            QStringLiteral("This message is too long to send: with this sender name a flash "
                           "message holds at most %1 characters (a line break takes two).")
                .arg(FlashBoxRoom(m_backColor, m_foreColor, name)));
        return;
    }
    // Echo at once on this console.
    m_main.EchoFlashMessage(FromAnsi(display), m_backColor, m_foreColor);
    const Cuebird::FlashSendResult result = m_main.SendFlashMessage(
        name, display, m_backColor, m_foreColor, "FlashMessA_FlashSend_Click");
    // After a failure the text and the colour stay as they are for another try. Sent also comes
    // back when neither link is switched on in the main window, since SendFlashMessage then has
    // nothing to do.
    if (result != Cuebird::FlashSendResult::Sent)
        return;
    setMessageBackColor(ColourWhite);
    m_main.MessageLineCaretToEnd();
    hide();
}

void FlashMessA::SendUrgent_Click()
{
    RunTraced("FlashMessA_SendUrgent_Click", [&] {
        // The colour must be set before the send, because FlashSend_Click reads it for both the
        // echo and the data. A successful send sets it back to white, so the next plain message is
        // not red.
        setMessageBackColor(ColourRed);
        hide();
        FlashSend_Click();
    });
}

void FlashMessA::FlashMessClear_Click()
{
    Text1->setText(QString());
}

void FlashMessA::FlashMessACancel_Click()
{
    hide();
}

void FlashMessA::closeEvent(QCloseEvent *e)
{
    // The window ends with the program: closing only hides it.
    e->ignore();
    hide();
}

void FlashMessA::MessCreateDatabase(const QString &path)
{
    RunTraced("FlashMessA_MessCreateDatabase", [&] { HotList::Create(path); });
}

void FlashMessA::BrowseButton_Click()
{
    RunTraced("FlashMessA_BrowseButton_Click", [&] {
        FileDialogRequest request;
        request.title = QStringLiteral("Open");
        request.directory = m_hotList.trimmed();
        request.filter = QStringLiteral("All Files (*.*);;Cuebird Database Files (*.qdb)");
        request.filterIndex = 2;
        request.refuseReadOnly = true;
        const std::optional<QString> chosen =
            Prompter::instance().fileName(PromptKind::OpenFile, this, request);
        // Cancel changes nothing.
        if (!chosen || chosen->isEmpty())
            return;
        const QString path = *chosen;
        // A name under which nothing exists asks for a new hot list; an existing file is left as
        // it is and only checked.
        if (!QFileInfo::exists(path))
            MessCreateDatabase(path);
        try {
            HotList::Check(path);
        } catch (const PlatformError &failure) {
            // Not a hot list (or not made): the open one stays.
            m_main.ShowMessage(QStringLiteral("%1 is not a hot list of messages, so the hot list "
                                              "stays as it was.")
                                   .arg(path));
            // Leaves before the state and the window are touched, so the hot list that was open
            // remains in use.
            throw;
        }
        m_main.state().HotListPath = ToAnsi(path);
        OpenHotList(path);
        const QString start = m_main.state().StartDirectory;
        if (!HotListRecordPath::Stored(path, start))
            m_main.ShowMessage(
                QStringLiteral("The hot list %1 is open now, but it will not be opened at the "
                               "next start: the settings keep at most %2 characters of its "
                               "path, counted from the start directory %3 for a file in or "
                               "below it.")
                    .arg(path)
                    .arg(HotListRecordPath::FieldSize)
                    .arg(start));
    });
}

// Both callers run HotList::Check on the path first. m_hotList is set before RefreshList, which
// reads the messages from it.
void FlashMessA::OpenHotList(const QString &path)
{
    m_hotList = path;
    Label1->setCaption(path);
    SetHotListControlsEnabled(true);
    RefreshList();
}

void FlashMessA::ForgetHotList()
{
    m_hotList.clear();
    Label1->setCaption(QString());
    DBList1->clear();
    SetHotListControlsEnabled(false);
}

void FlashMessA::SetHotListControlsEnabled(bool enabled)
{
    for (Control *c : {static_cast<Control *>(DBList1), static_cast<Control *>(AddCurrent),
                       static_cast<Control *>(UpdateButton), static_cast<Control *>(RemoveCurrent)})
        c->setEnabled(enabled);
}

void FlashMessA::RefreshList()
{
    bool more = false;
    // The messages are read before the shown list is cleared, so an exception while reading leaves
    // the old rows standing.
    const QStringList messages = HotList(m_hotList).Messages(HotList::ReadLimit, &more);
    DBList1->clear();
    for (const QString &message : messages)
        DBList1->addItem(message);
    if (more)
        m_main.ShowMessage(QStringLiteral("The hot list %1 holds more than %2 messages; only "
                                          "the first %2 are shown.")
                               .arg(m_hotList)
                               .arg(HotList::ReadLimit));
}

void FlashMessA::AddCurrent_Click()
{
    RunTraced("FlashMessA_AddCurrent_Click", [&] {
        if (m_hotList.isEmpty())
            return;
        HotList(m_hotList).Add(Text1->text());
        RefreshList();
    });
}

// Copies the selected message into the message box; the hot list itself is not changed. With
// nothing selected the box is emptied.
void FlashMessA::UpdateButton_Click()
{
    const int at = DBList1->listIndex();
    SetMessageText(at < 0 ? QString() : DBList1->list(at));
}

int FlashMessA::MessageBoxRoom() const
{
    // Worked out for a white background whatever m_backColor holds. FlashSend_Click measures the
    // data again with the colour really used.
    return FlashBoxRoom(ColourWhite, m_foreColor, TrimBlanks(ToAnsi(Text2->text())));
}

void FlashMessA::FitMessageBox()
{
    // An empty room would mean no limit: the box keeps at least one character.
    Text1->setMaxLength(qMax(1, MessageBoxRoom()));
}

void FlashMessA::SetMessageText(const QString &text)
{
    const int room = Text1->maxLength();
    if (text.size() <= room) {
        Text1->setText(text);
        return;
    }
    qsizetype keep = room;
    // A cut must not split a character stored as a surrogate pair. With room for 10, a pair at
    // positions 9 and 10 would lose its second half, so only 9 units are kept. The index is valid
    // because FitMessageBox keeps the limit at 1 or more.
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    Text1->setText(text.left(keep));
    TellMessageCut();
}

void FlashMessA::TellMessageCut()
{
    m_main.ShowMessage(QStringLiteral("A flash message holds at most %1 characters with this "
                                      "sender name, so the message box keeps only the first %1 "
                                      "characters of the text.")
                           .arg(Text1->maxLength()));
}

void FlashMessA::DBList1_DblClick()
{
    UpdateButton_Click();
}

void FlashMessA::RemoveCurrent_Click()
{
    RunTraced("FlashMessA_RemoveCurrent_Click", [&] {
        if (m_hotList.isEmpty())
            return;
        const int at = DBList1->listIndex();
        // The message is named by its text, not by its row, and the list is read again only when
        // Remove reports success.
        if (HotList(m_hotList).Remove(at < 0 ? QString() : DBList1->list(at)))
            RefreshList();
    });
}

void FlashMessA::Text1_GotFocus()
{
    // Tab stays in the message box while it has the focus.
    RunTraced("FlashMessA_text1_GotFocus", [&] {
        // ClickFocus takes the other controls out of the tab order while the mouse can still reach
        // them; Text1_LostFocus gives them StrongFocus again, which allows both.
        SetOtherControlsFocusPolicy(Qt::ClickFocus);
    });
}

void FlashMessA::Text1_LostFocus()
{
    RunTraced("FlashMessA_Text1_LostFocus", [&] {
        SetOtherControlsFocusPolicy(Qt::StrongFocus);
    });
}

void FlashMessA::SetOtherControlsFocusPolicy(Qt::FocusPolicy policy)
{
    // Every control that can take the focus, except the message box itself, has to be listed: one
    // left out would still let Tab leave the box.
    for (Control *c :
         {static_cast<Control *>(DBList1), static_cast<Control *>(Text2),
          static_cast<Control *>(FlashMessACancel), static_cast<Control *>(SendUrgent),
          static_cast<Control *>(FlashSend), static_cast<Control *>(RemoveCurrent),
          static_cast<Control *>(UpdateButton), static_cast<Control *>(AddCurrent),
          static_cast<Control *>(BrowseButton), static_cast<Control *>(FlashMessClear)})
        c->widget()->setFocusPolicy(policy);
}

void FlashMessA::Text2_LostFocus()
{
    // Stored trimmed and in ANSI, as Form_Load reads it back. Sending does not depend on this,
    // since FlashSend_Click takes the name from the box itself.
    m_main.state().FlashSenderName = TrimBlanks(ToAnsi(Text2->text()));
}
