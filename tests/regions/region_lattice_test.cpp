// The Region class on coordinates anywhere in the 32-bit range, and on
// regions of many bands. The pixel model cannot hold such regions, so each
// case lives on a lattice: a few sorted coordinates per axis, any of them
// from INT32_MIN to INT32_MAX. A rectangle between lattice lines is a
// rectangle between their indices on a small grid, and the banded form only
// depends on how coordinates compare, so the model works on the indices and
// its answer is mapped back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "platform/region_engine.h"
#include "tests/regions/pixel_model.h"

using platform::Rect;
using platform::Region;
using region_test::PixelSet;

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

struct Lattice {
  std::vector<int32_t> xs, ys;  // sorted, distinct

  Rect ToCoordinates(const Rect& index) const {
    return {xs[index.left], ys[index.top], xs[index.right], ys[index.bottom]};
  }
  std::vector<Rect> ToCoordinates(const std::vector<Rect>& indices) const {
    std::vector<Rect> out;
    for (const Rect& r : indices) out.push_back(ToCoordinates(r));
    return out;
  }
};

// `count` distinct values from [low, high], always with both ends.
std::vector<int32_t> Values(std::mt19937& rng, int64_t low, int64_t high, size_t count) {
  std::uniform_int_distribution<int64_t> pick(low, high);
  std::set<int64_t> values = {low, high};
  while (values.size() < count) values.insert(pick(rng));
  return std::vector<int32_t>(values.begin(), values.end());
}

// The lattices of the cases: consecutive coordinates at either end of the
// range, coordinates spread over all of it, and many rows for many bands.
std::vector<Lattice> Lattices(std::mt19937& rng) {
  std::vector<int32_t> top_end, bottom_end;
  for (int32_t i = 0; i < 18; ++i) {
    top_end.push_back(kMax - 17 + i);
    bottom_end.push_back(kMin + i);
  }
  return {
      {top_end, top_end},
      {bottom_end, bottom_end},
      {bottom_end, top_end},
      {Values(rng, kMin, kMax, 12), Values(rng, kMin, kMax, 12)},
      {Values(rng, kMin, kMax, 10), Values(rng, kMin, kMax, 400)},
      {Values(rng, -3, 8, 12), Values(rng, kMax - 2000, kMax, 600)},
  };
}

// Random rectangles by lattice index; with many rows most are a few rows
// high, so that the region has as many bands. Some are empty or swapped.
std::vector<Rect> RandomIndexRects(std::mt19937& rng, const Lattice& lattice, size_t max_count) {
  const int32_t columns = static_cast<int32_t>(lattice.xs.size()) - 1;
  const int32_t rows = static_cast<int32_t>(lattice.ys.size()) - 1;
  std::uniform_int_distribution<size_t> count_of(0, max_count);
  std::uniform_int_distribution<int32_t> column(0, columns), row(0, rows), tall(0, 3);
  std::uniform_int_distribution<int> kind(0, 9);
  std::vector<Rect> rects(count_of(rng));
  for (Rect& r : rects) {
    r.left = column(rng);
    r.right = column(rng);
    r.top = row(rng);
    r.bottom = rows > 30 ? std::min(rows, r.top + tall(rng)) : row(rng);
    if (kind(rng) < 8) {
      if (r.left > r.right) std::swap(r.left, r.right);
      if (r.top > r.bottom) std::swap(r.top, r.bottom);
    }
  }
  return rects;
}

// Everything a region on the lattice must agree on with the model of its
// indices.
void ExpectMatches(const Region& region, const PixelSet& model, const Lattice& lattice) {
  EXPECT_EQ(region.Rects(), lattice.ToCoordinates(model.CanonicalRects()))
      << region_test::ToString(region.Rects());
  EXPECT_TRUE(region.IsCanonical());
  EXPECT_EQ(platform::RegionKind(region.RectCount()), model.Kind());
  EXPECT_EQ(region.Empty(), model.Empty());
  if (!model.Empty()) {
    EXPECT_EQ(region.Box(), lattice.ToCoordinates(model.Box()));
  } else {
    EXPECT_EQ(region.Box(), (Rect{}));
  }
  // A lattice point is the first pixel of its cell, the one before it the
  // last pixel of the cell before.
  for (size_t j = 0; j + 1 < lattice.ys.size(); ++j) {
    for (size_t i = 0; i + 1 < lattice.xs.size(); ++i) {
      const bool inside = model.Contains(static_cast<int32_t>(i), static_cast<int32_t>(j));
      ASSERT_EQ(region.Contains(lattice.xs[i], lattice.ys[j]), inside) << "cell " << i << "," << j;
      ASSERT_EQ(region.Contains(lattice.xs[i + 1] - 1, lattice.ys[j + 1] - 1), inside)
          << "cell " << i << "," << j;
    }
  }
}

