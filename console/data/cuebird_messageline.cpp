// The studio message line and its input line, and the sender of flash messages that the
// flash-message window shares with them.
#include "console/shell/cuebird.h"

#include "console/clocks/keypress.h"
#include "console/data/flashmessa.h"
#include "console/data/flashmessage.h"
#include "console/data/pacedupdate.h"
#include "console/data/sendretry.h"
#include "console/forms/menuitem.h"
#include "console/link/linehubbus.h"

#include "common/cp1252.h"
#include "common/trace.h"
#include "common/trimblanks.h"
#include "platform/errors.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>

namespace {

constexpr int Enter = 13;
// The message line is redrawn at most four times a second.
constexpr int MessageLinePaceMs = 250;
constexpr int Escape = 27;

// The input line's loss of the focus to another control of the window (a click, Tab). A menu
// or another window coming to the front is none, and neither is the focus the line gives up as
// the window is taken down.
class InputLineFocus : public QObject {
public:
    InputLineFocus(QWidget *line, std::function<void()> lost)
        : QObject(line), m_lost(std::move(lost))
    {
        line->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
                reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
                m_lost();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_lost;
};

} // namespace

QByteArray Cuebird::WireLineBreaks(const QString &text)
{
    // A text box gives its lines with LF alone; a message carries CR LF between them.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    lines.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return ToAnsi(lines);
}

void Cuebird::connectMessageLineEvents()
{
    m_messageLinePace = new PacedUpdate(MessageLinePaceMs, this);
    // The input line stays hidden until the hot key shows it.
    Text2->setVisible(false);
    connect(Text1, &Control::dblClick, this, &Cuebird::Text1_DblClick);
    new KeyPressWatcher(Text1->widget(), [this](int &key) { Text1_KeyPress(key); });
    new KeyPressWatcher(Text2->widget(), [this](int &key) { Text2_KeyPress(key); });
    new InputLineFocus(Text2->widget(), [this] { Text2_LostFocus(); });
}

FlashMessA &Cuebird::flashMessA()
{
    if (!m_flashMessA) {
        m_flashMessA = new FlashMessA(*this);
        m_flashMessA->Form_Load();
    }
    return *m_flashMessA;
}

void Cuebird::Text1_DblClick()
{
    if (!m_state.FlashMessageAllowed)
        return;
    // The window starts from the newest message.
    m_messageLinePace->flush();
    FlashMessA &window = flashMessA();
    window.RedefineFlashMess();
    window.show();
    window.raise();
    window.activateWindow();
}

void Cuebird::Text1_KeyPress(int &KeyAscii)
{
    // The message line shows messages; nothing is typed into it.
    KeyAscii = 0;
}

void Cuebird::Text2_KeyPress(int &KeyAscii)
{
    if (KeyAscii == Escape) {
        KeyAscii = 0;
        Text2->setVisible(false);
        return;
    }
    if (KeyAscii != Enter)
        return;
    KeyAscii = 0;
    // The line extends the newest message.
    m_messageLinePace->flush();
    const QByteArray name = TrimBlanks(m_state.ConsoleUserName);
    const qint32 back = m_state.MessageLineBackColor;
    const qint32 fore = m_state.MessageLineForeColor;
    // The typed line goes out whole or not at all; a line break pasted into it is the message
    // line's own CR LF.
    const QByteArray line = FlashText("\r\n" + name + "> " + WireLineBreaks(Text2->text()));
    const int room = FlashTextRoom(back, fore, name);
    if (line.size() > room) {
        ShowMessage(QStringLiteral("This line is too long to send: a line of the message line "
                                   "holds at most %1 characters with its sender name.")
                        .arg(std::max(0, room - 2)));
        return;
    }
    // The conversation grows with every line: past what one packet holds, its oldest lines go.
    const QByteArray text = DropOldestLines(FlashText(WireLineBreaks(Text1->text())) + line, room);
    const FlashSendResult result =
        SendFlashMessage(name, text, back, fore, "Cuebird_Text2_KeyPress");
    // Not sent: the line stays for another Enter.
    if (result == FlashSendResult::Sent)
        Text2->setText(QString());
}

void Cuebird::Text2_LostFocus()
{
    Text2->setVisible(false);
}

Cuebird::FlashSendResult Cuebird::SendFlashMessage(const QByteArray &senderName,
                                                   const QByteArray &displayText, qint32 backColor,
                                                   qint32 foreColor, const char *where)
{
    const QByteArray message = FlashMessageString(senderName, displayText);
    SendRetry retry(where);
    try {
        if (NetworkConnectionOption->isChecked()) {
            if (!retry.run([&] {
                    serialInput().SetMessageGroupData(m_state.CurrentStudioGroup, backColor,
                                                      foreColor, message);
                }))
                return FlashSendResult::Failed;
        }
        if (WinsockMenu->isChecked()) {
            const QByteArray data = FlashMessageData(backColor, foreColor, message);
            if (!retry.run([&] {
                    SendCommandPacket(FlashMessagePostPacket(m_state.CurrentStudioGroup,
                                                             m_state.ConsoleNumber, data));
                }))
                return FlashSendResult::Failed;
        }
    } catch (const PlatformError &failure) {
        if (failure.code() != ErrorCode::SocketNotConnected) {
            TraceError(where, failure.description());
            return FlashSendResult::Failed;
        }
        ShowMessage(QStringLiteral("Cuebird is not currently connected to a server."));
        return FlashSendResult::NotConnected;
    }
    return FlashSendResult::Sent;
}

void Cuebird::EchoFlashMessage(const QString &text, qint32 backColor, qint32 foreColor)
{
    // The user's own message shows at once, whatever else is arriving.
    RunTraced("FlashMessA_FlashSend_Click", [&] {
        ShowFlashMessage(text, backColor, foreColor, true);
        m_messageLinePace->flush();
    });
}

void Cuebird::MessageLineCaretToEnd()
{
    if (auto *edit = qobject_cast<QPlainTextEdit *>(Text1->widget())) {
        edit->moveCursor(QTextCursor::End);
    } else if (auto *line = qobject_cast<QLineEdit *>(Text1->widget())) {
        line->deselect();
        line->end(false);
    }
}
