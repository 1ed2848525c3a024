// The region engine: a set of pixels kept as rectangles in canonical banded
// form. The handle calls of regions.h are built on it (regions.cpp), and the
// window and drawing services use it directly for outlines and clipping; it
// knows nothing of handles itself.
//
// Canonical banded form (rectangles half-open: right and bottom exclusive):
//  - every rectangle is non-empty (right > left, bottom > top);
//  - rectangles are grouped into bands: all rectangles of a band share top
//    and bottom;
//  - bands are ordered top to bottom and do not overlap vertically;
//  - within a band, rectangles are ordered left to right with a gap between
//    neighbours (touching rectangles are joined into one);
//  - two bands that touch vertically (one's bottom is the other's top) never
//    have the same list of left/right pairs: such bands are joined into one.
// Because the form is canonical, two regions hold the same pixels exactly
// when their rectangle lists are equal.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/rect.h"

namespace platform {

class Region {
 public:
  Region() = default;  // empty
  explicit Region(const Rect& r);

  // The union of any rectangles, in any order, overlapping or not; empty
  // rectangles are skipped.
  static Region FromRects(std::span<const Rect> rects);
  // The same, working in the vector's own storage.
  static Region FromRects(std::vector<Rect>&& rects);

  // The rectangles in canonical form. A region that grew at its top keeps
  // room above its first band for growing further; handing its list out as
  // a vector gives that room up.
  const std::vector<Rect>& Rects() const;
  // The same rectangles where they lie, room and all kept: for reading a
  // tall outline without moving it.
  std::span<const Rect> Bands() const { return List(); }
  size_t RectCount() const { return rects_.size() - room_; }
  bool Empty() const { return RectCount() == 0; }
  // All zero when empty. Worked out once and then kept, and moved along by
  // Offset and Unite, so that asking again costs nothing.
  Rect Box() const;
  bool Contains(int32_t x, int32_t y) const;

  // Moves every pixel; false (and unchanged) when a coordinate would leave
  // the 32-bit range.
  bool Offset(int32_t dx, int32_t dy);

  friend Region Union(const Region& a, const Region& b);
  friend Region Intersect(const Region& a, const Region& b);

  // This region becomes its union with `other`, in its own storage. Only its
  // bands that other's rows reach, with the band just above and the band
  // just below them, are worked out again; of its bands above and below
  // those, the shorter run moves. A region grown shape by shape at its top
  // or its bottom (a stack drawn performer by performer) so costs each step
  // about the size of the shape, not its own.
  void Unite(const Region& other);

  // Checks the invariants above; tests and debug builds call it.
  bool IsCanonical() const { return IsCanonical(List()); }
  static bool IsCanonical(std::span<const Rect> rects);

  friend bool operator==(const Region& a, const Region& b);

 private:
  std::span<const Rect> List() const { return {rects_.data() + room_, RectCount()}; }
  std::span<Rect> List() { return {rects_.data() + room_, RectCount()}; }
  // Puts `middle` in place of the rectangles [begin, end) of the list.
  void Splice(size_t begin, size_t end, std::span<const Rect> middle);

  // The list is rects_ from room_ on; the room before it is free. Rects()
  // gives the room up, which is why both may change in a const call.
  mutable std::vector<Rect> rects_;
  mutable size_t room_ = 0;
  // The box, once Box() has worked it out; every change of the list either
  // keeps it right or forgets it.
  mutable Rect box_{};
  mutable bool box_known_ = false;
};

}  // namespace platform
