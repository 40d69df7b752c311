#pragma once

#include "server/service/busconsole.h"
#include "server/service/clientcallback.h"

#include <QDBusConnection>
#include <QString>

#include <memory>

// A console's callback object on the bus, reached by the bus name and object path the console
// registered. A push to it never waits: it becomes what the object is owed by its peer's
// BusConsole, which makes the calls one at a time and gives the peer up when it does not
// answer.
class BusClientCallback : public ClientCallback,
                          public std::enable_shared_from_this<BusClientCallback> {
public:
    BusClientCallback(std::shared_ptr<BusConsole> console, const QString &path);

    // The one callback for a console object while anything holds it, so that registering and
    // unregistering the same object meet the same entry of a studio's register.
    static std::shared_ptr<BusClientCallback>
    forObject(const QDBusConnection &connection, const QString &service, const QString &path);
    // That callback if anything holds it now, else nullptr.
    static std::shared_ptr<BusClientCallback>
    find(const QDBusConnection &connection, const QString &service, const QString &path);
    // A name a console can be reached by: a unique name (":1.42") or a well-known one.
    static bool isValidBusName(const QString &name);

    QString service() const { return console_->name(); }
    QString path() const { return path_; }
    const std::shared_ptr<BusConsole> &console() const { return console_; }
    const BusConsole *busConsole() const override { return console_.get(); }

    void ReturnCallerData(const QByteArray &ReturnData, qint16 ALineNumber, qint16 AGroup) override;
    void ReturnCommand(const QByteArray &ReturnCode, qint16 AGroup) override;
    void ReturnMessageData(const QByteArray &MessageString, qint16 MessageGroupValue,
                           qint32 TheBackColor, qint32 TheForeColor) override;
    void ReturnNextCall(qint16 TheNextCall, qint16 TheMessageGroupVal) override;

private:
    void owe(qint16 group, BusConsole::Kind kind, qint16 line, const QString &member,
             const QVariantList &arguments);

    std::shared_ptr<BusConsole> console_;
    QString path_;
};
