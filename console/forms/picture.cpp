/*
 * Wraps decoded images in shared, immutable handles and reports their size in pixels or twips; a
 * loaded file takes the same path as an in-memory image once it is decoded, and a picture without
 * an image answers with empty or zero values.
 */
#include "console/forms/picture.h"

#include "console/forms/twips.h"
#include "platform/errors.h"

#include <QFileInfo>
#include <QImageReader>

Picture Picture::fromImage(const QImage &image)
{
    Picture p;
    if (!image.isNull())
        p.m_image = std::make_shared<const QImage>(image);
    return p;
}

Picture Picture::load(const QString &path)
{
    // A directory fails this test too, so it is reported as not found rather than as an invalid
    // picture.
    if (!QFileInfo(path).isFile())
        throw PlatformError(ErrorCode::FileNotFoundOnDisk,
                            QStringLiteral("File not found: %1").arg(path));
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        throw PlatformError(
            ErrorCode::InvalidPicture,
            QStringLiteral("Invalid picture: %1 (%2)").arg(path, reader.errorString()));
    return fromImage(image);
}

const QImage &Picture::image() const
{
    // The result is a reference, so the empty case needs an image that outlives the call.
    static const QImage none;
    return m_image ? *m_image : none;
}

QSize Picture::pixelSize() const
{
    return m_image ? m_image->size() : QSize();
}

double Picture::widthTwips() const
{
    return m_image ? twips::fromPixels(m_image->width()) : 0.0;
}

double Picture::heightTwips() const
{
    return m_image ? twips::fromPixels(m_image->height()) : 0.0;
}
