// Driving the user editors as an administrator does, on a running Linehub, and reading
// Security.mdb back with plain SQL on a connection of the test's own.
#pragma once

#include "tests/support/linehubharness.h"
#include "tests/support/seedconfig.h"

#include "server/admin/forms.h"
#include "server/admin/frmsavesecurity.h"
#include "server/admin/securitydata.h"
#include "server/admin/userdata.h"
#include "server/engine/linehub.h"

#include "common/debugform.h"
#include "common/trace.h"
#include "platform/database.h"
#include "platform/scriptedprompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <memory>

namespace users_test {

// One row of a rights table as stored.
struct RightsRow {
    qint64 group;
    QByteArray rights;
    QVariant name; // no value for a row without a StudioName
    bool operator==(const RightsRow &) const = default;
};

inline char *toString(const RightsRow &row)
{
    const QByteArray text = '(' + QByteArray::number(row.group) + ", " + row.rights.toHex(' ') +
                            ", " + (row.name.isNull() ? "NULL" : row.name.toString().toUtf8()) +
                            ')';
    return qstrdup(text.constData());
}

inline const QByteArray Defaults = QByteArray::fromHex("FF00FF007F00CFFF00000F00");
inline const QByteArray Blocked("ZZZZZZZZZZZZ");

// Three studio groups on one Pod whose port names no device.
inline SeedConfig threeStudios()
{
    SeedConfig config;
    config.pods = {{QStringLiteral("Pod One"), 91, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}};
    config.studios = {{QStringLiteral("Studio A"), 1, {1, 2, 3}},
                      {QStringLiteral("Studio B"), 1, {0, 0, 0, 4, 5}},
                      {QStringLiteral("Studio C"), 1, {0, 0, 0, 0, 0, 6}}};
    return config;
}

// A running Linehub in debug mode whose user editor the administrator has opened through the
// password gate. Every box after the gate's question is answered by `prompter`.
class Session {
public:
    Session()
    {
        writeSeedConfig(harness.path(QStringLiteral("StudioConfig.mdb")), threeStudios());
        Linehub &window = harness.start({QStringLiteral("D")});
        prompter = std::make_unique<ScriptedPrompter>(QStringList{QStringLiteral("text:Robin")});
        scope = std::make_unique<ScopedPrompter>(prompter.get());
        window.Command2->click();
        users = Forms::userDataIfLoaded();
    }

    // The texts of the boxes shown since the gate's question.
    QStringList asked() const
    {
        QStringList texts;
        for (const PromptQuestion &question : prompter->questions().mid(1))
            texts << question.text;
        return texts;
    }

    QString traces() const
    {
        return DebugWindow() ? DebugWindow()->Text1->toPlainText() : QString();
    }

    // Types a new account into the editor and adds it; the id of the grid's current row after.
    qint32 addUser(const QString &name, const QString &password)
    {
        users->NewUserText->setText(name);
        users->NewPassText->setText(password);
        users->NewPassText2->setText(password);
        users->AddRecord->click();
        return users->currentAccount().value_or(UserAccount{}).countId;
    }

    void exec(const QString &sql, const QVariantList &params = {})
    {
        Database db = Database::open(harness.path(QStringLiteral("Security.mdb")));
        db.exec(sql, params);
    }

    QList<RightsRow> rights(qint32 id)
    {
        QList<RightsRow> rows;
        Database db = Database::open(harness.path(QStringLiteral("Security.mdb")));
        QSqlQuery q = db.exec(QStringLiteral("SELECT StudioGroup, AccessRights, StudioName FROM "
                                             "%1 ORDER BY rowid")
                                  .arg(Database::quoteIdentifier(QString::number(id))));
        while (q.next())
            rows.append({q.value(0).toLongLong(), q.value(1).toByteArray(),
                         q.value(2).isNull() ? QVariant() : QVariant(q.value(2).toString())});
        return rows;
    }

    QByteArray rightsOf(qint32 id, const QString &studioName)
    {
        for (const RightsRow &row : rights(id))
            if (row.name.toString() == studioName)
                return row.rights;
        return "(no row)";
    }

    // LoginName and the stored password of every account, in table order.
    QList<QPair<QString, QString>> accounts()
    {
        QList<QPair<QString, QString>> rows;
        Database db = Database::open(harness.path(QStringLiteral("Security.mdb")));
        QSqlQuery q =
            db.exec(QStringLiteral("SELECT LoginName, Password FROM Passwords ORDER BY rowid"));
        while (q.next())
            rows.append({q.value(0).toString(), q.value(1).toString()});
        return rows;
    }

    bool tableExists(qint32 id)
    {
        Database db = Database::open(harness.path(QStringLiteral("Security.mdb")));
        return db.tableExists(QString::number(id));
    }

    LinehubHarness harness;
    std::unique_ptr<ScriptedPrompter> prompter;
    std::unique_ptr<ScopedPrompter> scope;
    UserData *users = nullptr;
};

inline QStringList itemTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

inline QStringList itemTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Opens the access-rights editor for an account as the administrator does: its row made
// current in the accounts grid, then "&Edit Security".
inline SecurityData *openRightsEditor(Session &s, qint32 id)
{
    if (!s.users->selectAccount(id))
        return nullptr;
    s.users->EditSecurity->click();
    return s.users->securityDataWindow();
}

// The ticked boxes, as "Menu1 6", in the order Menu1, Menu2, Menu3, Menu4, ScreenCheck.
inline QStringList ticked(const SecurityData *editor)
{
    QStringList boxes;
    const QList<QPair<QString, const CheckArray *>> arrays{{"Menu1", &editor->Menu1},
                                                           {"Menu2", &editor->Menu2},
                                                           {"Menu3", &editor->Menu3},
                                                           {"Menu4", &editor->Menu4},
                                                           {"ScreenCheck", &editor->ScreenCheck}};
    for (const auto &[name, array] : arrays)
        for (int i = 1; i <= array->count(); ++i)
            if ((*array)[i]->isChecked())
                boxes << name + u' ' + QString::number(i);
    return boxes;
}

// Picks an entry of the group selector as a user does.
inline void chooseGroup(SecurityData *editor, const QString &name)
{
    const int index = editor->Combo1->findText(name);
    QVERIFY2(index >= 0, qPrintable(name));
    editor->Combo1->setCurrentIndex(index);
    Q_EMIT editor->Combo1->activated(index);
}

inline void selectEntry(QListWidget *list, const QString &text)
{
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    list->setCurrentItem(found.first());
}

} // namespace users_test
