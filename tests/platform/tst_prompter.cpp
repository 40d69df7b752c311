/*
 * Tests the two ways in which the program's questions get answers: from a prepared script and
 * through real Qt dialogs. The scripted tests hand answer strings to a ScriptedPrompter, then
 * compare the results, the recorded questions, the count of defaulted answers and the log file.
 * The dialog tests must call whenModal before the prompter, because the prompter call blocks until
 * a timer callback answers from inside the dialog's event loop. The application name, set once at
 * the start, is the title expected wherever a question gives none.
 */
#include "platform/dialogprompter.h"
#include "platform/scriptedprompter.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

// Runs `act` on the modal dialog of type T once it is up.
template <typename T> void whenModal(std::function<void(T *)> act)
{
    // The timer lives on the heap because it has to outlast this function: it first fires in the
    // event loop of the dialog that the caller opens afterwards.
    auto *poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        // No modal widget yet, or one of another type, gives null here, and the timer simply tries
        // again 20 ms later.
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            // Stopping before act runs keeps a later tick from acting on the same dialog twice.
            // The timer is deleted later, not at once, because its own signal is still being
            // handled.
            poll->stop();
            poll->deleteLater();
            act(dialog);
        }
    });
    poll->start();
}

// Gives the lines of a file without their line feeds. One final line feed is removed first, so
// "a\nb\n" gives two entries and not a third, empty one. A file that cannot be opened gives an
// empty list.
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

// What `act` writes to the error output.
QByteArray errorOutputOf(const std::function<void()> &act)
{
    // The capture works on the file descriptor, so it catches whatever reaches descriptor 2,
    // whether it was written through stdio or directly.
    QTemporaryFile capture;
    if (!capture.open())
        return "cannot capture";
    // Text buffered before this point belongs to the real error output, so it is pushed out before
    // the descriptor is redirected.
    std::fflush(stderr);
    // This copy keeps the real error output reachable while descriptor 2 points to the temporary
    // file; without it there would be nothing to restore.
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(capture.handle(), STDERR_FILENO);
    act();
    // What act left in the buffer must be written while the descriptor still points to the
    // temporary file, or it would be missing from the result.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    // The duplicated descriptor shares its file offset with the temporary file, so the writes have
    // moved it to the end and reading has to go back to the start.
    capture.seek(0);
    return capture.readAll();
}

} // namespace

class TestPrompter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test recognises this slot by its name and runs it once before the tests.
    void initTestCase();

    void scriptedAnswers_data();
    void scriptedAnswers();
    void questionsAreRecordedWithTheProgramNameAsDefaultTitle();
    void runningOutCancels();
    void environmentScriptAndLog();
    void environmentWithoutVariablesIsOff();
    void installedPrompterIsInForce();

    void messageBoxShowsPlainTextUnderTheProgramName();
    void unseenBoxesGoToTheErrorOutput_data();
    void unseenBoxesGoToTheErrorOutput();
    void inputBoxGivesTheTypedTextOrCancel();

    void scriptedFileDialogActsOnItsRequest_data();
    void scriptedFileDialogActsOnItsRequest();
    void fileDialogTakesTheRequest();
};

void TestPrompter::initTestCase()
{
    // Questions without a title are expected to carry this name, both in the scripted records and
    // on the real message box.
    QCoreApplication::setApplicationName(QStringLiteral("Linehub"));
}

