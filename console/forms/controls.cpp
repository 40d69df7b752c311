/*
 * Implements the kinds of control on top of Control, in two families. Picture box, image, label,
 * frame, shape and line draw themselves in paint on a ControlSurface; text box, check box, combo
 * box, list box and button wrap a Qt widget and turn its signals into the control's own. A
 * constructor makes the widget and passes it to attachWidget, which applies the stored settings
 * through the kind's overrides. A run-time element is built empty by createElement and then filled
 * by copyFrom, where the base part runs first and the kind adds its own settings.
 */
#include "console/forms/controls.h"

#include "console/forms/controlsurface.h"
#include "console/forms/form.h"
#include "console/forms/twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <functional>

namespace {

// Gives the horizontal part alone; callers add a vertical flag where they need one.
Qt::Alignment qtAlign(TextAlign a)
{
    switch (a) {
    case TextAlign::Right:
        return Qt::AlignRight;
    case TextAlign::Center:
        return Qt::AlignHCenter;
    case TextAlign::Left:
        break;
    }
    return Qt::AlignLeft;
}

QString paletteSheet(const QColor &fore, const QColor &back)
{
    return QStringLiteral("color: %1; background-color: %2;").arg(fore.name(), back.name());
}

} // namespace

// ---- PictureBox

PictureBox::PictureBox(Form *form, const QString &name, int index)
    : Control(form, ControlKind::PictureBox, name, index)
{
    // No container is set during construction, so the parent is the form's client area;
    // setContainer or copyFrom moves the widget later.
    attachWidget(new ControlSurface(this, parentWidget()));
}

// With automatic sizing the control takes the picture's size, while an empty picture leaves the
// size as it was. The change signal goes out on every assignment, even of the same picture.
void PictureBox::setPicture(const Picture &picture)
{
    m_picture = picture;
    if (m_autoSize && !picture.isNull()) {
        m_width = picture.widthTwips();
        m_height = picture.heightTwips();
        applyGeometry();
    }
    repaint();
    Q_EMIT change();
}

// Switching it on resizes to the picture already held; switching it off keeps the current size.
void PictureBox::setAutoSize(bool on)
{
    m_autoSize = on;
    if (on && !m_picture.isNull()) {
        m_width = m_picture.widthTwips();
        m_height = m_picture.heightTwips();
        applyGeometry();
    }
}

void PictureBox::setBorderStyle(int style)
{
    m_borderStyle = style;
    repaint();
}

void PictureBox::copyFrom(const Control &e)
{
    Control::copyFrom(e);
    const auto &src = static_cast<const PictureBox &>(e);
    m_autoSize = src.m_autoSize;
    m_borderStyle = src.m_borderStyle;
    // Assigned directly and not through setPicture, so copying raises no change signal and keeps
    // the size the base has just copied.
    m_picture = src.m_picture;
    repaint();
}

void PictureBox::paint(QPainter &p)
{
    p.fillRect(widget()->rect(), backColor());
    if (!m_picture.isNull())
        p.drawImage(QPoint(0, 0), m_picture.image());
    if (m_borderStyle == 1) {
        p.setPen(Qt::black);
        // A one-pixel outline is drawn one pixel wider and taller than its rectangle. For a widget
        // 100 wide the rectangle is cut to 99, so the right edge lands on column 99, the last
        // visible one.
        p.drawRect(widget()->rect().adjusted(0, 0, -1, -1));
    }
}

// ---- ImageControl

ImageControl::ImageControl(Form *form, const QString &name, int index)
    : Control(form, ControlKind::Image, name, index)
{
    attachWidget(new ControlSurface(this, parentWidget()));
}

void ImageControl::setPicture(const Picture &picture)
{
    m_picture = picture;
    // The reverse of the picture box's rule: without stretching the control follows the picture,
    // with it the picture follows the control.
    if (!m_stretch && !picture.isNull()) {
        m_width = picture.widthTwips();
        m_height = picture.heightTwips();
        applyGeometry();
    }
    repaint();
}

