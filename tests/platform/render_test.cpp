// What the simulated screen shows: windows within their outlines in their
// stacking order, picture boxes within their containers, dialogs with their
// frame and controls, the sim font, and the PNG of it all.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <set>
#include <vector>

#include "platform/gdi.h"
#include "platform/sim/desktop.h"
#include "platform/sim/font.h"
#include "platform/system.h"
#include "tests/platform/probe.h"

using namespace platform;
using platform::sim::Desktop;
using platform_test::PixelDesign;
using platform_test::Probe;

namespace {

// Raster pixels are compared as ToPixel values, so the expected colours pass through ToPixel
// first. kDesktop is what the screen holds where no window covers it.
constexpr uint32_t kDesktop = ToPixel(RGB(58, 110, 165));
constexpr uint32_t kRed = ToPixel(RGB(255, 0, 0)), kBlue = ToPixel(RGB(0, 0, 255));
constexpr uint32_t kBlack = ToPixel(RGB(0, 0, 0));

TEST(Render, WindowsShowWithinTheirOutlinesBottomToTop) {
  Desktop desk({.width = 100, .height = 80});
  Probe low(PixelDesign("low", 0, 0, 40, 40, RGB(255, 0, 0)));
  Probe high(PixelDesign("high", 20, 20, 40, 40, RGB(0, 0, 255)));
  // This form would span the full screen, so a single green pixel anywhere gives it away.
  Probe hidden(PixelDesign("hidden", 0, 0, 100, 80, RGB(0, 255, 0)));
  ASSERT_TRUE(desk.Call([&] {
    low.Show();
    high.Show();
    hidden.Load();
    SetWindowRgn(high.hwnd(), CreateRectRgn(0, 0, 10, 40), true);  // screen columns 20 to 29
  }));
  Raster screen = desk.Render();
  EXPECT_EQ(screen.At(5, 5), kRed);
  EXPECT_EQ(screen.At(25, 25), kBlue);
  EXPECT_EQ(screen.At(35, 25), kRed) << "outside the outline the window below shows";
  EXPECT_EQ(screen.At(45, 25), kDesktop);
  EXPECT_EQ(screen.At(25, 50), kBlue);
  EXPECT_EQ(screen.Count(kBlue), 10 * 40);
  // The lower window has 1600 pixels and loses rows 20 to 39 of columns 20 to 29 to the one above,
  // 200 in all, which leaves 1400.
  EXPECT_EQ(screen.Count(kRed), 40 * 40 - 10 * 20);
  EXPECT_EQ(screen.Count(ToPixel(RGB(0, 255, 0))), 0) << "a hidden form never shows";

  ASSERT_TRUE(desk.Call([&] { low.Show(); }));
  EXPECT_EQ(desk.Render().At(25, 25), kRed) << "shown again, on top";
}

TEST(Render, PictureBoxesShowWithinTheirOutlineAndTheirContainer) {
  Desktop desk({.width = 100, .height = 80});
  const COLORREF yellow = RGB(255, 255, 0), magenta = RGB(255, 0, 255);
  Probe high(PixelDesign("high", 20, 20, 40, 40, RGB(0, 0, 255)));
  ASSERT_TRUE(desk.Call([&] {
    high.Show();
    SetWindowRgn(high.hwnd(), CreateRectRgn(0, 0, 10, 40), true);  // screen columns 20 to 29
    PictureBox& inside = high.Controls().AddPictureBox("inside");
    // Controls are placed in twips, 15 to a pixel, from their container's corner: 5 * 15 is 5
    // pixels in from the form's 20.
    inside.Move(5 * 15, 5 * 15, 10 * 15, 10 * 15);  // screen 25 to 35
    inside.SetBackColor(yellow);
    inside.SetVisible(true);
    // The form's own outline ends at column 29, so without this one the box would show 5 columns.
    // With it 3 columns by 10 rows remain, the 30 pixels counted below.
    SetWindowRgn(inside.hwnd(), CreateRectRgn(0, 0, 3, 10), true);  // screen columns 25 to 27
    PictureBox& beside = high.Controls().AddPictureBox("beside");
    // Its right edge meets the container's left edge at screen column 20, so no column of it falls
    // inside.
    beside.Move(-10 * 15, 0, 10 * 15, 10 * 15);  // left of its container
    beside.SetBackColor(magenta);
    beside.SetVisible(true);
    PictureBox& unseen = high.Controls().AddPictureBox("unseen");
    unseen.SetBackColor(magenta);
  }));
  Raster screen = desk.Render();
  EXPECT_EQ(screen.Count(ToPixel(yellow)), 3 * 10);
  EXPECT_EQ(screen.At(25, 25), ToPixel(yellow));
  EXPECT_EQ(screen.At(28, 25), kBlue) << "outside the box's outline the form shows";
  EXPECT_EQ(screen.Count(ToPixel(magenta)), 0)
      << "neither a box off its container nor a hidden one shows";
}

// A dialog with its client area at (40, 40), 200 x 100 pixels.
class Dialog : public Probe {
 public:
  // Design is static because it makes the base's argument, before the members of the Dialog exist.
  Dialog() : Probe(Design()) {}
  // Twice as wide and high as the 15 twip (one pixel) image control, so the cut can be seen. It
  // stands ahead of image, which takes its address, and so is built first and destroyed last.
  Picture green{2, 2, RGB(0, 255, 0)};
  CommandButton ok{this, "OK", "OK", {1500, 150, 750, 300}, [] {}, true};
  Label label{this, "Label1", "1", {150, 150, 600, 180}};
  // The ends lie beyond both sides of the 200 pixel client area, so the line crosses its full
  // width. Its height of 900 twips is 60 pixels down, screen row 100.
  LineControl line{this, "Line1", 0, -150, 900, 4000, 900, -1, 2};
  Image image{this, "Image1", {150, 1200, 15, 15}, &green};

