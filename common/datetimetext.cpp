/*
 * Writes and reads one fixed date text through the C locale, with the reader trying the full form
 * first and a bare date second.
 */
#include "common/datetimetext.h"

#include <QLocale>

namespace {
// The C locale keeps "AM"/"PM" and the digits fixed whatever the machine's language is.
constexpr auto DateTimeForm = "M/d/yyyy h:mm:ss AP";
constexpr auto DateOnlyForm = "M/d/yyyy";
} // namespace

QByteArray FormatDateTime(const QDateTime &when)
{
    if (!when.isValid())
        return {};
    // The form carries no fraction or zone: milliseconds are lost, and the text reads back as
    // local time.
    return QLocale::c().toString(when, QString::fromLatin1(DateTimeForm)).toLatin1();
}

QDateTime ParseDateTime(const QByteArray &text)
{
    const QString trimmed = QString::fromLatin1(text.trimmed());
    if (trimmed.isEmpty())
        return {};
    const QLocale c = QLocale::c();
    QDateTime when = c.toDateTime(trimmed, QString::fromLatin1(DateTimeForm));
    if (when.isValid())
        return when;
    const QDate day = c.toDate(trimmed, QString::fromLatin1(DateOnlyForm));
    if (day.isValid())
        return day.startOfDay();
    return {};
}
