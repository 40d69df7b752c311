#pragma once

#include "console/forms/controls.h"
#include "console/forms/form.h"

#include <QList>
#include <QString>

class Cuebird;

// The flash-message window "Flash Message": the operator types a message (or takes one from the
// hot list of stock messages), and "&Send" or "Send &Urgent" shows it on the studio message line
// of every console of the studio group. It is loaded once per run and afterwards only hidden and
// shown, so its message, sender name and hot list stay as they were between openings.
class FlashMessA : public Form {
    Q_OBJECT
public:
    explicit FlashMessA(Cuebird &main);
    ~FlashMessA() override;

    ::Label *Label4 = nullptr;
    TextBox *Text2 = nullptr;
    TextBox *Text1 = nullptr;
    CommandButton *FlashMessClear = nullptr;
    CommandButton *FlashSend = nullptr;
    CommandButton *SendUrgent = nullptr;
    CommandButton *FlashMessACancel = nullptr;
    ::Label *Label3 = nullptr;
    ListBox *DBList1 = nullptr;
    CommandButton *AddCurrent = nullptr;
    CommandButton *UpdateButton = nullptr;
    CommandButton *RemoveCurrent = nullptr;
    ::Label *Label2 = nullptr;
    CommandButton *BrowseButton = nullptr;
    ::Label *Label1 = nullptr;

    // The first load: the message line's text, the sender name and the remembered hot list.
    void Form_Load();
    // Lays the window out for the number of rows the console shows; each opening calls it.
    void RedefineFlashMess();
    void Form_KeyPress(int &KeyAscii);
    void FlashSend_Click();
    void SendUrgent_Click();
    void FlashMessClear_Click();
    void FlashMessACancel_Click();
    void BrowseButton_Click();
    void AddCurrent_Click();
    void UpdateButton_Click();
    void DBList1_DblClick();
    void RemoveCurrent_Click();
    void Text1_GotFocus();
    void Text1_LostFocus();
    void Text2_LostFocus();
    // Creates a new hot list at `path`.
    void MessCreateDatabase(const QString &path);

    // `Data1`'s database name: the open hot list, empty for none.
    QString hotListName() const { return m_hotList; }
    // The message box's colours as the platform's values.
    qint32 messageBackColor() const { return m_backColor; }
    qint32 messageForeColor() const { return m_foreColor; }

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void buildDesign();
    // Opens the hot list at `path` (Label1, the list, the three buttons), or forgets it.
    void OpenHotList(const QString &path);
    void ForgetHotList();
    void RefreshList();
    // The controls that work on the open hot list: available only while one is open.
    void SetHotListControlsEnabled(bool enabled);
    // The window's controls other than the message box, as tab stops or not.
    void SetOtherControlsFocusPolicy(Qt::FocusPolicy policy);
    void setMessageBackColor(qint32 colour);
    // The message box takes no more than one message carries with the sender name: a longer
    // paste, hot-list entry or message line is cut there and the user told.
    int MessageBoxRoom() const;
    void FitMessageBox();
    void SetMessageText(const QString &text);
    void TellMessageCut();

    Cuebird &m_main;
    QObject *m_preview = nullptr;
    QObject *m_text1Watch = nullptr;
    QObject *m_text2Watch = nullptr;
    // The twelve controls below the message box, moved together.
    QList<Control *> m_below;
    QString m_hotList;
    qint32 m_backColor;
    qint32 m_foreColor;
};
