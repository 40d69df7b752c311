// The administrator-password gate in front of the editors, the warning before configuring
// with consoles registered, the hybrid re-initialisation window, and the security store's
// upkeep at start-up and after an apply, on a running Linehub window.
#include "tests/support/linehubharness.h"
#include "tests/support/podsimprocess.h"
#include "tests/support/seedconfig.h"
#include "tests/support/sqlitetoollock.h"

#include "server/admin/configure.h"
#include "server/admin/forms.h"
#include "server/admin/userdata.h"
#include "server/engine/admingate.h"
#include "server/engine/initializehybrid.h"
#include "server/engine/linehub.h"
#include "server/engine/model.h"
#include "server/service/clientcallback.h"
#include "server/service/securitystore.h"

#include "platform/database.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>

#include <memory>

namespace {

// Answers like the scripted prompter and notes whether each input box hid what was typed.
class EchoRecordingPrompter : public ScriptedPrompter {
public:
    using ScriptedPrompter::ScriptedPrompter;
    // One entry for each input box in the order shown. Message boxes leave none, so a gate that
    // asks once and then refuses still gives a list of one.
    QList<bool> passwordEchoes;

protected:
    std::optional<QString> showInput(QWidget *parent, const QString &prompt, const QString &title,
                                     const QString &defaultText, bool passwordEcho) override
    {
        // Noted before the scripted answer is looked up, so a cancelled box leaves its entry too.
        passwordEchoes << passwordEcho;
        return ScriptedPrompter::showInput(parent, prompt, title, defaultText, passwordEcho);
    }
};

// A console that ignores whatever it is sent. The tests need it only as an entry in a studio's
// Client_Collection, where consoles are counted.
class SilentConsole : public ClientCallback {
public:
    void ReturnCallerData(const QByteArray &, qint16, qint16) override {}
    void ReturnCommand(const QByteArray &, qint16) override {}
    void ReturnMessageData(const QByteArray &, qint16, qint32, qint32) override {}
    void ReturnNextCall(qint16, qint16) override {}
};

const QString PasswordQuestion =
    QStringLiteral("Please enter the administrative account password!");

// Keeps the texts in the order they were asked and drops kind and title. Comparing the whole list
// therefore also catches a question too many, one missing, or two in the wrong order.
QStringList texts(const ScriptedPrompter &prompter)
{
    QStringList result;
    for (const PromptQuestion &question : prompter.questions())
        result << question.text;
    return result;
}

QStringList rightsTableNames(const QString &securityPath)
{
    Database db = Database::open(securityPath);
    // The table's name is the digit 1, so it has to be quoted to be read as an identifier. Sorting
    // by rowid gives the rows a fixed order, which the callers' expected lists rely on.
    QSqlQuery query = db.exec(QStringLiteral("SELECT StudioName FROM \"1\" ORDER BY rowid"));
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    return names;
}

} // namespace

// Each test builds its own harness and writes StudioConfig.mdb before starting Linehub, because
// the studios and Pods are taken from that table at start-up. A function ending in _data supplies
// the rows for the test of the same name.
class GateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startAndApplyKeepTheStoreInStep();
    void gateGuardsTheEditors_data();
    void gateGuardsTheEditors();
    void configuringWithConsolesRegisteredAsksFirst_data();
    void configuringWithConsolesRegisteredAsksFirst();
    void socketNumberIsGated();
    void accountsThatCannotBeReadAreNoWrongPassword_data();
    void accountsThatCannotBeReadAreNoWrongPassword();
    void reinitializeWindowListsPodsAndPicksByName();
    void reinitializeReopensTheChosenPod();
};

void GateTest::startAndApplyKeepTheStoreInStep()
{
    LinehubHarness harness;
    writeSeedConfig(harness.path("StudioConfig.mdb"), simpleConfig(91));
    harness.start();
    // The store holds one row that belongs to no studio, followed by one for the seeded studio.
    // The same two must still lead the list after the apply below.
    QCOMPARE(rightsTableNames(harness.path("Security.mdb")),
             QStringList({"None-Default", "Studio A"}));

    {
        // A second studio on lines 1 and 2 of the same Pod.
        Database config = Database::open(harness.path("StudioConfig.mdb"));
        QString fields = QStringLiteral("\"Studio Number\", \"Studio ID\", PodNum, "
                                        "Kappa1Enabled, Kappa2Enabled, Mitel1Enabled, "
                                        "Mitel2Enabled");
        // These seven values follow the order of the seven columns named above. The loop then adds
        // a column and its value together, so the two lists stay in step; 7 + 20 gives 27 columns
        // and 27 placeholders.
        QVariantList values{2, QStringLiteral("Studio B"), 1, true, true, true, true};
        for (int j = 1; j <= 20; ++j) {
            fields += QStringLiteral(", LineEnabled%1").arg(j);
            // LineEnabled1 gets 1, LineEnabled2 gets 2, and LineEnabled3 to LineEnabled20 get 0.
            values << (j <= 2 ? j : 0);
        }
        config.exec(QStringLiteral("INSERT INTO StudioDefs (%1) VALUES (%2)")
                        .arg(fields, QStringList(values.size(), QStringLiteral("?")).join(u',')),
                    values);
    }
    // Calling the button's handler directly applies the changed table without passing the password
    // gate, so no prompter is set up in this test.
    Forms::configure()->ExitButton_Click();
    QCOMPARE(Model().StudioCollection.size(), 2);
    QCOMPARE(rightsTableNames(harness.path("Security.mdb")),
             QStringList({"None-Default", "Studio A", "Studio B"}));
}

