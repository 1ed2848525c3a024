// The shape catalogue: every block as listed, in canonical banded form, and
// the pictures that go with the body shapes.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "platform/region_engine.h"
#include "platform/sim/desktop.h"
#include "rgn/frm_RGN_Picture.h"
#include "rgn/mod_RGN_Data.h"
#include "rgn/mod_RGN_Proc.h"

using namespace platform;
using namespace mod_RGN_Data;

namespace {

const int kBodyShapes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
const int kTalkShapes[] = {10000, 10001, 10002, 10003, 10004, 10005, 10006, 10007};

std::vector<Rect> BlockRects(const int32_t* slot) {
  std::vector<Rect> rects;
  for (int i = 0; i < slot[kNCount]; ++i) {
    const int32_t* r = slot + kFirstRect + 4 * i;
    rects.push_back({r[0], r[1], r[2], r[3]});
  }
  return rects;
}

using Pixels = std::set<std::pair<int, int>>;

Pixels PixelsOf(const std::vector<Rect>& rects) {
  Pixels pixels;
  for (const Rect& r : rects)
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) pixels.insert({x, y});
  return pixels;
}

class Catalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadRGNData();
    LoadRGNTalkData();
  }
};

}  // namespace

TEST_F(Catalogue, EveryBlockHasAConsistentHeaderAndNothingBeyondIt) {
  struct Expected {
    int shape, count;
    Rect bound;
  } expected[] = {
      {0, 20, {1, 1, 10, 26}},     {1, 8, {2, 1, 10, 9}},       {2, 14, {1, 1, 8, 26}},
      {3, 11, {2, 1, 8, 32}},      {4, 3, {3, 28, 7, 32}},      {5, 22, {1, 1, 89, 17}},
      {6, 8, {45, 1, 89, 9}},      {7, 22, {1, 1, 89, 17}},     {8, 8, {1, 1, 13, 15}},
      {10000, 9, {0, 1, 8, 18}},   {10001, 9, {0, 1, 7, 16}},   {10002, 9, {0, 1, 7, 16}},
      {10003, 9, {0, 1, 8, 18}},   {10004, 15, {0, 1, 8, 18}},  {10005, 11, {0, 1, 7, 16}},
      {10006, 11, {0, 1, 7, 16}},  {10007, 15, {0, 1, 8, 18}},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.shape);
    const int32_t* slot = RGNSlot(e.shape);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot[kDwSize], 32);
    EXPECT_EQ(slot[kIType], 1);
    EXPECT_EQ(slot[kNCount], e.count);
    EXPECT_EQ(slot[kNRgnSize], 16 * e.count);
    Rect bound{slot[kRcBound], slot[kRcBound + 1], slot[kRcBound + 2], slot[kRcBound + 3]};
    EXPECT_EQ(bound, e.bound);
    std::vector<Rect> rects = BlockRects(slot);
    Rect box = Region::FromRects(rects).Box();
    EXPECT_EQ(box, bound) << "rcBound is the rectangles' bounding box";
    int slot_size = e.shape >= kRGNTalkBase ? kRGNTalkSlotSize : kRGNSlotSize;
    int used = kFirstRect + 4 * e.count;
    ASSERT_LE(used, slot_size) << "a block never reaches into the next slot";
    for (int i = used; i < slot_size; ++i) EXPECT_EQ(slot[i], 0) << "element " << i;
  }
  // The two 15-rectangle blocks fill their slots exactly.
  EXPECT_EQ(kFirstRect + 4 * RGNSlot(10004)[kNCount], kRGNTalkSlotSize);
  EXPECT_EQ(kFirstRect + 4 * RGNSlot(10007)[kNCount], kRGNTalkSlotSize);
}

TEST_F(Catalogue, EveryBlockIsItsOwnCanonicalForm) {
  std::vector<int> shapes(std::begin(kBodyShapes), std::end(kBodyShapes));
  shapes.insert(shapes.end(), std::begin(kTalkShapes), std::end(kTalkShapes));
  for (int shape : shapes) {
    SCOPED_TRACE(shape);
    std::vector<Rect> listed = BlockRects(RGNSlot(shape));
    EXPECT_TRUE(Region::IsCanonical(listed));
    EXPECT_EQ(Region::FromRects(listed).Rects(), listed);
  }
}

TEST_F(Catalogue, SlotNineStaysZero) {
  const int32_t* slot = RGNSlot(9);
  for (int i = 0; i < kRGNSlotSize; ++i) EXPECT_EQ(slot[i], 0);
  EXPECT_EQ(RGNSlot(-1), nullptr);
  EXPECT_EQ(RGNSlot(10), nullptr);
  EXPECT_EQ(RGNSlot(10008), nullptr);
}

TEST_F(Catalogue, SevenIsFiveMirrored) {
  Pixels five = PixelsOf(BlockRects(RGNSlot(5)));
  Pixels mirrored;
  for (auto [x, y] : five) mirrored.insert({89 - x, y});
  EXPECT_EQ(PixelsOf(BlockRects(RGNSlot(7))), mirrored);
}

