#pragma once

#include <QString>
#include <QtGlobal>

class QRandomGenerator;

// The console identity, made afresh at every start: the window's handle as a whole number
// plus 20 random whole numbers of 1 to 1000, written as decimal text with a blank in front (a
// minus sign in its place for a negative sum). It travels as the first field of the caller
// data the console sends, so that the console can skip its own echo.
QString MakeClientIdentity(qint64 windowHandle, QRandomGenerator &random);

// The same with a generator seeded from the system's random source, so that consoles started
// at the same moment still differ.
QString MakeClientIdentity(qint64 windowHandle);