void GateTest::gateGuardsTheEditors_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("opens");
    QTest::newRow("configure, right password") << "configure"
                                               << "text:Robin" << true;
    // Differs from the right password only in the case of its first letter, so a comparison that
    // ignores case would fail this row.
    QTest::newRow("configure, wrong password") << "configure"
                                               << "text:robin" << false;
    // A cancelled box is expected to end like a wrong password: the test derives its questions
    // from the opens column alone, so the refusal message must follow here as well.
    QTest::newRow("configure, cancelled") << "configure"
                                          << "cancel" << false;
    QTest::newRow("edit users, right password") << "edit users"
                                                << "text:Robin" << true;
    // The right password with one blank after it. Trimming the input before comparing it would
    // open the editor and fail this row.
    QTest::newRow("edit users, wrong password") << "edit users"
                                                << "text:Robin " << false;
    QTest::newRow("modify user rights, right password") << "modify rights"
                                                        << "text:Robin" << true;
    QTest::newRow("modify user rights, wrong password") << "modify rights"
                                                        << "text:" << false;
}

void GateTest::gateGuardsTheEditors()
{
    QFETCH(QString, command);
    QFETCH(QString, answer);
    QFETCH(bool, opens);
    LinehubHarness harness;
    writeSeedConfig(harness.path("StudioConfig.mdb"), simpleConfig(91));
    Linehub &w = harness.start();
    // Both lookups return null while the editor is not loaded. Checking that first proves that an
    // editor found after the click was loaded by the click.
    QVERIFY(!Forms::configureIfLoaded());
    QVERIFY(!Forms::userDataIfLoaded());

    EchoRecordingPrompter prompter({answer});
    // Declared after the prompter and so destroyed before it, which keeps the installed prompter
    // alive for as long as it can be asked. It must be in place before the click, as the questions
    // are asked during it.
    ScopedPrompter scope(&prompter);
    QWidget *editor = nullptr;
    if (command == "configure") {
        w.Command1->click();
        editor = Forms::configureIfLoaded();
    } else if (command == "edit users") {
        w.Command2->click();
        editor = Forms::userDataIfLoaded();
    } else {
        w.ChangePassword->trigger();
        // Changing rights opens the same window as editing users, so both commands are checked
        // through the same lookup.
        editor = Forms::userDataIfLoaded();
    }

    QStringList expected{PasswordQuestion};
    if (!opens)
        expected << QStringLiteral("Password incorrect!");
    QCOMPARE(texts(prompter), expected);
    QCOMPARE(prompter.questions().first().kind, PromptKind::Input);
    QCOMPARE(prompter.questions().first().title, QCoreApplication::applicationName());
    QCOMPARE(prompter.passwordEchoes, QList<bool>{true});
    QCOMPARE(editor != nullptr, opens);
    if (opens)
        QVERIFY(editor->isVisible());
}

void GateTest::configuringWithConsolesRegisteredAsksFirst_data()
{
    QTest::addColumn<int>("consoles");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<bool>("opens");
    const QString warning = QStringLiteral(
        "There are 3 connections to this server! \r\n"
        "Configuring at this time could cause disconnection or unpredictable results in these "
        "clients! \r\nDo you wish to continue?");
    QTest::newRow("none registered")
        << 0 << QStringList{"text:Robin"} << QStringList{PasswordQuestion} << true;
    // The warning comes before the password question, so the answers are scripted in that order.
    QTest::newRow("three registered, go on")
        << 3 << QStringList{"yes", "text:Robin"} << QStringList{warning, PasswordQuestion} << true;
    // Refusing the warning ends the command at once: the password is never asked for, and the list
    // of questions stops at one.
    QTest::newRow("three registered, stop")
        << 3 << QStringList{"no"} << QStringList{warning} << false;
}