void TestPrompter::scriptedAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected"); // "<none>" for Cancel
    // The expected defaultedCount(): 1 where the answer does not suit the kind of question.
    QTest::addColumn<int>("defaulted");

    // The kinds pass through the table as int and are cast back in the test.
    const int yesNo = int(PromptKind::YesNo), input = int(PromptKind::Input),
              open = int(PromptKind::OpenFile), font = int(PromptKind::Font);
    QTest::newRow("yes") << "yes" << yesNo << "true" << 0;
    QTest::newRow("no") << "no" << yesNo << "false" << 0;
    QTest::newRow("cancel to a question") << "cancel" << yesNo << "false" << 0;
    // A text answer does not suit a yes/no question, even when the text is "yes": the result is
    // false, and the answer counts as defaulted.
    QTest::newRow("text to a question") << "text:yes" << yesNo << "false" << 1;
    QTest::newRow("typed text") << "text:2002" << input << "2002" << 0;
    QTest::newRow("typed text keeps blanks") << "text:  a b " << input << "  a b " << 0;
    // Nothing after the colon is still an answer, the empty string, and differs from Cancel, which
    // gives no value at all.
    QTest::newRow("typed nothing") << "text:" << input << "" << 0;
    QTest::newRow("ok takes the proposal") << "ok" << input << "2001" << 0;
    QTest::newRow("cancelled input") << "cancel" << input << "<none>" << 0;
    // An unsuitable answer to an input box falls back to the proposed 2001, not to Cancel. This
    // differs from a script that has run out.
    QTest::newRow("yes to an input box") << "yes" << input << "2001" << 1;
    QTest::newRow("file chosen") << "text:/tmp/NoName.TXT" << open << "/tmp/NoName.TXT" << 0;
    QTest::newRow("file cancelled") << "cancel" << open << "<none>" << 0;
    // Only the family and the point size, the first two fields, are compared.
    QTest::newRow("font chosen") << "font:DejaVu Sans,14,-1,5,700,0,0,0,0,0,0,0,0,0,0,1" << font
                                 << "DejaVu Sans 14" << 0;
    QTest::newRow("font kept") << "ok" << font << "Serif 9" << 0;
    QTest::newRow("font cancelled") << "cancel" << font << "<none>" << 0;
}

void TestPrompter::scriptedAnswers()
{
    QFETCH(QString, answer);
    QFETCH(int, kind);
    QFETCH(QString, expected);
    QFETCH(int, defaulted);

    // The script holds exactly one answer, so the final check for no pending answers shows that
    // even an unsuitable answer is used up.
    ScriptedPrompter prompter({answer});
    QString got;
    switch (PromptKind(kind)) {
    case PromptKind::YesNo:
        got = prompter.askYesNo(nullptr, QStringLiteral("Sure?")) ? "true" : "false";
        break;
    case PromptKind::Input:
        got = prompter.input(nullptr, QStringLiteral("Port?"), {}, QStringLiteral("2001"))
                  .value_or(QStringLiteral("<none>"));
        break;
    case PromptKind::OpenFile:
        got = prompter.openFileName(nullptr, QStringLiteral("Open")).value_or("<none>");
        break;
    case PromptKind::Font: {
        // This font is the proposal that an "ok" gives back, hence "Serif 9" in the table.
        const auto font = prompter.font(nullptr, QFont(QStringLiteral("Serif"), 9));
        got = font ? QStringLiteral("%1 %2").arg(font->family()).arg(font->pointSize())
                   : QStringLiteral("<none>");
        break;
    }
    default:
        // QFAIL leaves the test at once, so a row with a kind not handled here cannot go on to
        // compare an empty string.
        QFAIL("kind not in the table");
    }
    QCOMPARE(got, expected);
    QCOMPARE(prompter.defaultedCount(), defaulted);
    QCOMPARE(prompter.pendingAnswers(), 0);
}

