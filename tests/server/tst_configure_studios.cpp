// The "Studio Definition" frame: adding, renaming and removing studios with the renumbering,
// the studio's Pod, hybrids and Mitel phone sets, and the ports that are its lines.
#include "tst_configure_helpers.h"

#include "server/engine/model.h"

#include <QCheckBox>
#include <QSqlDatabase>

using namespace configure_test;

// Drives the studio part of the configuration editor through its widgets and checks the outcome in
// the lists and combos, in the StudioDefs rows, or in both. A test seeds a database, opens the
// editor over it with startAndOpen, picks a studio or Pod, and clicks. Answers to prompts are
// scripted, so they must be queued before the click that asks. Pod, studio and port numbers count
// from 1, with 0 for an empty slot, while studioLines takes a row index from 0. Stored flags are
// -1 for on and 0 for off. Each test builds its own harness, so no database carries over to the
// next.
class ConfigureStudiosTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { detachSerialPorts(); }
    void addingAStudioShowsIt();
    void renamingAStudioKeepsItsNumber();
    void removingAStudioRenumbersTheRest();
    void theOnlyStudioIsNotRemoved();
    void drawingDropsLinesOnEmptyPorts();
    void portsBecomeStudioLinesByPodType_data();
    void portsBecomeStudioLinesByPodType();
    void takingALineOffAThirtyPortPodMovesTheRestUp();
    void aStudioTakesAtMostTwentyLines();
    void anotherPodClearsTheStudioLines();
    void mitelSetsFollowThePodType();
    void theLoadingGuardIsReleasedWhenDrawingFails();
};

namespace {
// Gives the three studios separate ports of one ten-port Pod. There a port's slot in the row is
// its own number, so the zeros are placeholders: {0, 0, 3} is port 3 in slot 3.
SeedConfig threeStudios()
{
    SeedConfig config = simpleConfig(91);
    // Assignment replaces the studio that simpleConfig supplies; appending would leave four
    // studios and shift the numbers the tests expect.
    config.studios = {{QStringLiteral("Studio A"), 1, {1, 2}},
                      {QStringLiteral("Studio B"), 1, {0, 0, 3}},
                      {QStringLiteral("Studio C"), 1, {0, 0, 0, 4}}};
    return config;
}

// One Pod of `type` with lines 1..lines on its first ports and one studio without lines.
SeedConfig podOfType(int type, int lines)
{
    SeedConfig config;
    config.lineCount = lines;
    QList<int> ports;
    for (int k = 1; k <= lines; ++k)
        ports << k;
    config.pods = {{QStringLiteral("Pod One"), 91, type, ports}};
    config.studios = {{QStringLiteral("Studio A"), 1, {}}};
    return config;
}
} // namespace

