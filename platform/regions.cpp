#include "platform/regions.h"

#include <array>
#include <cstring>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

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
constexpr size_t kPrefetchAhead = 4;
// Regions live in chunks that never move, so a Region* handed out stays valid.
constexpr uint32_t kChunkBits = 8;

enum class ObjectKind : uint8_t { kFree, kRegion, kBrush };

// A slot is small and holds no region itself: handles go round a thousand
// slots and more, and a sway of the stack makes and deletes hundreds, so
// the slots it passes cost a few cache lines, not a region's worth each.
struct Slot {
  uint32_t generation = 1;  // never 0, so no handle is 0
  ObjectKind kind = ObjectKind::kFree;
  uint32_t value = 0;  // a region's place among the regions, a brush's colour
};

class ObjectTable {
 public:
  // The handle of a new region or brush; 0 when all slots are live (like
  // the platform's own object limit, creation then fails).
  HGDIOBJ AddRegion(Region region) {
    const HGDIOBJ handle = Add(ObjectKind::kRegion, 0);
    if (handle == 0) return 0;
    const uint32_t place = NewRegionPlace();
    slots_[handle & (kSlotLimit - 1)].value = place;
    RegionAt(place) = std::move(region);
    return handle;
  }

  HGDIOBJ AddBrush(COLORREF color) { return Add(ObjectKind::kBrush, color); }

  // The live object of its kind behind the handle, or nullptr / false.
  Region* FindRegion(HGDIOBJ handle) {
    const Slot* slot = FindLive(handle, ObjectKind::kRegion);
    return slot ? &RegionAt(slot->value) : nullptr;
  }

  bool FindBrush(HGDIOBJ handle, COLORREF* color) {
    const Slot* slot = FindLive(handle, ObjectKind::kBrush);
    if (slot) *color = slot->value;
    return slot != nullptr;
  }

  // A new handle for a live region, which the old handle no longer names;
  // 0 (and the old handle still live) when no slot is free.
  HGDIOBJ Rehandle(HGDIOBJ handle) {
    const Slot* old = FindLive(handle, ObjectKind::kRegion);
    if (!old) return 0;
    const uint32_t place = old->value;
    const HGDIOBJ renewed = Add(ObjectKind::kRegion, place);
    if (renewed == 0) return 0;
    Release(handle & (kSlotLimit - 1), /*region_too=*/false);
    return renewed;
  }

  bool Remove(HGDIOBJ handle) {
    if (!FindLive(handle)) return false;
    Release(handle & (kSlotLimit - 1), /*region_too=*/true);
    return true;
  }

  // Frees every object, keeping the generations so no old handle revives.
  void Clear() {
    for (uint32_t index = 0; index < slots_.size(); ++index)
      if (slots_[index].kind != ObjectKind::kFree) Release(index, /*region_too=*/true);
  }

  size_t LiveRegions() const { return live_regions_; }
  size_t LiveBrushes() const { return live_brushes_; }

 private:
  HGDIOBJ Add(ObjectKind kind, uint32_t value) {
    uint32_t index;
    const bool table_full = slots_.size() == kSlotLimit;
    if (!free_.empty() && (free_.size() >= kFreeSlotsBeforeReuse || table_full)) {
      index = free_.front();
      free_.pop_front();
      // The slots next in the queue were last used long ago; fetching one a
      // few ahead now has it at hand when its turn comes.
      if (free_.size() > kPrefetchAhead) __builtin_prefetch(&slots_[free_[kPrefetchAhead]], 1);
    } else if (!table_full) {
      index = static_cast<uint32_t>(slots_.size());
      slots_.emplace_back();
    } else {
      return 0;
    }
    Slot& slot = slots_[index];
    slot.kind = kind;
    slot.value = value;
    ++LiveCount(kind);
    return (slot.generation << kIndexBits) | index;
  }

  // The live slot behind the handle, of any kind or of `kind`.
  const Slot* FindLive(HGDIOBJ handle) const {
    const uint32_t index = handle & (kSlotLimit - 1);
    if (index >= slots_.size()) return nullptr;
    const Slot& slot = slots_[index];
    if (slot.kind == ObjectKind::kFree || slot.generation != handle >> kIndexBits) return nullptr;
    return &slot;
  }
  const Slot* FindLive(HGDIOBJ handle, ObjectKind kind) const {
    const Slot* slot = FindLive(handle);
    return slot && slot->kind == kind ? slot : nullptr;
  }

  // Regions are reused last freed first: the one a sway just let go of is
  // still in the cache when the next shape needs one.
  uint32_t NewRegionPlace() {
    if (!free_regions_.empty()) {
      const uint32_t place = free_regions_.back();
      free_regions_.pop_back();
      return place;
    }
    const uint32_t place = region_count_++;
    if ((place >> kChunkBits) == region_chunks_.size())
      region_chunks_.push_back(std::make_unique<Region[]>(size_t{1} << kChunkBits));
    return place;
  }

  Region& RegionAt(uint32_t place) {
    return region_chunks_[place >> kChunkBits][place & ((uint32_t{1} << kChunkBits) - 1)];
  }

  size_t& LiveCount(ObjectKind kind) {
    return kind == ObjectKind::kRegion ? live_regions_ : live_brushes_;
  }

  // `region_too`: the slot's region goes as well (not when it moved to a
  // new handle).
  void Release(uint32_t index, bool region_too) {
    Slot& slot = slots_[index];
    --LiveCount(slot.kind);
    if (slot.kind == ObjectKind::kRegion && region_too) {
      RegionAt(slot.value) = Region();
      free_regions_.push_back(slot.value);
    }
    slot.kind = ObjectKind::kFree;
    slot.generation = slot.generation + 1 == kGenerationLimit ? 1 : slot.generation + 1;
    free_.push_back(index);
  }

  std::vector<Slot> slots_;
  std::deque<uint32_t> free_;  // oldest first
  std::vector<std::unique_ptr<Region[]>> region_chunks_;
  uint32_t region_count_ = 0;
  std::vector<uint32_t> free_regions_;  // last freed last
  size_t live_regions_ = 0;
  size_t live_brushes_ = 0;
};

ObjectTable& Objects() {
  static ObjectTable table;
  return table;
}

Region* FindRegion(HRGN handle) { return Objects().FindRegion(handle); }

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

HRGN NewRegionHandle(Region region) { return Objects().AddRegion(std::move(region)); }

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
  return Objects().AddBrush(brush->lbColor);
}

bool GetBrushColor(HBRUSH brush, COLORREF* color) {
  return color != nullptr && Objects().FindBrush(brush, color);
}

HRGN RenewRgnHandle(HRGN region) { return Objects().Rehandle(region); }

bool DeleteObject(HGDIOBJ object) { return Objects().Remove(object); }

size_t LiveRegionCount() { return Objects().LiveRegions(); }
size_t LiveBrushCount() { return Objects().LiveBrushes(); }

}  // namespace platform
