// The "Lines" frame: adding lines, the remove dialog by one line, a range or all but one,
// and the renumbering that the ports of the Pods follow.
#include "tests/support/sqlitetoollock.h"
#include "tst_configure_helpers.h"

#include "server/admin/removeform.h"
#include "server/engine/model.h"

#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>

using namespace configure_test;

class ConfigureLinesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { detachSerialPorts(); }
    void addingLinesNumbersAfterTheLastRow_data();
    void addingLinesNumbersAfterTheLastRow();
    void addingToAnEmptyTableStartsAtOne();
    void removingOneLineRenumbersAndRemapsThePorts();
    void removeLineRemovesTheLineItNames();
    void aSecondRemoveRenamesTheOpenDialog();
    void theRangeNeverRunsBackwards();
    void removingARange_data();
    void removingARange();
    void removingAllKeepsOneBlankLine();
    void aRangeThatIsNotANumberRemovesNothing();
    void removingLinesKeepsTheStudiosLines_data();
    void removingLinesKeepsTheStudiosLines();
    void editsALockRefusesAreToldAndTheGridStaysTrue();
};

namespace {
// Five lines on ports 1..5 of the one Pod; the studio has all five.
SeedConfig fiveLines()
{
    SeedConfig config;
    config.lineCount = 5;
    config.pods = {{QStringLiteral("Pod One"), 91, 1, {1, 2, 3, 4, 5}}};
    config.studios = {{QStringLiteral("Studio A"), 1, {1, 2, 3, 4, 5}}};
    return config;
}

// "&Remove" with row `row` of the grid current; the dialog that opens.
RemoveForm *openRemoveDialog(Configure *editor, int row)
{
    if (row >= 0)
        editor->LineGrid->setCurrentIndex(editor->LineGridModel->index(row, 0));
    click(editor->RemoveLines);
    return editor->removeForm();
}

QStringList gridNames(Configure *editor)
{
    QStringList names;
    for (int row = 0; row < editor->LineGridModel->rowCount(); ++row)
        names << editor->LineGridModel->item(row, 1)->text();
    return names;
}
} // namespace

void ConfigureLinesTest::addingLinesNumbersAfterTheLastRow_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QList<int>>("numbers");
    const QList<int> ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    QTest::newRow("three") << "text:3" << ten + QList<int>{11, 12, 13};
    QTest::newRow("zero") << "text:0" << ten;
    QTest::newRow("empty") << "text:" << ten;
    QTest::newRow("cancel") << "cancel" << ten;
    QTest::newRow("no number") << "text:many" << ten;
    QTest::newRow("negative") << "text:-2" << ten;
    QTest::newRow("half to even") << "text:2.5" << ten + QList<int>{11, 12};
    QTest::newRow("number first") << "text: 2 lines" << ten + QList<int>{11, 12};
}

void ConfigureLinesTest::addingLinesNumbersAfterTheLastRow()
{
    QFETCH(QString, answer);
    QFETCH(QList<int>, numbers);
    LinehubHarness harness;
    Configure *editor = startAndOpen(harness, simpleConfig(91));
    harness.prompter().addAnswer(answer);
    click(editor->AddLines);
    QCOMPARE(questionTexts(harness).last(), QStringLiteral("Enter the number of lines to add."));
    QCOMPARE(intColumn(harness, "Lines", "Line Number"), numbers);
    QCOMPARE(editor->LineGridModel->rowCount(), numbers.size());
    // New lines have no name and show as available at once.
    QStringList available;
    for (int k = 11; k <= numbers.size(); ++k)
        available << QStringLiteral("%1   ").arg(k);
    QCOMPARE(texts(editor->AvailableLinesList), available);
    if (numbers.size() > 10)
        QVERIFY(column(harness, "Lines", "Line ID").last().isNull());
}

void ConfigureLinesTest::addingToAnEmptyTableStartsAtOne()
{
    LinehubHarness harness;
    SeedConfig config;
    config.lineCount = 0;
    config.pods = {{QStringLiteral("Pod One"), 91, 1, {}}};
    config.studios = {{QStringLiteral("Studio A"), 1, {}}};
    Configure *editor = startAndOpen(harness, config);
    harness.prompter().addAnswer(QStringLiteral("text:3"));
    click(editor->AddLines);
    QCOMPARE(intColumn(harness, "Lines", "Line Number"), QList<int>({1, 2, 3}));
    QCOMPARE(texts(editor->AvailableLinesList), QStringList({"1   ", "2   ", "3   "}));
}

