#pragma once

#include <QWidget>

class QPlainTextEdit;

// What closing the debug window does. The server keeps its window for the whole run and only
// hides it; the console's window goes away with its text and the next entry makes a new one.
enum class DebugWindowPolicy { HideOnClose, DeleteOnClose };

// The "Debug" window of both programs: one read-only text box that trace entries, serial
// traffic and packet dumps are appended to.
class DebugForm : public QWidget {
    Q_OBJECT
public:
    // Past this many characters the text box is emptied, so a long debug run never fills memory.
    static constexpr qsizetype TextLimit = 10000;

    explicit DebugForm(DebugWindowPolicy policy, QWidget *parent = nullptr);

    // Appends one line and its line end, then shows the end of the text. When that leaves
    // more than TextLimit characters (a line end counting as CR LF) the box is emptied, so the
    // line that crossed the limit is not kept in the window.
    void append(const QString &line);

    // Characters in the text box, counting each line end as CR LF.
    qsizetype textLength() const { return m_textLength; }

    QPlainTextEdit *Text1 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    DebugWindowPolicy m_policy;
    qsizetype m_textLength = 0;
};