TEST_F(Catalogue, PartsAreRowsOfTheirWholes) {
  // The head is shape 0's first 8 rectangles (rows 1 to 8), the feet shape
  // 3's rows 28 to 31, and shape 3's first 11 rows are shape 2's.
  std::vector<Rect> body = BlockRects(RGNSlot(0));
  EXPECT_EQ(BlockRects(RGNSlot(1)), std::vector<Rect>(body.begin(), body.begin() + 8));
  std::vector<Rect> stretched = BlockRects(RGNSlot(3));
  Region feet = Intersect(Region::FromRects(stretched), Region(Rect{0, 28, 12, 32}));
  EXPECT_EQ(BlockRects(RGNSlot(4)), feet.Rects());
  std::vector<Rect> standing = BlockRects(RGNSlot(2));
  EXPECT_EQ(std::vector<Rect>(stretched.begin(), stretched.begin() + 6),
            std::vector<Rect>(standing.begin(), standing.begin() + 6));
  // Shape 6 lies within shape 5, on its right half.
  Pixels five = PixelsOf(BlockRects(RGNSlot(5)));
  for (auto pixel : PixelsOf(BlockRects(RGNSlot(6)))) {
    EXPECT_TRUE(five.count(pixel)) << pixel.first << "," << pixel.second;
    EXPECT_GE(pixel.first, 45);
  }
}

TEST(CatalogueSizes, HeightsAndWindowSizesAgree) {
  sim::Desktop desk;
  Form form({.name = "Sized", .width = 1000, .height = 1000});
  struct Case {
    int shape;
    float width, height;
  } cases[] = {{0, 180, 405}, {1, 180, 405}, {2, 180, 405}, {3, 180, 495}, {4, 180, 495},
               {5, 1350, 270}, {6, 1350, 270}, {7, 1350, 270}, {8, 210, 240}};
  for (const Case& c : cases) {
    mod_RGN_Proc::SizeRGNWindow(c.shape, form);
    EXPECT_EQ(form.Width(), c.width) << c.shape;
    EXPECT_EQ(form.Height(), c.height) << c.shape;
    EXPECT_EQ(mod_RGN_Proc::GetRGNHeight(c.shape), c.height) << c.shape;
  }
  form.Move(0, 0, 777, 555);
  for (double shape : {9.0, 10000.0, -1.0, 10007.0, 42.0}) {
    EXPECT_EQ(mod_RGN_Proc::GetRGNHeight(shape), 0) << shape;
    mod_RGN_Proc::SizeRGNWindow(shape, form);
    EXPECT_EQ(form.Width(), 777);
    EXPECT_EQ(form.Height(), 555);
  }
}

TEST(CataloguePictures, NonBackgroundPixelsAreExactlyTheShape) {
  sim::Desktop desk;
  LoadRGNData();
  for (int shape : kBodyShapes) {
    SCOPED_TRACE(shape);
    const Picture* picture = frm_RGN_Picture.pPicture(shape).GetPicture();
    ASSERT_NE(picture, nullptr);
    COLORREF background = shape == 8 ? RGB(255, 0, 255) : RGB(255, 255, 255);
    Pixels drawn;
    for (int y = 0; y < picture->Height(); ++y)
      for (int x = 0; x < picture->Width(); ++x)
        if (picture->PixelColor(x, y) != background) drawn.insert({x, y});
    EXPECT_EQ(drawn, PixelsOf(BlockRects(RGNSlot(shape))));
    const Geometry& place = frm_RGN_Picture.pPicture(shape).Place();
    EXPECT_EQ(place.width, picture->Width() * 15.0f);
    EXPECT_EQ(place.height, picture->Height() * 15.0f);
  }
}

TEST(CataloguePictures, ColoursOfTheSeesawAndTheWeight) {
  sim::Desktop desk;
  auto count = [](const Picture& p, COLORREF c) { return p.Image().Count(ToPixel(c)); };
  const Picture& seesaw = *frm_RGN_Picture.pPicture(5).GetPicture();
  EXPECT_EQ(count(seesaw, RGB(0, 0, 0)), 110);
  EXPECT_EQ(count(seesaw, RGB(192, 192, 192)), 86);
  EXPECT_EQ(count(seesaw, RGB(255, 0, 0)), 37);
  const Picture& tipped = *frm_RGN_Picture.pPicture(7).GetPicture();
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 90; ++x) ASSERT_EQ(tipped.PixelColor(x, y), seesaw.PixelColor(89 - x, y));
  const Picture& weight = *frm_RGN_Picture.pPicture(8).GetPicture();
  EXPECT_EQ(count(weight, RGB(0, 0, 0)), 41);
  EXPECT_EQ(count(weight, RGB(128, 128, 128)), 52);
  EXPECT_EQ(count(weight, RGB(255, 255, 255)), 24);
  for (int shape : {0, 1, 2, 3, 4, 6}) {
    const Picture& silhouette = *frm_RGN_Picture.pPicture(shape).GetPicture();
    EXPECT_EQ(count(silhouette, RGB(0, 0, 0)) + count(silhouette, RGB(255, 255, 255)),
              silhouette.Width() * silhouette.Height());
  }
}
