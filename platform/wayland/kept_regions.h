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
    if (!KeyOf(shape, key_)) {
      // Too far out to keep in short numbers: made anew, the old one dropped.
      if (made_alone_) drop(*made_alone_);
      made_alone_ = make(shape);
      return *made_alone_;
    }
    ++clock_;
    // Poses of a strip share long runs of coordinates: the sum tells most
    // of them apart before their keys are compared.
    const uint64_t sum = SumOf(key_);
    for (Kept& k : kept_)
      if (k.sum == sum && k.key == key_) {
        k.asked = clock_;
        return k.handle;
      }
    Handle made = make(shape);
    if (kept_.size() < capacity_) {
      kept_.push_back({key_, sum, made, clock_});
      return made;
    }
    Kept* oldest = &kept_.front();
    for (Kept& k : kept_)
      if (k.asked < oldest->asked) oldest = &k;
    drop(oldest->handle);
    *oldest = {key_, sum, made, clock_};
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
    std::vector<int16_t> key;  // the shape's coordinates
    uint64_t sum;              // SumOf(key)
    Handle handle;
    uint64_t asked;
  };

  // The shape in a quarter of its size: a strip's coordinates are small.
  static bool KeyOf(const std::vector<Rect>& shape, std::vector<int16_t>& key) {
    key.clear();
    for (const Rect& r : shape)
      for (int32_t v : {r.left, r.top, r.right, r.bottom}) {
        if (v < INT16_MIN || v > INT16_MAX) return false;
        key.push_back(static_cast<int16_t>(v));
      }
    return true;
  }

  // FNV-1a over the coordinates.
  static uint64_t SumOf(const std::vector<int16_t>& key) {
    uint64_t sum = 0xcbf29ce484222325u;
    for (int16_t v : key) sum = (sum ^ static_cast<uint16_t>(v)) * 0x100000001b3u;
    return sum;
  }

  size_t capacity_;
  std::vector<Kept> kept_;
  uint64_t clock_ = 0;
  std::vector<int16_t> key_;          // of the shape asked for now
  std::optional<Handle> made_alone_;  // the last one made without a key
};

}  // namespace platform::wayland