struct Sample {
  std::vector<Rect> indices;
  Region region;
  PixelSet model;
};

Sample MakeSample(std::vector<Rect> indices, const Lattice& lattice) {
  Sample s;
  s.region = Region::FromRects(lattice.ToCoordinates(indices));
  s.model = PixelSet::FromRects(indices);
  s.indices = std::move(indices);
  return s;
}

TEST(RegionLattice, BuildingUnitingAndIntersectingAnywhereInTheRange) {
  std::mt19937 rng(region_test::TestSeed());
  const std::vector<Lattice> lattices = Lattices(rng);
  for (size_t l = 0; l < lattices.size() && !HasFailure(); ++l) {
    const Lattice& lattice = lattices[l];
    const bool many_rows = lattice.ys.size() > 30;
    const size_t count = many_rows ? 150 : 12;
    for (int trial = 0; trial < (many_rows ? 60 : 300) && !HasFailure(); ++trial) {
      const Sample a = MakeSample(RandomIndexRects(rng, lattice, count), lattice);
      const Sample b = MakeSample(RandomIndexRects(rng, lattice, count), lattice);
      SCOPED_TRACE(testing::Message() << "lattice " << l << " trial " << trial << " a (indices) "
                                      << region_test::ToString(a.indices) << " b (indices) "
                                      << region_test::ToString(b.indices));
      ExpectMatches(a.region, a.model, lattice);
      ExpectMatches(Union(a.region, b.region), a.model.Union(b.model), lattice);
      ExpectMatches(Intersect(a.region, b.region), a.model.Intersect(b.model), lattice);
    }
  }
}

TEST(RegionLattice, GrowingARegionOfManyBandsShapeByShape) {
  std::mt19937 rng(region_test::TestSeed());
  const Lattice lattice = Lattices(rng)[4];
  for (int trial = 0; trial < 20 && !HasFailure(); ++trial) {
    Region region;
    PixelSet model;
    for (int step = 0; step < 12; ++step) {
      const Sample s = MakeSample(RandomIndexRects(rng, lattice, 40), lattice);
      region = Union(s.region, region);
      model = model.Union(s.model);
      SCOPED_TRACE(testing::Message() << "trial " << trial << " step " << step);
      ExpectMatches(region, model, lattice);
    }
  }
}

TEST(RegionLattice, OffsetUpToTheEdgesOfTheRange) {
  std::mt19937 rng(region_test::TestSeed());
  const Lattice lattice{Values(rng, -1000, 1000, 12), Values(rng, -1000, 1000, 12)};
  const int32_t last = static_cast<int32_t>(lattice.xs.size()) - 1;
  for (int trial = 0; trial < 300 && !HasFailure(); ++trial) {
    // The lattice's corner cells belong to every region: its box is the
    // lattice's, so every lattice line stays in the range where the box does.
    std::vector<Rect> indices = RandomIndexRects(rng, lattice, 10);
    indices.push_back({0, 0, 1, 1});
    indices.push_back({last - 1, last - 1, last, last});
    const Sample s = MakeSample(indices, lattice);
    SCOPED_TRACE(testing::Message() << "trial " << trial << " (indices) "
                                    << region_test::ToString(s.indices));
    const Rect box = s.region.Box();
    ASSERT_EQ(box, (Rect{lattice.xs.front(), lattice.ys.front(), lattice.xs.back(), lattice.ys.back()}));
    // As far as each side can go: the right and bottom edges (exclusive)
    // may reach INT32_MAX, the left and top edges INT32_MIN; one further is
    // refused and leaves the region as it was.
    const int32_t to_right = kMax - box.right, to_bottom = kMax - box.bottom;
    const int32_t to_left = kMin - box.left, to_top = kMin - box.top;
    struct Move {
      int32_t dx, dy;
    } moves[] = {{to_right, to_bottom}, {to_left, to_top}, {to_right, to_top}, {to_left, to_bottom}};
    for (const Move& m : moves) {
      Lattice moved = lattice;
      for (int32_t& x : moved.xs) x = static_cast<int32_t>(int64_t{x} + m.dx);
      for (int32_t& y : moved.ys) y = static_cast<int32_t>(int64_t{y} + m.dy);
      Region region = s.region;
      ASSERT_TRUE(region.Offset(m.dx, m.dy)) << m.dx << "," << m.dy;
      ExpectMatches(region, s.model, moved);
      Region further = region;
      const int32_t out_x = m.dx > 0 ? 1 : -1, out_y = m.dy > 0 ? 1 : -1;
      EXPECT_FALSE(further.Offset(out_x, 0));
      EXPECT_FALSE(further.Offset(0, out_y));
      EXPECT_EQ(further, region);
    }
  }
}

}  // namespace
