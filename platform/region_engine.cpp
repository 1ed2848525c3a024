#include "platform/region_engine.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <limits>

namespace platform {
namespace {

// One past the last rectangle of the band that starts at `begin`. Tops never
// decrease along the list, so when the rectangle eight on still has the
// band's top, so have all before it: wide bands are crossed eight at a time.
size_t BandEnd(std::span<const Rect> rects, size_t begin) {
  if (begin == rects.size()) return begin;
  const int32_t top = rects[begin].top;
  size_t end = begin + 1;
  while (end + 8 <= rects.size() && rects[end + 7].top == top) end += 8;
  while (end < rects.size() && rects[end].top == top) ++end;
  return end;
}

bool SameSpans(std::span<const Rect> a, std::span<const Rect> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Rect& x, const Rect& y) {
    return x.left == y.left && x.right == y.right;
  });
}

// Writes rectangles band by band in canonical form, so no operation has to
// tidy up afterwards: spans handed to a band in left order are joined when
// they touch or overlap, and a finished band that repeats the spans of the
// band right above it is folded into that band.
class BandWriter {
 public:
  // Room for about as many rectangles as expected, rounded up to a power of
  // two: a region grown step by step then asks for the same few sizes again
  // and again, and the allocator hands back a block that an earlier result
  // freed instead of fresh pages from the system for every step.
  explicit BandWriter(size_t expected_rects) { out_.reserve(std::bit_ceil(expected_rects)); }

  void StartBand(int32_t top, int32_t bottom) {
    top_ = top;
    bottom_ = bottom;
    band_start_ = out_.size();
  }

  // A span that lies apart from the band's last one, right of it.
  void Push(int32_t left, int32_t right) { out_.push_back({left, top_, right, bottom_}); }

  void AddSpan(int32_t left, int32_t right) {
    if (out_.size() > band_start_ && left <= out_.back().right) {
      out_.back().right = std::max(out_.back().right, right);
    } else {
      out_.push_back({left, top_, right, bottom_});
    }
  }

  void FinishBand() {
    const size_t count = out_.size() - band_start_;
    if (count == 0) return;
    if (band_start_ > 0 && out_[band_start_ - 1].bottom == top_ &&
        band_start_ - previous_start_ == count &&
        SameSpans(std::span(out_).subspan(previous_start_, count),
                  std::span(out_).subspan(band_start_, count))) {
      for (size_t i = previous_start_; i < band_start_; ++i) out_[i].bottom = bottom_;
      out_.resize(band_start_);
      return;
    }
    previous_start_ = band_start_;
  }

  // The rectangles of one source band, cut to [top, bottom).
  void CopyBand(std::span<const Rect> band, int32_t top, int32_t bottom) {
    StartBand(top, bottom);
    for (const Rect& r : band) out_.push_back({r.left, top, r.right, bottom});
    FinishBand();
  }

  // The bands that follow, in a canonical list, the band just written from
  // it: they are canonical among themselves and differ from that band, so
  // they go in unchecked.
  void AppendBands(std::span<const Rect> bands) {
    if (bands.empty()) return;
    out_.insert(out_.end(), bands.data(), bands.data() + bands.size());  // one block copy
    band_start_ = out_.size();
    while (band_start_ > 0 && out_[band_start_ - 1].top == out_.back().top) --band_start_;
    previous_start_ = band_start_;
  }

  std::vector<Rect> Take() { return std::move(out_); }

 private:
  std::vector<Rect> out_;
  size_t previous_start_ = 0;  // first rectangle of the last finished band
  size_t band_start_ = 0;
  int32_t top_ = 0, bottom_ = 0;
};

enum class Operation { kUnion, kIntersect };

// The spans of two bands in left order, joined where they touch or overlap.
// The span being built stays in registers; it goes out once a gap follows.
void UniteSpans(std::span<const Rect> a, std::span<const Rect> b, BandWriter& out) {
  const Rect *p = a.data(), *p_end = p + a.size();
  const Rect *q = b.data(), *q_end = q + b.size();
  const Rect* first = p->left < q->left ? p++ : q++;
  int32_t left = first->left, right = first->right;
  const auto add = [&](const Rect* next) {
    if (next->left <= right) {
      if (right < next->right) right = next->right;
    } else {
      out.Push(left, right);
      left = next->left;
      right = next->right;
    }
  };
  while (p != p_end && q != q_end) {
    if (p->left < q->left) {
      add(p++);
    } else {
      add(q++);
    }
  }
  for (; p != p_end; ++p) add(p);
  for (; q != q_end; ++q) add(q);
  out.Push(left, right);
}

