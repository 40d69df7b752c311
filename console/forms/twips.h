#pragma once

#include <cmath>

// Every position and size of the console's windows is kept in twips and drawn at 15 twips a
// pixel, so the skins (drawn in pixels) and the layouts (written in twips) agree.
namespace twips {

inline constexpr double PerPixel = 15.0;

// A window's Width and Height are outer sizes; the client area is what remains after this
// project's fixed frame allowance (the window manager's real frame is not consulted).
inline constexpr double FrameWidth = 90.0;
inline constexpr double FrameHeight = 380.0;
// The menu bar, while any top-level menu shows.
inline constexpr double MenuBar = 285.0;

inline int toPixels(double t)
{
    return int(std::lround(t / PerPixel));
}
inline double fromPixels(int px)
{
    return px * PerPixel;
}

} // namespace twips
