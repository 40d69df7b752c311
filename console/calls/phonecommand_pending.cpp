/*
 * Records each phone command and its hybrid as one text.
 */
#include "console/shell/cuebird.h"

void Cuebird::PhoneCommand(const QByteArray &cmd, int hybrid)
{
    m_standIns.record(QStringLiteral("PhoneCommand(%1,%2)").arg(QString::fromLatin1(cmd)).arg(hybrid));
}
