/*
 * Checks debug tracing through its public functions: what an entry looks like in the log file and
 * in the debug window, and when either one stays empty. init() gives a test its own temporary
 * directory with an open log and debug mode on; cleanup() closes the log and destroys the window,
 * so no text is carried into the next test. An entry is read back from the file with log() or
 * entries(), and from the window through DebugWindow().
 */
#include "common/debugform.h"
#include "common/trace.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {
// A pattern, not a time: tests put it in place of %1, since the moment of writing can't be known.
// It matches 19 to 22 characters.
const QString Stamp = QStringLiteral("\\d{1,2}/\\d{1,2}/\\d{4} \\d{1,2}:\\d{2}:\\d{2} (AM|PM)");
}

class TestTrace : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void nothingOutsideDebugMode();
    void entryFormat();
    void logIsAppendedTo();
    void windowEmptiesPastLimit();
    void serverWindowHidesOnClose();
    void consoleWindowGoesOnClose();
    void serialTraffic_data();
    void serialTraffic();
    void runTracedTracesWhatIsThrown();
    void limitCountsLineEnds();

private:
    QString logPath() const { return m_dir->filePath(QStringLiteral("LHDebug.txt")); }
    QByteArray log() const;
    QList<QByteArray> entries() const;

    // Replaced by init() before each test; destroying the old QTemporaryDir removes its directory
    // and the log in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test runs this before each test and skips the test if a QVERIFY here fails.
void TestTrace::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    SetTraceModule(QStringLiteral("Module1"));
    SetDebugWindowPolicy(DebugWindowPolicy::HideOnClose);
    SetDebugMode(true);
    QVERIFY(OpenDebugLog(logPath()));
}

void TestTrace::cleanup()
{
    // Closed here because the next init() deletes the directory the log lies in.
    CloseDebugLog();
    SetDebugMode(false);
    DestroyDebugWindow();
}

