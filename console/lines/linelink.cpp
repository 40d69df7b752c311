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
    m_window.serialInput().SetCallerDataServer(Linenumber, StudGrp, text);
}