void GateTest::configuringWithConsolesRegisteredAsksFirst()
{
    QFETCH(int, consoles);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, questions);
    QFETCH(bool, opens);
    LinehubHarness harness;
    SeedConfig config = simpleConfig(91);
    config.studios.append({QStringLiteral("Studio B"), 1, {1, 2}});
    writeSeedConfig(harness.path("StudioConfig.mdb"), config);
    Linehub &w = harness.start();
    // The loop below needs two studios because it picks them with i % 2. Three consoles go to
    // studios 0, 1 and 0, so a count taken from one group would say 2 or 1 where the warning must
    // say 3.
    QCOMPARE(Model().StudioCollection.size(), 2);
    // Consoles in both studio groups count.
    for (int i = 0; i < consoles; ++i)
        Model().StudioCollection.at(i % 2)->Client_Collection.append(
            std::make_shared<SilentConsole>());

    ScriptedPrompter prompter(answers);
    ScopedPrompter scope(&prompter);
    w.Command1->click();
    QCOMPARE(texts(prompter), questions);
    QCOMPARE(Forms::configureIfLoaded() != nullptr, opens);
}

void GateTest::socketNumberIsGated()
{
    LinehubHarness harness;
    writeSeedConfig(harness.path("StudioConfig.mdb"), simpleConfig(91));
    Linehub &w = harness.start();
    AdminGate *gate = AdminGate::of(&w);
    QVERIFY(gate);
    int opened = 0;
    // Replaces what the gate runs once the password is accepted, so the test counts the calls
    // instead of opening anything.
    gate->socketNumberCommand = [&opened] { ++opened; };

    // The first trigger uses up two answers, the wrong password and the button of the refusal
    // message. The third answer is left for the second trigger, which shows that one refusal does
    // not block the next attempt.
    ScriptedPrompter prompter({"text:Sparrow", "ok", "text:Robin"});
    ScopedPrompter scope(&prompter);
    w.TSOCKNUM->trigger();
    QCOMPARE(opened, 0);
    w.TSOCKNUM->trigger();
    QCOMPARE(opened, 1);
    QCOMPARE(texts(prompter),
             QStringList({PasswordQuestion, "Password incorrect!", PasswordQuestion}));
}

void GateTest::reinitializeWindowListsPodsAndPicksByName()
{
    LinehubHarness harness;
    SeedConfig config = simpleConfig(91);
    config.pods.append({QStringLiteral("South"), 92, 1, {}});
    // Shares its name with the first Pod on purpose: the list then holds the same text at index 0
    // and index 2, and the lookup by name has to choose between them.
    config.pods.append({QStringLiteral("Pod One"), 93, 1, {}});
    writeSeedConfig(harness.path("StudioConfig.mdb"), config);
    Linehub &w = harness.start();
    QVERIFY(!Forms::configureIfLoaded());

    w.ReinitializeHybrid->trigger();
    AdminGate *gate = AdminGate::of(&w);
    // A guarded pointer, because the window is destroyed later in this test. It turns null at that
    // moment, which is what the wait near the end looks for.
    QPointer<InitializeHybrid> window = gate->initializeHybrid();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Initialize"));
    QCOMPARE(window->Initialize->text(), QStringLiteral("&Initialize"));
    QCOMPARE(window->InitializeExit->text(), QStringLiteral("E&xit"));
    QStringList items;
    for (int i = 0; i < window->DBCombo1->count(); ++i)
        items << window->DBCombo1->itemText(i);
    QCOMPARE(items, QStringList({"Pod One", "South", "Pod One"}));
    QCOMPARE(window->DBCombo1->currentText(), QStringLiteral("Pod One"));
    // Reading the configuration loads the editor, hidden.
    QVERIFY(Forms::configureIfLoaded());
    QVERIFY(!Forms::configureIfLoaded()->isVisible());

    // The last Pod of that name; blanks around the text do not count; an unknown name is the
    // first Pod.
    QCOMPARE(window->chosenPodIndex(), 2);
    // Setting the edit text leaves the box's current index where it was, so the indexes 1 and 0
    // expected here can only come from looking up the typed text.
    window->DBCombo1->setEditText(QStringLiteral("  South "));
    QCOMPARE(window->chosenPodIndex(), 1);
    window->DBCombo1->setEditText(QStringLiteral("Nowhere"));
    QCOMPARE(window->chosenPodIndex(), 0);

    // Showing it again brings back the same window.
    w.ReinitializeHybrid->trigger();
    QCOMPARE(gate->initializeHybrid(), window.data());

    window->InitializeExit->click();
    // The window need not be gone when the click returns, so the check runs the event loop until
    // the guarded pointer is null. After that the gate must not hand out the old window either.
    QTRY_VERIFY_WITH_TIMEOUT(!window, 5000);
    QVERIFY(!gate->initializeHybrid());
}

