#include "platform/regions.h"

#include <array>
#include <cstring>
#include <deque>
#include <memory>
#include <utility>

#include "platform/region_engine.h"

namespace platform {
namespace {

// A handle is a slot's generation above its index. Deleting an object bumps
// its slot's generation, so the old handle stops matching; freed slots wait in
// a queue and are reused only once many are free, so one slot comes round
// again only after many deletions elsewhere. Handles stay below 2^31: written
// as signed 32-bit numbers they are never negative.
constexpr uint32_t kIndexBits = 16;
constexpr uint32_t kSlotLimit = uint32_t{1} << kIndexBits;
constexpr uint32_t kGenerationLimit = uint32_t{1} << (31 - kIndexBits);  // generations below it
constexpr size_t kFreeSlotsBeforeReuse = 1024;
// Slots live in chunks that never move, so a Region* handed out stays valid.
constexpr uint32_t kChunkBits = 8;

enum class ObjectKind : uint8_t { kFree, kRegion, kBrush };

struct Slot {
  uint32_t generation = 1;  // never 0, so no handle is 0
  ObjectKind kind = ObjectKind::kFree;
  Region region;
  COLORREF color = 0;
};

class ObjectTable {
 public:
  // The new object's slot, with its kind set; nullptr when all slots are live
  // (like the platform's own object limit, creation then fails with 0).
  Slot* Add(ObjectKind kind, HGDIOBJ* handle) {
    uint32_t index;
    const bool table_full = slot_count_ == kSlotLimit;
    if (!free_.empty() && (free_.size() >= kFreeSlotsBeforeReuse || table_full)) {
      index = free_.front();
      free_.pop_front();
    } else if (!table_full) {
      index = slot_count_++;
      if ((index >> kChunkBits) == chunks_.size()) {
        chunks_.push_back(std::make_unique<Slot[]>(size_t{1} << kChunkBits));
      }
    } else {
      return nullptr;
    }
    Slot& slot = At(index);
    slot.kind = kind;
    ++LiveCount(kind);
    *handle = (slot.generation << kIndexBits) | index;
    return &slot;
  }

  // The live object of `kind` behind the handle, or nullptr.
  Slot* Find(HGDIOBJ handle, ObjectKind kind) {
    Slot* slot = FindLive(handle);
    return slot && slot->kind == kind ? slot : nullptr;
  }

  bool Remove(HGDIOBJ handle) {
    Slot* slot = FindLive(handle);
    if (!slot) return false;
    Release(*slot, handle & (kSlotLimit - 1));
    return true;
  }

  // Frees every object, keeping the generations so no old handle revives.
  void Clear() {
    for (uint32_t index = 0; index < slot_count_; ++index) {
      if (At(index).kind != ObjectKind::kFree) Release(At(index), index);
    }
  }

  size_t LiveRegions() const { return live_regions_; }
  size_t LiveBrushes() const { return live_brushes_; }

 private:
  Slot* FindLive(HGDIOBJ handle) {
    const uint32_t index = handle & (kSlotLimit - 1);
    if (index >= slot_count_) return nullptr;
    Slot& slot = At(index);
    if (slot.kind == ObjectKind::kFree || slot.generation != handle >> kIndexBits) return nullptr;
    return &slot;
  }

  Slot& At(uint32_t index) {
    return chunks_[index >> kChunkBits][index & ((uint32_t{1} << kChunkBits) - 1)];
  }

  size_t& LiveCount(ObjectKind kind) {
    return kind == ObjectKind::kRegion ? live_regions_ : live_brushes_;
  }

  void Release(Slot& slot, uint32_t index) {
    --LiveCount(slot.kind);
    slot.kind = ObjectKind::kFree;
    slot.region = Region();
    slot.generation = slot.generation + 1 == kGenerationLimit ? 1 : slot.generation + 1;
    free_.push_back(index);
  }

  std::vector<std::unique_ptr<Slot[]>> chunks_;
  uint32_t slot_count_ = 0;
  std::deque<uint32_t> free_;  // oldest first
  size_t live_regions_ = 0;
  size_t live_brushes_ = 0;
};

ObjectTable& Objects() {
  static ObjectTable table;
  return table;
}

Region* FindRegion(HRGN handle) {
  Slot* slot = Objects().Find(handle, ObjectKind::kRegion);
  return slot ? &slot->region : nullptr;
}

bool IsIdentity(const XFORM& x) {
  return x.eM11 == 1 && x.eM12 == 0 && x.eM21 == 0 && x.eM22 == 1 && x.eDx == 0 && x.eDy == 0;
}

constexpr uint32_t kHeaderBytes = 32;
static_assert(sizeof(Rect) == 16, "a block's rectangles are read straight into Rect");

// The regions that the last few blocks made, by the rectangles the blocks
// held: the shaped-window library makes the same few shapes from the same
// few blocks again and again, and each is put in canonical form (and its
// box worked out) only once. A block is found by its contents, so one that
// changed since is a new block.
class BlockRegions {
 public:
  // The region of `count` rectangles as a block holds them.
  Region Of(const unsigned char* rects, size_t count) {
    const size_t bytes = count * sizeof(Rect);
    for (Entry& entry : entries_) {
      if (entry.given.size() == count &&
          (count == 0 || std::memcmp(entry.given.data(), rects, bytes) == 0))
        return entry.region;
    }
    std::vector<Rect> given(count);
    if (count > 0) std::memcpy(given.data(), rects, bytes);
    if (count > kLargestKept) return Region::FromRects(std::move(given));
    Entry& entry = entries_[next_];
    next_ = (next_ + 1) % entries_.size();
    entry.region = Region::FromRects(given);
    entry.region.Box();  // worked out now, so that every copy has it
    entry.given = std::move(given);
    return entry.region;
  }