void TestPrompter::questionsAreRecordedWithTheProgramNameAsDefaultTitle()
{
    // A message takes an answer from the script like any question: "ok" goes to the message,
    // "text:9" to the input box and "yes" to the last question.
    ScriptedPrompter prompter({"ok", "text:9", "yes"});
    prompter.message(nullptr, QStringLiteral("Each Studio Group must have at least one line."));
    prompter.input(nullptr, QStringLiteral("How many?"), QStringLiteral("Setup"),
                   QStringLiteral("10"));
    prompter.askYesNo(nullptr, QStringLiteral("Continue?"));

    const QList<PromptQuestion> &asked = prompter.questions();
    // A failed comparison returns from the test, so the indexing below is reached only when all
    // three entries exist.
    QCOMPARE(asked.size(), 3);
    QCOMPARE(asked[0].kind, PromptKind::Message);
    QCOMPARE(asked[0].title, QStringLiteral("Linehub"));
    QCOMPARE(asked[0].text, QStringLiteral("Each Studio Group must have at least one line."));
    QCOMPARE(asked[1].kind, PromptKind::Input);
    QCOMPARE(asked[1].title, QStringLiteral("Setup"));
    QCOMPARE(asked[1].defaultText, QStringLiteral("10"));
    QCOMPARE(asked[2].kind, PromptKind::YesNo);
    QCOMPARE(asked[2].title, QStringLiteral("Linehub"));
}

void TestPrompter::runningOutCancels()
{
    // A program that asks again after an answer it cannot use (a port in use, an empty
    // name) is not kept asking by a script that has nothing left to say.
    ScriptedPrompter prompter;
    QCOMPARE(prompter.askYesNo(nullptr, QStringLiteral("Sure?")), false);
    // With no answer left, the proposed 2001 is not taken either; the result is no value, as after
    // Cancel.
    QCOMPARE(prompter.input(nullptr, QStringLiteral("Port?"), {}, QStringLiteral("2001")),
             std::nullopt);
    QVERIFY(!prompter.saveFileName(nullptr));
    QVERIFY(!prompter.font(nullptr, QFont()));
    prompter.message(nullptr, QStringLiteral("Done"));
    // Each of the five calls counts as defaulted, the message included, and each is still
    // recorded.
    QCOMPARE(prompter.defaultedCount(), 5);
    QCOMPARE(prompter.questions().size(), 5);
}

void TestPrompter::environmentScriptAndLog()
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("answers.txt"));
    const QString logPath = dir.filePath(QStringLiteral("asked.log"));
    {
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The lines end partly in CR LF and partly in LF, and neither may end up in an answer. The
        // # line and the empty line are not answers, so three of the five lines remain.
        file.write("# the port question, then the name\r\n"
                   "text:2002\r\n"
                   "\r\n"
                   "text:Main Pod\n"
                   "no\n");
    }
    qputenv("LH_PROMPT_SCRIPT", script.toLocal8Bit());
    qputenv("LH_PROMPT_LOG", logPath.toLocal8Bit());
    const std::unique_ptr<ScriptedPrompter> prompter = ScriptedPrompter::fromEnvironment();
    // The variables are needed only while the prompter is created. Removing them here keeps them
    // away from later tests, and the checks below show that the script and the log still work.
    qunsetenv("LH_PROMPT_SCRIPT");
    qunsetenv("LH_PROMPT_LOG");
    QVERIFY(prompter);
    QCOMPARE(prompter->pendingAnswers(), 3);

    const QString portQuestion =
        QStringLiteral("The Current Socket Port 2001 is in use.  Please choose another socket.");
    QCOMPARE(prompter->input(nullptr, portQuestion, {}, QStringLiteral("2001")),
             std::optional<QString>(QStringLiteral("2002")));
    // Every question is in the file as soon as it is asked.
    QCOMPARE(readLines(logPath), QStringList{QStringLiteral("input\t") + portQuestion});

    QCOMPARE(prompter->input(nullptr, QStringLiteral("Enter a unique name for Interface 1")),
             std::optional<QString>(QStringLiteral("Main Pod")));
    // A line break or tab written as it is would split the log entry or look like its separator,
    // so the log is expected to show them as backslash escapes.
    const QString twoLines =
        QStringLiteral("There are 2 connections! \r\nDo you wish\tto continue?");
    // This uses up the last answer, "no".
    QCOMPARE(prompter->askYesNo(nullptr, twoLines), false);
    // The script is now empty: the proposal is ignored, and the log gets an "exhausted" line after
    // the line for the question itself.
    QCOMPARE(prompter->input(nullptr, QStringLiteral("How many?"), {}, QStringLiteral("c:\\x")),
             std::nullopt);

    // An entry is the kind, a tab and the text. Proposed values are not logged: neither 2001 nor
    // c:\x appears.
    QCOMPARE(readLines(logPath),
             (QStringList{QStringLiteral("input\t") + portQuestion,
                          QStringLiteral("input\tEnter a unique name for Interface 1"),
                          QStringLiteral("yesno\tThere are 2 connections! \\r\\nDo you wish\\tto "
                                         "continue?"),
                          QStringLiteral("input\tHow many?"), QStringLiteral("exhausted\tinput")}));
    // Entry 2 is the question with the line break; logLine gives the same text as the file,
    // without the line feed at its end.
    QCOMPARE(ScriptedPrompter::logLine(PromptKind::YesNo, twoLines), readLines(logPath).at(2));
}

