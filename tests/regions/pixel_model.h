// A brute-force stand-in for a region: the plain set of its pixels. The region
// tests do every operation on both and compare, pixel by pixel and rectangle
// by rectangle.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/regions.h"

namespace platform {
// Readable rectangles in test failures.
void PrintTo(const Rect& r, std::ostream* out);
}  // namespace platform

namespace region_test {

class PixelSet {
 public:
  PixelSet() = default;
  static PixelSet FromRects(std::span<const platform::Rect> rects);

  PixelSet Union(const PixelSet& other) const;
  PixelSet Intersect(const PixelSet& other) const;
  PixelSet Moved(int32_t dx, int32_t dy) const;

  bool Contains(int32_t x, int32_t y) const;
  bool Empty() const { return pixels_.empty(); }
  size_t Size() const { return pixels_.size(); }
  platform::Rect Box() const;  // all zero when empty
  int Kind() const;            // NULLREGION, SIMPLEREGION or COMPLEXREGION

  // The canonical banded form worked out row by row from the pixels: the runs
  // of each row, with equal runs of neighbouring rows stacked into one band.
  std::vector<platform::Rect> CanonicalRects() const;

  friend bool operator==(const PixelSet&, const PixelSet&) = default;

 private:
  std::vector<std::pair<int32_t, int32_t>> pixels_;  // (y, x), sorted: row by row
};

// Checks the banded form pair by pair, without the engine's band walk: every
// rectangle non-empty; ordered by top, then left; rectangles of one band share
// top and bottom and leave a gap between them; different bands do not overlap;
// bands that touch vertically differ in their spans.
::testing::AssertionResult IsBandedForm(std::span<const platform::Rect> rects);

// The rectangles' pixels equal the model's and no pixel is covered twice.
::testing::AssertionResult CoversExactly(std::span<const platform::Rect> rects,
                                         const PixelSet& model);

std::string ToString(std::span<const platform::Rect> rects);

// The seed of the random cases: REGION_TEST_SEED when set, else a fixed one.
// Printed, so a failing run can be repeated.
uint32_t TestSeed();

// Random rectangles in and around a 16 x 16 grid, edges often on a coarse
// lattice so that touching rectangles and equal neighbouring bands are
// common; some are empty or have their edges swapped.
std::vector<platform::Rect> RandomRects(std::mt19937& rng, size_t max_count);

// Many small rectangles spread over a 100 x 100 area, so that most of them
// still count in the union: long lists in which each rectangle matters.
std::vector<platform::Rect> RandomSmallRects(std::mt19937& rng, size_t max_count);

}  // namespace region_test
