// Holding a button on the stack: a speech balloon with the number of
// performers. The simulated font makes " N人!" 25 pixels wide for one digit.
#include "platform/sim/font.h"
#include "tests/game/game_fixture.h"

namespace game_test {
namespace {

class Balloon : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(ThrowAndLand(60, Ground() - 300));
    ASSERT_TRUE(desk.RunFor(kTick));
  }
  // A pixel of the stack's top performer, inside its outline.
  POINT OnTheStack() {
    const Performer& top = Form1.Performers[Form1.TopIndex];
    return {static_cast<int32_t>(top.X + top.Sway) / 15 + 4, static_cast<int32_t>(top.Y) / 15 + 12};
  }
  void PressAt(POINT p, int16_t button) {
    desk.MoveTo(p.x, p.y);
    desk.Press(button);
    ASSERT_TRUE(desk.RunFor(50));
  }
  void ReleaseButton(int16_t button) {
    desk.Release(button);
    ASSERT_TRUE(desk.RunFor(50));
  }
  // Whether the balloon on the screen shows `text`: its black pixels where
  // the text is printed (from pixel 8, 3 of the window, across the body)
  // are those of `text` drawn in the desktop's font.
  testing::AssertionResult ShowsText(const std::string& text) {
    Raster screen = desk.Render();
    Rect window = desk.ScreenRect(Form5);
    const int width = window.right - window.left - 16, height = sim::kLineHeight;
    const uint32_t black = ToPixel(RGB(0, 0, 0));
    Raster expected(width, height, ToPixel(RGB(255, 255, 255)));
    sim::DrawSimText(expected, text, 0, 0, black);
    std::string seen_ink, expected_ink;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        seen_ink += screen.At(window.left + 8 + x, window.top + 3 + y) == black ? '#' : '.';
        expected_ink += expected.At(x, y) == black ? '#' : '.';
      }
      seen_ink += '\n';
      expected_ink += '\n';
    }
    if (seen_ink == expected_ink) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the balloon shows\n" << seen_ink << "not \"" << text
                                       << "\":\n" << expected_ink;
  }
};

TEST_F(Balloon, TheLeftButtonShowsTheCountAtThePointer) {
  POINT p = OnTheStack();
  PressAt(p, vbLeftButton);
  ASSERT_TRUE(Form5.Loaded());
  EXPECT_TRUE(Form5.Visible());
  EXPECT_EQ(Form5.Width(), Form5.TextWidth(" 1人!") + 225);
  EXPECT_EQ(Form5.TextWidth(" 1人!"), 25 * 15);
  EXPECT_TRUE(ShowsText(" 1人!"));
  // Tail side 0: the tip one pixel above the pointer, in its column.
  EXPECT_EQ(desk.ScreenRect(Form5), (Rect{p.x, p.y - 18, p.x + 40, p.y}));
  ASSERT_TRUE(desk.SavePng(std::string(SEESAW_BINARY_DIR) + "/balloon.png"));
  ReleaseButton(vbLeftButton);
  EXPECT_FALSE(Form5.Loaded());
}

TEST_F(Balloon, TheMiddleButtonToo) {
  PressAt(OnTheStack(), vbMiddleButton);
  EXPECT_TRUE(Form5.Visible());
  ReleaseButton(vbMiddleButton);
  EXPECT_FALSE(Form5.Loaded());
}

TEST_F(Balloon, TheRightButtonShowsNoneButItsReleaseRemovesOne) {
  PressAt(OnTheStack(), vbRightButton);
  EXPECT_FALSE(Form5.Loaded());
  ReleaseButton(vbRightButton);
  PressAt(OnTheStack(), vbLeftButton);
  ASSERT_TRUE(Form5.Visible());
  desk.Press(vbRightButton);
  ASSERT_TRUE(desk.RunFor(50));
  EXPECT_TRUE(Form5.Visible()) << "a right press changes nothing";
  ReleaseButton(vbRightButton);
  EXPECT_FALSE(Form5.Loaded());
  ReleaseButton(vbLeftButton);
  EXPECT_FALSE(Form5.Loaded());
}

TEST_F(Balloon, ASecondPressWhileShownIsHarmless) {
  POINT p = OnTheStack();
  PressAt(p, vbLeftButton);
  Rect first = desk.ScreenRect(Form5);
  size_t regions = LiveRegionCount();
  desk.MoveTo(p.x + 1, p.y);
  desk.Press(vbMiddleButton);
  ASSERT_TRUE(desk.RunFor(50));
  EXPECT_EQ(desk.ScreenRect(Form5), first);
  EXPECT_EQ(Form5.AddedPictureBoxes().size(), 1u);
  EXPECT_EQ(LiveRegionCount(), regions);
  ReleaseButton(vbMiddleButton);
  ReleaseButton(vbLeftButton);
  EXPECT_FALSE(Form5.Loaded());
}

TEST_F(Balloon, APressOutsideTheStacksOutlineDoesNotReachIt) {
  // Inside the stack window's rectangle, but beside the performers.
  Rect stack = desk.ScreenRect(Form3);
  ASSERT_EQ(stack.left, 0);
  PressAt({600, 100}, vbLeftButton);
  EXPECT_FALSE(Form5.Loaded());
  ReleaseButton(vbLeftButton);
  EXPECT_EQ(desk.FormAt(600, 100), nullptr);
  EXPECT_EQ(desk.FormAt(OnTheStack().x, OnTheStack().y), &Form3);
}

TEST_F(Balloon, TheCountFollowsTheStack) {
  ASSERT_GT(StackOne(60), 0);
  ASSERT_TRUE(desk.RunFor(kTick));
  PressAt(OnTheStack(), vbLeftButton);
  EXPECT_EQ(Form5.Width(), Form5.TextWidth(" 2人!") + 225);
  EXPECT_TRUE(ShowsText(" 2人!"));
  ReleaseButton(vbLeftButton);
}

}  // namespace
}  // namespace game_test
