// Regions from the catalogue, shaping windows and the screen units.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi.h"
#include "platform/numeric.h"
#include "platform/region_engine.h"
#include "platform/sim/desktop.h"
#include "platform/system.h"
#include "rgn/frm_RGN_Picture.h"
#include "rgn/mod_RGN_Data.h"
#include "rgn/mod_RGN_Proc.h"
#include "rgn/mod_RGN_UserFunction.h"

using namespace platform;
using namespace mod_RGN_Proc;

namespace {

Rect Box(HRGN region) {
  Rect box{};
  GetRgnBox(region, &box);
  return box;
}

class Shaping : public ::testing::Test {
 protected:
  // MakeRGN reads the table as it finds it, so the data must be loaded first. Setting the flag as
  // well keeps ApplyRGN from rebuilding the table.
  void SetUp() override {
    mod_RGN_Data::LoadRGNData();
    mod_RGN_Data::RGNDataLoaded = vbTrue;
  }
  sim::Desktop desk;
};

}  // namespace

TEST_F(Shaping, MakeRGNPlacesTheShapeByWholePixels) {
  HRGN at_origin = MakeRGN(8, 0, 0);
  EXPECT_EQ(Box(at_origin), (Rect{1, 1, 13, 15}));
  HRGN moved = MakeRGN(8, 150, 300);
  EXPECT_EQ(Box(moved), (Rect{11, 21, 23, 35}));
  std::vector<Rect> expected = GetRegionRects(at_origin);
  // The expected list is shifted by hand, 150 twips being 10 pixels and 300 being 20, so the
  // offset is checked on each rectangle and not just on the box.
  for (Rect& r : expected) r = {r.left + 10, r.top + 20, r.right + 10, r.bottom + 20};
  EXPECT_EQ(GetRegionRects(moved), expected);
  DeleteObject(at_origin);
  DeleteObject(moved);

  // Twips become pixels by integer division: operands rounded (halves to
  // even), then truncated toward zero.
  struct Case {
    // 29.5 is the case that shows the rounding: it becomes 30 and gives 2, where plain truncation
    // would give 1. 22.5 goes to the even 22 and gives 1. -16 gives -1, since the quotient is cut
    // toward zero and not down to -2.
    double x;
    int32_t dx;
  } cases[] = {{14, 0}, {-16, -1}, {22.5, 1}, {7.5, 0}, {15, 1}, {-15, -1}, {29.5, 2}};
  for (const Case& c : cases) {
    HRGN r = MakeRGN(8, c.x, 0);
    // Shape 8 starts at column 1 of its own grid, hence the 1 added to the shift.
    EXPECT_EQ(Box(r).left, 1 + c.dx) << c.x;
    DeleteObject(r);
  }
  EXPECT_EQ(LiveRegionCount(), 0u);
}

TEST_F(Shaping, HitRGNCountsOnlyACommonPartOfSeveralRectangles) {
  struct Case {
    double y;
    // At 180 twips (12 pixels) the weights share rows 13 and 14. Row 14 holds two separate pieces
    // of the lower weight, so the common part has several rectangles and counts. At 13 pixels just
    // (6,14,8,15) is shared, a single rectangle, which does not count. At 14 pixels nothing is
    // shared.
    int16_t hit;
  } cases[] = {{180, vbTrue}, {195, vbFalse}, {210, vbFalse}, {0, vbTrue}};
  for (const Case& c : cases) {
    HRGN a = MakeRGN(8, 0, 0);
    HRGN b = MakeRGN(8, 0, c.y);
    EXPECT_EQ(HitRGN(a, b), c.hit) << c.y;
    // Both regions are gone, whatever the result.
    EXPECT_EQ(GetRegionRects(a).size(), 0u);
    // HitRGN uses up both regions, so a second delete must fail. Callers must not use or delete
    // the handles after the call.
    EXPECT_FALSE(DeleteObject(a));
    EXPECT_FALSE(DeleteObject(b));
  }
  EXPECT_EQ(LiveRegionCount(), 0u);
}

