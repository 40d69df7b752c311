#pragma once

#include "console/data/callerlogbacklog.h"

#include <QList>
#include <QString>

// The calls kept for a caller log that could not take them, as a file in the console's own
// folder, so that an exit, a crash or a kill leaves them for the next start. The file is
// written whole (a temporary file that replaces the old one) each time the kept calls change,
// and removed once none is kept. It is a JSON object:
//   {"format": "Cuebird kept calls 1",
//    "calls": [{"log": "<path of the caller log>", "fields": [<14 texts>]}, ...]}
// in the order the calls ended; the fields are those of "Caller Records" in field order, each
// byte of the console's single-byte text as the character of the same number (U+0000-U+00FF).
namespace KeptCallsFile {

inline constexpr const char *FileName = "KeptCalls.json";

// The file in the folder `directory`.
QString pathIn(const QString &directory);
// Writes `rows` to the file at `path` (removes it when there are none). False with the reason
// in *error when the file cannot be written; the old file then stays as it was.
bool save(const QString &path, const QList<CallerLogBacklog::Row> &rows, QString *error);
// The rows kept in the file at `path`: none when there is no file. False with the reason in
// *error when the file is there but cannot be read or is not such a file; *rows is empty then.
bool load(const QString &path, QList<CallerLogBacklog::Row> *rows, QString *error);

} // namespace KeptCallsFile