void TestPrompter::environmentWithoutVariablesIsOff()
{
    // The test may have been started with these variables set, so they are cleared before their
    // absence is checked.
    qunsetenv("LH_PROMPT_SCRIPT");
    qunsetenv("LH_PROMPT_LOG");
    QVERIFY(!ScriptedPrompter::fromEnvironment());

    // A log alone is a script without answers: every box ends as Cancel, none is shown.
    QTemporaryDir dir;
    qputenv("LH_PROMPT_LOG", dir.filePath(QStringLiteral("asked.log")).toLocal8Bit());
    const auto prompter = ScriptedPrompter::fromEnvironment();
    qunsetenv("LH_PROMPT_LOG");
    QVERIFY(prompter);
    QCOMPARE(prompter->askYesNo(nullptr, QStringLiteral("Sure?")), false);
    QCOMPARE(readLines(dir.filePath(QStringLiteral("asked.log"))),
             (QStringList{"yesno\tSure?", "exhausted\tyesno"}));
}

void TestPrompter::installedPrompterIsInForce()
{
    // Declared outside the inner block so that it outlives its installation and its address can
    // still be compared afterwards.
    ScriptedPrompter scripted({"yes"});
    {
        ScopedPrompter scope(&scripted);
        QCOMPARE(&Prompter::instance(), &scripted);
        QVERIFY(Prompter::instance().askYesNo(nullptr, QStringLiteral("Sure?")));
    }
    // Leaving the block ends the installation, so another prompter is in force again.
    QVERIFY(&Prompter::instance() != &scripted);
}

void TestPrompter::messageBoxShowsPlainTextUnderTheProgramName()
{
    DialogPrompter prompter;
    QString title, text;
    // Starting from a value other than the expected one makes the check fail if the callback never
    // stores the box's format.
    Qt::TextFormat format = Qt::AutoText;
    // The locals can be captured by reference because the callback runs while message() is still
    // blocking, so they are alive.
    whenModal<QMessageBox>([&](QMessageBox *box) {
        title = box->windowTitle();
        text = box->text();
        format = box->textFormat();
        box->button(QMessageBox::Ok)->click();
    });
    // The text looks like markup on purpose. With automatic detection Qt could render the tags as
    // bold type; as plain text they are shown letter by letter.
    prompter.message(nullptr, QStringLiteral("<b>Caller</b> & co"));
    QCOMPARE(title, QStringLiteral("Linehub"));
    QCOMPARE(text, QStringLiteral("<b>Caller</b> & co"));
    QCOMPARE(format, Qt::PlainText);

    bool answeredNo = true;
    whenModal<QMessageBox>([&](QMessageBox *box) { box->button(QMessageBox::Yes)->click(); });
    answeredNo = !prompter.askYesNo(nullptr, QStringLiteral("Sure?"), QStringLiteral("Quit"));
    QVERIFY(!answeredNo);
}

