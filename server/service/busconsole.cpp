#include "server/service/busconsole.h"

#include "common/dbusnames.h"
#include "server/engine/linehub.h"
#include "server/engine/model.h"
#include "server/service/bushealth.h"
#include "server/service/dbusclientcallback.h"

#include "common/trace.h"

#include <QDBusPendingCallWatcher>
#include <QHash>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

namespace {
// A console answers a callback at once; one that neither answers nor leaves is tried this long
// per call.
constexpr int CallTimeoutMs = 1000;
// An answer that comes after that, within this long, still shows the peer reads: on a busy
// machine a console's answer can take longer than a call is tried.
constexpr int LateAnswerMs = 10000;
// Failed calls in a stretch after which the peer is given up.
constexpr int RetryLimit = 10;
// The pause before a failed call is made again, 0 to this many ms at random: it stands for up
// to 2000 passes over the waiting events.
constexpr int MaxPauseMs = 200;
// Registrations one peer may hold in all: a console holds one.
constexpr int MaxRegistrations = 8;
// Calls in a row left without an answer after which the peer may not register again until it
// answers or leaves: two give-ups' worth.
constexpr int MaxUnanswered = 2 * (RetryLimit + 1);
// Give-ups in a row, with no answer since, after which the peer may not register again until it
// answers or leaves.
constexpr int MaxGiveUps = 2;
// Calls in a stretch left without an answer while Linehub itself was behind its bus input that
// are made again without counting; past them every unanswered call counts, so a peer that never
// answers is given up after at most this many more tries, whatever the load.
constexpr int MaxExcused = RetryLimit;
// A peer that may not register is asked whether it reads (the bus library's own Ping, which
// every connection answers while it reads) at most this often.
constexpr int AskEveryMs = 5000;
// Times a Ping answer alone may lift what a peer left unanswered, while none of Linehub's calls
// to its objects has been answered since: the library answers the Ping whatever its objects do,
// so a peer that reads and never answers passes it, and every call it left unanswered still
// holds a pending-reply place at the bus. Past this, only an answered call or the peer's leaving
// lifts it.
constexpr int MaxPingLifts = 2;
// Calls that peers with an unanswered call may have out at the bus in all: every unanswered
// call holds one of the bus's pending-reply places of Linehub's connection until its peer
// answers or leaves, and that bus may allow only a few hundred. A peer that answers is never
// held back by it; one that has left a call unanswered is not called past it (the call counts
// as failed).
constexpr int MaxHeldInAll = 128;
// Calls of Linehub's that one peer may leave unanswered past the time a call is tried, while
// they still hold their places at the bus (until the peer answers them or leaves), before it is
// called no more: a peer that answers now and then, whatever it answers, holds no more places
// than a peer that never answers. A peer that answers has none.
constexpr int MaxLatePerPeer = MaxUnanswered;
// How long Linehub's side of a call waits for its answer: as long as the bus keeps the call's
// place, so the calls left unanswered are known until the peer answers them or leaves.
constexpr int WaitForeverMs = std::numeric_limits<int>::max();
// Pod key events that may wait for one object and group; older ones go first.
constexpr int MaxKeyEvents = 16;
// Peers known with nothing to remember (no registration, nothing unanswered) are forgotten once
// this many are known.
constexpr qsizetype PruneFrom = 1024;

// Every peer Linehub knows, from its first registration until it leaves the bus.
QHash<QString, std::shared_ptr<BusConsole>> &known()
{
    static QHash<QString, std::shared_ptr<BusConsole>> consoles;
    return consoles;
}
qsizetype pruneAt = PruneFrom;

bool ownedBy(const std::shared_ptr<ClientCallback> &client, const BusConsole *console)
{
    return client && client->busConsole() == console;
}

bool answeredAtAll(const QDBusMessage &reply)
{
    // An error of the bus daemon's own (too many pending replies, a time-out) is no answer of
    // the peer: the call may never have reached it.
    return reply.type() == QDBusMessage::ReplyMessage ||
           (reply.type() == QDBusMessage::ErrorMessage &&
            reply.service() != QLatin1String("org.freedesktop.DBus") &&
            reply.errorName() != QDBusError::errorString(QDBusError::NoReply) &&
            reply.errorName() != QDBusError::errorString(QDBusError::Disconnected));
}
} // namespace