void ConfigureStudiosTest::addingAStudioShowsIt()
{
    LinehubHarness harness;
    Configure *editor = startAndOpen(harness, threeStudios());
    // A cancelled name prompt must leave the table as it was, hence the unchanged numbers 1 to 3
    // below.
    harness.prompter().addAnswer(QStringLiteral("cancel"));
    click(editor->AddStudio);
    QCOMPARE(questionTexts(harness).last(), QStringLiteral("Enter a unique name for this Studio"));
    QCOMPARE(intColumn(harness, "StudioDefs", "Studio Number"), QList<int>({1, 2, 3}));

    // The name answers the prompt of this click; "ok" waits for the message that the refused apply
    // raises at the end of the test.
    harness.prompter().addAnswers({QStringLiteral("text:Studio D"), QStringLiteral("ok")});
    click(editor->AddStudio);
    QCOMPARE(intColumn(harness, "StudioDefs", "Studio Number"), QList<int>({1, 2, 3, 4}));
    QCOMPARE(textColumn(harness, "StudioDefs", "Studio ID").last(), QStringLiteral("Studio D"));
    // A new studio starts on Pod 1 with both hybrids on and both phone sets off.
    QCOMPARE(intColumn(harness, "StudioDefs", "PodNum").last(), 1);
    QCOMPARE(intColumn(harness, "StudioDefs", "Kappa1Enabled").last(), -1);
    QCOMPARE(intColumn(harness, "StudioDefs", "Kappa2Enabled").last(), -1);
    QCOMPARE(intColumn(harness, "StudioDefs", "Mitel1Enabled").last(), 0);
    QCOMPARE(intColumn(harness, "StudioDefs", "Mitel2Enabled").last(), 0);
    QCOMPARE(intColumn(harness, "StudioDefs", "CountID"), QList<int>({1, 2, 3, 4}));
    QCOMPARE(studioLines(harness, 3), padded({}, 20));
    QCOMPARE(editor->DBCombo5->currentText(), QStringLiteral("4"));
    QCOMPARE(editor->DBCombo4->currentText(), QStringLiteral("Studio D"));
    QCOMPARE(editor->DBCombo6->currentText(), QStringLiteral("Pod One"));
    QCOMPARE(editor->StudioLineList->count(), 0);
    // All ten ports are on offer although the other studios already hold ports 1 to 4 of this Pod:
    // the list leaves out only what the shown studio itself has taken.
    QCOMPARE(editor->StudioAvailableList->count(), 10);
    QVERIFY(editor->KappaCheck[0]->isChecked());
    QVERIFY(!editor->MitelOption[0]->isChecked());

    // The apply refuses the new studio until it has a line.
    click(editor->ExitButton);
    QCOMPARE(questionTexts(harness).last(),
             QStringLiteral("Each Studio Group must have at least one line assigned to it."));
    QVERIFY(Forms::configureIfLoaded());
}

void ConfigureStudiosTest::renamingAStudioKeepsItsNumber()
{
    LinehubHarness harness;
    Configure *editor = startAndOpen(harness, threeStudios());
    choose(editor->DBCombo4, QStringLiteral("Studio B"));
    QCOMPARE(editor->DBCombo5->currentText(), QStringLiteral("2"));
    // The new name is deliberately one already in use: duplicates are accepted, so a studio is
    // identified by its number and not by its name.
    harness.prompter().addAnswer(QStringLiteral("text:Studio A"));
    click(editor->StudioEdit);
    QCOMPARE(questionTexts(harness).last(),
             QStringLiteral("Enter a new name for this Studio Group"));
    QCOMPARE(textColumn(harness, "StudioDefs", "Studio ID"),
             QStringList({"Studio A", "Studio A", "Studio C"}));
    QCOMPARE(editor->DBCombo4->currentText(), QStringLiteral("Studio A"));
    // With two studios called "Studio A", a lookup by name could land on number 1; the frame has
    // to stay on 2.
    QCOMPARE(editor->DBCombo5->currentText(), QStringLiteral("2"));
    // An empty answer changes nothing.
    harness.prompter().addAnswer(QStringLiteral("text:"));
    click(editor->StudioEdit);
    QCOMPARE(textColumn(harness, "StudioDefs", "Studio ID").at(1), QStringLiteral("Studio A"));
}

void ConfigureStudiosTest::removingAStudioRenumbersTheRest()
{
    LinehubHarness harness;
    Configure *editor = startAndOpen(harness, threeStudios());
    choose(editor->DBCombo5, QStringLiteral("2"));
    click(editor->RemoveStudio);
    QCOMPARE(textColumn(harness, "StudioDefs", "Studio ID"), QStringList({"Studio A", "Studio C"}));
    QCOMPARE(intColumn(harness, "StudioDefs", "Studio Number"), QList<int>({1, 2}));
    // CountID is not renumbered: the former studio 3 becomes number 2 but keeps CountID 3.
    QCOMPARE(intColumn(harness, "StudioDefs", "CountID"), QList<int>({1, 3}));
    // The lines travel with their studio, so row index 1 now holds port 4, still in slot 4.
    QCOMPARE(studioLines(harness, 1), padded({0, 0, 0, 4}, 20));
    QCOMPARE(editor->DBCombo5->currentText(), QStringLiteral("1"));
    QCOMPARE(editor->DBCombo4->currentText(), QStringLiteral("Studio A"));
    QCOMPARE(editor->DBCombo5->count(), 2);
    QCOMPARE(texts(editor->StudioLineList), QStringList({"INT Line 1  (1)", "INT Line 2  (2)"}));

    // The apply then serves the former studio 3 as group 2.
    click(editor->ExitButton);
    QVERIFY(!Forms::configureIfLoaded());
    // Every name ends with \x03, the last one included.
    QCOMPARE(Model().StudioNames, QByteArray("Studio A\x03Studio C\x03"));
}

