// The shape catalogue: every block as listed, in canonical banded form, and
// the pictures that go with the body shapes.
#include <gtest/gtest.h>

#include <set>
#include <string>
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

// Slot 9 exists but holds zeros, so it is left out here and has its own test.
const int kBodyShapes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
const int kTalkShapes[] = {10000, 10001, 10002, 10003, 10004, 10005, 10006, 10007};

// Reads as many rectangles as the header announces, four elements each (left, top, right, bottom),
// without checking the count against the slot size. The slot must not be null.
std::vector<Rect> BlockRects(const int32_t* slot) {
  std::vector<Rect> rects;
  for (int i = 0; i < slot[kNCount]; ++i) {
    const int32_t* r = slot + kFirstRect + 4 * i;
    rects.push_back({r[0], r[1], r[2], r[3]});
  }
  return rects;
}

// Rectangles written as the catalogue lists them: "(l,t,r,b) (l,t,r,b)".
std::string RectsText(const std::vector<Rect>& rects) {
  std::string text;
  // The text is still empty at the first rectangle, which therefore gets no leading space; an
  // empty list gives empty text.
  for (const Rect& r : rects)
    text += (text.empty() ? "(" : " (") + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
            std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
  return text;
}

using Pixels = std::set<std::pair<int, int>>;

// Right and bottom are exclusive: (6,1,8,2) gives the pixels (6,1) and (7,1). As a set, the result
// depends on the area covered and not on how it is cut into rectangles, which lets shapes with
// different lists be compared.
Pixels PixelsOf(const std::vector<Rect>& rects) {
  Pixels pixels;
  for (const Rect& r : rects)
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) pixels.insert({x, y});
  return pixels;
}

// The tables are global and can be changed by a test, so both are filled again before each one.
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
    // A rectangle takes 16 bytes, four 32-bit values, so the 20 rectangles of shape 0 make 320.
    // The header's own 32 bytes are not part of this size.
    EXPECT_EQ(slot[kNRgnSize], 16 * e.count);
    Rect bound{slot[kRcBound], slot[kRcBound + 1], slot[kRcBound + 2], slot[kRcBound + 3]};
    EXPECT_EQ(bound, e.bound);
    std::vector<Rect> rects = BlockRects(slot);
    // Recomputed from the rectangles, so a bound that agrees with the table above but not with its
    // own block is noticed too.
    Rect box = Region::FromRects(rects).Box();
    EXPECT_EQ(box, bound) << "rcBound is the rectangles' bounding box";
    // Talk shapes live in a table of their own with smaller slots, so the limit depends on the
    // shape number.
    int slot_size = e.shape >= kRGNTalkBase ? kRGNTalkSlotSize : kRGNSlotSize;
    int used = kFirstRect + 4 * e.count;
    ASSERT_LE(used, slot_size) << "a block never reaches into the next slot";
    // Elements after the last rectangle must be zero; anything else there would mean a count too
    // small for the data or a stray value.
    for (int i = used; i < slot_size; ++i) EXPECT_EQ(slot[i], 0) << "element " << i;
  }
  // The two 15-rectangle blocks fill their slots exactly.
  EXPECT_EQ(kFirstRect + 4 * RGNSlot(10004)[kNCount], kRGNTalkSlotSize);
  EXPECT_EQ(kFirstRect + 4 * RGNSlot(10007)[kNCount], kRGNTalkSlotSize);
}

