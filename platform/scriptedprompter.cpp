/*
 * Answers prompts from a list of text lines and keeps a record of what was asked, with no box on
 * screen. Each show method passes its question to take(), which records and logs it and removes
 * the next answer; the method then turns that line into its own kind of result. When no answer is
 * left, or one does not fit the question, a default applies and is counted in m_defaulted. Answers
 * are used strictly in order, so a script must also cover the follow-up boxes that
 * showFileRequest() raises.
 */
#include "platform/scriptedprompter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

namespace {

// A script that runs out inside a loop of questions would otherwise grow the
// log (and the list) without end.
constexpr int MaxRecorded = 10000;
// Bytes of a script that are read at most; whatever follows is ignored.
constexpr qint64 MaxScriptSize = 1024 * 1024;

const QString TextPrefix = QStringLiteral("text:");
const QString FontPrefix = QStringLiteral("font:");

// Keeps a log entry on one line and its tab-separated parts apart. The backslash is doubled too,
// so a typed backslash and n stay distinguishable from a line break.
QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out;
}

// The keyword of an answer line, or empty for text:/font: answers.
QString keyword(const QString &answer)
{
    if (answer.startsWith(TextPrefix) || answer.startsWith(FontPrefix))
        return {};
    // " Yes " reads as "yes", while the prefixes above are matched exactly, without trimming or
    // lowering.
    return answer.trimmed().toLower();
}

} // namespace

ScriptedPrompter::ScriptedPrompter(const QStringList &answers) : m_answers(answers) {}

std::unique_ptr<ScriptedPrompter> ScriptedPrompter::fromEnvironment()
{
    const QString scriptPath = qEnvironmentVariable("LH_PROMPT_SCRIPT");
    const QString logPath = qEnvironmentVariable("LH_PROMPT_LOG");
    if (scriptPath.isEmpty() && logPath.isEmpty())
        return nullptr;

    auto prompter = std::make_unique<ScriptedPrompter>();
    // Set before the script is opened, so a failure to read it reaches the log. With just a log
    // path, each question gets its default.
    prompter->setLogFile(logPath);
    if (scriptPath.isEmpty())
        return prompter;

    QFile script(scriptPath);
    if (!script.open(QIODevice::ReadOnly)) {
        prompter->log(QStringLiteral("note\tcannot read the script ") + escaped(scriptPath));
        return prompter;
    }
    const QStringList lines = QString::fromUtf8(script.read(MaxScriptSize)).split(u'\n');
    for (QString line : lines) {
        // A carriage return is cut instead of trimming the line, since spaces at the end of a
        // text: answer belong to it.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        prompter->addAnswer(line);
    }
    return prompter;
}

void ScriptedPrompter::addAnswer(const QString &answer)
{
    m_answers << answer;
}

void ScriptedPrompter::addAnswers(const QStringList &answers)
{
    m_answers << answers;
}

void ScriptedPrompter::setLogFile(const QString &path)
{
    m_logPath = path;
}

QString ScriptedPrompter::logLine(PromptKind kind, const QString &text)
{
    return promptKindName(kind) + u'\t' + escaped(text);
}

