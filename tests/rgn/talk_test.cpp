// The talk window: a balloon with one line of text whose tail points at a
// screen position. The simulated desktop's font makes a text of four blanks
// exactly 20 pixels wide and leaves no ink, so the rendered balloon can be
// compared with the drawings pixel for pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/region_engine.h"
#include "platform/sim/desktop.h"
#include "platform/sim/font.h"
#include "platform/system.h"
#include "rgn/mod_RGN_Data.h"
#include "rgn/mod_RGN_Proc.h"
#include "tests/platform/probe.h"

using namespace platform;
using namespace mod_RGN_Proc;

namespace {

// X: the black outline, -: an edge line (black), o: the white inside,
// .: outside the window's outline.
const std::vector<std::string> kTailLeft = {
    "...................................",
    ".......X--------------------X......",
    ".....XXooooooooooooooooooooooXX....",
    "...XXooooooooooooooooooooooooooXX..",
    "...XooooooooooooooooooooooooooooX..",
    "..XooooooooooooooooooooooooooooooX.",
    ".XooooooooooooooooooooooooooooooooX",
    ".XooooooooooooooooooooooooooooooooX",
    ".XooooooooooooooooooooooooooooooooX",
    ".XooooooooooooooooooooooooooooooooX",
    ".XooooooooooooooooooooooooooooooooX",
    "..XooooooooooooooooooooooooooooooX.",
    "..XXooooooooooooooooooooooooooooX..",
    "..XooooooooooooooooooooooooooooXX..",
    ".XoooooooooooooooooooooooooooXX....",
    ".XoooXXX--------------------X......",
    "XooXX..............................",
    "XXX................................",
};
const std::vector<std::string> kTailRight = {
    "...................................",
    "......X--------------------X.......",
    "....XXooooooooooooooooooooooXX.....",
    "..XXooooooooooooooooooooooooooXX...",
    "..XooooooooooooooooooooooooooooX...",
    ".XooooooooooooooooooooooooooooooX..",
    "XooooooooooooooooooooooooooooooooX.",
    "XooooooooooooooooooooooooooooooooX.",
    "XooooooooooooooooooooooooooooooooX.",
    "XooooooooooooooooooooooooooooooooX.",
    "XooooooooooooooooooooooooooooooooX.",
    ".XooooooooooooooooooooooooooooooX..",
    "..XooooooooooooooooooooooooooooXX..",
    "..XXooooooooooooooooooooooooooooX..",
    "....XXoooooooooooooooooooooooooooX.",
    "......X--------------------XXXoooX.",
    "..............................XXooX",
    "................................XXX",
};

constexpr uint32_t kDesktop = 0xFF123456;

class Talk : public ::testing::Test {
 protected:
  // The balloon as the screen shows it, read back into the drawing's letters.
  std::vector<std::string> Seen(int left, int top, int width, int height) {
    Raster screen = desk.Render();
    std::vector<std::string> rows;
    for (int y = top; y < top + height; ++y) {
      std::string row;
      for (int x = left; x < left + width; ++x) {
        uint32_t p = screen.At(x, y);
        row += p == ToPixel(RGB(0, 0, 0)) ? 'X' : p == ToPixel(RGB(255, 255, 255)) ? 'o' : '.';
      }
      rows.push_back(row);
    }
    return rows;
  }
  // The drawing with a body `width` pixels wide instead of 20: the column at
  // `body` repeated.
  static std::vector<std::string> Stretched(std::vector<std::string> drawing, size_t body,
                                            size_t width) {
    for (std::string& row : drawing) row = row.substr(0, body) + std::string(width, row[body]) +
                                           row.substr(body + 20);
    return drawing;
  }
  static std::vector<std::string> Expected(std::vector<std::string> drawing) {
    for (std::string& row : drawing)
      for (char& c : row)
        if (c == '-') c = 'X';
    return drawing;
  }

  sim::Desktop desk{{.width = 200, .height = 120, .work_area_height = 110}};
  Form balloon{{.name = "Balloon", .width = 4680, .height = 3195}};
};

}  // namespace

TEST_F(Talk, TheSimulatedFontMakesFourBlanksTwentyPixelsWide) {
  EXPECT_EQ(balloon.TextWidth("    "), 20 * 15);
}

