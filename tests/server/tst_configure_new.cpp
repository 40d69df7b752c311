// A server started in an empty directory is configured from nothing in the editor until the
// apply succeeds.
#include "tst_configure_helpers.h"

#include "server/engine/linehub.h"
#include "server/engine/model.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

using namespace configure_test;

class ConfigureNewServerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { detachSerialPorts(); }
    void aNewServerIsConfiguredUntilTheApplySucceeds();
    void aRefusedApplyShowsTheStudioItRefused();
};

namespace {
// Types a name into a cell of the line grid and confirms it with Enter.
void typeIntoGrid(Configure *editor, int row, int column, const QString &text)
{
    // The editor of an earlier cell goes once its deletion is served.
    QTRY_VERIFY(!editor->LineGrid->viewport()->findChild<QLineEdit *>());
    const QModelIndex index = editor->LineGridModel->index(row, column);
    editor->LineGrid->setCurrentIndex(index);
    editor->LineGrid->edit(index);
    auto *cell = editor->LineGrid->viewport()->findChild<QLineEdit *>();
    QVERIFY(cell);
    cell->selectAll();
    QTest::keyClicks(cell, text);
    QTest::keyClick(cell, Qt::Key_Return);
    // The grid takes the typed text once the event loop serves the key.
    QTRY_COMPARE(editor->LineGridModel->item(row, column)->text(), text);
}
} // namespace

void ConfigureNewServerTest::aNewServerIsConfiguredUntilTheApplySucceeds()
{
    LinehubHarness harness;
    harness.prompter().addAnswers({QStringLiteral("text:6"), QStringLiteral("text:1"),
                                   QStringLiteral("text:Main Pod"), QStringLiteral("ok")});
    harness.start();

    // The new studio has no line, so the start-up apply refuses it and shows the editor.
    QVERIFY(questionTexts(harness).contains(
        QStringLiteral("Each Studio Group must have at least one line assigned to it.")));
    Configure *editor = Forms::configureIfLoaded();
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->DBCombo1->currentText(), QStringLiteral("1"));
    QCOMPARE(editor->DBCombo2->currentText(), QStringLiteral("Main Pod"));
    QCOMPARE(editor->DBCombo7->currentText(), QStringLiteral("POD - Port Operating Device"));
    QCOMPARE(editor->DBCombo5->currentText(), QStringLiteral("1"));
    QCOMPARE(editor->DBCombo4->currentText(), QStringLiteral("Studio A"));
    QCOMPARE(editor->DBCombo6->currentText(), QStringLiteral("Main Pod"));
    QCOMPARE(editor->LineGridModel->rowCount(), 6);
    QCOMPARE(texts(editor->AvailableLinesList),
             QStringList({"1   ", "2   ", "3   ", "4   ", "5   ", "6   "}));
    QVERIFY(editor->PodLinesList->count() == 0);
    QVERIFY(editor->StudioAvailableList->count() == 0);

    // The administrator names two lines, puts the Pod on port 5 and wires four lines to it.
    typeIntoGrid(editor, 0, 1, QStringLiteral("Request line"));
    typeIntoGrid(editor, 1, 1, QStringLiteral("Contest"));
    QCOMPARE(textColumn(harness, "Lines", "Line ID").mid(0, 2),
             QStringList({"Request line", "Contest"}));
    // Leaving the grid shows the new names under "Available Lines".
    editor->AvailableLinesList->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(editor->AvailableLinesList->item(0)->text(), QStringLiteral("1   Request line"));

    choose(editor->DBCombo3, QStringLiteral("5"));
    select(editor->AvailableLinesList, {"1   Request line", "2   Contest", "3   ", "4   "});
    click(editor->LinesTo);
    QCOMPARE(texts(editor->PodLinesList),
             QStringList({"1   Request line", "2   Contest", "3   ", "4   "}));
    QCOMPARE(texts(editor->AvailableLinesList), QStringList({"5   ", "6   "}));

    // The studio panel shows the Pod of the studio, which is the one just wired.
    QCOMPARE(
        texts(editor->StudioAvailableList),
        QStringList({"INT Line 1  (1)", "INT Line 2  (2)", "INT Line 3  (3)", "INT Line 4  (4)"}));
    select(editor->StudioAvailableList, {"INT Line 1  (1)", "INT Line 2  (2)", "INT Line 4  (4)"});
    click(editor->StudioLinesTo);
    QCOMPARE(texts(editor->StudioLineList),
             QStringList({"INT Line 1  (1)", "INT Line 2  (2)", "INT Line 4  (4)"}));
    QCOMPARE(texts(editor->StudioAvailableList), QStringList({"INT Line 3  (3)"}));
    editor->MitelOption[1]->click();

    QCOMPARE(podPorts(harness, 0), padded({1, 2, 3, 4}, 30));
    QCOMPARE(intColumn(harness, "Pods", "Comm Port"), QList<int>({5}));
    QCOMPARE(studioLines(harness, 0), padded({1, 2, 0, 4}, 20));
    QCOMPARE(intColumn(harness, "StudioDefs", "Mitel2Enabled"), QList<int>({0}));

    // "E&xit" applies: the editor is unloaded and the server runs the new configuration.
    click(editor->ExitButton);
    QVERIFY(!Forms::configureIfLoaded());
    QCOMPARE(Model().StudioCollection.size(), 1);
    QCOMPARE(Model().PodCollection.size(), 1);
    QCOMPARE(Model().LineCollection.size(), 6);
    const StudioItem &studio = *Model().StudioCollection.at(0);
    QCOMPARE(studio.CommPort, qint16(5));
    QCOMPARE(studio.LiteralLineNum[1], qint16(1));
    QCOMPARE(studio.LiteralLineNum[2], qint16(2));
    QCOMPARE(studio.LiteralLineNum[3], qint16(0));
    QCOMPARE(studio.LiteralLineNum[4], qint16(4));
    QVERIFY(!studio.Mitel[2]);
    QCOMPARE(Model().LineCollection.at(0)->Line_ID, QByteArray("Request line"));
    QCOMPARE(Model().LineCollection.at(4)->Pods, QList<qint16>());
    QCOMPARE(Model().LineCollection.at(3)->Pods, QList<qint16>({1}));
    QCOMPARE(Model().StudioNames, QByteArray("Studio A\x03"));
}

