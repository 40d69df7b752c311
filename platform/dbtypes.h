#pragma once

#include <QString>

// The system's databases keep their names and layouts but are SQLite files.
// Field types map as: AutoNumber -> INTEGER PRIMARY KEY AUTOINCREMENT (numbers
// from 1, never reused), Text(size) -> TEXT(size) (TEXT affinity; the size is
// the most characters the field takes, enforced by Recordset), Memo -> TEXT,
// Integer and Long -> INTEGER, YesNo -> INTEGER holding -1 or 0. Table and
// field names match without regard to letter case, as SQLite matches them.
// Every value goes in as a bound parameter; every name is quoted.

enum class FieldType { AutoNumber, Text, Memo, Integer, Long, YesNo };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0; // Text only: 1 to 255 characters; 0 means 255
};

// A stored column as the file describes it.
struct Column {
    QString name;
    QString declaredType;
    bool autoNumber = false;
    int maxChars = 0; // the Text size; 0 when the field has no limit
};
