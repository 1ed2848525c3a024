// Window outlines and surface drawing on the system's windows and memory
// device contexts: the window region is the system's (SetWindowRgn), and
// FillRgn and BitBlt are GDI's on the memory DCs, whose pixels then go back
// into the records' images (surface.cpp).
#include "platform/win32/windows_api.h"

#include "platform/gdi.h"

#include <algorithm>
#include <cstdint>

#include "platform/outline.h"
#include "platform/win32/backend.h"
#include "platform/win32/gdi_objects.h"

namespace platform {

using win32::GdiBrush;
using win32::GdiRegion;
using win32::NativeOf;

namespace {

// The box of a region, cut to the window's image.
Rect RegionBoxInImage(const Window& w, ::HRGN region) {
  RECT box;
  if (::GetRgnBox(region, &box) == ERROR) return {};
  return CutRect({box.left, box.top, box.right, box.bottom}, w.image.Whole());
}

// After GDI drew on a window's memory DC: the image takes the pixels and the
// window shows them.
void Drawn(Window& w, const Rect& box) {
  if (box.right <= box.left) return;
  win32::CopySurfaceToImage(w, box);
  win32::Repaint(w, box);
}

}  // namespace

int SetWindowRgn(HWND window, HRGN region, bool redraw) {
  Window* w = shared::WindowFromHandle(window);
  if (!w || !win32::SystemWindow(*w)) return 0;
  if (region != 0 && !win32::IsOurRegion(region)) return 0;
  // The system takes a copy of its own: it frees that one with the window
  // (Wine at once), while the record keeps the outline it was given alive
  // until it is replaced or the window goes, as on every backend.
  ::HRGN copy = nullptr;
  if (region != 0) {
    copy = ::CreateRectRgn(0, 0, 0, 0);
    ::CombineRgn(copy, GdiRegion(region), nullptr, RGN_COPY);
  }
  if (!::SetWindowRgn(win32::SystemWindow(*w), copy, redraw)) {
    if (copy) ::DeleteObject(copy);
    return 0;
  }
  detail::KeepOutline(*w, region);
  return 1;
}

int GetWindowRgn(HWND window, HRGN dest) {
  Window* w = shared::WindowFromHandle(window);
  if (!w || !win32::SystemWindow(*w)) return ERROR;
  return ::GetWindowRgn(win32::SystemWindow(*w), GdiRegion(dest));
}

int SelectClipRgn(HDC surface, HRGN region) {
  Window* w = shared::WindowFromSurface(surface);
  if (!w || !NativeOf(*w)) return ERROR;
  ::HDC dc = NativeOf(*w)->surface;
  if (region == 0) {
    int kind = ::SelectClipRgn(dc, nullptr);
    w->clipped = false;
    w->clip = Region();
    return kind;
  }
  int kind = ::SelectClipRgn(dc, GdiRegion(region));
  if (kind == ERROR) return ERROR;
  // The shared code's drawing (pictures, lines) keeps to the same pixels.
  w->clipped = true;
  w->clip = Region::FromRects(win32::RegionRects(GdiRegion(region)));
  return kind;
}

bool FillRgn(HDC surface, HRGN region, HBRUSH brush) {
  Window* w = shared::WindowFromSurface(surface);
  COLORREF colour = 0;  // asked only to know the brush is one of ours
  if (!w || !NativeOf(*w) || !GetBrushColor(brush, &colour)) return false;
  if (!::FillRgn(NativeOf(*w)->surface, GdiRegion(region), GdiBrush(brush))) return false;
  Drawn(*w, RegionBoxInImage(*w, GdiRegion(region)));
  return true;
}

bool BitBlt(HDC dest, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t sx,
            int32_t sy, uint32_t rop) {
  Window* to = shared::WindowFromSurface(dest);
  Window* from = shared::WindowFromSurface(src);
  if (!to || !from || !NativeOf(*to) || !NativeOf(*from) || rop != SRCCOPY) return false;
  if (w <= 0 || h <= 0) return true;
  if (!::BitBlt(NativeOf(*to)->surface, x, y, w, h, NativeOf(*from)->surface, sx, sy, SRCCOPY))
    return false;
  auto end = [](int32_t from, int32_t length) {
    return static_cast<int32_t>(std::min<int64_t>(int64_t{from} + length, INT32_MAX));
  };
  Drawn(*to, CutRect({x, y, end(x, w), end(y, h)}, to->image.Whole()));
  return true;
}

}  // namespace platform
