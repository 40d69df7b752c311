/*
 * Runs the main window inside the test process, with its own current directory, scripted answers
 * and a recorded end of program. start() writes settings if needed and loads the window; stop()
 * unloads everything but keeps the directory, so the next start() finds the files of the last run.
 */
#include "tests/support/linehubharness.h"

#include "server/admin/forms.h"
#include "server/engine/linehub.h"
#include "server/engine/model.h"
#include "server/engine/serversettings.h"

#include "common/trace.h"

#include <QCoreApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QFile>

LinehubHarness::LinehubHarness()
    : previousDir_(QDir::currentPath()), prompter_(std::make_unique<ScriptedPrompter>()),
      scope_(std::make_unique<ScopedPrompter>(prompter_.get()))
{
    QDir::setCurrent(dir_.path());
    Linehub::setEndProgram([this](int status) {
        ended_ = true;
        exitStatus_ = status;
    });
}

LinehubHarness::~LinehubHarness()
{
    // The windows go while their directory still exists and is current.
    stop();
    QDir::setCurrent(previousDir_);
}

void LinehubHarness::stop()
{
    Forms::unloadConfigure();
    Forms::unloadUserData();
    window_.reset();
    // deleteLater() needs an event loop to act, so the pending deletions are carried out here,
    // before the model is cleared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Model().clear();
    CloseDebugLog();
    SetDebugMode(false);
    ended_ = false;
    exitStatus_ = -1;
}

Linehub &LinehubHarness::start(const QStringList &arguments)
{
    const QString settings = path(QStringLiteral("Linehub.inf"));
    // A file already there is kept, so settings survive a restart.
    if (!keepDefaults_ && !QFile::exists(settings)) {
        ServerSettingsRecord record;
        record.ListenPort = 0;
        record.PasswordRequired = true;
        writeServerSettings(settings, record);
    }
    window_ = std::make_unique<Linehub>();
    window_->Form_Load(arguments);
    return *window_;
}

int lostUserLines(const Linehub &w)
{
    return int(w.Text1->toPlainText()
                   .split(QLatin1Char('\n'))
                   .count(QStringLiteral("Disconnected Lost User")));
}
