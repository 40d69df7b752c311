#pragma once

#include <QFont>
#include <QString>

// A control's font as the program sets and reads it: the face name and size read back exactly
// as they were set, even when the machine lacks the face (it is drawn in a fallback face).
struct FontSpec {
    QString name = QStringLiteral("MS Sans Serif");
    float size = 8.25f;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;

    friend bool operator==(const FontSpec &, const FontSpec &) = default;

    // The font these settings draw, as at 96 dots per inch, its size multiplied by `scale`
    // (the resizer's text growth), never below the caption floor by that scale.
    QFont drawnFont(double scale = 1.0) const;
    // The settings of a font a dialog returned.
    static FontSpec fromQFont(const QFont &font);
    // A QFont carrying this face and point size, for pre-setting a font dialog.
    QFont toQFont() const;
};
