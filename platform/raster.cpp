#include "platform/raster.h"

#include <algorithm>
#include <cstdlib>

#include "platform/region_engine.h"

namespace platform {

namespace {

// The sides are widened before they are multiplied, so the product is not cut to 32 bits. An
// inside-out rectangle would wrap to a huge size.
size_t Area(const Rect& r) {
  return static_cast<size_t>(r.right - r.left) * static_cast<size_t>(r.bottom - r.top);
}

// The stored box grows in blocks, so that drawing that creeps outwards a
// little at a time does not copy the box each time. It starts as just the
// box first drawn: a raster cleared and drawn on anew at every showing (the
// stack window, cleared and copied onto at every sway) keeps what it shows
// and no more.
constexpr int kStoreBlock = 64;

// Rounds outwards to multiples of 64. The remainder of a negative number is negative in C++, hence
// the second one: down(-70) has remainder -6, made 58, and gives -128, so up(70) is 128. The
// result may reach past the raster, and Store cuts it back.
Rect Blocks(const Rect& r) {
  auto down = [](int v) { return v - ((v % kStoreBlock) + kStoreBlock) % kStoreBlock; };
  auto up = [&](int v) { return -down(-v); };
  return {down(r.left), down(r.top), up(r.right), up(r.bottom)};
}

}  // namespace

Raster::Raster(int width, int height, uint32_t pixel)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), background_(pixel) {
  if (width_ == 0 || height_ == 0) width_ = height_ = 0;
}

// With the whole raster stored, rows lie width_ words apart from the top-left pixel. A later whole
// Fill or a Resize makes the pointer stale.
uint32_t* Raster::Data() {
  Store(Whole());
  return pixels_.data();
}

const uint32_t* Raster::Data() const {
  Store(Whole());
  return pixels_.data();
}

void Raster::Store(const Rect& wanted, bool overwritten) const {
  Rect box = CutRect(wanted, Whole());
  if (IsEmptyRect(box) || (!IsEmptyRect(stored_) && Encloses(stored_, box))) return;
  if (IsEmptyRect(stored_)) {
    stored_ = box;
    // Either way the memory it had is kept.
    if (overwritten) {
      pixels_.clear();
      pixels_.resize(Area(stored_));
    } else {
      pixels_.assign(Area(stored_), background_);
    }
    return;
  }
  Rect grown{std::min(stored_.left, box.left), std::min(stored_.top, box.top),
             std::max(stored_.right, box.right), std::max(stored_.bottom, box.bottom)};
  grown = CutRect(Blocks(grown), Whole());
  decltype(pixels_) pixels(Area(grown), background_);
  const size_t old_width = static_cast<size_t>(stored_.right - stored_.left);
  const size_t new_width = static_cast<size_t>(grown.right - grown.left);
  for (int y = stored_.top; y < stored_.bottom; ++y)
    std::copy_n(&pixels_[static_cast<size_t>(y - stored_.top) * old_width], old_width,
                &pixels[static_cast<size_t>(y - grown.top) * new_width + (stored_.left - grown.left)]);
  pixels_.swap(pixels);
  stored_ = grown;
}

void Raster::ReadBlock(const Rect& block, uint32_t* out, size_t stride) const {
  const int width = block.right - block.left;
  // The columns kept one by one are the same in every row.
  const int inner0 = std::clamp(stored_.left, block.left, block.right);
  const int inner1 = std::clamp(stored_.right, block.left, block.right);
  for (int y = block.top; y < block.bottom; ++y, out += stride) {
    if (y < stored_.top || y >= stored_.bottom || inner0 == inner1) {
      std::fill_n(out, width, background_);
      continue;
    }
    std::fill_n(out, inner0 - block.left, background_);
    std::copy_n(&pixels_[Index(inner0, y)], inner1 - inner0, out + (inner0 - block.left));
    std::fill_n(out + (inner1 - block.left), block.right - inner1, background_);
  }
}

uint32_t Raster::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  if (x < stored_.left || x >= stored_.right || y < stored_.top || y >= stored_.bottom)
    return background_;
  return pixels_[Index(x, y)];
}

