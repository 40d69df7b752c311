#pragma once

#include <QByteArray>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>

#include <memory>

class ConsoleBus;

// The console's callback object on the bus, interface Cuebird.CBClientClass at
// /Cuebird/CBClientClass of the console's own connection: Linehub calls it with the pushes of
// the console's studio group. Each call is answered at once (its parameters come back as out
// values, as for every by-reference parameter on the bus) and then handed on as a signal;
// what the console does with it never holds Linehub up, and a failure there is the console's
// own.
//
// Only Linehub may call it: a call is taken only from the unique name that owns
// Linehub.Server at that moment, followed as the owner changes. Any other caller gets
// AccessDenied and nothing is handed on, so another program on the bus cannot put line
// states, caller data or key presses on the console's screen.
//
// It also hears Linehub's word that an apply of its configuration has discarded every
// registration (the signal ConfigurationApplied of Linehub's CBServerClass object), and that
// Linehub gave this console's registrations up (RegistrationDropped, sent to this console
// alone), from that same owner only, and hands them on as configurationApplied and
// registrationDropped.
//
// The bus still holds the object while a signal's handlers run: a handler that ends the link
// lets the object go with deleteLater, never with delete.
class BusClientClass : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Cuebird.CBClientClass")
public:
    // Puts the object on the console's connection. Throws PlatformError when the path is
    // already taken there (a console has one callback object at a time).
    explicit BusClientClass(std::shared_ptr<ConsoleBus> bus, QObject *parent = nullptr);
    ~BusClientClass() override;

    // What Linehub's AddObjectReference and DropObjectReference are given for this object.
    QString busName() const;
    QDBusObjectPath path() const;
    const std::shared_ptr<ConsoleBus> &bus() const { return bus_; }

    // The unique name whose calls are taken now; empty while nobody owns Linehub.Server.
    QString linehubOwner() const { return linehubOwner_; }

Q_SIGNALS:
    void callerDataArrived(const QByteArray &ReturnData, qint16 ALinenumber, qint16 AGroup);
    void commandArrived(const QByteArray &ReturnCode, qint16 AGroup);
    void messageDataArrived(const QByteArray &MessageString, qint16 MessageGroupValue,
                            qint32 TheBackColor, qint32 TheForeColor);
    void nextCallArrived(qint16 TheNextCall, qint16 TheMessageGroupVal);
    void configurationApplied();
    void registrationDropped();

public Q_SLOTS:
    Q_SCRIPTABLE void ReturnCallerData(const QByteArray &ReturnData, qint16 ALinenumber,
                                       qint16 AGroup, QByteArray &outReturnData,
                                       qint16 &outALinenumber, qint16 &outAGroup);
    Q_SCRIPTABLE void ReturnCommand(const QByteArray &ReturnCode, qint16 AGroup,
                                    QByteArray &outReturnCode, qint16 &outAGroup);
    Q_SCRIPTABLE void ReturnMessageData(const QByteArray &MessageString, qint16 MessageGroupValue,
                                        qint32 TheBackColor, qint32 TheForeColor,
                                        QByteArray &outMessageString, qint16 &outMessageGroupValue,
                                        qint32 &outTheBackColor, qint32 &outTheForeColor);
    Q_SCRIPTABLE void ReturnNextCall(qint16 TheNextCall, qint16 TheMessageGroupVal,
                                     qint16 &outTheNextCall, qint16 &outTheMessageGroupVal);

private Q_SLOTS:
    void takeConfigurationApplied(const QDBusMessage &message);
    void takeRegistrationDropped(const QDBusMessage &message);

private:
    // True when the call now running may be handed on; answers it at once (echoing
    // `echoes`) or refuses it.
    bool takeCall(const char *member, const QVariantList &echoes);
    // True when `message`, a signal, comes from Linehub; else traced as `member`'s error.
    bool fromLinehub(const char *member, const QDBusMessage &message) const;

    std::shared_ptr<ConsoleBus> bus_;
    QString linehubOwner_;
};
