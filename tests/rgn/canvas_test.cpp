// The composite canvas: shapes gathered into one screen-sized shaped window.
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi.h"
#include "platform/numeric.h"
#include "platform/region_engine.h"
#include "platform/sim/desktop.h"
#include "platform/system.h"
#include "rgn/mod_RGN_Data.h"
#include "rgn/mod_RGN_Proc.h"
#include "tests/platform/probe.h"

using namespace platform;
using namespace mod_RGN_Proc;

namespace {

// Neither colour is the form's back colour RGB(9, 9, 9) or the work picture's initial black, so a
// pixel's colour tells which step painted it.
constexpr COLORREF kPink = RGB(255, 192, 203);
constexpr COLORREF kMint = RGB(170, 255, 195);

// Both helpers that make a region delete it before returning. The tests count live regions, and a
// leftover temporary would upset those counts.
class Canvas : public ::testing::Test {
 protected:
  // GetWindowRgn fills a region that must already exist, hence the empty one made first. A window
  // without an outline yields ERROR, which becomes an empty list.
  std::vector<Rect> Outline() {
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    int kind = GetWindowRgn(canvas.hwnd(), copy);
    std::vector<Rect> rects = kind == ERROR ? std::vector<Rect>{} : GetRegionRects(copy);
    DeleteObject(copy);
    return rects;
  }
  // The position is in twips and the rectangles come back in pixels, at 15 twips to a pixel: x =
  // 1500 puts the shape 100 pixels to the right.
  std::vector<Rect> ShapeAt(int shape, double x, double y) {
    HRGN r = MakeRGN(shape, x, y);
    std::vector<Rect> rects = GetRegionRects(r);
    DeleteObject(r);
    return rects;
  }
  // The box is added by InitRGNCanvas, so a test must call that before it uses Work() or
  // WorkImage().
  PictureBox& Work() { return *canvas.Controls().FindPictureBox("WorkPicture"); }
  const Raster& FormImage() { return canvas.NativeWindow().image; }
  const Raster& WorkImage() { return Work().NativeWindow().image; }

  // The desktop is declared before the form, so it is built first and destroyed last. The work
  // area is 20 pixels shorter than the screen, which shows which of the two heights the canvas
  // takes.
  sim::Desktop desk{{.width = 320, .height = 200, .work_area_height = 180}};
  Form canvas{{.name = "Canvas", .back_color = RGB(9, 9, 9)}};
};

}  // namespace

TEST_F(Canvas, InitStretchesTheFormOverTheWorkAreaWithAnOffscreenImage) {
  // The form starts at another place and size, with a line drawn on it, so the checks below can
  // only pass if the init moves, resizes and clears it.
  canvas.Move(300, 450, 1200, 900);
  canvas.Line(0, 0, 1200, 0, RGB(1, 1, 1));
  InitRGNCanvas(canvas, 2);
  // The tag holds the canvas's state as "region,mode". A region of 0 means that nothing has been
  // gathered yet.
  EXPECT_EQ(canvas.Tag(), "0,2");
  EXPECT_EQ(mod_RGN_Data::RGNDataLoaded, vbTrue);
  EXPECT_EQ(canvas.Left(), 0);
  EXPECT_EQ(canvas.Top(), 0);
  EXPECT_EQ(canvas.Width(), 320 * 15);
  EXPECT_EQ(canvas.Height(), 180 * 15);
  EXPECT_TRUE(canvas.AutoRedraw());
  EXPECT_EQ(FormImage().Count(ToPixel(RGB(9, 9, 9))), 320 * 180) << "cleared";
  EXPECT_FALSE(canvas.Visible()) << "prepared, not shown";
  PictureBox& work = Work();
  EXPECT_EQ(work.Width(), 320 * 15);
  EXPECT_EQ(work.Height(), 180 * 15);
  // One full width to the left: the box covers pixel columns -320 to -1 of the form and so never
  // shows.
  EXPECT_EQ(work.Left(), -320 * 15);
  EXPECT_EQ(work.BackColor(), 0u);
  EXPECT_EQ(WorkImage().Count(ToPixel(0)), 320 * 180);
}

