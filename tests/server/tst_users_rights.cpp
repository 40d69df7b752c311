// The access-rights editor, driven as an administrator drives it, with the rights tables of
// Security.mdb and the server's look-ups read back afterwards.
#include "tests/server/tst_users_helpers.h"

#include "server/service/securitystore.h"
#include "server/service/userlookups.h"

#include <QTabWidget>

using namespace users_test;

namespace {

// Positions count from 1, so {1, 0x7F} changes value[0]; they must lie within the value. The array
// is taken by value, which leaves Defaults untouched. Menu1, Menu2 and Menu3 are characters 1, 3
// and 5, Menu4 spans 7 and 8, and ScreenCheck is 11. Box 1 is the lowest bit, and Menu4 9 is the
// lowest bit of character 8.
QByteArray withCodes(QByteArray value, const QList<QPair<int, int>> &codes)
{
    for (const auto &[position, code] : codes)
        value[position - 1] = char(code);
    return value;
}

const QString BlockedMessage = QStringLiteral("This studio group is not in the available list!");
const QString SaveQuestion = QStringLiteral("Changes have been made.  Do you wish to save?");

} // namespace

// The cases share one path: a Session adds an account, the editor opens on that account's rights
// table, boxes or lists are changed, and the rows are read back with SQL. Two kinds of change are
// tracked apart. Box clicks raise RightsChanged and reach the table through the copy window; moves
// between List1 and List2 raise BlockListChanged and are written by SaveBlockList. Leaving through
// Command1 asks a question if either flag is up. Functions ending in _data supply rows, and each
// row runs its test with a new Session.
class UserRightsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aNewUserOpensWithDefaultRights();
    void storingRightsToSeveralGroups();
    void blockingAndUnblockingAGroup();
    void unblockingTakesTheDefaultRowsRights_data();
    void unblockingTakesTheDefaultRowsRights();
    void aBlockedFirstRowOpensWithTheMessage();
    void storedValuesAsShown_data();
    void storedValuesAsShown();
    void userChangesCountAfterAValueWithoutRights();
    void aRowWithoutStudioNameReadsAsEmpty();
    void exitAsksOnlyAfterChanges_data();
    void exitAsksOnlyAfterChanges();
    void movesWithoutSelectionChangeNothing();
};

void UserRightsTest::aNewUserOpensWithDefaultRights()
{
    Session s;
    const qint32 wren = s.addUser(QStringLiteral("Wren"), QStringLiteral("Nest"));
    // A QPointer is used where a test waits for the editor to be destroyed or opens it a second
    // time; it never dangles after the close.
    QPointer<SecurityData> editor = openRightsEditor(s, wren);
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    QVERIFY(!s.users->isVisible());
    QCOMPARE(editor->windowTitle(), QStringLiteral("User Profile - Wren"));
    const QStringList groups{"None-Default", "Studio A", "Studio B", "Studio C"};
    QCOMPARE(itemTexts(editor->Combo1), groups);
    QCOMPARE(editor->Combo1->currentText(), QStringLiteral("None-Default"));
    QCOMPARE(editor->SelectedGroup, QStringLiteral("None-Default"));
    QCOMPARE(itemTexts(editor->List1), groups);
    QVERIFY(itemTexts(editor->List2).isEmpty());
    QCOMPARE(editor->BuildAccessRights(), Defaults);
    QStringList tabs;
    for (int i = 0; i < editor->SSTab1->count(); ++i)
        tabs << editor->SSTab1->tabText(i);
    QCOMPARE(tabs, (QStringList{"&General", "&Options", "&Port", "&Switch Console Port",
                                "&Configuration"}));
    // Everything but the two force-passive boxes and "Disable Studio Group".
    QVERIFY(!editor->Menu4[5]->isChecked());
    QVERIFY(!editor->Menu4[6]->isChecked());
    QVERIFY(!editor->ScreenCheck[5]->isChecked());
    // The sum follows Defaults: FF gives 8 boxes each for Menu1 and Menu2, 7F gives 7 for Menu3,
    // CF and FF give 6 + 8 for Menu4, and 0F gives 4 for ScreenCheck, 41 in total.
    QCOMPARE(ticked(editor).size(), 8 + 8 + 7 + 14 + 4);
    // Menu2 5 is ticked but cannot be clicked: its bit comes from the stored value and goes back
    // out through BuildAccessRights unchanged.
    QVERIFY(!editor->Menu2[5]->isEnabled());
    QVERIFY(!editor->ScreenCheck[5]->isEnabled());
    // Filling the boxes on opening must not count as a change, or leaving an untouched editor
    // would ask whether to save.
    QVERIFY(!editor->RightsChanged);
    QVERIFY(!editor->BlockListChanged);
    QVERIFY(s.asked().isEmpty());
}

