#pragma once

#include <QImage>
#include <QString>

#include <memory>

// A picture as the forms hand it around: shared and immutable. Copying a picture from one
// control to another shares it, so "this button shows holder H" is a comparison of identity
// (the handle), never of pixels. Every load from a file is a new picture, even of the same
// file.
class Picture {
public:
    Picture() = default;

    static Picture fromImage(const QImage &image);
    // Throws PlatformError (file not found, invalid picture) when the file cannot be read.
    static Picture load(const QString &path);

    bool isNull() const { return !m_image; }
    // Identity of the picture; 0 for no picture.
    quintptr handle() const { return quintptr(m_image.get()); }
    const QImage &image() const;
    QSize pixelSize() const;
    double widthTwips() const;
    double heightTwips() const;

    friend bool operator==(const Picture &a, const Picture &b) { return a.m_image == b.m_image; }
    friend bool operator!=(const Picture &a, const Picture &b) { return !(a == b); }

private:
    std::shared_ptr<const QImage> m_image;
};