TEST_F(Canvas, FillModeGathersShapesIntoOneOutlineAndImage) {
  InitRGNCanvas(canvas, 2);
  // 1500 twips is pixel 100. The second shape, at (1560, 1620), lands on pixel (104, 108), 4 to
  // the right and 8 down, so the two overlap only in part.
  AddRGNCanvas(0, canvas, 1500, 1500, kPink);
  std::string tag = canvas.Tag();
  EXPECT_NE(tag.substr(0, 2), "0,");
  EXPECT_EQ(tag.substr(tag.find(',')), ",2");
  // The second performer overlaps the first; where they overlap it wins.
  AddRGNCanvas(0, canvas, 1560, 1620, kMint);
  // The draw hands the gathered region to the window and puts 0 back in the tag, which starts a
  // new cycle.
  DrawRGNCanvas(canvas);
  EXPECT_EQ(canvas.Tag(), "0,2");

  Region expected = Union(Region::FromRects(ShapeAt(0, 1500, 1500)),
                          Region::FromRects(ShapeAt(0, 1560, 1620)));
  EXPECT_EQ(Outline(), expected.Rects());
  for (const Rect& r : ShapeAt(0, 1560, 1620))
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) ASSERT_EQ(FormImage().At(x, y), ToPixel(kMint));
  // Pink is expected only where the second shape does not cover the first. The count makes sure
  // that such pixels exist and that the loop really compared some.
  int pink = 0;
  Region second = Region::FromRects(ShapeAt(0, 1560, 1620));
  for (const Rect& r : ShapeAt(0, 1500, 1500))
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (!second.Contains(x, y)) {
          ASSERT_EQ(FormImage().At(x, y), ToPixel(kPink));
          ++pink;
        }
  EXPECT_GT(pink, 0);
  // Only the bounding box was copied; the rest of the form holds its back colour.
  const Rect box = expected.Box();
  int outside_the_box = 0;
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 320; ++x)
      if (!(x >= box.left && x < box.right && y >= box.top && y < box.bottom) &&
          FormImage().At(x, y) == ToPixel(RGB(9, 9, 9)))
        ++outside_the_box;
  // Every pixel outside the box must still have the back colour: the 57600 pixels of the form less
  // the area of the box.
  EXPECT_EQ(outside_the_box, 320 * 180 - (box.right - box.left) * (box.bottom - box.top));
  // The window owns the outline; nothing else is alive.
  EXPECT_EQ(LiveRegionCount(), 1u);
  EXPECT_EQ(LiveBrushCount(), 0u);
}

// The outline grows in place inside, but the tag still names a new region at
// every add, and the one it named before is gone.
TEST_F(Canvas, EveryAddNamesANewRegionAndDeletesTheOldOne) {
  InitRGNCanvas(canvas, 2);
  const size_t alive = LiveRegionCount();
  HRGN before = 0;
  for (int i = 0; i < 4; ++i) {
    // Each shape is 300 twips, or 20 pixels, below the last, so the adds land on rows 100, 120,
    // 140 and 160.
    AddRGNCanvas(0, canvas, 1500, 1500 + 300 * i, kPink);
    // Val stops at the comma, so the whole tag can be passed to read the region's number.
    const HRGN now = static_cast<HRGN>(Round(Val(canvas.Tag())));
    ASSERT_NE(now, 0u);
    if (before != 0) {
      EXPECT_NE(now, before) << "add " << i;
      Rect box{};
      EXPECT_EQ(GetRgnBox(before, &box), ERROR) << "the old region is deleted";
    }
    EXPECT_EQ(LiveRegionCount(), alive + 1) << "only the accumulated region is alive";
    before = now;
  }
  Region expected;
  for (int i = 0; i < 4; ++i) expected = Union(expected, Region::FromRects(ShapeAt(0, 1500, 1500 + 300 * i)));
  // No draw has taken the last region, so the number in the tag can still be read here.
  EXPECT_EQ(GetRegionRects(before), expected.Rects());
}

TEST_F(Canvas, FillWithoutAColourUsesTheFormsBackColour) {
  InitRGNCanvas(canvas, 2);
  AddRGNCanvas(8, canvas, 0, 0);
  DrawRGNCanvas(canvas);
  EXPECT_EQ(FormImage().At(6, 1), ToPixel(RGB(9, 9, 9)));
  // The work picture starts black, so the back colour at this pixel can only come from the fill.
  EXPECT_EQ(WorkImage().At(6, 1), ToPixel(RGB(9, 9, 9)));
}

TEST_F(Canvas, ADrawWithNothingAddedRemovesTheOutline) {
  InitRGNCanvas(canvas, 2);
  AddRGNCanvas(8, canvas, 0, 0, kPink);
  DrawRGNCanvas(canvas);
  ASSERT_FALSE(Outline().empty());
  DrawRGNCanvas(canvas);
  // GetWindowRgn is asked directly because Outline() returns an empty list both for no outline and
  // for an empty one.
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(canvas.hwnd(), copy), ERROR) << "the whole rectangle shows";
  DeleteObject(copy);
  EXPECT_EQ(FormImage().Count(ToPixel(RGB(9, 9, 9))), 320 * 180) << "cleared, nothing copied";
  EXPECT_EQ(canvas.Tag(), "0,2");
  // The work picture keeps the pixels of earlier cycles in fill mode.
  EXPECT_EQ(WorkImage().At(6, 1), ToPixel(kPink));
}

