#include "server/service/dbusservice.h"

#include "common/dbusnames.h"
#include "server/service/busconsole.h"
#include "server/service/bushealth.h"
#include "server/service/dbuscaller.h"
#include "server/service/dbuscbserverclass.h"
#include "server/service/dbusserialinput.h"
#include "server/service/userlookups.h"

#include "server/engine/model.h"
#include "server/service/clientcallback.h"

#include "common/trace.h"
#include "platform/busopener.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QTimer>

#include <utility>

namespace {
// The bus daemon's answers to RequestName.
constexpr uint RequestPrimaryOwner = 1;
constexpr uint RequestInQueue = 2;
constexpr uint RequestAlreadyOwner = 4;
// RequestName's flags: the name may be taken over (by Linehub's own fresh connection, while a
// handover needs it), and the fresh connection takes it over from the stalled one.
constexpr uint AllowReplacement = 0x1;
constexpr uint ReplaceExisting = 0x2;
// A fresh connection that could not be made or could not ask for the name is tried again.
constexpr int RetryMs = BusService::JoinRetryMs;
constexpr int NameTimeoutMs = 60000;
} // namespace

BusService::BusService(QObject *parent)
    : QObject(parent), gate_(new BusCallerGate(this)),
      serialInput_(new BusSerialInput(gate_, this)),
      serverClass_(new BusCBServerClass(gate_, this)), health_(new BusHealth(this))
{
    connect(health_, &BusHealth::stalled, this, &BusService::replaceConnection,
            Qt::QueuedConnection);
    connect(health_, &BusHealth::ended, this, &BusService::connectionEnded, Qt::QueuedConnection);
    // The object path parameters must be known by name before the bus asks what the
    // objects offer.
    qRegisterMetaType<QDBusObjectPath>();
}

BusService::~BusService()
{
    stop();
}

bool BusService::start(const QDBusConnection &connection, const QString &address)
{
    everOwned_ = false;
    joining_ = false;
    if (!serve(connection, address)) {
        if (!connection.isConnected()) {
            // Joined later, once a fresh connection is taken.
            joining_ = true;
            address_ = address;
            openFreshLater(QStringLiteral("No bus connection at the start"));
        }
        return false;
    }
    // At start-up nothing else waits for Linehub yet: the name's answer is awaited here. No other
    // program may take the name over; only a handover of Linehub's own allows that, for its time.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        connection.interface()->registerService(LinehubBus::serviceName(),
                                                QDBusConnectionInterface::QueueService,
                                                QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid())
        tookName(std::nullopt, reply.error().message());
    else if (reply.value() == QDBusConnectionInterface::ServiceRegistered)
        tookName(RequestPrimaryOwner, {});
    else if (reply.value() == QDBusConnectionInterface::ServiceQueued)
        tookName(RequestInQueue, {});
    else
        tookName(std::nullopt, QStringLiteral("the name is taken"));
    return ownsName_;
}

void BusService::stop()
{
    ++attempt_;
    retire();
    withdraw(true);
    BusConsole::EndHold();
}

bool BusService::serve(const QDBusConnection &connection, const QString &address)
{
    withdraw(true);
    address_ = address;
    if (!connection.isConnected()) {
        WriteTrace(QStringLiteral("Linehub_BusService Error - No session bus: ") +
                   connection.lastError().message());
        return false;
    }
    connection_ = connection;
    QDBusConnection bus = *connection_;
    const auto exported = QDBusConnection::ExportScriptableSlots;
    if (!bus.registerObject(LinehubBus::serialInputPath(), serialInput_, exported) ||
        !bus.registerObject(LinehubBus::serverClassPath(), serverClass_, exported)) {
        WriteTrace(QStringLiteral("Linehub_BusService Error - Cannot export the objects"));
        withdraw(true);
        return false;
    }
    serving_ = this;
    // Peers that leave the bus, told by the bus daemon itself: their registrations go at once.
    bus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                SLOT(nameOwnerChanged(QString, QString, QString)));
    // The bus library says so when the connection ends: nothing has to look at a dead one.
    bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"), this,
                SLOT(connectionEnded()));
    // Another process may hold the name for a while (a Linehub that is still ending, or a
    // stranger): Linehub waits in the name's queue instead of giving up on the bus for good.
    connect(bus.interface(), &QDBusConnectionInterface::serviceRegistered, this,
            &BusService::nameAcquired, Qt::UniqueConnection);
    health_->watch(bus);
    return true;
}

