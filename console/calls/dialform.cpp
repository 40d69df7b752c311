/*
 * Runs the dial window, which takes a line on a hybrid or a screener phone and sends the keys
 * pressed to it. Clicks and typed characters meet in DialButton_Click, which asks for the line
 * through SSCommand1_Click if none is held and queues the key's code. Timer5_Timer sends the queue
 * one code a tick and reads the row's status letter to see whether the line is held. Two fields of
 * the main window's state carry the result: DialTakenLine is the row asked for, DialPresetLine the
 * row found to be held, and -1 means none.
 */
#include "console/calls/dialform.h"

#include "console/calls/dialcodes.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/forms/twips.h"
#include "console/link/requestpackets.h"
#include "console/shell/cuebird.h"

#include "common/trace.h"
#include "platform/errors.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

namespace {

Picture solid(const QColor &colour)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(colour);
    return Picture::fromImage(image);
}

// A hidden control that just stores a picture. setIndicator copies it, and the timer compares the
// copy with the holders to know which look is showing.
ImageControl *holder(Form *form, const QString &name, const QColor &colour)
{
    auto *image = new ImageControl(form, name);
    image->setPicture(solid(colour));
    image->setVisible(false);
    return image;
}

// Indexed by key number, so the order must agree with DialKeyCharacter: index 10 is "*" and 11 is
// "#".
constexpr char KeyCaptions[] = "0123456789*#";

} // namespace

DialForm::DialForm(Cuebird &main) : m_main(main)
{
    setObjectName(QStringLiteral("DialForm"));
    setWindowTitle(QStringLiteral("Dial"));
    // The window deletes itself once closed, so it has to be created with new, and a pointer to it
    // must not be used after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setFormSize(2985 + twips::FrameWidth, 5220);

    // The keypad: 1 2 3 / 4 5 6 / 7 8 9 / * 0 #.
    for (int k = 0; k < 12; ++k) {
        auto *button = new CommandButton(this, QStringLiteral("DialButton"), k);
        // The place gives column and row: key 0 has place 10, so column 1 and row 3, which puts it
        // at 240 + 855 = 1095 across and 120 + 1800 = 1920 down.
        const int place = DialKeyPlace(k);
        button->move(240 + (place % 3) * 855, 120 + (place / 3) * 600, 735, 495);
        button->setCaption(QString(QLatin1Char(KeyCaptions[k])));
        DialButton.addDesign(k, button);
        connect(button, &Control::click, this, [this, k] { DialButton_Click(k); });
    }
    Label3 = new Label(this, QStringLiteral("Label3"));
    Label3->move(240, 2580, 615, 255);
    Label3->setCaption(QStringLiteral("Line:"));
    Combo1 = new ComboBox(this, QStringLiteral("Combo1"));
    Combo1->move(960, 2520, 1815, 315);
    Label2 = new Label(this, QStringLiteral("Label2"));
    Label2->move(240, 3000, 615, 255);
    Label2->setCaption(QStringLiteral("Bank:"));
    Combo2 = new ComboBox(this, QStringLiteral("Combo2"));
    Combo2->move(960, 2940, 1815, 315);
    Label1 = new Label(this, QStringLiteral("Label1"));
    Label1->move(240, 3470, 735, 255);
    Label1->setCaption(QStringLiteral("Number :"));
    Text1 = new TextBox(this, QStringLiteral("Text1"));
    Text1->move(960, 3420, 1815, 315);
    // The box is locked against typing because its text has to match the codes queued;
    // DialButton_Click adds the characters.
    Text1->setLocked(true);
    SSCommand1 = new CommandButton(this, QStringLiteral("SSCommand1"));
    SSCommand1->move(120, 4120, 855, 435);
    SSCommand1->setCaption(QStringLiteral("&Line On"));
    TheDrop = new CommandButton(this, QStringLiteral("TheDrop"));
    TheDrop->move(1065, 4120, 855, 435);
    TheDrop->setCaption(QStringLiteral("&Drop"));
    SSCommand2 = new CommandButton(this, QStringLiteral("SSCommand2"));
    SSCommand2->move(2010, 4120, 855, 435);
    SSCommand2->setCaption(QStringLiteral("E&xit"));
    GreyPic = holder(this, QStringLiteral("GreyPic"), QColor(0xc0, 0xc0, 0xc0));
    RedPic = holder(this, QStringLiteral("RedPic"), QColor(0xff, 0, 0));
    GreenPic = holder(this, QStringLiteral("GreenPic"), QColor(0, 0xff, 0));

    connect(SSCommand1, &Control::click, this, &DialForm::SSCommand1_Click);
    connect(TheDrop, &Control::click, this, &DialForm::TheDrop_Click);
    connect(SSCommand2, &Control::click, this, &DialForm::SSCommand2_Click);

    // Timer5 is the pump that sends codes and watches the line. Timer2 is the pause after a drop,
    // during which the pump stands still.
    Timer5 = new QTimer(this);
    Timer5->setInterval(75);
    connect(Timer5, &QTimer::timeout, this, &DialForm::Timer5_Timer);
    Timer2 = new QTimer(this);
    Timer2->setInterval(300);
    connect(Timer2, &QTimer::timeout, this, &DialForm::Timer2_Timer);

    // The window sees every typed character before its controls.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);

    // Comes last because it fills the lists, moves controls and starts Timer5, all of which must
    // exist by then.
    Form_Load();
}

