#pragma once

#include "server/admin/userdata.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QTabWidget;
class frmSaveSecurity;

// A control array of check boxes, numbered from 1 as the editor's arrays are. Boxes 1 to 8
// stand for bits 1 to 8 of the array's first character of the rights value, boxes 9 to 16
// for those of the character after it.
class CheckArray {
public:
    QCheckBox *operator[](int index) const { return boxes.at(index - 1); }
    int count() const { return int(boxes.size()); }
    int character(int index) const { return firstCharacter + (index - 1) / 8; }
    static int bit(int index) { return (index - 1) % 8 + 1; }

    int firstCharacter = 0;
    QList<QCheckBox *> boxes;
};

// One row of a user's rights table, as the editor reads it. A row without a StudioName (the
// default row the upkeep puts back) reads as an empty name.
struct RightsTableRow {
    std::optional<qint32> studioGroup;
    QByteArray accessRights;
    QString studioName;
};

// The rows of user `userId`'s rights table in table order. Throws when the table cannot be
// read.
QList<RightsTableRow> ReadRightsTable(qint32 userId);

// Moves the selected entry of `from` to the end of `to`; false when none is selected. Nothing
// stays selected in `from`.
bool MoveSelectedEntry(QListWidget *from, QListWidget *to);

// The access-rights editor of one account: the one whose row was current in the accounts
// window when it opened (that window stays hidden while this one is open). It shows one
// studio group's rights at a time as check boxes and keeps the lists of the groups the user
// may and may not use.
class SecurityData : public QWidget {
    Q_OBJECT
public:
    SecurityData(const UserAccount &account, UserData *opener, QWidget *parent = nullptr);

    void Form_Load();
    void FillSecurityLists();
    void SetChecks(const QByteArray &AWord);
    // Writes the value the boxes show into the named group's row; false (traced) when the
    // table has no row of that name.
    bool StoreAccessRights(const QString &strStudioName);
    static qint16 GetBit(char MyByte, qint16 MyBit);
    static qint16 GetBitAdd(qint16 ABit);
    static QByteArray AddBit(const QByteArray &MyWord, qint16 MyByte, qint16 MyBit, qint16 MyValue);

    // The rights value the boxes show now.
    QByteArray BuildAccessRights() const;
    // Writes `rights` into the first row of user `userId`'s table whose StudioName is exactly
    // `studioName`. Throws when there is no such table or row; nothing is written then.
    static void WriteAccessRights(qint32 userId, const QString &studioName,
                                  const QByteArray &rights);
    // The same on Security.mdb opened by the caller.
    static void WriteAccessRights(Database &db, qint32 userId, const QString &studioName,
                                  const QByteArray &rights);

    void Combo1_Click();
    void Menu1_Click(int Index);
    void Menu2_Click(int Index);
    void Menu3_Click(int Index);
    void Menu4_Click(int Index);
    void ScreenCheck_Click(int Index);
    void RemoveFrom_Click();
    void AddTo_Click();
    void SaveBlockList_Click();
    void butSaveSecurity_Click();
    void Command1_Click();

    const UserAccount &account() const { return account_; }
    // The accounts window this editor was opened from, while it is there.
    UserData *opener() const { return opener_; }
    // The copy window this editor opened, while it is open.
    frmSaveSecurity *saveSecurityWindow() const;

    QString SelectedGroup;
    bool RightsChanged = false;
    bool BlockListChanged = false;
    bool LoadingChecks = false;

    QComboBox *Combo1 = nullptr;
    QTabWidget *SSTab1 = nullptr;
    CheckArray ScreenCheck, Menu1, Menu2, Menu3, Menu4;
    QListWidget *List1 = nullptr; // "Allowed Studio Groups"
    QListWidget *List2 = nullptr; // "Blocked Studio Groups"
    QPushButton *RemoveFrom = nullptr;
    QPushButton *AddTo = nullptr;
    QPushButton *SaveBlockList = nullptr;
    QPushButton *butSaveSecurity = nullptr;
    QPushButton *Command1 = nullptr;

protected:
    // Form_Unload: the accounts window comes back; nothing is asked or stored.
    void closeEvent(QCloseEvent *event) override;

private:
    // Stores the block lists as the two lists show them, all groups or none; false when
    // nothing was stored (told or traced).
    bool saveBlockList();
    void buildControls();
    QWidget *buildChecks(CheckArray &array, int firstCharacter, const QStringList &captions,
                         void (SecurityData::*handler)(int));
    // The arrays in the order the value is read and built.
    QList<const CheckArray *> arrays() const;

    UserAccount account_;
    QPointer<UserData> opener_;
    QPointer<frmSaveSecurity> saveSecurity_;
};
