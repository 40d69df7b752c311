// Start-up, settings file and the two shut-downs of the main window.
#include "server/admin/configure.h"
#include "server/admin/forms.h"
#include "server/admin/userdata.h"
#include "server/engine/configdatabase.h"
#include "server/engine/linehub.h"
#include "server/engine/model.h"
#include "server/engine/serversettings.h"
#include "server/service/consolelistener.h"
#include "server/service/profilesaves.h"

#include "common/debugform.h"
#include "common/trace.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/prompter.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>

#include <cstdio>
#include <unistd.h>

namespace {
std::function<void(int)> &endProgramHook()
{
    // The program ends at once, even from inside a wait that lets events run; everything
    // worth keeping has been written by then.
    static std::function<void(int)> hook = [](int status) { ::_exit(status); };
    return hook;
}

QString settingsPath()
{
    return ServerFilePath(QStringLiteral("Linehub.inf"));
}

QString description(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}
} // namespace

void Linehub::setEndProgram(std::function<void(int)> end)
{
    endProgramHook() = std::move(end);
}

void Linehub::Form_Load(const QStringList &arguments)
{
    startDirectory_ = QDir::currentPath();
    // Until listening starts, a failure ends the start-up with the window up and nothing
    // else running.
    try {
        if (arguments.join(QLatin1Char(' ')) == QLatin1String("D")) {
            SetDebugMode(true);
            if (!OpenDebugLog(ServerFilePath(QStringLiteral("LHDebug.txt"))))
                throw std::runtime_error("Cannot open LHDebug.txt");
        }
        show();
        setCursor(Qt::WaitCursor);
        readSettings();
    } catch (const std::exception &e) {
        WriteTrace(QStringLiteral("Linehub_Form_Load Error - ") + description(e));
        return;
    }
    // From here on a failure is traced and the next step runs.
    RunTraced("Linehub_Form_Load", [this] { startListening(); });
    tellSettingsProblems();
    RunTraced("Linehub_Form_Load", [] { Forms::configure()->ExitButton_Click(); });
    RunTraced("Linehub_Form_Load", [] {
        Forms::userData();
        Forms::unloadUserData();
    });
    unsetCursor();
}

void Linehub::readSettings()
{
    std::optional<ServerSettingsRecord> stored;
    settingsMadeHere_ = !QFileInfo::exists(settingsPath());
    try {
        stored = readServerSettings(settingsPath());
    } catch (const PlatformError &e) {
        // Consoles must still get in: the defaults stand, and the operator is told once
        // listening has started.
        WriteTrace(QStringLiteral("Linehub_Form_Load Error - ") + e.description());
        settingsUnreadable_ = e.description();
    }
    if (!stored) {
        // An empty file: the default password; the port and the mark keep their design values.
        ServerPassword = ServerSettingsRecord::DefaultPassword;
        return;
    }
    const ServerSettingsRecord &record = *stored;
    ServerPassword = record.ServerPassword;
    // Port 0 lets the system choose a free port; a stored port that no socket can have
    // falls back to the design port.
    if (record.ListenPort >= 0 && record.ListenPort <= 65535)
        designPort_ = quint16(record.ListenPort);
    PassReqMenu->setChecked(record.PasswordRequired);
}

bool Linehub::listenOn(quint16 port, QString *error, bool *inUse)
{
    auto *candidate = new ConsoleListener(this);
    if (!candidate->listen(QHostAddress::Any, port)) {
        if (error)
            *error = candidate->errorString();
        if (inUse)
            *inUse = candidate->serverError() == QAbstractSocket::AddressInUseError;
        delete candidate;
        return false;
    }
    // The new listener takes over; whoever accepts connections follows the signal.
    candidate->setObjectName(QStringLiteral("Winsock1"));
    QTcpServer *old = winsock_;
    winsock_ = candidate;
    designPort_ = candidate->serverPort();
    if (old) {
        old->close();
        old->deleteLater();
    }
    Q_EMIT listenerChanged(winsock_);
    return true;
}

quint16 Linehub::listenPort() const
{
    return winsock_ && winsock_->isListening() ? winsock_->serverPort() : 0;
}

void Linehub::startListening()
{
    quint16 port = designPort_;
    for (;;) {
        QString error;
        bool inUse = false;
        if (listenOn(port, &error, &inUse))
            return;
        if (!inUse)
            throw std::runtime_error(error.toStdString());
        const auto answer = Prompter::instance().input(
            this,
            QStringLiteral("The Current Socket Port %1 is in use.  Please choose another socket.")
                .arg(port),
            QString(), QString::number(port), false);
        // Cancelling leaves the server without a listening port rather than asking forever.
        if (!answer)
            throw std::runtime_error("No free port chosen; not listening for consoles");
        const auto chosen = toInt32(leadingNumber(*answer));
        if (chosen && *chosen >= 1 && *chosen <= 65535)
            port = quint16(*chosen);
    }
}

