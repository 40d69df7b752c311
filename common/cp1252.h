#pragma once

#include <QByteArray>
#include <QString>

// Single-byte text on the wire and in the record files is Windows-1252 ("ANSI"). It stays in
// QByteArray everywhere and is converted only where it is shown or typed in.

// Bytes to display text. Codes 128 to 159 take their Windows-1252 characters; the five codes
// that table leaves undefined (129, 141, 143, 144, 157) become the control character of the
// same number, so nothing is lost on the way back.
QString FromAnsi(const QByteArray &bytes);

// Display text to bytes. A character with no single-byte form becomes '?'.
QByteArray ToAnsi(const QString &text);