void ConfigureLinesTest::removingOneLineRenumbersAndRemapsThePorts()
{
    LinehubHarness harness;
    Configure *editor = startAndOpen(harness, fiveLines());
    RemoveForm *dialog = openRemoveDialog(editor, 2);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->SingleLine->text(), QStringLiteral("Remove Line 3"));
    QVERIFY(dialog->SingleLine->isChecked());
    QCOMPARE(dialog->DBCombo1->currentText(), QStringLiteral("3"));
    QCOMPARE(dialog->DBCombo2->currentText(), QStringLiteral("3"));
    QVERIFY(!dialog->DBCombo1->isEnabled());
    QVERIFY(!dialog->DBCombo2->isEnabled());
    click(dialog->RemoveExit);
    QTRY_VERIFY(!editor->removeForm());

    QCOMPARE(intColumn(harness, "Lines", "Line Number"), QList<int>({1, 2, 3, 4}));
    QCOMPARE(textColumn(harness, "Lines", "Line ID"),
             QStringList({"Line 1", "Line 2", "Line 4", "Line 5"}));
    QCOMPARE(gridNames(editor), QStringList({"Line 1", "Line 2", "Line 4", "Line 5"}));
    // The ports keep their lines under the new numbers; the removed line's port is empty.
    QCOMPARE(podPorts(harness, 0), padded({1, 2, 0, 3, 4}, 30));
    QCOMPARE(texts(editor->PodLinesList),
             QStringList({"1  Line 1", "2  Line 2", "3  Line 4", "4  Line 5"}));
    // The studio loses the line on the emptied port and names the others by their new numbers.
    QCOMPARE(studioLines(harness, 0), padded({1, 2, 0, 4, 5}, 20));
    QCOMPARE(texts(editor->StudioLineList), QStringList({"INT Line 1  (1)", "INT Line 2  (2)",
                                                         "INT Line 4  (3)", "INT Line 5  (4)"}));

    // Right after a removal "&Remove" proposes the last line.
    dialog = openRemoveDialog(editor, -1);
    QCOMPARE(dialog->SingleLine->text(), QStringLiteral("Remove Line 4"));
    click(dialog->RemoveCancel);
    QTRY_VERIFY(!editor->removeForm());
    QCOMPARE(intColumn(harness, "Lines", "Line Number"), QList<int>({1, 2, 3, 4}));
}

void ConfigureLinesTest::removeLineRemovesTheLineItNames()
{
    LinehubHarness harness;
    Configure *editor = startAndOpen(harness, fiveLines());
    RemoveForm *dialog = openRemoveDialog(editor, 1);
    QCOMPARE(dialog->SingleLine->text(), QStringLiteral("Remove Line 2"));
    // Another row picked in the grid while the dialog is open does not change its choice.
    editor->LineGrid->setCurrentIndex(editor->LineGridModel->index(4, 0));
    click(dialog->RemoveExit);
    QCOMPARE(textColumn(harness, "Lines", "Line ID"),
             QStringList({"Line 1", "Line 3", "Line 4", "Line 5"}));
    QCOMPARE(podPorts(harness, 0), padded({1, 0, 2, 3, 4}, 30));
}

void ConfigureLinesTest::aSecondRemoveRenamesTheOpenDialog()
{
    LinehubHarness harness;
    Configure *editor = startAndOpen(harness, fiveLines());
    RemoveForm *dialog = openRemoveDialog(editor, 2);
    QCOMPARE(dialog->SingleLine->text(), QStringLiteral("Remove Line 3"));
    dialog->MultLine->click();
    // "&Remove" again, on line 5, while the dialog is open: the same dialog names line 5.
    QCOMPARE(openRemoveDialog(editor, 4), dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->SingleLine->text(), QStringLiteral("Remove Line 5"));
    QVERIFY(dialog->SingleLine->isChecked());
    QCOMPARE(dialog->DBCombo1->currentText(), QStringLiteral("5"));
    QCOMPARE(dialog->DBCombo2->currentText(), QStringLiteral("5"));
    QVERIFY(!dialog->DBCombo1->isEnabled());
    click(dialog->RemoveExit);
    QTRY_VERIFY(!editor->removeForm());

    QCOMPARE(intColumn(harness, "Lines", "Line Number"), QList<int>({1, 2, 3, 4}));
    QCOMPARE(textColumn(harness, "Lines", "Line ID"),
             QStringList({"Line 1", "Line 2", "Line 3", "Line 4"}));
    QCOMPARE(podPorts(harness, 0), padded({1, 2, 3, 4}, 30));
    QCOMPARE(studioLines(harness, 0), padded({1, 2, 3, 4}, 20));
}

