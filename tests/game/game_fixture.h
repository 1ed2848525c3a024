// The game on a simulated desktop, driven as a user drives it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/Form1.h"
#include "game/Form2.h"
#include "game/Form3.h"
#include "game/Form4.h"
#include "game/Form5.h"
#include "game/frmMenu.h"
#include "game/frm_Version.h"
#include "platform/gdi.h"
#include "platform/region_engine.h"
#include "platform/sim/desktop.h"
#include "platform/system.h"
#include "rgn/mod_RGN_UserFunction.h"
#include "tests/support/player.h"
#include "tests/support/temp_dir.h"

namespace game_test {

using namespace platform;

inline constexpr int kTick = Player::kTick;

// The pixels of a shape placed at a window's position (twips), in screen
// pixels, as the game's own region calls place it.
inline std::vector<Rect> ShapeAt(int shape, double left, double top) {
  HRGN r = mod_RGN_UserFunction::MakeRGN(shape, left, top);
  std::vector<Rect> rects = GetRegionRects(r);
  DeleteObject(r);
  return rects;
}

inline int Area(const std::vector<Rect>& rects) {
  int area = 0;
  for (const Rect& r : rects) area += (r.right - r.left) * (r.bottom - r.top);
  return area;
}

// Pixels of `colour` on the screen inside `box`.
inline int CountIn(const Raster& screen, const Rect& box, COLORREF colour) {
  int n = 0;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x)
      if (screen.At(x, y) == ToPixel(colour)) ++n;
  return n;
}

class GameTest : public ::testing::Test {
 protected:
  explicit GameTest(sim::ScreenConfig config = {}) : desk(WithAppPath(config, dir)) {}

  void SetUp() override {
    PlayerCount = 0;
    if (!start_later) {
      ASSERT_TRUE(desk.Start(Form1));
    }
  }

  void Throw(int left, int top) { player.Throw(left, top); }
  bool RunUntil(const std::function<bool()>& done, int64_t limit_ms = 60000) {
    return player.RunUntil(done, limit_ms);
  }
  bool ThrowAndLand(int left, int top) { return player.ThrowAndLand(left, top); }
  int StackOne(int left) { return player.StackOne(left); }

  int Ground() const { return desk.Config().work_area_height; }  // pixels

  static sim::ScreenConfig WithAppPath(sim::ScreenConfig config, const TempDir& dir) {
    config.app_path = dir.Path();
    return config;
  }

  TempDir dir;
  sim::Desktop desk;
  Player player{desk};
  bool start_later = false;
};

}  // namespace game_test