bool BusConsole::Owed::sameSlot(const Owed &other) const
{
    return kind != Kind::Key && kind == other.kind && group == other.group && line == other.line &&
           path == other.path;
}

bool BusConsole::Owed::keepsOrderWith(const Owed &other) const
{
    const bool stateAndData = (kind == Kind::Status && other.kind == Kind::CallerData) ||
                              (kind == Kind::CallerData && other.kind == Kind::Status);
    return stateAndData && group == other.group && path == other.path;
}

BusConsole::BusConsole(const QDBusConnection &connection, const QString &name)
    : connection_(connection), name_(name)
{
}

std::shared_ptr<BusConsole> BusConsole::forName(const QDBusConnection &connection,
                                                const QString &name)
{
    auto &consoles = known();
    if (auto existing = consoles.value(name))
        return existing;
    if (consoles.size() >= pruneAt) {
        // Only this register holds them and they owe or remember nothing.
        for (auto it = consoles.begin(); it != consoles.end();) {
            if (it->use_count() == 1 && (*it)->forgettable())
                it = consoles.erase(it);
            else
                ++it;
        }
        pruneAt = std::max(PruneFrom, 2 * consoles.size());
    }
    auto made = std::make_shared<BusConsole>(connection, name);
    consoles.insert(name, made);
    return made;
}

bool BusConsole::forgettable() const
{
    return idle() && !pausing_ && !asking_ && unanswered_ == 0 && late_ == 0 && giveUps_ == 0 &&
           pingLifts_ == 0;
}

void BusConsole::HoldAll()
{
    held_ = true;
    for (const auto &console : std::as_const(known())) {
        // What is out on the old connection is forgotten: made again on the fresh one.
        ++console->tries_;
        ++console->asks_;
        console->out_ = false;
        console->asking_ = false;
    }
}

void BusConsole::RebindAll(const QDBusConnection &connection)
{
    held_ = false;
    ++generation_;
    const auto consoles = known();
    for (const auto &console : consoles) {
        // The places its unanswered calls held went with the old connection; what the stall
        // kept from the peer is not its failure.
        console->connection_ = connection;
        console->setUnanswered(0);
        console->setLate(0);
        console->failures_ = 0;
        console->excused_ = 0;
    }
    for (const auto &console : consoles)
        console->next();
}

int BusConsole::pauseMs()
{
    return int(QRandomGenerator::global()->bounded(MaxPauseMs + 1));
}

void BusConsole::setUnanswered(int count)
{
    heldInAll_ += count - unanswered_;
    unanswered_ = count;
}

void BusConsole::setLate(int count)
{
    lateInAll_ += count - late_;
    late_ = count;
}

bool BusConsole::mayNotCall() const
{
    if (late_ >= MaxLatePerPeer)
        return true;
    return (unanswered_ > 0 || late_ > 0) && std::max(heldInAll_, lateInAll_) >= MaxHeldInAll;
}

void BusConsole::Left(const QString &name)
{
    // What Linehub knew of the peer goes with it: the bus has let go the places its
    // unanswered calls held.
    const std::shared_ptr<BusConsole> console = known().take(name);
    if (!console || console->gone_)
        return;
    console->gone_ = true;
    if (console->registrations() > 0)
        console->giveUp(QStringLiteral("it has left the bus"));
    console->owed_.clear();
    console->current_.reset();
    console->setUnanswered(0);
    console->setLate(0);
}

int BusConsole::registrations() const
{
    int count = 0;
    for (const auto &studio : std::as_const(Model().StudioCollection)) {
        for (const auto &client : std::as_const(studio->Client_Collection))
            count += ownedBy(client, this) ? 1 : 0;
    }
    return count;
}