void BusService::tookName(std::optional<uint> answer, const QString &error)
{
    if (answer == RequestPrimaryOwner || answer == RequestAlreadyOwner) {
        ownsName_ = true;
        everOwned_ = true;
    } else if (answer == RequestInQueue) {
        queued_ = true;
        WriteTrace(QStringLiteral("Linehub_BusService Error - %1 is owned by another process; "
                                  "Linehub takes it when that process lets it go")
                       .arg(LinehubBus::serviceName()));
        // Told with the owner's process, as a taking while Linehub runs.
        askOwner();
    } else {
        WriteTrace(QStringLiteral("Linehub_BusService Error - Cannot own %1: %2")
                       .arg(LinehubBus::serviceName(), error));
    }
}

void BusService::replaceConnection()
{
    if (!connection_)
        return;
    // The stalled connection keeps the name (no objects: nothing waits on it, it reads no
    // answer) until the fresh one has taken it over, so the name is never free for the bus to
    // start another Linehub on a console's call.
    if (!retiring_) {
        retiring_ = *connection_;
        // The stalled connection lets the name be taken over, for the fresh one: an owner that
        // asks for its name again changes only how it holds it. Sent without waiting for an
        // answer, which it would not read.
        if (ownsName_)
            retiring_->send(nameRequest(AllowReplacement));
    }
    withdraw(false);
    // The peers keep their registrations and what they are owed; nothing is called until the
    // fresh connection holds the name, whose owner the consoles take calls from.
    BusConsole::HoldAll();
    gate_->forgetAll();
    replacing_.start();
    openFresh();
}

void BusService::openFresh()
{
    const QString name = QStringLiteral("linehub-bus-%1").arg(++replaced_);
    const quint64 attempt = ++attempt_;
    // Opening a connection waits for the bus daemon's greeting, which a daemon busy with a
    // flood gives only after seconds: a worker waits for it, and the TCP consoles, the Pods
    // and the window are served meanwhile.
    BusOpener::open(address_, name, this,
                    [this, name, attempt](const QDBusConnection &) { freshOpened(name, attempt); });
}

void BusService::freshOpened(const QString &name, quint64 attempt)
{
    if (attempt != attempt_) {
        QDBusConnection::disconnectFromBus(name);
        return;
    }
    const QDBusConnection fresh(name);
    if (!serve(fresh, address_)) {
        QDBusConnection::disconnectFromBus(name);
        openFreshLater(QStringLiteral("No fresh bus connection"));
        return;
    }
    // Taken over from the stalled connection at once, without its help: it holds the name
    // allowing that now. The fresh one holds it allowing no one; should the stalled one's change
    // come too late, the fresh one waits in the name's queue and has the name as soon as the
    // stalled one lets it go.
    auto *asking = new QDBusPendingCallWatcher(
        fresh.asyncCall(nameRequest(ReplaceExisting), NameTimeoutMs), this);
    connect(asking, &QDBusPendingCallWatcher::finished, this, [this, asking, attempt, fresh] {
        asking->deleteLater();
        if (attempt != attempt_)
            return;
        const QDBusPendingReply<uint> reply = *asking;
        if (reply.isError()) {
            // The old connection keeps the name until a fresh one has it.
            const QString name = connection_ ? connection_->name() : QString();
            withdraw(false);
            QDBusConnection::disconnectFromBus(name);
            openFreshLater(QStringLiteral("The fresh bus connection cannot own %1: %2")
                               .arg(LinehubBus::serviceName(), reply.error().message()));
            return;
        }
        // The fresh connection owns the name (or waits behind another process, as the old one
        // did): the old one lets go and is closed.
        retire();
        if (reply.value() == RequestInQueue) {
            queued_ = true;
            // Another program may have taken the name while no connection of Linehub's heard
            // of its owner's changes.
            askOwner();
        } else {
            tookName(reply.value(), {});
        }
        BusConsole::RebindAll(fresh);
        if (std::exchange(joining_, false)) {
            TellOperator(QStringLiteral("Linehub has joined the bus: consoles on the bus reach "
                                        "it%1.")
                             .arg(queued_ ? QStringLiteral(" once %1 is its").arg(
                                                LinehubBus::serviceName())
                                          : QString()));
            return;
        }
        WriteTrace(QStringLiteral("Linehub_BusService - A fresh bus connection %1 %2 (%3 ms "
                                  "after the stall); the consoles keep their registrations")
                       .arg(queued_ ? QStringLiteral("waits for") : QStringLiteral("owns"),
                            LinehubBus::serviceName())
                       .arg(replacing_.elapsed()));
    });
}

