#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// The lists the server sends as items each followed by the character 3 (studio status, line
// times). Nothing for an empty text or one whose last item lacks its character 3: such a list
// was cut short.
std::optional<QList<QByteArray>> TerminatedItems(const QByteArray &text);

// The lists of names (studio groups, phone sets), read leniently: a last item without its
// character 3 is taken as it is; none for an empty text.
QList<QByteArray> ListedItems(const QByteArray &text);

// Studio-group and phone-set numbers are one byte: a list of names that the console takes
// never holds more than this many.
inline constexpr qsizetype MaxListedNames = 255;

// The first `MaxListedNames` names of a list read as ListedItems reads it; how many names
// were left out goes to `dropped`. Linear in the text, whatever its length.
QList<QByteArray> ListedNames(const QByteArray &text, qsizetype *dropped = nullptr);