void ImageControl::setStretch(bool on)
{
    m_stretch = on;
    if (!on && !m_picture.isNull()) {
        m_width = m_picture.widthTwips();
        m_height = m_picture.heightTwips();
        applyGeometry();
    }
    repaint();
}

void ImageControl::copyFrom(const Control &e)
{
    Control::copyFrom(e);
    const auto &src = static_cast<const ImageControl &>(e);
    m_stretch = src.m_stretch;
    m_picture = src.m_picture;
    repaint();
}

void ImageControl::paint(QPainter &p)
{
    // No background is filled, here or below, so what lies behind shows around the picture and
    // through its transparent parts.
    if (m_picture.isNull())
        return;
    if (m_stretch) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(widget()->rect(), m_picture.image());
    } else {
        p.drawImage(QPoint(0, 0), m_picture.image());
    }
}

// ---- Label

Label::Label(Form *form, const QString &name, int index)
    : Control(form, ControlKind::Label, name, index)
{
    attachWidget(new ControlSurface(this, parentWidget()));
}

void Label::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    repaint();
}

void Label::setUseMnemonic(bool on)
{
    m_useMnemonic = on;
    repaint();
}

void Label::setAlignment(TextAlign a)
{
    m_alignment = a;
    repaint();
}

void Label::setWordWrap(bool on)
{
    m_wordWrap = on;
    repaint();
}

void Label::setTransparent(bool on)
{
    m_transparent = on;
    repaint();
}

void Label::setFitsCaption(bool on)
{
    m_fitsCaption = on;
    repaint();
}

// The caption is not copied, so a new element keeps the one it was constructed with.
void Label::copyFrom(const Control &e)
{
    Control::copyFrom(e);
    const auto &src = static_cast<const Label &>(e);
    m_useMnemonic = src.m_useMnemonic;
    m_alignment = src.m_alignment;
    m_wordWrap = src.m_wordWrap;
    m_transparent = src.m_transparent;
    m_fitsCaption = src.m_fitsCaption;
    repaint();
}

// Used both for measuring in captionFont and for drawing in paint. The two must agree, or a size
// chosen for one layout would be drawn in another.
int Label::textFlags() const
{
    int flags = int(qtAlign(m_alignment)) | Qt::AlignTop;
    flags |= m_useMnemonic ? Qt::TextShowMnemonic : 0;
    flags |= m_wordWrap ? Qt::TextWordWrap : Qt::TextSingleLine;
    return flags;
}

QFont Label::captionFont() const
{
    // The widget's font already includes the font scale, so a label that does not fit its caption
    // can outgrow its room when the scale rises.
    if (!m_fitsCaption)
        return widget()->font();
    // A pixel kept free at each side where a size allows it, so captions of labels side by side
    // do not run together.
    return m_fit.fontFor(widget()->font(), m_caption, widget()->size(), textFlags(), 2);
}

void Label::paint(QPainter &p)
{
    if (!m_transparent)
        p.fillRect(widget()->rect(), backColor());
    p.setFont(captionFont());
    // Tests the label's own flag and not takesInput, so a label inside a disabled container keeps
    // its colour.
    p.setPen(isEnabled() ? foreColor() : QColor(Qt::gray));
    p.drawText(widget()->rect(), textFlags(), m_caption);
}

// ---- TextBox

