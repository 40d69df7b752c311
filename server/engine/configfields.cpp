/*
 * Reads recordset fields as the types the run-time model holds; a needed field with a null value,
 * or a number outside 16 bits, throws a PlatformError naming it, so an apply stops before the
 * running model is touched.
 */
#include "server/engine/configfields.h"

#include "common/cp1252.h"
#include "platform/errors.h"

namespace {
QVariant required(const Recordset &rs, const QString &field)
{
    const QVariant value = rs.value(field);
    if (!value.isValid() || value.isNull())
        throw PlatformError(ErrorCode::Generic, QStringLiteral("Field %1 has no value").arg(field));
    return value;
}
} // namespace

qint16 IntegerField(const Recordset &rs, const QString &field)
{
    bool ok = false;
    const qlonglong value = required(rs, field).toLongLong(&ok);
    // Checked on the 64-bit value before narrowing: 32768 fails here instead of wrapping to
    // -32768.
    if (!ok || value < -32768 || value > 32767)
        throw PlatformError(ErrorCode::Generic,
                            QStringLiteral("Field %1 is not an integer").arg(field));
    return qint16(value);
}

bool YesNoField(const Recordset &rs, const QString &field)
{
    // Any nonzero number counts as yes, so -1 and 1 both read as true.
    return required(rs, field).toLongLong() != 0;
}

QByteArray TextField(const Recordset &rs, const QString &field)
{
    return ToAnsi(required(rs, field).toString());
}

QByteArray OptionalTextField(const Recordset &rs, const QString &field)
{
    const QVariant value = rs.value(field);
    // An invalid QVariant is null too, so both cases give an empty array.
    return value.isNull() ? QByteArray() : ToAnsi(value.toString());
}

QString PodLineField(int port)
{
    return QStringLiteral("PodLine %1").arg(port);
}

QString LineEnabledField(int studioLine)
{
    return QStringLiteral("LineEnabled%1").arg(studioLine);
}
