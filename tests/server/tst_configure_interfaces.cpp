// The "Interfaces" frame: adding, renaming and removing Pods with the renumbering that
// follows, the serial port and type, and the lines wired to the ports.
#include "tst_configure_helpers.h"

#include "common/trace.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTableView>

using namespace configure_test;

class ConfigureInterfacesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { detachSerialPorts(); }
    void removingAnInterfaceRenumbersPodsAndStudios_data();
    void removingAnInterfaceRenumbersPodsAndStudios();
    void theOnlyInterfaceIsNotRemoved();
    void addingAnInterfaceMakesItCurrent();
    void renamingAnInterfaceReachesTheStudioPanel();
    void linesMoveToAndFromThePortsUpToTheCapacity();
    void staleAndGappedPortsAreShownCompact();
    void draggingReordersThePorts_data();
    void draggingReordersThePorts();
    void anotherTypeEmptiesThePorts();
    void aPodOfUnknownTypeEndsTheChoiceCleanly();
    void lineNumbersOfFourDigitsAreReadWhole();
};

namespace {
SeedConfig threePods()
{
    SeedConfig config;
    config.lineCount = 10;
    config.pods = {{QStringLiteral("Pod One"), 91, 1, {1, 2}},
                   {QStringLiteral("Pod Two"), 92, 1, {3, 4}},
                   {QStringLiteral("Pod Three"), 93, 1, {5, 6}}};
    config.studios = {{QStringLiteral("Studio A"), 2, {1, 2}},
                      {QStringLiteral("Studio B"), 3, {1}},
                      {QStringLiteral("Studio C"), 1, {0, 2}}};
    return config;
}

// Sends one mouse event to the port list's viewport, over the middle of entry `row`.
void mouseOnEntry(QListWidget *list, QEvent::Type type, int row, Qt::MouseButton button,
                  Qt::MouseButtons buttons)
{
    const QPoint pos = list->visualItemRect(list->item(row)).center();
    QMouseEvent event(type, pos, list->viewport()->mapToGlobal(pos), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &event);
}
} // namespace

void ConfigureInterfacesTest::removingAnInterfaceRenumbersPodsAndStudios_data()
{
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QStringList>("pods");
    QTest::addColumn<QList<int>>("podNums");
    QTest::addColumn<QList<int>>("linesOfA");
    QTest::addColumn<QList<int>>("linesOfC");

    // A on 2 loses its lines and goes to Pod 1; B follows Pod Three, which becomes 2.
    QTest::newRow("middle") << "2" << QStringList{"Pod One", "Pod Three"} << QList<int>{1, 2, 1}
                            << QList<int>{} << QList<int>{0, 2};
    // C on 1 loses its lines; Pod Two becomes 1 and A follows it, B follows Pod Three.
    QTest::newRow("first") << "1" << QStringList{"Pod Two", "Pod Three"} << QList<int>{1, 2, 1}
                           << QList<int>{1, 2} << QList<int>{};
}

void ConfigureInterfacesTest::removingAnInterfaceRenumbersPodsAndStudios()
{
    QFETCH(QString, removed);
    QFETCH(QStringList, pods);
    QFETCH(QList<int>, podNums);
    QFETCH(QList<int>, linesOfA);
    QFETCH(QList<int>, linesOfC);

    LinehubHarness harness;
    Configure *editor = startAndOpen(harness, threePods());
    choose(editor->DBCombo1, removed);
    click(editor->RemovePod);

    QCOMPARE(textColumn(harness, "Pods", "Pod ID"), pods);
    QCOMPARE(intColumn(harness, "Pods", "Pod Number"), QList<int>({1, 2}));
    QCOMPARE(intColumn(harness, "StudioDefs", "PodNum"), podNums);
    QCOMPARE(studioLines(harness, 0), padded(linesOfA, 20));
    QCOMPARE(studioLines(harness, 1), padded({1}, 20));
    QCOMPARE(studioLines(harness, 2), padded(linesOfC, 20));
    // Interface 1 is current; the studio shown (studio 1) follows its Pod.
    QCOMPARE(editor->DBCombo1->currentText(), QStringLiteral("1"));
    QCOMPARE(editor->DBCombo2->currentText(), pods.at(0));
    QCOMPARE(editor->DBCombo6->currentText(), pods.at(0));
    QCOMPARE(editor->DBCombo2->count(), 2);
    QCOMPARE(editor->DBCombo5->currentText(), QStringLiteral("1"));
    QCOMPARE(editor->StudioLineList->count(), linesOfA.size());
}