 private:
  static FormDesign Design() {
    FormDesign d = PixelDesign("dialog", 40, 40, 200, 100);
    d.border_style = 3;
    return d;
  }
};

TEST(Render, ADialogHasAFrameAndItsDesignedControls) {
  Desktop desk({.width = 300, .height = 200});
  Dialog d;
  ASSERT_TRUE(desk.Call([&] { d.Show(); }));
  // The frame adds 3 pixels at the left, right and bottom and 21 above for the caption: 40 - 3, 40
  // - 21, 240 + 3, 140 + 3.
  EXPECT_EQ(desk.ScreenRect(d), (Rect{37, 19, 243, 143}));
  Raster screen = desk.Render();
  EXPECT_EQ(screen.At(37, 19), ToPixel(RGB(64, 64, 64))) << "the frame's edge";
  EXPECT_EQ(screen.At(200, 39), ToPixel(RGB(10, 36, 106))) << "the caption bar";
  EXPECT_EQ(screen.At(45, 130), ToPixel(0xF0F0F0)) << "the client area's back colour";
  EXPECT_EQ(screen.At(52, 52), kBlack) << "the top of the label's 1";
  EXPECT_NE(screen.At(50, 52), kBlack);
  EXPECT_EQ(screen.At(45, 100), kBlack) << "a line two pixels wide";
  EXPECT_EQ(screen.At(45, 101), kBlack);
  EXPECT_NE(screen.At(45, 102), kBlack);
  EXPECT_EQ(screen.Count(ToPixel(RGB(0, 255, 0))), 1) << "the image is cut to its control";
  EXPECT_EQ(screen.At(140, 50), ToPixel(RGB(64, 64, 64))) << "the button's edge";
  EXPECT_EQ(screen.At(141, 51), kBlack) << "the default button's second edge";
  // Two characters of 5 pixels centred in a button 50 wide begin at 140 + 20 = 160, and the O's
  // top starts one column further in.
  EXPECT_EQ(screen.At(161, 56), kBlack) << "the top of the O of OK, centred";

  // A Call that the program's end cuts short answers false.
  ASSERT_FALSE(desk.Call([] { End(); }));
  EXPECT_EQ(desk.Render().Count(kDesktop), 300 * 200) << "the program's windows went";
}

TEST(Render, TheSnapshotIsAPngOfTheScreen) {
  Desktop desk({.width = 64, .height = 48});
  Probe f(PixelDesign("f", 10, 5, 20, 30, RGB(200, 100, 50)));
  ASSERT_TRUE(desk.Call([&] { f.Show(); }));
  const std::string path = std::string(SEESAW_BINARY_DIR) + "/platform-test-snapshot.png";
  ASSERT_TRUE(desk.SavePng(path));

  png_image read{};
  // libpng's simplified reader needs the version set before the file is opened, and the format set
  // before the buffer size is worked out and the pixels are read.
  read.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&read, path.c_str()), 0);
  read.format = PNG_FORMAT_RGB;
  ASSERT_EQ(read.width, 64u);
  ASSERT_EQ(read.height, 48u);
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(read));
  ASSERT_NE(png_image_finish_read(&read, nullptr, rgb.data(), 0, nullptr), 0);
  Raster screen = desk.Render();
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      // Rows are packed without padding, 3 bytes a pixel, so (10, 5) starts at (5 * 64 + 10) * 3 =
      // 990.
      const png_byte* p = &rgb[(y * 64 + x) * 3];
      ASSERT_EQ(ToPixel(RGB(p[0], p[1], p[2])), screen.At(x, y)) << x << "," << y;
    }
  EXPECT_FALSE(desk.SavePng(std::string(SEESAW_BINARY_DIR) + "/no-such-folder/x.png"));
}

