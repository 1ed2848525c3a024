// The region engine driven by a small program that the input spells out:
// rectangles and blocks (some with bad headers) become regions in a few
// slots, which are then united, intersected, moved, measured and deleted.
// Every step is done on a pixel model too (64 x 64 pixels, one 64-bit word a
// row); after each one every live region must be in canonical banded form,
// cover exactly the model's pixels and report the model's kind. At the end
// the live region count is back where it started.
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "platform/region_engine.h"
#include "platform/regions.h"

namespace {

using platform::HRGN;
using platform::Rect;

[[noreturn]] void fail(const char* what, int step) {
  std::fprintf(stderr, "region fuzzer, step %d: %s\n", step, what);
  std::abort();
}

// The model's pixels are x, y in [kOrigin, kOrigin + 64).
constexpr int32_t kOrigin = -20;
constexpr int32_t kSide = 64;

class PixelGrid {
 public:
  static PixelGrid Of(const Rect& r) {
    PixelGrid grid;
    if (r.right <= r.left || r.bottom <= r.top) return grid;
    uint64_t mask = Span(r.left, r.right);
    for (int32_t y = r.top; y < r.bottom; ++y) grid.rows_[Row(y)] |= mask;
    return grid;
  }

  PixelGrid Union(const PixelGrid& other) const {
    PixelGrid out;
    for (int i = 0; i < kSide; ++i) out.rows_[i] = rows_[i] | other.rows_[i];
    return out;
  }
  PixelGrid Intersect(const PixelGrid& other) const {
    PixelGrid out;
    for (int i = 0; i < kSide; ++i) out.rows_[i] = rows_[i] & other.rows_[i];
    return out;
  }

  // Moved by (dx, dy), or nothing when a pixel would leave the grid.
  std::optional<PixelGrid> Moved(int32_t dx, int32_t dy) const {
    if (Empty()) return *this;
    Rect box = Box();
    if (box.left + dx < kOrigin || box.right + dx > kOrigin + kSide || box.top + dy < kOrigin ||
        box.bottom + dy > kOrigin + kSide)
      return std::nullopt;
    PixelGrid out;
    for (int i = 0; i < kSide; ++i) {
      if (rows_[i] == 0) continue;
      out.rows_[i + dy] = dx >= 0 ? rows_[i] << dx : rows_[i] >> -dx;
    }
    return out;
  }

  bool Empty() const {
    for (uint64_t row : rows_)
      if (row) return false;
    return true;
  }
  bool Contains(int32_t x, int32_t y) const {
    if (x < kOrigin || x >= kOrigin + kSide || y < kOrigin || y >= kOrigin + kSide) return false;
    return (rows_[Row(y)] >> (x - kOrigin)) & 1;
  }
  Rect Box() const {
    Rect box;
    uint64_t columns = 0;
    int first = -1, last = -1;
    for (int i = 0; i < kSide; ++i) {
      if (!rows_[i]) continue;
      if (first < 0) first = i;
      last = i;
      columns |= rows_[i];
    }
    if (first < 0) return box;
    box.left = kOrigin + std::countr_zero(columns);
    box.right = kOrigin + kSide - std::countl_zero(columns);
    box.top = kOrigin + first;
    box.bottom = kOrigin + last + 1;
    return box;
  }
  int Kind() const {
    if (Empty()) return platform::NULLREGION;
    return *this == Of(Box()) ? platform::SIMPLEREGION : platform::COMPLEXREGION;
  }

  // The rectangles' pixels, or nothing when one lies outside the grid or two
  // cover the same pixel.
  static std::optional<PixelGrid> Covered(const std::vector<Rect>& rects) {
    PixelGrid grid;
    for (const Rect& r : rects) {
      if (r.left < kOrigin || r.right > kOrigin + kSide || r.top < kOrigin || r.bottom > kOrigin + kSide ||
          r.left >= r.right || r.top >= r.bottom)
        return std::nullopt;
      uint64_t mask = Span(r.left, r.right);
      for (int32_t y = r.top; y < r.bottom; ++y) {
        if (grid.rows_[Row(y)] & mask) return std::nullopt;
        grid.rows_[Row(y)] |= mask;
      }
    }
    return grid;
  }

  friend bool operator==(const PixelGrid&, const PixelGrid&) = default;

 private:
  static int Row(int32_t y) { return y - kOrigin; }
  // Bits for x in [left, right), both inside the grid.
  static uint64_t Span(int32_t left, int32_t right) {
    int width = right - left;
    uint64_t ones = width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
    return ones << (left - kOrigin);
  }

