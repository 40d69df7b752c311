#pragma once

// The pictures built into the console's main window design, drawn at build time by artgen and
// compiled into the static library consoleart as ":/builtins/<Name>.png" (for example
// ":/builtins/Center1Up.png", ":/builtins/DataRowWhiteShort.png").
//
// A resource inside a static library is only linked in when something refers to it: call
// initConsoleArt() once before the first picture is read (the console does it when it builds
// its window; tests that read the pictures directly call it themselves). Calling it again does
// nothing.
void initConsoleArt();
