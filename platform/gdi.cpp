// Outlines and surface drawing on window records (driver.h).
#include "platform/gdi.h"

#include <algorithm>

#include "platform/driver.h"
#include "platform/outline.h"

namespace platform {

namespace {

// Cutting to the image keeps a box that sticks out of the surface from reaching the driver as it
// stands; one wholly outside is not reported at all.
void InvalidateBox(Window& w, const Rect& box) {
  Rect cut = CutRect(box, w.image.Whole());
  if (!IsEmptyRect(cut)) ActiveDriver().Invalidated(w, cut);
}

}  // namespace

// Each refusal, the driver's own included, comes before KeepOutline, so after a 0 the old outline
// is still in place and the caller still owns `region`.
int SetWindowRgn(HWND window, HRGN region, bool redraw) {
  Window* w = shared::WindowFromHandle(window);
  if (!w) return 0;
  if (region != 0 && !detail::RegionFromHandle(region)) return 0;
  if (!ActiveDriver().TakesOutline(*w)) return 0;
  detail::KeepOutline(*w, region);
  return 1;
}

int GetWindowRgn(HWND window, HRGN dest) {
  Window* w = shared::WindowFromHandle(window);
  if (!w || w->outline == 0) return ERROR;
  Region* outline = detail::RegionFromHandle(w->outline);
  Region* target = detail::RegionFromHandle(dest);
  if (!outline || !target) return ERROR;
  *target = *outline;
  return RegionKind(target->RectCount());
}

int SelectClipRgn(HDC surface, HRGN region) {
  Window* w = shared::WindowFromSurface(surface);
  if (!w) return ERROR;
  if (region == 0) {
    // This flag, not an empty clip, means "no clipping": FillRgn and BitBlt pass the clip on only
    // while it is set, so a selected region without rectangles still counts as a clip.
    w->clipped = false;
    w->clip = Region();
    return SIMPLEREGION;
  }
  Region* clip = detail::RegionFromHandle(region);
  if (!clip) return ERROR;
  w->clipped = true;
  w->clip = *clip;
  return RegionKind(clip->RectCount());
}

bool FillRgn(HDC surface, HRGN region, HBRUSH brush) {
  Window* w = shared::WindowFromSurface(surface);
  Region* area = detail::RegionFromHandle(region);
  COLORREF colour = 0;
  if (!w || !area || !GetBrushColor(brush, &colour)) return false;
  const Rect filled = w->image.FillRegion(*area, ToPixel(colour), w->clipped ? &w->clip : nullptr);
  // FillRegion returns the box to report, so nothing is worked out here; an empty box still counts
  // as success.
  if (!IsEmptyRect(filled)) ActiveDriver().Invalidated(*w, filled);
  return true;
}

bool BitBlt(HDC dest, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t sx,
            int32_t sy, uint32_t rop) {
  Window* to = shared::WindowFromSurface(dest);
  Window* from = shared::WindowFromSurface(src);
  if (!to || !from || rop != SRCCOPY) return false;
  // An empty block succeeds without drawing, but only once both surfaces and the operation have
  // been accepted.
  if (w <= 0 || h <= 0) return true;
  to->image.Copy(from->image, sx, sy, w, h, x, y, to->clipped ? &to->clip : nullptr);
  // The far edges are added in 64 bits and capped: x = 2147483600 with w = 100 gives 2147483700,
  // which becomes 2147483647 instead of overflowing. The box ignores the clip, so it may cover
  // more than what changed.
  InvalidateBox(*to, {x, y, static_cast<int32_t>(std::min<int64_t>(int64_t{x} + w, INT32_MAX)),
                      static_cast<int32_t>(std::min<int64_t>(int64_t{y} + h, INT32_MAX))});
  return true;
}

}  // namespace platform
