#include "server/service/dbusclientcallback.h"

#include "common/dbusnames.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QHash>
#include <QRegularExpression>

namespace {
// A console answers a callback at once; one that neither answers nor vanishes has its own
// pushes wait this long per try, and the retry rule tries it eleven times before it is lost.
constexpr int CallTimeoutMs = 1000;
constexpr int MaxBusNameLength = 255;

QHash<QString, std::weak_ptr<BusClientCallback>> &known()
{
    static QHash<QString, std::weak_ptr<BusClientCallback>> objects;
    return objects;
}

void forgetReleased()
{
    auto &objects = known();
    for (auto it = objects.begin(); it != objects.end();) {
        if (it->expired())
            it = objects.erase(it);
        else
            ++it;
    }
}
} // namespace

BusClientCallback::BusClientCallback(const QDBusConnection &connection, const QString &service,
                                     const QString &path)
    : connection_(connection), service_(service), path_(path)
{
}

std::shared_ptr<BusClientCallback> BusClientCallback::forObject(const QDBusConnection &connection,
                                                                const QString &service,
                                                                const QString &path)
{
    forgetReleased();
    const QString key = connection.name() + QLatin1Char('\n') + service + QLatin1Char('\n') + path;
    if (auto existing = known().value(key).lock())
        return existing;
    auto made = std::make_shared<BusClientCallback>(connection, service, path);
    known().insert(key, made);
    return made;
}

bool BusClientCallback::isValidBusName(const QString &name)
{
    if (name.isEmpty() || name.size() > MaxBusNameLength)
        return false;
    // Elements of letters, digits, "_" and "-", at least two of them; only a unique name
    // (":" first) may have an element that begins with a digit.
    static const QRegularExpression unique(QStringLiteral("^:[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)+$"));
    static const QRegularExpression wellKnown(
        QStringLiteral("^[A-Za-z_-][A-Za-z0-9_-]*(\\.[A-Za-z_-][A-Za-z0-9_-]*)+$"));
    return (name.startsWith(QLatin1Char(':')) ? unique : wellKnown).match(name).hasMatch();
}

bool BusClientCallback::invoke(const QString &member, const QVariantList &arguments)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(service_, path_, LinehubBus::clientInterface(), member);
    call.setArguments(arguments);
    // A push never starts a console program.
    call.setAutoStartService(false);
    auto *watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call, CallTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, attempt = queue_.currentTry(), console = weak_from_this()] {
                         watcher->deleteLater();
                         const bool ok = watcher->reply().type() == QDBusMessage::ReplyMessage;
                         if (const std::shared_ptr<BusClientCallback> held = console.lock())
                             held->queue_.answered(attempt, ok);
                     });
    return true;
}

bool BusClientCallback::ReturnCallerData(const QByteArray &ReturnData, qint16 ALineNumber,
                                         qint16 AGroup)
{
    return invoke(QStringLiteral("ReturnCallerData"),
                  {QVariant::fromValue(ReturnData), QVariant::fromValue(ALineNumber),
                   QVariant::fromValue(AGroup)});
}

bool BusClientCallback::ReturnCommand(const QByteArray &ReturnCode, qint16 AGroup)
{
    return invoke(QStringLiteral("ReturnCommand"),
                  {QVariant::fromValue(ReturnCode), QVariant::fromValue(AGroup)});
}

bool BusClientCallback::ReturnMessageData(const QByteArray &MessageString, qint16 MessageGroupValue,
                                          qint32 TheBackColor, qint32 TheForeColor)
{
    return invoke(QStringLiteral("ReturnMessageData"),
                  {QVariant::fromValue(MessageString), QVariant::fromValue(MessageGroupValue),
                   QVariant::fromValue(TheBackColor), QVariant::fromValue(TheForeColor)});
}

bool BusClientCallback::ReturnNextCall(qint16 TheNextCall, qint16 TheMessageGroupVal)
{
    return invoke(QStringLiteral("ReturnNextCall"),
                  {QVariant::fromValue(TheNextCall), QVariant::fromValue(TheMessageGroupVal)});
}
