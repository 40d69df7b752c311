#pragma once

#include "console/forms/picture.h"

#include <QSize>
#include <QString>

// A picture built into the main window's design, by name (":/builtins/<name>.png", drawn at
// build time). Each call is a new picture: the design loads each one once, into its holder,
// and shares it from there. When the build carries no such picture, a plain one of the given
// size in pixels stands in, so the window always has its design sizes.
Picture BuiltinPicture(const QString &name, QSize pixels);
