#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <memory>

class BusClientClass;
class ConsoleBus;
class QDBusMessage;
class QDBusPendingCall;

// Linehub's objects as the console uses them, on the console's own bus connection: calls to
// the well-known name Linehub.Server, texts as byte arrays, Integer as 16 bits and Long as 32.
// Linehub sends every parameter back after the result; the console has no use for them.
//
// Creating an object makes sure Linehub runs: the bus starts it from its service file when
// no one owns the name. When it cannot be had (no owner and no service file, a start that
// fails or never answers) the constructor throws PlatformError CannotCreateObject
// ("Cannot find server").
//
// Every call waits for Linehub's answer while the console's other events run (Linehub's
// pushes to this console among them), for a bounded time. A call that fails (Linehub gone,
// an error reply, no answer in time) throws PlatformError for the caller's error handler to
// trace. Later calls never start Linehub: a console's objects belong to the server they were
// made with, as a registration does.

// Whether making an object may have the bus start Linehub. The link's own tries to link again
// only find a Linehub that runs: a console never starts one that was ended behind its back.
enum class LinehubReach { StartIfNeeded, RunningOnly };

// How long a call waits for Linehub's answer. The user's own "&Network" and the calls of a link
// that has been made wait as long as the bus lets them (Full); the link's own tries to link
// again give up after a few seconds (Brief): a holder of Linehub's name that never answers
// must not hold a try up, the next try comes anyway. Objects made for such a try (RunningOnly)
// start Brief.
enum class LinehubWait { Full, Brief };

// Linehub.SerialInput at /Linehub/SerialInput.
class SerialInputProxy {
public:
    explicit SerialInputProxy(std::shared_ptr<ConsoleBus> bus,
                              LinehubReach reach = LinehubReach::StartIfNeeded);

    QByteArray GetStudioNames();
    QByteArray GetStudioStatus(qint16 StdGrp);
    QByteArray GetTimes(qint16 StdGrp);
    // GetTimes asked without waiting: the answer comes to a watcher of the call, and
    // `TimesOf` reads it (throwing PlatformError for an error or an answer of another type).
    QDBusPendingCall AskTimes(qint16 StdGrp);
    static QByteArray TimesOf(const QDBusMessage &reply);
    QByteArray OutputSerialPort(qint16 StudGrp);
    qint16 GetPodType(qint16 StudGrp);
    QByteArray GetLineNumbers(qint16 StudGrp);
    void SetNextCall(qint16 TheNextCallValue, qint16 TheMessageGroupVal);
    // The property writes: InputSerialPort(StudGrp) = VNewValue, and so on.
    void SetInputSerialPort(qint16 StudGrp, const QByteArray &VNewValue);
    void SetCallerDataServer(qint16 Linenumber, qint16 StudGrp, const QByteArray &VNewValue);
    void SetMessageGroupData(qint16 MessageGroupNumber, qint32 TheBackColor, qint32 TheForeColor,
                             const QByteArray &VNewValue);

    void setWait(LinehubWait wait) { wait_ = wait; }

private:
    QByteArray text(const QString &member, const QVariantList &arguments);
    QDBusMessage call(const QString &member, const QVariantList &arguments);

    std::shared_ptr<ConsoleBus> bus_;
    LinehubWait wait_;
};

// Linehub.CBServerClass at /Linehub/CBServerClass. Registrations name the console's callback
// object by the console's unique bus name and the object's path. An error reply, or no
// answer, counts as False.
class CBServerProxy {
public:
    explicit CBServerProxy(std::shared_ptr<ConsoleBus> bus,
                           LinehubReach reach = LinehubReach::StartIfNeeded);

    bool AddObjectReference(const BusClientClass &Caller, qint16 StudGrp);
    bool DropObjectReference(const BusClientClass &Caller, qint16 StudGrp);
    // Asks, without waiting, whether Linehub still holds this registration; the answer is
    // read by RegistrationCheckOf. It gives up after a few seconds.
    QDBusPendingCall HasObjectReference(const BusClientClass &Caller, qint16 StudGrp);

    void setWait(LinehubWait wait) { wait_ = wait; }

private:
    bool reference(const QString &member, const BusClientClass &Caller, qint16 StudGrp);

    std::shared_ptr<ConsoleBus> bus_;
    LinehubWait wait_;
};

// What Linehub's answer to HasObjectReference says of the console's registration. Only a plain
// False is Dropped. A Linehub without the method (an error UnknownMethod) counts as Held, so an
// older Linehub never makes its consoles link again; no answer in time, any other error or an
// answer of another type tell nothing (Unknown).
enum class RegistrationCheck { Held, Dropped, Unknown };
RegistrationCheck RegistrationCheckOf(const QDBusMessage &reply);
