// The Region class against the pixel model, on seeded random input.
#include "platform/region_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include "tests/regions/pixel_model.h"
#include "tests/regions/region_blocks.h"

using platform::Rect;
using platform::Region;
using region_test::kWeight;
using region_test::PixelSet;

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Everything a region must agree on with the model, after any operation.
void ExpectMatches(const Region& region, const PixelSet& model) {
  const std::vector<Rect>& rects = region.Rects();
  EXPECT_TRUE(region_test::CoversExactly(rects, model));
  EXPECT_TRUE(region.IsCanonical()) << region_test::ToString(rects);
  EXPECT_TRUE(region_test::IsBandedForm(rects));
  // The form is unique, so the model's own row-by-row form must come out.
  EXPECT_EQ(rects, model.CanonicalRects()) << region_test::ToString(rects);
  EXPECT_EQ(platform::RegionKind(region.RectCount()), model.Kind());
  EXPECT_EQ(region.Box(), model.Box());
  EXPECT_EQ(region.Empty(), model.Empty());
  const Rect box = model.Box();
  for (int32_t y = box.top - 1; y <= box.bottom; ++y) {
    for (int32_t x = box.left - 1; x <= box.right; ++x) {
      ASSERT_EQ(region.Contains(x, y), model.Contains(x, y)) << "pixel " << x << "," << y;
    }
  }
}

// Shape 0, the stacked performer, with two rectangles in some bands.
const std::vector<Rect> kPerformer = {
    {5, 1, 7, 2},   {5, 2, 8, 3},   {3, 3, 9, 4},   {2, 4, 7, 6},   {8, 4, 10, 6},
    {2, 6, 10, 7},  {2, 7, 9, 8},   {3, 8, 8, 9},   {3, 9, 7, 10},  {2, 10, 7, 13},
    {2, 13, 6, 14}, {3, 14, 6, 15}, {2, 15, 6, 18}, {3, 18, 6, 19}, {3, 19, 7, 21},
    {2, 21, 4, 23}, {5, 21, 7, 23}, {1, 23, 4, 24}, {5, 23, 7, 24}, {1, 24, 8, 26}};

// A region united in place, checked without giving up the room it may keep
// above its first band (Rects() would): through what it answers itself, and
// through a copy.
void ExpectUnitedMatches(const Region& united, const PixelSet& model) {
  EXPECT_TRUE(united.IsCanonical());
  EXPECT_EQ(united.Box(), model.Box());
  EXPECT_EQ(platform::RegionKind(united.RectCount()), model.Kind());
  const Rect box = model.Box();
  for (int32_t y = box.top - 1; y <= box.bottom; ++y)
    for (int32_t x = box.left - 1; x <= box.right; ++x)
      ASSERT_EQ(united.Contains(x, y), model.Contains(x, y)) << "pixel " << x << "," << y;
  const Region copy = united;
  ExpectMatches(copy, model);
}

struct Sample {
  std::vector<Rect> rects;
  Region region;
  PixelSet model;
};

Sample MakeSample(std::vector<Rect> rects) {
  Sample s;
  s.region = Region::FromRects(rects);
  s.model = PixelSet::FromRects(rects);
  s.rects = std::move(rects);
  return s;
}

TEST(RegionEngine, FromRectsMatchesThePixelModel) {
  std::mt19937 rng(region_test::TestSeed());
  // Small lists, and lists long enough to be built in parts and then united.
  for (int trial = 0; trial < 3020 && !HasFailure(); ++trial) {
    const Sample s = MakeSample(trial < 3000 ? region_test::RandomRects(rng, 12)
                                             : region_test::RandomSmallRects(rng, 800));
    SCOPED_TRACE(testing::Message()
                 << "trial " << trial << " input " << region_test::ToString(s.rects));
    ExpectMatches(s.region, s.model);
    // Any order of the canonical rectangles gives the same region back.
    std::vector<Rect> shuffled = s.region.Rects();
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    EXPECT_EQ(Region::FromRects(shuffled), s.region);
  }
}