DialForm::~DialForm() = default;

// The mode is read from the main window's menu at each call, so a switch made while this window is
// open takes effect at once, although the layout stays as Form_Load chose it.
bool DialForm::talent() const
{
    return m_main.StudioMode->isChecked();
}

bool DialForm::producer() const
{
    return m_main.ScreenerMode->isChecked();
}

// The main window's DIAL button stands for the permission to dial. Passive mode disables it, and
// from then on this window sends no line command or dial code.
bool DialForm::dialAllowed() const
{
    return m_main.Dial->isEnabled();
}

std::optional<int> DialForm::comboRow() const
{
    const std::optional<int> row = DialLineRow(Combo1->text());
    if (!row || *row < 0 || *row >= m_main.state().NumLines)
        return std::nullopt;
    return row;
}

// A row beyond the status string gives '\0', which equals none of the letters the callers look
// for, so it counts as a line not held.
char DialForm::rowLetter(int row) const
{
    const QByteArray &letters = m_main.state().LineStatusChar;
    return row >= 0 && row < letters.size() ? letters.at(row) : '\0';
}

void DialForm::setIndicator(const ImageControl *holder)
{
    m_indicator = holder->picture();
    if (auto *button = qobject_cast<QPushButton *>(SSCommand1->widget()))
        button->setIcon(QIcon(QPixmap::fromImage(m_indicator.image())));
}

// The pump calls this on every tick that finds the line not held. The early return matters: while
// a requested line is still on its way the indicator is already grey, and going on would wipe the
// number being typed and the pending DialTakenLine.
void DialForm::lineLost()
{
    if (m_indicator == GreyPic->picture())
        return;
    setIndicator(GreyPic);
    Text1->setText(QString());
    m_main.state().DialPresetLine = -1;
    m_main.state().DialTakenLine = -1;
}

// Needs an exact match. Without one the selection stays as it was, for instance when the row is
// hidden and so was never listed.
void DialForm::selectEntry(ComboBox *combo, const QString &text)
{
    for (int i = 0; i < combo->listCount(); ++i) {
        if (combo->list(i) == text) {
            combo->setListIndex(i);
            return;
        }
    }
}