// Spans of one band lie apart, so their common parts do too: nothing to join.
void IntersectSpans(std::span<const Rect> a, std::span<const Rect> b, BandWriter& out) {
  const Rect *p = a.data(), *p_end = p + a.size();
  const Rect *q = b.data(), *q_end = q + b.size();
  do {
    const int32_t left = std::max(p->left, q->left);
    const int32_t right = std::min(p->right, q->right);
    if (left < right) out.Push(left, right);
    if (p->right == right) ++p;
    if (q->right == right) ++q;
  } while (p != p_end && q != q_end);
}

// The first rectangle at or after `from` whose band reaches below row y: the
// bands in between end by y. Bottoms never decrease along a canonical list,
// so doubling steps and then halving find it in steps as few as the run of
// bands is long, without touching the rectangles in between.
size_t FirstBelow(std::span<const Rect> rects, size_t from, int32_t y) {
  size_t above = from, step = 1;  // [from, above) end by y
  while (above + step <= rects.size() && rects[above + step - 1].bottom <= y) {
    above += step;
    step *= 2;
  }
  const auto end = rects.begin() + static_cast<ptrdiff_t>(std::min(above + step, rects.size()));
  return static_cast<size_t>(
      std::partition_point(rects.begin() + static_cast<ptrdiff_t>(above), end,
                           [y](const Rect& r) { return r.bottom <= y; }) -
      rects.begin());
}

// The first of the rectangles [lo, hi) for which `before` is false, where it
// is true for all before that one and false for all after: found by steps
// doubling from lo or from hi, then halving, so that a point near that end
// costs steps as few as its distance from it.
template <typename Before>
size_t PartitionPoint(std::span<const Rect> rects, size_t lo, size_t hi, bool from_lo,
                      Before before) {
  size_t step = 1;
  if (from_lo) {
    while (lo + step <= hi && before(rects[lo + step - 1])) {
      lo += step;
      step *= 2;
    }
    hi = std::min(hi, lo + step - 1);
  } else {
    while (hi >= lo + step && !before(rects[hi - step])) {
      hi -= step;
      step *= 2;
    }
    lo = hi >= lo + step ? hi - step + 1 : lo;
  }
  return static_cast<size_t>(std::partition_point(rects.begin() + static_cast<ptrdiff_t>(lo),
                                                  rects.begin() + static_cast<ptrdiff_t>(hi), before) -
                             rects.begin());
}

// One operand's place in the band walk: its current band, [begin, end).
struct Cursor {
  explicit Cursor(std::span<const Rect> list) : rects(list), end(BandEnd(list, 0)) {}
  bool Done() const { return begin == rects.size(); }
  std::span<const Rect> Band() const { return rects.subspan(begin, end - begin); }
  int32_t Top() const { return rects[begin].top; }
  int32_t Bottom() const { return rects[begin].bottom; }
  void MoveTo(size_t band) {
    begin = band;
    end = BandEnd(rects, band);
  }

  std::span<const Rect> rects;
  size_t begin = 0, end;
};

