#pragma once

#include <QString>

// Where consoles find Linehub on the session bus, and the interface they export for the
// pushes. Consoles depend on every one of these names: they never change.
namespace LinehubBus {
// The well-known name Linehub owns; a service file lets the bus start Linehub for it.
inline QString serviceName()
{
    return QStringLiteral("Linehub.Server");
}
inline QString serialInputPath()
{
    return QStringLiteral("/Linehub/SerialInput");
}
inline QString serialInputInterface()
{
    return QStringLiteral("Linehub.SerialInput");
}
inline QString serverClassPath()
{
    return QStringLiteral("/Linehub/CBServerClass");
}
inline QString serverClassInterface()
{
    return QStringLiteral("Linehub.CBServerClass");
}
// The signal Linehub's CBServerClass object sends after every apply of the configuration
// (good, refused or failed): the apply has discarded every console's registration, and a
// console on the bus registers again for its studio group in the new model.
inline QString configurationAppliedSignal()
{
    return QStringLiteral("ConfigurationApplied");
}
// The signal Linehub's CBServerClass object sends to one console alone (addressed to the bus
// name it registered) when Linehub gives up that console's registrations: it did not answer,
// it was over its bound, or its peer left. The console counts itself unregistered, says so on
// its screen and registers again for its studio group, as after an apply.
inline QString registrationDroppedSignal()
{
    return QStringLiteral("RegistrationDropped");
}
// The method of Linehub.CBServerClass a linked bus console calls now and then to learn that its
// registration still holds: (CallerService s, CallerPath o, StudGrp n) -> b, true while Linehub
// holds that registration of the caller's own bus name for that studio group.
inline QString registrationCheckMethod()
{
    return QStringLiteral("HasObjectReference");
}
// The callback object a console exports at a path of its choosing and registers by its bus
// name and that path.
inline QString clientInterface()
{
    return QStringLiteral("Cuebird.CBClientClass");
}
// Where Cuebird exports its callback object (Linehub takes any path).
inline QString cuebirdClientPath()
{
    return QStringLiteral("/Cuebird/CBClientClass");
}
} // namespace LinehubBus