 private:
  // Shapes are small; a large block is made afresh every time.
  static constexpr size_t kLargestKept = 256;
  // An entry not taken yet holds the block of no rectangles, rightly.
  struct Entry {
    std::vector<Rect> given;
    Region region;
  };
  std::array<Entry, 16> entries_;
  size_t next_ = 0;  // the entry a new block takes, the oldest
};

BlockRegions& MadeFromBlocks() {
  static BlockRegions regions;
  return regions;
}

}  // namespace

namespace detail {

HRGN NewRegionHandle(Region region) {
  HGDIOBJ handle = 0;
  Slot* slot = Objects().Add(ObjectKind::kRegion, &handle);
  if (!slot) return 0;
  slot->region = std::move(region);
  return handle;
}

Region* RegionFromHandle(HRGN handle) { return FindRegion(handle); }

void ResetObjects() { Objects().Clear(); }

}  // namespace detail

HRGN ExtCreateRegion(const XFORM* xform, uint32_t bytes, const void* data) {
  if (xform && !IsIdentity(*xform)) return 0;
  if (!data || bytes < kHeaderBytes) return 0;
  const auto* block = static_cast<const unsigned char*>(data);
  // dwSize, iType, nCount. nRgnSize is only a hint (0 when unknown) that
  // Windows does not read; rcBound is not needed.
  int32_t header[3];
  std::memcpy(header, block, sizeof header);
  const auto [size, type, count] = header;
  if (size != static_cast<int32_t>(kHeaderBytes) || type != RDH_RECTANGLES || count < 0) return 0;
  if (bytes < kHeaderBytes + uint64_t{sizeof(Rect)} * static_cast<uint32_t>(count)) return 0;
  return detail::NewRegionHandle(
      MadeFromBlocks().Of(block + kHeaderBytes, static_cast<size_t>(count)));
}

HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  return detail::NewRegionHandle(Region(Rect{left, top, right, bottom}));
}

int OffsetRgn(HRGN region, int32_t dx, int32_t dy) {
  Region* r = FindRegion(region);
  if (!r || !r->Offset(dx, dy)) return ERROR;
  return RegionKind(r->RectCount());
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
  Region* target = FindRegion(dest);
  const Region* a = FindRegion(src1);
  const Region* b = FindRegion(src2);
  if (!target || !a || !b) return ERROR;
  if (mode == RGN_AND) {
    *target = Intersect(*a, *b);
  } else if (mode == RGN_OR) {
    // Into one of its sources: the union grows that one in place.
    if (target == a) {
      target->Unite(*b);
    } else if (target == b) {
      target->Unite(*a);
    } else {
      *target = Union(*a, *b);
    }
  } else {
    return ERROR;
  }
  return RegionKind(target->RectCount());
}

int GetRgnBox(HRGN region, Rect* box) {
  const Region* r = FindRegion(region);
  if (!r || !box) return ERROR;
  *box = r->Box();
  return RegionKind(r->RectCount());
}

std::vector<Rect> GetRegionRects(HRGN region) {
  const Region* r = FindRegion(region);
  return r ? r->Rects() : std::vector<Rect>{};
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush || brush->lbStyle != BS_SOLID) return 0;
  HGDIOBJ handle = 0;
  Slot* slot = Objects().Add(ObjectKind::kBrush, &handle);
  if (!slot) return 0;
  slot->color = brush->lbColor;
  return handle;
}

bool GetBrushColor(HBRUSH brush, COLORREF* color) {
  const Slot* slot = Objects().Find(brush, ObjectKind::kBrush);
  if (!slot || !color) return false;
  *color = slot->color;
  return true;
}

HRGN RenewRgnHandle(HRGN region) {
  Region* old = FindRegion(region);
  if (!old) return 0;
  HRGN renewed = detail::NewRegionHandle(Region());
  if (renewed == 0) return 0;
  std::swap(*FindRegion(renewed), *old);  // slots never move
  Objects().Remove(region);
  return renewed;
}

bool DeleteObject(HGDIOBJ object) { return Objects().Remove(object); }

size_t LiveRegionCount() { return Objects().LiveRegions(); }
size_t LiveBrushCount() { return Objects().LiveBrushes(); }

}  // namespace platform
