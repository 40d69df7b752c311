#pragma once

#include "platform/scriptedprompter.h"

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class Control;
class Cuebird;
class Form;
class MenuItem;

// A Cuebird main window running offscreen in the test process, in a fresh temporary directory
// that is current while it lives, with the build's Artwork folder in it and the prompter's
// questions answered from a script. Controls are found by name and index, on the main window
// or (with the `form` argument) on another window; the mouse acts through real events on a
// control's widget.
class ConsoleHarness {
public:
    ConsoleHarness();
    ~ConsoleHarness();

    QString dir() const { return m_dir.path(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    ScriptedPrompter &prompter() { return *m_prompter; }

    // Failures traced from now on are kept (debug mode, without a log file) for traces().
    void recordTraces();
    // The trace entries recorded, without their date and time.
    QStringList traces() const;

    // Creates the main window and shows it; the window keeps its design.
    Cuebird &start();
    // Creates the main window without showing it or running its start-up.
    Cuebird &create();
    Cuebird &window() const { return *m_window; }

    // The control, or nullptr; `form` defaults to the main window.
    Control *control(const QString &name, int index = -1, const Form *form = nullptr) const;
    MenuItem *menu(const QString &name, int index = -1) const;
    // Left, Top, Width and Height in twips, as the control reads them back.
    QRectF twips(const QString &name, int index = -1, const Form *form = nullptr) const;
    // Where the control's widget is drawn, in pixels of its parent widget.
    QRect pixels(const QString &name, int index = -1, const Form *form = nullptr) const;
    // The identity of the picture the control shows (0 for none).
    quintptr picture(const QString &name, int index = -1) const;
    // The control shows the very picture that holder `holder` holds.
    bool shows(const QString &name, int index, const QString &holder) const;

    // Real mouse events on the control's widget, at `at` (pixels of the widget; the middle
    // when null).
    void press(Control *c, Qt::MouseButton button = Qt::LeftButton, QPoint at = {});
    void release(Control *c, Qt::MouseButton button = Qt::LeftButton, QPoint at = {});
    void click(Control *c, Qt::MouseButton button = Qt::LeftButton, QPoint at = {});
    void doubleClick(Control *c, QPoint at = {});

private:
    QTemporaryDir m_dir;
    QString m_previousDir;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<ScopedPrompter> m_scope;
    std::unique_ptr<Cuebird> m_window;
};

// The text of the debug window, empty when there is none.
QString debugWindowText();

// The caption of the caller-data window while it is shown, else an empty text.
QString shownForm4Caption(const Cuebird &w);
// Whether the flash-message window is shown.
bool flashWindowShown(const Cuebird &w);

// The data columns' row labels all hidden, as a start-up leaves the columns it does not show,
// then the default columns of a console without settings, at their widths, arranged.
void defaultColumns(Cuebird &w);
