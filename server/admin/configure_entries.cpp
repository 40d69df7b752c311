/*
 * Builds the texts of the editor's list entries and reads the leading number back out of them.
 * Text is the only link between the two directions, so a changed format must still end the number
 * with a blank.
 */
#include "server/admin/configure_entries.h"

namespace {
// The digits of `text` from `from` up to the first blank; 0 when they are not a number.
int numberUpToBlank(const QString &text, qsizetype from)
{
    const QString rest = text.mid(from);
    // With no blank in the text indexOf gives -1, and left(-1) keeps the whole string, so a bare
    // "12" still reads as 12.
    const QString digits = rest.left(rest.indexOf(u' '));
    bool ok = false;
    const int value = digits.toInt(&ok);
    return ok ? value : 0;
}

const QLatin1StringView StudioEntryStem("INT Line ");
} // namespace

QString podLineEntry(int lineNumber, const QString &lineId)
{
    return QString::number(lineNumber) + QStringLiteral("  ") + lineId;
}

QString availableLineEntry(int lineNumber, const QString &lineId)
{
    return QString::number(lineNumber) + QStringLiteral("   ") + lineId.trimmed();
}

int entryLineNumber(const QString &entry)
{
    return numberUpToBlank(entry, 0);
}

QString studioLineEntry(int port, int lineNumber)
{
    return StudioEntryStem + QString::number(port) + QStringLiteral("  (") +
           QString::number(lineNumber) + QLatin1Char(')');
}

int studioEntryPort(const QString &entry)
{
    if (!entry.startsWith(StudioEntryStem))
        return 0;
    return numberUpToBlank(entry, StudioEntryStem.size());
}