namespace {

// Hands focus loss and key presses of a text box's editor to the control.
class TextBoxWatcher : public QObject {
public:
    TextBoxWatcher(TextBox *box, std::function<void()> lost, std::function<void(int)> key)
        : QObject(box), m_lost(std::move(lost)), m_key(std::move(key))
    {
    }

protected:
    // Calls back and then lets the event go on. A filter runs before the editor, so a key is
    // reported while the text is still as it was before that key.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::FocusOut)
            m_lost();
        else if (e->type() == QEvent::KeyPress)
            m_key(static_cast<QKeyEvent *>(e)->key());
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> m_lost;
    std::function<void(int)> m_key;
};

// The editor of a box of several lines. With a MaxLength it lets no more in: a paste or drop
// is cut to the room left before it is inserted (a long unbroken text is slow to lay out, so
// it never reaches the document), and a key that would type past it is dropped.
class LimitedTextEdit : public QPlainTextEdit {
public:
    LimitedTextEdit(TextBox *box, QWidget *parent) : QPlainTextEdit(parent), m_box(box) {}

protected:
    void insertFromMimeData(const QMimeData *source) override
    {
        const int max = m_box->maxLength();
        if (max <= 0 || !source->hasText()) {
            QPlainTextEdit::insertFromMimeData(source);
            return;
        }
        // The editor makes one line break of CR LF.
        QString text = source->text();
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // Text set by the program is not held to the limit here, so the room can be negative; it
        // counts as 0 then.
        const qsizetype room = qMax<qsizetype>(0, roomLeft(max));
        if (text.size() <= room) {
            QPlainTextEdit::insertFromMimeData(source);
            return;
        }
        qsizetype keep = room;
        // A character outside the basic plane takes two code units. If the cut would fall between
        // them, the first half is dropped too: with room for 3, two letters followed by such a
        // character are cut to the two letters.
        if (keep > 0 && text.at(keep - 1).isHighSurrogate())
            --keep;
        QMimeData cut;
        cut.setText(text.left(keep));
        QPlainTextEdit::insertFromMimeData(&cut);
        // Sent after the insertion, so a handler reads the text as it stands after the cut.
        Q_EMIT m_box->inputCut();
    }