void BusService::openFreshLater(const QString &why)
{
    WriteTrace(QStringLiteral("Linehub_BusService Error - %1; a fresh connection is tried again "
                              "in %2 s")
                   .arg(why)
                   .arg(RetryMs / 1000));
    QTimer::singleShot(RetryMs, this, [this, attempt = attempt_] {
        if (attempt == attempt_)
            openFresh();
    });
}

void BusService::retire()
{
    if (!retiring_)
        return;
    QDBusConnection old = *retiring_;
    retiring_.reset();
    // Sent without waiting for an answer: the old connection reads none. The fresh one has taken
    // the name over; this takes the old one out of the name's queue.
    QDBusMessage release = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"));
    release.setArguments({LinehubBus::serviceName()});
    release.setAutoStartService(false);
    old.send(release);
    retired_ = old.baseService();
    const QString oldName = old.name();
    old = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(oldName);
}

QDBusMessage BusService::nameRequest(uint flags)
{
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    request.setArguments({LinehubBus::serviceName(), flags});
    return request;
}

bool BusService::ours(const QString &uniqueName) const
{
    return !uniqueName.isEmpty() &&
           ((connection_ && uniqueName == connection_->baseService()) ||
            (retiring_ && uniqueName == retiring_->baseService()) || uniqueName == retired_);
}

void BusService::nameAcquired(const QString &name)
{
    if (name == LinehubBus::serviceName())
        ownedAgain();
}

void BusService::ownedAgain()
{
    if (ownsName_)
        return;
    const bool waited = std::exchange(queued_, false);
    ownsName_ = true;
    const bool again = std::exchange(everOwned_, true);
    if (takenBy_) {
        takenBy_.reset();
        ++losses_;
        if (!tellingLoss_)
            toldHolder_.reset();
        // Said once the loss has been said.
        if (!tellingLoss_)
            tellBack(again);
        return;
    }
    if (waited)
        WriteTrace(QStringLiteral("Linehub_BusService - %1 is now owned by Linehub")
                       .arg(LinehubBus::serviceName()));
}

void BusService::nameOwnerChanged(const QString &name, const QString &oldOwner,
                                  const QString &newOwner)
{
    BusHealth::took();
    if (name == LinehubBus::serviceName()) {
        if (ours(newOwner))
            ownedAgain();
        // Taken from Linehub, or passed from one program to another while Linehub waits.
        else if (!newOwner.isEmpty() && (ours(oldOwner) || queued_))
            lost(newOwner);
        return;
    }
    if (!newOwner.isEmpty() || !name.startsWith(QLatin1Char(':')))
        return;
    gate_->forget(name);
    BusConsole::Left(name);
}

void BusService::askOwner()
{
    if (!connection_)
        return;
    QDBusMessage question = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    question.setArguments({LinehubBus::serviceName()});
    auto *asking = new QDBusPendingCallWatcher(connection_->asyncCall(question, NameTimeoutMs), this);
    connect(asking, &QDBusPendingCallWatcher::finished, this, [this, asking, attempt = attempt_] {
        asking->deleteLater();
        const QDBusPendingReply<QString> owner = *asking;
        // A name without an owner now passes to Linehub, the first in its queue.
        if (attempt != attempt_ || owner.isError() || ownsName_)
            return;
        if (!ours(owner.value()))
            lost(owner.value());
    });
}

void BusService::lost(const QString &owner)
{
    ownsName_ = false;
    queued_ = true;
    takenBy_ = owner;
    tellHolder();
}

