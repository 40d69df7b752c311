// Opening the Pod ports with the start-up exchange, and the state queries that follow.
#include "server/engine/podports.h"

#include "server/engine/linehub.h"
#include "server/engine/model.h"
#include "server/engine/podport.h"
#include "server/engine/podrules.h"

#include "common/cp1252.h"
#include "common/podprotocol.h"
#include "common/trace.h"
#include "platform/eventwait.h"
#include "platform/timerarm.h"

#include <QLocale>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {
constexpr int DesignMembers = 2;
constexpr int PushDelayMs = 5;
constexpr int QueryIntervalMs = 1000;
constexpr int FreeCopyDelayMs = 700;
constexpr int ReplyWaitMs = 10000;
constexpr int ReportLength = 3;
// How long a Pod that answered again is left to finish what it sends before it is opened.
constexpr int SettleMs = 1000;

QString LineEnd()
{
    return QStringLiteral("\r\n");
}

QString TimeOfDay()
{
    return QLocale::c().toString(QTime::currentTime(), QStringLiteral("h:mm:ss AP"));
}
} // namespace

PodPorts::PodPorts(Linehub *window) : QObject(window), window_(window)
{
    QueryTimer = new QTimer(this);
    QueryTimer->setInterval(QueryIntervalMs);
    connect(QueryTimer, &QTimer::timeout, this, &PodPorts::QueryTimer_Timer);

    FAnalyzeTimer = new QTimer(this);
    FAnalyzeTimer->setInterval(FreeCopyDelayMs);
    // The free copy must never go out before its 700 ms are up.
    FAnalyzeTimer->setTimerType(Qt::PreciseTimer);
    connect(FAnalyzeTimer, &QTimer::timeout, this, &PodPorts::FAnalyzeTimer_Timer);

    review_ = new QTimer(this);
    review_->setSingleShot(true);
    connect(review_, &QTimer::timeout, this, &PodPorts::reviewTick);

    sinceStart_.start();
    for (int i = 0; i < DesignMembers; ++i)
        addPortMember();
}

PodPorts::~PodPorts() = default;

void PodPorts::addPortMember()
{
    const int index = int(PODCOM.size());
    auto *port = new PodPort(this);
    connect(port, &PodPort::received, this, [this, index] { onReceived(index); });
    connect(port, &PodPort::deviceLost, this,
            [this, index](const QString &reason) { onDeviceLost(index, reason); });
    PODCOM.append(port);
    reading_.append(false);
    handedOn_.append(false);
    watches_.append(PodWatch{});

    auto *push = new QTimer(this);
    push->setSingleShot(true);
    push->setInterval(PushDelayMs);
    connect(push, &QTimer::timeout, this, [this, index] { Q_EMIT CommTimerFired(index); });
    CommTimer.append(push);
}

int PodPorts::portCount() const
{
    return int(PODCOM.size());
}

bool PodPorts::isOpen(int index) const
{
    return index >= 0 && index < PODCOM.size() && PODCOM.at(index)->isOpen();
}

void PodPorts::closePort(int index)
{
    if (index >= 0 && index < PODCOM.size())
        PODCOM.at(index)->close();
}

bool PodPorts::writeToPod(int index, const QByteArray &message)
{
    if (!isOpen(index) || message.isEmpty())
        return false;
    if (!PODCOM.at(index)->write(message))
        return false;
    TraceSerial(index, message, false);
    return true;
}

void PodPorts::waitForPortInit()
{
    // The opening always sets the flag; the wait has no limit of its own.
    while (!PortInitDone)
        waitUntil([this] { return PortInitDone; }, 60000);
}

void PodPorts::InitializeSerial()
{
    RunTraced("Linehub_InitializeSerial", [this] {
        while (PODCOM.size() < Model().PodCollection.size())
            addPortMember();
        for (PodPort *port : std::as_const(PODCOM))
            port->close();
        // The model is looked up afresh after every wait: an apply may run inside one.
        for (int i = 1; i <= Model().PodCollection.size(); ++i) {
            const PodItem *pod = Model().pod(i);
            if (!pod)
                break;
            while (PODCOM.size() < i)
                addPortMember();
            PODCOM.at(i - 1)->setPortNumber(pod->Comm_Port);
            PortInitDone = false;
            initializing_ = i - 1;
            OpenPort(i - 1);
            waitForPortInit();
            window_->SetOpenCell(i, isOpen(i - 1));
        }
    });
    initializing_ = -1;
    scheduleReview();
}

