/*
 * Converts the announced seconds into milliseconds to wait: 20 gives 15000.
 */
#include "console/link/shutdowndelay.h"

int ShutdownDelay(quint8 seconds)
{
    if (seconds <= 5)
        return 5000;
    if (seconds <= 60)
        return seconds * 1000 - 5000;
    return 60000;
}
