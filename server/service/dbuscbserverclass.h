#pragma once

#include "server/service/cbserverclass.h"

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>

class BusCallerGate;

// CBServerClass on the session bus, interface Linehub.CBServerClass. A console names its
// callback object by its bus name and object path (the object exports Cuebird.CBClientClass);
// the same name and path always stand for the same registered object. The name must be the
// caller's own unique name. Every parameter comes back as an out value after the result.
class BusCBServerClass : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Linehub.CBServerClass")
public:
    BusCBServerClass(BusCallerGate *gate, QObject *parent) : QObject(parent), gate_(gate) {}

public Q_SLOTS:
    Q_SCRIPTABLE bool AddObjectReference(const QString &CallerService,
                                         const QDBusObjectPath &CallerPath, qint16 StudGrp,
                                         QString &outCallerService, QDBusObjectPath &outCallerPath,
                                         qint16 &outStudGrp);
    Q_SCRIPTABLE bool DropObjectReference(const QString &CallerService,
                                          const QDBusObjectPath &CallerPath, qint16 StudGrp,
                                          QString &outCallerService, QDBusObjectPath &outCallerPath,
                                          qint16 &outStudGrp);
    // Whether Linehub holds the registration of the caller's object for the group now: a
    // console linked on the bus asks now and then, and registers again when it is gone. A name
    // that is not the caller's own answers false.
    Q_SCRIPTABLE bool HasObjectReference(const QString &CallerService,
                                         const QDBusObjectPath &CallerPath, qint16 StudGrp,
                                         QString &outCallerService, QDBusObjectPath &outCallerPath,
                                         qint16 &outStudGrp);

private:
    // Checks what every member checks first: a bus name, the caller's own.
    bool ownName(const QString &CallerService, const char *member);

    BusCallerGate *gate_;
    CBServerClass register_;
};
