/*
 * Sums a window handle and 20 random draws into signed decimal text; the shorter overload only
 * supplies the generator.
 */
#include "console/shell/identity.h"

#include <QRandomGenerator>

QString MakeClientIdentity(qint64 windowHandle, QRandomGenerator &random)
{
    qint64 sum = windowHandle;
    // bounded(1000) yields 0 to 999, hence the added 1.
    for (int i = 0; i < 20; ++i)
        sum += qint64(random.bounded(1000)) + 1;
    const QString digits = QString::number(sum < 0 ? -sum : sum);
    return (sum < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + digits;
}

QString MakeClientIdentity(qint64 windowHandle)
{
    QRandomGenerator random(QRandomGenerator::system()->generate());
    return MakeClientIdentity(windowHandle, random);
}
