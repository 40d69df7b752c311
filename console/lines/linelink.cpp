#include "console/lines/linelink.h"

#include "console/link/linehubbus.h"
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

void WindowLineLink::SetCallerDataServer(qint16 Linenumber, qint16 StudGrp, const QByteArray &text)
{
    SerialInputProxy *serialInput = m_window.serialInputObject();
    if (!serialInput)
        throw PlatformError(ErrorCode::Generic,
                            QStringLiteral("Object variable or With block variable not set"));
    serialInput->SetCallerDataServer(Linenumber, StudGrp, text);
}