    void keyPressEvent(QKeyEvent *e) override
    {
        const int max = m_box->maxLength();
        // With a limit of 5 and 5 characters held, a letter is dropped; with one of them selected
        // there is room for 1 and the letter replaces it. Keys that type nothing, such as arrows,
        // Backspace or Ctrl+V, go on to the editor, and a paste is then cut in insertFromMimeData.
        if (max > 0 && typesText(e) && roomLeft(max) <= 0) {
            e->accept();
            Q_EMIT m_box->inputCut();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }

private:
    // Counts the selection as free, since new text replaces it. With a limit of 10, 8 characters
    // held and 3 selected, the room is 10 - (8 - 3) = 5.
    qsizetype roomLeft(int max) const
    {
        const QTextCursor cursor = textCursor();
        // The document counts its closing paragraph mark as a character, so an empty one reports
        // 1.
        const qsizetype held = document()->characterCount() - 1;
        return max - (held - (cursor.selectionEnd() - cursor.selectionStart()));
    }

    static bool typesText(const QKeyEvent *e)
    {
        // Return adds a line break, but its text is a control character that the printable test
        // below would reject.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            return true;
        if (e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
            return false;
        const QString text = e->text();
        return !text.isEmpty() && text.at(0).isPrint();
    }

    TextBox *m_box;
};

// Reports a double-click on the widgets it watches.
class DoubleClickWatcher : public QObject {
public:
    DoubleClickWatcher(QObject *parent, std::function<void()> doubleClick)
        : QObject(parent), m_doubleClick(std::move(doubleClick))
    {
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonDblClick &&
            static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton)
            m_doubleClick();
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> m_doubleClick;
};

} // namespace

// Creates either the several-line or the one-line editor; the other pointer stays null, and the
// methods below choose by testing it.
TextBox::TextBox(Form *form, const QString &name, int index, bool multiLine)
    : Control(form, ControlKind::TextBox, name, index), m_multiLine(multiLine)
{
    QWidget *w;
    if (multiLine) {
        m_multi = new LimitedTextEdit(this, parentWidget());
        m_multi->setFrameShape(QFrame::NoFrame);
        connect(m_multi, &QPlainTextEdit::textChanged, this, &Control::change);
        w = m_multi;
    } else {
        m_line = new QLineEdit(parentWidget());
        m_line->setFrame(false);
        connect(m_line, &QLineEdit::textChanged, this, &Control::change);
        w = m_line;
    }
    // No widget is attached yet, so this just stores the colour; attachWidget then applies it.
    setBackColor(Qt::white);
    attachWidget(w);
    // Focus and key events go to the editor itself and not to its viewport, so one installation is
    // enough for both forms.
    auto *watcher = new TextBoxWatcher(
        this, [this] { Q_EMIT lostFocus(); }, [this](int key) { Q_EMIT keyPressed(key); });
    w->installEventFilter(watcher);
    // A several-line box takes its clicks on its viewport, a one-line box on itself; the
    // editor still acts on the double-click (it selects a word).
    auto *doubleClicks = new DoubleClickWatcher(this, [this] {
        if (takesInput())
            Q_EMIT dblClick();
    });
    w->installEventFilter(doubleClicks);
    if (m_multi)
        m_multi->viewport()->installEventFilter(doubleClicks);
    // Installed last, so a box that takes no input swallows the double-click first.
    (new InputFilter(this))->watch(w);
}

QString TextBox::text() const
{
    return m_multi ? m_multi->toPlainText() : m_line->text();
}

void TextBox::setText(const QString &text)
{
    // Assigning the same text does nothing, so no change signal is sent and the cursor stays where
    // it is.
    if (text == this->text())
        return;
    if (m_multi)
        m_multi->setPlainText(text);
    else
        m_line->setText(text);
}

// 0 means no limit, and a negative length becomes 0. The one-line editor enforces the limit itself
// and cuts text already too long; the several-line editor reads the stored value at each key or
// paste, so text it already holds stays.
void TextBox::setMaxLength(int length)
{
    m_maxLength = qMax(0, length);
    if (m_line)
        m_line->setMaxLength(m_maxLength > 0 ? m_maxLength : 32767);
}

void TextBox::setBorderStyle(int style)
{
    m_borderStyle = style;
    if (m_line)
        m_line->setFrame(style == 1);
    else
        m_multi->setFrameShape(style == 1 ? QFrame::StyledPanel : QFrame::NoFrame);
    applyColors();
}

void TextBox::setLocked(bool on)
{
    if (m_multi)
        m_multi->setReadOnly(on);
    else
        m_line->setReadOnly(on);
}

void TextBox::setAlignment(TextAlign a)
{
    m_alignment = a;
    if (m_line)
        m_line->setAlignment(qtAlign(a) | Qt::AlignVCenter);
    else if (m_multi) {
        // Takes the current option, changes its alignment and puts it back, so wrapping and tab
        // settings survive.
        QTextOption opt = m_multi->document()->defaultTextOption();
        opt.setAlignment(qtAlign(a));
        m_multi->document()->setDefaultTextOption(opt);
    }
}

// Goes through the setters because the editor holds this state as well. Text and the locked state
// are not copied, so a new element starts empty and editable.
void TextBox::copyFrom(const Control &e)
{
    Control::copyFrom(e);
    const auto &src = static_cast<const TextBox &>(e);
    setAlignment(src.m_alignment);
    setMaxLength(src.m_maxLength);
    setBorderStyle(src.m_borderStyle);
}

// A style sheet covers the whole editor. It is built anew from both colours, so changing one keeps
// the other.
void TextBox::applyColors()
{
    if (widget())
        widget()->setStyleSheet(paletteSheet(foreColor(), backColor()));
}

// ---- CheckBox

namespace {

// A check box whose state changes only through its control, so that a user's click and a
// program's assignment take the same path.
class ControlCheckBox : public QCheckBox {
public:
    ControlCheckBox(CheckBox *owner, QWidget *parent) : QCheckBox(parent), m_owner(owner) {}

protected:
    // Qt calls this on a user's click. The base is not called, so the mark changes in setValue
    // alone: 1 goes to 0, while 0 and 2 (partly checked) go to 1.
    void nextCheckState() override { m_owner->setValue(m_owner->value() == 1 ? 0 : 1); }

private:
    CheckBox *m_owner;
};

} // namespace

CheckBox::CheckBox(Form *form, const QString &name, int index)
    : Control(form, ControlKind::CheckBox, name, index)
{
    m_box = new ControlCheckBox(this, parentWidget());
    attachWidget(m_box);
    (new InputFilter(this))->watch(m_box);
}

void CheckBox::setValue(int value)
{
    // Only a real change raises Click, so a handler that assigns the same value again does not
    // start a loop.
    if (value == m_value)
        return;
    // Stored before the signal, so a click handler reads the new value. Values other than 1 and 2
    // show an empty box.
    m_value = value;
    m_box->setCheckState(value == 1   ? Qt::Checked
                         : value == 2 ? Qt::PartiallyChecked
                                      : Qt::Unchecked);
    Q_EMIT click();
}

void CheckBox::setCaption(const QString &caption)
{
    m_caption = caption;
    m_box->setText(caption);
}

// The value is left out: the new element starts unchecked, and no Click is raised by the copy.
void CheckBox::copyFrom(const Control &e)
{
    Control::copyFrom(e);
    setCaption(static_cast<const CheckBox &>(e).m_caption);
}

void CheckBox::applyFont()
{
    Control::applyFont();
}

void CheckBox::applyColors()
{
    // Through the palette, not a style sheet, so the box keeps its drawn square and mark.
    if (!widget())
        return;
    QPalette palette = widget()->palette();
    // A button's background role is Button; its label is drawn in WindowText.
    palette.setColor(QPalette::WindowText, foreColor());
    palette.setColor(QPalette::ButtonText, foreColor());
    palette.setColor(QPalette::Window, backColor());
    palette.setColor(QPalette::Button, backColor());
    widget()->setPalette(palette);
    // Without this the widget does not paint its own background, and the background colour set
    // above could stay unseen.
    widget()->setAutoFillBackground(true);
}

// ---- ComboBox

ComboBox::ComboBox(Form *form, const QString &name, int index)
    : Control(form, ControlKind::ComboBox, name, index)
{
    m_combo = new QComboBox(parentWidget());
    attachWidget(m_combo);
    (new InputFilter(this))->watch(m_combo);
    // Qt sends activated for a user's choice, even of the entry already current, and not for
    // setCurrentIndex. That is why setListIndex raises Click itself.
    connect(m_combo, &QComboBox::activated, this, [this](int) { Q_EMIT click(); });
}

void ComboBox::addItem(const QString &text)
{
    // Qt makes the first entry added to an empty combo box current, so listIndex goes from -1 to 0
    // without a Click.
    m_combo->addItem(text);
}

void ComboBox::removeItem(int index)
{
    m_combo->removeItem(index);
}

void ComboBox::clear()
{
    m_combo->clear();
}

int ComboBox::listCount() const
{
    return m_combo->count();
}

QString ComboBox::list(int index) const
{
    // An index outside the list gives an empty string.
    return m_combo->itemText(index);
}

int ComboBox::listIndex() const
{
    return m_combo->currentIndex();
}

void ComboBox::setListIndex(int index)
{
    if (index == m_combo->currentIndex())
        return;
    m_combo->setCurrentIndex(index);
    Q_EMIT click();
}

QString ComboBox::text() const
{
    return m_combo->currentText();
}

// The entries are not copied, so a new element starts with an empty list.
void ComboBox::copyFrom(const Control &e)
{
    Control::copyFrom(e);
}

// ---- ListBox

namespace {

// A list whose mouse presses, moves and releases reach its control after the list has moved
// its own selection, so a handler reads the entry under the pointer.
class ControlListWidget : public QListWidget {
public:
    ControlListWidget(std::function<void(QMouseEvent *)> report, QWidget *parent)
        : QListWidget(parent), m_report(std::move(report))
    {
    }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        QListWidget::mousePressEvent(e);
        m_report(e);
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        QListWidget::mouseMoveEvent(e);
        m_report(e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The list sends itemClicked from inside this call, so on an entry the Click comes before
        // the MouseUp reported next.
        QListWidget::mouseReleaseEvent(e);
        m_report(e);
    }

private:
    std::function<void(QMouseEvent *)> m_report;
};

} // namespace

ListBox::ListBox(Form *form, const QString &name, int index)
    : Control(form, ControlKind::ListBox, name, index)
{
    m_list = new ControlListWidget([this](QMouseEvent *e) { reportMouse(e); }, parentWidget());
    attachWidget(m_list);
    (new InputFilter(this))->watch(m_list);
    connect(m_list, &QListWidget::itemClicked, this, [this] { Q_EMIT click(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { Q_EMIT dblClick(); });
}

void ListBox::addItem(const QString &text, int at)
{
    // A negative place, or one past the end, appends. With three entries, 1 inserts before the
    // second and 5 adds a fourth at the end.
    if (at < 0 || at > m_list->count())
        m_list->addItem(text);
    else
        m_list->insertItem(at, text);
}

void ListBox::removeItem(int index)
{
    // takeItem gives up ownership, so the entry must be deleted here. For an index outside the
    // list it returns null, and nothing happens.
    delete m_list->takeItem(index);
}

void ListBox::clear()
{
    m_list->clear();
}

int ListBox::listCount() const
{
    return m_list->count();
}

QString ListBox::list(int index) const
{
    const QListWidgetItem *item = m_list->item(index);
    return item ? item->text() : QString();
}

int ListBox::listIndex() const
{
    return m_list->currentRow();
}

void ListBox::setListIndex(int index)
{
    // Moves the selection without a Click, unlike the combo box's setListIndex; -1 leaves no
    // current entry.
    m_list->setCurrentRow(index);
}

QStringList ListBox::items() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        out << m_list->item(i)->text();
    return out;
}

void ListBox::copyFrom(const Control &e)
{
    Control::copyFrom(e);
}

// ---- Frame

Frame::Frame(Form *form, const QString &name, int index)
    : Control(form, ControlKind::Frame, name, index)
{
    attachWidget(new ControlSurface(this, parentWidget()));
}

void Frame::setCaption(const QString &caption)
{
    m_caption = caption;
    repaint();
}

void Frame::copyFrom(const Control &e)
{
    Control::copyFrom(e);
    setCaption(static_cast<const Frame &>(e).m_caption);
}

// The order matters: background, outline, then a filled strip that breaks the outline behind the
// caption, then the caption itself.
void Frame::paint(QPainter &p)
{
    const QRect r = widget()->rect();
    p.fillRect(r, backColor());
    p.setFont(widget()->font());
    const QFontMetrics fm(widget()->font());
    // Half a line down, the top edge runs through the middle of the caption: with a font 16 pixels
    // high it lies at 8.
    const int half = fm.height() / 2;
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(r.adjusted(0, half, -1, -1));
    if (!m_caption.isEmpty()) {
        // The mnemonic mark is not drawn, so "&Run" is measured as "Run". The 6 extra pixels leave
        // 3 on each side, as the text is centred.
        const int w = fm.horizontalAdvance(QString(m_caption).remove(QLatin1Char('&'))) + 6;
        const QRect textRect(6, 0, w, fm.height());
        p.fillRect(textRect, backColor());
        p.setPen(foreColor());
        p.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, m_caption);
    }
}

// ---- CommandButton

namespace {

// A push button that draws its caption in a smaller size of its font where the caption would
// not fit between its edges (beside its picture, when it shows one).
class CaptionButton : public QPushButton {
public:
    explicit CaptionButton(QWidget *parent) : QPushButton(parent) {}

