/*
 * Lets a console on the bus register, unregister and look up its callback object for a studio
 * group. The registering and unregistering slots fill their out values, count the call, check the
 * name and then hand a body to ServeBusCall(), which runs it at once or after the bus has told the
 * caller's user. The lookup compares the name itself and leaves the counting to admit().
 * BusClientCallback turns name and path into one shared object, and that identity is what lets a
 * later call find an earlier registration.
 */
#include "server/service/dbuscbserverclass.h"

#include "server/engine/model.h"
#include "server/service/dbuscaller.h"
#include "server/service/dbusclientcallback.h"

#include "common/trace.h"

// The two failures look different to the caller: a malformed name gets an ordinary reply of false,
// while a well-formed name that is not its own gets the AccessDenied error sent by
// BusCallerOwns().
bool BusCBServerClass::ownName(const QString &CallerService, const char *member)
{
    if (!BusClientCallback::isValidBusName(CallerService)) {
        WriteTrace(QStringLiteral("%1 Error - Not a bus name: ")
                       .arg(QLatin1String(member)) +
                   CallerService.left(300));
        return false;
    }
    return BusCallerOwns(*this, CallerService, member);
}

bool BusCBServerClass::AddObjectReference(const QString &CallerService,
                                          const QDBusObjectPath &CallerPath, qint16 StudGrp,
                                          QString &outCallerService, QDBusObjectPath &outCallerPath,
                                          qint16 &outStudGrp)
{
    // Filled before the first return, so that an ordinary reply of false carries the parameters
    // back too.
    outCallerService = CallerService;
    outCallerPath = CallerPath;
    outStudGrp = StudGrp;
    // Counted before the name is checked, so that calls with a bad name use up the peer's bound as
    // well.
    if (!gate_->withinBound(*this))
        return false;
    if (!ownName(CallerService, "CBServerClass_AddObjectReference")) {
        // This call will not reach admit(), which would have cleared the mark; left set, it would
        // exempt the next call from counting.
        gate_->forgetCount();
        return false;
    }
    // Read now, because the body may run after this method has returned, when the context no
    // longer belongs to this call.
    const QDBusConnection bus = connection();
    const QString path = CallerPath.path();
    return ServeBusCall(*gate_, *this, "CBServerClass_AddObjectReference", false, [=, this] {
        // The table of callbacks holds them weakly, so one made here for a registration that is
        // then refused is not kept alive by it.
        const auto object = BusClientCallback::forObject(bus, CallerService, path);
        // Asked when the body runs, not when the call came in, so several delayed registrations
        // are judged one after another.
        if (!object->console()->mayRegister()) {
            WriteTrace(QStringLiteral("CBServerClass_AddObjectReference Error - %1 holds as many "
                                      "registrations as it may, or leaves Linehub's calls "
                                      "unanswered")
                           .arg(CallerService));
            return false;
        }
        return register_.AddObjectReference(object, StudGrp);
    });
}

bool BusCBServerClass::DropObjectReference(const QString &CallerService,
                                           const QDBusObjectPath &CallerPath, qint16 StudGrp,
                                           QString &outCallerService,
                                           QDBusObjectPath &outCallerPath, qint16 &outStudGrp)
{
    outCallerService = CallerService;
    outCallerPath = CallerPath;
    outStudGrp = StudGrp;
    if (!gate_->withinBound(*this))
        return false;
    if (!ownName(CallerService, "CBServerClass_DropObjectReference")) {
        // Clears the mark set by withinBound(), as in AddObjectReference().
        gate_->forgetCount();
        return false;
    }
    const QDBusConnection bus = connection();
    const QString path = CallerPath.path();
    return ServeBusCall(*gate_, *this, "CBServerClass_DropObjectReference", false, [=, this] {
        // find() rather than forObject(): unregistering an unknown object must not create a
        // callback for it.
        const auto object = BusClientCallback::find(bus, CallerService, path);
        if (!object) {
            // Nothing registered: the register's own answer, its failure traced for a group
            // that does not exist.
            if (!Model().studio(StudGrp))
                WriteTrace(QStringLiteral("CBServerClass_DropObjectReference Error - No studio "
                                          "group %1")
                               .arg(StudGrp));
            return false;
        }
        return register_.DropObjectReference(object, StudGrp);
    });
}

bool BusCBServerClass::HasObjectReference(const QString &CallerService,
                                          const QDBusObjectPath &CallerPath, qint16 StudGrp,
                                          QString &outCallerService, QDBusObjectPath &outCallerPath,
                                          qint16 &outStudGrp)
{
    outCallerService = CallerService;
    outCallerPath = CallerPath;
    outStudGrp = StudGrp;
    // Only the plain answer false here, with no error reply and no trace.
    if (calledFromDBus() && CallerService != message().service())
        return false;
    const QDBusConnection bus = connection();
    const QString path = CallerPath.path();
    return ServeBusCall(*gate_, *this, "CBServerClass_HasObjectReference", false, [=] {
        const auto object = BusClientCallback::find(bus, CallerService, path);
        const StudioItem *studio = Model().studio(StudGrp);
        // A released object or an unknown group gives false. The match relies on forObject()
        // having handed out the same callback when the console registered.
        return object && studio && studio->Client_Collection.contains(object);
    });
}