// The ink of one character of the sim font, as the pixels it sets.
std::vector<uint32_t> Ink(const std::string& text) {
  // The raster is as wide as a wide character, so narrow and wide glyphs give vectors of one
  // length that compare directly.
  Raster r(sim::kWideCharWidth, sim::kLineHeight, 0);
  sim::DrawSimText(r, text, 0, 0, 1);
  return {r.Data(), r.Data() + r.Width() * r.Height()};
}

TEST(SimFont, MetricsAreFixedAndGlyphsReadable) {
  EXPECT_EQ(sim::SimTextWidth("Ab人!"), 5 + 5 + 10 + 5);
  EXPECT_EQ(sim::SimTextWidth(" 12人"), 25);
  EXPECT_EQ(sim::SimTextWidth("\xFF"), 10) << "a stray byte is one wide character";
  EXPECT_EQ(sim::SimTextWidth("\xE4\xBA"), 20) << "a cut sequence: one per byte";
  EXPECT_EQ(sim::SimTextWidth(""), 0);

  // Equal glyphs collapse into one entry, so the set is as large as the string only if no two look
  // alike.
  std::set<std::vector<uint32_t>> glyphs;
  std::string characters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!";
  for (char c : characters) {
    std::vector<uint32_t> ink = Ink(std::string(1, c));
    EXPECT_NE(std::count(ink.begin(), ink.end(), 1u), 0) << c;
    glyphs.insert(ink);
  }
  EXPECT_EQ(glyphs.size(), characters.size()) << "every glyph differs from the others";
  EXPECT_EQ(Ink("q"), Ink("Q")) << "lower case is drawn as upper case";
  EXPECT_EQ(Ink(" "), Ink("")) << "a space draws nothing";
  EXPECT_NE(Ink("人"), Ink("字")) << "人 has a glyph of its own";
  EXPECT_NE(Ink("字"), Ink("")) << "other characters draw a box";

  // Drawn within a clip and cut to the raster.
  Raster r(8, 12, 0);
  Region left_half(Rect{0, 0, 4, 12});
  // Two letters from column 2 would reach column 12, but the raster ends at 8. The returned
  // rectangle is cut to the raster and not to the clip, so its right edge is 8 and not 4.
  Rect changed = sim::DrawSimText(r, "MM", 2, 0, 1, &left_half);
  EXPECT_EQ(changed, (Rect{2, 0, 8, 12}));
  for (int y = 0; y < 12; ++y)
    for (int x = 4; x < 8; ++x) EXPECT_EQ(r.At(x, y), 0u) << x << "," << y;
  EXPECT_EQ(r.At(2, 2), 1u) << "the M's left stem";
}

}  // namespace