TEST_F(Canvas, PictureModeClearsTheWorkPictureAtTheFirstAddOfACycle) {
  InitRGNCanvas(canvas, 1);
  AddRGNCanvas(8, canvas, 0, 0);
  DrawRGNCanvas(canvas);
  EXPECT_EQ(FormImage().At(6, 1), ToPixel(RGB(0, 0, 0)));       // weight's black tip
  EXPECT_EQ(FormImage().At(4, 5), ToPixel(RGB(128, 128, 128)));  // its grey body
  // 300 twips is 20 pixels, so the body pixel seen at (4, 5) is now expected at (24, 5). The
  // checks come before the draw, which shows that the add itself does the wiping.
  AddRGNCanvas(8, canvas, 300, 0);  // a new cycle: the first weight is wiped
  EXPECT_EQ(WorkImage().At(4, 5), ToPixel(0));
  EXPECT_EQ(WorkImage().At(24, 5), ToPixel(RGB(128, 128, 128)));
  DrawRGNCanvas(canvas);
  EXPECT_EQ(Outline(), ShapeAt(8, 300, 0));
}

TEST_F(Canvas, OtherModesOnlyGatherTheOutline) {
  InitRGNCanvas(canvas, 0);
  EXPECT_EQ(canvas.Tag(), "0,0");
  // Lines in two different colours, drawn after the init, mark both images. Clearing or copying
  // either one would change its row 0.
  canvas.Line(0, 0, 4800, 0, RGB(1, 1, 1));
  Work().Line(0, 0, 4800, 0, RGB(2, 2, 2));
  AddRGNCanvas(8, canvas, 0, 0, kPink);
  DrawRGNCanvas(canvas);
  EXPECT_EQ(Outline(), ShapeAt(8, 0, 0));
  EXPECT_EQ(FormImage().At(5, 0), ToPixel(RGB(1, 1, 1))) << "form image untouched";
  EXPECT_EQ(WorkImage().At(5, 0), ToPixel(RGB(2, 2, 2))) << "work image untouched";
  EXPECT_EQ(WorkImage().At(6, 1), ToPixel(0)) << "nothing filled";
}

TEST_F(Canvas, TheModeTextIsReadAsANumber) {
  InitRGNCanvas(canvas, 2);
  // The add reads "02" as 2 and writes the tag anew from that number, so the text comes back as
  // ",2".
  canvas.SetTag("0,02");
  AddRGNCanvas(8, canvas, 0, 0, kPink);
  EXPECT_EQ(canvas.Tag().substr(canvas.Tag().find(',')), ",2");
  EXPECT_EQ(WorkImage().At(6, 1), ToPixel(kPink)) << "\"02\" is fill mode";
  // Only the mode text is replaced. The region's number in front of the comma must stay, or the
  // draw would lose the gathered outline.
  canvas.SetTag(canvas.Tag().substr(0, canvas.Tag().find(',')) + ", 2.0x");
  DrawRGNCanvas(canvas);
  EXPECT_EQ(canvas.Tag(), "0, 2.0x") << "a draw keeps the mode text as it was";
}

TEST_F(Canvas, AModeThatIsNeitherOneNorTwoStaysSoFromAddToAdd) {
  // 2.5 must not be rounded on the way: as 2 it would be fill mode. The first add rewrites the
  // tag, so the second add checks that the fraction survived.
  InitRGNCanvas(canvas, 2.5);
  EXPECT_EQ(canvas.Tag(), "0,2.5");
  AddRGNCanvas(8, canvas, 0, 0, kPink);
  EXPECT_EQ(canvas.Tag().substr(canvas.Tag().find(',')), ",2.5");
  AddRGNCanvas(8, canvas, 300, 0, kPink);
  DrawRGNCanvas(canvas);
  EXPECT_EQ(WorkImage().Count(ToPixel(kPink)), 0) << "nothing filled";
  EXPECT_EQ(Outline(), Union(Region::FromRects(ShapeAt(8, 0, 0)),
                             Region::FromRects(ShapeAt(8, 300, 0))).Rects());
}

TEST_F(Canvas, InitAgainInAnotherModeTakesThatMode) {
  InitRGNCanvas(canvas, 2);
  AddRGNCanvas(8, canvas, 0, 0, kPink);
  // The region gathered in fill mode has not been drawn yet. This init drops it, so the final
  // outline holds only the shape added afterwards.
  InitRGNCanvas(canvas, 0);
  EXPECT_EQ(canvas.Tag(), "0,0");
  AddRGNCanvas(8, canvas, 300, 0, kMint);
  EXPECT_EQ(canvas.Tag().substr(canvas.Tag().find(',')), ",0");
  DrawRGNCanvas(canvas);
  EXPECT_EQ(WorkImage().Count(ToPixel(kMint)), 0) << "outline only: nothing filled";
  EXPECT_EQ(Outline(), ShapeAt(8, 300, 0));
}