void ConfigureStudiosTest::theOnlyStudioIsNotRemoved()
{
    LinehubHarness harness;
    Configure *editor = startAndOpen(harness, simpleConfig(91));
    harness.prompter().addAnswer(QStringLiteral("ok"));
    click(editor->RemoveStudio);
    QCOMPARE(questionTexts(harness).last(), QStringLiteral("Cannot delete all Studios!"));
    QCOMPARE(textColumn(harness, "StudioDefs", "Studio ID"), QStringList({"Studio A"}));
}

void ConfigureStudiosTest::drawingDropsLinesOnEmptyPorts()
{
    LinehubHarness harness;
    SeedConfig config;
    config.lineCount = 10;
    // Port 3 carries no line, yet the studio below claims it.
    config.pods = {{QStringLiteral("Pod One"), 91, 1, {7, 8, 0, 9}}};
    config.studios = {{QStringLiteral("Studio A"), 1, {1, 0, 3, 4}}};
    Configure *editor = startAndOpen(harness, config);
    QCOMPARE(texts(editor->StudioLineList), QStringList({"INT Line 1  (7)", "INT Line 4  (9)"}));
    QCOMPARE(texts(editor->StudioAvailableList), QStringList({"INT Line 2  (8)"}));
    // Opening the editor was enough to correct the stored row, with no click: {1, 0, 3, 4} became
    // {1, 0, 0, 4}. Slot 3 is zeroed rather than closed up, because port 4 has to stay in slot 4.
    QCOMPARE(studioLines(harness, 0), padded({1, 0, 0, 4}, 20));
}

void ConfigureStudiosTest::portsBecomeStudioLinesByPodType_data()
{
    // QtTest runs the test once for each row added here. Both rows take port 4 and then port 2, so
    // only the Pod type can explain the different results.
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("lines");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("10 ports: the port is the studio line")
        << 1 << QList<int>{0, 2, 0, 4} << QStringList{"INT Line 2  (2)", "INT Line 4  (4)"};
    QTest::newRow("30 ports: in the order taken")
        << 2 << QList<int>{4, 2} << QStringList{"INT Line 4  (4)", "INT Line 2  (2)"};
}

void ConfigureStudiosTest::portsBecomeStudioLinesByPodType()
{
    QFETCH(int, type);
    QFETCH(QList<int>, lines);
    QFETCH(QStringList, shown);
    LinehubHarness harness;
    // The studio has no line yet, so the start-up apply asks its question before the editor can be
    // used.
    harness.prompter().addAnswer(QStringLiteral("ok"));
    Configure *editor = startAndOpen(harness, podOfType(type, 6));
    // The ports are moved in two separate clicks, the higher one first; a single click on both
    // would not show whether the order of taking is kept.
    select(editor->StudioAvailableList, {"INT Line 4  (4)"});
    click(editor->StudioLinesTo);
    select(editor->StudioAvailableList, {"INT Line 2  (2)"});
    click(editor->StudioLinesTo);
    QCOMPARE(studioLines(harness, 0), padded(lines, 20));
    QCOMPARE(texts(editor->StudioLineList), shown);
    QCOMPARE(
        texts(editor->StudioAvailableList),
        QStringList({"INT Line 1  (1)", "INT Line 3  (3)", "INT Line 5  (5)", "INT Line 6  (6)"}));
}

