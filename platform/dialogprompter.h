#pragma once

#include "platform/prompter.h"

// Shows the real modal boxes: QMessageBox, QInputDialog, QFileDialog and
// QFontDialog. In a program without widgets it shows nothing and gives the
// box's default answer (OK, No, Cancel).
class DialogPrompter : public Prompter {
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
};