void Raster::Set(int x, int y, uint32_t pixel) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  // Setting a pixel to the colour it has must not widen the box.
  if (At(x, y) == pixel) return;
  Store({x, y, x + 1, y + 1});
  pixels_[Index(x, y)] = pixel;
}

void Raster::Resize(int width, int height, uint32_t fill) {
  Raster resized(width, height, fill);
  Rect shared = CutRect(Whole(), resized.Whole());
  if (!IsEmptyRect(shared)) {
    // The new raster's background is `fill`, so the old background has to be written over the
    // shared part. When shrinking, that part is the whole new raster, and FillRect merely changes
    // the background. This comes before the stored pixels are copied, as it would overwrite them.
    if (background_ != fill) resized.FillRect(shared, background_);
    Rect kept = CutRect(stored_, shared);
    if (!IsEmptyRect(kept)) {
      resized.Store(kept);
      for (int y = kept.top; y < kept.bottom; ++y)
        std::copy_n(&pixels_[Index(kept.left, y)], kept.right - kept.left,
                    &resized.pixels_[resized.Index(kept.left, y)]);
    }
  }
  *this = std::move(resized);
}

Rect Raster::Fill(uint32_t pixel, const Region* clip) {
  if (clip) {
    FillRect(Whole(), pixel, clip);
    return CutRect(clip->Box(), Whole());
  }
  // Outside the stored box every pixel holds the background already.
  const Rect changed = pixel == background_ ? stored_ : Whole();
  background_ = pixel;
  stored_ = {};
  pixels_.clear();  // the memory stays for the next drawing
  return changed;
}

void Raster::FillParts(const Rect& box, std::span<const Rect> parts, uint32_t pixel) {
  // Pixels outside the stored box hold the background already.
  if (pixel != background_) Store(box);
  const size_t stride = static_cast<size_t>(stored_.right - stored_.left);
  for (const Rect& part : parts) {
    const Rect inside = CutRect(part, stored_);
    if (IsEmptyRect(inside)) continue;
    uint32_t* row = &pixels_[Index(inside.left, inside.top)];
    for (int y = inside.top; y < inside.bottom; ++y, row += stride)
      std::fill_n(row, inside.right - inside.left, pixel);
  }
}

void Raster::FillRect(const Rect& r, uint32_t pixel, const Region* clip) {
  Rect area = CutRect(r, Whole());
  if (IsEmptyRect(area)) return;
  if (!clip) {
    if (area == Whole()) {
      Fill(pixel);
      return;
    }
    return FillParts(area, std::span(&area, 1), pixel);
  }
  // The clip's rectangles never overlap, so each pixel is written once.
  std::vector<Rect> parts;
  Rect box{};
  for (const Rect& c : clip->Bands()) {
    Rect part = CutRect(area, c);
    if (IsEmptyRect(part)) continue;
    box = parts.empty() ? part
                        : Rect{std::min(box.left, part.left), std::min(box.top, part.top),
                               std::max(box.right, part.right), std::max(box.bottom, part.bottom)};
    parts.push_back(part);
  }
  if (!parts.empty()) FillParts(box, parts, pixel);
}