bool BusConsole::mayRegister()
{
    if (gone_)
        return false;
    // Its calls left unanswered hold their places until it answers them or leaves: asking it
    // lifts nothing.
    if (late_ >= MaxLatePerPeer)
        return false;
    if (unanswered_ >= MaxUnanswered || giveUps_ >= MaxGiveUps) {
        // It leaves Linehub's calls unanswered, or did: asked whether it reads now, and once it
        // answers it may register again.
        ask();
        return false;
    }
    // The walk over the registers last.
    return registrations() < MaxRegistrations;
}

void BusConsole::ask()
{
    if (asking_ || held_ || (asked_.isValid() && asked_.elapsed() < AskEveryMs) || mayNotCall())
        return;
    asking_ = true;
    asked_.start();
    QDBusMessage ping = QDBusMessage::createMethodCall(name_, QStringLiteral("/"),
                                                       QStringLiteral("org.freedesktop.DBus.Peer"),
                                                       QStringLiteral("Ping"));
    ping.setAutoStartService(false);
    const quint64 attempt = ++asks_;
    call(ping, Answerer::Library, [attempt](BusConsole &console, const QDBusMessage &reply) {
        if (!console.asking_ || console.asks_ != attempt)
            return;
        console.asking_ = false;
        console.heard(answeredAtAll(reply), Answerer::Library);
    });
}

void BusConsole::call(const QDBusMessage &message, Answerer answerer,
                      std::function<void(BusConsole &, const QDBusMessage &)> onTime)
{
    // The bus library waits for the answer as long as the bus keeps the call: an answer that
    // comes late still shows that the peer reads, and until one comes the call holds its place.
    auto *watcher = new QDBusPendingCallWatcher(connection_.asyncCall(message, WaitForeverMs));
    BusHealth::callOut();
    struct Progress {
        bool late = false;
        // Late, and its answer may still show that the peer reads.
        bool young = false;
        bool over = false;
        quint64 generation = 0;
        QElapsedTimer sent;
    };
    const auto progress = std::make_shared<Progress>();
    progress->generation = generation_;
    progress->sent.start();
    QTimer::singleShot(LateAnswerMs, watcher, [progress, console = weak_from_this()] {
        const std::shared_ptr<BusConsole> held = console.lock();
        if (!std::exchange(progress->young, false) || !held || held->gone_)
            return;
        --held->lateYoung_;
        // No answer came in time: a peer that waited for it, uncounted, goes on.
        if (std::exchange(held->waitingForPlace_, false))
            held->next();
    });
    QTimer::singleShot(CallTimeoutMs, watcher, [progress, onTime, console = weak_from_this()] {
        const std::shared_ptr<BusConsole> held = console.lock();
        if (progress->over || !held || held->gone_)
            return;
        progress->late = true;
        progress->young = true;
        ++held->lateYoung_;
        held->setLate(held->late_ + 1);
        onTime(*held, QDBusMessage::createError(
                          QDBusError::NoReply,
                          QStringLiteral("No answer within %1 ms").arg(CallTimeoutMs)));
    });
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, progress, answerer, onTime = std::move(onTime),
                      console = weak_from_this()] {
                         watcher->deleteLater();
                         progress->over = true;
                         BusHealth::callDone();
                         const QDBusMessage reply = watcher->reply();
                         const bool answered = answeredAtAll(reply);
                         if (answered)
                             BusHealth::took();
                         const std::shared_ptr<BusConsole> held = console.lock();
                         if (!held || held->gone_)
                             return;
                         if (!progress->late) {
                             onTime(*held, reply);
                             return;
                         }
                         // Counted as unanswered already; an answer now ends that count. A
                         // call made on a connection since replaced held its place there.
                         if (progress->generation == generation_)
                             held->setLate(held->late_ - 1);
                         if (std::exchange(progress->young, false))
                             --held->lateYoung_;
                         if (answered && progress->sent.elapsed() <= LateAnswerMs)
                             held->heard(true, answerer);
                         if (std::exchange(held->waitingForPlace_, false))
                             held->next();
                     });
}

