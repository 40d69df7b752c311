#include "console/lines/linelink.h"

#include "platform/errors.h"

void NoLineLink::SendData(const QByteArray &)
{
    throw PlatformError(ErrorCode::SocketNotConnected);
}

void NoLineLink::SetCallerDataServer(qint16, qint16, const QByteArray &)
{
    throw PlatformError(ErrorCode::Generic,
                        QStringLiteral("Object variable or With block variable not set"));
}