    // Repeats paintEvent's choice with the same inputs and the same cache, so it returns the font
    // the button is drawn in.
    QFont captionFont() const
    {
        QStyleOptionButton opt;
        initStyleOption(&opt);
        return m_fit.fontFor(font(), text(), captionRoom(opt), Qt::TextShowMnemonic);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter p(this);
        QStyleOptionButton opt;
        initStyleOption(&opt);
        const QFont drawn = m_fit.fontFor(font(), text(), captionRoom(opt), Qt::TextShowMnemonic);
        p.setFont(drawn);
        // The style measures the caption with the option's metrics, not the painter's, so both
        // must describe the reduced font for the text to be placed correctly.
        opt.fontMetrics = QFontMetrics(drawn);
        p.drawControl(QStyle::CE_PushButton, opt);
    }

private:
    // The width the style leaves the caption: the button's contents less two pixels each side,
    // so letters keep clear of the bevel, and less the picture with its gap.
    QSize captionRoom(const QStyleOptionButton &opt) const
    {
        const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
        // Contents 80 pixels wide leave 76 for a caption alone, and 76 - 20 = 56 beside a picture
        // 16 wide. A button too narrow for its picture gives 0, not a negative width.
        int width = contents.width() - 4;
        if (!opt.icon.isNull())
            width -= opt.iconSize.width() + 4;
        return {std::max(0, width), contents.height()};
    }