// The band walk behind union and intersection. Both operands are non-empty
// and canonical. The walk keeps a scan line y: everything above it is done.
// Each step takes the next stretch of rows in which the set of bands present
// (a's, b's or both) does not change, writes it, and moves y to its bottom.
// Where one operand's bands lie wholly above the other's next band, they are
// all one step: a union takes them over in one block copy, an intersection
// passes them.
std::vector<Rect> Combine(std::span<const Rect> a_rects, std::span<const Rect> b_rects,
                          Operation op) {
  const bool unite = op == Operation::kUnion;
  // A common part rarely has more rectangles than the smaller operand.
  BandWriter out(unite ? a_rects.size() + b_rects.size()
                       : std::min(a_rects.size(), b_rects.size()));
  Cursor a(a_rects), b(b_rects);
  int32_t y = std::min(a.Top(), b.Top());

  while (!a.Done() && !b.Done()) {
    const int32_t a_top = std::max(y, a.Top());
    const int32_t b_top = std::max(y, b.Top());
    if (a_top != b_top) {
      Cursor& upper = a_top < b_top ? a : b;
      const int32_t upper_top = std::min(a_top, b_top);
      const int32_t lower_top = std::max(a_top, b_top);
      if (upper.Bottom() > lower_top) {
        // The upper band reaches down into the other's: its part above.
        if (unite) out.CopyBand(upper.Band(), upper_top, lower_top);
        y = lower_top;
        continue;
      }
      const size_t run_end = FirstBelow(upper.rects, upper.end, lower_top);
      if (unite) {
        // Only the first band may have been cut by the walk or join the
        // band written above it.
        out.CopyBand(upper.Band(), upper_top, upper.Bottom());
        out.AppendBands(upper.rects.subspan(upper.end, run_end - upper.end));
      }
      y = upper.rects[run_end - 1].bottom;
      upper.MoveTo(run_end);
      continue;
    }
    const int32_t a_bottom = a.Bottom(), b_bottom = b.Bottom();
    y = std::min(a_bottom, b_bottom);
    out.StartBand(a_top, y);
    if (unite) {
      UniteSpans(a.Band(), b.Band(), out);
    } else {
      IntersectSpans(a.Band(), b.Band(), out);
    }
    out.FinishBand();
    if (a_bottom == y) a.MoveTo(a.end);
    if (b_bottom == y) b.MoveTo(b.end);
  }

  if (unite) {
    // At most one operand has bands left; they lie below everything written.
    for (const Cursor* rest : {&a, &b}) {
      if (rest->Done()) continue;
      out.CopyBand(rest->Band(), std::max(y, rest->Top()), rest->Bottom());
      out.AppendBands(rest->rects.subspan(rest->end));
    }
  }
  std::vector<Rect> result = out.Take();
  assert(Region::IsCanonical(result));
  return result;
}

// Rectangles sorted by top; not too many, so that the number of active
// rectangles at any row stays small. The rows are cut into bands at every
// top and bottom edge, and each band is the union of the rectangles that
// cover it.
std::vector<Rect> SweepSorted(std::span<const Rect> sorted) {
  const auto by_left = [](const Rect& x, const Rect& y) { return x.left < y.left; };
  BandWriter out(sorted.size());
  std::vector<Rect> active;  // covering the current band, ordered by left
  size_t next = 0;           // the first rectangle not yet active
  int32_t top = 0;
  while (next < sorted.size() || !active.empty()) {
    if (active.empty()) top = sorted[next].top;  // across a gap between rows
    std::erase_if(active, [top](const Rect& r) { return r.bottom <= top; });
    for (; next < sorted.size() && sorted[next].top == top; ++next) {
      active.insert(std::upper_bound(active.begin(), active.end(), sorted[next], by_left),
                    sorted[next]);
    }
    if (active.empty()) continue;
    // The band ends where the next rectangle starts or an active one ends.
    int32_t bottom = next < sorted.size() ? sorted[next].top : active.front().bottom;
    for (const Rect& r : active) bottom = std::min(bottom, r.bottom);
    out.StartBand(top, bottom);
    for (const Rect& r : active) out.AddSpan(r.left, r.right);
    out.FinishBand();
    top = bottom;
  }
  return out.Take();
}

// Halves of a list sorted by top lie mostly one above the other, so their
// union is close to a concatenation; splitting keeps every sweep small.
std::vector<Rect> BuildSorted(std::span<const Rect> sorted) {
  constexpr size_t kSweepLimit = 256;
  if (sorted.size() <= kSweepLimit) return SweepSorted(sorted);
  const size_t half = sorted.size() / 2;
  return Combine(BuildSorted(sorted.first(half)), BuildSorted(sorted.subspan(half)),
                 Operation::kUnion);
}

bool FitsInt32(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

}  // namespace

Region::Region(const Rect& r) {
  if (!IsEmptyRect(r)) {
    rects_.push_back(r);
    box_ = r;
  }
  box_known_ = true;
}

Region Region::FromRects(std::span<const Rect> rects) {
  return FromRects(std::vector<Rect>(rects.begin(), rects.end()));
}

