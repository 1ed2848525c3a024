#include "platform/raster.h"

#include <algorithm>
#include <cstdlib>

#include "platform/region_engine.h"

namespace platform {

namespace {

Rect Cut(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.right <= r.left || r.bottom <= r.top) return {};
  return r;
}

bool IsEmpty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

Raster::Raster(int width, int height, uint32_t pixel)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), pixel);
  if (pixels_.empty()) width_ = height_ = 0;
}

uint32_t Raster::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<size_t>(y) * width_ + x];
}

void Raster::Set(int x, int y, uint32_t pixel) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<size_t>(y) * width_ + x] = pixel;
}

void Raster::Resize(int width, int height, uint32_t fill) {
  Raster resized(width, height, fill);
  int w = std::min(width_, resized.width_), h = std::min(height_, resized.height_);
  for (int y = 0; y < h; ++y)
    std::copy_n(&pixels_[static_cast<size_t>(y) * width_], w,
                &resized.pixels_[static_cast<size_t>(y) * resized.width_]);
  *this = std::move(resized);
}

void Raster::Fill(uint32_t pixel, const Region* clip) {
  FillRect({0, 0, width_, height_}, pixel, clip);
}

void Raster::FillRect(const Rect& r, uint32_t pixel, const Region* clip) {
  Rect area = Cut(r, {0, 0, width_, height_});
  if (IsEmpty(area)) return;
  auto fill = [&](const Rect& part) {
    for (int y = part.top; y < part.bottom; ++y)
      std::fill_n(&pixels_[static_cast<size_t>(y) * width_ + part.left], part.right - part.left,
                  pixel);
  };
  if (!clip) return fill(area);
  // The clip's rectangles never overlap, so each pixel is written once.
  for (const Rect& c : clip->Rects()) {
    Rect part = Cut(area, c);
    if (!IsEmpty(part)) fill(part);
  }
}

void Raster::FillRegion(const Region& region, uint32_t pixel, const Region* clip) {
  if (clip) {
    Region inside = Intersect(region, *clip);
    for (const Rect& r : inside.Rects()) FillRect(r, pixel);
  } else {
    for (const Rect& r : region.Rects()) FillRect(r, pixel);
  }
}

void Raster::Copy(const Raster& src, int sx, int sy, int w, int h, int dx, int dy,
                  const Region* clip) {
  if (w <= 0 || h <= 0) return;
  // The block in 64 bits, so that no far-off coordinate overflows.
  int64_t left = sx, top = sy, right = int64_t{sx} + w, bottom = int64_t{sy} + h;
  // Cut to the source, then to the destination, moving both ends together.
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
  right = std::min<int64_t>(right, src.width_);
  bottom = std::min<int64_t>(bottom, src.height_);
  int64_t shift_x = int64_t{dx} - sx, shift_y = int64_t{dy} - sy;
  left = std::max<int64_t>(left, -shift_x);
  top = std::max<int64_t>(top, -shift_y);
  right = std::min<int64_t>(right, width_ - shift_x);
  bottom = std::min<int64_t>(bottom, height_ - shift_y);
  if (right <= left || bottom <= top) return;

  // Copying within one raster reads from a snapshot of the block.
  Raster snapshot;
  const Raster* from = &src;
  int64_t from_x = 0, from_y = 0;  // where the block's corner lies in *from
  if (&src == this) {
    snapshot = Raster(static_cast<int>(right - left), static_cast<int>(bottom - top));
    for (int64_t y = top; y < bottom; ++y)
      std::copy_n(&pixels_[static_cast<size_t>(y) * width_ + left], right - left,
                  &snapshot.pixels_[static_cast<size_t>(y - top) * snapshot.width_]);
    from = &snapshot;
  } else {
    from_x = left;
    from_y = top;
  }

  Rect dest{static_cast<int32_t>(left + shift_x), static_cast<int32_t>(top + shift_y),
            static_cast<int32_t>(right + shift_x), static_cast<int32_t>(bottom + shift_y)};
  auto copy = [&](const Rect& part) {
    for (int y = part.top; y < part.bottom; ++y) {
      int64_t row = from_y + (y - dest.top), col = from_x + (part.left - dest.left);
      std::copy_n(&from->pixels_[static_cast<size_t>(row) * from->width_ + col],
                  part.right - part.left, &pixels_[static_cast<size_t>(y) * width_ + part.left]);
    }
  };
  if (!clip) return copy(dest);
  for (const Rect& c : clip->Rects()) {
    Rect part = Cut(dest, c);
    if (!IsEmpty(part)) copy(part);
  }
}

void Raster::Line(int x1, int y1, int x2, int y2, uint32_t pixel, const Region* clip) {
  // Bresenham over the major axis; the end point itself is not drawn.
  int64_t dx = std::llabs(int64_t{x2} - x1), dy = -std::llabs(int64_t{y2} - y1);
  int step_x = x1 < x2 ? 1 : -1, step_y = y1 < y2 ? 1 : -1;
  int64_t error = dx + dy;
  int64_t x = x1, y = y1;
  while (x != x2 || y != y2) {
    bool inside = x >= 0 && y >= 0 && x < width_ && y < height_;
    if (inside && (!clip || clip->Contains(static_cast<int32_t>(x), static_cast<int32_t>(y))))
      pixels_[static_cast<size_t>(y) * width_ + x] = pixel;
    int64_t doubled = 2 * error;
    if (doubled >= dy) {
      error += dy;
      x += step_x;
    }
    if (doubled <= dx) {
      error += dx;
      y += step_y;
    }
  }
}

int Raster::Count(uint32_t pixel) const {
  return static_cast<int>(std::count(pixels_.begin(), pixels_.end(), pixel));
}

}  // namespace platform