void ConfigureNewServerTest::aRefusedApplyShowsTheStudioItRefused()
{
    LinehubHarness harness;
    SeedConfig config = simpleConfig(91);
    config.studios << SeedStudio{QStringLiteral("Studio B"), 1, {}};
    harness.prompter().addAnswer(QStringLiteral("ok"));
    Configure *editor = startAndOpen(harness, config);
    QVERIFY(editor->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(editor->DBCombo5->currentText(), QStringLiteral("2"), 10000);
    QCOMPARE(editor->DBCombo4->currentText(), QStringLiteral("Studio B"));

    // After a refused "E&xit" an edit still reaches the studio the frame shows, and the frame
    // stays with the studio the administrator is working on.
    choose(editor->DBCombo5, QStringLiteral("1"));
    harness.prompter().addAnswer(QStringLiteral("ok"));
    click(editor->ExitButton);
    QCOMPARE(editor->DBCombo5->currentText(), QStringLiteral("1"));
    editor->KappaCheck[0]->click();
    QCOMPARE(intColumn(harness, "StudioDefs", "Kappa1Enabled"), QList<int>({0, -1}));
    QTRY_VERIFY_WITH_TIMEOUT(!editor->timShow->isActive(), 10000);
    QCOMPARE(editor->DBCombo5->currentText(), QStringLiteral("1"));

    choose(editor->DBCombo5, QStringLiteral("2"));
    select(editor->StudioAvailableList, {"INT Line 3  (3)"});
    click(editor->StudioLinesTo);
    QCOMPARE(studioLines(harness, 1), padded({0, 0, 3}, 20));
    QCOMPARE(studioLines(harness, 0), padded({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 20));
    click(editor->ExitButton);
    QVERIFY(!Forms::configureIfLoaded());
    QCOMPARE(Model().StudioCollection.size(), 2);
}

QTEST_MAIN(ConfigureNewServerTest)
#include "tst_configure_new.moc"
