// Window outlines and drawing-surface calls of the shaped-window library,
// on window and surface handles (Target::hwnd, Target::hdc).
#pragma once

#include <cstdint>

#include "platform/forms.h"
#include "platform/regions.h"

namespace platform {

// Makes `region` (pixels from the window's top-left corner) the window's
// outline: it shows only those pixels, and mouse input outside them goes to
// whatever lies below. The window owns the region from then on and deletes
// the outline it replaces. Region 0 removes the outline, so the whole window
// rectangle shows. Returns 0, and takes nothing over, for an unknown window
// or region.
int SetWindowRgn(HWND window, HRGN region, bool redraw);

// Copies the window's outline into the existing region `dest`. Returns the
// outline's kind, or ERROR (dest unchanged) when the window has no outline.
int GetWindowRgn(HWND window, HRGN dest);

// Later drawing on the surface changes only pixels inside a copy of the
// region; region 0 removes the clipping. Returns the kind of the clip region,
// or ERROR for an unknown surface or region.
int SelectClipRgn(HDC surface, HRGN region);

// Every pixel of the region on the surface takes the brush's colour.
bool FillRgn(HDC surface, HRGN region, HBRUSH brush);

// Copies the w x h block at (sx, sy) of `src` to (x, y) of `dest` unchanged
// (SRCCOPY, the only raster operation supported), within dest's clipping.
bool BitBlt(HDC dest, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t sx,
            int32_t sy, uint32_t rop);

}  // namespace platform