Region Region::FromRects(std::vector<Rect>&& rects) {
  Region region;
  region.rects_ = std::move(rects);
  // Shape data is stored canonical already (which leaves out empty
  // rectangles); take it as it is.
  if (IsCanonical(region.rects_)) return region;
  std::erase_if(region.rects_, IsEmptyRect);
  // By top only: the sweep orders each band's rectangles itself.
  std::sort(region.rects_.begin(), region.rects_.end(),
            [](const Rect& x, const Rect& y) { return x.top < y.top; });
  region.rects_ = BuildSorted(region.rects_);
  assert(region.IsCanonical());
  return region;
}

const std::vector<Rect>& Region::Rects() const {
  if (room_ > 0) {
    rects_.erase(rects_.begin(), rects_.begin() + static_cast<ptrdiff_t>(room_));
    room_ = 0;
  }
  return rects_;
}

Rect Region::Box() const {
  if (box_known_) return box_;
  const std::span<const Rect> list = List();
  Rect box{};
  if (!list.empty()) {
    box = {list.front().left, list.front().top, list.front().right, list.back().bottom};
    for (const Rect& r : list) {
      box.left = std::min(box.left, r.left);
      box.right = std::max(box.right, r.right);
    }
  }
  box_ = box;
  box_known_ = true;
  return box;
}

bool Region::Contains(int32_t x, int32_t y) const {
  // Bottoms never decrease along the list, so the band holding row y starts
  // at the first rectangle whose bottom lies below y.
  const std::span<const Rect> list = List();
  const auto row_below = [](int32_t row, const Rect& r) { return row < r.bottom; };
  const auto band = std::upper_bound(list.begin(), list.end(), y, row_below);
  if (band == list.end() || band->top > y) return false;
  const auto band_end = std::upper_bound(band, list.end(), band->bottom, row_below);
  const auto span = std::upper_bound(
      band, band_end, x, [](int32_t column, const Rect& r) { return column < r.right; });
  return span != band_end && span->left <= x;
}

bool Region::Offset(int32_t dx, int32_t dy) {
  if (Empty()) return true;
  const Rect box = Box();
  if (!FitsInt32(int64_t{box.left} + dx) || !FitsInt32(int64_t{box.right} + dx) ||
      !FitsInt32(int64_t{box.top} + dy) || !FitsInt32(int64_t{box.bottom} + dy)) {
    return false;
  }
  for (Rect& r : List()) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
  box_ = {box.left + dx, box.top + dy, box.right + dx, box.bottom + dy};
  return true;
}

Region Union(const Region& a, const Region& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  const std::span<const Rect> p = a.List(), q = b.List();
  if (p.size() == 1 && Encloses(p.front(), b.Box())) return a;
  if (q.size() == 1 && Encloses(q.front(), a.Box())) return b;
  Region result;
  result.rects_ = Combine(p, q, Operation::kUnion);
  return result;
}

Region Intersect(const Region& a, const Region& b) {
  if (a.Empty() || b.Empty()) return Region();
  const std::span<const Rect> p = a.List(), q = b.List();
  if (p.size() == 1 && Encloses(p.front(), b.Box())) return b;
  if (q.size() == 1 && Encloses(q.front(), a.Box())) return a;
  if (p.size() == 1 && q.size() == 1) {
    const Rect& x = p.front();
    const Rect& y = q.front();
    return Region(Rect{std::max(x.left, y.left), std::max(x.top, y.top), std::min(x.right, y.right),
                       std::min(x.bottom, y.bottom)});
  }
  Region result;
  result.rects_ = Combine(p, q, Operation::kIntersect);
  return result;
}