    // Mutable because the const captionFont also updates the remembered answer.
    mutable CaptionFit m_fit;
};

} // namespace

CommandButton::CommandButton(Form *form, const QString &name, int index)
    : Control(form, ControlKind::CommandButton, name, index)
{
    m_button = new CaptionButton(parentWidget());
    attachWidget(m_button);
    (new InputFilter(this))->watch(m_button);
    // Qt sends clicked for the keyboard as well as the mouse, so both raise Click. The button's
    // presses and releases are not reported as MouseDown or MouseUp.
    connect(m_button, &QPushButton::clicked, this, [this] { Q_EMIT click(); });
}

void CommandButton::setCaption(const QString &caption)
{
    m_caption = caption;
    m_button->setText(caption);
}

void CommandButton::copyFrom(const Control &e)
{
    Control::copyFrom(e);
    setCaption(static_cast<const CommandButton &>(e).m_caption);
}

void CommandButton::applyFont()
{
    Control::applyFont();
}

QFont CommandButton::captionFont() const
{
    // The cast holds because the constructor creates the button as a CaptionButton; another class
    // there would break it.
    return static_cast<const CaptionButton *>(m_button)->captionFont();
}

// ---- Shape

Shape::Shape(Form *form, const QString &name, int index)
    : Control(form, ControlKind::Shape, name, index)
{
    attachWidget(new ControlSurface(this, parentWidget()));
}

void Shape::setShape(int shape)
{
    m_shape = shape;
    repaint();
}

void Shape::setFillColor(const QColor &c)
{
    m_fillColor = c;
    repaint();
}

void Shape::setBorderColor(const QColor &c)
{
    m_borderColor = c;
    repaint();
}

// Needs no repaint of its own: the base has already asked for one, and Qt paints later, when these
// fields are set.
void Shape::copyFrom(const Control &e)
{
    Control::copyFrom(e);
    const auto &src = static_cast<const Shape &>(e);
    m_shape = src.m_shape;
    m_fillColor = src.m_fillColor;
    m_borderColor = src.m_borderColor;
}

void Shape::paint(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(m_borderColor);
    p.setBrush(m_fillColor);
    // The one-pixel pen is centred on the outline, so half a pixel is taken off each side to keep
    // it whole inside the widget.
    QRectF r = QRectF(widget()->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_shape == Square || m_shape == Circle) {
        // Squares and circles use the shorter side, centred. A widget of 41 by 21 leaves 40 by 20
        // here, so the side is 20 and the shape runs from x = 10.5 to 30.5.
        const double side = std::min(r.width(), r.height());
        r = QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    }
    if (m_shape == Oval || m_shape == Circle)
        p.drawEllipse(r);
    else
        p.drawRect(r);
}

// ---- LineControl

LineControl::LineControl(Form *form, const QString &name, int index)
    : Control(form, ControlKind::Line, name, index)
{
    auto *w = new ControlSurface(this, parentWidget());
    // Mouse events pass through to what lies beneath, so a line raises no mouse signals of its
    // own.
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    attachWidget(w);
}

// The ends are the line's real data, and the box in the base fields is derived from them. The
// single-end setters come through here too, so the box is refreshed with each change.
void LineControl::setEnds(double x1, double y1, double x2, double y2)
{
    m_x1 = double(float(x1));
    m_y1 = double(float(y1));
    m_x2 = double(float(x2));
    m_y2 = double(float(y2));
    updateBox();
}

void LineControl::setX1(double v)
{
    setEnds(v, m_y1, m_x2, m_y2);
}

void LineControl::setY1(double v)
{
    setEnds(m_x1, v, m_x2, m_y2);
}

void LineControl::setX2(double v)
{
    setEnds(m_x1, m_y1, v, m_y2);
}

void LineControl::setY2(double v)
{
    setEnds(m_x1, m_y1, m_x2, v);
}

void LineControl::setBorderWidth(int width)
{
    if (width == m_borderWidth)
        return;
    // A width below 1 becomes 1. The widget is sized again because its margin depends on the pen.
    m_borderWidth = std::max(1, width);
    applyGeometry();
}

// Scales the ends and derives the box again; scaling the box alone would leave paint drawing the
// old line.
void LineControl::scaleBy(double rx, double ry)
{
    m_x1 *= rx;
    m_x2 *= rx;
    m_y1 *= ry;
    m_y2 *= ry;
    updateBox();
}

// Ends (300, 150) and (150, 450) give left 150, top 150, width 150 and height 300. Which way the
// line slopes is lost in the box, so paint works from the ends.
void LineControl::updateBox()
{
    m_left = std::min(m_x1, m_x2);
    m_top = std::min(m_y1, m_y2);
    m_width = std::abs(m_x2 - m_x1);
    m_height = std::abs(m_y2 - m_y1);
    applyGeometry();
}

void LineControl::applyGeometry()
{
    if (widget()) {
        // Room for the pen around the ends, so a horizontal or vertical line has something to
        // draw on.
        const int pad = m_borderWidth / 2;
        const int x = twips::toPixels(m_left) - pad;
        const int y = twips::toPixels(m_top) - pad;
        // A horizontal line from pixel 10 to 30 at height 20 with a pen of 3 has a margin of 1.
        // The widget starts at (9, 19) and is 30 - 9 + 1 + 1 = 23 wide and 3 high.
        widget()->setGeometry(x, y, twips::toPixels(m_left + m_width) - x + 1 + pad,
                              twips::toPixels(m_top + m_height) - y + 1 + pad);
        // Swapping two ends can turn the slope and leave the box the same; setGeometry would then
        // repaint nothing.
        widget()->update();
    }
}

void LineControl::copyFrom(const Control &e)
{
    Control::copyFrom(e);
    const auto &src = static_cast<const LineControl &>(e);
    // Copied before setEnds, which sizes the widget with a margin taken from this width.
    m_borderWidth = src.m_borderWidth;
    setEnds(src.m_x1, src.m_y1, src.m_x2, src.m_y2);
}

void LineControl::paint(QPainter &p)
{
    p.setPen(QPen(foreColor(), m_borderWidth));
    const int pad = m_borderWidth / 2;
    // Must match the corner computed in applyGeometry, as it turns the container's pixels into the
    // widget's own. A line starting at (10, 20) with a margin of 1 starts here at (1, 1).
    const QPoint origin(twips::toPixels(m_left) - pad, twips::toPixels(m_top) - pad);
    p.drawLine(QPoint(twips::toPixels(m_x1), twips::toPixels(m_y1)) - origin,
               QPoint(twips::toPixels(m_x2), twips::toPixels(m_y2)) - origin);
}

// Gives ControlArray::load a control of the same kind without knowing which it is. Its constructor
// attaches the widget and registers it with the form; the settings follow in copyFrom.
Control *PictureBox::createElement(int index) const
{
    return new PictureBox(form(), name(), index);
}

Control *ImageControl::createElement(int index) const
{
    return new ImageControl(form(), name(), index);
}

Control *Label::createElement(int index) const
{
    return new Label(form(), name(), index);
}

Control *ComboBox::createElement(int index) const
{
    return new ComboBox(form(), name(), index);
}

Control *ListBox::createElement(int index) const
{
    return new ListBox(form(), name(), index);
}

Control *Frame::createElement(int index) const
{
    return new Frame(form(), name(), index);
}

Control *CommandButton::createElement(int index) const
{
    return new CommandButton(form(), name(), index);
}

Control *Shape::createElement(int index) const
{
    return new Shape(form(), name(), index);
}

Control *LineControl::createElement(int index) const
{
    return new LineControl(form(), name(), index);
}

Control *CheckBox::createElement(int index) const
{
    return new CheckBox(form(), name(), index);
}

Control *TextBox::createElement(int index) const
{
    // Which editor the box uses is fixed at construction, so it is passed here; copyFrom could not
    // change it afterwards.
    return new TextBox(form(), name(), index, m_multiLine);
}