void BusService::tellHolder()
{
    // Told once per holder while Linehub is without the name; whose process holds it is asked of
    // the bus daemon, without waiting.
    if (tellingLoss_ || !connection_ || !takenBy_ || takenBy_ == toldHolder_)
        return;
    tellingLoss_ = true;
    const QString owner = *takenBy_;
    const bool passed = toldHolder_.has_value();
    const bool wasOurs = everOwned_;
    QDBusMessage question = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    question.setArguments({owner});
    auto *asking = new QDBusPendingCallWatcher(connection_->asyncCall(question, NameTimeoutMs), this);
    connect(asking, &QDBusPendingCallWatcher::finished, this,
            [this, asking, owner, passed, wasOurs, losses = losses_] {
                asking->deleteLater();
                const QDBusPendingReply<uint> pid = *asking;
                const QString who =
                    pid.isError()
                        ? QStringLiteral("the connection %1, whose process cannot be told (%2)")
                              .arg(owner, pid.error().message())
                        : QStringLiteral("process %1 (connection %2)").arg(pid.value()).arg(owner);
                const QString how = passed    ? QStringLiteral("has passed to")
                                    : wasOurs ? QStringLiteral("has been taken by")
                                              : QStringLiteral("is held by");
                const QString text =
                    QStringLiteral("%1 %2 another program, %3: consoles on the bus reach that "
                                   "program, not Linehub, until it lets the name go. To give it "
                                   "back to Linehub, end that program: Linehub takes the name at "
                                   "once")
                        .arg(LinehubBus::serviceName(), how, who);
                WriteTrace(QStringLiteral("Linehub_BusService Error - ") + text);
                TellOperator(text + QLatin1Char('.'));
                tellingLoss_ = false;
                toldHolder_ = owner;
                // The name came back while the question was out (and may have gone again).
                if (losses != losses_) {
                    tellBack(wasOurs);
                    toldHolder_.reset();
                }
                // It passed on, or went again, meanwhile.
                tellHolder();
            });
}

void BusService::tellBack(bool again)
{
    const QString text = QStringLiteral("%1 is Linehub's %2: consoles on the bus reach Linehub")
                             .arg(LinehubBus::serviceName(),
                                  again ? QStringLiteral("again") : QStringLiteral("now"));
    WriteTrace(QStringLiteral("Linehub_BusService - ") + text);
    TellOperator(text + QLatin1Char('.'));
}

void BusService::connectionEnded()
{
    if (!connection_ || connection_->isConnected())
        return;
    const QString name = connection_->name();
    // Every connection to that bus ended with it: the one being replaced, and every console's,
    // whose registrations go (the next daemon may give their unique names to other programs).
    ++attempt_;
    retire();
    withdraw(false);
    BusConsole::EndHold();
    gate_->forgetAll();
    QStringList peers;
    for (const auto &studio : std::as_const(Model().StudioCollection)) {
        for (const auto &client : std::as_const(studio->Client_Collection)) {
            if (const BusConsole *console = client ? client->busConsole() : nullptr;
                console && !peers.contains(console->name()))
                peers << console->name();
        }
    }
    for (const QString &peer : std::as_const(peers))
        BusConsole::Left(peer);
    QDBusConnection::disconnectFromBus(name);
    takenBy_.reset();
    toldHolder_.reset();
    tellingLoss_ = false;
    retired_.clear();
    // On the next bus the name is asked for as at the start.
    everOwned_ = false;
    joining_ = true;
    const QString text =
        QStringLiteral("The session bus went away (its daemon ended or was restarted): consoles "
                       "on the bus cannot reach Linehub now; Linehub joins it again when it can, "
                       "trying every %1 s, and consoles over TCP are served meanwhile")
            .arg(RetryMs / 1000);
    TellOperator(text + QLatin1Char('.'));
    openFreshLater(text);
}

void BusService::TellConfigurationApplied()
{
    if (!serving_ || !serving_->connection_)
        return;
    QDBusConnection bus = *serving_->connection_;
    if (!bus.send(QDBusMessage::createSignal(LinehubBus::serverClassPath(),
                                             LinehubBus::serverClassInterface(),
                                             LinehubBus::configurationAppliedSignal())))
        WriteTrace(QStringLiteral("Linehub_BusService Error - The consoles on the bus could not "
                                  "be told of the apply: ") +
                   bus.lastError().message());
}

void BusService::withdraw(bool releaseName)
{
    health_->stop();
    if (serving_ == this)
        serving_ = nullptr;
    if (!connection_)
        return;
    QDBusConnection bus = *connection_;
    if (QDBusConnectionInterface *names = bus.interface())
        names->disconnect(this);
    bus.disconnect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                   QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"),
                   this, SLOT(nameOwnerChanged(QString, QString, QString)));
    bus.disconnect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                   QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"),
                   this, SLOT(connectionEnded()));
    if (releaseName && (ownsName_ || queued_) && bus.isConnected())
        bus.unregisterService(LinehubBus::serviceName());
    if (releaseName) {
        takenBy_.reset();
        toldHolder_.reset();
        retired_.clear();
    }
    ownsName_ = false;
    queued_ = false;
    bus.unregisterObject(LinehubBus::serialInputPath());
    bus.unregisterObject(LinehubBus::serverClassPath());
    connection_.reset();
}
