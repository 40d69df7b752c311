#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>

#include <array>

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

    // Asks every open Pod for the state of each of its ports, one port a second. Each Pod has
    // a pass of its own: an opening starts it from the Pod's first port, a resynchronisation
    // starts one when none runs, and it ends after the Pod's last port. The timer runs while
    // any pass does.
    QTimer *QueryTimer = nullptr;
    // The 0-based port each Pod is asked next (index as PODCOM); -1 when no pass runs.
    QList<qint16> QueryCounter;
    void QueryTimer_Timer();
    // Starts Pod `index`'s pass from its first port, or only when none runs.
    enum class PassStart { FromFirstPort, UnlessRunning };
    void startQueryPass(int index, PassStart how);

    // What Linehub knows of port `port1` (1 to 30) of Pod `index` (index as PODCOM) since it
    // started: `Read` once any report of the port has come; `Reading` while it is still to be
    // read (its Pod waits for its opening or is in its start-up exchange, its query pass has
    // not asked it yet, or it was asked less than `AnswerWaitMs` ago); `Unreadable` when
    // nothing will read it now (the port is closed, or it was asked and the Pod did not answer).
    enum class PortKnown { Read, Reading, Unreadable };
    PortKnown portKnown(int index, int port1) const;
    // How long an asked port's answer counts as on its way.
    static constexpr int AnswerWaitMs = 5000;
    // A Pod is silent when it has sent nothing since its opening began, or nothing since two or
    // more of its ports were asked, once its query pass is over and their answers' wait is up.
    // It is then told as not answering (unless its start-up exchange told it) and is sent the
    // start-up command again at this interval for as long as it sends nothing. What it sends
    // when it answers again is read as ever (the reply to the start-up command is dropped), and
    // its ports are asked again by a query pass from its first port. A Pod that answers is asked
    // nothing more.
    static constexpr int SilentRetryMs = 15000;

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
    // The silent Pods' timer: tells a Pod that has sent nothing as silent and asks it again.
    void silentRetryTick();
    // Asks again each port of Pod `index` asked after `heardMs` and unanswered for
    // `AnswerWaitMs`; true when there was one.
    bool askLostAgain(int index, qint64 heardMs, qint64 nowMs);
    void tellSilent(int index);
    // How many ports of Pod `index` were asked after `heardMs` (on `sinceStart_`), are still
    // unanswered and have had their answers' wait by `nowMs`.
    int lostAnswers(int index, qint64 heardMs, qint64 nowMs) const;
    // Something came from Pod `index`, which last sent something at `heardMs`: when it was
    // silent, or a port asked since then has had no answer for its answers' wait (the last port
    // of a pass asked into a silence among them), it is told and read again.
    void noteHeard(int index, qint64 heardMs);
    // Pod `index` answers again: what it sends is read, and once its sending has settled its
    // ports are asked again from the first.
    void answeringAgain(int index, qint64 heardMs);
    // The answer to the query for port `port1` of Pod `index` came: when two or more ports
    // asked before it and after the Pod last sent something had none, the Pod was silent for a
    // while, and it is read again.
    void answerCame(int index, int port1);
    void rereadAnswering(int index);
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
    // Per Pod, one flag per Pod port (1 to 30): asked for its state by the query pass and not
    // reported since. Kept across closings and applies, which an answer may cross.
    QList<std::array<bool, 31>> queryAwaited_;
    // Per Pod, one flag per port: a report of the port has come since Linehub started.
    QList<std::array<bool, 31>> portRead_;
    // Per Pod, when each port was last asked (on `sinceStart_`).
    QList<std::array<qint64, 31>> askedAtMs_;
    QElapsedTimer sinceStart_;
    // Per Pod: something came from it since its opening began.
    QList<bool> heard_;
    // Per Pod: when something last came from it (on `sinceStart_`; -1 never).
    QList<qint64> heardAtMs_;
    // Per Pod: when something came from it before what is being read now.
    QList<qint64> heardBeforeMs_;
    // Per Pod: told as not answering; asked again at SilentRetryMs until it sends something.
    QList<bool> silent_;
    // Per Pod: it answered again and its new query pass waits for its sending to settle; its
    // reports are read meanwhile, the reply to the start-up command is left until then.
    QList<bool> reopening_;
    QTimer *silentRetry_ = nullptr;
    // The Pod (index) whose port the running InitializeSerial opens; -1 when none runs. The
    // Pods after it are opened after it.
    int initializing_ = -1;
};
