#pragma once

// Every picture the generator writes: its name, its size in pixels and how it is drawn.

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>

namespace artgen {

struct Picture {
    QString name;
    QSize size;
    std::function<QImage()> paint;
};

// The 28 skin files that the console loads by name from its Artwork folder (written as
// <name>.jpg).
QList<Picture> skinPictures();
// The pictures built into the main window's design (written as <name>.png and compiled in).
QList<Picture> builtinPictures();

} // namespace artgen