void DialForm::Form_Load()
{
    RunTraced("DialForm_Form_Load", [&] {
        ConsoleState &s = m_main.state();
        m_queue.clear();
        m_settle = 0;
        setIndicator(GreyPic);
        s.DialPresetLine = -1;
        s.DialTakenLine = -1;
        Timer5->start();

        for (int n = 1; n <= s.NumLines; ++n) {
            const Label *status = m_main.LineStatus.get(n - 1);
            if (status && status->isVisible())
                Combo1->addItem(QStringLiteral("Line %1").arg(n));
        }
        // With no row shown there is nothing to dial on, so loading ends here and the mode's own
        // set-up below is skipped.
        if (Combo1->listCount() == 0)
            throw PlatformError(ErrorCode::Generic, QStringLiteral("Invalid property value"));
        Combo1->setListIndex(0);

        if (talent()) {
            const auto anyEnabled = [&](const ControlArray<ImageControl> &keys) {
                for (int i = 0; i < s.NumLines; ++i) {
                    if (const ImageControl *key = keys.get(i); key && key->isEnabled())
                        return true;
                }
                return false;
            };
            // A bank is offered only if at least one of its row keys is enabled, so the list may
            // hold both, one or neither.
            if (anyEnabled(m_main.OnKappa1))
                Combo2->addItem(QStringLiteral("Main"));
            if (anyEnabled(m_main.OnKappa2))
                Combo2->addItem(QStringLiteral("Conf"));
            if (Combo2->listCount() > 0)
                Combo2->setListIndex(0);
            for (int i = 0; i < s.NumLines; ++i) {
                const char letter = rowLetter(i);
                if (letter == 'N' || letter == 'C') {
                    selectEntry(Combo1, QStringLiteral("Line %1").arg(i + 1));
                    selectEntry(Combo2,
                                letter == 'N' ? QStringLiteral("Main") : QStringLiteral("Conf"));
                    s.DialPresetLine = qint16(i);
                    s.DialTakenLine = -1;
                    break;
                }
            }
            return;
        }
        // The producer has no bank to choose. What lies below the bank list moves up by 420 to
        // close the gap, and the window's height shrinks by as much, from 5220 to 4800.
        Combo2->setVisible(false);
        Label2->setVisible(false);
        Label1->setTop(3050);
        Text1->setTop(3000);
        for (CommandButton *b : {SSCommand1, TheDrop, SSCommand2})
            b->setTop(3700);
        setFormHeight(4800);
        // On Pod type 4 a held line shows 128 plus the console number, 131 for console 3. The
        // casts to quint8 are needed because a signed char would hold that as -125 and never
        // compare equal.
        const quint8 ownPhone = quint8(128 + s.ConsoleNumber);
        for (int i = 0; i < s.NumLines; ++i) {
            const char letter = rowLetter(i);
            const bool onPhone =
                s.StudioPodType == 4 ? quint8(letter) == ownPhone : letter == 'P' || letter == 'O';
            if (onPhone) {
                selectEntry(Combo1, QStringLiteral("Line %1").arg(i + 1));
                s.DialPresetLine = qint16(i);
                s.DialTakenLine = -1;
                break;
            }
        }
    });
}

void DialForm::DialButton_Click(int Index)
{
    RunTraced("DialForm_DialButton_Click", [&] {
        // A list that names no row dials nothing.
        if (Index < 0 || Index > 11 || !comboRow())
            return;
        Text1->setText(Text1->text().trimmed() + QLatin1Char(DialKeyCharacter(Index)));
        // The line is asked for before the code is queued. SSCommand1_Click also starts the
        // settling count, which keeps the pump from sending the code too early.
        if (m_main.state().DialPresetLine == -1)
            SSCommand1_Click();
        const ConsoleState &s = m_main.state();
        // The code is fixed now, by the mode and phone marked at the press; the hybrid it goes to
        // is chosen later, when the pump sends it.
        m_queue.enqueue(DialCode(Index, talent(), producer(), m_main.MitelPhone1->isChecked(),
                                 s.StudioPodType));
    });
}

void DialForm::Form_KeyPress(char KeyAscii)
{
    if (const std::optional<int> key = DialKeyFor(KeyAscii))
        DialButton_Click(*key);
}

