#pragma once

#include <QObject>
#include <QSet>
#include <QTimer>

class PodPorts;
struct LineItem;

// The one-shot push timers that carry every stored change to the registered consoles.
// Arming a timer that is already armed changes nothing.
//
// A run never waits: a console on the bus is owed each call by its peer (BusConsole), which
// keeps the newest of each kind and makes the calls when the console has answered. Every call
// looks studios and lines up by number when it is made, goes only to a console that is still
// registered where the run found it, and is passed over when what it was for is no longer
// there.
class PushTimers : public QObject {
    Q_OBJECT
public:
    explicit PushTimers(PodPorts *pods, QObject *parent = nullptr);

    void armLineData();
    void armMessage();
    void armNextCall();
    void armSendInfo();

    void CommTimer_Timer(int Index);
    void LineDataTimer_Timer();
    void MessageTimer_Timer();
    void NextCallTimer_Timer();
    void SendInfoTimer_Timer();
    void UCommand(const QByteArray &TheCommand, int TheCommandPort);

    QTimer LineDataTimer;
    QTimer MessageTimer;
    QTimer NextCallTimer;
    QTimer SendInfoTimer;

private:
    // Pushes the caller data of every line whose data changed, but for those whose Pod's
    // line-status push waits: they go right after it.
    void pushLineData();
    bool statusWaits(const LineItem &line) const;

    PodPorts *pods_;
    // Pods whose reports let a next call go since their last line-status push: the "none" goes
    // out after that push, so no console hears it before the state that explains it.
    QSet<int> nextCallEndedOnPod_;
};

// The push timers of the running server (nullptr before the main window exists).
PushTimers *Pushes();
