/*
 * Lays out a white-on-black message window, grows it to fit its text and reports its end once. The
 * OK button, a closing event and the destructor all go through Form_Unload, whose flag lets only
 * the first of them emit the signal. FitText measures the caption with the label's present font
 * and width, so it has to run again after the caption changes.
 */
#include "console/shell/mymsgbox.h"

#include "console/forms/controls.h"
#include "console/forms/twips.h"

#include <QFontMetrics>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// The design's text area and the buttons under it, in twips.
constexpr double LabelTop = 60;
constexpr double LabelHeight = 1380;
constexpr double ButtonTop = 1635;
constexpr double InnerHeight = 2190;

FontSpec boldFont(float size)
{
    FontSpec font;
    font.name = QStringLiteral("MS Sans Serif");
    font.size = size;
    font.bold = true;
    return font;
}

CommandButton *button(MyMsgbox *box, const char *name, const QString &caption, double left)
{
    auto *b = new CommandButton(box, QString::fromLatin1(name));
    b->move(left, ButtonTop, 1215, 495);
    b->setCaption(caption);
    b->setFont(boldFont(8.25f));
    return b;
}

} // namespace

MyMsgbox::MyMsgbox(QWidget *parent) : Form(parent)
{
    setObjectName(QStringLiteral("MyMsgbox"));
    // Qt deletes the window once a close is accepted, so a pointer to it must not be used after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Cuebird"));
    QPalette palette = clientArea()->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::white);
    clientArea()->setPalette(palette);
    setFormSize(4680 + twips::FrameWidth, InnerHeight + twips::FrameHeight);

    // The tab order: the OK button first, so it has the focus; then the text; then Reconnect.
    OKButton = button(this, "OKButton", QStringLiteral("&Ok"), 1800);
    Label1 = new Label(this, QStringLiteral("Label1"));
    Label1->move(45, LabelTop, 4560, LabelHeight);
    Label1->setUseMnemonic(false);
    Label1->setAlignment(TextAlign::Center);
    Label1->setWordWrap(true);
    Label1->setFont(boldFont(12));
    Label1->setForeColor(Qt::white);
    Label1->setBackColor(Qt::black);
    ReconnectButton = button(this, "ReconnectButton", QStringLiteral("&Reconnect"), 360);
    ReconnectButton->setVisible(false);

    connect(OKButton, &Control::click, this, &MyMsgbox::OKButton_Click);
    connect(ReconnectButton, &Control::click, this, &MyMsgbox::reconnectClicked);
}

MyMsgbox::~MyMsgbox()
{
    Form_Unload();
}

void MyMsgbox::Form_Unload()
{
    if (m_unloaded)
        return;
    // Set before the signal goes out, so a slot that asks loaded() or closes the window again
    // already finds it unloaded.
    m_unloaded = true;
    Q_EMIT unloaded(this);
}

void MyMsgbox::OKButton_Click()
{
    Form_Unload();
    close();
}

void MyMsgbox::closeEvent(QCloseEvent *e)
{
    Form_Unload();
    Form::closeEvent(e);
}

void MyMsgbox::showEvent(QShowEvent *e)
{
    Form::showEvent(e);
    if (QWidget *w = OKButton->widget())
        w->setFocus();
}

void MyMsgbox::FitText()
{
    QWidget *text = Label1->widget();
    const QFontMetrics metrics(text->font());
    const QRect needed =
        metrics.boundingRect(QRect(0, 0, std::max(1, text->width()), 1 << 20),
                             Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, Label1->caption());
    double height = std::max(LabelHeight, (needed.height() + 2) * twips::PerPixel);
    // Never taller than the screen: the window's frame and buttons stay reachable.
    if (const QScreen *screen = this->screen()) {
        // What the screen leaves for the text once the frame and the design's other 810 twips
        // (2190 - 1380) are taken off. The inner max keeps the design's height even on a screen
        // too small for it.
        const double room = screen->availableGeometry().height() * twips::PerPixel -
                            (InnerHeight - LabelHeight) - twips::FrameHeight;
        height = std::min(height, std::max(LabelHeight, room));
    }
    // Never negative, and counted from the design's positions rather than the current ones, so
    // repeated calls do not add up and a shorter text shrinks the window again.
    const double extra = height - LabelHeight;
    Label1->setHeight(height);
    OKButton->setTop(ButtonTop + extra);
    ReconnectButton->setTop(ButtonTop + extra);
    setFormHeight(InnerHeight + twips::FrameHeight + extra);
}
