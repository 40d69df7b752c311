// The caller log entry written when a call on a row ends.
#include "console/shell/cuebird.h"

#include "common/cp1252.h"
#include "common/trimblanks.h"
#include "console/data/callerlog.h"
#include "console/lines/rowaccess.h"

namespace {

// A fixed field never assigned holds code-0 characters; the log gets blanks for them.
QByteArray asStored(QByteArray fixed)
{
    return fixed.replace('\0', ' ');
}

} // namespace

void Cuebird::WriteCallerLogEntry(int Index)
{
    // Name, city and comments as the row shows them; the rest from the record.
    WriteCallerRecord(rowOf(m_state.CallerRecord, Index), ToAnsi(LineName(Index)->caption()),
                      ToAnsi(LineCity(Index)->caption()), ToAnsi(LineComments(Index)->caption()));
}

void Cuebird::WriteCallerRecord(CallerRecordData &record, const QByteArray &name,
                                const QByteArray &city, const QByteArray &comments)
{
    // The caller log's data control: its database name is the chosen caller log.
    CallerLog Data1;
    Data1.setDatabaseName(m_state.Data1DatabaseName);
    if (TrimBlanks(Data1.DatabaseName()).isEmpty())
        return;
    if (!record.holdsData())
        return;
    // A record kept across a reconnect's first pass was logged there already; it is logged
    // again only with new caller data (or after it was emptied for a new call).
    const QByteArray logged = record.loggedForm();
    if (!record.LoggedAs.isEmpty() && record.LoggedAs == logged)
        return;
    record.Date = clock().now().date().toString(QStringLiteral("M/d/yyyy")).toLatin1();

    CallerLogEntry entry;
    entry.CallerName = name;
    entry.City = city;
    entry.Comments = comments;
    entry.Station = asStored(record.Station);
    entry.Gender = asStored(record.Gender);
    entry.StreetAddress = record.Street;
    entry.State = record.State;
    entry.ZipCode = record.ZipCode;
    entry.PhoneNumber = record.PhoneNumber;
    entry.User = asStored(record.User);
    entry.Date = record.Date;
    entry.Time_On_Hold = record.Time_On_Hold;
    entry.Time_Placed_On_Air = record.Time_Placed_On_Air;
    entry.Time_On_Air = record.Time_On_Air;

    // A write that fails (the file went away, a damaged file) is traced and told; one that
    // finds the log locked by another program is kept and written when the log is free. The
    // row goes on to its new state all the same.
    if (!LogCallerEntry(Data1.DatabaseName(), entry))
        return;
    record.LoggedAs = logged;
}