TEST(ShapingFailures, MakeRGNOfAShapeWithoutDataEndsTheProgram) {
  mod_RGN_Data::LoadRGNData();
  // 9 has a slot full of zeros while the others have no slot at all; both ways must end in the
  // same message.
  for (double shape : {9.0, -1.0, 42.0, 10008.0}) {
    // A new desktop for each shape, because the failure ends the program, and so that the message
    // list starts empty. Call returns false when the code inside did not run to its end.
    sim::Desktop fresh;
    SetAppTitle("Troupe");
    EXPECT_FALSE(fresh.Call([&] { MakeRGN(shape, 0, 0); })) << shape;
    ASSERT_EQ(fresh.Messages().size(), 1u);
    EXPECT_EQ(fresh.Messages()[0].text, "It failed in reading of region data.");
    EXPECT_EQ(fresh.Messages()[0].title, "Troupe");
    EXPECT_TRUE(fresh.Ended());
  }
}

TEST(ShapingFailures, AWindowThatRefusesItsOutlineEndsTheProgram) {
  mod_RGN_Data::LoadRGNData();
  mod_RGN_Data::RGNDataLoaded = vbTrue;
  // Merging and replacing are separate calls here, and both must report the refusal and delete the
  // region they could not hand over.
  for (bool merge : {false, true}) {
    SCOPED_TRACE(merge ? "merging" : "replacing");
    sim::Desktop fresh;
    SetAppTitle("Troupe");
    Form form({.name = "Refusing"});
    // The refusal is tied to this form by address, so other windows would still accept an outline.
    fresh.refuse_outline = [&](Target& window) { return &window == &form; };
    EXPECT_FALSE(fresh.Call([&] {
      if (merge)
        CutRGNWindow(8, form, 0, 0, true);
      else
        SetRGNWindow(5, form, true);
    }));
    ASSERT_EQ(fresh.Messages().size(), 1u);
    EXPECT_EQ(fresh.Messages()[0].text, "It failed in plastic surgery of a window.");
    EXPECT_EQ(fresh.Messages()[0].title, "Troupe");
    EXPECT_TRUE(fresh.Ended());
    EXPECT_EQ(LiveRegionCount(), 0u) << "the refused region was deleted";
  }
}

// A header that announces more rectangles than its slot holds would make
// the region reader run into the next slot, or past the table's end: the
// slot's own size is all that is handed over, so the block is refused.
TEST(ShapingFailures, AHeaderClaimingMoreThanItsSlotHoldsIsRefused) {
  // One shape from the body table, one talk shape with another slot behind it, and the last talk
  // slot, behind which the table ends.
  for (int shape : {8, 10000, 10007}) {
    SCOPED_TRACE(shape);
    // Loading again at the start of each pass also undoes the header changed in the pass before.
    mod_RGN_Data::LoadRGNData();
    mod_RGN_Data::LoadRGNTalkData();
    int32_t* slot = const_cast<int32_t*>(mod_RGN_Data::RGNSlot(shape));
    // 100 / 4 is 25 and 68 / 4 is 17: that many rectangles would fill the slot by themselves, with
    // no room for the header in front of them.
    const int rectangles = (shape < 10000 ? 100 : 68) / 4;  // one more than fits after the header
    slot[mod_RGN_Data::kNCount] = rectangles;
    // The byte size is kept in step with the count, so the header is consistent in itself and just
    // the length handed over can give it away.
    slot[mod_RGN_Data::kNRgnSize] = 16 * rectangles;
    sim::Desktop fresh;
    EXPECT_FALSE(fresh.Call([&] { MakeRGN(shape, 0, 0); }));
    ASSERT_EQ(fresh.Messages().size(), 1u);
    EXPECT_EQ(fresh.Messages()[0].text, "It failed in reading of region data.");
  }
  // The tables are global, so the changed header must not reach the tests that run later.
  mod_RGN_Data::LoadRGNData();
  mod_RGN_Data::LoadRGNTalkData();
}

TEST_F(Shaping, TalkShapesNeedTheirTableLoaded) {
  mod_RGN_Data::RGNTalkDataLoaded = vbFalse;
  // Clearing the flag is not enough: an earlier test may have filled the table. MakeRGN does not
  // load it on demand, so the zeros lead to the failure message.
  std::fill(std::begin(mod_RGN_Data::RGNTalkTable), std::end(mod_RGN_Data::RGNTalkTable), 0);
  EXPECT_FALSE(desk.Call([] { MakeRGN(10000, 0, 0); }));
  EXPECT_EQ(desk.Messages().at(0).text, "It failed in reading of region data.");
}

