#pragma once

#include "platform/scriptedprompter.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class Linehub;

// A Linehub main window running in the test process, in a fresh temporary directory that
// is the current directory while it lives. Questions are answered from `answers`; the end
// of the program is recorded instead of ending the test.
class LinehubHarness {
public:
    LinehubHarness();
    ~LinehubHarness();

    QString dir() const { return dir_.path(); }
    QString path(const QString &name) const { return dir_.filePath(name); }

    ScriptedPrompter &prompter() { return *prompter_; }
    // Creates the window and runs its start-up with the command-line arguments.
    Linehub &start(const QStringList &arguments = {});
    Linehub *window() const { return window_.get(); }
    bool ended() const { return ended_; }

private:
    QTemporaryDir dir_;
    QString previousDir_;
    std::unique_ptr<ScriptedPrompter> prompter_;
    std::unique_ptr<ScopedPrompter> scope_;
    std::unique_ptr<Linehub> window_;
    bool ended_ = false;
};
