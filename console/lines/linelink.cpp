/*
 * Passes each request on to the main window's socket or to its server object, and keeps no state
 * beyond the window reference. The server object is asked of the window at every call, so no stale
 * one is held here. The base class's two bodies serve links that have no such object.
 */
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

void WindowLineLink::SetInputSerialPort(qint16 StudGrp, const QByteArray &text)
{
    m_window.serialInput().SetInputSerialPort(StudGrp, text);
}

void WindowLineLink::SetNextCall(qint16 TheNextCallValue, qint16 TheMessageGroupVal)
{
    m_window.serialInput().SetNextCall(TheNextCallValue, TheMessageGroupVal);
}

// Throws rather than ignoring the call, so a sender learns that its text went nowhere.
void LineLink::SetInputSerialPort(qint16, const QByteArray &)
{
    throw PlatformError(ErrorCode::Generic,
                        QStringLiteral("Object variable or With block variable not set"));
}

void LineLink::SetNextCall(qint16, qint16)
{
    throw PlatformError(ErrorCode::Generic,
                        QStringLiteral("Object variable or With block variable not set"));
}
