// The launch: what HIT makes of a strike's distance and fall speed, and how
// many steps the weight's fall takes.
#include "tests/game/game_fixture.h"

namespace game_test {
namespace {

// At 15 twips per pixel. VX is the distance's quarter, rounded (halves to
// even) and integer-divided by 15, plus 6; VY is -40 below a speed of 40,
// else -1.2 x speed rounded.
TEST(Hit, DistanceAndSpeedToTheFlight) {
  struct Row {
    float distance;
    int32_t speed;
    int32_t top_index;   // the stack before the strike
    bool flying;         // a performer in the air already
    bool launches;
    int32_t vx, vy;
  } rows[] = {
      {1000, 1, -1, false, true, 22, -40},  // 250 \ 15 = 16
      {1350, 39, -1, false, true, 28, -40}, // 337.5 rounds to 338, \ 15 = 22
      {1350, 40, 4, false, true, 28, -48},  // from 40 on the speed counts: 48
      {1000, 41, 0, false, true, 22, -49},  // 49.2
      {1000, 43, -1, false, true, 22, -52}, // 51.6 rounds up
      {0, 60, -1, false, true, 6, -72},
      {90, 39, -1, false, true, 7, -40},    // 22.5 rounds to 22
      {58, 39, -1, false, true, 6, -40},    // 14.5 rounds to 14
      {60, 39, -1, false, true, 7, -40},
      {1000, 43, 2, true, false, 0, 0},     // a strike during a flight changes nothing
      {1000, 43, kPerformersUpper, false, false, 0, 0},  // nobody left to launch
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "distance " << row.distance << ", speed " << row.speed
                                    << ", top " << row.top_index << (row.flying ? ", flying" : ""));
    TempDir folder;
    sim::Desktop desk({.app_path = folder.Path()});
    ASSERT_TRUE(desk.Start(Form1));
    const float ground = 760 * 15;
    Form1.TopIndex = row.top_index;
    Form1.Flying = VBool(row.flying);
    Form1.VX = 5;
    Form1.VY = -7;
    Form2.Move(300, 600);
    Form4.Move(900, ground - 240);  // set down where it struck
    std::vector<Rect> seesaw = desk.ScreenOutline(Form1);
    std::vector<Rect> performer = desk.ScreenOutline(Form2);
    COLORREF colour = Form2.BackColor();

    ASSERT_TRUE(desk.Call([&] { Form1.HIT(row.distance, row.speed); }));

    if (row.launches) {
      EXPECT_EQ(Form1.Flying, vbTrue);
      EXPECT_EQ(Form1.VX, row.vx);
      EXPECT_EQ(Form1.VY, row.vy);
      EXPECT_EQ(desk.ScreenOutline(Form1), ShapeAt(7, Form1.Left(), Form1.Top())) << "tipped";
      EXPECT_EQ(Form2.Left(), 0);
      EXPECT_EQ(Form2.Top(), ground - 495 - 120) << "8 pixels above the ground";
      EXPECT_EQ(desk.ScreenOutline(Form2), ShapeAt(3, 0, ground - 495 - 120)) << "stretched";
      EXPECT_EQ(Form2.BackColor(), Form1.Performers[row.top_index + 1].Color);
      // The seesaw painted, the performer a silhouette in its colour.
      const Raster& tipped = Form1.NativeWindow().image;
      EXPECT_EQ(tipped.Count(ToPixel(RGB(0, 0, 0))), 110);
      EXPECT_EQ(tipped.Count(ToPixel(RGB(192, 192, 192))), 86);
      EXPECT_EQ(tipped.Count(ToPixel(RGB(255, 0, 0))), 37);
      const Raster& flyer = Form2.NativeWindow().image;
      EXPECT_EQ(flyer.Count(ToPixel(Form2.BackColor())), flyer.Width() * flyer.Height());
      EXPECT_EQ(Form4.Left(), 900) << "the weight stays where it struck";
      continue;
    }
    EXPECT_EQ(Form1.Flying, VBool(row.flying));
    EXPECT_EQ(Form1.VX, 5);
    EXPECT_EQ(Form1.VY, -7);
    EXPECT_EQ(desk.ScreenOutline(Form1), seesaw);
    EXPECT_EQ(desk.ScreenOutline(Form2), performer);
    EXPECT_EQ(Form2.BackColor(), colour);
    EXPECT_EQ(Form2.Left(), 300);
    if (row.flying) {
      EXPECT_EQ(Form4.Left(), 900) << "it lies where it struck until the flight ends";
    } else {
      EXPECT_EQ(Form4.Left(), 1350 + 210) << "home, since no flight will send it there";
    }
    EXPECT_EQ(Form4.Top(), ground - 240);
  }
}

// A screen tall enough for a drop of 1000 pixels.
class Fall : public GameTest {
 protected:
  Fall() : GameTest({.width = 1280, .height = 1200, .work_area_height = 1160}) {}

  // Throws the weight to (left, top) pixels and counts the 20 ms pauses of
  // its fall, one per step; `clock` tells at each whether Timer1 runs.
  int StepsOfAThrow(int left, int top) {
    clock.clear();
    desk.on_sleep = [&](uint32_t ms) {
      if (ms == 20) clock += Form1.Timer1.Enabled() ? 'R' : '-';
    };
    Throw(left, top);
    EXPECT_TRUE(RunUntil([&] { return !desk.InputPending(); }));
    desk.on_sleep = nullptr;
    return static_cast<int>(clock.size());
  }
  std::string clock;
};

TEST_F(Fall, ADropOfHTwipsTakesTheFirstNWhoseTriangleReachesH) {
  // After n steps the weight has fallen 1 + 2 + ... + n twips.
  struct Row {
    int drop;  // pixels from the weight's bottom to the ground
    int steps;
  } rows[] = {{0, 1}, {1, 5}, {300, 95}, {1000, 173}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "a drop of " << row.drop << " pixels");
    // Beside the seesaw: the fall ends on the ground.
    EXPECT_EQ(StepsOfAThrow(300, Ground() - 16 - row.drop), row.steps);
    // The clock stands still during the fall; reaching the ground starts
    // it again before the last pause.
    EXPECT_EQ(clock, std::string(row.steps - 1, '-') + "R");
    EXPECT_EQ(Form1.Flying, vbFalse);
    EXPECT_EQ(Form4.Top(), Ground() * 15 - 240);
  }
}

TEST_F(Fall, TheStrikeHandsOverTheStepsMadeAsItsSpeed) {
  // From high above the raised end: more than 40 steps, so every step
  // counts in VY = -1.2 x speed.
  int steps = StepsOfAThrow(60, Ground() - 400);
  ASSERT_EQ(Form1.Flying, vbTrue);
  ASSERT_GT(steps, 40);
  EXPECT_EQ(clock, std::string(steps, '-')) << "after a strike it starts only once the fall is over";
  EXPECT_EQ(Form1.VY, -Round(1.2 * steps));
  EXPECT_EQ(Form1.VX, IntDiv(60 * 15 / 4.0, 15) + 6);
}

}  // namespace
}  // namespace game_test