TEST_F(Canvas, InitLeavesAloneARegionNamedByTheTagOfAFormThatWasNoCanvas) {
  HRGN someone_elses = CreateRectRgn(0, 0, 4, 4);
  // The tag looks just like that of a canvas in use, but this form was never initialised, so the
  // number in it is not the canvas's to delete.
  canvas.SetTag(std::to_string(static_cast<int32_t>(someone_elses)) + ",2");
  InitRGNCanvas(canvas, 2);
  EXPECT_EQ(canvas.Tag(), "0,2");
  // DeleteObject succeeds only on a live region, so this line both checks that it survived and
  // frees it.
  EXPECT_TRUE(DeleteObject(someone_elses)) << "still alive";
}

TEST_F(Canvas, RedrawingForeverLeaksNothing) {
  InitRGNCanvas(canvas, 2);
  for (int cycle = 0; cycle < 200; ++cycle) {
    // The x position cycles through 900, 915 and 930 twips, pixels 60 to 62, so the outline
    // differs from one cycle to the next. A single region left behind per cycle would add up to
    // 200.
    for (int k = 0; k < 5; ++k) AddRGNCanvas(0, canvas, 900 + 15 * (cycle % 3), 2000 - 330 * k, kPink);
    DrawRGNCanvas(canvas);
  }
  EXPECT_EQ(LiveRegionCount(), 1u);
  EXPECT_EQ(LiveBrushCount(), 0u);
}

TEST_F(Canvas, InitAgainReusesTheWorkPictureAndDropsWhatWasNotDrawn) {
  InitRGNCanvas(canvas, 2);
  HWND work = Work().hwnd();
  AddRGNCanvas(0, canvas, 0, 0, kPink);
  InitRGNCanvas(canvas, 2);
  EXPECT_EQ(Work().hwnd(), work);
  EXPECT_EQ(canvas.AddedPictureBoxes().size(), 1u);
  // The first region was never drawn, so the window owns no outline, and the second init must have
  // deleted the pending one.
  EXPECT_EQ(LiveRegionCount(), 0u);
}

TEST_F(Canvas, AFormThatIsNoCanvasIsLeftAlone) {
  // A tag without a comma has no mode part. Both the add and the draw must then return without
  // making a region or touching the tag.
  canvas.SetTag("5");
  AddRGNCanvas(0, canvas, 0, 0, kPink);
  DrawRGNCanvas(canvas);
  EXPECT_EQ(canvas.Tag(), "5");
  EXPECT_EQ(LiveRegionCount(), 0u);
}

TEST_F(Canvas, ADrawEndsByLettingWaitingEventsThroughOnAnEmptyCanvas) {
  InitRGNCanvas(canvas, 2);
  AddRGNCanvas(8, canvas, 0, 0, kPink);
  platform_test::Probe other(platform_test::PixelDesign("Other", 200, 100, 20, 20));
  other.Show();
  std::string tag_seen;
  std::vector<Rect> outline_seen;
  // This handler runs inside DrawRGNCanvas, when the draw lets the queued click through, and
  // records what an event handler finds at that moment.
  other.on_down = [&](int16_t) {
    tag_seen = canvas.Tag();
    outline_seen = Outline();
  };
  desk.MoveTo(205, 105, 0);  // a click waiting to be handled
  desk.Press(vbLeftButton, 0);
  desk.Release(vbLeftButton, 0);
  ASSERT_TRUE(desk.Call([&] { DrawRGNCanvas(canvas); }));
  EXPECT_EQ(tag_seen, "0,2") << "the click came after the draw had emptied the canvas";
  EXPECT_EQ(outline_seen, ShapeAt(8, 0, 0));
  EXPECT_FALSE(desk.InputPending());
}

TEST_F(Canvas, AnOutlineTheWindowRefusesIsDeleted) {
  InitRGNCanvas(canvas, 2);
  AddRGNCanvas(8, canvas, 0, 0, kPink);
  DrawRGNCanvas(canvas);
  // From here on the canvas's window turns down new outlines, while the one set by the draw above
  // stays in place.
  desk.refuse_outline = [&](Target& window) { return &window == &canvas; };
  AddRGNCanvas(0, canvas, 1500, 1500, kPink);
  DrawRGNCanvas(canvas);
  EXPECT_EQ(canvas.Tag(), "0,2");
  // A window takes ownership of a region only when it accepts it. After a refusal the draw still
  // owns the region and has to delete it, or two would be alive here.
  EXPECT_EQ(LiveRegionCount(), 1u) << "only the outline the window kept";
  EXPECT_EQ(Outline(), ShapeAt(8, 0, 0));
  EXPECT_TRUE(desk.Messages().empty());
}