void TestPrompter::unseenBoxesGoToTheErrorOutput_data()
{
    // The test runs offscreen: no box can be seen.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("told"); // lines, each after the program's name
    // Whether the question is handed to the function set with setUnseenQuestionEnd. A message
    // needs no answer, so it is only written out.
    QTest::addColumn<bool>("ends");
    QTest::newRow("message") << int(PromptKind::Message) << QStringList{"Saved.", "Next line"}
                             << false;
    QTest::newRow("yes/no") << int(PromptKind::YesNo) << QStringList{"Sure?"} << true;
    QTest::newRow("input") << int(PromptKind::Input) << QStringList{"Port?"} << true;
    // A title given by the caller goes in front of the fixed text; the save row below has no title
    // and shows the fixed text alone.
    QTest::newRow("open file") << int(PromptKind::OpenFile)
                               << QStringList{"Schedule: Choose a file to open"} << true;
    QTest::newRow("save file") << int(PromptKind::SaveFile) << QStringList{"Choose a file to save"}
                               << true;
    QTest::newRow("font") << int(PromptKind::Font) << QStringList{"Choose a font"} << true;
}

void TestPrompter::unseenBoxesGoToTheErrorOutput()
{
    QFETCH(int, kind);
    QFETCH(QStringList, told);
    QFETCH(bool, ends);
    QByteArray expected;
    // Every line gets its own prefix, the file name of the running executable and not the
    // application name Linehub.
    for (const QString &line : told)
        expected += (QFileInfo(QCoreApplication::applicationFilePath()).fileName() +
                     QStringLiteral(": ") + line + u'\n')
                        .toUtf8();
    QStringList ended;
    // Setting this function is what makes the prompter write unseen boxes to the error output; the
    // end of the test shows the opposite case.
    DialogPrompter::setUnseenQuestionEnd([&ended](const QString &text) { ended << text; });
    // The function refers to the local list, so it must be removed however the test ends,
    // including an early return from a failed comparison. Being declared after the list, the guard
    // runs before the list is destroyed.
    const auto reset = qScopeGuard([] { DialogPrompter::setUnseenQuestionEnd({}); });
    // A box that was shown after all is recorded and closed, so the test never waits on it.
    bool shown = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&shown] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            shown = true;
            box->close();
        }
    });
    watch.start();

    DialogPrompter prompter;
    QVERIFY(prompter.writesToErrorOutput());
    bool cancelled = false;
    const QByteArray errors = errorOutputOf([&] {
        switch (PromptKind(kind)) {
        case PromptKind::Message:
            prompter.message(nullptr, QStringLiteral("Saved.\r\nNext line"));
            // A message returns nothing that could be checked, so it is marked here to pass the
            // common check below.
            cancelled = true;
            break;
        case PromptKind::YesNo:
            cancelled = !prompter.askYesNo(nullptr, QStringLiteral("Sure?"));
            break;
        case PromptKind::Input:
            // The proposed 2001 must not be taken as an answer when nobody could see the box.
            cancelled = !prompter.input(nullptr, QStringLiteral("Port?"), {}, "2001");
            break;
        case PromptKind::OpenFile:
            cancelled = !prompter.openFileName(nullptr, QStringLiteral("Schedule"));
            break;
        case PromptKind::SaveFile:
            cancelled = !prompter.fileName(PromptKind::SaveFile, nullptr, {});
            break;
        case PromptKind::Font:
            cancelled = !prompter.font(nullptr, QFont());
            break;
        }
    });
    QCOMPARE(errors, expected);
    QVERIFY(cancelled);
    QVERIFY(!shown);
    // A question reaches the function exactly once, a message not at all.
    QCOMPARE(ended.size(), ends ? 1 : 0);
    if (ends)
        QCOMPARE(ended.first(), told.last());

    // A program that has not said how it ends (the console) shows its boxes as before.
    DialogPrompter::setUnseenQuestionEnd({});
    QVERIFY(!prompter.writesToErrorOutput());
}

