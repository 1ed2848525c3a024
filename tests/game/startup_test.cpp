// Start-up: the palette, the placements and the desktop the user first sees.
#include <cmath>

#include "tests/game/game_fixture.h"

namespace game_test {
namespace {

class Startup : public GameTest {};

TEST_F(Startup, WorkedLayoutAtFifteenTwipsPerPixel) {
  const float ground = 760 * 15;
  EXPECT_EQ(Form1.Width(), 1350);
  EXPECT_EQ(Form1.Height(), 270);
  EXPECT_EQ(Form1.Left(), 0);
  EXPECT_EQ(Form1.Top(), ground - 270);
  EXPECT_EQ(Form2.Width(), 180);
  EXPECT_EQ(Form2.Height(), 405);
  EXPECT_EQ(Form2.Left(), 0);
  EXPECT_EQ(Form2.Top(), ground - 435);
  EXPECT_EQ(Form4.Width(), 210);
  EXPECT_EQ(Form4.Height(), 240);
  EXPECT_EQ(Form4.Left(), 1350 + 210);
  EXPECT_EQ(Form4.Top(), ground - 240);
  EXPECT_EQ(Form1.Timer1.Interval(), 30u);
  EXPECT_TRUE(Form1.Timer1.Enabled());
}

TEST_F(Startup, TheGameStartsIdle) {
  EXPECT_EQ(Form1.Flying, vbFalse);
  EXPECT_EQ(Form1.TopIndex, -1);
  EXPECT_EQ(Form1.SwayTicks, 0);
  EXPECT_TRUE(Form1.Visible());
  EXPECT_TRUE(Form2.Visible());
  EXPECT_TRUE(Form4.Visible());
  EXPECT_FALSE(Form3.Visible()) << "the empty stack shows nothing";
  EXPECT_EQ(Form3.Tag(), "0,2");
  EXPECT_EQ(Form2.BackColor(), Form1.Performers[0].Color);
  // The outlines are the seesaw with its left end down, the standing
  // performer and the weight.
  EXPECT_EQ(desk.ScreenOutline(Form1), ShapeAt(5, Form1.Left(), Form1.Top()));
  EXPECT_EQ(desk.ScreenOutline(Form2), ShapeAt(2, Form2.Left(), Form2.Top()));
  EXPECT_EQ(desk.ScreenOutline(Form4), ShapeAt(8, Form4.Left(), Form4.Top()));
  ASSERT_TRUE(desk.RunFor(10 * kTick));
  EXPECT_EQ(PlayerCount, 0);
  EXPECT_EQ(Form1.SwayTicks, 0);
}

TEST_F(Startup, TheRecordIsLoadedBeforeTheCanvasAndTheCanvasBeforeAnyShape) {
  std::vector<Form*> order = Forms();
  auto position = [&](Form& f) { return std::find(order.begin(), order.end(), &f) - order.begin(); };
  ASSERT_EQ(order.front(), &Form1);
  EXPECT_LT(position(frmMenu), position(Form3));
  EXPECT_LT(position(Form3), position(Form2));
  EXPECT_LT(position(Form2), position(Form4));
  EXPECT_FALSE(frmMenu.Visible());
}

TEST_F(Startup, TheSnapshotShowsTheThreeObjectsOnTheGround) {
  Raster screen = desk.Render();
  ASSERT_TRUE(desk.SavePng(std::string(SEESAW_BINARY_DIR) + "/startup.png"));
  const int ground = Ground();
  // The seesaw at the bottom-left, standing on the work area's bottom.
  Rect seesaw{0, ground - 18, 90, ground};
  EXPECT_EQ(desk.ScreenRect(Form1), seesaw);
  EXPECT_EQ(CountIn(screen, seesaw, RGB(0, 0, 0)), 110);
  EXPECT_EQ(CountIn(screen, seesaw, RGB(192, 192, 192)), 86);
  EXPECT_EQ(CountIn(screen, seesaw, RGB(255, 0, 0)), 37);
  // The performer in element 0's colour, 2 pixels above the ground at the
  // left; where the seesaw's low end lies over it, the seesaw shows.
  Rect performer{0, ground - 29, 12, ground - 2};
  EXPECT_EQ(desk.ScreenRect(Form2), performer);
  Region silhouette = Region::FromRects(ShapeAt(2, 0, (ground - 29) * 15));
  Region covered = Intersect(silhouette, Region::FromRects(ShapeAt(5, 0, (ground - 18) * 15)));
  EXPECT_EQ(CountIn(screen, performer, Form1.Performers[0].Color),
            Area(silhouette.Rects()) - Area(covered.Rects()));
  // The weight one weight width right of the seesaw.
  Rect weight{104, ground - 16, 118, ground};
  EXPECT_EQ(desk.ScreenRect(Form4), weight);
  EXPECT_EQ(CountIn(screen, weight, RGB(0, 0, 0)), 41);
  EXPECT_EQ(CountIn(screen, weight, RGB(128, 128, 128)), 52);
  EXPECT_EQ(CountIn(screen, weight, RGB(255, 255, 255)), 24);
  // Nothing of the game stands anywhere else.
  Region game = Union(Union(Region::FromRects(ShapeAt(5, Form1.Left(), Form1.Top())), silhouette),
                      Region::FromRects(ShapeAt(8, Form4.Left(), Form4.Top())));
  COLORREF background = ToColorRef(screen.At(1279, 0));
  EXPECT_EQ(CountIn(screen, {0, 0, 1280, 800}, background), 1280 * 800 - Area(game.Rects()));
}

// The palette takes the first 300 fractions after seeding: red, green, blue
// for element 0 first, element 99's blue last.
class Palette : public GameTest {
 protected:
  Palette() { start_later = true; }
};

TEST_F(Palette, ChannelsComeInOrderAndStayLight) {
  std::vector<float> fractions;
  for (int i = 0; i < 300; ++i) fractions.push_back(static_cast<float>((i * 37) % 300) / 300.0f);
  fractions[0] = std::nextafter(1.0f, 0.0f);  // just below 1: still 255, never 256
  fractions[1] = 0.0f;
  desk.QueueRandom(fractions);
  ASSERT_TRUE(desk.Start(Form1));
  for (int k = 0; k < 100; ++k) {
    COLORREF c = Form1.Performers[k].Color;
    int red = c & 0xFF, green = (c >> 8) & 0xFF, blue = (c >> 16) & 0xFF;
    EXPECT_EQ(red, static_cast<int>(std::floor(fractions[3 * k] * 128.0 + 128))) << k;
    EXPECT_EQ(green, static_cast<int>(std::floor(fractions[3 * k + 1] * 128.0 + 128))) << k;
    EXPECT_EQ(blue, static_cast<int>(std::floor(fractions[3 * k + 2] * 128.0 + 128))) << k;
    EXPECT_EQ(Form1.Performers[k].X, 0);
    EXPECT_EQ(Form1.Performers[k].Y, 0);
    EXPECT_EQ(Form1.Performers[k].Sway, 0);
  }
  EXPECT_EQ(Form1.Performers[0].Color & 0xFF, 255u);
  EXPECT_EQ((Form1.Performers[0].Color >> 8) & 0xFF, 128u);
}

// The generator is seeded from the clock at start-up: another start, another
// palette; the same seed, the same palette.
TEST(PaletteSeed, EachStartSeedsTheGeneratorAfresh) {
  auto palette = [](uint32_t seed) {
    TempDir folder;
    sim::Desktop desk({.app_path = folder.Path(), .random_seed = seed});
    std::vector<COLORREF> colours;
    if (!desk.Start(Form1)) return colours;
    for (const Performer& p : Form1.Performers) colours.push_back(p.Color);
    return colours;
  };
  std::vector<COLORREF> first = palette(1), second = palette(2);
  ASSERT_EQ(first.size(), 100u);
  EXPECT_NE(first, second);
  EXPECT_EQ(palette(2), second);
}

TEST_F(Palette, EveryChannelOfARandomPaletteLiesBetween128And255) {
  ASSERT_TRUE(desk.Start(Form1));
  for (const Performer& p : Form1.Performers)
    for (int shift : {0, 8, 16}) {
      int channel = (p.Color >> shift) & 0xFF;
      EXPECT_GE(channel, 128);
      EXPECT_LE(channel, 255);
    }
}

// On a screen of 12 twips per pixel the windows keep their twips sizes and
// stand on the ground all the same.
class FinerScreen : public GameTest {
 protected:
  FinerScreen()
      : GameTest({.twips_per_pixel_x = 12, .twips_per_pixel_y = 12, .work_area_height = 700}) {}
};

TEST_F(FinerScreen, TheObjectsStandOnTheGround) {
  const float ground = 700 * 12;
  EXPECT_EQ(Form1.Top(), ground - 270);
  EXPECT_EQ(Form2.Top(), ground - 405 - 24);
  EXPECT_EQ(Form4.Left(), 1350 + 210);
  // Sizes stay in twips: 270 twips are 22 whole pixels here, and the shape
  // keeps its 18 pixels.
  EXPECT_EQ(desk.ScreenRect(Form1), (Rect{0, 677, 112, 699}));
  EXPECT_EQ(desk.ScreenOutline(Form1), ShapeAt(5, Form1.Left(), Form1.Top()));
}

}  // namespace
}  // namespace game_test
