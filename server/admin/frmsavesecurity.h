#pragma once

#include "server/admin/userdata.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QListWidget;
class QPushButton;
class SecurityData;

// Stores the rights that the access-rights editor's boxes show into several studio groups of
// the same account at once. The account is the editor's, fixed when this window opens; the
// accounts window's current row may change later without this window noticing.
class frmSaveSecurity : public QWidget {
    Q_OBJECT
public:
    explicit frmSaveSecurity(SecurityData *editor, QWidget *parent = nullptr);

    // The group whose rights are copied; set by the editor before the window opens.
    QString SourceGroup;

    void Form_Load();
    void RemoveFrom_Click();
    void AddTo_Click();
    void butSaveProfile_Click();

    // The editor is closing: keep the value its boxes show, for a later "&Save" here.
    void editorClosing(const QByteArray &rights);

    qint32 userId() const { return userId_; }

    QLabel *Label1 = nullptr;
    QListWidget *List1 = nullptr; // "Do Not Overwrite"
    QListWidget *List2 = nullptr; // "Save Profile To"
    QPushButton *RemoveFrom = nullptr;
    QPushButton *AddTo = nullptr;
    QPushButton *butSaveProfile = nullptr;

private:
    QPointer<SecurityData> editor_;
    // The accounts window the editor was opened from: the store it holds is the one written.
    QPointer<UserData> accounts_;
    qint32 userId_ = 0;
    std::optional<QByteArray> heldRights_;
};
