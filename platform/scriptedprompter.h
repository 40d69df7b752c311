#pragma once

#include "platform/prompter.h"

#include <QList>
#include <QStringList>

#include <memory>

// One question as a box would have shown it.
struct PromptQuestion {
    PromptKind kind = PromptKind::Message;
    QString title; // as shown: the program's name when the caller gave none
    QString text;
    QString defaultText; // input boxes: the proposed answer; file dialogs: the directory
    // File dialogs asked with fileName(): the request as asked.
    FileDialogRequest fileDialog = {};
};

// Answers boxes from a list, in order, and keeps every question asked.
//
// An answer is one line:
//   ok            a message box; an input box takes its proposed text; a font
//                 dialog keeps its font
//   yes | no      a yes/no question
//   cancel        Cancel (an input box or dialog); No for a question
//   default       what pressing Enter or closing would give: OK, No, the
//                 proposed text, Cancel
//   text:<value>  an input box's answer or a file dialog's file, <value>
//                 exactly as written (spaces kept, may be empty)
//   font:<desc>   a font dialog's font, as QFont::toString() writes it
//   wait          the box stays open, letting events run, until the program
//                 ends (then Cancel): a box nobody answers
// An answer that does not fit the box gives the default and is logged.
// When the answers run out, every further box ends as Cancel would (OK for a
// message, No for a question), and that is logged too: a program asking again
// and again is never kept in its loop by a script that has nothing to say.
//
// A file dialog asked with fileName() acts on its request as the real one
// would: a name without an extension gets the default suffix, and a name the
// options rule out is answered by the dialog's own box (a message, or the
// yes/no question before a file is replaced), which takes the next answer;
// after a refusal the dialog asks again with the answer after that.
//
// Environment mode (the demo and tests that run a program as a child):
// LH_PROMPT_SCRIPT names a file of answers, one per line (empty lines and
// lines starting with '#' are skipped); LH_PROMPT_LOG alone is a script
// without answers (every box ends as Cancel). LH_PROMPT_LOG names a file to which
// every question is appended at once as one line "<kind>\t<text>" (kind as
// promptKindName; backslash, tab, CR and LF in the text written as \\ \t \r
// \n), followed by a line "exhausted\t<kind>" when the script had no answer
// left or "mismatch\t<answer>" when the answer did not fit.
class ScriptedPrompter : public Prompter {
public:
    explicit ScriptedPrompter(const QStringList &answers = {});
    // nullptr when neither LH_PROMPT_SCRIPT nor LH_PROMPT_LOG is set.
    static std::unique_ptr<ScriptedPrompter> fromEnvironment();

    void addAnswer(const QString &answer);
    void addAnswers(const QStringList &answers);
    void setLogFile(const QString &path);

    const QList<PromptQuestion> &questions() const { return m_questions; }
    int pendingAnswers() const { return int(m_answers.size()); }
    // Questions that got their default, or Cancel, because no fitting answer was left.
    int defaultedCount() const { return m_defaulted; }

    // The log line of a question, as written to LH_PROMPT_LOG.
    static QString logLine(PromptKind kind, const QString &text);

protected:
    void showMessage(QWidget *parent, const QString &text, const QString &title) override;
    bool showYesNo(QWidget *parent, const QString &text, const QString &title) override;
    std::optional<QString> showInput(QWidget *parent, const QString &prompt, const QString &title,
                                     const QString &defaultText, bool passwordEcho) override;
    std::optional<QString> showFileDialog(PromptKind kind, QWidget *parent, const QString &title,
                                          const QString &directory, const QString &filter) override;
    std::optional<QString> showFileRequest(PromptKind kind, QWidget *parent,
                                           const FileDialogRequest &request) override;
    std::optional<QFont> showFont(QWidget *parent, const QFont &initial,
                                  const QString &title) override;

private:
    // The next answer for `question`, or nullopt when none is left. Records
    // and logs the question.
    std::optional<QString> take(const PromptQuestion &question);
    void giveDefault(const std::optional<QString> &answer);
    void stayOpen();
    void log(const QString &line);

    QStringList m_answers;
    QList<PromptQuestion> m_questions;
    QString m_logPath;
    int m_logged = 0;
    int m_defaulted = 0;
};