void UserRightsTest::storingRightsToSeveralGroups()
{
    Session s;
    const qint32 wren = s.addUser(QStringLiteral("Wren"), QStringLiteral("Nest"));
    SecurityData *editor = openRightsEditor(s, wren);
    QVERIFY(editor);
    chooseGroup(editor, QStringLiteral("Studio B"));
    QCOMPARE(editor->SelectedGroup, QStringLiteral("Studio B"));

    editor->Menu1[8]->click(); // "Exit" off
    editor->Menu3[7]->click(); // "20 Line Mode" off
    editor->Menu4[5]->click(); // "(Force Passive On)"
    // The two force-passive boxes exclude each other: ticking the second unticks the first, so at
    // most one of bits 5 and 6 is set.
    editor->Menu4[6]->click(); // "(Force Passive Off)" clears it again
    QVERIFY(!editor->Menu4[5]->isChecked());
    QVERIFY(editor->RightsChanged);
    // Menu1 8 off turns FF into 7F, Menu3 7 off turns 7F into 3F, and Menu4 6 on turns CF into EF.
    // Had Menu4 5 stayed ticked as well, the last would be FF.
    const QByteArray value = withCodes(Defaults, {{1, 0x7F}, {5, 0x3F}, {7, 0xEF}});
    QCOMPARE(editor->BuildAccessRights(), value);

    editor->butSaveSecurity->click();
    // The flag drops as soon as the copy window opens, before any row has been written.
    QVERIFY(!editor->RightsChanged);
    QPointer<frmSaveSecurity> copy = editor->saveSecurityWindow();
    QVERIFY(copy);
    QVERIFY(copy->isVisible());
    QVERIFY(editor->isVisible());
    QCOMPARE(copy->windowTitle(), QStringLiteral("SaveSecurity"));
    // "&Save" writes nothing by itself.
    QCOMPARE(s.rightsOf(wren, QStringLiteral("Studio B")), Defaults);
    QCOMPARE(itemTexts(copy->List2), QStringList{"Studio B"});
    QCOMPARE(itemTexts(copy->List1), (QStringList{"None-Default", "Studio A", "Studio C"}));

    selectEntry(copy->List1, QStringLiteral("Studio C"));
    copy->RemoveFrom->click();
    // None-Default comes first in List1 but is moved second, which shows that List2 keeps the
    // order of the moves and not that of the table.
    selectEntry(copy->List1, QStringLiteral("None-Default"));
    copy->RemoveFrom->click();
    QCOMPARE(itemTexts(copy->List2), (QStringList{"Studio B", "Studio C", "None-Default"}));
    copy->butSaveProfile->click();
    QCOMPARE(s.asked(),
             QStringList{"User Access Rights have been saved to the selected studio groups!"});
    // Waits for the window to go before the table is read; its destruction is not finished when
    // the click returns.
    QTRY_VERIFY_WITH_TIMEOUT(!copy, 5000);

    // The whole table is compared, in row order: the default row comes first under group number
    // 2147483647, and Studio A, which was not a target, keeps Defaults.
    QCOMPARE(s.rights(wren), (QList<RightsRow>{{2147483647, value, "None-Default"},
                                               {1, Defaults, "Studio A"},
                                               {2, value, "Studio B"},
                                               {3, value, "Studio C"}}));
    // A console logging in as Wren gets them at once.
    QCOMPARE(GetAccessRights(wren, 2), value);
    QCOMPARE(GetAccessRights(wren, 1), Defaults);
    // The administrator's table is another one.
    QCOMPARE(s.rightsOf(1, QStringLiteral("Studio B")), Defaults);
}

