/*
 * Takes a clock time key by key and hands it on as a signal. Key watchers pass each key press to
 * the handlers before the widget sees it; the box's handler rebuilds the whole text itself, so the
 * text's length tells which position comes next. Starting, by button or Enter, joins the text with
 * AM or PM, parses it, emits one of two signals and closes the window. Setting the clock is left
 * to whoever connects to setTimeOfDay.
 */
#include "console/clocks/form3.h"

#include "console/clocks/keypress.h"
#include "console/clocks/timeofday.h"
#include "console/forms/twips.h"

#include "common/trace.h"
#include "common/trimblanks.h"

#include <QLineEdit>
#include <QRadioButton>

namespace {

constexpr int Enter = 13;
constexpr int Backspace = 8;

bool isDigitIn(int key, char from, char to)
{
    return key >= from && key <= to;
}

// Both buttons get the same parent, the client area, which makes Qt treat them as one exclusive
// group: checking one unchecks the other. The parent also owns them.
QRadioButton *optionButton(Form &form, const QString &name, const QString &caption, double left,
                           double top)
{
    auto *button = new QRadioButton(caption, form.clientArea());
    button->setObjectName(name);
    button->setGeometry(twips::toPixels(left), twips::toPixels(top), twips::toPixels(855),
                        twips::toPixels(255));
    return button;
}

} // namespace

Form3::Form3(QWidget *parent) : Form(parent)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Clock"));
    // Closing deletes the window, so a pointer to it must not be used after that. Closing it as
    // the last window does not end the application.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowFlag(Qt::Window);
    buildDesign();

    connect(Command3D1, &Control::click, this, &Form3::Command3D1_Click);
    connect(Cancel5, &Control::click, this, &Form3::Cancel5_Click);
    new KeyPressWatcher(Text1->widget(), [this](int &k) { Text1_KeyPress(k); });
    new KeyPressWatcher(AM, [this](int &k) { AM_KeyPress(k); });
    new KeyPressWatcher(Command3D1->widget(), [this](int &k) { Command3D1_KeyPress(k); });
}

Form3::~Form3() = default;

void Form3::buildDesign()
{
    setFormSize(3720, 2730);
    Label1 = new Label(this, QStringLiteral("Label1"));
    Label1->move(240, 120, 2895, 255);
    Label1->setCaption(QStringLiteral("Enter Time - hh:mm:ss"));
    Label2 = new Label(this, QStringLiteral("Label2"));
    Label2->move(240, 420, 2895, 255);
    Label2->setCaption(QStringLiteral("Example - 09:20:08"));
    Label3 = new Label(this, QStringLiteral("Label3"));
    Label3->move(240, 900, 615, 255);
    Label3->setCaption(QStringLiteral("Time"));
    Text1 = new TextBox(this, QStringLiteral("Text1"));
    Text1->move(900, 840, 1215, 315);

    AM = optionButton(*this, QStringLiteral("AM"), QStringLiteral("AM"), 2400, 780);
    PM = optionButton(*this, QStringLiteral("PM"), QStringLiteral("PM"), 2400, 1080);
    PM->setChecked(true);

    Command3D1 = new CommandButton(this, QStringLiteral("Command3D1"));
    Command3D1->move(240, 1620, 1455, 435);
    Command3D1->setCaption(QStringLiteral("&Start"));
    Cancel5 = new CommandButton(this, QStringLiteral("Cancel5"));
    Cancel5->move(1920, 1620, 1455, 435);
    Cancel5->setCaption(QStringLiteral("&Cancel"));

    // The time box comes first in the tab order.
    setTabOrder(Text1->widget(), AM);
    setTabOrder(AM, PM);
    setTabOrder(PM, Command3D1->widget());
    setTabOrder(Command3D1->widget(), Cancel5->widget());
    Text1->widget()->setFocus();
}

void Form3::unload()
{
    // The flag goes up before close(), so a second call does nothing. Qt defers the deletion, so a
    // key handler that led here can still return through the object.
    if (m_unloading)
        return;
    m_unloading = true;
    close();
}

void Form3::Command3D1_Click()
{
    if (m_unloading)
        return;
    // Hidden first, so the window is off the screen while directly connected slots run.
    hide();
    const QString text = TrimBlanks(Text1->text()) +
                         (PM->isChecked() ? QStringLiteral(" PM") : QStringLiteral(" AM"));
    // With "09:20:08" in the box and PM checked, the parser gets "09:20:08 PM", which is 76808
    // seconds after midnight.
    const std::optional<int> timeOfDay = parseTimeOfDay(QStringView(text));
    if (timeOfDay)
        Q_EMIT setTimeOfDay(*timeOfDay);
    else
        Q_EMIT timeNotRead(text);
    unload();
}

void Form3::Cancel5_Click()
{
    unload();
}

void Form3::putCaretAtEnd()
{
    if (auto *edit = qobject_cast<QLineEdit *>(Text1->widget()))
        edit->setCursorPosition(int(edit->text().size()));
}

void Form3::Text1_KeyPress(int &KeyAscii)
{
    RunTraced("Form3_Text1_KeyPress", [&] {
        const QString t = Text1->text();
        const int L = int(t.size());
        const int key = KeyAscii;

        if (key == Enter) {
            KeyAscii = 0;
            // Only a full hh:mm:ss, eight characters, starts; Enter on a shorter or empty text
            // closes the window without a signal.
            if (L == 8)
                Command3D1_Click();
            else
                unload();
            return;
        }
        if (key == Backspace) {
            KeyAscii = 0;
            if (L == 1)
                Text1->setText(QString());
            else if (L == 3 || L == 6)
                Text1->setText(t.left(L - 2));
            else if (L == 4 || L == 7 || L == 8)
                Text1->setText(t.left(L - 1));
            putCaretAtEnd();
            return;
        }
        // A first character the mask did not put there (typed in with the mouse's help): the
        // box takes the key as it is.
        if (L == 1 && t != QLatin1String("0") && t != QLatin1String("1"))
            return;

        const QChar digit(key);
        QString next;
        // Each accepted digit extends the text, with the colon added as soon as a pair is
        // complete: "0", "09:", "09:2", "09:20:", "09:20:0", "09:20:08". After a leading 1 only 0
        // to 2 fit, so 13 cannot be typed. Any key that matches no branch leaves `next` empty.
        if (L == 0 && isDigitIn(key, '0', '1'))
            next = digit;
        else if (L == 1 && t == QLatin1String("0") && isDigitIn(key, '0', '9'))
            next = t + digit + u':';
        else if (L == 1 && t == QLatin1String("1") && isDigitIn(key, '0', '2'))
            next = t + digit + u':';
        else if ((L == 3 || L == 6) && isDigitIn(key, '0', '5'))
            next = t + digit;
        else if (L == 4 && isDigitIn(key, '0', '9'))
            next = t + digit + u':';
        else if (L == 7 && isDigitIn(key, '0', '9'))
            next = t + digit;
        // Cleared for refused keys too; otherwise the box would insert the character itself.
        KeyAscii = 0;
        if (!next.isEmpty()) {
            Text1->setText(next);
            putCaretAtEnd();
        }
    });
}

void Form3::AM_KeyPress(int &KeyAscii)
{
    if (KeyAscii == Enter) {
        KeyAscii = 0;
        Command3D1_Click();
    }
}

void Form3::Command3D1_KeyPress(int &KeyAscii)
{
    if (KeyAscii == Enter) {
        // Cleared so that Enter does not also reach the button.
        KeyAscii = 0;
        Command3D1_Click();
    }
}
