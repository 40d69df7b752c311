/*
 * Gives the bus library's fatal-warnings switch a default of 0 in the process environment; a
 * variable set to an empty text counts as set.
 */
#include "platform/busrefusal.h"

#include <QtGlobal>

void KeepBusRefusalsNonFatal()
{
    if (!qEnvironmentVariableIsSet("DBUS_FATAL_WARNINGS"))
        qputenv("DBUS_FATAL_WARNINGS", "0");
}