void ConfigureStudiosTest::takingALineOffAThirtyPortPodMovesTheRestUp()
{
    LinehubHarness harness;
    SeedConfig config = podOfType(2, 12);
    // On a thirty-port Pod the slots are filled without gaps, so the port in a slot need not match
    // the slot's number.
    config.studios[0].ports = {5, 9, 12};
    Configure *editor = startAndOpen(harness, config);
    select(editor->StudioLineList, {"INT Line 9  (9)"});
    click(editor->StudioLinesFrom);
    // Slot 2 is closed up: {5, 9, 12} becomes {5, 12}, where a ten-port Pod would keep a zero.
    QCOMPARE(studioLines(harness, 0), padded({5, 12}, 20));
    QCOMPARE(texts(editor->StudioLineList), QStringList({"INT Line 5  (5)", "INT Line 12  (12)"}));
    QVERIFY(texts(editor->StudioAvailableList).contains(QStringLiteral("INT Line 9  (9)")));
}

void ConfigureStudiosTest::aStudioTakesAtMostTwentyLines()
{
    LinehubHarness harness;
    SeedConfig config = podOfType(2, 30);
    for (int k = 1; k <= 18; ++k)
        config.studios[0].ports << k;
    Configure *editor = startAndOpen(harness, config);
    // Five ports are chosen with 18 of 20 slots taken, so just the first two, 19 and 21, fit. The
    // rest stay available instead of the whole selection being refused.
    select(editor->StudioAvailableList,
           {"INT Line 19  (19)", "INT Line 21  (21)", "INT Line 23  (23)", "INT Line 25  (25)",
            "INT Line 27  (27)"});
    click(editor->StudioLinesTo);
    QCOMPARE(editor->StudioLineList->count(), 20);
    // mid(17) starts at slot 18, the last one seeded, and so shows the two new ports directly
    // behind it.
    QCOMPARE(studioLines(harness, 0).mid(17), QList<int>({18, 19, 21}));
    for (const char *left : {"INT Line 23  (23)", "INT Line 25  (25)", "INT Line 27  (27)"})
        QVERIFY(texts(editor->StudioAvailableList).contains(QLatin1String(left)));
    // With the studio full, a further move changes nothing.
    select(editor->StudioAvailableList, {"INT Line 23  (23)"});
    click(editor->StudioLinesTo);
    QCOMPARE(editor->StudioLineList->count(), 20);
}

