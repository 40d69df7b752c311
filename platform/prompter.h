#pragma once

#include <QFont>
#include <QString>

#include <optional>

class QWidget;

// The modal boxes of the programs: message boxes, yes/no questions, input
// boxes and the common dialogs, behind one interface so that tests and the
// scripted demo can answer them. Texts are shown as plain text. A box given
// no title carries the program's name (QCoreApplication::applicationName()).

enum class PromptKind { Message, YesNo, Input, OpenFile, SaveFile, Font };

// "message", "yesno", "input", "openfile", "savefile", "font".
QString promptKindName(PromptKind kind);

// A file dialog as a program asks for it. The dialog itself acts on the options, as the
// desktop's dialogs do: it adds the suffix, asks before replacing a file and refuses what the
// options rule out, and returns only a name that passed.
struct FileDialogRequest {
    QString title;
    QString directory;
    // Entries separated by ";;", each "Description (patterns)"; empty: every file.
    QString filter;
    // 1-based entry of `filter` selected when the dialog opens; 0 the first.
    int filterIndex = 0;
    // Given to a name typed without an extension ("txt").
    QString defaultSuffix;
    // Save dialogs: asks before an existing file is replaced.
    bool confirmOverwrite = false;
    // Open dialogs: only an existing file is taken.
    bool fileMustExist = false;
    // A file that may not be written is refused.
    bool refuseReadOnly = false;
};

// What a file dialog says when it refuses a name or asks about it.
QString replaceFileText(const QString &path);
QString fileNotFoundText(const QString &path);
QString readOnlyFileText(const QString &path);

class Prompter {
public:
    virtual ~Prompter() = default;

    void message(QWidget *parent, const QString &text, const QString &title = {});
    // True for Yes.
    bool askYesNo(QWidget *parent, const QString &text, const QString &title = {});
    // The typed text, or nullopt for Cancel.
    std::optional<QString> input(QWidget *parent, const QString &prompt, const QString &title = {},
                                 const QString &defaultText = {}, bool passwordEcho = false);
    // The chosen file, or nullopt for Cancel.
    std::optional<QString> openFileName(QWidget *parent, const QString &title = {},
                                        const QString &directory = {}, const QString &filter = {});
    std::optional<QString> saveFileName(QWidget *parent, const QString &title = {},
                                        const QString &directory = {}, const QString &filter = {});
    // Either file dialog with every option of the request. `kind` is OpenFile or SaveFile.
    std::optional<QString> fileName(PromptKind kind, QWidget *parent,
                                    const FileDialogRequest &request);
    std::optional<QFont> font(QWidget *parent, const QFont &initial, const QString &title = {});

    // The prompter in force: the installed one, else the scripted one when
    // LH_PROMPT_SCRIPT or LH_PROMPT_LOG is set (see ScriptedPrompter), else
    // the one that shows real dialogs (see DialogPrompter for a platform that
    // shows nothing).
    static Prompter &instance();
    // Puts `prompter` in force (not owned; nullptr goes back to the default)
    // and returns the one installed before.
    static Prompter *install(Prompter *prompter);

    // The title a box shows: `title`, or the program's name when it is empty.
    static QString boxTitle(const QString &title);

    // True when this prompter writes each box's text to the error output (nobody can see a
    // box), so a caller need not say the same there again.
    virtual bool writesToErrorOutput() const { return false; }

protected:
    // Called with the final title (message, yes/no and input boxes) or the
    // caller's title (file and font dialogs, which have titles of their own).
    virtual void showMessage(QWidget *parent, const QString &text, const QString &title) = 0;
    virtual bool showYesNo(QWidget *parent, const QString &text, const QString &title) = 0;
    virtual std::optional<QString> showInput(QWidget *parent, const QString &prompt,
                                             const QString &title, const QString &defaultText,
                                             bool passwordEcho) = 0;
    virtual std::optional<QString> showFileDialog(PromptKind kind, QWidget *parent,
                                                  const QString &title, const QString &directory,
                                                  const QString &filter) = 0;
    virtual std::optional<QString> showFileRequest(PromptKind kind, QWidget *parent,
                                                   const FileDialogRequest &request) = 0;
    virtual std::optional<QFont> showFont(QWidget *parent, const QFont &initial,
                                          const QString &title) = 0;
};

// Installs a prompter for the life of a scope (tests), then restores the one
// before.
class ScopedPrompter {
public:
    explicit ScopedPrompter(Prompter *prompter) : m_previous(Prompter::install(prompter)) {}
    ~ScopedPrompter() { Prompter::install(m_previous); }
    ScopedPrompter(const ScopedPrompter &) = delete;
    ScopedPrompter &operator=(const ScopedPrompter &) = delete;

private:
    Prompter *m_previous;
};