// Asks for the selected row, unless a line is already held. Success is not known here: the pump
// sees it later in the row's status letter and then moves the row from DialTakenLine to
// DialPresetLine.
void DialForm::SSCommand1_Click()
{
    RunTraced("DialForm_SSCommand1_Click", [&] {
        ConsoleState &s = m_main.state();
        if (s.DialPresetLine != -1)
            return;
        // A list that names no row takes no line.
        const std::optional<int> row = comboRow();
        if (!row)
            return;
        QByteArray command;
        int hybrid = 255;
        const auto keyEnabled = [&](const ControlArray<ImageControl> &keys) {
            const ImageControl *key = keys.get(*row);
            return key && key->isEnabled();
        };
        if (talent()) {
            if (Combo2->text() == QLatin1String("Main") && keyEnabled(m_main.OnKappa1)) {
                command = LineCommand('N', *row);
                hybrid = 0;
            } else if (Combo2->text() == QLatin1String("Conf") && keyEnabled(m_main.OnKappa2)) {
                command = LineCommand('C', *row);
                hybrid = 1;
            }
        } else if (m_main.MitelPhone1->isChecked()) {
            command = LineCommand('P', *row);
        } else if (m_main.MitelPhone2->isChecked()) {
            command = LineCommand('O', *row);
        }
        if (!command.isEmpty()) {
            // A line marked 'E' is left alone unless the state allows it. Leaving here also skips
            // the settling count and DialTakenLine, so nothing is recorded as asked for.
            if (rowLetter(*row) == 'E' && !s.AllowElsewhereLines)
                return;
            if (dialAllowed())
                m_main.PhoneCommand(command, hybrid);
        }
        // Set after the send, so the wait runs from its end. The count goes from 1 to 10 in nine
        // ticks and the tenth lets the pump go on, about 750 ms at 75 ms a tick.
        m_settle = 1;
        s.DialTakenLine = qint16(*row);
    });
}

void DialForm::Timer5_Timer()
{
    // A send may let events run; the pump does not run inside itself.
    if (m_pumping)
        return;
    m_pumping = true;
    RunTraced("DialForm_Timer5_Timer", [&] {
        ConsoleState &s = m_main.state();
        // Read afresh on each tick, so queued codes follow the bank selected at the time of
        // sending. For the talent, any entry other than "Main" counts as hybrid 1.
        const int hybrid = producer() ? 255 : Combo2->text() == QLatin1String("Main") ? 0 : 1;
        if (m_settle != 0) {
            if (m_settle < 10) {
                ++m_settle;
                return;
            }
            m_settle = 0;
        }
        const std::optional<int> row = comboRow();
        if (!row)
            return;
        // One code a tick spaces the digits: five queued keys take five ticks, about 375 ms. The
        // code leaves the queue before the permission is tested, so with DIAL disabled it is
        // dropped, not kept for later.
        if (!m_queue.isEmpty()) {
            const QByteArray code = m_queue.dequeue();
            if (dialAllowed())
                m_main.PhoneCommand(code, hybrid);
        }
        const ImageControl *key = m_main.OnKappa1.get(*row);
        if (!key || !key->isVisible())
            return;
        // Read after the send, which may have let events run and change the status.
        const char letter = rowLetter(*row);
        bool taken = false;
        const ImageControl *look = nullptr;
        if (talent()) {
            taken = letter == 'N' || letter == 'C';
            look = RedPic;
        } else if (producer()) {
            taken = letter == 'P' || letter == 'O' ||
                    (s.StudioPodType == 4 && quint8(letter) == quint8(128 + s.ConsoleNumber));
            look = GreenPic;
        } else {
            return;
        }
        if (taken) {
            // The icon is set only on a change, since this point is reached many times a second.
            if (m_indicator != look->picture())
                setIndicator(look);
            s.DialPresetLine = qint16(*row);
            s.DialTakenLine = -1;
        } else {
            lineLost();
        }
    });
    // The returns above leave just the lambda, so the flag is cleared after them too; if it stayed
    // set, the pump would never run again.
    m_pumping = false;
}

