/*
 * Routes the program's questions to the user through one replaceable prompter, so that callers
 * need not know whether a dialog or a script answers. instance() picks the installed prompter or
 * else the default one. The public calls settle titles and kinds, then hand over to the show
 * functions that do the asking. The fixed texts for file questions are built here too.
 */
#include "platform/prompter.h"

#include "platform/dialogprompter.h"
#include "platform/scriptedprompter.h"

#include <QCoreApplication>

#include <memory>

namespace {

// Not owned: whoever installs a prompter keeps it alive until another, or null, takes its place.
Prompter *installed = nullptr;

Prompter &defaultPrompter()
{
    // Chosen once, from the environment the program started with.
    static const std::unique_ptr<Prompter> prompter = []() -> std::unique_ptr<Prompter> {
        // A null result means that no script was set up, and the dialogs are used. This runs at
        // the first call that finds nothing installed, and the choice then stays until the program
        // ends.
        if (auto scripted = ScriptedPrompter::fromEnvironment())
            return scripted;
        return std::make_unique<DialogPrompter>();
    }();
    return *prompter;
}

} // namespace

QString promptKindName(PromptKind kind)
{
    switch (kind) {
    case PromptKind::Message:
        return QStringLiteral("message");
    case PromptKind::YesNo:
        return QStringLiteral("yesno");
    case PromptKind::Input:
        return QStringLiteral("input");
    case PromptKind::OpenFile:
        return QStringLiteral("openfile");
    case PromptKind::SaveFile:
        return QStringLiteral("savefile");
    case PromptKind::Font:
        return QStringLiteral("font");
    }
    // Reached only by a value that has no case above.
    return QStringLiteral("unknown");
}

QString replaceFileText(const QString &path)
{
    return QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(path);
}

QString fileNotFoundText(const QString &path)
{
    return QStringLiteral("%1\nFile not found.\nPlease verify the correct file name was given.")
        .arg(path);
}

QString readOnlyFileText(const QString &path)
{
    return QStringLiteral("%1\nThis file is read-only.\nPlease choose another file.").arg(path);
}

Prompter &Prompter::instance()
{
    return installed ? *installed : defaultPrompter();
}

// Returns the prompter installed before, null if there was none, so a caller can put it back
// afterwards. Installing null brings the default back.
Prompter *Prompter::install(Prompter *prompter)
{
    return std::exchange(installed, prompter);
}

// Used for messages, yes/no questions and inputs. The file and font calls pass their title on as
// given, even when it is empty.
QString Prompter::boxTitle(const QString &title)
{
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

void Prompter::message(QWidget *parent, const QString &text, const QString &title)
{
    showMessage(parent, text, boxTitle(title));
}

bool Prompter::askYesNo(QWidget *parent, const QString &text, const QString &title)
{
    return showYesNo(parent, text, boxTitle(title));
}

std::optional<QString> Prompter::input(QWidget *parent, const QString &prompt, const QString &title,
                                       const QString &defaultText, bool passwordEcho)
{
    return showInput(parent, prompt, boxTitle(title), defaultText, passwordEcho);
}

std::optional<QString> Prompter::openFileName(QWidget *parent, const QString &title,
                                              const QString &directory, const QString &filter)
{
    return showFileDialog(PromptKind::OpenFile, parent, title, directory, filter);
}

std::optional<QString> Prompter::saveFileName(QWidget *parent, const QString &title,
                                              const QString &directory, const QString &filter)
{
    return showFileDialog(PromptKind::SaveFile, parent, title, directory, filter);
}

// Any kind other than SaveFile is treated as OpenFile, so passing Font, for example, asks for a
// file to open.
std::optional<QString> Prompter::fileName(PromptKind kind, QWidget *parent,
                                          const FileDialogRequest &request)
{
    return showFileRequest(kind == PromptKind::SaveFile ? PromptKind::SaveFile
                                                        : PromptKind::OpenFile,
                           parent, request);
}

std::optional<QFont> Prompter::font(QWidget *parent, const QFont &initial, const QString &title)
{
    return showFont(parent, initial, title);
}
