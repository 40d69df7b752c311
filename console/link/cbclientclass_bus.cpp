#include "console/link/cbclientclass_bus.h"

#include "console/link/consolebus.h"

#include "common/dbusnames.h"
#include "common/trace.h"
#include "platform/errors.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

BusClientClass::BusClientClass(std::shared_ptr<ConsoleBus> bus, QObject *parent)
    : QObject(parent), bus_(std::move(bus))
{
    QDBusConnection connection = bus_->connection();
    // The watcher goes first: its match rule reaches the bus before the owner is asked for, so
    // a change after the answer still arrives as a signal.
    auto *watcher = new QDBusServiceWatcher(LinehubBus::serviceName(), connection,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                linehubOwner_ = newOwner;
            });
    // The owner now, asked without waiting. The bus answers in order: the answer comes before any
    // call that the console's later questions to Linehub bring, news the watcher had before it is
    // older than the answer, and news after it newer; each is taken as it comes.
    QDBusMessage ownerAsked = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ownerAsked << LinehubBus::serviceName();
    auto *owner = new QDBusPendingCallWatcher(connection.asyncCall(ownerAsked), this);
    connect(owner, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QString> reply = *w;
        // No owner is an error reply: nobody's calls are taken.
        if (reply.isValid())
            linehubOwner_ = reply.value();
    });
    // Linehub's word of an apply, and of this console given up. The match names no sender: Qt
    // would ask the bus for the owner of a well-known sender's name and wait for its answer
    // without serving events. The slots take only the owner's signals.
    if (!connection.connect(QString(), LinehubBus::serverClassPath(),
                            LinehubBus::serverClassInterface(),
                            LinehubBus::configurationAppliedSignal(), this,
                            SLOT(takeConfigurationApplied(QDBusMessage))) ||
        !connection.connect(QString(), LinehubBus::serverClassPath(),
                            LinehubBus::serverClassInterface(),
                            LinehubBus::registrationDroppedSignal(), this,
                            SLOT(takeRegistrationDropped(QDBusMessage))))
        throw PlatformError(ErrorCode::Generic,
                            QStringLiteral("Linehub's word of an apply cannot be heard: %1")
                                .arg(connection.lastError().message()));
    if (!connection.registerObject(LinehubBus::cuebirdClientPath(), this,
                                   QDBusConnection::ExportScriptableSlots))
        throw PlatformError(ErrorCode::Generic,
                            QStringLiteral("The callback object cannot be put on the bus at %1")
                                .arg(LinehubBus::cuebirdClientPath()));
}

BusClientClass::~BusClientClass()
{
    bus_->connection().unregisterObject(LinehubBus::cuebirdClientPath());
}

QString BusClientClass::busName() const
{
    return bus_->uniqueName();
}

QDBusObjectPath BusClientClass::path() const
{
    return QDBusObjectPath(LinehubBus::cuebirdClientPath());
}

bool BusClientClass::fromLinehub(const char *member, const QDBusMessage &message) const
{
    if (!linehubOwner_.isEmpty() && message.service() == linehubOwner_)
        return true;
    WriteTrace(QStringLiteral("CBClientClass_%1 Error - Ignored a sender that is not Linehub (%2)")
                   .arg(QLatin1String(member), message.service().left(300)));
    return false;
}

void BusClientClass::takeConfigurationApplied(const QDBusMessage &message)
{
    if (fromLinehub("ConfigurationApplied", message))
        Q_EMIT configurationApplied();
}

void BusClientClass::takeRegistrationDropped(const QDBusMessage &message)
{
    if (fromLinehub("RegistrationDropped", message))
        Q_EMIT registrationDropped();
}

bool BusClientClass::takeCall(const char *member, const QVariantList &echoes)
{
    if (!calledFromDBus())
        return true;
    const QString caller = message().service();
    if (linehubOwner_.isEmpty() || caller != linehubOwner_) {
        WriteTrace(QStringLiteral("CBClientClass_%1 Error - Refused a caller that is not "
                                  "Linehub (%2)")
                       .arg(QLatin1String(member), caller.left(300)));
        sendErrorReply(QDBusError::AccessDenied,
                       QStringLiteral("Cuebird takes calls only from Linehub"));
        return false;
    }
    // Linehub gets its answer before the console acts on the call.
    setDelayedReply(true);
    connection().send(message().createReply(echoes));
    return true;
}

void BusClientClass::ReturnCallerData(const QByteArray &ReturnData, qint16 ALinenumber,
                                      qint16 AGroup, QByteArray &outReturnData,
                                      qint16 &outALinenumber, qint16 &outAGroup)
{
    outReturnData = ReturnData;
    outALinenumber = ALinenumber;
    outAGroup = AGroup;
    if (takeCall("ReturnCallerData",
                 {QVariant::fromValue(ReturnData), QVariant::fromValue(ALinenumber),
                  QVariant::fromValue(AGroup)}))
        Q_EMIT callerDataArrived(ReturnData, ALinenumber, AGroup);
}

void BusClientClass::ReturnCommand(const QByteArray &ReturnCode, qint16 AGroup,
                                   QByteArray &outReturnCode, qint16 &outAGroup)
{
    outReturnCode = ReturnCode;
    outAGroup = AGroup;
    if (takeCall("ReturnCommand", {QVariant::fromValue(ReturnCode), QVariant::fromValue(AGroup)}))
        Q_EMIT commandArrived(ReturnCode, AGroup);
}

void BusClientClass::ReturnMessageData(const QByteArray &MessageString, qint16 MessageGroupValue,
                                       qint32 TheBackColor, qint32 TheForeColor,
                                       QByteArray &outMessageString, qint16 &outMessageGroupValue,
                                       qint32 &outTheBackColor, qint32 &outTheForeColor)
{
    outMessageString = MessageString;
    outMessageGroupValue = MessageGroupValue;
    outTheBackColor = TheBackColor;
    outTheForeColor = TheForeColor;
    if (takeCall("ReturnMessageData",
                 {QVariant::fromValue(MessageString), QVariant::fromValue(MessageGroupValue),
                  QVariant::fromValue(TheBackColor), QVariant::fromValue(TheForeColor)}))
        Q_EMIT messageDataArrived(MessageString, MessageGroupValue, TheBackColor, TheForeColor);
}

void BusClientClass::ReturnNextCall(qint16 TheNextCall, qint16 TheMessageGroupVal,
                                    qint16 &outTheNextCall, qint16 &outTheMessageGroupVal)
{
    outTheNextCall = TheNextCall;
    outTheMessageGroupVal = TheMessageGroupVal;
    if (takeCall("ReturnNextCall",
                 {QVariant::fromValue(TheNextCall), QVariant::fromValue(TheMessageGroupVal)}))
        Q_EMIT nextCallArrived(TheNextCall, TheMessageGroupVal);
}
