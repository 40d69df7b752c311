#include "console/shell/mymsgbox.h"

#include "console/forms/controls.h"
#include "console/forms/twips.h"

#include <QPalette>
#include <QWidget>

namespace {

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
    b->move(left, 1635, 1215, 495);
    b->setCaption(caption);
    b->setFont(boldFont(8.25f));
    return b;
}

} // namespace

MyMsgbox::MyMsgbox(bool &messageBoxUp, QWidget *parent) : Form(parent), m_messageBoxUp(messageBoxUp)
{
    setObjectName(QStringLiteral("MyMsgbox"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Cuebird"));
    QPalette palette = clientArea()->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::white);
    clientArea()->setPalette(palette);
    setFormSize(4680 + twips::FrameWidth, 2190 + twips::FrameHeight);

    // The tab order: the OK button first, so it has the focus; then the text; then Reconnect.
    OKButton = button(this, "OKButton", QStringLiteral("&Ok"), 1800);
    Label1 = new Label(this, QStringLiteral("Label1"));
    Label1->move(45, 60, 4560, 1380);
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
    Form_Load();
}

MyMsgbox::~MyMsgbox()
{
    Form_Unload();
}

void MyMsgbox::Form_Load()
{
    m_messageBoxUp = true;
}

void MyMsgbox::Form_Unload()
{
    m_messageBoxUp = false;
}

void MyMsgbox::OKButton_Click()
{
    m_messageBoxUp = false;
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
