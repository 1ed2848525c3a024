// Window outlines and drawing on surfaces: who owns a region, and what the
// clip region lets through.
#include <gtest/gtest.h>

#include "platform/driver.h"
#include "platform/gdi.h"
#include "platform/sim/desktop.h"
#include "tests/platform/probe.h"

using namespace platform;
using platform::sim::Desktop;
using platform_test::PixelDesign;
using platform_test::Probe;

namespace {

// Follows regions by handle and by LiveRegionCount to see who deletes them, and checks which
// pixels drawing on a form's surface changes. A window owns its outline once SetWindowRgn has
// succeeded, while a clip region is copied and stays the caller's to delete. The drawing tests
// read a small form back as rows of text, and later steps build on the pixels and the clip left by
// earlier ones.
bool Alive(HRGN region) { return detail::RegionFromHandle(region) != nullptr; }

TEST(WindowOutline, TheWindowOwnsItsOutlineAndRegionCountsStayFlat) {
  Desktop desk;
  Probe f(PixelDesign("f", 0, 0, 20, 20));
  PictureBox& box = f.Controls().AddPictureBox("box");
  // Counted once the form and the box exist, so later counts show only what the outlines add.
  const size_t base = LiveRegionCount();

  HRGN first = CreateRectRgn(0, 0, 5, 5);
  EXPECT_NE(SetWindowRgn(f.hwnd(), first, true), 0);
  EXPECT_EQ(f.NativeWindow().outline, first);
  EXPECT_EQ(LiveRegionCount(), base + 1) << "the outline is a live region";

  HRGN second = CreateRectRgn(0, 0, 8, 8);
  EXPECT_NE(SetWindowRgn(f.hwnd(), second, true), 0);
  EXPECT_FALSE(Alive(first)) << "the outline replaced is deleted";
  // The old and the new outline are the same region here. Deleting the replaced one without
  // comparing the two would leave the window with a dead handle.
  EXPECT_NE(SetWindowRgn(f.hwnd(), second, true), 0);
  EXPECT_TRUE(Alive(second)) << "handing the same region over again keeps it";
  EXPECT_EQ(LiveRegionCount(), base + 1);

  // Region 0 takes the outline away, and the window deletes the region it held.
  EXPECT_NE(SetWindowRgn(f.hwnd(), 0, true), 0);
  EXPECT_FALSE(Alive(second));
  EXPECT_EQ(f.NativeWindow().outline, 0u);
  EXPECT_EQ(LiveRegionCount(), base);

  // Nothing is taken over when the call fails.
  HRGN spare = CreateRectRgn(0, 0, 3, 3);
  EXPECT_EQ(SetWindowRgn(0xDEAD, spare, true), 0) << "an unknown window";
  EXPECT_TRUE(Alive(spare));
  // The failed call left spare with the caller, so it can still be handed to a real window.
  EXPECT_NE(SetWindowRgn(f.hwnd(), spare, true), 0);
  EXPECT_EQ(SetWindowRgn(f.hwnd(), 0xBEEF, true), 0) << "an unknown region";
  EXPECT_EQ(f.NativeWindow().outline, spare);

  // Outlines change hands every step of a game; the count never grows.
  for (int i = 0; i < 200; ++i) {
    SetWindowRgn(f.hwnd(), CreateRectRgn(0, 0, i + 1, 2), true);
    SetWindowRgn(box.hwnd(), CreateRectRgn(i, 0, i + 3, 2), true);
  }
  // The loop makes 400 regions, and each call deletes the one it replaces, spare included. One for
  // the form and one for the box remain.
  EXPECT_EQ(LiveRegionCount(), base + 2);

  // Unloading deletes the outlines of the form and of its picture boxes.
  f.Unload();
  EXPECT_EQ(LiveRegionCount(), base);
}

TEST(WindowOutline, GetWindowRgnCopiesTheOutline) {
  Desktop desk;
  Probe f(PixelDesign("f", 0, 0, 20, 20));
  // GetWindowRgn fills a region that exists already, so the caller makes one first. Its odd place
  // shows below that a failed call leaves it alone.
  HRGN dest = CreateRectRgn(1, 1, 2, 2);
  EXPECT_EQ(GetWindowRgn(f.hwnd(), dest), ERROR) << "no outline yet";
  EXPECT_EQ(GetRegionRects(dest), (std::vector<Rect>{{1, 1, 2, 2}})) << "dest unchanged";

  // An L: a column and a foot.
  HRGN outline = CreateRectRgn(0, 0, 2, 6);
  HRGN foot = CreateRectRgn(0, 4, 6, 6);
  // The outline is both a source and the destination. The L cannot be a single rectangle, hence
  // COMPLEXREGION below.
  CombineRgn(outline, outline, foot, RGN_OR);
  DeleteObject(foot);
  std::vector<Rect> shape = GetRegionRects(outline);
  SetWindowRgn(f.hwnd(), outline, true);

  EXPECT_EQ(GetWindowRgn(f.hwnd(), dest), COMPLEXREGION);
  EXPECT_EQ(GetRegionRects(dest), shape);
  OffsetRgn(dest, 5, 5);
  EXPECT_EQ(GetRegionRects(outline), shape) << "a copy, not the outline itself";
  EXPECT_EQ(GetWindowRgn(f.hwnd(), 0xBEEF), ERROR);
  EXPECT_EQ(GetWindowRgn(0xDEAD, dest), ERROR);
  // Only dest is deleted here: the outline belongs to the window.
  DeleteObject(dest);
}

// A 6 x 2 surface whose pixels are tested against a pattern of '#' (ink)
// and '.' (paper).
class Surface : public ::testing::Test {
 protected:
  static constexpr COLORREF kPaper = RGB(255, 255, 255), kInk = RGB(200, 0, 0);
  // Members are built in this order and destroyed in reverse, so the desktop is there for the
  // form's whole life.
  Desktop desk;
  Probe form{PixelDesign("surface", 0, 0, 6, 2, kPaper)};

