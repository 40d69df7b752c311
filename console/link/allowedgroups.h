#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// The AllowedGroupsReply (146): which items of the studio-group menu the user may choose.
// `captions` are the menu items' captions in item order; the result holds one Enabled value per
// item. The Buffer is split at every character 3 (a Buffer ending in one gives an empty last
// name); a list of fewer than two names (an empty Buffer, or one without the character 3)
// leaves every item disabled; otherwise every item whose caption equals one of the names,
// ignoring letter case, is enabled, and names that match no item are ignored.
// Only the first 255 names count (group numbers are one byte); how many were left out goes to
// `dropped`. Linear in the names and captions.
QList<bool> AllowedStudioGroups(const QByteArray &buffer, const QStringList &captions,
                                qsizetype *dropped = nullptr);