void Region::Unite(const Region& other) {
  if (&other == this || other.Empty()) return;
  const std::span<const Rect> add = other.List();
  const std::span<const Rect> list = List();
  // The other one taken whole: when this one is empty, or when it is one
  // rectangle over all of this one (looked at row-wise first, so that a tall
  // region is not scanned for its box at every step).
  if (list.empty() ||
      (add.size() == 1 && add.front().top <= list.front().top &&
       add.front().bottom >= list.back().bottom && Encloses(add.front(), Box()))) {
    rects_.assign(add.begin(), add.end());
    room_ = 0;
    box_ = other.box_;
    box_known_ = other.box_known_;
    return;
  }
  if (list.size() == 1 && Encloses(list.front(), other.Box())) return;
  // A union's box is the box of both boxes.
  if (box_known_) {
    const Rect b = other.Box();
    box_ = {std::min(box_.left, b.left), std::min(box_.top, b.top), std::max(box_.right, b.right),
            std::max(box_.bottom, b.bottom)};
  }

  // The bands that the other's rows reach, widened by one band up and one
  // down (when there are such): those lie wholly above or below it and come
  // out of the union unchanged, so the union of this stretch with the other
  // joins the bands before and after it exactly as they were joined before.
  // Looked for from the end of the list nearer to the other's rows.
  const int32_t top = add.front().top, bottom = add.back().bottom;
  const bool near_top =
      int64_t{top} - list.front().top <= int64_t{list.back().bottom} - bottom;
  size_t begin = PartitionPoint(list, 0, list.size(), near_top,
                                [top](const Rect& r) { return r.bottom <= top; });
  if (begin > 0) {
    const int32_t band_top = list[begin - 1].top;
    begin = PartitionPoint(list, 0, begin, false,
                           [band_top](const Rect& r) { return r.top < band_top; });
  }
  size_t end = PartitionPoint(list, begin, list.size(), near_top,
                              [bottom](const Rect& r) { return r.top < bottom; });
  end = BandEnd(list, end);
  Splice(begin, end, Combine(list.subspan(begin, end - begin), add, Operation::kUnion));
  assert(IsCanonical());
}

void Region::Splice(size_t begin, size_t end, std::span<const Rect> middle) {
  const size_t count = RectCount(), removed = end - begin, added = middle.size();
  if (begin > count - end) {
    // The bands below are fewer: they move, as the end of a vector does.
    const auto at = rects_.begin() + static_cast<ptrdiff_t>(room_ + begin);
    if (added > removed) {
      rects_.insert(at + static_cast<ptrdiff_t>(removed), added - removed, Rect{});
    } else {
      rects_.erase(at + static_cast<ptrdiff_t>(added), at + static_cast<ptrdiff_t>(removed));
    }
    std::copy(middle.begin(), middle.end(), rects_.begin() + static_cast<ptrdiff_t>(room_ + begin));
    return;
  }
  // The bands above move, into the room when the list grows.
  if (added > removed + room_) {
    // Room again for as many rectangles as the list holds, so that growing
    // at the top costs each step only what it adds.
    const std::span<const Rect> list = List();
    const size_t room = count;
    std::vector<Rect> grown(room + count - removed + added);
    auto out = std::copy(list.begin(), list.begin() + static_cast<ptrdiff_t>(begin),
                         grown.begin() + static_cast<ptrdiff_t>(room));
    out = std::copy(middle.begin(), middle.end(), out);
    std::copy(list.begin() + static_cast<ptrdiff_t>(end), list.end(), out);
    rects_ = std::move(grown);
    room_ = room;
    return;
  }
  const size_t room = room_ + removed - added;
  Rect* const base = rects_.data();
  if (room < room_) {
    std::copy(base + room_, base + room_ + begin, base + room);
  } else {
    std::copy_backward(base + room_, base + room_ + begin, base + room + begin);
  }
  std::copy(middle.begin(), middle.end(), base + room + begin);
  room_ = room;
}

bool operator==(const Region& a, const Region& b) { return std::ranges::equal(a.List(), b.List()); }

bool Region::IsCanonical(std::span<const Rect> rects) {
  // Band by band: [band, next) the one read now, [above, band) the one above.
  const Rect* const end = rects.data() + rects.size();
  const Rect* above = nullptr;
  for (const Rect* band = rects.data(); band != end;) {
    if (IsEmptyRect(*band)) return false;
    const Rect* next = band + 1;
    for (; next != end && next->top == band->top; ++next) {
      if (next->bottom != band->bottom || next->left <= next[-1].right || next->right <= next->left)
        return false;
    }
    if (above != nullptr) {
      // Wholly below the band above, and not the same spans right under it.
      if (band->top < above->bottom) return false;
      if (band->top == above->bottom && next - band == band - above &&
          SameSpans(std::span(above, band), std::span(band, next)))
        return false;
    }
    above = band;
    band = next;
  }
  return true;
}

}  // namespace platform
