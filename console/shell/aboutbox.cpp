/*
 * Builds a small fixed-size window of three centred labels and closes it on the first click or
 * loss of activation. The label clicks arrive as signals, a click on the form itself through
 * mouseReleaseEvent(), and the loss of activation through changeEvent(); these paths all end in
 * close(). Closing also destroys the object, so a box can be shown only once.
 */
#include "console/shell/aboutbox.h"

#include "console/forms/controls.h"
#include "console/forms/twips.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPalette>

namespace {

Label *aboutLabel(cuebird::AboutBox *box, const char *name, const QString &caption, double left,
                  double top, double width, double height, float size)
{
    auto *label = new Label(box, QString::fromLatin1(name));
    label->move(left, top, width, height);
    label->setCaption(caption);
    label->setUseMnemonic(false);
    label->setAlignment(TextAlign::Center);
    FontSpec font;
    font.name = QStringLiteral("MS Sans Serif");
    font.size = size;
    font.bold = true;
    label->setFont(font);
    label->setForeColor(Qt::white);
    label->setBackColor(Qt::black);
    return label;
}

} // namespace

namespace cuebird {

AboutBox::AboutBox(QWidget *parent) : Form(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    // The box must be created with new, and a pointer to it must not be used after closing. Qt
    // deletes it through deleteLater(), so a handler that calls close() can still return normally.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Cuebird"));
    // A fixed single border: no minimise or maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QPalette palette = clientArea()->palette();
    palette.setColor(QPalette::Window, Qt::black);
    clientArea()->setPalette(palette);
    // The frame is added on top of the inner size; the lowest label ends at 930 + 360 = 1290,
    // within the 1365.
    setFormSize(5160 + twips::FrameWidth, 1365 + twips::FrameHeight);

    Label1 = aboutLabel(this, "Label1", QStringLiteral("Cuebird"), 60, 45, 5070, 495, 24);
    Label2 = aboutLabel(this, "Label2", QStringLiteral("Call screening console for call-in shows"),
                        75, 570, 5025, 375, 12);
    Label3 = aboutLabel(this, "Label3", QStringLiteral("Version 1.18h"), 15, 930, 5055, 360, 12);
    connect(Label1, &Control::click, this, &AboutBox::Label1_Click);
    connect(Label2, &Control::click, this, &AboutBox::Label2_Click);
    connect(Label3, &Control::click, this, &AboutBox::Label3_Click);
}

void AboutBox::showModeless()
{
    // show() does nothing for a window already visible, so raise() is what brings an open one
    // forward.
    show();
    raise();
}

void AboutBox::Form_Click()
{
    close();
}

void AboutBox::Label1_Click()
{
    close();
}

void AboutBox::Label2_Click()
{
    close();
}

void AboutBox::Label3_Click()
{
    close();
}

void AboutBox::Form_LostFocus()
{
    close();
}

void AboutBox::mouseReleaseEvent(QMouseEvent *e)
{
    Form::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton)
        Form_Click();
}

void AboutBox::changeEvent(QEvent *e)
{
    // An activation change that arrives before the box was ever active leaves it open; the first
    // one that finds it active sets m_wasActive, and the next that finds it inactive closes it.
    Form::changeEvent(e);
    if (e->type() != QEvent::ActivationChange)
        return;
    // Only a window that had the focus can lose it.
    if (isActiveWindow())
        m_wasActive = true;
    else if (m_wasActive)
        Form_LostFocus();
}

} // namespace cuebird
