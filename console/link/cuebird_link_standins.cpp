// Stand-ins for what the server link calls but other subsystems build (the line display's
// refresh pass and row marks, call control's key events, the layout's screen rebuild), and
// for the link's bus, access-rights and phone-system parts that come later. Each records its
// call and sets what the real one marks.
#include "console/shell/cuebird.h"

#include "console/forms/menuitem.h"
#include "console/serial/commcontrol.h"

#include <QTimer>

void Cuebird::UCommand(const QByteArray &text)
{
    m_standIns.record(QStringLiteral("UCommand(%1)").arg(QString::fromLatin1(text)));
}

void Cuebird::RedefineScreen()
{
    m_standIns.record(QStringLiteral("RedefineScreen"));
    // The rebuild sizes the per-line arrays for the studio's lines.
    m_state.resizeLineArrays(m_state.NumLines);
    m_state.KeepWindowSize = false;
}

void Cuebird::SetEnabledDisabled()
{
    m_standIns.record(QStringLiteral("SetEnabledDisabled"));
}

void Cuebird::LinkReplyStandIn(const CommandPacket &packet)
{
    m_standIns.record(QStringLiteral("Reply(%1)").arg(packet.CMD));
}

void Cuebird::NetworkConnectionOption_Click()
{
    m_standIns.record(QStringLiteral("NetworkConnectionOption_Click"));
    if (Comm1->portOpen())
        Comm1->setPortOpen(false);
    for (MenuItem *m : {Com1, Com2, Com3, Com4, WinsockMenu})
        m->setChecked(false);
    NetworkConnectionOption->setChecked(true);
}

void Cuebird::NetworkDisconnect()
{
    m_standIns.record(QStringLiteral("NetworkDisconnect"));
}

void Cuebird::RequestAccessRights(int group)
{
    m_standIns.record(QStringLiteral("RequestAccessRights(%1)").arg(group));
}

void Cuebird::RequestFirstUnblocked()
{
    m_standIns.record(QStringLiteral("RequestFirstUnblocked"));
}
