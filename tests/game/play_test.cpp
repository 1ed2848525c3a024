// Playing: throws of the weight, flights, the stack and its sway.
#include "tests/game/game_fixture.h"

namespace game_test {
namespace {

// The weight's left edge over the seesaw's raised half.
constexpr int kOverTheRaisedEnd = 60;

// Form positions are in twips, 15 to a pixel, while Ground() and the places given to a throw are
// in pixels. The helpers compare what the simulated screen shows with the shapes the game should
// have used.
class Play : public GameTest {
 protected:
  // Tells the seesaw's state by its outline on the screen: 5 is ready for a strike, 7 is tipped by
  // one, and -1 means it matches neither.
  int SeesawShape() {
    for (int shape : {5, 7})
      if (desk.ScreenOutline(Form1) == ShapeAt(shape, Form1.Left(), Form1.Top())) return shape;
    return -1;
  }
  // Home is one weight's width to the right of the seesaw, with the bottom on the ground: 1350 +
  // 210 = 1560 twips when the seesaw is at 0.
  bool WeightIsHome() {
    return Form4.Left() == Form1.Width() + Form1.Left() + Form4.Width() &&
           Form4.Top() == Ground() * 15 - Form4.Height();
  }
  // The index is that of the performer due to fly next, one above TopIndex, and is recognised by
  // its colour. Its body of 405 twips stands 30 twips, or 2 pixels, above the ground line.
  bool PerformerStandsOnTheSeesaw(int index) {
    return Form2.Visible() && Form2.Left() == 0 && Form2.Top() == Ground() * 15 - 405 - 30 &&
           desk.ScreenOutline(Form2) == ShapeAt(2, Form2.Left(), Form2.Top()) &&
           Form2.BackColor() == Form1.Performers[index].Color;
  }
  // Sway shifts only the drawing while X keeps the resting place, so the two are added here. The
  // index upto is included, and without swayed the stack is taken upright.
  std::vector<Rect> StackAtRest(int upto, bool swayed) {
    Region stack;
    for (int i = 0; i <= upto; ++i) {
      const Performer& p = Form1.Performers[i];
      stack = Union(stack, Region::FromRects(ShapeAt(0, p.X + (swayed ? p.Sway : 0), p.Y)));
    }
    return stack.Rects();
  }
  // The first performer, thrown from well above the seesaw.
  void StartTheStack() {
    // The weight is 16 pixels tall, so 284 pixels or 4260 twips are left to the ground: at most 92
    // steps, as 92 * 93 / 2 = 4278.
    ASSERT_TRUE(ThrowAndLand(kOverTheRaisedEnd, Ground() - 300));
    ASSERT_EQ(Form1.TopIndex, 0);
  }
};

TEST_F(Play, AThrowOntoTheRaisedEndLaunchesThePerformerAndStartsTheStack) {
  Throw(kOverTheRaisedEnd, Ground() - 300);
  ASSERT_TRUE(RunUntil([&] { return !desk.InputPending(); }));
  // The fall has ended with a strike: the weight lies on the ground below
  // the point of the strike, the seesaw has tipped and the performer is off.
  ASSERT_EQ(Form1.Flying, vbTrue);
  EXPECT_EQ(Form4.Top(), Ground() * 15 - 240);
  EXPECT_EQ(desk.ScreenRect(Form4).left, kOverTheRaisedEnd);
  EXPECT_EQ(SeesawShape(), 7);
  EXPECT_EQ(Form2.Left(), 0);
  EXPECT_EQ(Form2.Top(), Ground() * 15 - 495 - 120) << "8 pixels above the ground";
  EXPECT_EQ(desk.ScreenOutline(Form2), ShapeAt(3, Form2.Left(), Form2.Top()));
  EXPECT_EQ(Form2.BackColor(), Form1.Performers[0].Color);
  // 60 pixels are 900 twips; a quarter is 225, divided by 15 is 15, and 6 more make 21. A VY below
  // -40 means the fall took at least 40 steps, where the speed begins to count.
  EXPECT_EQ(Form1.VX, platform::IntDiv(kOverTheRaisedEnd * 15 / 4.0, 15) + 6);
  EXPECT_LT(Form1.VY, -40);
  EXPECT_FALSE(Form3.Visible());

  // It flies to the right and starts the stack where it comes down.
  float last_left = 0;
  while (Form1.Flying == vbTrue) {
    ASSERT_TRUE(desk.RunFor(kTick));
    // The tick that ends the flight has already put Form2 back at Left 0 for the next launch, so
    // the comparison below must not see it.
    if (Form1.Flying == vbFalse) break;
    EXPECT_GE(Form2.Left(), last_left);
    last_left = Form2.Left();
  }
  ASSERT_EQ(Form1.TopIndex, 0);
  ASSERT_TRUE(desk.RunFor(kTick));
  EXPECT_EQ(PlayerCount, 1);
  const Performer& first = Form1.Performers[0];
  EXPECT_EQ(first.Y, Ground() * 15 - 405) << "the full body on the ground";
  EXPECT_EQ(static_cast<int>(first.X) % 15, 0) << "a whole pixel";
  EXPECT_GT(first.X, 90 * 15);
  EXPECT_TRUE(Form3.Visible());
  EXPECT_EQ(desk.ScreenOutline(Form3), ShapeAt(0, first.X, first.Y));
  Raster screen = desk.Render();
  std::vector<Rect> body = ShapeAt(0, first.X, first.Y);
  // Equal to the whole area of the body: nothing covers it, and no other pixel in its box has its
  // colour.
  EXPECT_EQ(CountIn(screen, Region::FromRects(body).Box(), first.Color), Area(body));

  // Ready for the next launch, the seesaw painted again.
  EXPECT_EQ(SeesawShape(), 5);
  const Raster& seesaw = Form1.NativeWindow().image;
  EXPECT_EQ(seesaw.Count(ToPixel(RGB(0, 0, 0))), 110);
  EXPECT_EQ(seesaw.Count(ToPixel(RGB(192, 192, 192))), 86);
  EXPECT_EQ(seesaw.Count(ToPixel(RGB(255, 0, 0))), 37);
  EXPECT_TRUE(PerformerStandsOnTheSeesaw(1));
  EXPECT_TRUE(WeightIsHome());
}

TEST_F(Play, APerformerThatComesDownOnTheTopHeadJoinsAndTheStackSways) {
  StartTheStack();
  ASSERT_GT(StackOne(kOverTheRaisedEnd), 0);
  ASSERT_EQ(Form1.TopIndex, 1);
  ASSERT_TRUE(desk.RunFor(kTick));
  EXPECT_EQ(PlayerCount, 2);
  const Performer& top = Form1.Performers[1];
  EXPECT_EQ(top.Sway, 0) << "the new top is drawn at rest";
  EXPECT_LT(top.Y, Form1.Performers[0].Y);
  EXPECT_TRUE(PerformerStandsOnTheSeesaw(2));

  // Idle now: every fourth tick the whole stack leans 1 to 3 pixels left.
  Form1.SwayTicks = 0;
  int sways = 0;
  for (int tick = 1; tick <= 40; ++tick) {
    std::vector<int32_t> before = {Form1.Performers[0].Sway, Form1.Performers[1].Sway};
    ASSERT_TRUE(desk.RunFor(kTick));
    // The counter runs 1, 2, 3, 0 and the lean changes only on its return to 0, so 40 ticks make
    // 10 sways.
    EXPECT_EQ(Form1.SwayTicks, tick % 4);
    if (tick % 4 != 0) {
      EXPECT_EQ(Form1.Performers[0].Sway, before[0]);
      continue;
    }
    ++sways;
    for (int i = 0; i <= 1; ++i) {
      int32_t sway = Form1.Performers[i].Sway;
      EXPECT_TRUE(sway == -15 || sway == -30 || sway == -45) << sway;
    }
    EXPECT_EQ(desk.ScreenOutline(Form3), StackAtRest(1, true));
  }
  EXPECT_EQ(sways, 10);
}

TEST_F(Play, ASinglePerformerNeverSways) {
  StartTheStack();
  int32_t ticks = Form1.SwayTicks;
  ASSERT_TRUE(desk.RunFor(20 * kTick));
  // With one performer not even the counter moves, though 20 ticks would be time for five sways.
  EXPECT_EQ(Form1.SwayTicks, ticks);
  EXPECT_EQ(Form1.Performers[0].Sway, 0);
  EXPECT_EQ(desk.ScreenOutline(Form3), StackAtRest(0, false));
}

TEST_F(Play, AMissStandsBelowTheGroundForHalfASecondThenReturns) {
  StartTheStack();
  // A low throw cannot reach the top of the stack: the performer comes down
  // on the ground.
  struct Seen {
    int64_t at;
    float left, top;
    bool standing;
    COLORREF colour;
  };
  std::vector<Seen> seen;
  // Recorded from inside the pause, since Form2 is back on the seesaw by the time ThrowAndLand
  // returns.
  desk.on_sleep = [&](uint32_t ms) {
    if (ms == 500)
      seen.push_back({desk.Now(), Form2.Left(), Form2.Top(),
                      desk.ScreenOutline(Form2) == ShapeAt(2, Form2.Left(), Form2.Top()),
                      Form2.BackColor()});
  };
  // 44 pixels or 660 twips are left to the ground, at most 36 steps (36 * 37 / 2 = 666). Below 40
  // the launch gets the fixed VY of -40, a much shorter flight than the one that started the
  // stack.
  ASSERT_TRUE(ThrowAndLand(kOverTheRaisedEnd, Ground() - 60));
  EXPECT_EQ(Form1.TopIndex, 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].standing);
  EXPECT_EQ(seen[0].top, Ground() * 15 - 405 + 30) << "2 pixels below the ground line";
  EXPECT_GT(seen[0].left, 0);
  EXPECT_EQ(seen[0].colour, Form1.Performers[1].Color);
  EXPECT_GE(desk.Now(), seen[0].at + 500);
  EXPECT_TRUE(PerformerStandsOnTheSeesaw(1)) << "the same performer tries again";
  EXPECT_TRUE(WeightIsHome());
}

TEST_F(Play, AWeightDroppedBesideTheSeesawGoesHome) {
  struct Drop {
    int left, top;
    const char* where;
  } drops[] = {{300, 200, "beside the seesaw"},
               {5, 400, "onto its low left half"},
               {200, Ground() - 10, "with its bottom below the ground"}};
  for (const Drop& d : drops) {
    SCOPED_TRACE(d.where);
    int64_t start = desk.Now();
    Throw(d.left, d.top);
    ASSERT_TRUE(RunUntil([&] { return !desk.InputPending(); }));
    EXPECT_EQ(Form1.Flying, vbFalse);
    EXPECT_TRUE(WeightIsHome());
    EXPECT_EQ(SeesawShape(), 5);
    EXPECT_TRUE(PerformerStandsOnTheSeesaw(0));
    // The weight is 16 pixels tall, so from such a top its bottom is already past the ground line
    // and the fall ends with its first step.
    if (d.top > Ground() - 16) {
      EXPECT_LT(desk.Now() - start, 200) << "one step of the fall";
    }
  }
}

TEST_F(Play, OnlyTheLeftButtonAloneDragsTheWeight) {
  Rect home = desk.ScreenRect(Form4);
  int x = home.left + 6, y = home.top + 8;
  // Left and right are tried in both orders, so a second button must spoil the drag whichever of
  // them went down first.
  const std::vector<int16_t> combinations[] = {
      {vbRightButton}, {vbMiddleButton}, {vbLeftButton, vbRightButton}, {vbRightButton, vbLeftButton},
      {vbLeftButton, vbMiddleButton}};
  for (const std::vector<int16_t>& buttons : combinations) {
    SCOPED_TRACE(testing::Message() << "buttons " << buttons[0] << (buttons.size() > 1 ? "+" : "")
                                    << (buttons.size() > 1 ? buttons[1] : 0));
    desk.MoveTo(x, y);
    for (int16_t b : buttons) desk.Press(b);
    // Several moves, upwards and away, as a user carries a weight.
    for (int step = 1; step <= 5; ++step) desk.MoveTo(x - 8 * step, y - 60 * step);
    for (int16_t b : buttons) desk.Release(b);
    ASSERT_TRUE(RunUntil([&] { return !desk.InputPending(); }));
    EXPECT_EQ(desk.ScreenRect(Form4), home);
    EXPECT_TRUE(WeightIsHome());
    EXPECT_EQ(Form1.Flying, vbFalse);
  }
}

TEST_F(Play, AStrikeDuringAFlightLaunchesNothing) {
  Throw(kOverTheRaisedEnd, Ground() - 300);
  ASSERT_TRUE(RunUntil([&] { return !desk.InputPending(); }));
  ASSERT_EQ(Form1.Flying, vbTrue);
  ASSERT_TRUE(desk.RunFor(10 * kTick));
  // The weight, still lying where it struck, is thrown again mid-flight.
  // From the first pause of its fall to the last the flight stands still.
  struct Flight {
    int32_t vx, vy;
    float left, top;
    bool operator==(const Flight&) const = default;
  };
  std::vector<Flight> during_fall;
  // The 20 ms pauses come one per step of the weight's fall, so this samples the flight at every
  // step.
  desk.on_sleep = [&](uint32_t ms) {
    if (ms == 20) during_fall.push_back({Form1.VX, Form1.VY, Form2.Left(), Form2.Top()});
  };
  Throw(kOverTheRaisedEnd + 5, Ground() - 200);
  ASSERT_TRUE(RunUntil([&] { return !desk.InputPending(); }));
  desk.on_sleep = nullptr;
  EXPECT_EQ(Form4.Top(), Ground() * 15 - 240) << "set down where it struck";
  EXPECT_EQ(desk.ScreenRect(Form4).left, kOverTheRaisedEnd + 5);
  EXPECT_EQ(Form1.Flying, vbTrue);
  ASSERT_GT(during_fall.size(), 5u);
  for (const Flight& f : during_fall) EXPECT_EQ(f, during_fall.front());
  // A second launch would show in VX: from 65 pixels, 975 / 4 = 243.75 rounds to 244, divided by
  // 15 is 16, and 6 more make 22 instead of 21.
  EXPECT_EQ((Flight{Form1.VX, Form1.VY, Form2.Left(), Form2.Top()}), during_fall.front())
      << "the strike changed nothing";
  ASSERT_TRUE(RunUntil([&] { return Form1.Flying == vbFalse; }));
  EXPECT_EQ(Form1.TopIndex, 0);
}

TEST_F(Play, ThreeStackedSnapshot) {
  StartTheStack();
  ASSERT_GT(StackOne(kOverTheRaisedEnd), 0);
  ASSERT_GT(StackOne(kOverTheRaisedEnd), 0);
  ASSERT_EQ(Form1.TopIndex, 2);
  ASSERT_TRUE(desk.RunFor(4 * kTick));
  ASSERT_TRUE(desk.SavePng(std::string(SEESAW_BINARY_DIR) + "/three-stack.png"));
  Raster screen = desk.Render();
  for (int i = 0; i <= 2; ++i) {
    const Performer& p = Form1.Performers[i];
    // The ticks above leave time for a sway, so the box follows Sway. Some pixels of the colour
    // are enough, because performers overlap where the feet of one cover the head below.
    EXPECT_GT(CountIn(screen, Region::FromRects(ShapeAt(0, p.X + p.Sway, p.Y)).Box(), p.Color), 0) << i;
  }
  EXPECT_TRUE(PerformerStandsOnTheSeesaw(3));
}

}  // namespace
}  // namespace game_test
