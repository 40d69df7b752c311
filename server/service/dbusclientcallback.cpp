#include "server/service/dbusclientcallback.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace {
constexpr int MaxBusNameLength = 255;

QHash<QString, std::weak_ptr<BusClientCallback>> &known()
{
    static QHash<QString, std::weak_ptr<BusClientCallback>> objects;
    return objects;
}

// Objects nothing holds any more are forgotten once the register has doubled since the last
// look, so that a crowd of registrations costs each new one no walk over all of them.
constexpr qsizetype ForgetFrom = 256;
qsizetype forgetAt = ForgetFrom;

void forgetReleased()
{
    auto &objects = known();
    if (objects.size() < forgetAt)
        return;
    for (auto it = objects.begin(); it != objects.end();) {
        if (it->expired())
            it = objects.erase(it);
        else
            ++it;
    }
    forgetAt = std::max(ForgetFrom, 2 * objects.size());
}

// Linehub serves one bus at a time, and a peer's objects stay the same across a replacement of
// Linehub's connection to it.
QString keyOf(const QString &service, const QString &path)
{
    return service + QLatin1Char('\n') + path;
}

bool isKeyEvent(const QByteArray &code)
{
    return code.size() == 3 && code.startsWith('U');
}
} // namespace

BusClientCallback::BusClientCallback(std::shared_ptr<BusConsole> console, const QString &path)
    : console_(std::move(console)), path_(path)
{
}

std::shared_ptr<BusClientCallback> BusClientCallback::forObject(const QDBusConnection &connection,
                                                                const QString &service,
                                                                const QString &path)
{
    forgetReleased();
    const QString key = keyOf(service, path);
    if (auto existing = known().value(key).lock())
        return existing;
    auto made =
        std::make_shared<BusClientCallback>(BusConsole::forName(connection, service), path);
    known().insert(key, made);
    return made;
}

std::shared_ptr<BusClientCallback> BusClientCallback::find(const QDBusConnection &connection,
                                                           const QString &service,
                                                           const QString &path)
{
    Q_UNUSED(connection)
    return known().value(keyOf(service, path)).lock();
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

void BusClientCallback::owe(qint16 group, BusConsole::Kind kind, qint16 line,
                            const QString &member, const QVariantList &arguments)
{
    console_->owe(shared_from_this(), path_, group, kind, line, member, arguments);
}

void BusClientCallback::ReturnCallerData(const QByteArray &ReturnData, qint16 ALineNumber,
                                         qint16 AGroup)
{
    owe(AGroup, BusConsole::Kind::CallerData, ALineNumber,
               QStringLiteral("ReturnCallerData"),
               {QVariant::fromValue(ReturnData), QVariant::fromValue(ALineNumber),
                QVariant::fromValue(AGroup)});
}

void BusClientCallback::ReturnCommand(const QByteArray &ReturnCode, qint16 AGroup)
{
    owe(AGroup, isKeyEvent(ReturnCode) ? BusConsole::Kind::Key : BusConsole::Kind::Status,
               0, QStringLiteral("ReturnCommand"),
               {QVariant::fromValue(ReturnCode), QVariant::fromValue(AGroup)});
}

void BusClientCallback::ReturnMessageData(const QByteArray &MessageString, qint16 MessageGroupValue,
                                          qint32 TheBackColor, qint32 TheForeColor)
{
    owe(MessageGroupValue, BusConsole::Kind::Message, 0,
               QStringLiteral("ReturnMessageData"),
               {QVariant::fromValue(MessageString), QVariant::fromValue(MessageGroupValue),
                QVariant::fromValue(TheBackColor), QVariant::fromValue(TheForeColor)});
}

void BusClientCallback::ReturnNextCall(qint16 TheNextCall, qint16 TheMessageGroupVal)
{
    // As stored: 0 or 256 for none (the console reads both as none).
    owe(TheMessageGroupVal, BusConsole::Kind::NextCall, 0,
               QStringLiteral("ReturnNextCall"),
               {QVariant::fromValue(TheNextCall), QVariant::fromValue(TheMessageGroupVal)});
}