void UserRightsTest::blockingAndUnblockingAGroup()
{
    Session s;
    const qint32 wren = s.addUser(QStringLiteral("Wren"), QStringLiteral("Nest"));
    QPointer<SecurityData> editor = openRightsEditor(s, wren);
    QVERIFY(editor);
    selectEntry(editor->List1, QStringLiteral("Studio A"));
    editor->RemoveFrom->click();
    QVERIFY(editor->BlockListChanged);
    QCOMPARE(itemTexts(editor->List1), (QStringList{"None-Default", "Studio B", "Studio C"}));
    QCOMPARE(itemTexts(editor->List2), QStringList{"Studio A"});
    // Nothing is written before "Sa&ve".
    QCOMPARE(s.rightsOf(wren, QStringLiteral("Studio A")), Defaults);
    editor->SaveBlockList->click();
    QVERIFY(!editor->BlockListChanged);
    // Blocking overwrites the row's rights with twelve "Z" characters, so the group's earlier
    // rights are not kept anywhere in the row.
    QCOMPARE(s.rightsOf(wren, QStringLiteral("Studio A")), Blocked);
    QCOMPARE(s.rightsOf(wren, QStringLiteral("Studio B")), Defaults);
    // Every allowed name is followed by the character 03, the last one too. The default row is not
    // a studio group and does not appear.
    QCOMPARE(GetAllowedGroups(wren), QByteArray("Studio B\x03Studio C\x03"));
    // Group 1 is blocked, so the first available number is 2.
    QCOMPARE(FindFirstAvailGroupID(wren), 2);
    editor->Command1->click();
    QTRY_VERIFY_WITH_TIMEOUT(!editor, 5000);
    QVERIFY(s.users->isVisible());
    QVERIFY(s.asked().isEmpty());

    // Meanwhile the user's default rights have changed.
    const QByteArray master = withCodes(Defaults, {{1, 0x01}, {11, 0x03}});
    s.exec(QStringLiteral("UPDATE \"%1\" SET AccessRights = ? WHERE StudioGroup = 2147483647")
               .arg(wren),
           {master});
    // A second editor has to be opened to read the changed default row and the stored block list.
    editor = openRightsEditor(s, wren);
    QVERIFY(editor);
    QCOMPARE(itemTexts(editor->List2), QStringList{"Studio A"});
    // Remembered before the blocked group is picked, because a refused choice must leave the boxes
    // as they were.
    const QStringList shown = ticked(editor);
    chooseGroup(editor, QStringLiteral("Studio A"));
    QCOMPARE(s.asked(), QStringList{BlockedMessage});
    // After the refusal the selector is blank while SelectedGroup still names the group whose
    // rights the boxes show.
    QCOMPARE(editor->Combo1->currentText(), QString());
    QCOMPARE(ticked(editor), shown);
    QCOMPARE(editor->SelectedGroup, QStringLiteral("None-Default"));

    selectEntry(editor->List2, QStringLiteral("Studio A"));
    editor->AddTo->click();
    editor->SaveBlockList->click();
    // Let back in with the default row's rights, whatever the boxes show.
    QCOMPARE(s.rightsOf(wren, QStringLiteral("Studio A")), master);
    QCOMPARE(GetAllowedGroups(wren), QByteArray("Studio A\x03Studio B\x03Studio C\x03"));
    // The current row of List1 is left on its last entry after the move and the save.
    QCOMPARE(editor->List1->currentRow(), editor->List1->count() - 1);
}

void UserRightsTest::unblockingTakesTheDefaultRowsRights_data()
{
    QTest::addColumn<QString>("defaultRow");
    QTest::addColumn<QByteArray>("expected");
    // The default row's value is copied as it stands. If that is itself the blocked value, Studio
    // C stays blocked although it was moved back to List1.
    QTest::newRow("default row blocked") << "blocked" << Blocked;
    // Without a default row there is nothing to copy and the rights become empty. rightsOf answers
    // "(no row)" for a missing row, so an empty result also proves that Studio C's row still
    // exists.
    QTest::newRow("no default row") << "missing" << QByteArray();
}