TEST(RegionEngine, UnionAndIntersectionMatchThePixelModel) {
  std::mt19937 rng(region_test::TestSeed());
  for (int trial = 0; trial < 3000 && !HasFailure(); ++trial) {
    const Sample a = MakeSample(region_test::RandomRects(rng, trial % 3 == 0 ? 1 : 10));
    const Sample b = MakeSample(region_test::RandomRects(rng, trial % 5 == 0 ? 1 : 10));
    SCOPED_TRACE(testing::Message() << "trial " << trial << " a " << region_test::ToString(a.rects)
                                    << " b " << region_test::ToString(b.rects));
    const Region united = Union(a.region, b.region);
    const Region common = Intersect(a.region, b.region);
    ExpectMatches(united, a.model.Union(b.model));
    ExpectMatches(common, a.model.Intersect(b.model));
    EXPECT_EQ(Union(b.region, a.region), united);
    EXPECT_EQ(Intersect(b.region, a.region), common);
    EXPECT_EQ(Union(a.region, a.region), a.region);
    EXPECT_EQ(Intersect(a.region, a.region), a.region);
  }
}

TEST(RegionEngine, RepeatedUnionsMatchThePixelModel) {
  // Growing one region shape by shape, as a composite window does.
  std::mt19937 rng(region_test::TestSeed());
  for (int trial = 0; trial < 200 && !HasFailure(); ++trial) {
    Region region;
    PixelSet model;
    for (int step = 0; step < 8; ++step) {
      const Sample s = MakeSample(region_test::RandomRects(rng, 6));
      region = Union(s.region, region);
      model = model.Union(s.model);
      SCOPED_TRACE(testing::Message() << "trial " << trial << " step " << step);
      ExpectMatches(region, model);
    }
  }
}

TEST(RegionEngine, UniteInPlaceMatchesThePixelModel) {
  std::mt19937 rng(region_test::TestSeed());
  for (int trial = 0; trial < 300 && !HasFailure(); ++trial) {
    Region region;
    PixelSet model;
    for (int step = 0; step < 8; ++step) {
      const Sample s = MakeSample(region_test::RandomRects(rng, step % 4 == 0 ? 1 : 6));
      SCOPED_TRACE(testing::Message() << "trial " << trial << " step " << step << " adding "
                                      << region_test::ToString(s.rects));
      const Region before = region;
      // The other way round: the small one grows by the region so far.
      Region other = s.region;
      other.Unite(before);
      region.Unite(s.region);
      model = model.Union(s.model);
      ExpectUnitedMatches(region, model);
      EXPECT_EQ(region, Union(before, s.region));
      EXPECT_EQ(other, region);
    }
    region.Unite(region);
    ExpectUnitedMatches(region, model);
  }
}

