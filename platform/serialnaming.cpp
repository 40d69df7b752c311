/*
 * Maps a COM port number to a device path, environment first; COM1 otherwise gives /dev/ttyS0.
 */
#include "platform/serialnaming.h"

QString serialDeviceName(int n)
{
    const QString configured = qEnvironmentVariable(qPrintable(QStringLiteral("COM%1").arg(n)));
    if (!configured.isEmpty())
        return configured;
    if (n < 1)
        return {};
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
}