void UserRightsTest::unblockingTakesTheDefaultRowsRights()
{
    QFETCH(QString, defaultRow);
    QFETCH(QByteArray, expected);
    Session s;
    const qint32 wren = s.addUser(QStringLiteral("Wren"), QStringLiteral("Nest"));
    const QString table = QStringLiteral("\"%1\"").arg(wren);
    s.exec(
        QStringLiteral("UPDATE %1 SET AccessRights = ? WHERE StudioName = 'Studio C'").arg(table),
        {Blocked});
    if (defaultRow == "blocked")
        s.exec(QStringLiteral("UPDATE %1 SET AccessRights = ? WHERE StudioGroup = 2147483647")
                   .arg(table),
               {Blocked});
    else
        s.exec(QStringLiteral("DELETE FROM %1 WHERE StudioGroup = 2147483647").arg(table));
    SecurityData *editor = openRightsEditor(s, wren);
    QVERIFY(editor);
    // Studio C was blocked straight in the table, so it is in List2 when the editor opens.
    selectEntry(editor->List2, QStringLiteral("Studio C"));
    editor->AddTo->click();
    editor->SaveBlockList->click();
    QCOMPARE(s.rightsOf(wren, QStringLiteral("Studio C")), expected);
    // Studio B was allowed all along: saving the block list must not replace its rights with those
    // of the default row.
    QCOMPARE(s.rightsOf(wren, QStringLiteral("Studio B")), Defaults);
}

void UserRightsTest::aBlockedFirstRowOpensWithTheMessage()
{
    Session s;
    const qint32 wren = s.addUser(QStringLiteral("Wren"), QStringLiteral("Nest"));
    s.exec(QStringLiteral("UPDATE \"%1\" SET AccessRights = ? WHERE StudioGroup = 2147483647")
               .arg(wren),
           {Blocked});
    SecurityData *editor = openRightsEditor(s, wren);
    QVERIFY(editor);
    // The editor shows the first row on opening, so a blocked one brings up the message before the
    // user has done anything.
    QCOMPARE(s.asked(), QStringList{BlockedMessage});
    QCOMPARE(editor->Combo1->currentText(), QString());
    // No group was shown earlier, so there is none to fall back on. The boxes, however, do carry
    // the blocked value's bits, unlike after a refused choice in an editor already showing a
    // group.
    QCOMPARE(editor->SelectedGroup, QString());
    // "Z" is code 90: bits 2, 4, 5 and 7 of every character that has boxes.
    QCOMPARE(ticked(editor),
             (QStringList{"Menu1 2",       "Menu1 4",       "Menu1 5",      "Menu1 7",  "Menu2 2",
                          "Menu2 4",       "Menu2 5",       "Menu2 7",      "Menu3 2",  "Menu3 4",
                          "Menu3 5",       "Menu3 7",       "Menu4 2",      "Menu4 4",  "Menu4 5",
                          "Menu4 7",       "Menu4 10",      "Menu4 12",     "Menu4 13", "Menu4 15",
                          "ScreenCheck 2", "ScreenCheck 4", "ScreenCheck 5"}));
    QCOMPARE(itemTexts(editor->List2), QStringList{"None-Default"});
    QCOMPARE(itemTexts(editor->List1), (QStringList{"Studio A", "Studio B", "Studio C"}));
}

void UserRightsTest::storedValuesAsShown_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QStringList>("boxes");
    // Character 7 is 30, which sets bits 5 and 6 together. The boxes exclude each other, and Menu4
    // 6 is the one left ticked.
    QTest::newRow("both force-passive bits")
        << QVariant(QByteArray::fromHex("0000000000003000000000")) << QStringList{"Menu4 6"};
    // Characters that are not there read as blanks. A blank is code 32, bit 6 alone, which gives
    // box 6 of each menu and, from character 8, Menu4 14. ScreenCheck shows nothing for that bit.
    QTest::newRow("empty value: blanks")
        << QVariant(QByteArray(""))
        << QStringList{"Menu1 6", "Menu2 6", "Menu3 6", "Menu4 6", "Menu4 14"};
    // 81 sets bits 1 and 8, so Menu1 takes its boxes from the stored character while the others
    // are filled from blanks.
    QTest::newRow("one character")
        << QVariant(QByteArray("\x81"))
        << QStringList{"Menu1 1", "Menu1 8", "Menu2 6", "Menu3 6", "Menu4 6", "Menu4 14"};
    // A NULL is shown exactly like an empty value.
    QTest::newRow("no value") << QVariant()
                              << QStringList{"Menu1 6", "Menu2 6", "Menu3 6", "Menu4 6",
                                             "Menu4 14"};
}

