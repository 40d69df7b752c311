#pragma once

#include <QString>

// The system names its files without regard to letter case ("Security.Mdb" and
// "Security.mdb" are one file). On a case-sensitive file system this finds the
// file whose name matches `path`'s last component ignoring case, in the
// directory `path` names: the exact name when it exists, else the first match
// in name order; `path` unchanged when nothing matches.
QString findFileIgnoringCase(const QString &path);

// The same for every component of `path`: each folder and the file are matched without regard
// to case, from the first component on ("/HOME/ME/SHOWS/A.TXT" finds /home/me/shows/a.txt).
// Components from the first one that matches nothing on are kept as given, so a missing file
// in an existing folder can still be created there and a missing folder still fails.
// A relative path is taken from the current directory.
QString findPathIgnoringCase(const QString &path);