TEST_F(Talk, TailOnTheLeftMatchesTheDrawing) {
  // The tail's tip, at the window's lower-left corner, is one pixel above
  // the point (60, 80) and in its column.
  MakeRGNTalkWindow(balloon, "    ", 60 * 15, 80 * 15, 0);
  EXPECT_TRUE(balloon.Visible());
  EXPECT_EQ(balloon.Width(), 20 * 15 + 225);
  EXPECT_EQ(balloon.Height(), 270);
  EXPECT_EQ(desk.ScreenRect(balloon), (Rect{60, 62, 95, 80}));
  EXPECT_EQ(Seen(60, 62, 35, 18), Expected(kTailLeft));
  EXPECT_EQ(balloon.Caption(), "MakeRGNTalkWindowTitle");
  EXPECT_EQ(balloon.GetFont().name, "ＭＳ Ｐゴシック");
  EXPECT_FLOAT_EQ(balloon.GetFont().size, 8.25f);
}

TEST_F(Talk, TailOnTheRightMatchesTheDrawing) {
  // The balloon lies left of the point: its right edge at x = 100, the tip
  // one pixel left of it and one above y = 80.
  MakeRGNTalkWindow(balloon, "    ", 100 * 15, 80 * 15, 1);
  EXPECT_EQ(desk.ScreenRect(balloon), (Rect{65, 62, 100, 80}));
  EXPECT_EQ(Seen(65, 62, 35, 18), Expected(kTailRight));
}

TEST_F(Talk, ALongTextStretchesTheBodyAndTheFrameReachesTheFarEnd) {
  const std::string blanks(20, ' ');  // 100 pixels: a window of 115
  MakeRGNTalkWindow(balloon, blanks, 60 * 15, 80 * 15, 0);
  EXPECT_EQ(desk.ScreenRect(balloon), (Rect{60, 62, 175, 80}));
  EXPECT_EQ(Seen(60, 62, 115, 18), Expected(Stretched(kTailLeft, 8, 100)));
  MakeRGNTalkWindow(balloon, blanks, 190 * 15, 80 * 15, 1);
  EXPECT_EQ(desk.ScreenRect(balloon), (Rect{75, 62, 190, 80}));
  EXPECT_EQ(Seen(75, 62, 115, 18), Expected(Stretched(kTailRight, 7, 100)));
}

TEST_F(Talk, AFormShapedBeforeLosesItsOutline) {
  for (int side : {0, 1}) {
    SCOPED_TRACE(side);
    balloon.Show();
    SetWindowRgn(balloon.hwnd(), CreateRectRgn(0, 0, 200, 100), true);
    MakeRGNTalkWindow(balloon, "    ", (side == 0 ? 60 : 95) * 15, 80 * 15, side);
    EXPECT_EQ(desk.ScreenRect(balloon), (Rect{60, 62, 95, 80}));
    EXPECT_EQ(Seen(60, 62, 35, 18), Expected(side == 0 ? kTailLeft : kTailRight));
    balloon.Unload();
  }
}

TEST_F(Talk, ASecondBalloonOnTheSameFormShowsOnlyItself) {
  // A long balloon with its tail on the left, then a short one with its
  // tail on the right, without unloading the form in between: the frame
  // box is reused and cut anew.
  for (int side : {0, 1}) {
    SCOPED_TRACE(side);
    MakeRGNTalkWindow(balloon, std::string(20, ' '), 60 * 15, 80 * 15, 1 - side);
    MakeRGNTalkWindow(balloon, "    ", (side == 0 ? 60 : 95) * 15, 80 * 15, side);
    EXPECT_EQ(desk.ScreenRect(balloon), (Rect{60, 62, 95, 80}));
    EXPECT_EQ(Seen(60, 62, 35, 18), Expected(side == 0 ? kTailLeft : kTailRight));
  }
}

TEST_F(Talk, TheTextStandsInsideTheBody) {
  balloon.SetForeColor(RGB(255, 0, 0));  // the balloon's text is black whatever the form's was
  const std::string text = " 7人!";
  MakeRGNTalkWindow(balloon, text, 30 * 15, 60 * 15, 0);
  EXPECT_EQ(balloon.Width(), balloon.TextWidth(text) + 225);
  // Printed from (128, 52) twips: pixel column 8, row 3, in black on the
  // white body, as the desktop's font draws it.
  const int width = sim::SimTextWidth(text);
  Raster expected(width, sim::kLineHeight, ToPixel(RGB(255, 255, 255)));
  sim::DrawSimText(expected, text, 0, 0, ToPixel(RGB(0, 0, 0)));
  const Raster& image = balloon.NativeWindow().image;
  for (int y = 0; y < sim::kLineHeight; ++y)
    for (int x = 0; x < width; ++x) ASSERT_EQ(image.At(8 + x, 3 + y), expected.At(x, y)) << x << "," << y;
  EXPECT_GT(expected.Count(ToPixel(RGB(0, 0, 0))), 0);
}

