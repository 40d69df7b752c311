#pragma once

#include <QByteArray>
#include <QDateTime>

// The one date-and-time text that both programs write and exchange (trace entries, serial
// traces, line times, the time-sync reply). Both sides go through these two routines so the
// server's and the console's forms always agree. The form is "M/d/yyyy h:mm:ss AP", for
// example "12/14/2026 8:32:05 AM".

// The text of a date and time in the shared form; empty for an invalid value.
QByteArray FormatDateTime(const QDateTime &when);

// Reads the shared form back. A date alone ("12/14/2026") is taken as its midnight, as the
// desktop platform writes a midnight time. Anything else gives an invalid QDateTime.
QDateTime ParseDateTime(const QByteArray &text);
