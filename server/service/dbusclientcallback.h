#pragma once

#include "server/service/clientcallback.h"

#include <QDBusConnection>
#include <QString>

#include <memory>

// A console's callback object on the bus, reached by the bus name and object path the console
// registered. Each call waits for the console's answer while the program's other events run
// (other consoles' calls included), and answers false when the console gave no answer: gone
// from the bus, no such object, an error reply, or no reply in time.
class BusClientCallback : public ClientCallback {
public:
    BusClientCallback(const QDBusConnection &connection, const QString &service,
                      const QString &path);

    // The one callback for a console object while anything holds it, so that registering and
    // unregistering the same object meet the same entry of a studio's register.
    static std::shared_ptr<BusClientCallback>
    forObject(const QDBusConnection &connection, const QString &service, const QString &path);
    // A name a console can be reached by: a unique name (":1.42") or a well-known one.
    static bool isValidBusName(const QString &name);

    QString service() const { return service_; }
    QString path() const { return path_; }

    bool ReturnCallerData(const QByteArray &ReturnData, qint16 ALineNumber, qint16 AGroup) override;
    bool ReturnCommand(const QByteArray &ReturnCode, qint16 AGroup) override;
    bool ReturnMessageData(const QByteArray &MessageString, qint16 MessageGroupValue,
                           qint32 TheBackColor, qint32 TheForeColor) override;
    bool ReturnNextCall(qint16 TheNextCall, qint16 TheMessageGroupVal) override;

private:
    bool invoke(const QString &member, const QVariantList &arguments);

    QDBusConnection connection_;
    QString service_;
    QString path_;
};