// A file that can't be opened reads as empty, so an empty result doesn't prove that the log
// exists.
QByteArray TestTrace::log() const
{
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The log cut at the empty lines; the log must end with one.
QList<QByteArray> TestTrace::entries() const
{
    QList<QByteArray> found;
    const QByteArray text = log();
    qsizetype from = 0;
    for (qsizetype at = text.indexOf("\r\n\r\n"); at >= 0; at = text.indexOf("\r\n\r\n", from)) {
        found.append(text.mid(from, at - from));
        from = at + 4;
    }
    return from == text.size() ? found : QList<QByteArray>();
}

void TestTrace::nothingOutsideDebugMode()
{
    SetDebugMode(false);
    WriteTrace(QStringLiteral("Linehub_Form_Load Error - lost"));
    TraceError("Linehub_Form_Load", QStringLiteral("lost"));
    TraceSerial(0, "Q00", false);
    AppendDebugWindow(QStringLiteral("dump"));
    WriteDebugLog("dump\r\n");
    QCOMPARE(log(), QByteArray());
    // Holds only because cleanup() destroyed the window of the test before.
    QVERIFY(DebugWindow() == nullptr);
}

void TestTrace::entryFormat()
{
    TraceError("Cuebird_SetLabels", QStringLiteral("Subscript out of range"));
    const QRegularExpression entry(QStringLiteral("^%1  Cuebird_SetLabels Error - Subscript out "
                                                  "of range\\r\\n\\r\\n$")
                                       .arg(Stamp));
    QVERIFY2(entry.match(QString::fromLatin1(log())).hasMatch(), log().constData());

    DebugForm *window = DebugWindow();
    QVERIFY(window);
    QVERIFY(window->isHidden());
    QCOMPARE(window->windowTitle(), QStringLiteral("Debug"));
    const QRegularExpression line(
        QStringLiteral("^%1  Cuebird_SetLabels Error - Subscript out of range\\n$").arg(Stamp));
    QVERIFY(line.match(window->Text1->toPlainText()).hasMatch());
    // The document counts its closing paragraph separator as a character, so the last cursor
    // position is one less than characterCount().
    QCOMPARE(window->Text1->textCursor().position(),
             window->Text1->document()->characterCount() - 1);
}

void TestTrace::logIsAppendedTo()
{
    CloseDebugLog();
    {
        QFile file(logPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("earlier run\r\n");
    }
    QVERIFY(OpenDebugLog(logPath()));
    WriteTrace(QStringLiteral("next"));
    QVERIFY(log().startsWith("earlier run\r\n"));
    QVERIFY(log().endsWith("  next\r\n\r\n"));
}

// Adds equal texts until the window empties itself, keeping in `before` the length the window
// should report. An entry is a stamp of 19 to 22 characters, two spaces and 100 x, so with its
// line end it adds 123 to 126.
void TestTrace::windowEmptiesPastLimit()
{
    const QString text(100, QLatin1Char('x'));
    qsizetype before = 0;
    int written = 0;
    for (;;) {
        // Ends the loop with a failure if the window never empties.
        QVERIFY(written < 1000);
        WriteTrace(text);
        ++written;
        DebugForm *window = DebugWindow();
        QVERIFY(window);
        const QList<QByteArray> logged = entries();
        QCOMPARE(logged.size(), written);
        const QString entry = QString::fromLatin1(logged.constLast());
        // Each line end counts as CR LF, as in the text box the limit was made for.
        if (window->Text1->toPlainText().isEmpty()) {
            // This entry crossed the limit: the window lost everything, the entry too.
            QVERIFY(before + entry.size() + 2 > DebugForm::TextLimit);
            break;
        }
        before += entry.size() + 2;
        QVERIFY(before <= DebugForm::TextLimit);
        QCOMPARE(window->textLength(), before);
        QVERIFY(window->Text1->toPlainText().endsWith(entry + QLatin1Char('\n')));
    }
    // The last entry emptied the window, so at least 50 entries must have fitted before it.
    QVERIFY(written > 50);

    // The next entry starts a new text.
    WriteTrace(QStringLiteral("after"));
    const QString fresh = DebugWindow()->Text1->toPlainText();
    QVERIFY(fresh.endsWith(QStringLiteral("  after\n")));
    QCOMPARE(fresh.count(QLatin1Char('\n')), 1);

    // The file keeps every entry, each followed by an empty line.
    const QList<QByteArray> all = entries();
    QCOMPARE(all.size(), written + 1);
    const QRegularExpression full(QStringLiteral("^%1  x{100}$").arg(Stamp));
    for (int i = 0; i < written; ++i)
        QVERIFY(full.match(QString::fromLatin1(all.at(i))).hasMatch());
}

void TestTrace::serverWindowHidesOnClose()
{
    WriteTrace(QStringLiteral("first"));
    ShowDebugWindow();
    QPointer<DebugForm> window = DebugWindow();
    QVERIFY(window && window->isVisible());
    // close() returns false because the window refuses the close event, yet it must be hidden
    // afterwards.
    QVERIFY(window->close() == false);
    QVERIFY(window->isHidden());
    QCoreApplication::processEvents();
    // processEvents() alone may leave a deferred delete waiting; sending it explicitly would clear
    // the QPointer if closing had scheduled one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window);

    // F5 again: the same window with the earlier entries.
    ShowDebugWindow();
    QCOMPARE(DebugWindow(), window.data());
    QVERIFY(window->isVisible());
    QVERIFY(window->Text1->toPlainText().endsWith(QStringLiteral("  first\n")));
}

void TestTrace::consoleWindowGoesOnClose()
{
    // DebugForm takes its policy when it is constructed, so no earlier window may be left when the
    // policy changes.
    DestroyDebugWindow();
    SetTraceModule(QStringLiteral("TextWrit"));
    SetDebugWindowPolicy(DebugWindowPolicy::DeleteOnClose);
    WriteTrace(QStringLiteral("first"));
    ShowDebugWindow();
    QPointer<DebugForm> window = DebugWindow();
    QVERIFY(window && window->isVisible());
    QVERIFY(window->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 5000);
    QVERIFY(DebugWindow() == nullptr);

    // The next entry loads a new hidden window holding only itself.
    WriteTrace(QStringLiteral("second"));
    DebugForm *again = DebugWindow();
    QVERIFY(again);
    QVERIFY(again->isHidden());
    QVERIFY(!again->Text1->toPlainText().contains(QStringLiteral("first")));
    QVERIFY(again->Text1->toPlainText().endsWith(QStringLiteral("  second\n")));
    QVERIFY(log().contains("  first\r\n\r\n"));
    SetDebugWindowPolicy(DebugWindowPolicy::HideOnClose);
}

void TestTrace::serialTraffic_data()
{
    QTest::addColumn<int>("podIndex");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("isRead");
    // A regular expression fragment for what follows the stamp and two spaces, hence the escaped
    // asterisks. A read has three tabs in front, a write none.
    QTest::addColumn<QString>("after");
    QTest::newRow("write") << 0 << QByteArray("Q00") << false
                           << QStringLiteral("PhoneBox0 \\*Q00\\*");
    QTest::newRow("read") << 2 << QByteArray("N05") << true
                          << QStringLiteral("\\t\\t\\tPhoneBox2 \\*N05\\*");
}

void TestTrace::serialTraffic()
{
    QFETCH(int, podIndex);
    QFETCH(QByteArray, message);
    QFETCH(bool, isRead);
    QFETCH(QString, after);
    TraceSerial(podIndex, message, isRead);
    // One line in the file (no empty line after it), one line in the window.
    const QRegularExpression fileLine(QStringLiteral("^%1  %2\\r\\n$").arg(Stamp, after));
    QVERIFY2(fileLine.match(QString::fromLatin1(log())).hasMatch(), log().constData());
    const QRegularExpression windowLine(QStringLiteral("^%1  %2\\n$").arg(Stamp, after));
    QVERIFY(DebugWindow());
    QVERIFY(windowLine.match(DebugWindow()->Text1->toPlainText()).hasMatch());
}

void TestTrace::runTracedTracesWhatIsThrown()
{
    // Stays false because the exception leaves the lambda before the assignment; RunTraced()
    // catches it, traces its text and returns false.
    bool after = false;
    const bool ok = RunTraced("Linehub_Form_Load", [&] {
        throw std::runtime_error("Path not found");
        after = true;
    });
    QVERIFY(!ok);
    QVERIFY(!after);
    QVERIFY(log().endsWith("  Linehub_Form_Load Error - Path not found\r\n\r\n"));
    QVERIFY(RunTraced("Linehub_Form_Load", [] {}));
}

// Uses a form of its own, apart from the shared window, to hit the limit exactly.
void TestTrace::limitCountsLineEnds()
{
    // Exactly at the limit the text stays; one more line end takes it past.
    DebugForm form(DebugWindowPolicy::HideOnClose);
    // TextLimit - 2 letters plus a line end counted as two give exactly TextLimit. The plain text
    // holds that line end as a single character, hence TextLimit - 1 below.
    form.append(QString(DebugForm::TextLimit - 2, QLatin1Char('a')));
    QCOMPARE(form.textLength(), DebugForm::TextLimit);
    QCOMPARE(form.Text1->toPlainText().size(), DebugForm::TextLimit - 1);
    // An empty text still adds a line end, which makes TextLimit + 2 and empties the form.
    form.append(QString());
    QCOMPARE(form.Text1->toPlainText(), QString());
}

QTEST_MAIN(TestTrace)
#include "tst_trace.moc"