void ConfigureInterfacesTest::theOnlyInterfaceIsNotRemoved()
{
    LinehubHarness harness;
    Configure *editor = startAndOpen(harness, simpleConfig(91));
    harness.prompter().addAnswer(QStringLiteral("ok"));
    click(editor->RemovePod);
    QCOMPARE(questionTexts(harness).last(), QStringLiteral("Cannot delete all Interfaces!"));
    QCOMPARE(textColumn(harness, "Pods", "Pod ID"), QStringList({"Pod One"}));
    QCOMPARE(podPorts(harness, 0), padded({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 30));
}

void ConfigureInterfacesTest::addingAnInterfaceMakesItCurrent()
{
    LinehubHarness harness;
    Configure *editor = startAndOpen(harness, threePods());

    // An empty answer adds nothing and leaves the interface shown.
    choose(editor->DBCombo1, QStringLiteral("2"));
    harness.prompter().addAnswer(QStringLiteral("cancel"));
    click(editor->AddPod);
    QCOMPARE(intColumn(harness, "Pods", "Pod Number"), QList<int>({1, 2, 3}));
    QCOMPARE(editor->DBCombo2->currentText(), QStringLiteral("Pod Two"));

    harness.prompter().addAnswer(QStringLiteral("text:Pod Two"));
    click(editor->AddPod);
    QCOMPARE(questionTexts(harness).last(), QStringLiteral("Enter a unique name for Interface 4"));
    QCOMPARE(textColumn(harness, "Pods", "Pod ID"),
             QStringList({"Pod One", "Pod Two", "Pod Three", "Pod Two"}));
    QCOMPARE(intColumn(harness, "Pods", "Pod Number"), QList<int>({1, 2, 3, 4}));
    QCOMPARE(intColumn(harness, "Pods", "Comm Port").last(), 0);
    QCOMPARE(intColumn(harness, "Pods", "Pod Type").last(), 1);
    QCOMPARE(podPorts(harness, 3), padded({}, 30));
    QCOMPARE(editor->DBCombo1->currentText(), QStringLiteral("4"));
    QCOMPARE(editor->DBCombo3->currentText(), QStringLiteral("0"));
    QCOMPARE(editor->PodLinesList->count(), 0);
    QCOMPARE(editor->AvailableLinesList->count(), 10);

    // A name longer than the field is refused with a word and stores nothing.
    harness.prompter().addAnswers({QStringLiteral("text:") + QString(41, u'x'), "ok"});
    click(editor->AddPod);
    QCOMPARE(intColumn(harness, "Pods", "Pod Number").size(), 4);
}

void ConfigureInterfacesTest::renamingAnInterfaceReachesTheStudioPanel()
{
    LinehubHarness harness;
    Configure *editor = startAndOpen(harness, threePods());
    // Studio 1 (A) is on Pod Two.
    choose(editor->DBCombo2, QStringLiteral("Pod Two"));
    harness.prompter().addAnswer(QStringLiteral("text:Studio Desk"));
    click(editor->PodEdit);
    QCOMPARE(questionTexts(harness).last(), QStringLiteral("Enter a new name for this Interface"));
    QCOMPARE(textColumn(harness, "Pods", "Pod ID"),
             QStringList({"Pod One", "Studio Desk", "Pod Three"}));
    QCOMPARE(editor->DBCombo2->currentText(), QStringLiteral("Studio Desk"));
    QCOMPARE(editor->DBCombo6->currentText(), QStringLiteral("Studio Desk"));
    QCOMPARE(editor->DBCombo1->currentText(), QStringLiteral("2"));
}

void ConfigureInterfacesTest::linesMoveToAndFromThePortsUpToTheCapacity()
{
    LinehubHarness harness;
    SeedConfig config = simpleConfig(91);
    config.lineCount = 12;
    config.pods[0].portLines = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    config.studios[0].ports = {1, 2, 3};
    Configure *editor = startAndOpen(harness, config);
    QCOMPARE(texts(editor->AvailableLinesList),
             QStringList({"10   Line 10", "11   Line 11", "12   Line 12"}));

    // Nine lines on a 10-port Pod: only the first selected line fits.
    select(editor->AvailableLinesList, {"10   Line 10", "11   Line 11", "12   Line 12"});
    click(editor->LinesTo);
    QCOMPARE(editor->PodLinesList->count(), 10);
    // An entry keeps its text when it moves between the lists.
    QCOMPARE(editor->PodLinesList->item(9)->text(), QStringLiteral("10   Line 10"));
    QCOMPARE(texts(editor->AvailableLinesList), QStringList({"11   Line 11", "12   Line 12"}));
    QCOMPARE(editor->AvailableLinesList->selectedItems().size(), 2);
    QCOMPARE(podPorts(harness, 0), padded({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 30));
    // The studio panel shows the same Pod and offers the new port at once.
    QVERIFY(texts(editor->StudioAvailableList).contains(QStringLiteral("INT Line 10  (10)")));

    // A full Pod takes nothing and says nothing.
    const int asked = harness.prompter().questions().size();
    click(editor->LinesTo);
    QCOMPARE(harness.prompter().questions().size(), asked);
    QCOMPARE(editor->PodLinesList->count(), 10);

    // ">>" takes line 2 off: the ports below move up, the studio loses what is gone.
    editor->PodLinesList->setCurrentRow(1);
    click(editor->LinesFrom);
    QCOMPARE(podPorts(harness, 0), padded({1, 3, 4, 5, 6, 7, 8, 9, 10}, 30));
    QCOMPARE(editor->AvailableLinesList->item(0)->text(), QStringLiteral("2   Line 2"));
    QCOMPARE(studioLines(harness, 0), padded({1, 2, 3}, 20));
    QCOMPARE(texts(editor->StudioLineList),
             QStringList({"INT Line 1  (1)", "INT Line 2  (3)", "INT Line 3  (4)"}));
}

void ConfigureInterfacesTest::staleAndGappedPortsAreShownCompact()
{
    LinehubHarness harness;
    SeedConfig config = simpleConfig(91);
    config.pods[0].portLines = {3, 0, 7, 0, 44};
    config.studios[0].ports = {1};
    Configure *editor = startAndOpen(harness, config);
    // Port 5 names a line that does not exist: it is emptied as soon as the Pod is shown.
    QCOMPARE(texts(editor->PodLinesList), QStringList({"3  Line 3", "7  Line 7"}));
    QCOMPARE(podPorts(harness, 0), padded({3, 0, 7}, 30));
    // A plain click in the port list stores the list as it is shown.
    mouseOnEntry(editor->PodLinesList, QEvent::MouseButtonPress, 0, Qt::LeftButton, Qt::LeftButton);
    mouseOnEntry(editor->PodLinesList, QEvent::MouseButtonRelease, 0, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(podPorts(harness, 0), padded({3, 7}, 30));
}

void ConfigureInterfacesTest::draggingReordersThePorts_data()
{
    QTest::addColumn<QList<int>>("path");
    QTest::addColumn<QList<int>>("ports");
    QTest::newRow("one entry at a time") << QList<int>{1, 2, 3} << QList<int>{2, 3, 4, 1};
    QTest::newRow("one jump") << QList<int>{3} << QList<int>{4, 2, 3, 1};
}

void ConfigureInterfacesTest::draggingReordersThePorts()
{
    QFETCH(QList<int>, path);
    QFETCH(QList<int>, ports);
    LinehubHarness harness;
    SeedConfig config = simpleConfig(91);
    config.pods[0].portLines = {1, 2, 3, 4};
    config.studios[0].ports = {1};
    Configure *editor = startAndOpen(harness, config);

    QListWidget *list = editor->PodLinesList;
    mouseOnEntry(list, QEvent::MouseButtonPress, 0, Qt::LeftButton, Qt::LeftButton);
    for (int row : path)
        mouseOnEntry(list, QEvent::MouseMove, row, Qt::NoButton, Qt::LeftButton);
    mouseOnEntry(list, QEvent::MouseButtonRelease, path.last(), Qt::LeftButton, Qt::NoButton);

    QStringList shown;
    for (int line : ports)
        shown << QStringLiteral("%1  Line %1").arg(line);
    QCOMPARE(texts(list), shown);
    QCOMPARE(podPorts(harness, 0), padded(ports, 30));
}

void ConfigureInterfacesTest::anotherTypeEmptiesThePorts()
{
    LinehubHarness harness;
    SeedConfig config = simpleConfig(91);
    config.pods[0].portLines = {1, 2, 3, 4};
    config.studios[0].ports = {1, 2};
    Configure *editor = startAndOpen(harness, config);

    // The type the Pod has already changes nothing.
    choose(editor->DBCombo7, QStringLiteral("POD - Port Operating Device"));
    QCOMPARE(podPorts(harness, 0), padded({1, 2, 3, 4}, 30));

    choose(editor->DBCombo7, QStringLiteral("K7 Module"));
    QCOMPARE(intColumn(harness, "Pods", "Pod Type"), QList<int>({2}));
    QCOMPARE(podPorts(harness, 0), padded({}, 30));
    QCOMPARE(editor->PodLinesList->count(), 0);
    QCOMPARE(editor->AvailableLinesList->count(), 10);
    // The studio on that Pod is redrawn: its lines are gone with the ports.
    QCOMPARE(studioLines(harness, 0), padded({}, 20));
    QCOMPARE(editor->StudioLineList->count(), 0);
    QVERIFY(!editor->MitelOption[0]->isEnabled());
    QCOMPARE(intColumn(harness, "StudioDefs", "Mitel1Enabled"), QList<int>({0}));

    // A K7 Module takes up to 30 lines.
    select(editor->AvailableLinesList, texts(editor->AvailableLinesList));
    click(editor->LinesTo);
    QCOMPARE(podPorts(harness, 0), padded({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 30));
}

void ConfigureInterfacesTest::aPodOfUnknownTypeEndsTheChoiceCleanly()
{
    LinehubHarness harness;
    SeedConfig config = simpleConfig(91);
    config.pods << SeedPod{QStringLiteral("Odd Pod"), 92, 9, {3}};
    Configure *editor = startAndOpen(harness, config);

    choose(editor->DBCombo1, QStringLiteral("2"));
    QCOMPARE(editor->DBCombo2->currentText(), QStringLiteral("Odd Pod"));
    QCOMPARE(editor->DBCombo7->currentIndex(), -1);
    QCOMPARE(texts(editor->PodLinesList), QStringList({"3  Line 3"}));
    QVERIFY(!editor->SwitchingInterface);
    // The next choice of a serial port is stored.
    choose(editor->DBCombo3, QStringLiteral("17"));
    QCOMPARE(intColumn(harness, "Pods", "Comm Port"), QList<int>({91, 17}));
    // Such a Pod takes no line.
    select(editor->AvailableLinesList, {"1   Line 1"});
    click(editor->LinesTo);
    QCOMPARE(podPorts(harness, 1), padded({3}, 30));
}

void ConfigureInterfacesTest::lineNumbersOfFourDigitsAreReadWhole()
{
    LinehubHarness harness;
    SeedConfig config = simpleConfig(91);
    config.pods[0].portLines = {};
    config.studios[0].ports = {};
    harness.prompter().addAnswer(QStringLiteral("ok"));
    Configure *editor = startAndOpen(harness, config);

    // Line 1 gets the number 1000 in the grid; wired to a port it stays line 1000, not 100.
    editor->LineGridModel->setData(editor->LineGridModel->index(0, 0), 1000);
    QCOMPARE(intColumn(harness, "Lines", "Line Number").first(), 1000);
    editor->LineGrid_LostFocus();
    select(editor->AvailableLinesList, {"1000   Line 1", "10   Line 10"});
    click(editor->LinesTo);
    QCOMPARE(podPorts(harness, 0), padded({1000, 10}, 30));
    QCOMPARE(texts(editor->PodLinesList), QStringList({"1000   Line 1", "10   Line 10"}));
    QVERIFY(!texts(editor->AvailableLinesList).contains(QStringLiteral("1000   Line 1")));
}

QTEST_MAIN(ConfigureInterfacesTest)
#include "tst_configure_interfaces.moc"