// Every block against the catalogue's own list, header and rectangles in
// their stored order. The pictures of the silhouettes are drawn from the
// blocks, so only a list written apart from them notices a changed rectangle.
TEST_F(Catalogue, EveryBlockHoldsTheRectanglesOfTheCatalogue) {
  struct Listed {
    int shape, count, bytes;
    const char* bound;
    const char* rects;
  } listed[] = {
      {0, 20, 320, "(1,1,10,26)",
          "(5,1,7,2) (5,2,8,3) (3,3,9,4) (2,4,7,6) (8,4,10,6) (2,6,10,7) (2,7,9,8) (3,8,8,9) "
          "(3,9,7,10) (2,10,7,13) (2,13,6,14) (3,14,6,15) (2,15,6,18) (3,18,6,19) (3,19,7,21) "
          "(2,21,4,23) (5,21,7,23) (1,23,4,24) (5,23,7,24) (1,24,8,26)"},
      {1, 8, 128, "(2,1,10,9)",
          "(5,1,7,2) (5,2,8,3) (3,3,9,4) (2,4,7,6) (8,4,10,6) (2,6,10,7) (2,7,9,8) (3,8,8,9)"},
      {2, 14, 224, "(1,1,8,26)",
          "(2,1,4,3) (3,3,5,6) (3,6,7,7) (3,7,8,8) (2,8,8,11) (3,11,7,12) (2,12,6,16) "
          "(1,16,5,19) (1,19,6,20) (2,20,7,21) (4,21,7,23) (3,23,6,24) (2,24,5,25) (2,25,6,26)"},
      {3, 11, 176, "(2,1,8,32)",
          "(2,1,4,3) (3,3,5,6) (3,6,7,7) (3,7,8,8) (2,8,8,11) (3,11,7,12) (2,12,6,20) "
          "(3,20,6,27) (4,27,6,29) (3,29,6,31) (4,31,7,32)"},
      {4, 3, 48, "(3,28,7,32)",
          "(4,28,6,29) (3,29,6,31) (4,31,7,32)"},
      {5, 22, 352, "(1,1,89,17)",
          "(86,1,89,2) (80,2,89,3) (74,3,88,4) (68,4,84,5) (62,5,78,6) (57,6,71,7) (51,7,65,8) "
          "(45,8,58,9) (38,9,52,10) (32,10,46,11) (25,11,38,12) (43,11,47,12) (18,12,32,13) "
          "(43,12,47,13) (12,13,25,14) (42,13,48,14) (5,14,19,15) (42,14,48,15) (1,15,12,16) "
          "(41,15,49,16) (1,16,6,17) (41,16,49,17)"},
      {6, 8, 128, "(45,1,89,9)",
          "(86,1,89,2) (80,2,89,3) (74,3,85,4) (68,4,78,5) (62,5,72,6) (57,6,65,7) (51,7,58,8) "
          "(45,8,52,9)"},
      {7, 22, 352, "(1,1,89,17)",
          "(1,1,4,2) (1,2,10,3) (2,3,16,4) (6,4,22,5) (12,5,28,6) (19,6,33,7) (25,7,39,8) "
          "(32,8,45,9) (38,9,52,10) (44,10,58,11) (43,11,47,12) (52,11,65,12) (43,12,47,13) "
          "(58,12,72,13) (42,13,48,14) (65,13,78,14) (42,14,48,15) (71,14,85,15) (41,15,49,16) "
          "(78,15,89,16) (41,16,49,17) (84,16,89,17)"},
      {8, 8, 128, "(1,1,13,15)",
          "(6,1,8,2) (5,2,6,4) (8,2,9,4) (4,4,10,5) (3,5,11,7) (2,7,12,10) (1,10,13,14) "
          "(2,14,13,15)"},
      {10000, 9, 144, "(0,1,8,18)",
          "(7,1,8,2) (5,2,8,3) (3,3,8,5) (2,5,8,6) (1,6,8,11) (2,11,8,14) (1,14,8,16) "
          "(0,16,5,17) (0,17,3,18)"},
      {10001, 9, 144, "(0,1,7,16)",
          "(0,1,1,2) (0,2,3,3) (0,3,5,5) (0,5,6,6) (0,6,7,11) (0,11,6,12) (0,12,5,14) "
          "(0,14,3,15) (0,15,1,16)"},
      {10002, 9, 144, "(0,1,7,16)",
          "(6,1,7,2) (4,2,7,3) (2,3,7,5) (1,5,7,6) (0,6,7,11) (1,11,7,12) (2,12,7,14) "
          "(4,14,7,15) (6,15,7,16)"},
      {10003, 9, 144, "(0,1,8,18)",
          "(0,1,1,2) (0,2,3,3) (0,3,5,5) (0,5,6,6) (0,6,7,11) (0,11,6,14) (0,14,7,16) "
          "(3,16,8,17) (5,17,8,18)"},
      {10004, 15, 240, "(0,1,8,18)",
          "(7,1,8,2) (5,2,7,3) (3,3,5,4) (3,4,4,5) (2,5,3,6) (1,6,2,11) (2,11,3,12) (2,12,4,13) "
          "(2,13,3,14) (1,14,2,15) (1,15,2,16) (5,15,8,16) (0,16,1,17) (3,16,5,17) (0,17,3,18)"},
      {10005, 11, 176, "(0,1,7,16)",
          "(0,1,1,2) (1,2,3,3) (3,3,5,4) (4,4,5,5) (5,5,6,6) (6,6,7,11) (5,11,6,12) (4,12,5,13) "
          "(3,13,5,14) (1,14,3,15) (0,15,1,16)"},
      {10006, 11, 176, "(0,1,7,16)",
          "(6,1,7,2) (4,2,6,3) (2,3,4,4) (2,4,3,5) (1,5,2,6) (0,6,1,11) (1,11,2,12) (2,12,3,13) "
          "(2,13,4,14) (4,14,6,15) (6,15,7,16)"},
      {10007, 15, 240, "(0,1,8,18)",
          "(0,1,1,2) (1,2,3,3) (3,3,5,4) (4,4,5,5) (5,5,6,6) (6,6,7,11) (5,11,6,12) (4,12,6,13) "
          "(5,13,6,14) (6,14,7,15) (0,15,3,16) (6,15,7,16) (3,16,5,17) (7,16,8,17) (5,17,8,18)"},
  };
  // The byte count is listed separately instead of being computed from the count, so the two
  // header fields are checked independently. Comparing as text makes a failure print the
  // rectangles in the same notation as the list.
  for (const Listed& l : listed) {
    SCOPED_TRACE(l.shape);
    const int32_t* slot = RGNSlot(l.shape);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot[kDwSize], 32);
    EXPECT_EQ(slot[kIType], 1);
    EXPECT_EQ(slot[kNCount], l.count);
    EXPECT_EQ(slot[kNRgnSize], l.bytes);
    Rect bound{slot[kRcBound], slot[kRcBound + 1], slot[kRcBound + 2], slot[kRcBound + 3]};
    EXPECT_EQ(RectsText({bound}), l.bound);
    EXPECT_EQ(RectsText(BlockRects(slot)), l.rects);
  }
}

