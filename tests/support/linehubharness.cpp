#include "tests/support/linehubharness.h"

#include "server/admin/forms.h"
#include "server/engine/linehub.h"
#include "server/engine/model.h"

#include "common/trace.h"

#include <QCoreApplication>
#include <QDir>

LinehubHarness::LinehubHarness()
    : previousDir_(QDir::currentPath()), prompter_(std::make_unique<ScriptedPrompter>()),
      scope_(std::make_unique<ScopedPrompter>(prompter_.get()))
{
    QDir::setCurrent(dir_.path());
    Linehub::setEndProgram([this] { ended_ = true; });
}

LinehubHarness::~LinehubHarness()
{
    Forms::unloadConfigure();
    Forms::unloadUserData();
    window_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Model().clear();
    CloseDebugLog();
    SetDebugMode(false);
    QDir::setCurrent(previousDir_);
}

Linehub &LinehubHarness::start(const QStringList &arguments)
{
    window_ = std::make_unique<Linehub>();
    window_->Form_Load(arguments);
    return *window_;
}