void ConfigureLinesTest::theRangeNeverRunsBackwards()
{
    LinehubHarness harness;
    SeedConfig config = simpleConfig(91);
    config.lineCount = 12;
    Configure *editor = startAndOpen(harness, config);
    RemoveForm *dialog = openRemoveDialog(editor, 6);
    QCOMPARE(dialog->SingleLine->text(), QStringLiteral("Remove Line 7"));
    dialog->MultLine->click();
    QVERIFY(dialog->DBCombo1->isEnabled());
    QVERIFY(dialog->DBCombo2->isEnabled());
    choose(dialog->DBCombo1, QStringLiteral("9"));
    QCOMPARE(dialog->DBCombo2->currentText(), QStringLiteral("9"));
    choose(dialog->DBCombo1, QStringLiteral("4"));
    QCOMPARE(dialog->DBCombo2->currentText(), QStringLiteral("9"));
    dialog->RemoveAll->click();
    QVERIFY(!dialog->DBCombo1->isEnabled());
    click(dialog->RemoveCancel);
    QCOMPARE(intColumn(harness, "Lines", "Line Number").size(), 12);
}

void ConfigureLinesTest::removingARange_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("ports");

    QTest::newRow("one line") << "4"
                              << "4" << QStringList{"Line 1",  "Line 2",  "Line 3", "Line 5",
                                                    "Line 6",  "Line 7",  "Line 8", "Line 9",
                                                    "Line 10", "Line 11", "Line 12"}
                              << QList<int>{1, 2, 3, 0, 4, 5, 6, 7, 8, 9};
    QTest::newRow("three lines") << "2"
                                 << "4"
                                 << QStringList{"Line 1", "Line 5",  "Line 6",  "Line 7", "Line 8",
                                                "Line 9", "Line 10", "Line 11", "Line 12"}
                                 << QList<int>{1, 0, 0, 0, 2, 3, 4, 5, 6, 7};
    // The end is past the last line: the lines of the range go, nothing else.
    QTest::newRow("end past the last line")
        << "10"
        << "15" << QStringList{"Line 1", "Line 2", "Line 3", "Line 4", "Line 5",
                               "Line 6", "Line 7", "Line 8", "Line 9"}
        << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
}

void ConfigureLinesTest::removingARange()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, ports);
    LinehubHarness harness;
    SeedConfig config = simpleConfig(91);
    config.lineCount = 12;
    Configure *editor = startAndOpen(harness, config);
    RemoveForm *dialog = openRemoveDialog(editor, 0);
    dialog->MultLine->click();
    choose(dialog->DBCombo1, from);
    dialog->DBCombo2->setEditText(to);
    click(dialog->RemoveExit);

    QCOMPARE(textColumn(harness, "Lines", "Line ID"), names);
    QList<int> numbers;
    for (int k = 1; k <= names.size(); ++k)
        numbers << k;
    QCOMPARE(intColumn(harness, "Lines", "Line Number"), numbers);
    QCOMPARE(podPorts(harness, 0), padded(ports, 30));
}

void ConfigureLinesTest::removingAllKeepsOneBlankLine()
{
    LinehubHarness harness;
    SeedConfig config = simpleConfig(91);
    config.lineCount = 12;
    Configure *editor = startAndOpen(harness, config);
    RemoveForm *dialog = openRemoveDialog(editor, 3);
    dialog->RemoveAll->click();
    click(dialog->RemoveExit);

    QCOMPARE(intColumn(harness, "Lines", "Line Number"), QList<int>({1}));
    QCOMPARE(textColumn(harness, "Lines", "Line ID"), QStringList({" "}));
    QCOMPARE(podPorts(harness, 0), padded({1}, 30));
    QCOMPARE(studioLines(harness, 0), padded({1}, 20));
    QCOMPARE(texts(editor->PodLinesList), QStringList({"1   "}));
    QCOMPARE(editor->AvailableLinesList->count(), 0);
}

void ConfigureLinesTest::aRangeThatIsNotANumberRemovesNothing()
{
    LinehubHarness harness;
    Configure *editor = startAndOpen(harness, fiveLines());
    RemoveForm *dialog = openRemoveDialog(editor, 0);
    dialog->MultLine->click();
    dialog->DBCombo2->setEditText(QString());
    click(dialog->RemoveExit);
    QVERIFY(editor->removeForm());
    QVERIFY(dialog->isVisible());
    QCOMPARE(intColumn(harness, "Lines", "Line Number"), QList<int>({1, 2, 3, 4, 5}));
}

void ConfigureLinesTest::removingLinesKeepsTheStudiosLines_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QList<int>>("portsOfB"); // Pods table: lines on ports 10 to 12
    QTest::addColumn<QList<int>>("studioB");  // studio B's ports after drawing it
    QTest::addColumn<QList<int>>("linesOfB"); // the lines the apply gives studio B's lines

    // Lines no studio uses go; both studios keep every line, under the lines' new numbers.
    QTest::newRow("lines of no studio")
        << "4"
        << "9" << QList<int>{4, 5, 6} << QList<int>{10, 11, 12} << QList<int>{4, 5, 6};
    // One of studio B's own lines goes: it keeps the other two, in their studio lines.
    QTest::newRow("one of its own lines")
        << "11"
        << "11" << QList<int>{10, 0, 11} << QList<int>{10, 0, 12} << QList<int>{10, 0, 11};
}

