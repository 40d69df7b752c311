// Caller data's procedures that the start-up and the user profile use. Stand-ins until the
// caller log is built: each records its call and sets its marks.
#include "console/shell/cuebird.h"

#include "console/forms/menuitem.h"

#include "platform/errors.h"
#include "platform/pathcase.h"

#include <QDir>
#include <QFileInfo>

void Cuebird::AutoDataEntry_Click()
{
    m_standIns.record(QStringLiteral("AutoDataEntry_Click"));
    AutoDataEntry->setChecked(!AutoDataEntry->isChecked());
}

void Cuebird::Data1_Refresh()
{
    m_standIns.record(QStringLiteral("Data1_Refresh"));
    // Opening the caller log: a database that is not there is the platform's error 3024.
    const QString path =
        findPathIgnoringCase(QDir(QDir::currentPath()).filePath(m_state.Data1DatabaseName));
    if (!QFileInfo(path).isFile())
        throw PlatformError(
            ErrorCode::FileNotFound,
            QStringLiteral("Could not find file '%1'.").arg(m_state.Data1DatabaseName));
}

void Cuebird::LogDataForm_UserCheck_Caption(const QString &title)
{
    m_standIns.record(QStringLiteral("LogDataForm.UserCheck=%1").arg(title));
}

void Cuebird::Text1_DblClick()
{
    m_standIns.record(QStringLiteral("Text1_DblClick"));
}