void GateTest::reinitializeReopensTheChosenPod()
{
    PodsimProcess pod;
    const QString device = pod.start();
    QVERIFY(!device.isEmpty());
    // Links port 94 of the seeded configuration to the simulator's device. It has to be set before
    // Linehub starts, since the port is opened during start-up.
    qputenv("COM94", device.toLocal8Bit());
    LinehubHarness harness;
    writeSeedConfig(harness.path("StudioConfig.mdb"), simpleConfig(94));
    Linehub &w = harness.start({QStringLiteral("D")});
    QVERIFY(pod.waitForReceived("M"));
    QCOMPARE(w.Grid1->item(1, 4)->text(), QStringLiteral("Yes"));
    // Start-up has already sent one M and written to the log window. Both are emptied so that what
    // is found after the click comes from the re-initialisation.
    pod.clearReceived();
    w.Text1->clear();

    w.ReinitializeHybrid->trigger();
    InitializeHybrid *window = AdminGate::of(&w)->initializeHybrid();
    QVERIFY(window);
    window->Initialize->click();
    QVERIFY(pod.waitForReceived("M"));
    QCOMPARE(w.Grid1->item(1, 4)->text(), QStringLiteral("Yes"));
    QVERIFY2(w.Text1->toPlainText().contains("Init Hybrid on Serial port COM 94"),
             qPrintable(w.Text1->toPlainText()));

    // Pod 99, added to the table since the last apply, has no port to re-open.
    {
        Database config = Database::open(harness.path("StudioConfig.mdb"));
        config.exec(QStringLiteral("INSERT INTO Pods (\"Pod Number\", \"Pod ID\", \"Comm Port\", "
                                   "\"Pod Type\") VALUES (99, 'Late', 95, 1)"));
    }
    window->DBCombo1->setEditText(QStringLiteral("Late"));
    window->Initialize->click();
    QFile debugLog(harness.path("LHDebug.txt"));
    QVERIFY(debugLog.open(QIODevice::ReadOnly));
    const QByteArray logged = debugLog.readAll();
    QVERIFY2(logged.contains("InitializeHybrid_Initialize_Click Error - "),
             logged.right(1500).constData());
    // This one M is from the first click. Had the unopened Pod fallen back to the first Pod, as an
    // unknown name does, the simulator would have received a second.
    QCOMPARE(pod.receivedCount("M"), 1);
    // The environment belongs to the whole process, so the setting would otherwise reach the tests
    // that run after this one.
    qunsetenv("COM94");
}

// Security.mdb held by another program, or a text file in its place: the gate does not call the
// right password wrong, it names the file, says why and what to do; "now" only for the lock.
void GateTest::accountsThatCannotBeReadAreNoWrongPassword_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("told");
    QTest::newRow("held by another program")
        << true
        << QStringLiteral("The accounts in %1 cannot be read now: another program holds it "
                          "locked. Close the program that holds it, then try again.");
    QTest::newRow("a text file in its place")
        << false
        << QStringLiteral("The accounts in %1 cannot be read: it holds text, not a database. "
                          "Put the right file back in its place, then try again.");
}

void GateTest::accountsThatCannotBeReadAreNoWrongPassword()
{
    QFETCH(bool, locked);
    QFETCH(QString, told);
    LinehubHarness harness;
    writeSeedConfig(harness.path("StudioConfig.mdb"), simpleConfig(91));
    Linehub &w = harness.start();
    const QString store = harness.path(QStringLiteral("Security.mdb"));
    // Declared outside the branch so that the lock lasts until the test ends and is still held
    // during the click. It is taken only after start-up, which needs the store itself.
    std::unique_ptr<SqliteToolLock> lock;
    if (locked) {
        lock = std::make_unique<SqliteToolLock>(store);
        QVERIFY(lock->held());
    } else {
        QVERIFY(QFile::rename(store, harness.path(QStringLiteral("aside.mdb"))));
        // Closed at the end of this branch, which writes the text out to disk before the gate
        // reads the file.
        QFile text(store);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("Administrator: Robin\n");
    }
    // The password is the right one, so the refusal can only come from the state of the store. The
    // second answer dismisses the message.
    ScriptedPrompter prompter({"text:Robin", "ok"});
    ScopedPrompter scope(&prompter);
    w.Command2->click();
    QCOMPARE(texts(prompter), QStringList({PasswordQuestion, told.arg(store)}));
    QVERIFY(!Forms::userDataIfLoaded());
}

QTEST_MAIN(GateTest)
#include "tst_gate.moc"
