// The handle calls: region blocks, combining through handles, brushes and the
// object table behind them.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/region_engine.h"
#include "platform/regions.h"
#include "tests/regions/pixel_model.h"
#include "tests/regions/region_blocks.h"

using namespace platform;
using region_test::Block;
using region_test::Bytes;
using region_test::Header;
using region_test::kWeight;
using region_test::PixelSet;

namespace {

// Builds the block for the rectangles and hands over its exact byte count, so the size is right by
// construction. The caller owns the handle and must pass it to DeleteObject, since the tests
// compare live counts.
HRGN FromBlock(const std::vector<Rect>& rects) {
  const std::vector<int32_t> block = Block(rects);
  return ExtCreateRegion(nullptr, Bytes(block), block.data());
}

// Compares the region with the model in two ways: the stored rectangles must cover the model's
// pixels and be in canonical, banded form, and GetRgnBox must report the model's kind and bound.
// Coverage alone would let through a region with the right pixels split into the wrong rectangles.
void ExpectHolds(HRGN region, const PixelSet& model) {
  const std::vector<Rect> rects = GetRegionRects(region);
  EXPECT_TRUE(region_test::CoversExactly(rects, model));
  EXPECT_TRUE(Region::IsCanonical(rects)) << region_test::ToString(rects);
  EXPECT_TRUE(region_test::IsBandedForm(rects));
  // Starts with values that differ from the all-zero box of an empty region, so a call that
  // returns the kind without writing the box is noticed.
  Rect box{-1, -1, -1, -1};
  EXPECT_EQ(GetRgnBox(region, &box), model.Kind());
  EXPECT_EQ(box, model.Box());
}

TEST(RegionHandles, ExtCreateRegionRejectsInvalidBlocks) {
  // Counts are compared with the value at the start rather than with zero, so the test does not
  // depend on an empty table.
  const size_t live = LiveRegionCount();
  const std::vector<int32_t> good = Block(kWeight);
  // The header takes 32 bytes and the eight rectangles 16 each, so this is 32 + 8 * 16 = 160. The
  // cases below that pass 159 or 144 fall short of what a count of 8 needs.
  const uint32_t full = Bytes(good);
  struct Case {
    const char* what;
    Header header;
    // The size given to the call, separate from the data_size written in the header. With a count
    // of 0 no rectangle is needed, so 31 bytes fail purely because the header does not fit.
    uint32_t bytes;
  } cases[] = {
      {"header size 0", {.size = 0, .count = 8, .data_size = 128}, full},
      {"header size 31", {.size = 31, .count = 8, .data_size = 128}, full},
      {"header size 33", {.size = 33, .count = 8, .data_size = 128}, full},
      {"header size 64", {.size = 64, .count = 8, .data_size = 128}, full},
      {"type 0", {.type = 0, .count = 8, .data_size = 128}, full},
      {"type 2", {.type = 2, .count = 8, .data_size = 128}, full},
      {"one byte short", {.count = 8, .data_size = 128}, full - 1},
      {"one rectangle short", {.count = 8, .data_size = 128}, full - 16},
      {"header only", {.count = 8, .data_size = 128}, 32},
      {"shorter than a header", {.count = 0, .data_size = 0}, 31},
      {"negative count", {.count = -1, .data_size = 128}, full},
      {"count far beyond the block",
       {.count = std::numeric_limits<int32_t>::max(), .data_size = 128},
       full},
  };
  // The largest count also tests the size arithmetic: 2147483647 * 16 wraps to 4294967280 in 32
  // bits, and adding the 32 header bytes wraps again to 16, which would seem to fit in 160. The
  // needed size must therefore not be computed with 32-bit wrapping.
  for (const Case& c : cases) {
    const std::vector<int32_t> block = Block(kWeight, c.header);
    EXPECT_EQ(ExtCreateRegion(nullptr, c.bytes, block.data()), 0u) << c.what;
  }
  // An all-zero slot (shape 9): handed over as its own sizes say (0 bytes),
  // or whole.
  const std::vector<int32_t> zeros(100, 0);
  EXPECT_EQ(ExtCreateRegion(nullptr, 0, zeros.data()), 0u);
  EXPECT_EQ(ExtCreateRegion(nullptr, Bytes(zeros), zeros.data()), 0u);
  // The byte count is a plausible one here, so the null pointer itself has to be the reason for
  // refusal.
  EXPECT_EQ(ExtCreateRegion(nullptr, full, nullptr), 0u);
  // Only the identity transform is supported.
  const auto transformed = [](float XFORM::*field, float value) {
    // A default XFORM is the identity, so each case differs from an accepted transform in the one
    // field that is set. Checking just the scale or just the offsets would miss some of them.
    XFORM x;
    x.*field = value;
    return x;
  };
  for (const XFORM& x : {transformed(&XFORM::eM11, 2), transformed(&XFORM::eM12, 1),
                         transformed(&XFORM::eM21, 1), transformed(&XFORM::eM22, -1),
                         transformed(&XFORM::eDx, 3), transformed(&XFORM::eDy, 0.5f)}) {
    EXPECT_EQ(ExtCreateRegion(&x, full, good.data()), 0u);
  }
  // A refused block must not leave an object behind, even when it is refused after part of it has
  // been read.
  EXPECT_EQ(LiveRegionCount(), live);
}

TEST(RegionHandles, ExtCreateRegionAcceptsValidBlocks) {
  const std::vector<int32_t> weight = Block(kWeight);
  const XFORM identity;
  struct Case {
    const char* what;
    const XFORM* xform;
    uint32_t bytes;
  } cases[] = {
      {"no transform", nullptr, Bytes(weight)},
      {"identity", &identity, Bytes(weight)},
      {"more bytes than needed", nullptr, Bytes(weight) + 100},
  };
  for (const Case& c : cases) {
    // Padding to 100 elements gives 400 bytes of storage, so the case that claims 160 + 100 = 260
    // bytes still describes memory that exists.
    std::vector<int32_t> padded = weight;
    padded.resize(100, 0);  // a table slot is longer than its block
    const HRGN region = ExtCreateRegion(c.xform, c.bytes, padded.data());
    ASSERT_NE(region, 0u) << c.what;
    EXPECT_EQ(GetRegionRects(region), kWeight) << c.what;
    EXPECT_TRUE(DeleteObject(region));
  }

  // The header's byte count of the rectangles is a hint that Windows does
  // not read: any value, even a negative one, gives the region. (The engine
  // refused a negative one, unlike GDI; the region cases for Windows found it.)
  for (const int32_t hint : {0, -16, 5}) {
    const std::vector<int32_t> block = Block(kWeight, {.count = 8, .data_size = hint});
    const HRGN region = ExtCreateRegion(nullptr, Bytes(block), block.data());
    EXPECT_EQ(GetRegionRects(region), kWeight) << "byte count " << hint;
    EXPECT_TRUE(DeleteObject(region));
  }

  // A block at an odd address.
  std::vector<unsigned char> unaligned(Bytes(weight) + 1);
  // The buffer has one spare byte, so the block can start at offset 1, where an int32_t is not
  // aligned. The fields have to be read in a way that does not assume alignment.
  std::memcpy(unaligned.data() + 1, weight.data(), Bytes(weight));
  const HRGN odd = ExtCreateRegion(nullptr, Bytes(weight), unaligned.data() + 1);
  EXPECT_EQ(GetRegionRects(odd), kWeight);

  // No rectangles: a valid, empty region.
  const std::vector<int32_t> none = Block({});
  const HRGN empty = ExtCreateRegion(nullptr, Bytes(none), none.data());
  ASSERT_NE(empty, 0u);
  // Filled with other values first, because an empty region must still overwrite the box with
  // zeros.
  Rect box{1, 2, 3, 4};
  EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
  EXPECT_EQ(box, Rect{});

  // Rectangles in any order, overlapping, some empty: their union, and the
  // stored bound is not trusted.
  const std::vector<Rect> messy = {{5, 5, 9, 9}, {0, 0, 6, 6}, {3, 3, 3, 8}, {9, 0, 2, 4}};
  const std::vector<int32_t> block = Block(messy, {.count = 4, .data_size = 64, .bound = {}});
  const HRGN united = ExtCreateRegion(nullptr, Bytes(block), block.data());
  // The model is built from the same untidy list, so the engine must drop, sort and merge to reach
  // the same pixels in banded form.
  ExpectHolds(united, PixelSet::FromRects(messy));
  for (HRGN r : {odd, empty, united}) EXPECT_TRUE(DeleteObject(r));
}

// The same blocks are made into regions again and again (each shape at every
// performer), so what a block made before may be reused: each region must
// still be a region of its own, made from what the block holds now.
TEST(RegionHandles, BlocksMadeAgainGiveRegionsOfTheirOwn) {
  const size_t live = LiveRegionCount();
  std::vector<int32_t> block = Block(kWeight);
  const HRGN first = ExtCreateRegion(nullptr, Bytes(block), block.data());
  const HRGN second = ExtCreateRegion(nullptr, Bytes(block), block.data());
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  // Equal contents may share work inside the engine but never a handle, or deleting one region
  // would take the other away.
  EXPECT_NE(first, second);
  // Moving, growing and deleting one leaves the other and the next alone.
  EXPECT_EQ(OffsetRgn(first, 5, 7), COMPLEXREGION);
  const HRGN wide = CreateRectRgn(-50, 0, 50, 3);
  // The second region is both source and destination, so it grows in place. If it shared storage
  // with a kept copy, the third region made below would contain the wide strip too.
  EXPECT_EQ(CombineRgn(second, second, wide, RGN_OR), COMPLEXREGION);
  ExpectHolds(first, PixelSet::FromRects(kWeight).Moved(5, 7));
  EXPECT_TRUE(DeleteObject(second));
  const HRGN third = ExtCreateRegion(nullptr, Bytes(block), block.data());
  ExpectHolds(third, PixelSet::FromRects(kWeight));

  // The block changed in place after it was made: the new contents count,
  // one rectangle changed, the count changed, or the order changed.
  block[region_test::kFirstRectElement + 2] = 40;  // the first rectangle's right edge
  std::vector<Rect> changed = kWeight;
  changed[0].right = 40;
  // The address, byte count and rectangle count are the same as before and one edge went from 8 to
  // 40. Reuse decided by anything less than the contents would return the old shape.
  const HRGN wider = ExtCreateRegion(nullptr, Bytes(block), block.data());
  ExpectHolds(wider, PixelSet::FromRects(changed));
  const std::vector<Rect> fewer(kWeight.begin(), kWeight.end() - 1);
  block = Block(kWeight);
  // The byte count passed stays at 160 while seven rectangles need 32 + 7 * 16 = 144. The last 16
  // bytes are still in the block but must not be counted in the region.
  block[2] = static_cast<int32_t>(fewer.size());  // nCount: the last rectangle left out
  const HRGN shorter = ExtCreateRegion(nullptr, Bytes(block), block.data());
  ExpectHolds(shorter, PixelSet::FromRects(fewer));
  std::vector<Rect> reversed(kWeight.rbegin(), kWeight.rend());
  const std::vector<int32_t> out_of_order = Block(reversed);
  // The second pass repeats an unsorted block, so a region reused from the first pass must be in
  // sorted, canonical form as well.
  for (int i = 0; i < 2; ++i) {
    const HRGN sorted = ExtCreateRegion(nullptr, Bytes(out_of_order), out_of_order.data());
    ExpectHolds(sorted, PixelSet::FromRects(kWeight));
    EXPECT_TRUE(DeleteObject(sorted));
  }

  // More different blocks than are kept, made twice round: each gives its own.
  std::vector<std::vector<Rect>> shapes;
  // The left edge i of the first rectangle makes each shape different. For i = 5 the shape is {5,
  // 0, 7, 1} and {0, 1, 8, 4}, as 2 + 5 % 3 is 4.
  for (int32_t i = 0; i < 40; ++i) shapes.push_back({{i, 0, i + 2, 1}, {0, 1, 3 + i, 2 + i % 3}});
  // By the second round a shape may have been pushed out by later ones, so it has to come out
  // right whether it is reused or built again.
  for (int round = 0; round < 2; ++round) {
    for (const std::vector<Rect>& shape : shapes) {
      const HRGN made = FromBlock(shape);
      ExpectHolds(made, PixelSet::FromRects(shape));
      EXPECT_TRUE(DeleteObject(made));
    }
  }
  for (HRGN r : {first, third, wider, shorter, wide}) EXPECT_TRUE(DeleteObject(r));
  EXPECT_EQ(LiveRegionCount(), live) << "what is kept for reuse is no live region";
}

// The shape covers rows 1 to 14, with its bottom edge at 15. Moved down by 12 it starts at row 13
// and shares two rows with the original, by 13 it shares row 14, and by 14 it starts at 15 and
// merely touches, which is no overlap because bottom edges are exclusive.
TEST(RegionHandles, WeightOverlapsItselfMovedDown) {
  struct Case {
    int32_t down;
    int kind;
    std::vector<Rect> common;
  } cases[] = {
      {12, COMPLEXREGION, {{6, 13, 8, 14}, {5, 14, 6, 15}, {8, 14, 9, 15}}},
      {13, SIMPLEREGION, {{6, 14, 8, 15}}},
      {14, NULLREGION, {}},
  };
  const size_t live = LiveRegionCount();
  for (const Case& c : cases) {
    const HRGN a = FromBlock(kWeight);
    const HRGN b = FromBlock(kWeight);
    EXPECT_EQ(OffsetRgn(b, 0, c.down), COMPLEXREGION);
    // The destination is also the first source, so the result must not be written over rectangles
    // that are still being read.
    EXPECT_EQ(CombineRgn(a, a, b, RGN_AND), c.kind) << "moved down " << c.down;
    EXPECT_EQ(GetRegionRects(a), c.common) << "moved down " << c.down;
    EXPECT_TRUE(DeleteObject(a));
    EXPECT_TRUE(DeleteObject(b));
  }
  EXPECT_EQ(LiveRegionCount(), live);
}

// Runs random calls on four regions and repeats each on a pixel model, then compares the two. A
// source damaged by a call is not checked at that step but shows up once a later step uses it.
TEST(RegionHandles, RandomOperationsMatchThePixelModel) {
  std::mt19937 rng(region_test::TestSeed());
  const size_t live = LiveRegionCount();
  constexpr int kPool = 4;
  HRGN handles[kPool];
  PixelSet models[kPool];
  // Overwrites the slot without deleting what was there, so a live handle must be deleted first,
  // as the last action below does.
  const auto remake = [&](int i) {
    const std::vector<Rect> rects = region_test::RandomRects(rng, 10);
    handles[i] = FromBlock(rects);
    models[i] = PixelSet::FromRects(rects);
  };
  for (int i = 0; i < kPool; ++i) remake(i);

  std::uniform_int_distribution<int> pick(0, kPool - 1), action(0, 9), shift(-4, 4);
  // Stops at the first failure, since region and model differ from then on and further steps would
  // just repeat the error.
  for (int step = 0; step < 3000 && !HasFailure(); ++step) {
    const int dest = pick(rng);
    SCOPED_TRACE(testing::Message() << "step " << step << " dest " << dest);
    // Of ten equally likely values, 0 to 5 combine (even for OR, odd for AND), 6 and 7 move, 8
    // renews the handle, and 9 deletes the region and makes a new one.
    const int what = action(rng);
    if (what < 6) {
      // Sources picked freely: dest is often one of them, or both are one.
      const int a = pick(rng), b = pick(rng);
      const bool unite = what % 2 == 0;
      const int kind = CombineRgn(handles[dest], handles[a], handles[b], unite ? RGN_OR : RGN_AND);
      // The model's result is worked out from the old sources before it is assigned, so it stays
      // right when dest is also a or b.
      models[dest] = unite ? models[a].Union(models[b]) : models[a].Intersect(models[b]);
      EXPECT_EQ(kind, models[dest].Kind()) << (unite ? "OR " : "AND ") << a << " " << b;
    } else if (what < 8) {
      const int32_t dx = shift(rng), dy = shift(rng);
      EXPECT_EQ(OffsetRgn(handles[dest], dx, dy), models[dest].Moved(dx, dy).Kind());
      models[dest] = models[dest].Moved(dx, dy);
    } else if (what == 8) {
      // The region goes on under a new handle, the old one reaches nothing.
      const HRGN renewed = RenewRgnHandle(handles[dest]);
      ASSERT_NE(renewed, 0u);
      // This has to be checked before the next line replaces the old handle in the pool.
      EXPECT_EQ(detail::RegionFromHandle(handles[dest]), nullptr);
      handles[dest] = renewed;
    } else {
      EXPECT_TRUE(DeleteObject(handles[dest]));
      remake(dest);
    }
    ExpectHolds(handles[dest], models[dest]);
  }
  for (HRGN h : handles) EXPECT_TRUE(DeleteObject(h));
  EXPECT_EQ(LiveRegionCount(), live);
}

TEST(RegionHandles, FailedCallsLeaveRegionsUnchanged) {
  const HRGN dest = FromBlock(kWeight);
  const HRGN other = CreateRectRgn(0, 0, 4, 4);
  const HRGN gone = CreateRectRgn(0, 0, 1, 1);
  ASSERT_TRUE(DeleteObject(gone));
  LOGBRUSH solid;
  const HBRUSH brush = CreateBrushIndirect(&solid);

  // Windows defines 3, 4 and 5 as RGN_XOR, RGN_DIFF and RGN_COPY. They are refused here like any
  // unknown mode, so a caller must not count on them.
  for (const int mode : {0, 3, 4, 5, -1}) {
    EXPECT_EQ(CombineRgn(dest, dest, other, mode), ERROR) << "mode " << mode;
  }
  // Region and brush handles share one integer type, so the compiler accepts a brush here and the
  // object table has to tell the kinds apart at run time. The other values are null, a deleted
  // region and a number that was never issued.
  for (const HRGN bad : {HRGN{0}, gone, brush, HRGN{0xFFFFFFFF}}) {
    EXPECT_EQ(CombineRgn(dest, bad, other, RGN_OR), ERROR) << bad;
    EXPECT_EQ(CombineRgn(dest, other, bad, RGN_AND), ERROR) << bad;
    EXPECT_EQ(CombineRgn(bad, dest, other, RGN_OR), ERROR) << bad;
    EXPECT_EQ(OffsetRgn(bad, 1, 1), ERROR) << bad;
    Rect box{1, 2, 3, 4};
    EXPECT_EQ(GetRgnBox(bad, &box), ERROR) << bad;
    // On failure the caller's box keeps its old values instead of being cleared.
    EXPECT_EQ(box, (Rect{1, 2, 3, 4})) << bad;
    EXPECT_TRUE(GetRegionRects(bad).empty()) << bad;
    EXPECT_EQ(detail::RegionFromHandle(bad), nullptr) << bad;
  }
  EXPECT_EQ(GetRgnBox(dest, nullptr), ERROR);
  // A move out of the 32-bit range.
  EXPECT_EQ(OffsetRgn(dest, std::numeric_limits<int32_t>::max(), 0), ERROR);
  // The shape's bottom edge is 15, so this move would put it at 15 + 2147483633 = 2147483648, one
  // past the largest int32_t. It pins the exact limit, where the move above overshoots by more.
  EXPECT_EQ(OffsetRgn(dest, 0, std::numeric_limits<int32_t>::max() - 14), ERROR);
  // Checked after all the failing calls together, so a move that shifted some rectangles before it
  // noticed the overflow would be caught.
  EXPECT_EQ(GetRegionRects(dest), kWeight);
  for (HGDIOBJ h : {dest, other, brush}) EXPECT_TRUE(DeleteObject(h));
}

// Each axis is ordered by itself: {5, 2, 1, 6} has just left and right swapped and gives {1, 2, 5,
// 6}. With zero width or height the region is empty and its box is all zeros, not the edges passed
// in.
TEST(RegionHandles, CreateRectRgnOrdersItsEdges) {
  struct Case {
    int32_t left, top, right, bottom;
    int kind;
    Rect box;
  } cases[] = {
      {0, 0, 0, 0, NULLREGION, {}},
      {1, 2, 5, 6, SIMPLEREGION, {1, 2, 5, 6}},
      {5, 6, 1, 2, SIMPLEREGION, {1, 2, 5, 6}},
      {5, 2, 1, 6, SIMPLEREGION, {1, 2, 5, 6}},
      {1, 2, 5, 2, NULLREGION, {}},
      {-7, -3, -9, 4, SIMPLEREGION, {-9, -3, -7, 4}},
  };
  for (const Case& c : cases) {
    const HRGN region = CreateRectRgn(c.left, c.top, c.right, c.bottom);
    ASSERT_NE(region, 0u);
    Rect box{9, 9, 9, 9};
    EXPECT_EQ(GetRgnBox(region, &box), c.kind);
    EXPECT_EQ(box, c.box);
    EXPECT_TRUE(DeleteObject(region));
  }
}

TEST(RegionHandles, NothingLeaksAndDeletingTwiceIsHarmless) {
  const size_t regions = LiveRegionCount(), brushes = LiveBrushCount();
  LOGBRUSH red{.lbStyle = BS_SOLID, .lbColor = 0x0000FF};
  const HRGN a = FromBlock(kWeight);
  const HRGN b = CreateRectRgn(0, 0, 0, 0);
  const HBRUSH brush = CreateBrushIndirect(&red);
  EXPECT_EQ(LiveRegionCount(), regions + 2);
  EXPECT_EQ(LiveBrushCount(), brushes + 1);
  // Combining replaces the contents of the existing destination and makes no new object, which the
  // unchanged count below confirms.
  EXPECT_EQ(CombineRgn(b, a, b, RGN_OR), COMPLEXREGION);
  EXPECT_EQ(LiveRegionCount(), regions + 2);

  for (HGDIOBJ h : {a, b, brush}) EXPECT_TRUE(DeleteObject(h));
  EXPECT_EQ(LiveRegionCount(), regions);
  EXPECT_EQ(LiveBrushCount(), brushes);
  // A second delete must report failure and leave the counts alone, otherwise they would drop
  // below the true number of objects.
  for (HGDIOBJ h : {a, b, brush}) EXPECT_FALSE(DeleteObject(h));
  EXPECT_FALSE(DeleteObject(0));
  EXPECT_EQ(LiveRegionCount(), regions);
  EXPECT_EQ(LiveBrushCount(), brushes);
}

TEST(RegionHandles, HandlesSurviveSignedDecimalTextAndAreNotReusedSoon) {
  // One caller keeps a handle as the decimal text of a signed 32-bit number.
  std::unordered_set<HRGN> issued;
  HRGN kept = CreateRectRgn(0, 0, 1, 1);
  // This handle is never put in the issued set, so the check at the top of the loop is what shows
  // that later regions do not answer to it.
  const HRGN first = kept;  // deleted at once; its slot serves others later
  // This is about three times the 65536 objects the table can hold, so slots must be reused many
  // times over while the handle values still stay distinct.
  for (int i = 0; i < 200000; ++i) {
    if (i > 0) {
      ASSERT_EQ(detail::RegionFromHandle(first), nullptr) << "a stale handle reached a new region";
    }
    // Made while the kept region is still alive, so two regions exist at once and the new one
    // cannot take the slot of the one about to be deleted.
    const HRGN next = CreateRectRgn(0, 0, 2, 2);
    ASSERT_NE(next, 0u);
    ASSERT_TRUE(issued.insert(next).second) << "handle " << next << " handed out twice";
    const std::string text = std::to_string(static_cast<int32_t>(next));
    ASSERT_EQ(static_cast<HRGN>(std::stol(text)), next) << text;
    // A positive value means the top bit is never set in these handles, so the text carries no
    // minus sign and cannot be confused with zero, the failure value.
    ASSERT_GT(std::stol(text), 0) << text;
    ASSERT_TRUE(DeleteObject(kept));
    // The deleted handle reaches nothing, even though its slot is free.
    ASSERT_EQ(detail::RegionFromHandle(kept), nullptr);
    kept = next;
  }
  EXPECT_TRUE(DeleteObject(kept));
}

TEST(RegionHandles, FullTableRefusesNewObjectsUntilOneIsDeleted) {
  const size_t live = LiveRegionCount();
  std::vector<HRGN> handles;
  // Fills the table until creation returns 0, which marks a full table and ends the loop.
  for (HRGN h = CreateRectRgn(0, 0, 1, 1); h != 0; h = CreateRectRgn(0, 0, 1, 1)) {
    handles.push_back(h);
  }
  // Regions and brushes draw on the same 65536 places, so the sum is checked, and a table filled
  // with regions refuses a brush as well.
  EXPECT_EQ(LiveRegionCount() + LiveBrushCount(), 65536u);
  LOGBRUSH solid;
  EXPECT_EQ(CreateBrushIndirect(&solid), 0u);
  EXPECT_EQ(detail::NewRegionHandle(Region()), 0u);
  // Freeing a single place must be enough for the next creation to succeed.
  ASSERT_TRUE(DeleteObject(handles.back()));
  handles.back() = CreateRectRgn(0, 0, 3, 3);
  EXPECT_NE(handles.back(), 0u);
  for (HRGN h : handles) ASSERT_TRUE(DeleteObject(h));
  EXPECT_EQ(LiveRegionCount(), live);
}

TEST(RegionHandles, ARenewedHandleTakesTheRegionAndTheOldOneGoes) {
  const size_t live = LiveRegionCount();
  HRGN old = CreateRectRgn(2, 3, 10, 8);
  HRGN other = CreateRectRgn(20, 3, 30, 5);
  ASSERT_EQ(CombineRgn(old, old, other, RGN_OR), COMPLEXREGION);
  // Saved before the renewal, because the old handle can no longer be asked afterwards.
  const std::vector<Rect> held = GetRegionRects(old);
  HRGN renewed = RenewRgnHandle(old);
  ASSERT_NE(renewed, 0u);
  EXPECT_NE(renewed, old);
  EXPECT_EQ(GetRegionRects(renewed), held);
  EXPECT_EQ(detail::RegionFromHandle(old), nullptr) << "the old handle reaches nothing";
  // The region lives on under the new handle, so deleting the old one must fail and must not
  // destroy it.
  EXPECT_FALSE(DeleteObject(old));
  EXPECT_EQ(RenewRgnHandle(old), 0u) << "an unknown handle";
  EXPECT_EQ(RenewRgnHandle(0), 0u);
  EXPECT_EQ(GetRegionRects(other), (std::vector<Rect>{{20, 3, 30, 5}})) << "the other source is untouched";
  EXPECT_TRUE(DeleteObject(renewed));
  EXPECT_TRUE(DeleteObject(other));
  EXPECT_EQ(LiveRegionCount(), live);
}

TEST(RegionHandles, ARegionKeepsItsHandleWhenNoneIsFree) {
  HRGN kept = CreateRectRgn(0, 0, 4, 4);
  std::vector<HRGN> handles;
  for (HRGN h = CreateRectRgn(0, 0, 1, 1); h != 0; h = CreateRectRgn(0, 0, 1, 1)) handles.push_back(h);
  // Renewal needs a free place for the new handle while the old one still holds its own. When
  // there is none it returns 0 and the region stays reachable under its old handle, so a caller
  // must keep that handle on failure.
  EXPECT_EQ(RenewRgnHandle(kept), 0u);
  EXPECT_EQ(GetRegionRects(kept), (std::vector<Rect>{{0, 0, 4, 4}}));
  for (HRGN h : handles) ASSERT_TRUE(DeleteObject(h));
  EXPECT_TRUE(DeleteObject(kept));
}

TEST(RegionHandles, BrushesKeepTheirColour) {
  LOGBRUSH teal{.lbStyle = BS_SOLID, .lbColor = 0x808000};
  const HBRUSH brush = CreateBrushIndirect(&teal);
  ASSERT_NE(brush, 0u);
  COLORREF colour = 0;
  EXPECT_TRUE(GetBrushColor(brush, &colour));
  EXPECT_EQ(colour, 0x808000u);
  EXPECT_EQ(detail::RegionFromHandle(brush), nullptr);

  // Styles other than BS_SOLID are refused rather than turned into a solid brush of some colour.
  LOGBRUSH hollow{.lbStyle = 1}, hatched{.lbStyle = 2, .lbHatch = 3};
  EXPECT_EQ(CreateBrushIndirect(&hollow), 0u);
  EXPECT_EQ(CreateBrushIndirect(&hatched), 0u);
  EXPECT_EQ(CreateBrushIndirect(nullptr), 0u);

  const HRGN region = CreateRectRgn(0, 0, 1, 1);
  // A marker value: a failed lookup must leave the caller's colour untouched.
  colour = 7;
  EXPECT_FALSE(GetBrushColor(region, &colour));
  EXPECT_EQ(colour, 7u);
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_FALSE(GetBrushColor(brush, &colour));
  EXPECT_TRUE(DeleteObject(region));
}

TEST(RegionHandles, RegionsBehindHandlesAreSharedWithTheServices) {
  const HRGN handle = detail::NewRegionHandle(Region::FromRects(kWeight));
  ASSERT_NE(handle, 0u);
  Region* region = detail::RegionFromHandle(handle);
  ASSERT_NE(region, nullptr);
  // Objects made later leave the pointer valid.
  std::vector<HRGN> more;
  // Thousands of additions would force a growing array to move its elements. The pointer taken
  // above must survive that, so the regions need storage that stays in place as the table grows.
  for (int i = 0; i < 5000; ++i) more.push_back(CreateRectRgn(0, 0, i + 1, 1));
  EXPECT_EQ(region->Rects(), kWeight);
  ASSERT_TRUE(region->Offset(1, 0));
  // The first rectangle {6, 1, 8, 2} moved right by one. Reading it through the handle shows that
  // the pointer leads to the stored region and not to a copy.
  EXPECT_EQ(GetRegionRects(handle).front(), (Rect{7, 1, 9, 2}));
  for (HRGN h : more) DeleteObject(h);
  EXPECT_TRUE(DeleteObject(handle));
}

TEST(RegionHandles, ResetForgetsEveryObject) {
  LOGBRUSH solid;
  const HRGN region = FromBlock(kWeight);
  const HBRUSH brush = CreateBrushIndirect(&solid);
  // This drops the objects of the whole process, not just those made here, which is why the counts
  // below are compared with exact numbers and not with a starting value.
  detail::ResetObjects();
  EXPECT_EQ(LiveRegionCount(), 0u);
  EXPECT_EQ(LiveBrushCount(), 0u);
  EXPECT_EQ(detail::RegionFromHandle(region), nullptr);
  EXPECT_FALSE(DeleteObject(brush));
  const HRGN fresh = CreateRectRgn(0, 0, 1, 1);
  // Handle values do not start over after a reset. If they did, a handle kept from before would
  // reach an unrelated new region.
  EXPECT_NE(fresh, region);
  EXPECT_EQ(LiveRegionCount(), 1u);
  EXPECT_TRUE(DeleteObject(fresh));
}

}  // namespace
