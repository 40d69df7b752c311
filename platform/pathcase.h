#pragma once

#include <QString>

// The system names its files without regard to letter case ("Security.Mdb" and
// "Security.mdb" are one file). On a case-sensitive file system this finds the
// file whose name matches `path`'s last component ignoring case, in the
// directory `path` names: the exact name when it exists, else the first match
// in name order; `path` unchanged when nothing matches.
QString findFileIgnoringCase(const QString &path);