PodPorts::PortKnown PodPorts::portKnown(int index, int port1) const
{
    if (index < 0 || index >= PODCOM.size() || port1 < 1 || port1 > 30)
        return PortKnown::Unreadable;
    const PodWatch &watch = watches_.at(index);
    if (watch.wasRead(port1))
        return PortKnown::Read;
    // Its opening is still to come, or under way.
    if (initializing_ >= 0 && index >= initializing_)
        return PortKnown::Reading;
    const PodPort *port = PODCOM.at(index);
    if (!port->isOpen())
        return PortKnown::Unreadable;
    if (port->receiveThreshold() == 0)
        return PortKnown::Reading;
    switch (watch.known(port1, sinceStart_.elapsed())) {
    case PodWatch::Known::Read:
        return PortKnown::Read;
    case PodWatch::Known::Reading:
        return PortKnown::Reading;
    case PodWatch::Known::Unreadable:
        break;
    }
    return PortKnown::Unreadable;
}

void PodPorts::OpenPort(int ThePort)
{
    const bool known = ThePort >= 0 && ThePort < PODCOM.size();
    const int portNumber = known ? PODCOM.at(ThePort)->portNumber() : 0;
    try {
        if (!known)
            throw std::runtime_error("No serial port for Pod index " + std::to_string(ThePort));
        PodPort *port = PODCOM.at(ThePort);
        QString error;
        if (!port->open(&error))
            throw std::runtime_error(error.toStdString());

        // The start-up exchange: no receive events, so the reply never reaches the report
        // reader, and a read takes everything.
        port->setReceiveThreshold(0);
        port->setReadLimit(0);
        watches_[ThePort].opening();
        writeToPod(ThePort, StartMonitor);
        if (waitUntil([port] { return port->bytesWaiting() >= MonitorReplyLength; }, ReplyWaitMs)) {
            watches_[ThePort].heardFrom(sinceStart_.elapsed());
        } else if (port->bytesWaiting() > 0) {
            // It answered, if not in full: read like any answering Pod.
            watches_[ThePort].heardFrom(sinceStart_.elapsed());
            window_->AppendLog(
                QStringLiteral("Phone Interface # %1 Not Responding").arg(ThePort + 1) + LineEnd());
        } else {
            // Sent the start-up command again every SilentRetryMs once its pass is over.
            watches_[ThePort].silentAtOpening(sinceStart_.elapsed());
            tellNotResponding(ThePort);
        }
        TraceSerial(ThePort, TrimBlanks(port->read()), true);

        port->close();
        port->setReceiveThreshold(ReportLength);
        port->setReadLimit(ReportLength);
        if (!port->open(&error))
            throw std::runtime_error(error.toStdString());
        port->discardInput();

        // Whatever the Pod did while its port was closed is asked for, from its first port.
        startQueryPass(ThePort, PassStart::FromFirstPort);
        PortInitDone = true;
        window_->AppendLog(QStringLiteral("Init Hybrid on Serial port COM %1 - ").arg(portNumber) +
                           TimeOfDay() + LineEnd());
    } catch (const std::exception &failure) {
        const QString reason = QString::fromLocal8Bit(failure.what());
        window_->AppendLog(
            QStringLiteral("Could not open Serial port COM %1 (%2)").arg(portNumber).arg(reason) +
            LineEnd());
        TraceError("Linehub_OpenPort", reason);
        PortInitDone = true;
    }
}

void PodPorts::onDeviceLost(int index, const QString &reason)
{
    // The port stays closed until the operator initialises the Pod again; its lines keep the
    // states last reported, and the consoles stay registered.
    if (!window_)
        return;
    window_->SetOpenCell(index + 1, false);
    // Named as the re-initialisation window lists it.
    const PodItem *pod = Model().pod(index + 1);
    const QString name = pod ? QStringLiteral(" (%1)").arg(FromAnsi(pod->Pod_ID)) : QString();
    window_->AppendLog(QStringLiteral("Lost contact with Phone Interface # %1%2 on Serial port "
                                      "COM %3 (%4) - ")
                           .arg(QString::number(index + 1), name,
                                QString::number(PODCOM.at(index)->portNumber()), reason) +
                       TimeOfDay() + LineEnd());
}

int PodPorts::portsOf(int index) const
{
    // A Pod is asked for the ports it has: 10, 30 or 6.
    const PodItem *pod = Model().pod(index + 1);
    return pod ? int(pod->Current_Status.size()) / 3 : 0;
}

void PodPorts::startQueryPass(int index, PassStart how)
{
    if (index < 0 || index >= watches_.size())
        return;
    PodWatch &watch = watches_[index];
    watch.setPortCount(portsOf(index));
    watch.startPass(how == PassStart::FromFirstPort);
    armTimer(*QueryTimer);
    scheduleReview();
}

