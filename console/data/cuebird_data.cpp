// Caller data on the main window: the caller-data window's opener, the automatic data entry
// option, and the caller log (its choice and creation, the title check, the log options and
// the viewer).
#include "console/shell/cuebird.h"

#include "console/data/callerlog.h"
#include "console/data/callerlogbacklog.h"
#include "console/data/databaseviewer.h"
#include "console/data/flashmessa.h"
#include "console/data/form4.h"
#include "console/data/logdataform.h"
#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"

#include "common/trace.h"
#include "common/trimblanks.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/pathcase.h"
#include "platform/prompter.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString CallerRecords = QStringLiteral("Caller Records");

} // namespace

void Cuebird::connectDataEvents()
{
    connect(DatabasePathMenuItem, &MenuItem::click, this, &Cuebird::DatabasePathMenuItem_Click);
    connect(ShowDatabaseMenuItem, &MenuItem::click, this, &Cuebird::ShowDatabaseMenuItem_Click);
    connect(LogDataOptionsMenu, &MenuItem::click, this, &Cuebird::LogDataOptionsMenu_Click);
    connectMessageLineEvents();
}

// ---- The caller-data window

void Cuebird::ShowForm4(const QString &Caption)
{
    // The caption loads a window that is not open; one open for another row loads afresh.
    if (!m_form4) {
        m_form4 = new Form4(*this);
        m_form4->setWindowTitle(Caption);
        m_form4->Form_Load();
    } else {
        m_form4->setWindowTitle(Caption);
        if (m_form4->loadedRow() != m_state.DataEntryLine)
            m_form4->Form_Load();
    }
    m_form4->show();
    m_form4->raise();
    m_form4->activateWindow();
}

void Cuebird::AutoDataEntry_Click()
{
    RunTraced("Cuebird_AutoDataEntry",
              [&] { AutoDataEntry->setChecked(!AutoDataEntry->isChecked()); });
}

// ---- The caller log

QString Cuebird::CallerLogPath(const QString &name) const
{
    return findPathIgnoringCase(QDir(QDir::currentPath()).filePath(name));
}

void Cuebird::Data1_Refresh()
{
    // A database that is not there is the platform's error 3024. A saved path that names a
    // file holding no caller log is treated the same way: it is not opened, and its callers
    // forget it, so rows never go anywhere but into a caller log's table. A log that is there
    // but cannot be read now is kept: only the user hears of it.
    // Only a file that is not there is missing; one that cannot be looked at now (a folder that
    // cannot be searched, an I/O error) is left to the open below, which tells it as unreadable.
    const QString path = CallerLogPath(m_state.Data1DatabaseName);
    const Database::Look look = Database::look(path);
    if (look == Database::Look::Missing ||
        (look == Database::Look::There && !QFileInfo(path).isFile()))
        throw PlatformError(
            ErrorCode::FileNotFound,
            QStringLiteral("Could not find file '%1'.").arg(m_state.Data1DatabaseName));
    CallerLog log;
    log.setDatabaseName(path);
    QString why;
    CallerLog::Failure failure = CallerLog::Failure::Refused;
    log.userFieldName(&why, &failure);
    if (failure == CallerLog::Failure::None) {
        m_callerLogUnreadTold.clear();
        return;
    }
    if (CallerLogBacklog::waitsFor(failure)) {
        TellCallerLogUnreadable("Cuebird_Data1_Refresh", m_state.Data1DatabaseName, failure, why);
        return;
    }
    if (failure == CallerLog::Failure::Missing)
        throw PlatformError(ErrorCode::FileNotFound, why);
    throw PlatformError(ErrorCode::FileNotFound,
                        QStringLiteral("%1 holds no caller log: %2").arg(path, why));
}

void Cuebird::CreateDatabase(const QString &path)
{
    QString why;
    if (!CallerLog::CreateDatabase(path, CaptionLabel(12)->caption(), &why))
        TraceError("Cuebird_CreateDatabase", why);
}

