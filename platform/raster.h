// A plain pixel image: the persistent image of a window, a picture, a
// snapshot. Pixels are 0xFFRRGGBB words, row by row from the top-left corner,
// which is also the layout of a 32-bit RGB image on the desktop backends.
//
// A raster keeps pixels one by one only inside one box, the part that was
// drawn on since it was last filled whole (Stored); every pixel outside the
// box has one colour (Background). A raster made or cleared in one colour so
// costs no memory and a clear costs no time, however large it is: the stack
// window and its work picture are as large as the screen and show a few
// performers.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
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
  // Every pixel, row by row, Width() apart: the raster keeps all of them one
  // by one from now on, until it is filled whole again.
  uint32_t* Data();
  const uint32_t* Data() const;

  // How the pixels are kept: those inside Stored() one by one from
  // StoredData() on, row by row, Stored()'s width apart; all others are
  // Background(). Stored() is empty when the raster is one colour.
  Rect Stored() const { return stored_; }
  const uint32_t* StoredData() const { return pixels_.data(); }
  uint32_t Background() const { return background_; }

  // The raster's own rectangle, from (0, 0) to its size.
  Rect Whole() const { return {0, 0, width_, height_}; }

  // Pixel access; reads outside give 0, writes outside are dropped.
  uint32_t At(int x, int y) const;
  void Set(int x, int y, uint32_t pixel);

  // New size; the part that both sizes share is kept, the rest takes `fill`.
  void Resize(int width, int height, uint32_t fill);

  // Drawing, each limited to the raster and, when given, to `clip`.
  // Fill returns the box it may have changed: without a clip, in the colour
  // the raster has outside its stored box, only that box.
  Rect Fill(uint32_t pixel, const Region* clip = nullptr);
  void FillRect(const Rect& r, uint32_t pixel, const Region* clip = nullptr);
  // Returns the box it filled in (empty when none).
  Rect FillRegion(const Region& region, uint32_t pixel, const Region* clip = nullptr);
  // Copies the w x h block at (sx, sy) of `src` to (dx, dy); src may be this.
  void Copy(const Raster& src, int sx, int sy, int w, int h, int dx, int dy,
            const Region* clip = nullptr);
  // A one-pixel line from (x1, y1) to (x2, y2), the end point excluded.
  void Line(int x1, int y1, int x2, int y2, uint32_t pixel, const Region* clip = nullptr);

  // Number of pixels equal to `pixel`; tests count colours with it.
  int Count(uint32_t pixel) const;

  // The same size and the same pixels, however they are kept.
  friend bool operator==(const Raster& a, const Raster& b);

 private:
  // Keeps the pixels of `box` (cut to the raster) one by one, and maybe a
  // little more. Data() const grows the box too: hence const and mutable.
  // `overwritten`: the caller writes every pixel of the box next, so a
  // raster that kept none need not fill it first.
  void Store(const Rect& box, bool overwritten = false) const;
  // Index in pixels_ of (x, y), inside the stored box.
  size_t Index(int x, int y) const {
    return static_cast<size_t>(y - stored_.top) * static_cast<size_t>(stored_.right - stored_.left) +
           static_cast<size_t>(x - stored_.left);
  }
  // The pixels of `block` (inside the raster), row by row, `stride` apart
  // in `out`.
  void ReadBlock(const Rect& block, uint32_t* out, size_t stride) const;
  // Fills what of `parts` (not overlapping) lies in `box`, which lies in the
  // raster and holds every part's pixels that lie in the raster.
  void FillParts(const Rect& box, std::span<const Rect> parts, uint32_t pixel);

  int width_ = 0, height_ = 0;
  uint32_t background_ = 0xFF000000u;
  mutable Rect stored_;
  // Pixels that a resize adds are left as they come, not zeroed: every one
  // is written before it is read (Store).
  template <typename T>
  struct Uninitialised : std::allocator<T> {
    template <typename U>
    struct rebind {
      using other = Uninitialised<U>;
    };
    template <typename U>
    void construct(U* p) noexcept {
      ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
  };
  mutable std::vector<uint32_t, Uninitialised<uint32_t>> pixels_;
};

}  // namespace platform
