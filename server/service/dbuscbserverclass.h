#pragma once

#include "server/service/cbserverclass.h"

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>

// CBServerClass on the session bus, interface Linehub.CBServerClass. A console names its
// callback object by its bus name and object path (the object exports Cuebird.CBClientClass);
// the same name and path always stand for the same registered object. The name must be the
// caller's own. Every parameter comes back as an out value after the result.
class BusCBServerClass : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Linehub.CBServerClass")
public:
    using QObject::QObject;

public Q_SLOTS:
    Q_SCRIPTABLE bool AddObjectReference(const QString &CallerService,
                                         const QDBusObjectPath &CallerPath, qint16 StudGrp,
                                         QString &outCallerService, QDBusObjectPath &outCallerPath,
                                         qint16 &outStudGrp);
    Q_SCRIPTABLE bool DropObjectReference(const QString &CallerService,
                                          const QDBusObjectPath &CallerPath, qint16 StudGrp,
                                          QString &outCallerService, QDBusObjectPath &outCallerPath,
                                          qint16 &outStudGrp);

private:
    CBServerClass register_;
};