Rect Raster::FillRegion(const Region& region, uint32_t pixel, const Region* clip) {
  const Region inside = clip ? Intersect(region, *clip) : Region();
  const Region& area = clip ? inside : region;
  const Rect box = CutRect(area.Box(), Whole());
  if (!IsEmptyRect(box)) FillParts(box, area.Bands(), pixel);
  return box;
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
  const Rect from{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                  static_cast<int32_t>(bottom)};
  const Rect dest{static_cast<int32_t>(left + shift_x), static_cast<int32_t>(top + shift_y),
                  static_cast<int32_t>(right + shift_x), static_cast<int32_t>(bottom + shift_y)};

  // A block wholly outside the source's stored box is one colour.
  if (IsEmptyRect(CutRect(from, src.stored_))) return FillRect(dest, src.background_, clip);

  // Copying within one raster reads from a snapshot of the block.
  Raster snapshot;
  const Raster* source = &src;
  int32_t offset_x = static_cast<int32_t>(-shift_x), offset_y = static_cast<int32_t>(-shift_y);
  if (&src == this) {
    snapshot = Raster(from.right - from.left, from.bottom - from.top, background_);
    ReadBlock(from, snapshot.Data(), static_cast<size_t>(snapshot.width_));
    source = &snapshot;
    offset_x = -dest.left;
    offset_y = -dest.top;
  }

  std::vector<Rect> parts;
  if (!clip) {
    parts.push_back(dest);
  } else {
    for (const Rect& c : clip->Bands()) {
      Rect part = CutRect(dest, c);
      if (!IsEmptyRect(part)) parts.push_back(part);
    }
    if (parts.empty()) return;
  }
  Rect box = parts.front();
  for (const Rect& p : parts)
    box = {std::min(box.left, p.left), std::min(box.top, p.top), std::max(box.right, p.right),
           std::max(box.bottom, p.bottom)};
  // Without a clip the one part is the box, and every pixel of it is copied.
  Store(box, clip == nullptr);
  const size_t stride = static_cast<size_t>(stored_.right - stored_.left);
  for (const Rect& part : parts)
    source->ReadBlock({part.left + offset_x, part.top + offset_y, part.right + offset_x,
                       part.bottom + offset_y},
                      &pixels_[Index(part.left, part.top)], stride);
}

void Raster::Line(int x1, int y1, int x2, int y2, uint32_t pixel, const Region* clip) {
  // What the line may touch, kept one by one first.
  if (pixel != background_) {
    auto in_raster = [](int64_t v, int size) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, size)); };
    // The far edges are exclusive, hence the + 1, done in 64 bits because a coordinate may be the
    // largest int.
    Rect box{in_raster(std::min(x1, x2), width_), in_raster(std::min(y1, y2), height_),
             in_raster(int64_t{std::max(x1, x2)} + 1, width_), in_raster(int64_t{std::max(y1, y2)} + 1, height_)};
    Store(CutRect(box, clip ? clip->Box() : Whole()));
  }
  // Bresenham over the major axis; the end point itself is not drawn.
  int64_t dx = std::llabs(int64_t{x2} - x1), dy = -std::llabs(int64_t{y2} - y1);
  int step_x = x1 < x2 ? 1 : -1, step_y = y1 < y2 ? 1 : -1;
  int64_t error = dx + dy;
  int64_t x = x1, y = y1;
  while (x != x2 || y != y2) {
    // Skipping pixels outside the box loses nothing: for another colour the box was widened above,
    // and for the background they hold it already.
    bool inside = x >= stored_.left && y >= stored_.top && x < stored_.right && y < stored_.bottom;
    if (inside && (!clip || clip->Contains(static_cast<int32_t>(x), static_cast<int32_t>(y))))
      pixels_[Index(static_cast<int>(x), static_cast<int>(y))] = pixel;
    // Both tests use the value from before either step, so one round can move diagonally. From (0,
    // 0) to (3, 1) the error starts at 2 and the line draws (0, 0), (1, 0) and (2, 1).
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
  size_t count = static_cast<size_t>(std::count(pixels_.begin(), pixels_.end(), pixel));
  // Unstored pixels count as background: 100 by 100 with 64 by 64 stored adds 10000 - 4096 = 5904.
  if (pixel == background_) count += Area(Whole()) - (IsEmptyRect(stored_) ? 0 : Area(stored_));
  return static_cast<int>(count);
}

bool operator==(const Raster& a, const Raster& b) {
  if (a.width_ != b.width_ || a.height_ != b.height_) return false;
  std::vector<uint32_t> row_a(static_cast<size_t>(a.width_)), row_b(static_cast<size_t>(b.width_));
  for (int y = 0; y < a.height_; ++y) {
    a.ReadBlock({0, y, a.width_, y + 1}, row_a.data(), 0);
    b.ReadBlock({0, y, b.width_, y + 1}, row_b.data(), 0);
    if (row_a != row_b) return false;
  }
  return true;
}

}  // namespace platform
