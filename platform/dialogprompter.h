#pragma once

#include "platform/prompter.h"

#include <functional>

// Shows the real modal boxes: QMessageBox, QInputDialog, QFileDialog and
// QFontDialog. In a program without widgets it shows nothing and gives the
// box's default answer (OK, No, Cancel).
//
// Where no box can be seen (the offscreen and minimal platforms draw nothing on any screen), a
// program that has said how it ends there (setUnseenQuestionEnd) is never kept waiting on a box
// nobody can answer: each box's text goes to the error output, one line each, with the
// program's file name in front; a message goes on as if answered OK, and a question (yes/no,
// input, file or font) calls the program's end with its text. A program that has not said so
// shows its boxes as anywhere else.
class DialogPrompter : public Prompter {
public:
    // Ends the program; `question` is the text of the question nobody can answer.
    using UnseenQuestionEnd = std::function<void(const QString &question)>;
    static void setUnseenQuestionEnd(UnseenQuestionEnd end);
    // True while boxes cannot be seen and the program has said how it ends then: boxes go to
    // the error output.
    static bool boxesUnseen();

    bool writesToErrorOutput() const override { return boxesUnseen(); }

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
