// The flight: traced tick by tick against its formulas, and how it ends on
// the ground or on the top performer's head.
#include "tests/game/game_fixture.h"

namespace game_test {
namespace {

const float kGround = 760 * 15;
const float kLaunchTop = kGround - 495 - 120;

// A non-negative twips value in whole pixels, at 15 twips per pixel.
float WholePixels(float twips) { return static_cast<float>(static_cast<int>(twips) / 15 * 15); }

class Flight : public GameTest {
 protected:
  // Runs the clock until the next flight step has been made.
  void OneStep() {
    const int32_t vy = Form1.VY;
    ASSERT_TRUE(RunUntil([&] { return Form1.VY != vy; }, 1000));
    ASSERT_EQ(Form1.VY, vy + 1) << "one step, not more";
  }
};

TEST_F(Flight, ALaunchAtVY48TracedTickByTick) {
  ASSERT_TRUE(desk.Call([] { Form1.HIT(1000, 40); }));
  ASSERT_EQ(Form1.VX, 22);
  ASSERT_EQ(Form1.VY, -48);
  // After k ticks: moved by 22 k to the right and by -48 - 47 - ... up to
  // -48 + k - 1 downwards; the speed then is -48 + k.
  std::vector<float> tops = {Form2.Top()};
  for (int k = 1; k <= 99; ++k) {
    SCOPED_TRACE(testing::Message() << "tick " << k);
    ASSERT_NO_FATAL_FAILURE(OneStep());
    ASSERT_EQ(Form1.Flying, vbTrue);
    EXPECT_EQ(Form2.Left(), 22.0f * k);
    EXPECT_EQ(Form2.Top(), kLaunchTop - 48.0f * k + k * (k - 1) / 2.0f);
    EXPECT_EQ(desk.ScreenOutline(Form2), ShapeAt(3, Form2.Left(), Form2.Top()));
    tops.push_back(Form2.Top());
  }
  // Highest after 48 ticks, back at the start height after 97.
  EXPECT_EQ(std::min_element(tops.begin(), tops.end()) - tops.begin(), 48);
  EXPECT_EQ(tops[48], kLaunchTop - 1176);
  EXPECT_EQ(tops[97], kLaunchTop);

  // Tick 100 brings its bottom 150 twips down, past the ground line: the
  // first performer starts the stack, its X the window's Left in whole
  // pixels, its full body on the ground.
  ASSERT_NO_FATAL_FAILURE(OneStep());
  ASSERT_EQ(Form1.Flying, vbFalse);
  ASSERT_EQ(Form1.TopIndex, 0);
  EXPECT_EQ(Form1.Performers[0].X, 2190) << "2200 twips is pixel 146";
  EXPECT_EQ(Form1.Performers[0].Y, kGround - 405);
  EXPECT_TRUE(Form3.Visible());
  EXPECT_EQ(desk.ScreenOutline(Form3), ShapeAt(0, 2190, kGround - 405));
}

TEST_F(Flight, AMissComesDownWhereTheFlightReachesTheGround) {
  // The stack's one performer far to the right: the same flight misses it.
  Form1.TopIndex = 0;
  Form1.Performers[0].X = 15000;
  Form1.Performers[0].Y = kGround - 405;
  ASSERT_TRUE(desk.Call([] { Form1.HIT(1000, 40); }));
  std::vector<std::pair<float, float>> paused_at;
  desk.on_sleep = [&](uint32_t ms) {
    if (ms == 500) paused_at.push_back({Form2.Left(), Form2.Top()});
  };
  for (int k = 1; k <= 100; ++k) ASSERT_NO_FATAL_FAILURE(OneStep());
  EXPECT_EQ(Form1.TopIndex, 0);
  EXPECT_EQ(paused_at, (std::vector<std::pair<float, float>>{{2200, kGround - 405 + 30}}));
  EXPECT_EQ(Form1.Flying, vbFalse);
}

// A timer of the test's own, due every millisecond: at a moment when Timer1
// is due too it fires after it, and so inside Timer1's tick when that tick
// lets waiting events run.
TEST_F(Flight, EachStepInTheAirLetsWaitingEventsRunWithTheClockStopped) {
  std::vector<int32_t> inside_a_tick;  // VY as seen from there
  Form watch({.name = "Watch"});
  Timer every_millisecond(&watch, "Timer1", [&] {
    if (!Form1.Timer1.Enabled()) inside_a_tick.push_back(Form1.VY);
  }, 1);
  watch.Load();
  ASSERT_TRUE(desk.Call([] { Form1.HIT(1000, 40); }));
  ASSERT_TRUE(RunUntil([] { return Form1.Flying == vbFalse; }));
  // Once after each of the 100 steps, the last one drawing the stack.
  std::vector<int32_t> expected;
  for (int32_t vy = -47; vy <= 52; ++vy) expected.push_back(vy);
  EXPECT_EQ(inside_a_tick, expected);
}

// One step of a flight onto a stack of one, whose performer stands with its
// head's pixels at rows 601 to 608 (Y 9000 twips) from column 102 on (X 1500).
// The flying feet are rows 28 to 31 of the stretched performer; a window top
// at pixel 576 puts them on rows 4 to 7 of the head.
TEST(Landing, WhereAndWhenTheFeetMeetTheHead) {
  struct Row {
    const char* what;
    float left, top;  // Form2 after the step, twips
    int32_t vy;       // VY before the step
    int32_t sway;     // the top performer's
    int32_t head_y;   // the top performer's Y
    enum { kFlies, kJoins, kMisses } outcome;
  } rows[] = {
      {"falling onto the head", 1507, 8647, 3, 0, 9000, Row::kJoins},
      {"the first step down", 1500, 8640, 0, 0, 9000, Row::kJoins},
      {"level: VY reaches 0", 1500, 8640, -1, 0, 9000, Row::kFlies},
      {"rising through the head", 1500, 8640, -6, 0, 9000, Row::kFlies},
      {"beside the head", 1665, 8640, 3, 0, 9000, Row::kFlies},
      {"past the body, below the head", 1500, 8760, 3, 0, 9000, Row::kFlies},
      {"the head at rest, though swayed away", 1560, 8640, 3, -45, 9000, Row::kJoins},
      {"only the swayed head below", 1440, 8640, 3, -45, 9000, Row::kFlies},
      // The window's bottom reaches the ground line (pixel 760) in the step
      // that puts the feet on a head standing that low: the ground counts.
      {"ground and head at once", 1500, 727 * 15, 3, 0, 751 * 15, Row::kMisses},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir folder;
    sim::Desktop desk({.app_path = folder.Path()});
    Player player(desk);
    ASSERT_TRUE(desk.Start(Form1));
    ASSERT_TRUE(desk.Call([] { Form1.HIT(1000, 1); }));  // the stretched performer in the air
    Form1.TopIndex = 0;
    Form1.Performers[0].X = 1500;
    Form1.Performers[0].Y = row.head_y;
    Form1.Performers[0].Sway = row.sway;
    Form1.VX = 7;
    Form1.VY = row.vy;
    Form2.Move(row.left - 7, row.top - static_cast<float>(row.vy));
    bool paused = false;
    desk.on_sleep = [&](uint32_t ms) { paused = paused || ms == 500; };

    ASSERT_TRUE(player.RunUntil([&] { return Form1.VY != row.vy; }, 1000));
    ASSERT_EQ(Form1.VY, row.vy + 1);
    switch (row.outcome) {
      case Row::kFlies:
        EXPECT_EQ(Form1.Flying, vbTrue);
        EXPECT_EQ(Form1.TopIndex, 0);
        EXPECT_EQ(Form2.Left(), row.left);
        EXPECT_EQ(Form2.Top(), row.top);
        break;
      case Row::kJoins: {
        EXPECT_EQ(Form1.Flying, vbFalse);
        ASSERT_EQ(Form1.TopIndex, 1);
        const Performer& top = Form1.Performers[1];
        // Whole pixels; its Y 4 pixels below the flying window's top.
        EXPECT_EQ(top.X, WholePixels(row.left));
        EXPECT_EQ(top.Y, WholePixels(row.top) + 60);
        EXPECT_EQ(top.Sway, 0);
        EXPECT_FALSE(paused);
        Region stack = Union(Region::FromRects(ShapeAt(0, 1500 + row.sway, row.head_y)),
                             Region::FromRects(ShapeAt(0, top.X, top.Y)));
        EXPECT_EQ(desk.ScreenOutline(Form3), stack.Rects());
        break;
      }
      case Row::kMisses:
        EXPECT_EQ(Form1.Flying, vbFalse);
        EXPECT_EQ(Form1.TopIndex, 0);
        EXPECT_TRUE(paused) << "the missed performer stands for half a second";
        break;
    }
  }
}

}  // namespace
}  // namespace game_test
