#pragma once

#include "platform/scriptedprompter.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class Linehub;

// How many times the operator log says "Disconnected Lost User".
int lostUserLines(const Linehub &w);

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
    // Unless a test asks for the real defaults, the start-up finds a Linehub.inf that
    // listens on a free port chosen by the system, so parallel tests never meet port 2001.
    void keepDefaultSettings() { keepDefaults_ = true; }
    // Creates the window and runs its start-up with the command-line arguments.
    Linehub &start(const QStringList &arguments = {});
    Linehub *window() const { return window_.get(); }
    // Unloads every window and forgets the model, as a program that ended; the directory
    // stays, so start() afterwards is a restart.
    void stop();
    bool ended() const { return ended_; }
    // The status the program ended with; -1 while it has not ended.
    int exitStatus() const { return exitStatus_; }

private:
    QTemporaryDir dir_;
    QString previousDir_;
    std::unique_ptr<ScriptedPrompter> prompter_;
    std::unique_ptr<ScopedPrompter> scope_;
    std::unique_ptr<Linehub> window_;
    bool ended_ = false;
    int exitStatus_ = -1;
    bool keepDefaults_ = false;
};
