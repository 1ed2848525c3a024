// A plain pixel image: the persistent image of a window, a picture, a
// snapshot. Pixels are 0xFFRRGGBB words, row by row from the top-left corner,
// which is also the layout of a 32-bit RGB image on the desktop backends.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/regions.h"

namespace platform {

class Region;

constexpr uint32_t ToPixel(COLORREF c) {
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr COLORREF ToColorRef(uint32_t pixel) {
  return ((pixel >> 16) & 0xFFu) | (pixel & 0xFF00u) | ((pixel & 0xFFu) << 16);
}

#ifndef RGB
constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
#endif

class Raster {
 public:
  Raster() = default;
  Raster(int width, int height, uint32_t pixel = 0xFF000000u);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }
  uint32_t* Data() { return pixels_.data(); }
  const uint32_t* Data() const { return pixels_.data(); }

  // Pixel access; reads outside give 0, writes outside are dropped.
  uint32_t At(int x, int y) const;
  void Set(int x, int y, uint32_t pixel);

  // New size; the part that both sizes share is kept, the rest takes `fill`.
  void Resize(int width, int height, uint32_t fill);

  // Drawing, each limited to the raster and, when given, to `clip`.
  void Fill(uint32_t pixel, const Region* clip = nullptr);
  void FillRect(const Rect& r, uint32_t pixel, const Region* clip = nullptr);
  void FillRegion(const Region& region, uint32_t pixel, const Region* clip = nullptr);
  // Copies the w x h block at (sx, sy) of `src` to (dx, dy); src may be this.
  void Copy(const Raster& src, int sx, int sy, int w, int h, int dx, int dy,
            const Region* clip = nullptr);
  // A one-pixel line from (x1, y1) to (x2, y2), the end point excluded.
  void Line(int x1, int y1, int x2, int y2, uint32_t pixel, const Region* clip = nullptr);

  // Number of pixels equal to `pixel`; tests count colours with it.
  int Count(uint32_t pixel) const;

  friend bool operator==(const Raster&, const Raster&) = default;

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint32_t> pixels_;
};

}  // namespace platform
