// Reading the Pods' reports: three characters at a time, checked, stored in the line-status
// strings and handed on to mirroring and the push timers.
#include "server/engine/linehub.h"
#include "server/engine/model.h"
#include "server/engine/podport.h"
#include "server/engine/podports.h"
#include "server/engine/podrules.h"
#include "server/service/pushtimers.h"

#include "common/datetimetext.h"
#include "common/podprotocol.h"
#include "common/trace.h"
#include "platform/eventwait.h"
#include "platform/timerarm.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {
constexpr char Where[] = "Linehub_PODCOM_OnComm";

std::runtime_error failure(const QString &text)
{
    return std::runtime_error(text.toStdString());
}

// Whether a studio on Pod `podNumber` has a ring put off, waiting for the Pod's next report.
bool ringPutOffOn(const RunTimeModel &model, int podNumber)
{
    for (const auto &studio : model.StudioCollection) {
        if (studio->PodNumber == podNumber &&
            std::find(studio->RingPutOff.cbegin(), studio->RingPutOff.cend(), true) !=
                studio->RingPutOff.cend())
            return true;
    }
    return false;
}
} // namespace

bool PodPorts::reportWaiting(int Index) const
{
    // A port in its start-up exchange is left alone; its reply belongs to the opening.
    const PodPort *port = PODCOM.at(Index);
    return port->isOpen() && port->receiveThreshold() > 0 &&
           port->bytesWaiting() >= port->receiveThreshold();
}

bool PodPorts::plainReadNext(int Index) const
{
    const PodItem *pod = Model().pod(Index + 1);
    const int podType = pod ? PodTypeOfStatus(pod->Current_Status) : 0;
    switch (CheckRead(TrimBlanks(PODCOM.at(Index)->peek()), podType).kind) {
    case ReadKind::Empty:
    case ReadKind::Short:
    case ReadKind::OutOfRange:
    case ReadKind::Report:
        return true;
    case ReadKind::BadDigits:
    case ReadKind::BadFirst:
    case ReadKind::KeyEvent:
        break;
    }
    return false;
}

void PodPorts::onReceived(int Index)
{
    // This runs inside the port's own read signal. State reports are handled at once, so a
    // report costs the event loop, which polls every console's socket on each pass, no pass
    // of its own. The first read that may close the port or let other events run (a key
    // event, whose push may wait on a console, or a recovery) is handed on, with everything
    // behind it, to PODCOM_OnComm from the event loop; until that has run nothing more is
    // read here, so the reports keep their order.
    if (Index < 0 || Index >= PODCOM.size() || reading_.at(Index) || handedOn_.at(Index))
        return;
    // A Pod that was silent is read again; what it sends now is read like anything it sends.
    if (watches_[Index].heardFrom(sinceStart_.elapsed()))
        answeringAgain(Index);
    reading_[Index] = true;
    while (reportWaiting(Index) && plainReadNext(Index) && !replyWaiting(Index))
        RunTraced(Where, [this, Index] { handleRead(Index); });
    reading_[Index] = false;
    // The questions its reports show lost are asked again.
    settleRead(Index);
    if (!reportWaiting(Index) || replyWaiting(Index))
        return;
    handedOn_[Index] = true;
    QMetaObject::invokeMethod(
        this, [this, Index] { PODCOM_OnComm(Index); }, Qt::QueuedConnection);
}

void PodPorts::PODCOM_OnComm(int Index)
{
    if (Index < 0 || Index >= PODCOM.size())
        return;
    handedOn_[Index] = false;
    if (reading_.at(Index))
        return; // a reader of this port is already running; it reads what is waiting
    reading_[Index] = true;
    // Every report waiting is read now, whatever became of the one before it (dropped, a key
    // event, a recovery): nothing may wait for further bytes that might never come. A Pod that
    // answers again leaves the reply to the start-up command until its sending has settled.
    while (reportWaiting(Index) && !replyWaiting(Index))
        RunTraced(Where, [this, Index] { handleRead(Index); });
    reading_[Index] = false;
    settleRead(Index);
}

void PodPorts::handleRead(int Index)
{
    const QByteArray read = TrimBlanks(PODCOM.at(Index)->read());
    if (read.isEmpty())
        return;
    TraceSerial(Index, read, true);

    const PodItem *pod = Model().pod(Index + 1);
    const int podType = pod ? PodTypeOfStatus(pod->Current_Status) : 0;
    const ReadCheck check = CheckRead(read, podType);
    switch (check.kind) {
    case ReadKind::Empty:
        return;
    case ReadKind::Short:
        throw failure(QStringLiteral("Short report \"%1\"").arg(QString::fromLatin1(read)));
    case ReadKind::BadDigits:
        resynchronise(Index);
        return;
    case ReadKind::BadFirst:
        reinitialise(Index);
        return;
    case ReadKind::KeyEvent:
        Q_EMIT KeyEvent(read, PODCOM.at(Index)->portNumber());
        return;
    case ReadKind::OutOfRange:
        // Never written past the end of a string: the Pod reported a port it cannot have.
        TraceError(Where, QStringLiteral("Report %1 names port %2, which Pod %3 does not have")
                              .arg(QString::fromLatin1(read))
                              .arg(check.port1)
                              .arg(Index + 1));
        return;
    case ReadKind::Report:
        handleReport(Index, read, check.port1);
        return;
    }
}

