// The serial links' procedures of the main window: the Pod port's receive event during the
// start-up probe, and stand-ins for the serial menus until the serial links are built.
#include "console/shell/cuebird.h"

#include "console/forms/menuitem.h"
#include "console/serial/commcontrol.h"

#include "common/trace.h"
#include "platform/eventwait.h"

#include <QElapsedTimer>

void Cuebird::Comm1_OnComm()
{
    RunTraced("Cuebird_Comm1_OnComm", [&] {
        if (!m_state.WaitingForMonitor) {
            // Stand-in until the direct link's report parser is built.
            Comm1->input();
            m_standIns.record(QStringLiteral("Comm1_OnComm"));
            return;
        }
        // The start-up reply: read on, serving no other event, until it is complete or five
        // seconds have passed.
        QByteArray reply;
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            reply += Comm1->input();
            if (reply.contains("Line monitor ON") || clock.elapsed() > 5000)
                break;
            Comm1->waitForBytes(int(qMax<qint64>(1, 5000 - clock.elapsed())));
        }
        m_state.WaitingForMonitor = false;
    });
}

bool Cuebird::ProbePod()
{
    Comm1->setPortOpen(false);
    m_state.WaitingForMonitor = true;
    Comm1->setInputLen(0);
    Comm1->setRThreshold(1);
    Comm1->setPortOpen(true);
    Comm1->output(QByteArrayLiteral("M"));
    // Only the first character must come within three seconds; the receive event then reads
    // the rest itself.
    return waitUntil([this] { return !m_state.WaitingForMonitor; }, m_probeWaitMs);
}

// ---- Stand-ins until the serial links are built: each records its call and sets its marks.

void Cuebird::ComN_Click(int n)
{
    m_standIns.record(QStringLiteral("Com%1_Click").arg(n));
    MenuItem *coms[] = {Com1, Com2, Com3, Com4};
    for (int i = 1; i <= 4; ++i)
        coms[i - 1]->setChecked(i == n);
    NetworkConnectionOption->setChecked(false);
    WinsockMenu->setChecked(false);
}

void Cuebird::Com1_Click()
{
    ComN_Click(1);
}

void Cuebird::Com2_Click()
{
    ComN_Click(2);
}

void Cuebird::Com3_Click()
{
    ComN_Click(3);
}

void Cuebird::Com4_Click()
{
    ComN_Click(4);
}

void Cuebird::PortOn_Click()
{
    m_standIns.record(QStringLiteral("PortOn_Click"));
    PortOn->setChecked(true);
    Off->setChecked(false);
}

void Cuebird::Off_Click()
{
    m_standIns.record(QStringLiteral("Off_Click"));
    if (Comm1->portOpen())
        Comm1->setPortOpen(false);
    Off->setChecked(true);
    PortOn->setChecked(false);
}

void Cuebird::RemoteComN_Click(int n)
{
    m_standIns.record(QStringLiteral("RemoteCom%1_Click").arg(n));
    MenuItem *coms[] = {RemoteCom1, RemoteCom2, RemoteCom3, RemoteCom4};
    for (int i = 1; i <= 4; ++i)
        coms[i - 1]->setChecked(i == n);
}

void Cuebird::RemoteCom1_Click()
{
    RemoteComN_Click(1);
}

void Cuebird::RemoteCom2_Click()
{
    RemoteComN_Click(2);
}

void Cuebird::RemoteCom3_Click()
{
    RemoteComN_Click(3);
}

void Cuebird::RemoteCom4_Click()
{
    RemoteComN_Click(4);
}

void Cuebird::RemoteOn_Click()
{
    m_standIns.record(QStringLiteral("RemoteOn_Click"));
    RemoteOn->setChecked(true);
    RemoteOff->setChecked(false);
}

void Cuebird::RemoteOff_Click()
{
    m_standIns.record(QStringLiteral("RemoteOff_Click"));
    RemoteOff->setChecked(true);
    RemoteOn->setChecked(false);
}