void PodPorts::owe(int index, int port1)
{
    if (index < 0 || index >= watches_.size())
        return;
    watches_[index].setPortCount(portsOf(index));
    watches_[index].owe(port1);
    armTimer(*QueryTimer);
}

void PodPorts::endPasses()
{
    QueryTimer->stop();
    for (PodWatch &watch : watches_)
        watch.forgetOwed();
}

int PodPorts::nextToAsk(int index) const
{
    return index >= 0 && index < watches_.size() ? watches_.at(index).next() : 0;
}

void PodPorts::QueryTimer_Timer()
{
    RunTraced("Linehub_QueryTimer_Timer", [this] {
        bool running = false;
        const qint64 now = sinceStart_.elapsed();
        for (int i = 0; i < PODCOM.size(); ++i) {
            PodWatch &watch = watches_[i];
            if (!isOpen(i)) {
                watch.forgetOwed();
                continue;
            }
            watch.setPortCount(portsOf(i));
            if (!watch.anythingOwed())
                continue;
            // A port in its start-up exchange is left to the opening, which starts the pass
            // afresh: the answer would come among the start-up reply's characters, or after
            // them as the first report of a port whose state an apply carried. A Pod that
            // answers again is asked once the reply to the start-up command has gone.
            if (PODCOM.at(i)->receiveThreshold() == 0 || watch.reopening) {
                running = true;
                continue;
            }
            const int port1 = watch.next();
            if (writeToPod(i, QueryMessage(port1)))
                watch.asked(port1, now);
            else
                watch.owe(port1, PodWatch::Owed::No);
            running = running || watch.anythingOwed();
        }
        if (!running)
            QueryTimer->stop();
        scheduleReview();
    });
}

void PodPorts::tellNotResponding(int index)
{
    window_->AppendLog(QStringLiteral("Phone Interface # %1 Not Responding").arg(index + 1) +
                       LineEnd());
}

namespace {
// "7", "7 and 9", "1 to 6", "2, 5 and 7 to 10".
QString PortRanges(const QList<int> &ports)
{
    QStringList parts;
    for (qsizetype k = 0; k < ports.size();) {
        qsizetype end = k;
        while (end + 1 < ports.size() && ports.at(end + 1) == ports.at(end) + 1)
            ++end;
        parts << (end > k ? QStringLiteral("%1 to %2").arg(ports.at(k)).arg(ports.at(end))
                          : QString::number(ports.at(k)));
        k = end + 1;
    }
    if (parts.size() < 2)
        return parts.value(0);
    const QString last = parts.takeLast();
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}
} // namespace

void PodPorts::tellDeaf(int index, const QList<int> &deaf)
{
    QList<int> answering;
    for (int port1 = 1; port1 <= watches_.at(index).portCount(); ++port1) {
        if (!deaf.contains(port1))
            answering << port1;
    }
    const QString answers =
        answering.isEmpty()
            ? QStringLiteral("answers for none of its %1 ports").arg(watches_.at(index).portCount())
            : QStringLiteral("answers for its ports %1 only").arg(PortRanges(answering));
    window_->AppendLog(
        QStringLiteral("Phone Interface # %1 %2, not for %3: Linehub cannot read the lines on "
                       "those (their times say \"!\") and asks them again every %4 s. If the "
                       "Pod has fewer ports than its type in the configuration, set its own type "
                       "there - ")
            .arg(QString::number(index + 1), answers, PortRanges(deaf),
                 QString::number(SilentRetryMs / 1000)) +
        TimeOfDay() + LineEnd());
}

void PodPorts::tellAnsweringAgain(int index)
{
    const QList<int> again = watches_[index].takeAnsweringAgain();
    if (again.isEmpty())
        return;
    window_->AppendLog(QStringLiteral("Phone Interface # %1 answers for its %2 %3 again - ")
                           .arg(QString::number(index + 1),
                                again.size() == 1 ? QStringLiteral("port") : QStringLiteral("ports"),
                                PortRanges(again)) +
                       TimeOfDay() + LineEnd());
}

void PodPorts::scheduleReview()
{
    const qint64 now = sinceStart_.elapsed();
    qint64 due = -1;
    for (int i = 0; i < PODCOM.size(); ++i) {
        // A Pod being opened, or answering again after a silence, is looked at once that is
        // over.
        const bool opening =
            (initializing_ >= 0 && i >= initializing_) || PODCOM.at(i)->receiveThreshold() == 0;
        if (!isOpen(i) || opening || watches_.at(i).reopening)
            continue;
        const qint64 at = watches_.at(i).nextDueMs();
        if (at >= 0 && (due < 0 || at < due))
            due = at;
    }
    if (due < 0) {
        review_->stop();
        return;
    }
    // A moment past it, so that the answer's wait is surely up; one already past (its Pod was
    // being read) soon.
    review_->start(int(std::clamp<qint64>(due - now, 0, SilentRetryMs) + 20));
}

