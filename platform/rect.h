// Rectangles of pixels, half-open everywhere: right and bottom lie just
// outside. Regions, images and windows all measure with them.
#pragma once

#include <algorithm>
#include <cstdint>

namespace platform {

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

inline bool IsEmptyRect(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// What two rectangles share; all zero when nothing.
inline Rect CutRect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  return IsEmptyRect(r) ? Rect{} : r;
}

inline bool Encloses(const Rect& outer, const Rect& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

}  // namespace platform