void ScriptedPrompter::log(const QString &line)
{
    // The counter may go one past the limit: entry 10001 is written as the "capped" line, and from
    // then on this test returns early.
    if (m_logPath.isEmpty() || m_logged > MaxRecorded)
        return;
    ++m_logged;
    const QString written =
        m_logged > MaxRecorded ? QStringLiteral("capped\tno further questions are logged") : line;
    // Opened and closed for every line, so a reader (or a crash) never misses one.
    QFile file(m_logPath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write((written + u'\n').toUtf8());
}

std::optional<QString> ScriptedPrompter::take(const PromptQuestion &question)
{
    // Past the limit questions are still answered, just not recorded.
    if (m_questions.size() < MaxRecorded)
        m_questions << question;
    // Logged before the answer is taken, so a box that waits is already in the log.
    log(logLine(question.kind, question.text));
    if (m_answers.isEmpty()) {
        ++m_defaulted;
        log(QStringLiteral("exhausted\t") + promptKindName(question.kind));
        return std::nullopt;
    }
    const QString answer = m_answers.takeFirst();
    if (keyword(answer) == u"wait") {
        stayOpen();
        return std::nullopt;
    }
    return answer;
}

void ScriptedPrompter::stayOpen()
{
    // A box nobody answers: events run (signals, sockets, timers) until the program ends.
    if (!QCoreApplication::instance())
        return;
    QEventLoop loop;
    // exec() returns when the application is told to exit, and take() then reports no answer.
    loop.exec();
}

// Notes a mismatch; the caller picks the default itself. Callers skip this when take() returned
// nothing, as an exhausted script was counted there.
void ScriptedPrompter::giveDefault(const std::optional<QString> &answer)
{
    ++m_defaulted;
    log(QStringLiteral("mismatch\t") + escaped(answer.value_or(QString())));
}

void ScriptedPrompter::showMessage(QWidget *, const QString &text, const QString &title)
{
    const auto answer = take({PromptKind::Message, title, text, {}, {}});
    if (!answer)
        return;
    const QString word = keyword(*answer);
    if (word != u"ok" && word != u"default")
        giveDefault(answer);
}

bool ScriptedPrompter::showYesNo(QWidget *, const QString &text, const QString &title)
{
    const auto answer = take({PromptKind::YesNo, title, text, {}, {}});
    if (!answer)
        return false;
    const QString word = keyword(*answer);
    if (word == u"yes")
        return true;
    if (word != u"no" && word != u"cancel" && word != u"default")
        giveDefault(answer);
    return false;
}

std::optional<QString> ScriptedPrompter::showInput(QWidget *, const QString &prompt,
                                                   const QString &title, const QString &defaultText,
                                                   bool)
{
    const auto answer = take({PromptKind::Input, title, prompt, defaultText, {}});
    if (!answer)
        return std::nullopt;
    // "text:" alone gives an empty string, which differs from Cancel.
    if (answer->startsWith(TextPrefix))
        return answer->mid(TextPrefix.size());
    const QString word = keyword(*answer);
    if (word == u"cancel")
        return std::nullopt;
    if (word != u"ok" && word != u"default")
        giveDefault(answer);
    // A mismatch accepts the default text, whereas a script that ran out cancels the box.
    return defaultText;
}

std::optional<QString> ScriptedPrompter::showFileDialog(PromptKind kind, QWidget *,
                                                        const QString &title,
                                                        const QString &directory, const QString &)
{
    const auto answer = take({kind, title, title, directory, {}});
    if (!answer)
        return std::nullopt;
    if (answer->startsWith(TextPrefix))
        return answer->mid(TextPrefix.size());
    const QString word = keyword(*answer);
    if (word != u"cancel" && word != u"default")
        giveDefault(answer);
    return std::nullopt;
}

std::optional<QString> ScriptedPrompter::showFileRequest(PromptKind kind, QWidget *,
                                                         const FileDialogRequest &request)
{
    const bool save = kind == PromptKind::SaveFile;
    // Each turn is one opening of the dialog. With suffix "txt" and fileMustExist, the answers
    // "text:a", "ok", "text:b" try a.txt, dismiss the not-found message and try b.txt. Each turn
    // takes an answer, so the loop ends with nullopt at the latest when the script runs out.
    for (;;) {
        PromptQuestion question{kind, request.title, request.title, request.directory, request};
        const auto answer = take(question);
        if (!answer)
            return std::nullopt;
        if (!answer->startsWith(TextPrefix)) {
            const QString word = keyword(*answer);
            if (word != u"cancel" && word != u"default")
                giveDefault(answer);
            return std::nullopt;
        }
        QString chosen = answer->mid(TextPrefix.size());
        if (chosen.isEmpty()) {
            giveDefault(answer);
            return std::nullopt;
        }
        // Done before the checks, so they look at the final name: "notes" becomes "notes.txt",
        // "notes.md" stays.
        if (!request.defaultSuffix.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
            chosen += u'.' + request.defaultSuffix;
        const QFileInfo info(chosen);
        if (!save && request.fileMustExist && !info.exists()) {
            showMessage(nullptr, fileNotFoundText(chosen), request.title);
            continue;
        }
        if (request.refuseReadOnly && info.exists() && !info.isWritable()) {
            showMessage(nullptr, readOnlyFileText(chosen), request.title);
            continue;
        }
        // An answer other than yes reopens the dialog, as does a script that has run out, whose
        // next turn then returns nullopt.
        if (save && request.confirmOverwrite && info.exists() &&
            !showYesNo(nullptr, replaceFileText(chosen), request.title))
            continue;
        return chosen;
    }
}

std::optional<QFont> ScriptedPrompter::showFont(QWidget *, const QFont &initial,
                                                const QString &title)
{
    const auto answer = take({PromptKind::Font, title, title, initial.toString(), {}});
    if (!answer)
        return std::nullopt;
    if (answer->startsWith(FontPrefix)) {
        QFont chosen;
        // A description that does not parse falls through to the mismatch at the end.
        if (chosen.fromString(answer->mid(FontPrefix.size())))
            return chosen;
    } else {
        const QString word = keyword(*answer);
        if (word == u"ok")
            return initial;
        if (word == u"cancel" || word == u"default")
            return std::nullopt;
    }
    giveDefault(answer);
    return std::nullopt;
}