void UserRightsTest::storedValuesAsShown()
{
    QFETCH(QVariant, stored);
    QFETCH(QStringList, boxes);
    Session s;
    const qint32 wren = s.addUser(QStringLiteral("Wren"), QStringLiteral("Nest"));
    s.exec(QStringLiteral("UPDATE \"%1\" SET AccessRights = ? WHERE StudioName = 'Studio B'")
               .arg(wren),
           {stored});
    QPointer<SecurityData> editor = openRightsEditor(s, wren);
    QVERIFY(editor);
    chooseGroup(editor, QStringLiteral("Studio B"));
    QCOMPARE(ticked(editor), boxes);
    // Matters most for the force-passive row, where loading itself has to untick a box.
    QVERIFY(!editor->RightsChanged);
    // Showing a value is nobody's change: leaving asks nothing.
    editor->Command1->click();
    QTRY_VERIFY_WITH_TIMEOUT(!editor, 5000);
    QVERIFY(s.asked().isEmpty());
}

void UserRightsTest::userChangesCountAfterAValueWithoutRights()
{
    Session s;
    const qint32 wren = s.addUser(QStringLiteral("Wren"), QStringLiteral("Nest"));
    s.exec(QStringLiteral("UPDATE \"%1\" SET AccessRights = NULL WHERE StudioName = 'Studio A'")
               .arg(wren));
    QPointer<SecurityData> editor = openRightsEditor(s, wren);
    QVERIFY(editor);
    chooseGroup(editor, QStringLiteral("Studio A"));
    // The flag must be down again even though the row had no value to load; the click that follows
    // has to count as the user's own change.
    QVERIFY(!editor->LoadingChecks);
    editor->Menu2[1]->click();
    QVERIFY(editor->RightsChanged);
    s.prompter->addAnswer(QStringLiteral("no"));
    editor->Command1->click();
    QCOMPARE(s.asked(), QStringList{SaveQuestion});
    QTRY_VERIFY_WITH_TIMEOUT(!editor, 5000);
    // The row is still there and still has no rights. A missing row would give the text "(no
    // row)", which is not empty.
    QVERIFY(s.rightsOf(wren, QStringLiteral("Studio A")).isEmpty());
}

void UserRightsTest::aRowWithoutStudioNameReadsAsEmpty()
{
    Session s;
    const qint32 wren = s.addUser(QStringLiteral("Wren"), QStringLiteral("Nest"));
    // A default row without a name, at the end, as a store kept elsewhere may hold it.
    s.exec(QStringLiteral("DELETE FROM \"%1\" WHERE StudioGroup = 2147483647").arg(wren));
    s.exec(QStringLiteral("INSERT INTO \"%1\" (StudioGroup, AccessRights) VALUES (?, ?)").arg(wren),
           {2147483647, Defaults});
    // The default row is now last, so Studio A is the row shown first. Its own value, 21 in
    // character 3, makes it possible to tell which row filled the boxes.
    const QByteArray studioA = withCodes(Defaults, {{3, 0x21}});
    s.exec(QStringLiteral("UPDATE \"%1\" SET AccessRights = ? WHERE StudioName = 'Studio A'")
               .arg(wren),
           {studioA});
    // The upkeep leaves it as it is.
    SecurityStore::CleanDatabase();
    QCOMPARE(s.rights(wren).last(), (RightsRow{2147483647, Defaults, QVariant()}));

    SecurityData *editor = openRightsEditor(s, wren);
    QVERIFY(editor);
    const QStringList groups{"Studio A", "Studio B", "Studio C", ""};
    QCOMPARE(itemTexts(editor->Combo1), groups);
    QCOMPARE(itemTexts(editor->List1), groups);
    QCOMPARE(editor->BuildAccessRights(), studioA);
    QCOMPARE(editor->SelectedGroup, QStringLiteral("Studio A"));
    // The editor's failures are traced under this prefix, so its absence shows that the nameless
    // row was read without an error.
    QVERIFY2(!s.traces().contains("SecurityData_"), qPrintable(s.traces()));

    // The nameless row is listed as an empty text, and choosing that entry must load its rights
    // like those of any named group.
    chooseGroup(editor, QString());
    QCOMPARE(editor->BuildAccessRights(), Defaults);
    QVERIFY(s.asked().isEmpty());
}