// FromRects must return the list unchanged: sorted by rows, then left to right, with equal
// neighbouring rows joined. Shape 8's rows 5 and 6 are one rectangle (3,5,11,7); listed as two
// they would cover the same pixels and still fail. This also lets regions read back from windows
// be compared with blocks directly.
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

// Slot 9 is a real slot, so RGNSlot returns a pointer and not null. A caller therefore cannot take
// a non-null slot as proof of a shape; it must expect a header of zeros as well. Numbers outside
// the two ranges give null.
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
  // The shape covers columns 1 to 88, so 89 - x maps 1 to 88 and 88 to 1. Pixels are compared
  // because mirroring reverses the left-to-right order of rectangles that share a row.
  for (auto [x, y] : five) mirrored.insert({89 - x, y});
  EXPECT_EQ(PixelsOf(BlockRects(RGNSlot(7))), mirrored);
}

TEST_F(Catalogue, PartsAreRowsOfTheirWholes) {
  // The head is shape 0's first 8 rectangles (rows 1 to 8), the feet shape
  // 3's rows 28 to 31, and shape 3's first 11 rows are shape 2's.
  std::vector<Rect> body = BlockRects(RGNSlot(0));
  EXPECT_EQ(BlockRects(RGNSlot(1)), std::vector<Rect>(body.begin(), body.begin() + 8));
  std::vector<Rect> stretched = BlockRects(RGNSlot(3));
  // Cutting by rows is needed here: the stretched shape has (4,27,6,29), which straddles row 28,
  // and the feet hold just its lower half (4,28,6,29). Taking whole rectangles from the list would
  // not match.
  Region feet = Intersect(Region::FromRects(stretched), Region(Rect{0, 28, 12, 32}));
  EXPECT_EQ(BlockRects(RGNSlot(4)), feet.Rects());
  std::vector<Rect> standing = BlockRects(RGNSlot(2));
  // Six rectangles make up those 11 rows, the last being (3,11,7,12).
  EXPECT_EQ(std::vector<Rect>(stretched.begin(), stretched.begin() + 6),
            std::vector<Rect>(standing.begin(), standing.begin() + 6));
  // Shape 6 lies within shape 5, on its right half.
  Pixels five = PixelsOf(BlockRects(RGNSlot(5)));
  // Rows of shape 6 can be narrower than those of shape 5, as in row 3, where 74 to 85 lies within
  // 74 to 88. So containment is checked pixel by pixel instead of comparing lists.
  for (auto pixel : PixelsOf(BlockRects(RGNSlot(6)))) {
    EXPECT_TRUE(five.count(pixel)) << pixel.first << "," << pixel.second;
    EXPECT_GE(pixel.first, 45);
  }
}