void TestPrompter::inputBoxGivesTheTypedTextOrCancel()
{
    DialogPrompter prompter;
    QString label, proposed;
    Qt::TextFormat format = Qt::AutoText;
    whenModal<QInputDialog>([&](QInputDialog *dialog) {
        label = dialog->labelText();
        proposed = dialog->textValue();
        // The format is not offered by the dialog itself, so it is read from the label inside it.
        // If no label is found, the format stays AutoText and the check below fails.
        if (auto *shown = dialog->findChild<QLabel *>())
            format = shown->textFormat();
        // The new text has to be set before accept(), which closes the dialog and lets input()
        // return it.
        dialog->setTextValue(QStringLiteral("2002"));
        dialog->accept();
    });
    QCOMPARE(prompter.input(nullptr, QStringLiteral("<i>Port</i>?"), {}, QStringLiteral("2001")),
             std::optional<QString>(QStringLiteral("2002")));
    QCOMPARE(label, QStringLiteral("<i>Port</i>?"));
    QCOMPARE(proposed, QStringLiteral("2001"));
    QCOMPARE(format, Qt::PlainText);

    // Rejecting the dialog must give no value, which is not the same as an empty text.
    whenModal<QInputDialog>([](QInputDialog *dialog) { dialog->reject(); });
    QVERIFY(!prompter.input(nullptr, QStringLiteral("Password?"), {}, {}, true));
}

void TestPrompter::scriptedFileDialogActsOnItsRequest_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("chosen");    // relative to the directory; "<none>" for Cancel
    QTest::addColumn<QStringList>("boxes"); // the dialog's own boxes, in order

    // The suffix is added only to a name that has none: "fresh" becomes "fresh.txt", while
    // "fresh.dat" in the next row stays.
    QTest::newRow("suffix added") << true << QStringList{"text:fresh"} << "fresh.txt"
                                  << QStringList{};
    QTest::newRow("suffix kept") << true << QStringList{"text:fresh.dat"} << "fresh.dat"
                                 << QStringList{};
    // The suffix is added before the check for an existing file. Typed as "old", the name becomes
    // "old.txt", which exists, so the question about replacing appears.
    QTest::newRow("replacing agreed")
        << true << QStringList{"text:old", "yes"} << "old.txt" << QStringList{"yesno"};
    // After a refusal the dialog asks for a name again and takes the third answer, instead of
    // ending as Cancel.
    QTest::newRow("replacing refused, another name")
        << true << QStringList{"text:old.txt", "no", "text:new"} << "new.txt"
        << QStringList{"yesno"};
    QTest::newRow("replacing refused, then Cancel")
        << true << QStringList{"text:old", "no", "cancel"} << "<none>" << QStringList{"yesno"};
    QTest::newRow("open an existing file")
        << false << QStringList{"text:old"} << "old.txt" << QStringList{};
    // The "ok" answers the message about the missing file; then the dialog asks again and gets the
    // existing one.
    QTest::newRow("open a missing file is refused")
        << false << QStringList{"text:gone.txt", "ok", "text:old.txt"} << "old.txt"
        << QStringList{"message"};
    // An empty name counts as Cancel here, unlike in an input box, where it is a valid empty text.
    QTest::newRow("nothing typed is no file")
        << false << QStringList{"text:"} << "<none>" << QStringList{};
}

