#pragma once

#include "server/service/clientcallback.h"
#include "server/service/consolecallqueue.h"

#include <QDBusConnection>
#include <QString>

#include <memory>

// A console's callback object on the bus, reached by the bus name and object path the console
// registered. Its calls come from its queue, one at a time: each is sent without waiting, and
// the console's answer goes to the queue when it comes. A call fails when the console gives no
// answer: gone from the bus, no such object, an error reply, or no reply in time.
class BusClientCallback : public ClientCallback,
                          public std::enable_shared_from_this<BusClientCallback> {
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
    ConsoleCallQueue *callQueue() override { return &queue_; }

private:
    // Sends the call for the queue's current try; true once it is on its way.
    bool invoke(const QString &member, const QVariantList &arguments);

    QDBusConnection connection_;
    QString service_;
    QString path_;
    ConsoleCallQueue queue_;
};
