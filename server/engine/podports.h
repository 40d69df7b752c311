#pragma once

#include "server/engine/podwatch.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>

class Linehub;
class PodPort;
class QTimer;

// The Pods' serial ports: opening with the start-up exchange, the state queries, the
// reading of every report, and the copying of a shared line's state to its other Pods.
// Index d serves Pod number d + 1.
//
// podports.cpp opens the ports and queries them, podreports.cpp reads the reports and
// podmirror.cpp copies a line's state to the other Pods that carry it.
class PodPorts : public QObject {
    Q_OBJECT
public:
    explicit PodPorts(Linehub *window);
    ~PodPorts() override;

    // Closes every Pod port and opens one per Pod of the model, in Pod order.
    void InitializeSerial();
    // The start-up exchange on one port; sets PortInitDone when it ends, however it ends.
    // The caller clears PortInitDone first and waits for it afterwards (waitForPortInit).
    void OpenPort(int ThePort);
    bool PortInitDone = false;
    // Lets other events run until PortInitDone is set.
    void waitForPortInit();

    int portCount() const;
    bool isOpen(int index) const;
    void closePort(int index);
    // Writes a whole message to a Pod port when it is open (traced in debug mode); a closed
    // port drops it. True when it was written.
    bool writeToPod(int index, const QByteArray &message);

    // The serial port of each Pod. Members are added as Pods need them and never removed.
    QList<PodPort *> PODCOM;
    // The push timer of each Pod (5 ms, one-shot): armed when a report changed a string.
    QList<QTimer *> CommTimer;

    // Asks every open Pod one question a second: the port its record (PodWatch) owes a question
    // first. An opening owes every port the Pod has, from the first (a pass); a resynchronisation
    // owes them when nothing is owed; lost questions are owed again by the record's rules. The
    // timer runs while any question is owed.
    QTimer *QueryTimer = nullptr;
    void QueryTimer_Timer();
    // Owes every port of Pod `index` a question, from the first, or only when none is owed.
    enum class PassStart { FromFirstPort, UnlessRunning };
    void startQueryPass(int index, PassStart how);
    // Owes port `port1` of Pod `index` a question, before any owed later.
    void owe(int index, int port1);
    // No Pod is owed a question any more, and the query timer stops.
    void endPasses();
    // The port Pod `index` is asked next; 0 when none is owed.
    int nextToAsk(int index) const;

    // What Linehub knows of port `port1` (1 to 30) of Pod `index` (index as PODCOM) since it
    // started: `Read` once any report of the port has come; `Reading` while a question for it is
    // still to be asked or answered (its Pod waits for its opening or is in its start-up
    // exchange, or its record owes or awaits one); `Unreadable` when Linehub has no way left to
    // read it (the port is closed, the Pod is silent, or the Pod does not answer that port).
    enum class PortKnown { Read, Reading, Unreadable };
    PortKnown portKnown(int index, int port1) const;
    static constexpr int AnswerWaitMs = PodWatch::AnswerWaitMs;
    // How often a lost question, a port the Pod does not answer and a silent Pod's start-up
    // command are asked again.
    static constexpr int SilentRetryMs = PodWatch::RetryMs;

    // The receive event of PODCOM(Index): reads and handles every waiting report. It runs from
    // the event loop, never inside the port's own signal, so that a recovery may close and
    // reopen the port and let other events run.
    void PODCOM_OnComm(int Index);

    // Mirroring: copies a stored report of Pod `pod` (number), port `port1`, line `line` to
    // the other Pods that carry the line.
    void MirrorReport(int pod, const QByteArray &stored, int port1, int line);
    // Whether the line rings on any of its Pods (ports 1 to 20).
    bool FindRing(int TheRingLine);
    // Sends the delayed free copies queued in FReportQueue (700 ms, switched off by its tick).
    QTimer *FAnalyzeTimer = nullptr;
    void FAnalyzeTimer_Timer();

Q_SIGNALS:
    // CommTimer(index) fired: the Pod's line-status string waits to be pushed.
    void CommTimerFired(int index);
    // A key pressed on the Pod on serial port `commPort` ("U" and two digits).
    void KeyEvent(const QByteArray &TheCommand, int TheCommandPort);
    // A report that changed Pod `podNumber`'s slot for port `port1` was stored; `letter` is the
    // report's own letter, before the storing turned "W" into "H" or "L" into "K"; `previous`
    // is the letter the slot held before (as stored; 0 when it had none). Also a report that
    // repeats the stored state while a studio on the Pod has a ring put off (model.h,
    // `RingPutOff`): that is the Pod's next report the put-off waits for; `previous` is then
    // the letter stored, and the Pod's push timer is armed as for a change.
    void ReportStored(int podNumber, int port1, char letter, char previous);

private:
    void addPortMember();
    // PODCOM(index)'s device failed and the port was closed: told in the Pod table and the log.
    void onDeviceLost(int index, const QString &reason);
    // PODCOM(Index) has received a report's worth of characters.
    void onReceived(int Index);
    // At least a report's worth of characters waits on the open port.
    bool reportWaiting(int Index) const;
    // The next read is a state report, or a read that is dropped or traced: nothing that
    // closes the port or lets other events run.
    bool plainReadNext(int Index) const;
    void handleRead(int Index);
    void handleReport(int Index, const QByteArray &report, int port1);
    void resynchronise(int Index);
    void reinitialise(int Index);
    // The records' timer: lost questions, silent Pods and ports a Pod does not answer.
    void reviewTick();
    // Arms the records' timer for the first moment one of them has something to do.
    void scheduleReview();
    // After reading Pod `index`: the questions its reports show lost are owed again.
    void settleRead(int index);
    void tellNotResponding(int index);
    void tellDeaf(int index, const QList<int> &deaf);
    // Ports of Pod `index` told as ones it does not answer that have answered since: told once.
    void tellAnsweringAgain(int index);
    // A silent Pod `index` sends something: told, and once its sending has settled the reply
    // to the start-up command is dropped and its ports are asked again.
    void answeringAgain(int index);
    void rereadAnswering(int index);
    int portsOf(int index) const;
    // While Pod `index` answers again, the next read is no report: the reply to the start-up
    // command, left waiting until its sending has settled.
    bool replyWaiting(int index) const;
    // The next read of Pod `index` is a report or a key event (or too short to tell).
    bool nextIsReport(int index) const;
    // Drops the reply to the start-up command waiting in front of Pod `index`'s reports (all
    // that waits, when the reply cannot be found in it).
    void dropReply(int index);

    Linehub *window_;
    // One flag per port: its reader is running (possibly waiting inside a recovery).
    QList<bool> reading_;
    // One flag per port: what waits has been handed on to PODCOM_OnComm, which has not run yet.
    QList<bool> handedOn_;
    // Per Pod: what Linehub knows of its ports and whether it answers. Kept across closings
    // and applies, which an answer may cross.
    QList<PodWatch> watches_;
    QElapsedTimer sinceStart_;
    QTimer *review_ = nullptr;
    // The Pod (index) whose port the running InitializeSerial opens; -1 when none runs. The
    // Pods after it are opened after it.
    int initializing_ = -1;
};