TEST_F(Talk, AnEmptyTextGivesTheTwoEndsAlone) {
  MakeRGNTalkWindow(balloon, "", 30 * 15, 60 * 15, 0);
  EXPECT_EQ(balloon.Width(), 225);
  std::vector<Rect> outline = desk.ScreenOutline(balloon);
  Region ends = Union(Region::FromRects(std::vector<Rect>{}), Region::FromRects(outline));
  HRGN left = MakeRGN(10000, 0, 0), right = MakeRGN(10001, 120, 0);
  CombineRgn(left, left, right, RGN_OR);
  OffsetRgn(left, 30, 60 - 18);
  EXPECT_EQ(outline, GetRegionRects(left));
  DeleteObject(left);
  DeleteObject(right);
}

TEST_F(Talk, ASecondBalloonOnTheSameFormIsHarmless) {
  MakeRGNTalkWindow(balloon, "    ", 60 * 15, 80 * 15, 0);
  size_t regions = LiveRegionCount();
  MakeRGNTalkWindow(balloon, "    ", 60 * 15, 80 * 15, 0);
  EXPECT_EQ(balloon.AddedPictureBoxes().size(), 1u) << "the frame box is reused";
  EXPECT_EQ(LiveRegionCount(), regions);
  EXPECT_EQ(Seen(60, 62, 35, 18), Expected(kTailLeft));
}

TEST_F(Talk, UnloadingTheFormRemovesTheBalloon) {
  MakeRGNTalkWindow(balloon, "    ", 60 * 15, 80 * 15, 0);
  balloon.Unload();
  EXPECT_EQ(LiveRegionCount(), 0u);
  Raster screen = desk.Render();
  EXPECT_EQ(screen.Count(ToPixel(RGB(255, 255, 255))), 0);
  // The next balloon is built on a freshly loaded form.
  MakeRGNTalkWindow(balloon, "    ", 60 * 15, 80 * 15, 0);
  EXPECT_EQ(Seen(60, 62, 35, 18), Expected(kTailLeft));
}

TEST_F(Talk, AnUnknownTailSideLeavesTheWholeRectangle) {
  balloon.Show();
  SetWindowRgn(balloon.hwnd(), CreateRectRgn(0, 0, 5, 5), true);  // an outline from before
  MakeRGNTalkWindow(balloon, "    ", 60 * 15, 80 * 15, 2);
  EXPECT_EQ(LiveRegionCount(), 0u) << "the outline removed, nothing else made";
  const Raster& image = balloon.NativeWindow().image;
  EXPECT_EQ(image.Count(ToPixel(RGB(255, 255, 255))), image.Width() * image.Height())
      << "no edge line drawn";
  EXPECT_EQ(desk.ScreenRect(balloon), (Rect{60, 62, 95, 80})) << "x is not changed";
  EXPECT_EQ(desk.ScreenOutline(balloon), (std::vector<Rect>{{60, 62, 95, 80}}));
}

TEST_F(Talk, TheBalloonIsShownInPlaceBeforeWaitingEventsRun) {
  platform_test::Probe other(platform_test::PixelDesign("Other", 150, 10, 20, 20));
  other.Show();
  bool shown = false;
  Rect place;
  other.on_down = [&](int16_t) {
    shown = balloon.Visible();
    place = desk.ScreenRect(balloon);
  };
  desk.MoveTo(155, 15, 0);  // a click waiting to be handled
  desk.Press(vbLeftButton, 0);
  desk.Release(vbLeftButton, 0);
  ASSERT_TRUE(desk.Call([&] { MakeRGNTalkWindow(balloon, "    ", 60 * 15, 80 * 15, 0); }));
  EXPECT_TRUE(shown);
  EXPECT_EQ(place, (Rect{60, 62, 95, 80}));
  EXPECT_FALSE(desk.InputPending());
}

TEST_F(Talk, AWholeOutlineTheWindowRefusesIsDeleted) {
  // The form takes the two ends (its first two outlines) and refuses the
  // whole balloon: it keeps the ends.
  int outlines = 0;
  desk.refuse_outline = [&](Target& window) { return &window == &balloon && ++outlines == 3; };
  MakeRGNTalkWindow(balloon, "    ", 60 * 15, 80 * 15, 0);
  EXPECT_EQ(outlines, 3);
  HRGN ends = MakeRGN(10000, 0, 0), right = MakeRGN(10001, 20 * 15 + 120, 0);
  CombineRgn(ends, ends, right, RGN_OR);
  OffsetRgn(ends, 60, 62);
  EXPECT_EQ(desk.ScreenOutline(balloon), GetRegionRects(ends));
  DeleteObject(ends);
  DeleteObject(right);
  EXPECT_EQ(LiveRegionCount(), 2u) << "the outlines of the form and of its frame box";
  EXPECT_TRUE(desk.Messages().empty());
}