void TestPrompter::scriptedFileDialogActsOnItsRequest()
{
    QFETCH(bool, save);
    QFETCH(QStringList, answers);
    QFETCH(QString, chosen);
    QFETCH(QStringList, boxes);
    QTemporaryDir dir;
    {
        // This empty file is the one that the rows find when they save over or open "old".
        QFile old(dir.filePath(QStringLiteral("old.txt")));
        QVERIFY(old.open(QIODevice::WriteOnly));
    }
    // Names from the table become full paths in the temporary directory, so "text:fresh" turns
    // into "text:" plus the directory and "fresh". A bare "text:" is exactly 5 characters long and
    // stays as it is, or it would name the directory itself.
    for (QString &answer : answers)
        if (answer.startsWith(QStringLiteral("text:")) && answer.size() > 5)
            answer = QStringLiteral("text:") + dir.filePath(answer.mid(5));

    FileDialogRequest request;
    request.title = save ? QStringLiteral("Save As") : QStringLiteral("Open");
    request.filter = QStringLiteral("All Files (*.*);;Text Files (*.txt)");
    request.filterIndex = 2;
    request.defaultSuffix = QStringLiteral("txt");
    // Saving asks before replacing a file, opening insists that the file exists; each row tests
    // one of the two.
    request.confirmOverwrite = save;
    request.fileMustExist = !save;
    ScriptedPrompter prompter(answers);
    const std::optional<QString> got =
        prompter.fileName(save ? PromptKind::SaveFile : PromptKind::OpenFile, nullptr, request);
    QCOMPARE(got.value_or(QStringLiteral("<none>")),
             chosen == QLatin1String("<none>") ? chosen : dir.filePath(chosen));
    // No answer may be left over: this proves that the dialog asked as many times as the row
    // expects.
    QCOMPARE(prompter.pendingAnswers(), 0);

    QStringList shown;
    for (const PromptQuestion &question : prompter.questions()) {
        // Each round of the file dialog is recorded with the full request, so a repeated question
        // has to carry the same settings as the first.
        if (question.kind == PromptKind::OpenFile || question.kind == PromptKind::SaveFile) {
            QCOMPARE(question.title, request.title);
            QCOMPARE(question.fileDialog.filter, request.filter);
            QCOMPARE(question.fileDialog.filterIndex, 2);
            QCOMPARE(question.fileDialog.defaultSuffix, QStringLiteral("txt"));
        } else {
            // What remains are the boxes that the file dialog raised itself; they must appear
            // under the dialog's title.
            shown << promptKindName(question.kind);
            QCOMPARE(question.title, request.title);
        }
    }
    QCOMPARE(shown, boxes);
}

void TestPrompter::fileDialogTakesTheRequest()
{
    DialogPrompter prompter;
    QString title, filter, suffix;
    QStringList filters;
    bool confirms = false;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    whenModal<QFileDialog>([&](QFileDialog *dialog) {
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        filter = dialog->selectedNameFilter();
        suffix = dialog->defaultSuffix();
        // Qt's option says that it does not confirm, so it is negated to match confirmOverwrite.
        confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        mode = dialog->acceptMode();
        // Closing the dialog comes last, after its settings have been read, and makes fileName()
        // return no value.
        dialog->reject();
    });
    FileDialogRequest request;
    request.title = QStringLiteral("Save As");
    request.filter = QStringLiteral("All Files (*.*);;Text Files(*.txt)");
    // Filters count from 1: the text splits at ";;" into two, and 2 selects "Text Files(*.txt)".
    request.filterIndex = 2;
    request.defaultSuffix = QStringLiteral("txt");
    request.confirmOverwrite = true;
    QVERIFY(!prompter.fileName(PromptKind::SaveFile, nullptr, request));
    QCOMPARE(title, QStringLiteral("Save As"));
    QCOMPARE(filters, (QStringList{"All Files (*.*)", "Text Files(*.txt)"}));
    QCOMPARE(filter, QStringLiteral("Text Files(*.txt)"));
    QCOMPARE(suffix, QStringLiteral("txt"));
    QVERIFY(confirms);
    QCOMPARE(mode, QFileDialog::AcceptSave);
}

// Widgets need a QApplication, which this macro creates; the guiless variant would not do.
QTEST_MAIN(TestPrompter)
#include "tst_prompter.moc"
