#include "tests/support/timedatestandin.h"

#include <QDBusMessage>

void TimedateStandIn::SetTime(qlonglong usec_utc, bool relative, bool interactive)
{
    calls.append({usec_utc, relative, interactive, message().isInteractiveAuthorizationAllowed()});
    if (!errorName.isEmpty())
        sendErrorReply(errorName, QStringLiteral("Stand-in refusal"));
}