void Linehub::tellSettingsProblems()
{
    // Each names the file and the reason.
    QStringList problems;
    if (!settingsUnreadable_.isEmpty())
        problems << settingsUnreadable_ + QStringLiteral(".  Linehub uses its default settings.");
    if (const auto why = settingsUnwritable(settingsPath())) {
        const QString problem = QStringLiteral("Cannot write %1: %2").arg(settingsPath(), *why);
        WriteTrace(QStringLiteral("Linehub_Form_Load Error - ") + problem);
        problems << problem +
                        QStringLiteral(".  The settings will not be saved when Linehub ends.");
    }
    if (!problems.isEmpty())
        Prompter::instance().message(this, problems.join(QStringLiteral("\r\n\r\n")));
}

void Linehub::closeEvent(QCloseEvent *event)
{
    if (ending_ || Form_Unload()) {
        event->accept();
        return;
    }
    event->ignore();
}

void Linehub::LinehubExitMenuItem_Click()
{
    close();
}

bool Linehub::Form_Unload()
{
    for (const auto &studio : Model().StudioCollection) {
        if (!studio->Client_Collection.isEmpty()) {
            Prompter::instance().message(
                this, QStringLiteral("There are clients still using this resource.  It cannot be "
                                     "shut down.  Please shut down all Cuebird clients before "
                                     "terminating Linehub or Select Force Shutdown from the File "
                                     "Menu."));
            return false;
        }
    }
    const bool saved = writeSettings("Linehub_Form_Unload");
    endProgram(saved ? 0 : 1);
    return true;
}

void Linehub::mnuForceShutdown_Click()
{
    for (const auto &studio : Model().StudioCollection) {
        if (studio->Client_Collection.isEmpty())
            continue;
        if (!Prompter::instance().askYesNo(
                this, QStringLiteral("There are clients still using this resource.  Are you sure "
                                     "you want to shutdown?")))
            return;
    }
    const bool saved = writeSettings("Linehub_mnuForceShutdown_Click");
    endProgram(saved ? 0 : 1);
}

void Linehub::TerminateWithoutQuestions()
{
    const bool saved = writeSettings("Linehub_mnuForceShutdown_Click");
    endProgram(saved ? 0 : 1);
}

void Linehub::EndUnanswered()
{
    std::fprintf(stderr,
                 "linehub: Linehub needs an answer to this and no box can be seen here "
                 "(platform \"%s\").  Give the answers where Linehub has a display, or in a "
                 "file named by LH_PROMPT_SCRIPT.  Linehub ends; nothing was written.\n",
                 qPrintable(QApplication::platformName()));
    // The folder is left as it was found: the empty Linehub.inf the start-up made, and the
    // configuration the set-up was building beside its place with SQLite's files beside it.
    if (settingsMadeHere_ && QFileInfo(settingsPath()).size() == 0)
        QFile::remove(settingsPath());
    const QString building = ConfigBuildPath(Configure::databasePath());
    for (const QString &suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(building + suffix);
    endProgram(1);
}

bool Linehub::writeSettings(const char *where)
{
    try {
        ServerSettingsRecord record;
        record.ListenPort = listenPort() ? listenPort() : designPort_;
        record.ServerPassword = ServerPassword;
        record.PasswordRequired = PassReqMenu->isChecked();
        writeServerSettings(settingsPath(), record);
        return true;
    } catch (const std::exception &e) {
        const QString why = QString::fromUtf8(e.what());
        TraceError(where, why);
        // The program ends now: the error output is what is left to tell the operator.
        std::fprintf(stderr, "linehub: the settings were not saved: %s\n", qPrintable(why));
        return false;
    }
}

void Linehub::endProgram(int status)
{
    ending_ = true;
    // Profiles still kept for a Security.mdb that refused them get one last try, else are told;
    // a profile lost in this run ends the program with status 1, as unsaved settings do.
    const bool lost = ProfileSaves::finishAny();
    CloseDebugLog();
    endProgramHook()(lost && status == 0 ? 1 : status);
}

void Linehub::PassReqMenu_Click()
{
    PassReqMenu->setChecked(!PassReqMenu->isChecked());
}

bool Linehub::passwordRequired() const
{
    return PassReqMenu->isChecked();
}

void Linehub::setPasswordRequired(bool on)
{
    PassReqMenu->setChecked(on);
}

void Linehub::Form_KeyDown(int KeyCode)
{
    if (DebugMode() && KeyCode == 116)
        ShowDebugWindow();
}