  // Turns the form's image into text row by row. A pixel of neither colour becomes '?', so a wrong
  // colour fails the comparison instead of passing for paper.
  std::vector<std::string> Pattern() {
    const Raster& image = form.NativeWindow().image;
    std::vector<std::string> rows;
    for (int y = 0; y < image.Height(); ++y) {
      std::string row;
      for (int x = 0; x < image.Width(); ++x)
        row += image.At(x, y) == ToPixel(kInk) ? '#' : image.At(x, y) == ToPixel(kPaper) ? '.' : '?';
      rows.push_back(row);
    }
    return rows;
  }
  // Each call makes a new brush, which the caller has to delete.
  HBRUSH InkBrush() {
    LOGBRUSH lb{BS_SOLID, kInk, 0};
    return CreateBrushIndirect(&lb);
  }
};

TEST_F(Surface, TheClipRegionIsACopyThatLimitsEveryDrawing) {
  // Right and bottom are left out, so this lets through just columns 2 and 3 of the top row.
  HRGN clip = CreateRectRgn(2, 0, 4, 1);
  EXPECT_EQ(SelectClipRgn(form.hdc(), clip), SIMPLEREGION);
  DeleteObject(clip);  // the surface keeps its own copy

  HRGN everything = CreateRectRgn(-5, -5, 50, 50);
  HBRUSH ink = InkBrush();
  EXPECT_TRUE(FillRgn(form.hdc(), everything, ink));
  EXPECT_EQ(Pattern(), (std::vector<std::string>{"..##..", "......"}));

  form.Cls();
  // 15 twips down is row 1, and the clip, still selected, covers row 0 only.
  form.Line(0, 15, 90, 15, kInk);
  EXPECT_EQ(Pattern(), (std::vector<std::string>{"......", "......"})) << "the line misses the clip";
  Picture block(6, 2, kInk);
  // The block starts at column -1 and covers columns up to 4 in both rows. The clip cuts that to
  // the same two pixels as before.
  form.PaintPicture(block, -15, 0, SRCCOPY);
  EXPECT_EQ(Pattern(), (std::vector<std::string>{"..##..", "......"}));

  // Region 0 removes the clip, so the fill below reaches the whole surface.
  EXPECT_EQ(SelectClipRgn(form.hdc(), 0), SIMPLEREGION);
  FillRgn(form.hdc(), everything, ink);
  EXPECT_EQ(Pattern(), (std::vector<std::string>{"######", "######"}));

  EXPECT_EQ(SelectClipRgn(0xDEAD, everything), ERROR);
  EXPECT_EQ(SelectClipRgn(form.hdc(), 0xBEEF), ERROR);
  EXPECT_FALSE(FillRgn(form.hdc(), everything, 0xBEEF)) << "an unknown brush";
  DeleteObject(everything);
  DeleteObject(ink);
}

TEST_F(Surface, BitBltCopiesABlockWithinTheClip) {
  Probe source(PixelDesign("source", 0, 0, 3, 2, kPaper));
  source.Line(0, 0, 45, 0, kInk);  // the top row of the source is ink
  // Three ink pixels from the source's top row land in row 1, columns 2 to 4.
  EXPECT_TRUE(BitBlt(form.hdc(), 2, 1, 3, 1, source.hdc(), 0, 0, SRCCOPY));
  EXPECT_EQ(Pattern(), (std::vector<std::string>{"......", "..###."}));

  HRGN clip = CreateRectRgn(0, 0, 1, 2);
  SelectClipRgn(form.hdc(), clip);
  DeleteObject(clip);
  // The block is 3 x 2, but only column 0 passes the clip: ink in the top row, paper below it.
  EXPECT_TRUE(BitBlt(form.hdc(), 0, 0, 3, 2, source.hdc(), 0, 0, SRCCOPY));
  EXPECT_EQ(Pattern(), (std::vector<std::string>{"#.....", "..###."}));
  // With the clip gone, the unchanged pattern below shows that the refused calls drew nothing, not
  // that a clip hid it.
  SelectClipRgn(form.hdc(), 0);

  EXPECT_FALSE(BitBlt(form.hdc(), 0, 0, 6, 2, source.hdc(), 0, 0, 0x00EE0086)) << "only SRCCOPY";
  EXPECT_FALSE(BitBlt(form.hdc(), 0, 0, 6, 2, 0xDEAD, 0, 0, SRCCOPY));
  EXPECT_EQ(Pattern(), (std::vector<std::string>{"#.....", "..###."}));

  // Within one surface the block moves as a whole, overlap or not.
  EXPECT_TRUE(BitBlt(form.hdc(), 1, 1, 5, 1, form.hdc(), 0, 1, SRCCOPY));
  // Columns 0 to 4 moved one to the right. Copying pixel by pixel from the left would have spread
  // the paper of column 0 over the whole row.
  EXPECT_EQ(Pattern(), (std::vector<std::string>{"#.....", "...###"}));
}

}  // namespace