void BusConsole::heard(bool answered, Answerer answerer)
{
    if (!answered) {
        setUnanswered(unanswered_ + 1);
        return;
    }
    if (answerer == Answerer::Object) {
        pingLifts_ = 0;
    } else if (unanswered_ > 0 || giveUps_ > 0) {
        // Its library answers; whether its objects ever will, the Ping cannot tell.
        if (pingLifts_ >= MaxPingLifts)
            return;
        ++pingLifts_;
    }
    // It reads: what it left unanswered before does not count against it any more.
    setUnanswered(0);
    giveUps_ = 0;
}

void BusConsole::owe(const std::shared_ptr<ClientCallback> &object, const QString &path,
                     qint16 group, Kind kind, qint16 line, const QString &member,
                     const QVariantList &arguments)
{
    if (gone_)
        return;
    Owed call{object, path, group, kind, line, member, arguments, 0};
    if (kind == Kind::Status) {
        // It goes after what came before it, and takes the place of the state that waits
        // unless caller data were owed in between.
        owed_.append(std::move(call));
        mergeStates(path, group);
        next();
        return;
    }
    // A newer value takes the place of the one that waits, and goes after what came before it.
    owed_.removeIf([&](const Owed &waiting) { return waiting.sameSlot(call); });
    if (kind == Kind::Key) {
        int keys = 0;
        for (const Owed &waiting : std::as_const(owed_))
            keys += waiting.kind == Kind::Key && waiting.group == group && waiting.path == path;
        if (keys >= MaxKeyEvents) {
            const auto oldest = std::find_if(owed_.begin(), owed_.end(), [&](const Owed &w) {
                return w.kind == Kind::Key && w.group == group && w.path == path;
            });
            owed_.erase(oldest);
        }
    }
    owed_.append(std::move(call));
    // The caller data that kept two states apart may have gone to the end.
    if (kind == Kind::CallerData)
        mergeStates(path, group);
    next();
}

void BusConsole::mergeStates(const QString &path, qint16 group)
{
    // From the newest back: a state with a newer one behind it and no caller data between goes.
    bool newerState = false;
    for (qsizetype k = owed_.size() - 1; k >= 0; --k) {
        const Owed &waiting = owed_.at(k);
        if (waiting.path != path || waiting.group != group)
            continue;
        if (waiting.kind == Kind::CallerData) {
            newerState = false;
        } else if (waiting.kind == Kind::Status) {
            if (newerState)
                owed_.removeAt(k);
            newerState = true;
        }
    }
}

void BusConsole::next()
{
    while (!out_ && !pausing_ && !gone_ && !held_) {
        if (!current_) {
            if (owed_.isEmpty())
                return;
            current_ = owed_.takeFirst();
            current_->copies = -1;
        }
        // The object must still be registered for the group; each registration gets the call.
        const std::shared_ptr<ClientCallback> object = current_->object.lock();
        const StudioItem *studio = Model().studio(current_->group);
        const int registered = object && studio ? int(studio->Client_Collection.count(object)) : 0;
        if (current_->copies < 0)
            current_->copies = registered;
        if (registered == 0 || current_->copies <= 0) {
            current_.reset();
            continue;
        }
        if (mayNotCall()) {
            // Not called: one more call would hold one more place at the bus. While an answer
            // of the peer may still come, it waits for that, uncounted: not being called is no
            // failure of a peer that answers late.
            if (lateYoung_ > 0 && late_ < MaxLatePerPeer) {
                waitingForPlace_ = true;
                return;
            }
            failed();
            continue;
        }
        QDBusMessage message = QDBusMessage::createMethodCall(
            name_, current_->path, LinehubBus::clientInterface(), current_->member);
        message.setArguments(current_->arguments);
        // A push never starts a console program.
        message.setAutoStartService(false);
        out_ = true;
        const quint64 attempt = ++tries_;
        call(message, Answerer::Object, [attempt](BusConsole &console, const QDBusMessage &reply) {
            console.answered(attempt, reply);
        });
    }
}

