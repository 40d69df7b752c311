// Stand-ins for what the server link calls but other subsystems build (call control's key
// events and enabled buttons). Each records its call and sets what the real one marks.
#include "console/shell/cuebird.h"

void Cuebird::UCommand(const QByteArray &text)
{
    m_standIns.record(QStringLiteral("UCommand(%1)").arg(QString::fromLatin1(text)));
}

void Cuebird::SetEnabledDisabled()
{
    m_standIns.record(QStringLiteral("SetEnabledDisabled"));
}
