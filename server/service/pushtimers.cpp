#include "server/service/pushtimers.h"

#include "server/engine/linehub.h"
#include "server/engine/podports.h"

#include "platform/timerarm.h"

PushTimers::PushTimers(PodPorts *pods, QObject *parent) : QObject(parent), pods_(pods)
{
    LineDataTimer.setInterval(10);
    MessageTimer.setInterval(20);
    NextCallTimer.setInterval(20);
    SendInfoTimer.setInterval(20);
}

void PushTimers::armLineData()
{
    armTimer(LineDataTimer);
}

void PushTimers::armMessage()
{
    armTimer(MessageTimer);
}

void PushTimers::armNextCall()
{
    armTimer(NextCallTimer);
}

void PushTimers::armSendInfo()
{
    armTimer(SendInfoTimer);
}

void PushTimers::CommTimer_Timer(int) {}
void PushTimers::LineDataTimer_Timer() {}
void PushTimers::MessageTimer_Timer() {}
void PushTimers::NextCallTimer_Timer() {}
void PushTimers::SendInfoTimer_Timer() {}
void PushTimers::UCommand(const QByteArray &, int) {}

PushTimers *Pushes()
{
    return MainWindow() ? MainWindow()->pushes() : nullptr;
}
