#include "server/service/dbuscbserverclass.h"

#include "server/service/dbuscaller.h"
#include "server/service/dbusclientcallback.h"

#include "common/trace.h"

bool BusCBServerClass::AddObjectReference(const QString &CallerService,
                                          const QDBusObjectPath &CallerPath, qint16 StudGrp,
                                          QString &outCallerService, QDBusObjectPath &outCallerPath,
                                          qint16 &outStudGrp)
{
    outCallerService = CallerService;
    outCallerPath = CallerPath;
    outStudGrp = StudGrp;
    if (!BusCallerAllowed(*this, "CBServerClass_AddObjectReference"))
        return false;
    if (!BusClientCallback::isValidBusName(CallerService)) {
        WriteTrace(QStringLiteral("CBServerClass_AddObjectReference Error - Not a bus name: ") +
                   CallerService.left(300));
        return false;
    }
    if (!BusCallerOwns(*this, CallerService, "CBServerClass_AddObjectReference"))
        return false;
    return register_.AddObjectReference(
        BusClientCallback::forObject(connection(), CallerService, CallerPath.path()), StudGrp);
}

bool BusCBServerClass::DropObjectReference(const QString &CallerService,
                                           const QDBusObjectPath &CallerPath, qint16 StudGrp,
                                           QString &outCallerService,
                                           QDBusObjectPath &outCallerPath, qint16 &outStudGrp)
{
    outCallerService = CallerService;
    outCallerPath = CallerPath;
    outStudGrp = StudGrp;
    if (!BusCallerAllowed(*this, "CBServerClass_DropObjectReference"))
        return false;
    if (!BusClientCallback::isValidBusName(CallerService)) {
        WriteTrace(QStringLiteral("CBServerClass_DropObjectReference Error - Not a bus name: ") +
                   CallerService.left(300));
        return false;
    }
    if (!BusCallerOwns(*this, CallerService, "CBServerClass_DropObjectReference"))
        return false;
    return register_.DropObjectReference(
        BusClientCallback::forObject(connection(), CallerService, CallerPath.path()), StudGrp);
}
