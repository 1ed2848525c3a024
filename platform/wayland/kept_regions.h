// Input regions kept in the compositor to be set again. A swaying stack
// comes back to a few poses in the rows of each input strip (three leans for
// each of the few performers there); a region the compositor holds already
// costs it one copy to set, where a new one costs it a request and a union
// for every rectangle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/rect.h"

namespace platform::wayland {

template <class Handle>
class KeptRegions {
 public:
  explicit KeptRegions(size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}

  // The region kept for `shape`, or else the one `make(shape)` gives, kept
  // from now on: once more than the capacity are kept, the one asked for
  // longest ago goes to `drop`.
  template <class Make, class Drop>
  Handle For(const std::vector<Rect>& shape, Make&& make, Drop&& drop) {
    const std::optional<uint64_t> sum = SumOf(shape);
    if (!sum) {
      // Too far out to keep in short numbers: made anew, the old one dropped.
      if (made_alone_) drop(*made_alone_);
      made_alone_ = make(shape);
      return *made_alone_;
    }
    ++clock_;
    // Poses of a strip share long runs of coordinates: the sum tells most
    // of them apart before their keys are compared.
    for (Kept& k : kept_)
      if (k.sum == *sum && SameShape(k.key, shape)) {
        k.asked = clock_;
        return k.handle;
      }
    Handle made = make(shape);
    Kept* slot;
    if (kept_.size() < capacity_) {
      slot = &kept_.emplace_back();
    } else {
      slot = &kept_.front();
      for (Kept& k : kept_)
        if (k.asked < slot->asked) slot = &k;
      drop(slot->handle);
    }
    slot->key.clear();
    for (const Rect& r : shape)
      for (int32_t v : {r.left, r.top, r.right, r.bottom}) slot->key.push_back(static_cast<int16_t>(v));
    slot->sum = *sum;
    slot->handle = made;
    slot->asked = clock_;
    return made;
  }

  // Every kept region to `drop`.
  template <class Drop>
  void Clear(Drop&& drop) {
    for (Kept& k : kept_) drop(k.handle);
    kept_.clear();
    if (made_alone_) drop(*made_alone_);
    made_alone_.reset();
  }

  size_t size() const { return kept_.size(); }

 private:
  struct Kept {
    std::vector<int16_t> key;  // the shape's coordinates, in a quarter of its size
    uint64_t sum = 0;          // SumOf the shape
    Handle handle{};
    uint64_t asked = 0;
  };

  // Each rectangle's four coordinates in 16 bits each, mixed into the sum
  // (FNV-1a, a rectangle a step); nullopt for a coordinate out of that range.
  static std::optional<uint64_t> SumOf(const std::vector<Rect>& shape) {
    uint64_t sum = 0xcbf29ce484222325u;
    for (const Rect& r : shape) {
      uint64_t packed = 0;
      for (int32_t v : {r.left, r.top, r.right, r.bottom}) {
        if (v < INT16_MIN || v > INT16_MAX) return std::nullopt;
        packed = packed << 16 | static_cast<uint16_t>(v);
      }
      sum = (sum ^ packed) * 0x100000001b3u;
    }
    return sum;
  }

  static bool SameShape(const std::vector<int16_t>& key, const std::vector<Rect>& shape) {
    if (key.size() != shape.size() * 4) return false;
    const int16_t* k = key.data();
    for (const Rect& r : shape) {
      if (k[0] != r.left || k[1] != r.top || k[2] != r.right || k[3] != r.bottom) return false;
      k += 4;
    }
    return true;
  }

  size_t capacity_;
  std::vector<Kept> kept_;
  uint64_t clock_ = 0;
  std::optional<Handle> made_alone_;  // the last one made without a key
};

}  // namespace platform::wayland
