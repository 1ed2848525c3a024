// The screen changing under the game: every object back on the new ground,
// the stack with it, whatever the game is doing at the moment.
#include <algorithm>

#include "tests/game/game_fixture.h"

namespace game_test {
namespace {

using Change = sim::Desktop::ScreenChange;

// The weight's left edge over the seesaw's raised half.
constexpr int kOverTheRaisedEnd = 60;

// The kinds of change a desktop makes, one after the other from the start-up
// screen (1280 x 800, its work area 760 high).
struct Step {
  const char* what;
  Change screen;
};
const Step kChanges[] = {
    {"a smaller resolution", {1024, 768, 728}},
    {"a larger one", {1920, 1200, 1160}},
    {"the primary monitor unplugged: the other one, without a panel", {800, 600, 600}},
    {"a panel added on it", {800, 600, 570}},
    {"the panel moved to the top edge", {800, 600, 600}},
    {"another primary, taller than wide", {1080, 1920, 1880}},
    {"its panel resized", {1080, 1920, 1800}},
    {"back to the first", {1280, 800, 760}},
};

class ScreenChange : public GameTest {
 protected:
  void Apply(const Change& screen) {
    desk.ChangeScreen(screen);
    ASSERT_TRUE(RunUntil([&] { return !desk.InputPending(); }));
  }

  int Width() const { return desk.Config().width; }

  // The seesaw on the ground at the left edge, in the shape it has.
  void ExpectSeesawOnTheGround() {
    EXPECT_EQ(Form1.Left(), 0);
    EXPECT_EQ(desk.ScreenRect(Form1), (Rect{0, Ground() - 18, 90, Ground()}));
  }
  void ExpectPerformerOnTheSeesaw() {
    EXPECT_TRUE(Form2.Visible());
    EXPECT_EQ(desk.ScreenRect(Form2), (Rect{0, Ground() - 29, 12, Ground() - 2}));
    EXPECT_EQ(desk.ScreenOutline(Form2), ShapeAt(2, Form2.Left(), Form2.Top()));
  }
  void ExpectWeightHome() { EXPECT_EQ(desk.ScreenRect(Form4), (Rect{104, Ground() - 16, 118, Ground()})); }

  // The stack window covers the screen above the task bar; the stack stands
  // on the ground, within the screen's width, its outline the performers'
  // shapes where they lean now, each seen in its colour.
  void ExpectStackOnTheGround() {
    EXPECT_EQ(desk.ScreenRect(Form3), (Rect{0, 0, Width(), Ground()}));
    PictureBox* work = Form3.Controls().FindPictureBox("WorkPicture");
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->Width(), Width() * 15);
    EXPECT_EQ(work->Height(), Ground() * 15);
    if (Form1.TopIndex < 0) return;
    EXPECT_EQ(Form1.Performers[0].Y, Ground() * 15 - 405);
    Region stack;
    for (int i = 0; i <= Form1.TopIndex; ++i) {
      const Performer& p = Form1.Performers[i];
      EXPECT_GE(p.X, 0) << i;
      EXPECT_LE(p.X + 180, Width() * 15) << i;
      stack = Union(stack, Region::FromRects(ShapeAt(0, p.X + p.Sway, p.Y)));
    }
    EXPECT_EQ(desk.ScreenOutline(Form3), stack.Rects());
    Raster screen = desk.Render();
    for (int i = 0; i <= Form1.TopIndex; ++i) {
      const Performer& p = Form1.Performers[i];
      std::vector<Rect> body = ShapeAt(0, p.X + p.Sway, p.Y);
      if (i == Form1.TopIndex) {  // the top one shows whole
        EXPECT_EQ(CountIn(screen, Region::FromRects(body).Box(), p.Color), Area(body));
      } else {
        EXPECT_GT(CountIn(screen, Region::FromRects(body).Box(), p.Color), 0) << i;
      }
    }
  }

  void ExpectAllAtRest() {
    ExpectSeesawOnTheGround();
    EXPECT_EQ(desk.ScreenOutline(Form1), ShapeAt(5, Form1.Left(), Form1.Top()));
    ExpectPerformerOnTheSeesaw();
    ExpectWeightHome();
    ExpectStackOnTheGround();
  }

