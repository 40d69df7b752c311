#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// How the settings record keeps the hot list's path in its 30-character field: a file in or
// below the directory the console started in is kept relative to it, any other by its full
// path; a path that still does not fit is not kept. Reading makes a relative one full again.
namespace HotListRecordPath {

inline constexpr int FieldSize = 30;

// The field's text for `path`, or nothing when it does not fit the field. An empty path is
// kept as an empty text.
std::optional<QByteArray> Stored(const QString &path, const QString &startDirectory);

// The path a stored text names. A relative text (longer than 3 characters: shorter ones open
// nothing) lies below `startDirectory`; anything else is taken as stored, trimmed.
QByteArray Resolved(const QByteArray &stored, const QString &startDirectory);

} // namespace HotListRecordPath
