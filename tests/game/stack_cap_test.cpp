// A whole troupe: 100 performers stacked by real throws, on a screen tall
// enough to throw them that high. Nothing breaks at the cap and nothing leaks.
#include "tests/game/game_fixture.h"

namespace game_test {
namespace {

class FullStack : public GameTest {
 protected:
  FullStack() : GameTest({.width = 720, .height = 2100, .work_area_height = 2060}) {}
};

TEST_F(FullStack, HundredPerformersByThrowsAndThenNoMoreLaunches) {
  // A far first throw leaves room for the flights that reach a tall stack.
  constexpr int kLeft = 40;
  ASSERT_TRUE(ThrowAndLand(kLeft, Ground() - 560));
  ASSERT_EQ(Form1.TopIndex, 0);
  int throws = 1;
  while (Form1.TopIndex < kPerformersUpper) {
    int took = StackOne(kLeft);
    ASSERT_GT(took, 0) << "no throw landed performer " << Form1.TopIndex + 1;
    throws += took;
  }
  ASSERT_TRUE(desk.RunFor(kTick));
  EXPECT_EQ(PlayerCount, 100);
  EXPECT_FALSE(Form2.Visible()) << "nobody is left to stand on the seesaw";
  std::printf("100 performers stacked with %d throws\n", throws);
  ASSERT_TRUE(desk.SavePng(std::string(SEESAW_BINARY_DIR) + "/full-stack.png"));

  // Another strike tips nothing and launches nobody; the weight goes home,
  // where the next throw takes it from.
  std::vector<Rect> seesaw = desk.ScreenOutline(Form1);
  for (int throw_again = 0; throw_again < 2; ++throw_again) {
    Throw(kLeft, Ground() - 300);
    ASSERT_TRUE(RunUntil([&] { return !desk.InputPending(); }));
    EXPECT_EQ(Form1.Flying, vbFalse);
    EXPECT_EQ(Form1.TopIndex, kPerformersUpper);
    EXPECT_EQ(desk.ScreenOutline(Form1), seesaw);
    EXPECT_EQ(Form4.Left(), Form1.Width() + Form1.Left() + Form4.Width());
    EXPECT_EQ(Form4.Top(), Ground() * 15 - Form4.Height());
  }

  // Swaying for thousands of ticks keeps the live regions where they are.
  ASSERT_TRUE(desk.RunFor(40 * kTick));
  size_t regions = LiveRegionCount();
  ASSERT_TRUE(desk.RunFor(3000 * kTick));
  EXPECT_EQ(LiveRegionCount(), regions);
  EXPECT_EQ(LiveBrushCount(), 0u);
  EXPECT_EQ(PlayerCount, 100);
}

}  // namespace
}  // namespace game_test