void PodPorts::reviewTick()
{
    RunTraced("Linehub_SilentRetry", [this] {
        const qint64 now = sinceStart_.elapsed();
        for (int i = 0; i < PODCOM.size(); ++i) {
            if (!isOpen(i))
                continue;
            PodWatch &watch = watches_[i];
            // Its opening, or its reading again, is under way; what waits unread is read first
            // (an answer may wait there).
            const bool opening =
                (initializing_ >= 0 && i >= initializing_) || PODCOM.at(i)->receiveThreshold() == 0;
            if (opening || watch.reopening || reading_.at(i) || handedOn_.at(i) || reportWaiting(i))
                continue;
            watch.setPortCount(portsOf(i));
            tellAnsweringAgain(i);
            const PodWatch::Review review = watch.review(now);
            if (review.becameSilent)
                tellNotResponding(i);
            // The start-up command alone: whatever it answers reads the Pod again.
            if (review.sendStart)
                writeToPod(i, StartMonitor);
            if (review.tellDeaf)
                tellDeaf(i, *review.tellDeaf);
            if (review.asks)
                armTimer(*QueryTimer);
        }
    });
    scheduleReview();
}

void PodPorts::settleRead(int index)
{
    if (index < 0 || index >= watches_.size())
        return;
    tellAnsweringAgain(index);
    if (!watches_[index].settle(sinceStart_.elapsed())) {
        scheduleReview();
        return;
    }
    armTimer(*QueryTimer);
    // What its losses leave to judge (ports it does not answer) is looked at now.
    review_->start(0);
}

void PodPorts::answeringAgain(int index)
{
    watches_[index].reopening = true;
    window_->AppendLog(QStringLiteral("Phone Interface # %1 Responding again - ").arg(index + 1) +
                       TimeOfDay() + LineEnd());
    QTimer::singleShot(SettleMs, this, [this, index] { rereadAnswering(index); });
}

bool PodPorts::replyWaiting(int index) const
{
    return watches_.at(index).reopening && !nextIsReport(index);
}

bool PodPorts::nextIsReport(int index) const
{
    const PodItem *pod = Model().pod(index + 1);
    const int podType = pod ? PodTypeOfStatus(pod->Current_Status) : 0;
    switch (CheckRead(TrimBlanks(PODCOM.at(index)->peek()), podType).kind) {
    case ReadKind::BadDigits:
    case ReadKind::BadFirst:
        return false;
    default:
        return true;
    }
}

void PodPorts::dropReply(int index)
{
    PodPort *port = PODCOM.at(index);
    port->setReadLimit(0);
    const QByteArray waiting = port->peek();
    const qsizetype marker = waiting.indexOf(MonitorReplyText);
    if (marker < 0) {
        port->discardInput();
    } else {
        port->setReadLimit(int(marker + qstrlen(MonitorReplyText)));
        TraceSerial(index, TrimBlanks(port->read()), true);
    }
    port->setReadLimit(ReportLength);
}

void PodPorts::rereadAnswering(int index)
{
    PodWatch &watch = watches_[index];
    if (!watch.reopening)
        return; // opened meanwhile, which asks its ports
    watch.reopening = false;
    if (!isOpen(index) || PODCOM.at(index)->receiveThreshold() == 0)
        return; // closed (the operator's re-initialisation opens it), or being opened
    RunTraced("Linehub_ReadPodAgain", [this, index] {
        // Its reports were read as they came; the reply to the start-up command waits in front
        // of whatever came behind it.
        while (PODCOM.at(index)->bytesWaiting() > 0 && !nextIsReport(index))
            dropReply(index);
        // Its lost questions and the ports its pass had not reached first, then every other
        // port: what it reported while silent was lost.
        PodWatch &again = watches_[index];
        again.setPortCount(portsOf(index));
        again.settle(sinceStart_.elapsed());
        again.askAllAgain();
        armTimer(*QueryTimer);
        scheduleReview();
    });
    if (reportWaiting(index) && !handedOn_.at(index)) {
        handedOn_[index] = true;
        QMetaObject::invokeMethod(
            this, [this, index] { PODCOM_OnComm(index); }, Qt::QueuedConnection);
    }
}
