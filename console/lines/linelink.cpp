#include "console/lines/linelink.h"

#include "console/link/winsock.h"
#include "console/shell/cuebird.h"
#include "platform/errors.h"

void WindowLineLink::CheckWinsPort()
{
    m_window.CheckWinsPort();
}

void WindowLineLink::SendData(const QByteArray &bytes)
{
    m_window.Winsock1->SendData(bytes);
}

void WindowLineLink::SetCallerDataServer(qint16, qint16, const QByteArray &)
{
    throw PlatformError(ErrorCode::Generic,
                        QStringLiteral("Object variable or With block variable not set"));
}