TEST(RegionEngine, UniteJoinsTheBandsAroundWhatItChanges) {
  struct Case {
    const char* what;
    std::vector<Rect> region, other;
  } cases[] = {
      {"a band below that joins the one above", {{0, 0, 4, 2}}, {{0, 2, 4, 3}}},
      {"a band above that joins the one below", {{0, 3, 4, 5}}, {{0, 1, 4, 3}}},
      {"the gap between two bands, all three joining", {{0, 0, 4, 2}, {0, 3, 4, 5}}, {{0, 2, 4, 3}}},
      {"a gap, touching neither band", {{0, 0, 4, 2}, {0, 6, 4, 8}}, {{0, 3, 4, 4}}},
      {"a gap, touching the band below only", {{0, 0, 4, 2}, {0, 6, 4, 8}}, {{0, 4, 4, 6}}},
      {"above everything, apart", {{0, 5, 4, 6}, {1, 6, 3, 9}}, {{0, 0, 2, 2}}},
      {"below everything, apart", {{0, 0, 4, 2}, {1, 2, 3, 3}}, {{2, 7, 5, 9}}},
      {"beyond both ends", {{2, 3, 4, 5}, {1, 5, 3, 6}}, {{0, 0, 1, 9}}},
      {"a band's own rows, leaving the bands apart",
       {{0, 0, 2, 2}, {0, 2, 4, 4}, {0, 4, 2, 6}},
       {{2, 2, 6, 4}}},
      {"a band's own rows, making it like its neighbours",
       {{0, 0, 4, 2}, {0, 2, 2, 4}, {0, 4, 4, 6}},
       {{2, 2, 4, 4}}},
      {"inside a band: nothing changes", {{0, 0, 9, 9}, {0, 9, 3, 12}}, {{1, 1, 3, 3}}},
      {"one rectangle over everything", kWeight, {{0, 0, 20, 20}}},
      {"one rectangle over everything's rows only", kWeight, {{3, 0, 4, 20}}},
      {"into one rectangle holding it", {{0, 0, 20, 20}}, kWeight},
      {"into nothing", {}, kWeight},
      {"nothing", kWeight, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Sample a = MakeSample(c.region);
    const Sample b = MakeSample(c.other);
    Region united = a.region;
    united.Unite(b.region);
    ExpectUnitedMatches(united, a.model.Union(b.model));
  }
}

TEST(RegionEngine, StacksGrownInPlaceMatchThePixelModel) {
  // A stack window's outline, performer by performer: each shape 23 rows
  // from the one before, 3 rows into it, a little to and fro, growing at the
  // top (the game's order), at the bottom, or from the middle outwards, so
  // that the rows above and the rows below in turn are the fewer to move.
  struct Case {
    const char* what;
    int32_t (*row)(int step);
  } cases[] = {
      {"upwards", [](int step) { return -23 * step; }},
      {"downwards", [](int step) { return 23 * step; }},
      {"outwards from the middle", [](int step) { return (step % 2 ? -23 : 23) * ((step + 1) / 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Region stack, united;
    PixelSet model;
    for (int step = 0; step < 60 && !HasFailure(); ++step) {
      SCOPED_TRACE(testing::Message() << "performer " << step);
      Region performer = Region::FromRects(kPerformer);
      ASSERT_TRUE(performer.Offset(-(step % 3), c.row(step)));
      stack.Unite(performer);
      united = Union(united, performer);
      model = model.Union(PixelSet::FromRects(performer.Rects()));
      EXPECT_TRUE(stack.IsCanonical());
      EXPECT_EQ(stack, united);
      if (step % 8 == 7) ExpectUnitedMatches(stack, model);
    }
    // What a grown region does with the room it keeps: moved, combined,
    // compared, it is the region its rectangles say.
    const Region flat = Region::FromRects(Region(stack).Rects());
    EXPECT_EQ(stack, flat);
    const Region band(Rect{0, -400, 6, 400});
    ExpectMatches(Union(stack, band), model.Union(PixelSet::FromRects(band.Rects())));
    ExpectMatches(Intersect(band, stack), model.Intersect(PixelSet::FromRects(band.Rects())));
    ASSERT_TRUE(stack.Offset(5, -7));
    model = model.Moved(5, -7);
    ExpectUnitedMatches(stack, model);
    // Its list handed out, it has given up the room and grows on all the same.
    EXPECT_EQ(stack.Rects(), model.CanonicalRects());
    stack.Unite(Region(Rect{0, -2000, 3, -1990}));
    ExpectUnitedMatches(stack, model.Union(PixelSet::FromRects(std::vector<Rect>{{0, -2000, 3, -1990}})));
  }
}

TEST(RegionEngine, RunsOfBandsAboveTheOtherOperandMatchThePixelModel) {
  // The band walk takes every band of one operand that ends above the other
  // operand's next band in one step: copied as a block by a union, passed by
  // an intersection. Only the first band of such a run can join the band
  // written above it, and the band written after a run must still be able to
  // join the run's last one.
  std::vector<Rect> long_run;  // 40 one-row bands, two kinds taking turns
  for (int32_t row = 0; row < 80; row += 2) {
    long_run.push_back(row % 4 == 0 ? Rect{0, row, 3, row + 1} : Rect{1, row, 5, row + 1});
  }
  struct Case {
    const char* what;
    std::vector<Rect> a, b;
  } cases[] = {
      {"the run's first band joins the band above it",
       {{0, 0, 4, 4}, {0, 5, 2, 6}, {3, 7, 5, 8}, {0, 9, 2, 10}},
       {{0, 0, 4, 2}, {0, 20, 4, 22}}},
      {"the band after a run joins the run's last one",
       {{0, 0, 2, 2}, {0, 2, 5, 4}, {7, 6, 9, 8}},
       {{0, 4, 5, 6}}},
      {"runs of both operands taking turns",
       {{0, 0, 3, 1}, {1, 2, 4, 3}, {0, 4, 3, 5}, {0, 20, 9, 21}, {0, 22, 2, 23}},
       {{0, 8, 3, 9}, {2, 10, 5, 11}, {1, 20, 3, 23}, {0, 30, 4, 31}}},
      {"a long run cut by a band in its middle and one below it",
       long_run,
       {{0, 41, 9, 43}, {2, 90, 4, 91}}},
      {"a long run ending where the other operand starts",
       long_run,
       {{0, 79, 3, 80}, {0, 80, 3, 84}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Sample a = MakeSample(c.a);
    const Sample b = MakeSample(c.b);
    ExpectMatches(Union(a.region, b.region), a.model.Union(b.model));
    ExpectMatches(Union(b.region, a.region), a.model.Union(b.model));
    ExpectMatches(Intersect(a.region, b.region), a.model.Intersect(b.model));
    ExpectMatches(Intersect(b.region, a.region), a.model.Intersect(b.model));
  }
}

TEST(RegionEngine, OffsetMovesEveryPixel) {
  std::mt19937 rng(region_test::TestSeed());
  std::uniform_int_distribution<int32_t> shift(-20, 20);
  for (int trial = 0; trial < 1000 && !HasFailure(); ++trial) {
    Sample s = MakeSample(region_test::RandomRects(rng, 10));
    const int32_t dx = shift(rng), dy = shift(rng);
    SCOPED_TRACE(testing::Message() << "trial " << trial << " by " << dx << "," << dy);
    ASSERT_TRUE(s.region.Offset(dx, dy));
    ExpectMatches(s.region, s.model.Moved(dx, dy));
  }
}

TEST(RegionEngine, OffsetRefusesToLeaveTheCoordinateRange) {
  const Rect box{-10, -20, 30, 40};
  struct Case {
    int32_t dx, dy;
    bool moves;
  } cases[] = {
      {kMax - 30, 0, true}, {kMax - 29, 0, false}, {kMin + 10, 0, true}, {kMin + 9, 0, false},
      {0, kMax - 40, true}, {0, kMax - 39, false}, {0, kMin + 20, true}, {0, kMin + 19, false},
      {kMax, kMax, false},  {kMin, kMin, false},   {-5, 7, true},
  };
  for (const Case& c : cases) {
    Region region(box);
    EXPECT_EQ(region.Offset(c.dx, c.dy), c.moves) << c.dx << "," << c.dy;
    const Rect expected =
        c.moves ? Rect{box.left + c.dx, box.top + c.dy, box.right + c.dx, box.bottom + c.dy} : box;
    EXPECT_EQ(region.Box(), expected) << c.dx << "," << c.dy;
  }
  // An empty region has no pixel that could leave the range.
  Region empty;
  EXPECT_TRUE(empty.Offset(kMax, kMin));
  EXPECT_TRUE(empty.Empty());
}

// A region keeps its box once asked for it; every change must move the box
// kept along or forget it. Each step asks for the box first or not, changes
// the region one way, and compares the box with the model's.
TEST(RegionEngine, TheBoxKeptFollowsEveryChange) {
  std::mt19937 rng(region_test::TestSeed());
  std::uniform_int_distribution<int32_t> shift(-20, 20);
  for (int trial = 0; trial < 300 && !HasFailure(); ++trial) {
    Sample s = MakeSample(region_test::RandomRects(rng, 6));
    Region region = s.region;
    PixelSet model = s.model;
    for (int step = 0; step < 12 && !HasFailure(); ++step) {
      if (rng() % 2 != 0) region.Box();
      const Sample other = MakeSample(region_test::RandomRects(rng, rng() % 2 != 0 ? 1 : 6));
      if (rng() % 2 != 0) other.region.Box();
      const unsigned change = rng() % 7;
      SCOPED_TRACE(testing::Message() << "trial " << trial << " step " << step << " change "
                                      << change << " with " << region_test::ToString(other.rects));
      switch (change) {
        case 0: {
          const int32_t dx = shift(rng), dy = shift(rng);
          ASSERT_TRUE(region.Offset(dx, dy));
          model = model.Moved(dx, dy);
          break;
        }
        case 1:
          region.Unite(other.region);
          model = model.Union(other.model);
          break;
        case 2: {
          // One rectangle over all of it: the region becomes that rectangle.
          const Rect box = model.Box();
          const Rect over{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1};
          region.Unite(Region(over));
          model = model.Union(PixelSet::FromRects(std::vector<Rect>{over}));
          break;
        }
        case 3:
          region = Union(region, other.region);
          model = model.Union(other.model);
          break;
        case 4:
          region = Intersect(region, other.region);
          model = model.Intersect(other.model);
          break;
        case 5:
          region.Rects();  // gives up the room above, not the pixels
          break;
        default: {
          // The other one grown by this one, then taken over.
          Region grown = other.region;
          grown.Unite(region);
          region = grown;
          model = model.Union(other.model);
          break;
        }
      }
      EXPECT_EQ(region.Box(), model.Box());
      if (model.Empty()) break;
    }
  }
}

TEST(RegionEngine, IsCanonicalChecksEveryInvariant) {
  struct Case {
    const char* what;
    std::vector<Rect> rects;
    bool canonical;
  } cases[] = {
      {"nothing", {}, true},
      {"one rectangle", {{0, 0, 4, 4}}, true},
      {"the weight", kWeight, true},
      {"no width", {{0, 0, 0, 4}}, false},
      {"no height", {{0, 3, 4, 3}}, false},
      {"edges swapped", {{4, 0, 0, 4}}, false},
      {"no width, second in its band", {{0, 0, 2, 2}, {3, 0, 3, 2}}, false},
      {"edges swapped, second in its band", {{0, 0, 2, 2}, {5, 0, 3, 2}}, false},
      {"no width, first of a later band", {{0, 0, 2, 2}, {3, 3, 3, 4}}, false},
      {"one band, two bottoms", {{0, 0, 2, 2}, {3, 0, 5, 3}}, false},
      {"touching in a band", {{0, 0, 2, 2}, {2, 0, 4, 2}}, false},
      {"overlapping in a band", {{0, 0, 3, 2}, {2, 0, 4, 2}}, false},
      {"band out of order", {{3, 0, 5, 2}, {0, 0, 2, 2}}, false},
      {"bands overlap", {{0, 0, 2, 2}, {4, 1, 6, 3}}, false},
      {"bands out of order", {{0, 4, 2, 6}, {0, 0, 2, 2}}, false},
      {"equal bands touch", {{0, 0, 2, 2}, {0, 2, 2, 4}}, false},
      {"equal bands touch, more below", {{0, 0, 2, 2}, {0, 2, 2, 4}, {5, 6, 7, 8}}, false},
      {"equal bands touch below another", {{0, 0, 1, 1}, {0, 1, 2, 2}, {0, 2, 2, 3}}, false},
      {"equal two-span bands touch",
       {{0, 0, 1, 1}, {2, 0, 3, 1}, {0, 1, 1, 2}, {2, 1, 3, 2}},
       false},
      {"equal bands with a gap", {{0, 0, 2, 2}, {0, 3, 2, 4}}, true},
      {"touching bands differ", {{0, 0, 2, 2}, {0, 2, 3, 4}}, true},
      {"touching bands differ in count", {{0, 0, 1, 1}, {2, 0, 3, 1}, {0, 1, 1, 2}}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(Region::IsCanonical(c.rects), c.canonical) << c.what;
}

TEST(RegionEngine, CatalogueShapesComeBackAsStored) {
  for (const std::vector<Rect>* shape : {&kWeight, &kPerformer}) {
    EXPECT_EQ(Region::FromRects(*shape).Rects(), *shape);
    std::vector<Rect> reversed(shape->rbegin(), shape->rend());
    EXPECT_EQ(Region::FromRects(reversed).Rects(), *shape);
  }
  EXPECT_EQ(Region::FromRects(kWeight).Box(), (Rect{1, 1, 13, 15}));
}

TEST(RegionEngine, ContainingAndSingleRectangleOperands) {
  const Region weight = Region::FromRects(kWeight);
  const Region cover(Rect{0, 0, 20, 20});
  EXPECT_EQ(Union(cover, weight), cover);
  EXPECT_EQ(Union(weight, cover), cover);
  EXPECT_EQ(Intersect(cover, weight), weight);
  EXPECT_EQ(Intersect(weight, cover), weight);
  // Two rectangles: the common part, or nothing when they only touch.
  EXPECT_EQ(Intersect(Region(Rect{0, 0, 5, 5}), Region(Rect{3, 2, 9, 9})).Rects(),
            (std::vector<Rect>{{3, 2, 5, 5}}));
  EXPECT_TRUE(Intersect(Region(Rect{0, 0, 5, 5}), Region(Rect{5, 0, 9, 5})).Empty());
  EXPECT_EQ(Union(Region(Rect{0, 0, 5, 5}), Region(Rect{5, 0, 9, 5})).Rects(),
            (std::vector<Rect>{{0, 0, 9, 5}}));
  EXPECT_EQ(Union(Region(), weight), weight);
  EXPECT_TRUE(Intersect(weight, Region()).Empty());
}

TEST(RegionEngine, RegressionContainsLooksInsideTheWholeBand) {
  // Fault: the end of the band holding a row was searched for by the band's
  // top, which found the band's own first rectangle, so no pixel of any
  // region was ever inside.
  const Region weight = Region::FromRects(kWeight);
  struct Case {
    int32_t x, y;
    bool inside;
  } cases[] = {
      {6, 1, true},   {7, 1, true},    {8, 1, false}, {5, 2, true},   {8, 3, true},
      {7, 3, false},  {9, 3, false},   {1, 13, true}, {12, 13, true}, {1, 14, false},
      {12, 14, true}, {13, 14, false}, {6, 0, false}, {6, 15, false},
  };
  for (const Case& c : cases) EXPECT_EQ(weight.Contains(c.x, c.y), c.inside) << c.x << "," << c.y;
}

}  // namespace