void Cuebird::DatabasePathMenuItem_Click()
{
    RunTraced("Cuebird_DatabasePathMenuItem_Click", [&] {
        FileDialogRequest request;
        request.title = QStringLiteral("Open");
        request.directory = m_state.Data1DatabaseName;
        request.filter = QStringLiteral("All Files (*.*);;Access Database Files (*.mdb)");
        request.filterIndex = 2;
        request.refuseReadOnly = true;
        const std::optional<QString> chosen =
            Prompter::instance().fileName(PromptKind::OpenFile, this, request);
        if (!chosen || chosen->isEmpty())
            return;
        const QString path = *chosen;
        // Only a name picked here makes a new caller log, and only where nothing is.
        if (Database::look(CallerLogPath(path)) == Database::Look::Missing)
            CreateDatabase(path);
        CallerLog log;
        log.setDatabaseName(CallerLogPath(path));
        QString why;
        CallerLog::Failure failure = CallerLog::Failure::Refused;
        const QString field = TrimBlanks(log.userFieldName(&why, &failure));
        if (CallerLogBacklog::waitsFor(failure)) {
            // A caller log that cannot be read now is chosen all the same, and the user is
            // told why; its title cannot be checked until it is chosen again.
            m_state.Data1DatabaseName = path;
            m_state.Data1RecordSource = CallerRecords;
            CallerLogChosen(path);
            m_callerLogUnreadTold.clear();
            TellCallerLogUnreadable("Cuebird_DatabasePathMenuItem_Click", path, failure, why);
            return;
        }
        if (field.isEmpty()) {
            ShowMessage(QStringLiteral("%1 is not a caller log, so the caller log stays as it "
                                       "was.")
                            .arg(path));
            throw PlatformError(ErrorCode::Generic, why);
        }
        m_state.Data1DatabaseName = path;
        m_state.Data1RecordSource = CallerRecords;
        CallerLogChosen(path);

        // The title check: the log's user field and the user column should carry one title.
        const QString title = TrimBlanks(CaptionLabel(12)->caption());
        if (field == title)
            return;
        const QString question =
            QStringLiteral("The title of the User definable field in the database (") + field +
            QStringLiteral(") does not match ") +
            QStringLiteral("the title of the user definable field in Cuebird (") + title +
            QStringLiteral(").  Do you wish to change Cuebird to match?");
        if (!Prompter::instance().askYesNo(this, question))
            return;
        QString refused;
        if (!CallerLog::IsFieldTitle(field, &refused))
            throw PlatformError(ErrorCode::Generic, refused);
        DisplayOptionForm &options = displayOptionForm();
        const QString old = options.CheckItem(12)->caption();
        options.CheckItem(12)->setCaption(field);
        CaptionLabel(12)->setCaption(field);
        LogDataForm_UserCheck_Caption(field);
        for (int i = 0; i < options.List1->listCount(); ++i) {
            if (options.List1->list(i) == old)
                SetOrderListEntry(i, field);
        }
    });
}

LogDataForm &Cuebird::logDataForm()
{
    if (!m_logDataForm) {
        m_logDataForm = new LogDataForm(*this);
        m_logDataForm->Form_Load();
    }
    return *m_logDataForm;
}

void Cuebird::LogDataForm_UserCheck_Caption(const QString &title)
{
    logDataForm().UserCheck->setCaption(title);
}

void Cuebird::LogDataOptionsMenu_Click()
{
    // Every showing starts from the flags and the title in force now.
    LogDataForm &window = logDataForm();
    window.Form_Load();
    window.UserCheck->setCaption(TrimBlanks(CaptionLabel(12)->caption()));
    window.show();
    window.raise();
    window.activateWindow();
}

void Cuebird::ShowDatabaseMenuItem_Click()
{
    if (!m_databaseViewer) {
        m_databaseViewer = new DatabaseViewer(*this);
        m_databaseViewer->Form_Load();
    }
    m_databaseViewer->show();
    m_databaseViewer->raise();
    m_databaseViewer->activateWindow();
}

Form4 *Cuebird::form4() const
{
    return m_form4;
}

DatabaseViewer *Cuebird::databaseViewer() const
{
    return m_databaseViewer;
}

LogDataForm *Cuebird::logDataFormIfLoaded() const
{
    return m_logDataForm;
}

FlashMessA *Cuebird::flashMessAIfLoaded() const
{
    return m_flashMessA;
}