TEST(CatalogueSizes, HeightsAndWindowSizesAgree) {
  sim::Desktop desk;
  Form form({.name = "Sized", .width = 1000, .height = 1000});
  // Sizes are in twips at 15 per pixel: 180 by 405 is 12 by 27 pixels. Shapes 1, 4 and 6 have the
  // size of their wholes 0, 3 and 5, so a part keeps its position when shown in a window of the
  // same size.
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
    EXPECT_EQ(mod_RGN_Proc::GetRGNWidth(c.shape), c.width) << c.shape;
  }
  // Neither number is a catalogue size, so any resizing by the calls below would show.
  form.Move(0, 0, 777, 555);
  // Talk shapes count as unknown here as well: they have regions but no window size, so the
  // functions answer 0 and SizeRGNWindow leaves the form as it is.
  for (double shape : {9.0, 10000.0, -1.0, 10007.0, 42.0}) {
    EXPECT_EQ(mod_RGN_Proc::GetRGNHeight(shape), 0) << shape;
    EXPECT_EQ(mod_RGN_Proc::GetRGNWidth(shape), 0) << shape;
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
    // The weight contains white pixels of its own, so its picture uses another background. With
    // white as background those pixels would be missing from the drawn set.
    COLORREF background = shape == 8 ? RGB(255, 0, 255) : RGB(255, 255, 255);
    Pixels drawn;
    for (int y = 0; y < picture->Height(); ++y)
      for (int x = 0; x < picture->Width(); ++x)
        if (picture->PixelColor(x, y) != background) drawn.insert({x, y});
    EXPECT_EQ(drawn, PixelsOf(BlockRects(RGNSlot(shape))));
    // The picture box is measured in twips, 15 to a pixel, and must fit its picture exactly.
    const Geometry& place = frm_RGN_Picture.pPicture(shape).Place();
    EXPECT_EQ(place.width, picture->Width() * 15.0f);
    EXPECT_EQ(place.height, picture->Height() * 15.0f);
  }
}

TEST(CataloguePictures, ColoursOfTheSeesawAndTheWeight) {
  sim::Desktop desk;
  auto count = [](const Picture& p, COLORREF c) { return p.Image().Count(ToPixel(c)); };
  const Picture& seesaw = *frm_RGN_Picture.pPicture(5).GetPicture();
  // The three counts add up to 233, the number of pixels that shape 5's rectangles cover, so no
  // fourth colour is left inside the shape.
  EXPECT_EQ(count(seesaw, RGB(0, 0, 0)), 110);
  EXPECT_EQ(count(seesaw, RGB(192, 192, 192)), 86);
  EXPECT_EQ(count(seesaw, RGB(255, 0, 0)), 37);
  const Picture& tipped = *frm_RGN_Picture.pPicture(7).GetPicture();
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 90; ++x) ASSERT_EQ(tipped.PixelColor(x, y), seesaw.PixelColor(89 - x, y));
  const Picture& weight = *frm_RGN_Picture.pPicture(8).GetPicture();
  EXPECT_EQ(count(weight, RGB(0, 0, 0)), 41);
  EXPECT_EQ(count(weight, RGB(128, 128, 128)), 52);
  // 41 + 52 + 24 = 117, exactly the area of shape 8, which confirms that the white belongs to the
  // weight.
  EXPECT_EQ(count(weight, RGB(255, 255, 255)), 24);
  for (int shape : {0, 1, 2, 3, 4, 6}) {
    const Picture& silhouette = *frm_RGN_Picture.pPicture(shape).GetPicture();
    // Black and white together must fill the whole picture, so a pixel of any third colour makes
    // the sum fall short.
    EXPECT_EQ(count(silhouette, RGB(0, 0, 0)) + count(silhouette, RGB(255, 255, 255)),
              silhouette.Width() * silhouette.Height());
  }
}
