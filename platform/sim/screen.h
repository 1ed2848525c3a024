// Where the simulated desktop's windows stand and what of them shows: the
// geometry that both drawing and pointer routing use, so that a pixel is
// clickable exactly where it is seen. Internal to platform/sim/.
#pragma once

#include <string>

#include "platform/driver.h"
#include "platform/sim/desktop.h"

namespace platform::sim {

// The frame around a dialog's client area: a border of 3 pixels on every
// side and, below the top border, a caption bar 18 pixels high whose right
// end holds the close box (16 x 14 pixels, 2 pixels in from the bar's top
// and right ends).
inline constexpr int kFrameBorder = 3;
inline constexpr int kCaptionBarHeight = 18;
inline constexpr uint32_t kDesktopPixel = ToPixel(RGB(58, 110, 165));

Rect FrameExtentsOf(const Window& w);
// The client area in screen pixels (a picture box's through its container).
Rect ClientRect(const Window& w);
// The client area with the frame around it.
Rect OuterRect(const Window& w);
Rect CaptionBarRect(const Window& w);
Rect CloseBoxRect(const Window& w);
// A designed control's place (twips in the client area) in screen pixels.
Rect ControlRect(const Window& w, const Geometry& place);

// The client pixels that show: the outline (or the whole client area) cut
// to the client area and, for a picture box, to what shows of its container.
Region ClientShape(const Window& w);
// What takes pointer input and shows of a top-level window: its client
// shape and, for a dialog, its frame.
Region WindowShape(const Window& w);

// The desktop as the user sees it; after the program ended only the
// background is left.
Raster RenderDesktop(int width, int height, bool ended);
bool WritePng(const Raster& image, const std::string& path);

}  // namespace platform::sim
