#pragma once

#include <QString>
#include <QStringList>

// A hot list of stock flash messages: an SQLite file (conventionally *.qdb) with the one table
// "Messages" of one TEXT(254) field "Message", rows in the order they were added. It is held by
// its path: each operation opens the file, does its work and closes it, so a file that went
// away is reported (FileNotFound) instead of being made anew. Failures throw PlatformError.
// Every operation walks the file row by row, so what it holds never needs the memory of more
// than a row at a time.
class HotList {
public:
    static constexpr int MessageSize = 254;
    // How many messages a read gives at most, and how much of each (a file written elsewhere
    // may hold any number of rows of any length; no flash message carries more than a packet).
    static constexpr int ReadLimit = 1000;
    static constexpr int ReadLength = 32767;

    // Creates a new hot list at `path` with an empty table; refuses an existing file.
    static void Create(const QString &path);
    // Throws unless `path` is an existing file holding the table "Messages" with its field
    // "Message": FileNotFound for a missing file, a Generic failure for anything else.
    static void Check(const QString &path);

    explicit HotList(QString path) : m_path(std::move(path)) {}
    const QString &path() const { return m_path; }

    // The first `limit` messages in table order, each cut to its first ReadLength characters;
    // `more` (when given) tells whether the table holds more rows than that.
    QStringList Messages(int limit = ReadLimit, bool *more = nullptr) const;
    // Stores `text` cut to its first 254 characters and then trimmed of blanks; returns what
    // was stored.
    QString Add(const QString &text) const;
    // Deletes the first row whose message, trimmed, equals `text` trimmed (case counts); false
    // when none does.
    bool Remove(const QString &text) const;

private:
    QString m_path;
};