void DialForm::TheDrop_Click()
{
    RunTraced("DialForm_TheDrop_Click", [&] {
        // The producer has a single drop button in use, Drop1, whatever the hidden bank list
        // holds.
        if ((talent() && Combo2->text() == QLatin1String("Main")) || !talent())
            m_main.Drop1_Click();
        else
            m_main.Drop2_Click();
        // The pump pauses for 300 ms because the row's letter may still show the old call, and a
        // tick would then record the line as held again. The indicator keeps its colour until the
        // restarted pump finds the line gone. Codes not yet sent are thrown away with the number.
        Timer5->stop();
        m_main.state().DialPresetLine = -1;
        m_main.state().DialTakenLine = -1;
        Timer2->start();
        Text1->setText(QString());
        m_queue.clear();
    });
}

void DialForm::Timer2_Timer()
{
    // The timer repeats by nature, so it is stopped by hand to give one pause for each drop.
    Timer2->stop();
    Timer5->start();
}

// On the socket route, a held line is first released at the server, and the window closes only if
// that send succeeds. Without a held line, or on another route, it closes directly.
void DialForm::SSCommand2_Click()
{
    const ConsoleState &s = m_main.state();
    if (m_main.WinsockMenu->isChecked() && s.DialPresetLine != -1) {
        const std::optional<int> row = comboRow();
        if (row) {
            const int bank = producer() ? 255 : Combo2->text() == QLatin1String("Main") ? 0 : 1;
            const auto send = [&] {
                m_main.SendCommandPacket(
                    DialReleasePacket(*row, s.CurrentStudioGroup, s.ConsoleNumber, bank));
            };
            try {
                send();
            } catch (const std::exception &e) {
                const auto *platform = dynamic_cast<const PlatformError *>(&e);
                // A missing connection is told to the user and not tried again; other failures are
                // traced and get the second attempt. Each return here leaves the window open, so
                // Exit can be pressed again.
                if (platform && platform->code() == ErrorCode::SocketNotConnected) {
                    m_main.ShowMessage(
                        QStringLiteral("Cuebird is not currently connected to a server."));
                    return;
                }
                TraceError("DialForm_SSCommand2_Click", QString::fromLocal8Bit(e.what()));
                // Once more; a second failure gives up.
                try {
                    send();
                } catch (...) {
                    return;
                }
            }
        }
    }
    Text1->setText(QString());
    close();
}

bool DialForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Characters go to the window only; other keys (Tab, arrows) work as usual.
        if (!text.isEmpty() && (text.at(0).unicode() >= 0x20 || text.at(0) == QLatin1Char('\r'))) {
            // Characters beyond ASCII do not fit the char parameter's range of keys, so they are
            // swallowed without being dialled.
            if (text.at(0).unicode() < 128)
                Form_KeyPress(char(text.at(0).unicode()));
            // Stopping the event here keeps a digit from changing a list's selection and Space or
            // Enter from pressing the focused button.
            return true;
        }
    }
    return Form::eventFilter(watched, event);
}

// Serves keys that arrive while the window itself has the focus, as the filter is installed on its
// children only. A character the filter has taken does not get here, so no key is dialled twice.
void DialForm::keyPressEvent(QKeyEvent *e)
{
    const QString text = e->text();
    if (!text.isEmpty() && text.at(0).unicode() < 128 && text.at(0).unicode() >= 0x20) {
        Form_KeyPress(char(text.at(0).unicode()));
        return;
    }
    Form::keyPressEvent(e);
}

// Deletion may come a little after the close, so the timers are stopped to keep a late tick from
// sending another code.
void DialForm::closeEvent(QCloseEvent *e)
{
    Timer5->stop();
    Timer2->stop();
    e->accept();
}
