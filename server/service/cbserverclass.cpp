/*
 * Keeps each studio group's list of console callbacks: adding one also queues it with its group
 * and arms the send-info push, while dropping one touches only the group's list.
 */
#include "server/service/cbserverclass.h"

#include "server/engine/model.h"
#include "server/service/pushtimers.h"

#include "common/trace.h"

bool CBServerClass::AddObjectReference(const std::shared_ptr<ClientCallback> &Caller,
                                       qint16 StudGrp)
{
    StudioItem *studio = Model().studio(StudGrp);
    // A null Caller is refused here too, before either list changes.
    if (!studio || !Caller) {
        WriteTrace(QStringLiteral("CBServerClass_AddObjectReference Error - No studio group %1")
                       .arg(StudGrp));
        return false;
    }
    // Both steps together or neither: a console is never registered without its first push.
    studio->Client_Collection.append(Caller);
    Model().NewClientQueue.append({Caller, StudGrp});
    if (Pushes())
        Pushes()->armSendInfo();
    return true;
}

bool CBServerClass::DropObjectReference(const std::shared_ptr<ClientCallback> &Caller,
                                        qint16 StudGrp)
{
    StudioItem *studio = Model().studio(StudGrp);
    if (!studio) {
        WriteTrace(QStringLiteral("CBServerClass_DropObjectReference Error - No studio group %1")
                       .arg(StudGrp));
        return false;
    }
    auto &clients = studio->Client_Collection;
    // Removes the first match only. Adding does not check for duplicates, so a callback added
    // twice to a group needs two drops.
    for (qsizetype i = 0; i < clients.size(); ++i) {
        if (clients.at(i) == Caller) {
            clients.removeAt(i);
            return true;
        }
    }
    // The group exists but does not hold this callback: false, without a trace.
    return false;
}