  std::array<uint64_t, kSide> rows_{};
};

// Reads the program; past the end of the input every byte is 0.
class Program {
 public:
  Program(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Done() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int32_t Word() {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w = w << 8 | Byte();
    return static_cast<int32_t>(w);
  }
  // A coordinate of a new rectangle: inside the grid with room to move.
  int32_t Coordinate() { return int32_t(Byte() % 36) - 8; }
  Rect AnyRect() { return Rect{Coordinate(), Coordinate(), Coordinate(), Coordinate()}; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

struct Slot {
  HRGN handle = 0;  // 0: no region
  PixelGrid model;
};

constexpr size_t kSlots = 6;
constexpr int kMaxSteps = 80;

HRGN FromBlock(Program& program, PixelGrid& model, bool& expect_valid) {
  const uint8_t flaws = program.Byte();
  const uint32_t count = program.Byte() % 7;
  int32_t header[8] = {32, platform::RDH_RECTANGLES, int32_t(count), int32_t(16 * count), 0, 0, 0, 0};
  if (flaws & 1) header[0] = program.Word();         // header size
  if (flaws & 2) header[1] = program.Word();         // type
  if (flaws & 4) header[2] = program.Word();         // count
  for (int i = 4; i < 8; ++i) header[i] = program.Word() % 100;  // bound box: not to be trusted
  std::vector<uint8_t> block(32 + 16 * count);
  std::memcpy(block.data(), header, sizeof header);
  model = PixelGrid();
  for (uint32_t i = 0; i < count; ++i) {
    Rect r = program.AnyRect();
    std::memcpy(block.data() + 32 + 16 * i, &r, sizeof r);
    model = model.Union(PixelGrid::Of(r));  // rectangles with swapped edges hold nothing
  }
  uint32_t bytes = uint32_t(block.size());
  if (flaws & 8) bytes = std::min<uint32_t>(bytes, program.Byte());  // a block cut short
  if (flaws & 16) {
    std::fill(block.begin(), block.end(), 0);
    model = PixelGrid();
  }
  const int32_t size = header[0], type = header[1], announced = header[2];
  expect_valid = !(flaws & 16) && size == 32 && type == platform::RDH_RECTANGLES && announced >= 0 &&
                 uint64_t{bytes} >= 32 + uint64_t{16} * uint32_t(announced);
  if (expect_valid && uint32_t(announced) != count) {
    // More bytes announced than written cannot be valid; fewer leaves the
    // rectangles past the count out of the region.
    model = PixelGrid();
    for (uint32_t i = 0; i < uint32_t(announced); ++i) {
      Rect r;
      std::memcpy(&r, block.data() + 32 + 16 * i, sizeof r);
      model = model.Union(PixelGrid::Of(r));
    }
  }
  return platform::ExtCreateRegion(nullptr, bytes, block.data());
}

void CheckSlot(const Slot& slot, Program& program, int step) {
  std::vector<Rect> rects = platform::GetRegionRects(slot.handle);
  if (!platform::Region::IsCanonical(rects)) fail("a region is not in canonical banded form", step);
  std::optional<PixelGrid> covered = PixelGrid::Covered(rects);
  if (!covered) fail("a region's rectangles overlap or leave the model's grid", step);
  if (!(*covered == slot.model)) fail("a region holds other pixels than the model", step);
  Rect box{1, 2, 3, 4};
  int kind = platform::GetRgnBox(slot.handle, &box);
  if (kind != slot.model.Kind()) fail("a region reports another kind than the model", step);
  if (!(box == slot.model.Box())) fail("a region's box differs from the model's", step);
  const platform::Region* region = platform::detail::RegionFromHandle(slot.handle);
  if (region == nullptr) fail("a live handle has no region", step);
  for (int i = 0; i < 4; ++i) {
    int32_t x = kOrigin + program.Byte() % kSide, y = kOrigin + program.Byte() % kSide;
    if (region->Contains(x, y) != slot.model.Contains(x, y)) fail("Contains differs from the model", step);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t live_before = platform::LiveRegionCount();
  Program program(data, size);
  std::array<Slot, kSlots> slots{};

  for (int step = 0; step < kMaxSteps && !program.Done(); ++step) {
    const uint8_t op = program.Byte();
    Slot& dest = slots[program.Byte() % kSlots];
    Slot& a = slots[program.Byte() % kSlots];
    Slot& b = slots[program.Byte() % kSlots];
    switch (op % 8) {
      case 0: {  // a rectangle, edges in either order
        Rect r = program.AnyRect();
        if (dest.handle) platform::DeleteObject(dest.handle);
        dest.handle = platform::CreateRectRgn(r.left, r.top, r.right, r.bottom);
        if (!dest.handle) fail("CreateRectRgn gave no region", step);
        dest.model = PixelGrid::Of(Rect{std::min(r.left, r.right), std::min(r.top, r.bottom),
                                        std::max(r.left, r.right), std::max(r.top, r.bottom)});
        break;
      }
      case 1: {  // a block, perhaps with a bad header
        if (dest.handle) platform::DeleteObject(dest.handle);
        bool expect_valid = false;
        dest.handle = FromBlock(program, dest.model, expect_valid);
        if ((dest.handle != 0) != expect_valid)
          fail(expect_valid ? "a valid block was refused" : "a bad block made a region", step);
        break;
      }
      case 2:
      case 3: {  // union or intersection; dest may be a source
        const int mode = op % 8 == 2 ? platform::RGN_OR : platform::RGN_AND;
        int kind = platform::CombineRgn(dest.handle, a.handle, b.handle, mode);
        if (!dest.handle || !a.handle || !b.handle) {
          if (kind != platform::ERROR) fail("CombineRgn on a missing region did not fail", step);
          break;
        }
        dest.model = mode == platform::RGN_OR ? a.model.Union(b.model) : a.model.Intersect(b.model);
        if (kind != dest.model.Kind()) fail("CombineRgn returned another kind than the model's", step);
        break;
      }
      case 4: {  // a small move that keeps the pixels on the grid
        if (!dest.handle) break;
        int32_t dx = int32_t(program.Byte() % 17) - 8, dy = int32_t(program.Byte() % 17) - 8;
        std::optional<PixelGrid> moved = dest.model.Moved(dx, dy);
        if (!moved) break;
        dest.model = *moved;
        if (platform::OffsetRgn(dest.handle, dx, dy) != dest.model.Kind())
          fail("OffsetRgn returned another kind than the model's", step);
        break;
      }
      case 5: {  // a far move: refused when it would overflow, else undone
        if (!dest.handle) break;
        int32_t dx = program.Word(), dy = program.Byte() & 1 ? program.Word() : 0;
        int kind = platform::OffsetRgn(dest.handle, dx, dy);
        if (kind == platform::ERROR) {
          if (dest.model.Empty()) fail("an empty region refused a move", step);
          Rect box = dest.model.Box();
          bool overflows = int64_t{box.left} + dx < std::numeric_limits<int32_t>::min() ||
                           int64_t{box.right} + dx > std::numeric_limits<int32_t>::max() ||
                           int64_t{box.top} + dy < std::numeric_limits<int32_t>::min() ||
                           int64_t{box.bottom} + dy > std::numeric_limits<int32_t>::max();
          if (!overflows) fail("OffsetRgn refused a move that fits", step);
          break;
        }
        if (kind != dest.model.Kind()) fail("a far move changed the kind", step);
        if (dx == std::numeric_limits<int32_t>::min() || dy == std::numeric_limits<int32_t>::min()) {
          // No way back in one move; go back in two.
          if (platform::OffsetRgn(dest.handle, -(dx / 2), -(dy / 2)) == platform::ERROR ||
              platform::OffsetRgn(dest.handle, -(dx - dx / 2), -(dy - dy / 2)) == platform::ERROR)
            fail("a far move could not be undone", step);
        } else if (platform::OffsetRgn(dest.handle, -dx, -dy) == platform::ERROR) {
          fail("a far move could not be undone", step);
        }
        break;
      }
      case 6: {  // delete; a second delete is harmless
        if (!dest.handle) break;
        if (!platform::DeleteObject(dest.handle)) fail("DeleteObject refused a live region", step);
        if (platform::DeleteObject(dest.handle)) fail("a region was deleted twice", step);
        if (platform::OffsetRgn(dest.handle, 1, 1) != platform::ERROR) fail("a deleted handle moved", step);
        dest = Slot{};
        break;
      }
      case 7: {  // an unknown mode changes nothing
        if (!dest.handle || !a.handle || !b.handle) break;
        int mode = int(program.Byte()) % 5 + 3;  // neither RGN_AND nor RGN_OR
        if (platform::CombineRgn(dest.handle, a.handle, b.handle, mode) != platform::ERROR)
          fail("CombineRgn took an unknown mode", step);
        break;
      }
    }
    for (const Slot& slot : slots)
      if (slot.handle) CheckSlot(slot, program, step);
  }

  for (Slot& slot : slots)
    if (slot.handle) platform::DeleteObject(slot.handle);
  if (platform::LiveRegionCount() != live_before) fail("regions leaked", kMaxSteps);
  return 0;
}