void UserRightsTest::exitAsksOnlyAfterChanges_data()
{
    // The first four columns drive the exit and the last three give the outcome. An empty answer
    // means that no question may be asked at all.
    QTest::addColumn<bool>("changeBox");
    QTest::addColumn<bool>("moveGroup");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("copyOpens");
    QTest::addColumn<QByteArray>("studioC");
    QTest::newRow("no change") << false << false << "" << false << true << false << Defaults;
    QTest::newRow("no change, Enter in the selector")
        << false << false << "" << true << true << false << Defaults;
    QTest::newRow("box changed, No") << true << false << "no" << false << true << false << Defaults;
    // Only the block list has changed, so "yes" writes it and closes without a copy window.
    QTest::newRow("group moved, Yes")
        << false << true << "yes" << false << true << false << Blocked;
    // "Yes" writes the block list at once but the boxes still need targets, so the copy window
    // opens and the editor stays.
    QTest::newRow("both changed, Yes, by Enter")
        << true << true << "yes" << true << false << true << Blocked;
    QTest::newRow("both changed, No") << true << true << "no" << false << true << false << Defaults;
}

void UserRightsTest::exitAsksOnlyAfterChanges()
{
    QFETCH(bool, changeBox);
    QFETCH(bool, moveGroup);
    QFETCH(QString, answer);
    QFETCH(bool, byEnter);
    QFETCH(bool, closes);
    QFETCH(bool, copyOpens);
    QFETCH(QByteArray, studioC);
    Session s;
    const qint32 wren = s.addUser(QStringLiteral("Wren"), QStringLiteral("Nest"));
    QPointer<SecurityData> editor = openRightsEditor(s, wren);
    QVERIFY(editor);
    chooseGroup(editor, QStringLiteral("Studio C"));
    if (changeBox)
        editor->ScreenCheck[1]->click();
    if (moveGroup) {
        selectEntry(editor->List1, QStringLiteral("Studio C"));
        editor->RemoveFrom->click();
    }
    // The answer must be queued before the exit is triggered, because the question is asked and
    // answered while the click or key press is being handled.
    if (!answer.isEmpty())
        s.prompter->addAnswer(answer);
    // Return pressed in the selector's text field must lead to the same exit as the button, with
    // the same question.
    if (byEnter)
        QTest::keyClick(editor->Combo1->lineEdit(), Qt::Key_Return);
    else
        editor->Command1->click();

    QCOMPARE(s.asked(), answer.isEmpty() ? QStringList{} : QStringList{SaveQuestion});
    if (closes) {
        QTRY_VERIFY_WITH_TIMEOUT(!editor, 5000);
        QVERIFY(s.users->isVisible());
    } else {
        QVERIFY(editor->isVisible());
        QVERIFY(!s.users->isVisible());
    }
    // The pointer is null once the editor has closed, so it is tested before the copy window is
    // asked for.
    QCOMPARE(editor && editor->saveSecurityWindow() != nullptr, copyOpens);
    // Studio C is the group shown, but it has just been blocked, so the copy window starts without
    // a target.
    if (copyOpens)
        QCOMPARE(itemTexts(editor->saveSecurityWindow()->List2), QStringList{});
    QCOMPARE(s.rightsOf(wren, QStringLiteral("Studio C")), studioC);
    // Neither answer writes the box change to a row here; that would take a save in the copy
    // window.
    QCOMPARE(s.rightsOf(wren, QStringLiteral("None-Default")), Defaults);
}

void UserRightsTest::movesWithoutSelectionChangeNothing()
{
    Session s;
    const qint32 wren = s.addUser(QStringLiteral("Wren"), QStringLiteral("Nest"));
    // With Studio B blocked both lists have entries, so each button has something it could wrongly
    // move when no entry is selected.
    s.exec(QStringLiteral("UPDATE \"%1\" SET AccessRights = ? WHERE StudioName = 'Studio B'")
               .arg(wren),
           {Blocked});
    QPointer<SecurityData> editor = openRightsEditor(s, wren);
    QVERIFY(editor);
    editor->RemoveFrom->click();
    editor->AddTo->click();
    QCOMPARE(itemTexts(editor->List1), (QStringList{"None-Default", "Studio A", "Studio C"}));
    QCOMPARE(itemTexts(editor->List2), QStringList{"Studio B"});
    // A click that moves nothing must not raise the flag either, or the exit below would ask
    // whether to save.
    QVERIFY(!editor->BlockListChanged);
    editor->Command1->click();
    QTRY_VERIFY_WITH_TIMEOUT(!editor, 5000);
    QVERIFY(s.asked().isEmpty());
}

QTEST_MAIN(UserRightsTest)
#include "tst_users_rights.moc"