void ConfigureLinesTest::removingLinesKeepsTheStudiosLines()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QList<int>, portsOfB);
    QFETCH(QList<int>, studioB);
    QFETCH(QList<int>, linesOfB);
    LinehubHarness harness;
    // One 30-port Pod with lines 1 to 12 on its ports 1 to 12; studio A has ports 1 to 3,
    // studio B ports 10 to 12.
    SeedConfig config;
    config.lineCount = 12;
    config.pods = {{QStringLiteral("Pod One"), 91, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}};
    config.studios = {{QStringLiteral("Studio A"), 1, {1, 2, 3}},
                      {QStringLiteral("Studio B"), 1, {10, 11, 12}}};
    Configure *editor = startAndOpen(harness, config);
    RemoveForm *dialog = openRemoveDialog(editor, 0);
    dialog->MultLine->click();
    choose(dialog->DBCombo1, from);
    dialog->DBCombo2->setEditText(to);
    click(dialog->RemoveExit);

    QCOMPARE(podPorts(harness, 0).mid(0, 3), QList<int>({1, 2, 3}));
    QCOMPARE(podPorts(harness, 0).mid(9, 3), portsOfB);
    QCOMPARE(studioLines(harness, 0), padded({1, 2, 3}, 20));
    // Drawing studio B drops only a port that lost its line.
    choose(editor->DBCombo4, QStringLiteral("Studio B"));
    QCOMPARE(studioLines(harness, 1), padded(studioB, 20));

    // Both studios still have lines: the apply takes them.
    click(editor->ExitButton);
    QTRY_VERIFY(!Forms::configureIfLoaded());
    QCOMPARE(Model().StudioCollection.size(), 2);
    QCOMPARE(Model().studio(1)->LiteralLineNum[3], qint16(3));
    for (int j = 1; j <= linesOfB.size(); ++j)
        QCOMPARE(Model().studio(2)->LiteralLineNum[j], qint16(linesOfB.at(j - 1)));
}

// Another program writes StudioConfig.mdb for a while: "&Add" and a name typed into the grid are
// refused by the file. Each says so in a box that names the file, the reason and what to do,
// and the grid shows what the file holds. Once the lock goes, the same edits are stored.
void ConfigureLinesTest::editsALockRefusesAreToldAndTheGridStaysTrue()
{
    LinehubHarness harness;
    Configure *editor = startAndOpen(harness, simpleConfig(91));
    const QString config = harness.path(QStringLiteral("StudioConfig.mdb"));
    const QStringList names = textColumn(harness, "Lines", "Line ID");
    const QString refused =
        QStringLiteral("The change was not stored in %1 now: another program holds it locked. "
                       "Close the program that holds it, then make the change again. The editor "
                       "shows what the file holds.")
            .arg(config);
    // Each answers its box, when one comes, with OK.
    const auto addTwo = [&] {
        harness.prompter().addAnswers({QStringLiteral("text:2"), QStringLiteral("ok")});
        click(editor->AddLines);
    };
    const auto nameFirstLine = [&] {
        harness.prompter().addAnswer(QStringLiteral("ok"));
        editor->LineGridModel->item(0, 1)->setText(QStringLiteral("Newsdesk"));
    };
    {
        SqliteToolLock lock(config, SqliteToolLock::Mode::Write);
        QVERIFY(lock.held());
        addTwo();
        QCOMPARE(questionTexts(harness).last(), refused);
        QCOMPARE(editor->LineGridModel->rowCount(), 10);
        QCOMPARE(texts(editor->AvailableLinesList).size(), 0);
        const qsizetype asked = harness.prompter().questions().size();
        nameFirstLine();
        QCOMPARE(harness.prompter().questions().size(), asked + 1);
        QCOMPARE(questionTexts(harness).last(), refused);
        QCOMPARE(gridNames(editor), names);
    }
    QCOMPARE(intColumn(harness, "Lines", "Line Number").size(), 10);
    QCOMPARE(textColumn(harness, "Lines", "Line ID"), names);

    const qsizetype asked = harness.prompter().questions().size();
    addTwo();
    QCOMPARE(harness.prompter().questions().size(), asked + 1); // the count, no box
    QCOMPARE(editor->LineGridModel->rowCount(), 12);
    QCOMPARE(intColumn(harness, "Lines", "Line Number").size(), 12);
    nameFirstLine();
    QCOMPARE(harness.prompter().questions().size(), asked + 1);
    QCOMPARE(textColumn(harness, "Lines", "Line ID").value(0), QStringLiteral("Newsdesk"));
    QCOMPARE(gridNames(editor).value(0), QStringLiteral("Newsdesk"));
}

QTEST_MAIN(ConfigureLinesTest)
#include "tst_configure_lines.moc"