TEST_F(Shaping, ApplyRGNWithNoFlagsStillLoadsTurnsOnTheImageAndClears) {
  mod_RGN_Data::RGNDataLoaded = vbFalse;
  // With the flag off and the table emptied, the count of 22 further down can come only from a
  // load inside ApplyRGN.
  std::fill(std::begin(mod_RGN_Data::RGNTable), std::end(mod_RGN_Data::RGNTable), 0);
  Form form({.name = "Plain", .width = 300, .height = 300, .back_color = RGB(10, 20, 30)});
  form.SetBackColor(RGB(10, 20, 30));
  form.Line(0, 0, 300, 300, RGB(255, 0, 0));
  ApplyRGN(5, form, 0, 0, 0, false);
  EXPECT_EQ(mod_RGN_Data::RGNDataLoaded, vbTrue);
  EXPECT_EQ(mod_RGN_Data::RGNSlot(5)[mod_RGN_Data::kNCount], 22);
  EXPECT_TRUE(form.AutoRedraw());
  // Shape 5 would size the form to 1350, so the old 300 shows that sizing depends on a flag.
  EXPECT_EQ(form.Width(), 300);
  const Raster& image = form.NativeWindow().image;
  EXPECT_EQ(image.Count(ToPixel(RGB(10, 20, 30))), image.Width() * image.Height());
}

TEST_F(Shaping, ASecondApplyDoesNotRebuildTheTable) {
  Form form({.name = "Plain"});
  ApplyRGN(8, form, 0, 0, 0, false);
  int32_t& first_rect_left = mod_RGN_Data::RGNTable[8 * 100 + mod_RGN_Data::kFirstRect];
  int32_t kept = first_rect_left;
  // Plants a value that a rebuild would overwrite; shape 8's first rectangle really starts at 6.
  // The old value is put back at the end because the table is shared.
  first_rect_left = 7;
  ApplyRGN(8, form, 0, 0, 0, false);
  EXPECT_EQ(first_rect_left, 7);
  first_rect_left = kept;
}

TEST_F(Shaping, CutWithMergeAddsToThePresentOutline) {
  Form form({.name = "Cut", .width = 3000, .height = 1000});
  // No outline yet: merging gives the new shape alone.
  CutRGNWindow(8, form, 0, 0, true);
  HRGN weight = MakeRGN(8, 0, 0);
  // GetWindowRgn overwrites this region at each call, so one copy serves all three comparisons.
  HRGN outline = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(form.hwnd(), outline), ERROR);
  EXPECT_EQ(GetRegionRects(outline), GetRegionRects(weight));
  // A second cut 20 pixels further right joins the first.
  CutRGNWindow(8, form, 300, 0, true);
  HRGN both = MakeRGN(8, 300, 0);
  // The target may also be a source, so both ends up holding the two weights without a third
  // region.
  CombineRgn(both, both, weight, RGN_OR);
  GetWindowRgn(form.hwnd(), outline);
  EXPECT_EQ(GetRegionRects(outline), GetRegionRects(both));
  // Without merge the outline is replaced.
  CutRGNWindow(8, form, 0, 0, false);
  GetWindowRgn(form.hwnd(), outline);
  EXPECT_EQ(GetRegionRects(outline), GetRegionRects(weight));
  for (HRGN r : {weight, outline, both}) DeleteObject(r);
  // Three cuts have handed three outlines to the window; the earlier two must have been freed when
  // they were replaced.
  EXPECT_EQ(LiveRegionCount(), 1u) << "only the window's own outline is alive";
}

TEST_F(Shaping, SetRGNWindowSizesCutsClearsAndPaints) {
  // Starts larger than shape 5 needs, so the 1350 by 270 below comes from the call.
  Form form({.name = "Seesaw", .width = 1575, .height = 615, .back_color = RGB(1, 2, 3)});
  form.SetBackColor(RGB(1, 2, 3));
  SetRGNWindow(5, form, true);
  EXPECT_EQ(form.Width(), 1350);
  EXPECT_EQ(form.Height(), 270);
  HRGN outline = CreateRectRgn(0, 0, 0, 0);
  GetWindowRgn(form.hwnd(), outline);
  HRGN shape = MakeRGN(5, 0, 0);
  EXPECT_EQ(GetRegionRects(outline), GetRegionRects(shape));
  const Raster& image = form.NativeWindow().image;
  EXPECT_EQ(image.Count(ToPixel(RGB(0, 0, 0))), 110);
  EXPECT_EQ(image.Count(ToPixel(RGB(192, 192, 192))), 86);
  EXPECT_EQ(image.Count(ToPixel(RGB(255, 0, 0))), 37);
  // Outside the outline the picture's white background was not painted.
  EXPECT_EQ(image.Count(ToPixel(RGB(255, 255, 255))), 0);

  // Without painting the form is still cleared, so no pixel of the seesaw painted before may
  // remain.
  SetRGNWindow(7, form, false);
  const Raster& cleared = form.NativeWindow().image;
  EXPECT_EQ(cleared.Count(ToPixel(RGB(1, 2, 3))), cleared.Width() * cleared.Height());
  DeleteObject(outline);
  DeleteObject(shape);
}

