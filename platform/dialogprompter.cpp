#include "platform/dialogprompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>

#include <cstdio>

namespace {

// Tells files apart by their names alone. The dialog's own provider reads a file whose name
// says nothing of its type (the -wal and -shm beside a database) to guess it, and a program
// that holds that database through SQLite loses its locks on the file when the look closes it.
class NameOnlyIconProvider : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo &info) const override
    {
        return QFileIconProvider::icon(info.isDir() ? QAbstractFileIconProvider::Folder
                                                    : QAbstractFileIconProvider::File);
    }
    QString type(const QFileInfo &info) const override
    {
        if (info.isDir())
            return QFileIconProvider::type(info);
        return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).comment();
    }
};

bool haveWidgets()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

DialogPrompter::UnseenQuestionEnd &unseenQuestionEnd()
{
    static DialogPrompter::UnseenQuestionEnd end;
    return end;
}

// Platforms that draw nothing on any screen: a box there waits for a click nobody can make.
bool platformShowsNothing()
{
    const QString platform = QGuiApplication::platformName();
    return platform == u"offscreen" || platform == u"minimal";
}

void writeToErrorOutput(const QString &text)
{
    const QByteArray program =
        QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLocal8Bit();
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    for (const QString &line : lines.split(u'\n'))
        std::fprintf(stderr, "%s: %s\n", program.constData(), line.toLocal8Bit().constData());
    std::fflush(stderr);
}

// What a file dialog asks, for the error output.
QString fileQuestion(PromptKind kind, const QString &title)
{
    const QString what = kind == PromptKind::SaveFile ? QStringLiteral("Choose a file to save")
                                                      : QStringLiteral("Choose a file to open");
    return title.isEmpty() ? what : title + QStringLiteral(": ") + what;
}

// A question nobody can see: its text goes to the error output and the program ends. True
// when the box is not to be shown; an end that returns leaves it cancelled.
bool endUnseen(const QString &text)
{
    if (!DialogPrompter::boxesUnseen())
        return false;
    writeToErrorOutput(text);
    unseenQuestionEnd()(text);
    return true;
}

int showBox(QWidget *parent, const QString &text, const QString &title,
            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, buttons, parent);
    // Texts from outside (caller data, names) must never be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    return box.exec();
}

} // namespace

void DialogPrompter::setUnseenQuestionEnd(UnseenQuestionEnd end)
{
    unseenQuestionEnd() = std::move(end);
}

bool DialogPrompter::boxesUnseen()
{
    return unseenQuestionEnd() && haveWidgets() && platformShowsNothing();
}

void DialogPrompter::showMessage(QWidget *parent, const QString &text, const QString &title)
{
    if (boxesUnseen()) {
        // Told where it can be read, and taken as answered.
        writeToErrorOutput(text);
        return;
    }
    if (haveWidgets())
        showBox(parent, text, title, QMessageBox::Ok, QMessageBox::Ok);
}

bool DialogPrompter::showYesNo(QWidget *parent, const QString &text, const QString &title)
{
    if (!haveWidgets() || endUnseen(text))
        return false;
    return showBox(parent, text, title, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
           QMessageBox::Yes;
}

std::optional<QString> DialogPrompter::showInput(QWidget *parent, const QString &prompt,
                                                 const QString &title, const QString &defaultText,
                                                 bool passwordEcho)
{
    if (!haveWidgets() || endUnseen(prompt))
        return std::nullopt;
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(prompt);
    if (auto *label = dialog.findChild<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    dialog.setTextValue(defaultText);
    dialog.setTextEchoMode(passwordEcho ? QLineEdit::Password : QLineEdit::Normal);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

std::optional<QString> DialogPrompter::showFileDialog(PromptKind kind, QWidget *parent,
                                                      const QString &title,
                                                      const QString &directory,
                                                      const QString &filter)
{
    if (!haveWidgets() || endUnseen(fileQuestion(kind, title)))
        return std::nullopt;
    // Made before the dialog, so it outlives it.
    NameOnlyIconProvider names;
    QFileDialog dialog(parent, title, directory, filter);
    dialog.setIconProvider(&names);
    const bool save = kind == PromptKind::SaveFile;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().constFirst();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

std::optional<QString> DialogPrompter::showFileRequest(PromptKind kind, QWidget *parent,
                                                       const FileDialogRequest &request)
{
    if (!haveWidgets() || endUnseen(fileQuestion(kind, request.title)))
        return std::nullopt;
    const bool save = kind == PromptKind::SaveFile;
    NameOnlyIconProvider names;
    QFileDialog dialog(parent, request.title, request.directory);
    dialog.setIconProvider(&names);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(!save && request.fileMustExist ? QFileDialog::ExistingFile
                                                      : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (!request.filter.isEmpty()) {
        const QStringList filters = request.filter.split(QStringLiteral(";;"));
        dialog.setNameFilters(filters);
        const int index = request.filterIndex > 0 ? request.filterIndex - 1 : 0;
        if (index < filters.size())
            dialog.selectNameFilter(filters.at(index));
    }
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        const QString chosen = dialog.selectedFiles().constFirst();
        const QFileInfo info(chosen);
        if (request.refuseReadOnly && info.exists() && !info.isWritable()) {
            showBox(&dialog, readOnlyFileText(chosen), request.title, QMessageBox::Ok,
                    QMessageBox::Ok);
            continue;
        }
        return chosen;
    }
}

std::optional<QFont> DialogPrompter::showFont(QWidget *parent, const QFont &initial,
                                              const QString &title)
{
    if (!haveWidgets() || endUnseen(title.isEmpty() ? QStringLiteral("Choose a font") : title))
        return std::nullopt;
    // The dialog lists only the families the machine has. A family it draws through an alias
    // (the fallback for a face it lacks) would not be found in that list, and the dialog would
    // start from its first family with a plain style: it starts from the face as drawn, with
    // the initial style, so accepting it unchanged gives the same face, bold and size back.
    QFont preset = initial;
    if (!QFontDatabase::hasFamily(initial.family()))
        preset.setFamily(QFontInfo(initial).family());
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, preset, parent, title);
    if (!ok)
        return std::nullopt;
    return chosen;
}
