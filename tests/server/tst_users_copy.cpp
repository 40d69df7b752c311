// The rights-profile copy: the access-rights editor's boxes stored into several studio groups
// of the same account at once, with the rights tables of Security.mdb read back afterwards.
#include "tests/server/tst_users_helpers.h"

#include "server/service/userlookups.h"

#include <QLabel>

using namespace users_test;

namespace {

// Compared as a whole list with what asked() returns, which leaves out the gate's question. A
// match therefore also proves that no second box came up.
const QString SavedMessage =
    QStringLiteral("User Access Rights have been saved to the selected studio groups!");

// Opens the editor for `id`, shows `group` and opens the copy window from "&Save".
frmSaveSecurity *openCopy(Session &s, qint32 id, const QString &group, SecurityData **editorOut)
{
    // Returns null when the account cannot be selected in the grid. `editorOut` is then left
    // unset, so callers check the returned window before they touch the editor.
    SecurityData *editor = openRightsEditor(s, id);
    if (!editor)
        return nullptr;
    // The group has to be chosen before the click, because the copy window takes the group shown
    // at that moment as its source and first target.
    chooseGroup(editor, group);
    editor->butSaveSecurity->click();
    if (editorOut)
        *editorOut = editor;
    return editor->saveSecurityWindow();
}

} // namespace

// Each case builds its own Session, so accounts and rights tables never carry over. openCopy leads
// through the accounts window and the editor to the copy window, where List2 holds the targets and
// List1 the groups still on offer. The boxes stay in the editor, so a test reads the expected
// value with BuildAccessRights() and then compares it with the stored rows. Windows that close
// during a test are held in a QPointer, which turns null once the window has been destroyed.
class UserRightsCopyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theSourceIsTheOnlyTarget();
    void savingWritesOnlyTheTargets_data();
    void savingWritesOnlyTheTargets();
    void aTargetWithoutARowIsSkipped();
    void theCopyActsOnTheUserItOpenedFor();
    void savingAgainBringsBackTheSameWindow();
};

void UserRightsCopyTest::theSourceIsTheOnlyTarget()
{
    Session s;
    const qint32 wren = s.addUser(QStringLiteral("Wren"), QStringLiteral("Nest"));
    // Blocking has to come before the editor opens, so that the lists are filled from a table that
    // already holds the blocked row.
    s.exec(QStringLiteral("UPDATE \"%1\" SET AccessRights = ? WHERE StudioName = 'Studio A'")
               .arg(wren),
           {Blocked});
    frmSaveSecurity *copy = openCopy(s, wren, QStringLiteral("Studio C"), nullptr);
    QVERIFY(copy);
    QCOMPARE(copy->SourceGroup, QStringLiteral("Studio C"));
    QCOMPARE(copy->userId(), wren);
    QCOMPARE(copy->Label1->text(), QStringLiteral("Save Access Rights To Selected Studio Groups"));
    QCOMPARE(copy->RemoveFrom->text(), QStringLiteral("------>"));
    QCOMPARE(copy->AddTo->text(), QStringLiteral("<------"));
    QCOMPARE(copy->butSaveProfile->text(), QStringLiteral("&Save"));
    // Blocked groups are in neither list; the default row is listed like a group.
    QCOMPARE(itemTexts(copy->List2), QStringList{"Studio C"});
    QCOMPARE(itemTexts(copy->List1), (QStringList{"None-Default", "Studio B"}));
}

void UserRightsCopyTest::savingWritesOnlyTheTargets_data()
{
    QTest::addColumn<QStringList>("toTargets");
    QTest::addColumn<QStringList>("backFromTargets");
    QTest::addColumn<QStringList>("written");
    QTest::newRow("the source alone") << QStringList{} << QStringList{} << QStringList{"Studio C"};
    // With the source moved back the target list is empty: no row may change, yet the confirmation
    // is still expected.
    QTest::newRow("the source moved back")
        << QStringList{} << QStringList{"Studio C"} << QStringList{};
    QTest::newRow("the source and the default row")
        << QStringList{"None-Default"} << QStringList{} << QStringList{"None-Default", "Studio C"};
}

void UserRightsCopyTest::savingWritesOnlyTheTargets()
{
    QFETCH(QStringList, toTargets);
    QFETCH(QStringList, backFromTargets);
    QFETCH(QStringList, written);
    Session s;
    const qint32 wren = s.addUser(QStringLiteral("Wren"), QStringLiteral("Nest"));
    SecurityData *editor = nullptr;
    QPointer<frmSaveSecurity> copy = openCopy(s, wren, QStringLiteral("Studio C"), &editor);
    QVERIFY(copy);
    // A change made in the editor while the copy is open is what the copy stores.
    editor->Menu1[1]->click();
    // Read after the click, so a copy that had kept the boxes as they were when it opened would
    // fail. Unticking Menu1 1 clears the lowest bit of the first character: FF becomes FE.
    const QByteArray value = editor->BuildAccessRights();
    QCOMPARE(value.at(0), char(0xFE));
    for (const QString &group : toTargets) {
        selectEntry(copy->List1, group);
        copy->RemoveFrom->click();
    }
    for (const QString &group : backFromTargets) {
        selectEntry(copy->List2, group);
        copy->AddTo->click();
    }
    copy->butSaveProfile->click();
    QCOMPARE(s.asked(), QStringList{SavedMessage});
    // The window is destroyed some time after the click returns, so the test keeps the event loop
    // running until the pointer clears.
    QTRY_VERIFY_WITH_TIMEOUT(!copy, 5000);
    QVERIFY(editor->isVisible());
    // The four rows of the table are checked, not just the targets. Studio A is a target in none
    // of the data rows and must keep Defaults throughout.
    for (const QString &group : QStringList{"None-Default", "Studio A", "Studio B", "Studio C"})
        QCOMPARE(s.rightsOf(wren, group), written.contains(group) ? value : Defaults);
}

