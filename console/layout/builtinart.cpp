/*
 * Looks a named picture up among the program's embedded resources and wraps it, or makes a grey
 * one when it is absent or cannot be decoded.
 */
#include "console/layout/builtinart.h"

#include <QFileInfo>
#include <QImage>

#ifdef CUEBIRD_HAS_CONSOLEART
#include "tools/artgen/consoleart.h"
#endif

Picture BuiltinPicture(const QString &name, QSize pixels)
{
#ifdef CUEBIRD_HAS_CONSOLEART
    initConsoleArt();
#endif
    const QString path = QStringLiteral(":/builtins/%1.png").arg(name);
    if (QFileInfo(path).isFile()) {
        const QImage image(path);
        if (!image.isNull())
            return Picture::fromImage(image);
    }
    // The requested size counts only here; a picture that was found keeps its own.
    QImage plain(pixels, QImage::Format_RGB32);
    plain.fill(QColor(0x80, 0x80, 0x80));
    return Picture::fromImage(plain);
}