void BusConsole::answered(quint64 attempt, const QDBusMessage &reply)
{
    if (!out_ || attempt != tries_)
        return;
    out_ = false;
    const bool answeredNow = answeredAtAll(reply);
    heard(answeredNow, Answerer::Object);
    if (current_) {
        if (reply.type() == QDBusMessage::ReplyMessage) {
            if (--current_->copies <= 0)
                current_.reset();
            // A stretch of pushes ends when the console has taken all it was owed.
            if (!current_ && owed_.isEmpty()) {
                failures_ = 0;
                excused_ = 0;
            }
        } else if (!answeredNow && excused_ < MaxExcused && BusHealth::behind()) {
            // Linehub itself was behind its bus input: the answer may have waited unread in its
            // own socket. Made again, not counted, a bounded number of times.
            ++excused_;
            TraceError("Linehub_BusConsole",
                       QStringLiteral("A call to %1 went unanswered while Linehub was behind its "
                                      "bus input: made again without counting (%2 of %3)")
                           .arg(name_)
                           .arg(excused_)
                           .arg(MaxExcused));
            pause();
        } else {
            failed();
        }
    }
    next();
}

void BusConsole::failed()
{
    if (failures_ >= RetryLimit) {
        giveUp(QStringLiteral("it did not answer"));
        return;
    }
    ++failures_;
    // Made again with the newest value of what failed, unless that waits behind what must go
    // before it (a state behind caller data, caller data behind a state).
    const auto newer = std::find_if(owed_.begin(), owed_.end(), [&](const Owed &waiting) {
        return waiting.sameSlot(*current_);
    });
    const auto keepsOrder = [&](const Owed &waiting) { return waiting.keepsOrderWith(*current_); };
    if (newer != owed_.end() && std::none_of(owed_.begin(), newer, keepsOrder)) {
        const int copies = current_->copies;
        current_ = *newer;
        current_->copies = copies;
        owed_.erase(newer);
    }
    pause();
}

void BusConsole::pause()
{
    pausing_ = true;
    QTimer::singleShot(pauseMs(), [console = weak_from_this()] {
        if (const std::shared_ptr<BusConsole> held = console.lock()) {
            held->pausing_ = false;
            held->next();
        }
    });
}

void BusConsole::dropRegistrations()
{
    RunTimeModel &model = Model();
    for (const auto &studio : std::as_const(model.StudioCollection))
        studio->Client_Collection.removeIf([this](const std::shared_ptr<ClientCallback> &client) {
            return ownedBy(client, this);
        });
    model.NewClientQueue.removeIf(
        [this](const NewClient &entry) { return ownedBy(entry.CallerObject, this); });
}

void BusConsole::giveUp(const QString &why)
{
    // The console and its objects stay alive until this returns, whatever the register held.
    const std::shared_ptr<BusConsole> self = shared_from_this();
    TraceError("Linehub_BusConsole",
               QStringLiteral("The registrations of %1 are dropped: %2").arg(name_, why));
    dropRegistrations();
    owed_.clear();
    current_.reset();
    failures_ = 0;
    excused_ = 0;
    if (!gone_)
        ++giveUps_;
    if (MainWindow())
        MainWindow()->AppendLog(QStringLiteral("Disconnected Lost User\r\n"));
    if (gone_)
        return;
    // To that peer alone, once; a peer that does not read has it wait at the bus like any
    // message, and nothing is sent again.
    connection_.send(QDBusMessage::createTargetedSignal(name_, LinehubBus::serverClassPath(),
                                                        LinehubBus::serverClassInterface(),
                                                        LinehubBus::registrationDroppedSignal()));
}