void UserRightsCopyTest::aTargetWithoutARowIsSkipped()
{
    Session s;
    const qint32 wren = s.addUser(QStringLiteral("Wren"), QStringLiteral("Nest"));
    SecurityData *editor = nullptr;
    frmSaveSecurity *copy = openCopy(s, wren, QStringLiteral("Studio C"), &editor);
    QVERIFY(copy);
    // Studio B goes across before Studio A, so the target that will lose its row stands between
    // two that keep theirs. A save that stopped at the failure would leave Studio A unwritten.
    selectEntry(copy->List1, QStringLiteral("Studio B"));
    copy->RemoveFrom->click();
    selectEntry(copy->List1, QStringLiteral("Studio A"));
    copy->RemoveFrom->click();
    // Renamed only after the copy window has filled its lists: it still offers "Studio B", but the
    // table no longer has a row of that name.
    s.exec(QStringLiteral("UPDATE \"%1\" SET StudioName = 'Studio Bee' WHERE StudioGroup = 2")
               .arg(wren));
    editor->Menu2[2]->click();
    const QByteArray value = editor->BuildAccessRights();
    copy->butSaveProfile->click();
    QCOMPARE(s.asked(), QStringList{SavedMessage});
    // The failed target shows up in the trace window alone; the administrator sees the usual
    // confirmation.
    QVERIFY2(s.traces().contains("SecurityData_StoreAccessRights Error - "),
             qPrintable(s.traces()));
    QCOMPARE(s.rightsOf(wren, QStringLiteral("Studio Bee")), Defaults);
    QCOMPARE(s.rightsOf(wren, QStringLiteral("Studio A")), value);
    QCOMPARE(s.rightsOf(wren, QStringLiteral("Studio C")), value);
}

void UserRightsCopyTest::theCopyActsOnTheUserItOpenedFor()
{
    Session s;
    const qint32 wren = s.addUser(QStringLiteral("Wren"), QStringLiteral("Nest"));
    const qint32 finch = s.addUser(QStringLiteral("Finch"), QStringLiteral("Seed"));
    SecurityData *editor = nullptr;
    QPointer<frmSaveSecurity> copy = openCopy(s, wren, QStringLiteral("Studio B"), &editor);
    QVERIFY(copy);
    editor->Menu4[13]->click(); // "Enable Remote Next" off
    // Taken now because the editor is gone by the time the copy saves. Menu4 13 is bit 5 of the
    // eighth character, so FF becomes EF.
    const QByteArray value = editor->BuildAccessRights();
    QCOMPARE(value.at(7), char(0xEF));

    // The editor closes by its title-bar button; the accounts window comes back and the
    // administrator moves on to another account.
    QPointer<SecurityData> closing = editor;
    editor->close();
    QTRY_VERIFY_WITH_TIMEOUT(!closing, 5000);
    QVERIFY(s.users->isVisible());
    QVERIFY(s.users->selectAccount(finch));
    // Finch is now the current account, so a copy that asked the accounts window for its user
    // would write here. The snapshot is compared in full afterwards.
    const QList<RightsRow> finchBefore = s.rights(finch);

    // The copy window must outlive the editor it was opened from, and still store that editor's
    // last boxes.
    QVERIFY(copy);
    selectEntry(copy->List1, QStringLiteral("Studio A"));
    copy->RemoveFrom->click();
    copy->butSaveProfile->click();
    QCOMPARE(s.asked(), QStringList{SavedMessage});
    QCOMPARE(s.rightsOf(wren, QStringLiteral("Studio A")), value);
    QCOMPARE(s.rightsOf(wren, QStringLiteral("Studio B")), value);
    QCOMPARE(s.rightsOf(wren, QStringLiteral("Studio C")), Defaults);
    QCOMPARE(s.rights(finch), finchBefore);
    QCOMPARE(GetAccessRights(finch, 2), Defaults);
}

void UserRightsCopyTest::savingAgainBringsBackTheSameWindow()
{
    Session s;
    const qint32 wren = s.addUser(QStringLiteral("Wren"), QStringLiteral("Nest"));
    SecurityData *editor = nullptr;
    QPointer<frmSaveSecurity> copy = openCopy(s, wren, QStringLiteral("Studio B"), &editor);
    QVERIFY(copy);
    chooseGroup(editor, QStringLiteral("Studio A"));
    editor->butSaveSecurity->click();
    // A second "&Save" while the window is open returns the same window with its old source,
    // Studio B, although the editor now shows Studio A.
    QCOMPARE(editor->saveSecurityWindow(), copy.data());
    QCOMPARE(itemTexts(copy->List2), QStringList{"Studio B"});

    // Closed by its title-bar button it writes nothing; the next "&Save" opens it afresh.
    copy->close();
    QTRY_VERIFY_WITH_TIMEOUT(!copy, 5000);
    for (const RightsRow &row : s.rights(wren))
        QCOMPARE(row.rights, Defaults);
    // The earlier window has been destroyed, so this click builds a new one, which takes the group
    // now shown, Studio A, as its source.
    editor->butSaveSecurity->click();
    QVERIFY(editor->saveSecurityWindow());
    QCOMPARE(itemTexts(editor->saveSecurityWindow()->List2), QStringList{"Studio A"});
    QVERIFY(s.asked().isEmpty());
}

QTEST_MAIN(UserRightsCopyTest)
#include "tst_users_copy.moc"