void ConfigureStudiosTest::anotherPodClearsTheStudioLines()
{
    LinehubHarness harness;
    SeedConfig config = simpleConfig(91);
    config.pods << SeedPod{QStringLiteral("Pod Two"), 92, 2, {1, 2}};
    // Two studios on one 30-port Pod may share a port.
    config.studios << SeedStudio{QStringLiteral("Studio B"), 2, {1}};
    Configure *editor = startAndOpen(harness, config);

    // Choosing the Pod the studio already has must not count as a change, or its ten lines would
    // be lost.
    choose(editor->DBCombo6, QStringLiteral("Pod One"));
    QCOMPARE(studioLines(harness, 0), padded({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 20));

    // Port numbers mean something only on their own Pod, so the old ones are cleared when the
    // studio moves to another.
    choose(editor->DBCombo6, QStringLiteral("Pod Two"));
    QCOMPARE(intColumn(harness, "StudioDefs", "PodNum"), QList<int>({2, 2}));
    QCOMPARE(studioLines(harness, 0), padded({}, 20));
    QCOMPARE(editor->StudioLineList->count(), 0);
    QCOMPARE(texts(editor->StudioAvailableList),
             QStringList({"INT Line 1  (1)", "INT Line 2  (2)"}));
    select(editor->StudioAvailableList, {"INT Line 1  (1)"});
    click(editor->StudioLinesTo);
    QCOMPARE(studioLines(harness, 0), padded({1}, 20));
    // Taking port 1 for the first studio leaves the second studio's claim on it in place.
    QCOMPARE(studioLines(harness, 1), padded({1}, 20));
}

void ConfigureStudiosTest::mitelSetsFollowThePodType()
{
    LinehubHarness harness;
    SeedConfig config = simpleConfig(91);
    config.pods << SeedPod{QStringLiteral("K7"), 92, 2, {1}}
                << SeedPod{QStringLiteral("R9"), 93, 3, {2}};
    // The four trailing flags start the third studio with hybrid 2 off and both phone sets on, a
    // combination that drawing has to correct in part.
    config.studios << SeedStudio{QStringLiteral("On K7"), 2, {1}}
                   << SeedStudio{QStringLiteral("On R9"), 3, {1}, true, false, true, true};
    Configure *editor = startAndOpen(harness, config);

    // A K7 Module has no Mitel sets: drawing stores both flags false.
    choose(editor->DBCombo5, QStringLiteral("2"));
    QVERIFY(!editor->MitelOption[0]->isEnabled());
    QVERIFY(!editor->MitelOption[0]->isChecked());
    QVERIFY(!editor->MitelOption[1]->isEnabled());
    // The correction reaches a studio when it is drawn: the second row is now 0, while the third,
    // not shown yet, still holds -1.
    QCOMPARE(intColumn(harness, "StudioDefs", "Mitel1Enabled"), QList<int>({-1, 0, -1}));
    QCOMPARE(intColumn(harness, "StudioDefs", "Mitel2Enabled"), QList<int>({-1, 0, -1}));

    // An R9 Module: Mitel 1 without hybrid 2, never Mitel 2.
    choose(editor->DBCombo5, QStringLiteral("3"));
    QVERIFY(editor->MitelOption[0]->isChecked());
    QVERIFY(!editor->KappaCheck[1]->isEnabled());
    QVERIFY(!editor->MitelOption[1]->isEnabled());
    QCOMPARE(intColumn(harness, "StudioDefs", "Mitel2Enabled"), QList<int>({-1, 0, 0}));
    // Phone set 1 and hybrid 2 exclude each other: switching the set off enables the hybrid box,
    // and ticking that box then disables the set.
    editor->MitelOption[0]->click();
    QCOMPARE(intColumn(harness, "StudioDefs", "Mitel1Enabled"), QList<int>({-1, 0, 0}));
    QVERIFY(editor->KappaCheck[1]->isEnabled());
    editor->KappaCheck[1]->click();
    QCOMPARE(intColumn(harness, "StudioDefs", "Kappa2Enabled"), QList<int>({-1, -1, -1}));
    QVERIFY(!editor->MitelOption[0]->isEnabled());
}

void ConfigureStudiosTest::theLoadingGuardIsReleasedWhenDrawingFails()
{
    LinehubHarness harness;
    SeedConfig config = simpleConfig(91);
    config.pods << SeedPod{QStringLiteral("K7"), 92, 2, {1}};
    config.studios << SeedStudio{QStringLiteral("On K7"), 2, {1}};
    Configure *editor = startAndOpen(harness, config);

    // Another program holds the file for writing while the studio is drawn, so the drawing
    // cannot store its correction of the Mitel flags.
    {
        Database other = Database::open(harness.path(QStringLiteral("StudioConfig.mdb")));
        // BEGIN IMMEDIATE takes SQLite's write lock at once, without changing anything. The lock
        // must span the choice of the studio, and the rollback must come before the later click,
        // which needs to write.
        other.exec(QStringLiteral("BEGIN IMMEDIATE"));
        choose(editor->DBCombo5, QStringLiteral("2"));
        other.exec(QStringLiteral("ROLLBACK"));
    }
    QVERIFY(!editor->StudioPanelLoading);
    // Both rows still read -1, which proves that the correction really failed and that the guard
    // was tested on the failure path.
    QCOMPARE(intColumn(harness, "StudioDefs", "Mitel1Enabled"), QList<int>({-1, -1}));
    // The next click on a box is stored.
    editor->KappaCheck[0]->click();
    // The seeded -1 of the second studio turns to 0 and the first row is untouched, so the click
    // reached the studio on show.
    QCOMPARE(intColumn(harness, "StudioDefs", "Kappa1Enabled"), QList<int>({-1, 0}));
}

// The moc include below is needed because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(ConfigureStudiosTest)
#include "tst_configure_studios.moc"
