// Outlines and surface drawing on window records (driver.h).
#include "platform/gdi.h"

#include <algorithm>

#include "platform/driver.h"

namespace platform {

namespace {

void InvalidateBox(Window& w, const Rect& box) {
  Rect cut{std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, w.image.Width()),
           std::min(box.bottom, w.image.Height())};
  if (cut.right > cut.left && cut.bottom > cut.top) ActiveDriver().Invalidated(w, cut);
}

}  // namespace

int SetWindowRgn(HWND window, HRGN region, bool redraw) {
  Window* w = shared::WindowFromHandle(window);
  if (!w) return 0;
  if (region != 0 && !detail::RegionFromHandle(region)) return 0;
  if (!ActiveDriver().TakesOutline(*w)) return 0;
  HRGN replaced = w->outline;
  w->outline = region;
  // Handing the same region over again keeps it.
  if (replaced != 0 && replaced != region) DeleteObject(replaced);
  ActiveDriver().OutlineChanged(*w);
  return 1;
}

int GetWindowRgn(HWND window, HRGN dest) {
  Window* w = shared::WindowFromHandle(window);
  if (!w || w->outline == 0) return ERROR;
  Region* outline = detail::RegionFromHandle(w->outline);
  Region* target = detail::RegionFromHandle(dest);
  if (!outline || !target) return ERROR;
  *target = *outline;
  return target->Kind();
}

int SelectClipRgn(HDC surface, HRGN region) {
  Window* w = shared::WindowFromSurface(surface);
  if (!w) return ERROR;
  if (region == 0) {
    w->clipped = false;
    w->clip = Region();
    return SIMPLEREGION;
  }
  Region* clip = detail::RegionFromHandle(region);
  if (!clip) return ERROR;
  w->clipped = true;
  w->clip = *clip;
  return clip->Kind();
}

bool FillRgn(HDC surface, HRGN region, HBRUSH brush) {
  Window* w = shared::WindowFromSurface(surface);
  Region* area = detail::RegionFromHandle(region);
  COLORREF colour = 0;
  if (!w || !area || !GetBrushColor(brush, &colour)) return false;
  w->image.FillRegion(*area, ToPixel(colour), w->clipped ? &w->clip : nullptr);
  InvalidateBox(*w, area->Box());
  return true;
}

bool BitBlt(HDC dest, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t sx,
            int32_t sy, uint32_t rop) {
  Window* to = shared::WindowFromSurface(dest);
  Window* from = shared::WindowFromSurface(src);
  if (!to || !from || rop != SRCCOPY) return false;
  if (w <= 0 || h <= 0) return true;
  to->image.Copy(from->image, sx, sy, w, h, x, y, to->clipped ? &to->clip : nullptr);
  InvalidateBox(*to, {x, y, static_cast<int32_t>(std::min<int64_t>(int64_t{x} + w, INT32_MAX)),
                      static_cast<int32_t>(std::min<int64_t>(int64_t{y} + h, INT32_MAX))});
  return true;
}

}  // namespace platform