TEST_F(Shaping, PaintingLeavesNoClipAndNoRegionBehind) {
  Form form({.name = "Seesaw", .back_color = RGB(1, 2, 3)});
  SetRGNWindow(5, form, true);
  EXPECT_EQ(LiveRegionCount(), 1u) << "only the window's outline";
  // Row 0 lies outside the seesaw's shape: a line drawn there afterwards
  // is not clipped away.
  form.Line(0, 0, 1350, 0, RGB(9, 9, 9));
  const Raster& image = form.NativeWindow().image;
  // 90 pixels is the full width of the form after SetRGNWindow sized it to 1350 twips.
  for (int x = 0; x < 90; ++x) EXPECT_EQ(image.At(x, 0), ToPixel(RGB(9, 9, 9))) << x;
}

TEST_F(Shaping, EveryBodyShapeIsPaintedWithItsPictureInsideItsOutline) {
  mod_RGN_Data::LoadRGNTalkData();
  for (int shape = 0; shape <= 8; ++shape) {
    SCOPED_TRACE(shape);
    Form form({.name = "Painted", .width = 1500, .height = 1500, .back_color = RGB(1, 2, 3)});
    // Flag value 4 paints without sizing, so the form stays 100 by 100 pixels and the surroundings
    // of the shape can be checked too.
    ApplyRGN(shape, form, 4, 0, 0, false);
    const Picture& picture = *frm_RGN_Picture.pPicture(shape).GetPicture();
    HRGN region = MakeRGN(shape, 0, 0);
    Region inside = Region::FromRects(GetRegionRects(region));
    DeleteObject(region);
    const Raster& image = form.NativeWindow().image;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) {
        // The picture's colour is asked for just inside the shape, which also keeps the lookup
        // within a picture that is smaller than the form.
        COLORREF expected = inside.Contains(x, y) ? picture.PixelColor(x, y) : RGB(1, 2, 3);
        ASSERT_EQ(image.At(x, y), ToPixel(expected)) << x << "," << y;
      }
  }
  // A talk part has no picture: nothing is painted.
  Form form({.name = "Painted", .back_color = RGB(1, 2, 3)});
  // The talk table was loaded above, so the shape has a region; Call returning true shows that the
  // absent picture does not end the program.
  ASSERT_TRUE(desk.Call([&] { ApplyRGN(10000, form, 4, 0, 0, false); }));
  const Raster& image = form.NativeWindow().image;
  EXPECT_EQ(image.Count(ToPixel(RGB(1, 2, 3))), image.Width() * image.Height());
}

TEST_F(Shaping, ScreenUnits) {
  // -22 / 15 is about -1.47 and is cut to -1; rounding down would give -2.
  EXPECT_EQ(TwipToPixelX(-22), -1);
  EXPECT_EQ(TwipToPixelX(29.5), 2);
  EXPECT_EQ(PixelToTwipX(3), 45);
  EXPECT_EQ(PixelToTwipY(-2), -30);
  EXPECT_EQ(GetWorkHeight(), 760 * 15);
}

TEST(ShapingScreens, UnitsFollowTheScreensTwipsPerPixel) {
  {
    sim::Desktop desk({.twips_per_pixel_x = 12, .twips_per_pixel_y = 12, .work_area_height = 738});
    EXPECT_EQ(mod_RGN_UserFunction::GetWorkHeight(), 738 * 12);
    // 1350 / 12 is 112.5, and the fraction is dropped.
    EXPECT_EQ(mod_RGN_UserFunction::TwipToPixelX(1350), 112);
    EXPECT_EQ(mod_RGN_UserFunction::PixelToTwipY(2), 24);
  }
  // Read afresh at every use: another screen gives other values at once.
  sim::Desktop other({.twips_per_pixel_x = 15, .twips_per_pixel_y = 15, .work_area_height = 738});
  EXPECT_EQ(mod_RGN_UserFunction::GetWorkHeight(), 738 * 15);
}
