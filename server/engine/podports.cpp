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

    silentRetry_ = new QTimer(this);
    silentRetry_->setInterval(SilentRetryMs);
    connect(silentRetry_, &QTimer::timeout, this, &PodPorts::silentRetryTick);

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
    queryAwaited_.append(std::array<bool, 31>{});
    portRead_.append(std::array<bool, 31>{});
    askedAtMs_.append(std::array<qint64, 31>{});
    heard_.append(false);
    heardAtMs_.append(-1);
    heardBeforeMs_.append(-1);
    silent_.append(false);
    reopening_.append(false);
    QueryCounter.append(-1);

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
}

PodPorts::PortKnown PodPorts::portKnown(int index, int port1) const
{
    if (index < 0 || index >= PODCOM.size() || port1 < 1 || port1 > 30)
        return PortKnown::Unreadable;
    if (portRead_.at(index)[port1])
        return PortKnown::Read;
    // Its opening is still to come, or under way.
    if (initializing_ >= 0 && index >= initializing_)
        return PortKnown::Reading;
    const PodPort *port = PODCOM.at(index);
    if (!port->isOpen())
        return PortKnown::Unreadable;
    if (port->receiveThreshold() == 0)
        return PortKnown::Reading;
    const qint16 next = QueryCounter.at(index);
    if (next >= 0 && port1 - 1 >= next)
        return PortKnown::Reading;
    if (queryAwaited_.at(index)[port1] &&
        sinceStart_.elapsed() - askedAtMs_.at(index)[port1] < AnswerWaitMs)
        return PortKnown::Reading;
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
        heard_[ThePort] = false;
        silent_[ThePort] = false;
        reopening_[ThePort] = false;
        writeToPod(ThePort, StartMonitor);
        if (waitUntil([port] { return port->bytesWaiting() >= MonitorReplyLength; }, ReplyWaitMs)) {
            heard_[ThePort] = true;
            heardAtMs_[ThePort] = sinceStart_.elapsed();
        } else if (port->bytesWaiting() > 0) {
            // It answered, if not in full: read like any answering Pod.
            heard_[ThePort] = true;
            heardAtMs_[ThePort] = sinceStart_.elapsed();
            window_->AppendLog(
                QStringLiteral("Phone Interface # %1 Not Responding").arg(ThePort + 1) + LineEnd());
        } else {
            tellSilent(ThePort);
        }
        // Watched until it has sent something.
        armTimer(*silentRetry_);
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

void PodPorts::startQueryPass(int index, PassStart how)
{
    if (index < 0 || index >= QueryCounter.size())
        return;
    if (how == PassStart::FromFirstPort || QueryCounter.at(index) < 0)
        QueryCounter[index] = 0;
    armTimer(*QueryTimer);
    // Looked at once the pass is over: a Pod whose answers did not come is silent.
    armTimer(*silentRetry_);
}

void PodPorts::QueryTimer_Timer()
{
    RunTraced("Linehub_QueryTimer_Timer", [this] {
        bool running = false;
        for (int i = 0; i < PODCOM.size(); ++i) {
            const qint16 port0 = QueryCounter.at(i);
            if (port0 < 0)
                continue;
            // A Pod is asked for the ports it has: 10, 30 or 6.
            const PodItem *pod = Model().pod(i + 1);
            const int ports = pod ? int(pod->Current_Status.size()) / 3 : 0;
            if (!isOpen(i) || port0 >= ports) {
                QueryCounter[i] = -1;
                continue;
            }
            // A port in its start-up exchange is left to the opening, which starts the pass
            // afresh: the answer would come among the start-up reply's characters, or after
            // them as the first report of a port whose state an apply carried.
            if (PODCOM.at(i)->receiveThreshold() == 0) {
                running = true;
                continue;
            }
            if (writeToPod(i, QueryMessage(port0 + 1))) {
                queryAwaited_[i][port0 + 1] = true;
                askedAtMs_[i][port0 + 1] = sinceStart_.elapsed();
            }
            QueryCounter[i] = port0 + 1 < ports ? qint16(port0 + 1) : qint16(-1);
            running = running || QueryCounter.at(i) >= 0;
        }
        if (!running)
            QueryTimer->stop();
    });
}

void PodPorts::tellSilent(int index)
{
    if (silent_.at(index))
        return;
    silent_[index] = true;
    window_->AppendLog(QStringLiteral("Phone Interface # %1 Not Responding").arg(index + 1) +
                       LineEnd());
}

void PodPorts::silentRetryTick()
{
    RunTraced("Linehub_SilentRetry", [this] {
        bool watching = false;
        const qint64 now = sinceStart_.elapsed();
        for (int i = 0; i < PODCOM.size(); ++i) {
            if (!isOpen(i))
                continue;
            // Its opening, its query pass or its reading again is under way: left to them.
            const bool opening =
                (initializing_ >= 0 && i >= initializing_) || PODCOM.at(i)->receiveThreshold() == 0;
            if (opening || reopening_.at(i) || QueryCounter.at(i) >= 0) {
                watching = true;
                continue;
            }
            qint64 lastAsked = 0;
            for (const qint64 at : askedAtMs_.at(i))
                lastAsked = std::max(lastAsked, at);
            if (now - lastAsked < AnswerWaitMs) {
                watching = true;
                continue;
            }
            // A Pod that sent something since its opening is silent only when two or more
            // of the ports asked since it last sent anything had no answer. One port left
            // unanswered (the last question of a pass that fell into a short silence, with
            // nothing asked after it to show the Pod back) is asked again alone, at this
            // interval, until it is answered; a Pod that answers is asked nothing more.
            if (heard_.at(i) && !silent_.at(i) && lostAnswers(i, heardAtMs_.at(i), now) < 2) {
                if (askLostAgain(i, heardAtMs_.at(i), now))
                    watching = true;
                continue;
            }
            watching = true;
            tellSilent(i);
            // The start-up command alone: whatever it answers opens the Pod again.
            writeToPod(i, StartMonitor);
        }
        if (!watching)
            silentRetry_->stop();
    });
}

bool PodPorts::askLostAgain(int index, qint64 heardMs, qint64 nowMs)
{
    bool asked = false;
    for (int port1 = 1; port1 <= 30; ++port1) {
        const qint64 at = askedAtMs_.at(index)[port1];
        if (!queryAwaited_.at(index)[port1] || at <= heardMs || nowMs - at < AnswerWaitMs)
            continue;
        if (writeToPod(index, QueryMessage(port1)))
            askedAtMs_[index][port1] = nowMs;
        asked = true;
    }
    return asked;
}

int PodPorts::lostAnswers(int index, qint64 heardMs, qint64 nowMs) const
{
    int lost = 0;
    for (int port1 = 1; port1 <= 30; ++port1) {
        const qint64 asked = askedAtMs_.at(index)[port1];
        lost += queryAwaited_.at(index)[port1] && asked > heardMs && nowMs - asked >= AnswerWaitMs;
    }
    return lost;
}

void PodPorts::noteHeard(int index, qint64 heardMs)
{
    heard_[index] = true;
    if (reopening_.at(index))
        return;
    // A question asked after the Pod last sent anything, unanswered all the 5 s since, was asked
    // into a silence (a port that never answers is followed by the answers to the next ones).
    const qint64 now = heardAtMs_.at(index);
    if (silent_.at(index) || lostAnswers(index, heardMs, now) >= 1)
        answeringAgain(index, heardMs);
}

void PodPorts::answerCame(int index, int port1)
{
    if (reopening_.at(index))
        return;
    const qint64 heardMs = heardBeforeMs_.at(index);
    const qint64 askedMs = askedAtMs_.at(index)[port1];
    int lost = 0;
    for (int other = 1; other <= 30; ++other) {
        const qint64 asked = askedAtMs_.at(index)[other];
        lost +=
            other != port1 && queryAwaited_.at(index)[other] && asked > heardMs && asked < askedMs;
    }
    if (lost >= 2)
        answeringAgain(index, heardMs);
}

void PodPorts::answeringAgain(int index, qint64 heardMs)
{
    // The questions asked while it was silent, whose answers' wait is up, were lost: no report
    // that comes now is their answer, and its pass asks them again.
    const qint64 now = sinceStart_.elapsed();
    for (int port1 = 1; port1 <= 30; ++port1) {
        const qint64 asked = askedAtMs_.at(index)[port1];
        if (asked > heardMs && now - asked >= AnswerWaitMs)
            queryAwaited_[index][port1] = false;
    }
    reopening_[index] = true;
    if (std::exchange(silent_[index], false))
        window_->AppendLog(
            QStringLiteral("Phone Interface # %1 Responding again - ").arg(index + 1) +
            TimeOfDay() + LineEnd());
    QTimer::singleShot(SettleMs, this, [this, index] { rereadAnswering(index); });
}

bool PodPorts::replyWaiting(int index) const
{
    return reopening_.at(index) && !nextIsReport(index);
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
    if (!reopening_.at(index))
        return; // opened meanwhile, which asks its ports
    reopening_[index] = false;
    if (!isOpen(index) || PODCOM.at(index)->receiveThreshold() == 0)
        return; // closed (the operator's re-initialisation opens it), or being opened
    RunTraced("Linehub_ReadPodAgain", [this, index] {
        // Its reports were read as they came; the reply to the start-up command waits in front
        // of whatever came behind it.
        while (PODCOM.at(index)->bytesWaiting() > 0 && !nextIsReport(index))
            dropReply(index);
        startQueryPass(index, PassStart::FromFirstPort);
    });
    if (reportWaiting(index) && !handedOn_.at(index)) {
        handedOn_[index] = true;
        QMetaObject::invokeMethod(
            this, [this, index] { PODCOM_OnComm(index); }, Qt::QueuedConnection);
    }
}