  // A throw from `height` pixels above the ground, and `ticks` of its flight.
  void LaunchAndRunTicks(int height, int ticks) {
    Throw(kOverTheRaisedEnd, Ground() - height);
    ASSERT_TRUE(RunUntil([&] { return !desk.InputPending(); }));
    ASSERT_EQ(Form1.Flying, vbTrue);
    ASSERT_TRUE(desk.RunFor(ticks * kTick));
    ASSERT_EQ(Form1.Flying, vbTrue);
  }
};

TEST_F(ScreenChange, EveryKindOfChangePutsTheObjectsOnTheNewGround) {
  for (const Step& step : kChanges) {
    SCOPED_TRACE(step.what);
    Apply(step.screen);
    ExpectAllAtRest();
    EXPECT_EQ(Form1.TopIndex, -1);
    EXPECT_FALSE(Form3.Visible()) << "the empty stack still shows nothing";
  }
  // From there the game plays on as before: a throw starts the stack on the
  // ground.
  ASSERT_TRUE(ThrowAndLand(kOverTheRaisedEnd, Ground() - 300));
  ASSERT_TRUE(desk.RunFor(kTick));
  ASSERT_EQ(Form1.TopIndex, 0);
  ExpectAllAtRest();
}

TEST_F(ScreenChange, TheStackMovesWithTheGroundAndEveryLandingAfterwardsIsSeen) {
  ASSERT_TRUE(ThrowAndLand(kOverTheRaisedEnd, Ground() - 300));
  ASSERT_GT(StackOne(kOverTheRaisedEnd), 0);
  ASSERT_TRUE(desk.RunFor(8 * kTick));  // swayed twice
  for (const Step& step : kChanges) {
    SCOPED_TRACE(step.what);
    int top = Form1.TopIndex;
    std::vector<std::pair<int32_t, int32_t>> shape;  // each performer from the bottom one
    for (int i = 0; i <= top; ++i)
      shape.push_back({Form1.Performers[i].X - Form1.Performers[0].X,
                       Form1.Performers[i].Y - Form1.Performers[0].Y});
    Apply(step.screen);
    ASSERT_EQ(Form1.TopIndex, top) << "every performer kept";
    for (int i = 0; i <= top; ++i) {
      EXPECT_EQ(Form1.Performers[i].X - Form1.Performers[0].X, shape[i].first) << i;
      EXPECT_EQ(Form1.Performers[i].Y - Form1.Performers[0].Y, shape[i].second) << i;
    }
    ExpectAllAtRest();
    // A throw on the new screen lands on top, and shows.
    ASSERT_GT(StackOne(kOverTheRaisedEnd), 0);
    ASSERT_TRUE(desk.RunFor(kTick));
    EXPECT_EQ(Form1.TopIndex, top + 1);
    ExpectAllAtRest();
  }
}

TEST_F(ScreenChange, AStackBeyondANarrowerScreenIsBroughtBackWithinIt) {
  ASSERT_TRUE(ThrowAndLand(kOverTheRaisedEnd, Ground() - 300));
  ASSERT_GT(StackOne(kOverTheRaisedEnd), 0);
  int right = 0;
  for (int i = 0; i <= Form1.TopIndex; ++i) right = std::max(right, Form1.Performers[i].X / 15 + 12);
  ASSERT_GT(right, 200);
  // A screen that ends left of the stack's right edge, most of the stack
  // beyond it.
  int32_t before = Form1.Performers[0].X;
  Apply({right - 30, 600, 560});
  ExpectAllAtRest();
  int right_now = 0;
  for (int i = 0; i <= Form1.TopIndex; ++i)
    right_now = std::max(right_now, Form1.Performers[i].X / 15 + 12);
  EXPECT_EQ(right_now, Width()) << "against the right edge, no further";
  EXPECT_EQ(Form1.Performers[0].X, before - 30 * 15);
}

TEST_F(ScreenChange, AFlyingPerformerGoesOnAndComesDownOnTheNewGround) {
  // The first flight starts the stack on the ground of the screen it comes
  // down on; the seesaw and the weight, which lay where it struck, are on
  // the new ground at once.
  LaunchAndRunTicks(300, 10);
  float left = Form2.Left();
  int32_t vx = Form1.VX;
  Apply({1024, 768, 700});
  ASSERT_TRUE(desk.RunFor(kTick));
  EXPECT_EQ(Form1.Flying, vbTrue);
  EXPECT_EQ(Form1.VX, vx);
  EXPECT_GT(Form2.Left(), left) << "still flying";
  ExpectSeesawOnTheGround();
  EXPECT_EQ(desk.ScreenOutline(Form1), ShapeAt(7, Form1.Left(), Form1.Top())) << "still tipped";
  ExpectWeightHome();
  ASSERT_TRUE(RunUntil([&] { return Form1.Flying == vbFalse; }));
  ASSERT_TRUE(desk.RunFor(kTick));
  ASSERT_EQ(Form1.TopIndex, 0);
  ExpectAllAtRest();

  // A low throw, which cannot reach the top of the stack, misses; the
  // performer stands on the new ground where it comes down.
  std::vector<float> missed_at;
  desk.on_sleep = [&](uint32_t ms) {
    if (ms == 500) missed_at.push_back(Form2.Top());
  };
  LaunchAndRunTicks(60, 3);
  Apply({1280, 800, 780});
  ASSERT_TRUE(RunUntil([&] { return Form1.Flying == vbFalse; }));
  ASSERT_TRUE(desk.RunFor(kTick));
  ASSERT_EQ(missed_at.size(), 1u);
  EXPECT_EQ(missed_at[0], 780 * 15 - 405 + 30);
  EXPECT_EQ(Form1.TopIndex, 0);
  ExpectAllAtRest();
}

TEST_F(ScreenChange, AWeightInTheUsersHandStaysThereAndFallsOntoTheNewGround) {
  struct Case {
    const char* what;
    int left;  // where the weight is let go
    bool strikes;
  } cases[] = {{"let go beside the seesaw", 300, false}, {"let go above its raised end", kOverTheRaisedEnd, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int ground = Ground(), new_ground = ground == 760 ? 700 : 760;
    Rect home = desk.ScreenRect(Form4);
    int x = home.left + 6, y = home.top + 8;
    // The weight taken and carried up; the screen changes while it is
    // carried on, and the weight stays under the pointer throughout.
    desk.MoveTo(x, y);
    desk.Press(vbLeftButton);
    desk.MoveTo(x + 1, y);
    desk.MoveTo(x + (c.left - home.left) / 2, y - 150);
    desk.ChangeScreen({1280, 800, new_ground});
    desk.MoveTo(x + (c.left - home.left), y - 300);
    std::vector<Rect> carried;  // where the weight stands at each step of the fall
    desk.on_sleep = [&](uint32_t ms) {
      if (ms == 20) carried.push_back(desk.ScreenRect(Form4));
    };
    desk.Release(vbLeftButton);
    ASSERT_TRUE(RunUntil([&] { return !desk.InputPending(); }));
    desk.on_sleep = nullptr;
    ASSERT_FALSE(carried.empty());
    EXPECT_EQ(carried.front().left, c.left) << "where the pointer put it";
    EXPECT_EQ(carried.front().top, home.top - 300);
    ASSERT_EQ(Ground(), new_ground);
    ExpectSeesawOnTheGround();
    EXPECT_EQ(Form1.Flying, c.strikes ? vbTrue : vbFalse);
    if (c.strikes) {
      // It came down on the seesaw where it stands now and lies on the
      // ground below the strike.
      EXPECT_EQ(desk.ScreenRect(Form4), (Rect{c.left, Ground() - 16, c.left + 14, Ground()}));
      ASSERT_TRUE(RunUntil([&] { return Form1.Flying == vbFalse; }));
      ASSERT_TRUE(desk.RunFor(kTick));
    }
    ExpectAllAtRest();
  }
}

TEST_F(ScreenChange, ABurstOfChangesEndsWhereTheLastOnePutTheScreen) {
  ASSERT_TRUE(ThrowAndLand(kOverTheRaisedEnd, Ground() - 300));
  for (const Step& step : kChanges) desk.ChangeScreen(step.screen, 0);
  ASSERT_TRUE(RunUntil([&] { return !desk.InputPending(); }));
  ExpectAllAtRest();
  // Told of a change that changed nothing, nothing moves.
  Rect seesaw = desk.ScreenRect(Form1);
  std::vector<Rect> stack = desk.ScreenOutline(Form3);
  Apply(kChanges[std::size(kChanges) - 1].screen);
  EXPECT_EQ(desk.ScreenRect(Form1), seesaw);
  EXPECT_EQ(desk.ScreenOutline(Form3), stack);
}

TEST_F(ScreenChange, TheRightmostPerformerDecidesTheShiftWhereverItStands) {
  // A stack of three with one of them far to the right: the bottom one,
  // then the top one.
  for (int far : {0, 2}) {
    SCOPED_TRACE(far == 0 ? "the bottom one" : "the top one");
    Apply({1280, 800, 760});
    Form1.TopIndex = 2;
    for (int i = 0; i <= 2; ++i) {
      Form1.Performers[i].X = i == far ? 4500 : 1500;
      Form1.Performers[i].Y = Ground() * 15 - 405 - 330 * i;
      Form1.Performers[i].Sway = 0;
    }
    Apply({250, 600, 560});  // 300 pixels of the far one's 312 are beyond
    EXPECT_EQ(Form1.Performers[far].X, (250 - 12) * 15);
    EXPECT_EQ(Form1.Performers[1].X, 1500 - (312 - 250) * 15);
    // A screen wide enough for the stack leaves it where it stands.
    Apply({1024, 600, 560});
    EXPECT_EQ(Form1.Performers[far].X, (250 - 12) * 15);
    EXPECT_EQ(Form1.Performers[1].X, 1500 - (312 - 250) * 15);
  }
}

}  // namespace
}  // namespace game_test