void PodPorts::handleReport(int Index, const QByteArray &report, int port1)
{
    RunTimeModel &model = Model();
    // The first report of a port that was asked for its state is the answer.
    PodWatch &watch = watches_[Index];
    const bool firstRead = !watch.wasRead(port1);
    const bool answersQuery = watch.answer(port1);
    const int lineNumber =
        FindReportedLine(model.StudioCollection, PODCOM.at(Index)->portNumber(), port1);
    if (lineNumber == 0)
        return; // no studio uses the port

    PodItem *pod = model.pod(Index + 1);
    LineItem *line = model.line(lineNumber);
    if (!pod)
        throw failure(QStringLiteral("No Pod %1").arg(Index + 1));
    if (!line)
        throw failure(QStringLiteral("No line %1").arg(lineNumber));

    // The effect on the line applies also when the report repeats the stored state (a Pod
    // that reports a ring again has a new caller), except where the report is no new event
    // but the state the line's time and caller data already belong to: the answer to a query
    // (whether asked before or after an apply), or the first report of a port whose state an
    // apply carried over.
    const QByteArray stored = StoredForm(report, SlotOf(pod->Current_Status, port1));
    const QByteArray previous = SlotOf(pod->Current_Status, port1);
    const bool carried = std::exchange(pod->StateCarried[port1], false);
    const bool sameCall = previous == stored && (carried || answersQuery);
    const auto rule = PodLetterFor(report.at(0));
    if (!sameCall) {
        if (rule->clearsCallerData && !line->Line_Data.isEmpty()) {
            // The caller has gone: every console is told that the line holds no caller data
            // now, as when a console empties them. A console that sees only the newest state
            // (a bus console that took its time) may never see the free or ring that ended
            // the call, and would keep showing the caller.
            line->Line_Data.clear();
            line->LineDataChanged = true;
            if (Pushes())
                Pushes()->armLineData();
        }
        // The first answer since Linehub started that finds a busy port tells a state that
        // began before Linehub asked, when is not known.
        if (rule->time == LineTime::Now) {
            line->Timer = FormatDateTime(QDateTime::currentDateTime());
            line->StartUnknown = firstRead && answersQuery;
        } else if (rule->time == LineTime::Empty) {
            line->Timer.clear();
            line->StartUnknown = false;
        }
    }

    if (previous == stored) {
        // A ring put off waits for the Pod's next report, of whatever kind: one that repeats a
        // state ends it as well (a query's answer, a Pod that repeats), and brings the
        // consoles the push whose display pass acts on it.
        if (ringPutOffOn(model, Index + 1)) {
            Q_EMIT ReportStored(Index + 1, port1, report.at(0), previous.at(0));
            armTimer(*CommTimer.at(Index));
        }
        return;
    }
    SetSlot(pod->Current_Status, port1, stored);
    window_->SetStatusCell(Index + 1, pod->Current_Status);

    if (PodTypeOfStatus(pod->Current_Status) == 2) {
        for (const auto &studio : std::as_const(model.StudioCollection)) {
            if (studio->PodNumber != Index + 1)
                continue;
            for (int j = 1; j <= 20; ++j) {
                if (studio->PodLineNum[j] == port1)
                    SetSlot(studio->Current_Status, j, stored);
            }
        }
    }

    Q_EMIT ReportStored(Index + 1, port1, report.at(0), previous.isEmpty() ? '\0' : previous.at(0));
    MirrorReport(Index + 1, stored, port1, pod->LineNum[port1]);
    armTimer(*CommTimer.at(Index));
}

void PodPorts::resynchronise(int Index)
{
    // Lost step: throw away what is waiting and ask again. The port keeps its three-character
    // set-up. Other events run in between, so the port is looked up by index every time.
    closePort(Index);
    letEventsRun();
    PodPort *port = PODCOM.at(Index);
    if (!port->isOpen()) {
        QString error;
        if (!port->open(&error))
            TraceError(Where, error);
    }
    port->discardInput();
    letEventsRun();
    startQueryPass(Index, PassStart::UnlessRunning);
}

void PodPorts::reinitialise(int Index)
{
    closePort(Index);
    PortInitDone = false;
    OpenPort(Index);
    waitForPortInit();
    window_->SetOpenCell(Index + 1, isOpen(Index));
}
