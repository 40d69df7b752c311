#pragma once

#include "console/forms/controlarray.h"
#include "console/forms/form.h"
#include "console/forms/picture.h"

#include <QByteArray>
#include <QQueue>

#include <optional>

class Cuebird;
class CommandButton;
class ComboBox;
class ImageControl;
class Label;
class TextBox;
class QTimer;

// The dial pad ("Dial"): takes a line on the talent's hybrid or the producer's screener phone
// ("&Line On") and sends one dial code per key, paced by a 75 ms pump that waits for the line
// to settle first. The colour of "&Line On" shows whether its line is taken: grey none, red on
// the air (talent), green on the screener phone (producer). Every command goes out through the
// main window's PhoneCommand; nothing is sent while the main window's DIAL is disabled.
class DialForm : public Form {
    Q_OBJECT
public:
    explicit DialForm(Cuebird &main);
    ~DialForm() override;

    ControlArray<CommandButton> DialButton;
    Label *Label1 = nullptr;
    TextBox *Text1 = nullptr;
    Label *Label3 = nullptr;
    ComboBox *Combo1 = nullptr;
    Label *Label2 = nullptr;
    ComboBox *Combo2 = nullptr;
    CommandButton *SSCommand1 = nullptr;
    CommandButton *TheDrop = nullptr;
    CommandButton *SSCommand2 = nullptr;
    // The indicator's pictures.
    ImageControl *GreyPic = nullptr;
    ImageControl *RedPic = nullptr;
    ImageControl *GreenPic = nullptr;
    QTimer *Timer5 = nullptr;
    QTimer *Timer2 = nullptr;

    void Form_Load();
    void DialButton_Click(int Index);
    // A typed character: the dial characters press their key, every other one is dropped.
    void Form_KeyPress(char KeyAscii);
    void SSCommand1_Click();
    void TheDrop_Click();
    void SSCommand2_Click();
    void Timer5_Timer();
    void Timer2_Timer();

    // The picture "&Line On" shows (one of the three holders').
    const Picture &lineIndicator() const { return m_indicator; }
    const QQueue<QByteArray> &dialQueue() const { return m_queue; }
    int settleCounter() const { return m_settle; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    std::optional<int> comboRow() const;
    char rowLetter(int row) const;
    bool talent() const;
    bool producer() const;
    void setIndicator(const ImageControl *holder);
    // Grey, the number emptied and no line, unless grey already.
    void lineLost();
    void selectEntry(ComboBox *combo, const QString &text);
    bool dialAllowed() const;

    Cuebird &m_main;
    QQueue<QByteArray> m_queue;
    qint16 m_settle = 0;
    Picture m_indicator;
    bool m_pumping = false;
};
