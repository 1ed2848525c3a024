/*
 * A brute-force model of pixel areas to hold rectangle lists against, with random rectangles to
 * feed it. Rectangles enter through FromRects, which leaves the pixels as sorted (y, x) pairs
 * without duplicates; the set operations, the lookup, the box and the run building rely on that
 * order. CanonicalRects turns a set back into rectangles. IsBandedForm judges only how a list is
 * arranged and CoversExactly only which pixels it covers, so a list has to pass both to be the
 * canonical one.
 */
#include "tests/regions/pixel_model.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>

using platform::Rect;

// Lives in the namespace of Rect because GoogleTest finds PrintTo by argument-dependent lookup; a
// failed comparison then shows the coordinates.
void platform::PrintTo(const Rect& r, std::ostream* out) {
  *out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace region_test {

// Right and bottom are exclusive, so an empty or swapped rectangle adds no pixel. Cost grows with
// the area, which keeps this to small coordinates.
PixelSet PixelSet::FromRects(std::span<const Rect> rects) {
  PixelSet set;
  for (const Rect& r : rects) {
    for (int32_t y = r.top; y < r.bottom; ++y) {
      for (int32_t x = r.left; x < r.right; ++x) set.pixels_.push_back({y, x});
    }
  }
  // Sorting has to come first: std::unique drops only neighbouring duplicates, here the pixels
  // where rectangles overlap.
  std::sort(set.pixels_.begin(), set.pixels_.end());
  set.pixels_.erase(std::unique(set.pixels_.begin(), set.pixels_.end()), set.pixels_.end());
  return set;
}

PixelSet PixelSet::Union(const PixelSet& other) const {
  PixelSet result;
  // Merges two sorted lists in one pass, and the result comes out sorted and free of duplicates
  // again.
  std::set_union(pixels_.begin(), pixels_.end(), other.pixels_.begin(), other.pixels_.end(),
                 std::back_inserter(result.pixels_));
  return result;
}

PixelSet PixelSet::Intersect(const PixelSet& other) const {
  PixelSet result;
  std::set_intersection(pixels_.begin(), pixels_.end(), other.pixels_.begin(), other.pixels_.end(),
                        std::back_inserter(result.pixels_));
  return result;
}

PixelSet PixelSet::Moved(int32_t dx, int32_t dy) const {
  PixelSet result = *this;  // a move keeps the row-by-row order
  for (auto& [y, x] : result.pixels_) {
    y += dy;
    x += dx;
  }
  return result;
}

bool PixelSet::Contains(int32_t x, int32_t y) const {
  // The pair is (y, x), the reverse of the parameters, to match the stored order.
  return std::binary_search(pixels_.begin(), pixels_.end(), std::pair{y, x});
}

Rect PixelSet::Box() const {
  if (pixels_.empty()) return {};
  // Row order gives top and bottom from the first and last pixel, but the columns need the scan
  // below. Pixels (y, x) = (0, 5) and (1, 2) give the box (2, 0, 6, 2).
  Rect box{pixels_.front().second, pixels_.front().first, pixels_.front().second,
           pixels_.back().first + 1};
  for (const auto& [y, x] : pixels_) {
    box.left = std::min(box.left, x);
    box.right = std::max(box.right, x + 1);
  }
  return box;
}

int PixelSet::Kind() const {
  if (pixels_.empty()) return platform::NULLREGION;
  const Rect box = Box();
  const int64_t area = int64_t{box.right - box.left} * (box.bottom - box.top);
  // No pixel is stored twice and all lie in the box, so equal counts mean the box is filled
  // without a hole.
  return area == static_cast<int64_t>(pixels_.size()) ? platform::SIMPLEREGION
                                                      : platform::COMPLEXREGION;
}

// Cuts each row into maximal runs, then joins consecutive rows with equal runs into one band. Two
// rows that both hold [0, 2) and [3, 4) become (0, 0, 2, 2) and (3, 0, 4, 2).
std::vector<Rect> PixelSet::CanonicalRects() const {
  using Runs = std::vector<std::pair<int32_t, int32_t>>;  // [left, right)
  std::map<int32_t, Runs> rows;
  for (const auto& [y, x] : pixels_) {
    Runs& runs = rows[y];
    // Pixels of a row arrive with x ascending, so only the last run can grow.
    if (!runs.empty() && runs.back().second == x) {
      ++runs.back().second;
    } else {
      runs.push_back({x, x + 1});
    }
  }
  std::vector<Rect> rects;
  for (auto row = rows.begin(); row != rows.end();) {
    const int32_t top = row->first;
    int32_t bottom = top + 1;
    auto next = std::next(row);
    // A missing row ends the band even if the runs after the gap are the same.
    while (next != rows.end() && next->first == bottom && next->second == row->second) {
      ++bottom;
      ++next;
    }
    for (const auto& [left, right] : row->second) rects.push_back({left, top, right, bottom});
    row = next;
  }
  return rects;
}

::testing::AssertionResult IsBandedForm(std::span<const Rect> rects) {
  // Spans are gathered for whole bands beforehand, since two bands may be merged only if their
  // complete span lists agree.
  std::map<std::pair<int32_t, int32_t>, std::vector<std::pair<int32_t, int32_t>>> spans_of_band;
  for (const Rect& r : rects) spans_of_band[{r.top, r.bottom}].push_back({r.left, r.right});
  for (size_t i = 0; i < rects.size(); ++i) {
    const Rect& a = rects[i];
    if (a.right <= a.left || a.bottom <= a.top) {
      return ::testing::AssertionFailure() << "empty rectangle " << i << " in " << ToString(rects);
    }
    for (size_t j = i + 1; j < rects.size(); ++j) {
      const Rect& b = rects[j];
      const bool ordered = a.top < b.top || (a.top == b.top && a.left < b.left);
      if (!ordered) {
        return ::testing::AssertionFailure()
               << "rectangles " << i << " and " << j << " out of order in " << ToString(rects);
      }
      // Rectangles of one band need a real gap: (0, 0, 2, 1) and (2, 0, 4, 1) merely touch and are
      // refused, as they should be one.
      if (a.top == b.top && (a.bottom != b.bottom || b.left <= a.right)) {
        return ::testing::AssertionFailure()
               << "rectangles " << i << " and " << j << " share a top but are no band with gaps in "
               << ToString(rects);
      }
      if (a.top != b.top && a.bottom > b.top) {
        return ::testing::AssertionFailure()
               << "bands of " << i << " and " << j << " overlap in " << ToString(rects);
      }
      if (a.bottom == b.top &&
          spans_of_band[{a.top, a.bottom}] == spans_of_band[{b.top, b.bottom}]) {
        return ::testing::AssertionFailure() << "bands of " << i << " and " << j
                                             << " touch with equal spans in " << ToString(rects);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult CoversExactly(std::span<const Rect> rects, const PixelSet& model) {
  if (!(PixelSet::FromRects(rects) == model)) {
    return ::testing::AssertionFailure() << "pixels differ: got " << ToString(rects)
                                         << ", model is " << ToString(model.CanonicalRects());
  }
  // Same pixels; a larger total area means some pixel is covered twice.
  size_t area = 0;
  // (0, 0, 2, 1) and (1, 0, 3, 1) cover 3 pixels but have a total area of 4.
  for (const Rect& r : rects) area += size_t(r.right - r.left) * size_t(r.bottom - r.top);
  if (area != model.Size()) {
    return ::testing::AssertionFailure() << "rectangles overlap: " << ToString(rects);
  }
  return ::testing::AssertionSuccess();
}

std::string ToString(std::span<const Rect> rects) {
  std::ostringstream out;
  out << "{";
  for (const Rect& r : rects) {
    out << " (" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
  }
  out << " }";
  return out.str();
}

uint32_t TestSeed() {
  uint32_t seed = 20240611;
  // Text that doesn't start with a number yields seed 0.
  if (const char* text = std::getenv("REGION_TEST_SEED")) seed = std::strtoul(text, nullptr, 10);
  std::cout << "region test seed " << seed << " (set REGION_TEST_SEED to repeat another)\n";
  return seed;
}

std::vector<Rect> RandomRects(std::mt19937& rng, size_t max_count) {
  std::uniform_int_distribution<size_t> count_of(0, max_count);
  std::uniform_int_distribution<int32_t> fine(-2, 18);
  std::uniform_int_distribution<int32_t> coarse(0, 4);
  std::uniform_int_distribution<int> kind(0, 9);
  // Lattice edges are multiples of 4 from 0 to 16, so that rectangles often share edges; the
  // others fall anywhere from -2 to 18.
  const auto edge = [&](bool on_lattice) { return on_lattice ? coarse(rng) * 4 : fine(rng); };
  std::vector<Rect> rects(count_of(rng));
  for (Rect& r : rects) {
    const bool on_lattice = kind(rng) < 5;
    // Braces evaluate left to right, which fixes the order of the draws and lets a seed repeat the
    // same list.
    r = {edge(on_lattice), edge(on_lattice), edge(on_lattice), edge(on_lattice)};
    // Mostly proper rectangles; the rest stay as drawn, empty or swapped.
    if (kind(rng) < 8) {
      if (r.left > r.right) std::swap(r.left, r.right);
      if (r.top > r.bottom) std::swap(r.top, r.bottom);
    }
  }
  return rects;
}

std::vector<Rect> RandomSmallRects(std::mt19937& rng, size_t max_count) {
  std::uniform_int_distribution<size_t> count_of(0, max_count);
  std::uniform_int_distribution<int32_t> place(0, 99), size(0, 4), cell(0, 24);
  std::uniform_int_distribution<int> kind(0, 1);
  std::vector<Rect> rects(count_of(rng));
  for (Rect& r : rects) {
    if (kind(rng) == 0) {
      // A cell of a 4-pixel lattice: neighbours touch and bands repeat.
      r.left = 4 * cell(rng);
      r.top = 4 * cell(rng);
      r = {r.left, r.top, r.left + 4, r.top + 4};
    } else {
      r.left = place(rng);
      r.top = place(rng);
      // A size of 0 in either direction leaves an empty rectangle in the list.
      r = {r.left, r.top, r.left + size(rng), r.top + size(rng)};
    }
  }
  return rects;
}

}  // namespace region_test
