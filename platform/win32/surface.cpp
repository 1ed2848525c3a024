// The two copies of a window's image: the record's Raster and the DIB
// section of its memory DC. A DIB pixel is a 0x00RRGGBB word, the Raster's
// 0xFFRRGGBB, so rows copy as they are one way and take the opaque top byte
// the other way.
#include "platform/win32/backend.h"

#include <algorithm>
#include <cstring>

namespace platform::win32 {

void MakeSurfaceBitmap(Window& w) {
  Native& native = *NativeOf(w);
  if (native.bitmap) {
    ::SelectObject(native.surface, native.original_bitmap);
    ::DeleteObject(native.bitmap);
    native.bitmap = nullptr;
    native.bits = nullptr;
  }
  native.width = w.image.Width();
  native.height = w.image.Height();
  if (w.image.Empty()) {
    native.width = native.height = 0;
    return;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = native.width;
  info.bmiHeader.biHeight = -native.height;  // top-down, like the Raster
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  native.bitmap = ::CreateDIBSection(native.surface, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!native.bitmap) {
    // Out of memory for a screen-sized image: the window shows nothing.
    native.width = native.height = 0;
    return;
  }
  native.bits = static_cast<uint32_t*>(bits);
  native.original_bitmap = ::SelectObject(native.surface, native.bitmap);
  CopyImageToSurface(w, {0, 0, native.width, native.height});
}

void FreeSurface(Native& native) {
  if (native.bitmap) {
    ::SelectObject(native.surface, native.original_bitmap);
    ::DeleteObject(native.bitmap);
  }
  if (native.surface) ::DeleteDC(native.surface);
  native.bitmap = nullptr;
  native.surface = nullptr;
  native.bits = nullptr;
}

Rect CutToImage(const Window& w, const Rect& box) { return CutRect(box, {0, 0, w.image.Width(), w.image.Height()}); }

namespace {

// The box within both copies; empty when they differ in size (a resize is
// under way and MakeSurfaceBitmap copies everything).
Rect Shared(const Window& w, const Rect& box) {
  const Native* native = NativeOf(w);
  if (!native || !native->bits || native->width != w.image.Width() ||
      native->height != w.image.Height())
    return {};
  return CutToImage(w, box);
}

}  // namespace

void CopyImageToSurface(Window& w, const Rect& box) {
  Rect r = Shared(w, box);
  if (r.right <= r.left) return;
  Native& native = *NativeOf(w);
  ::GdiFlush();  // GDI may still owe the DIB some drawing
  const int width = w.image.Width();
  for (int y = r.top; y < r.bottom; ++y)
    std::memcpy(native.bits + static_cast<size_t>(y) * width + r.left,
                w.image.Data() + static_cast<size_t>(y) * width + r.left,
                sizeof(uint32_t) * static_cast<size_t>(r.right - r.left));
}

void CopySurfaceToImage(Window& w, const Rect& box) {
  Rect r = Shared(w, box);
  if (r.right <= r.left) return;
  Native& native = *NativeOf(w);
  ::GdiFlush();
  const int width = w.image.Width();
  for (int y = r.top; y < r.bottom; ++y) {
    const uint32_t* from = native.bits + static_cast<size_t>(y) * width;
    uint32_t* to = w.image.Data() + static_cast<size_t>(y) * width;
    for (int x = r.left; x < r.right; ++x) to[x] = from[x] | 0xFF000000u;
  }
}

void Repaint(const Window& w, const Rect& box) {
  ::HWND window = SystemWindow(w);
  if (!window) return;
  RECT r{box.left, box.top, box.right, box.bottom};
  ::InvalidateRect(window, &r, FALSE);
}

}  // namespace platform::win32
