// The room panels reserve on a monitor: one table of struts, each on the
// edges of a root window of two monitors side by side, the left one taller.
#include <gtest/gtest.h>

#include "platform/x11/struts.h"

using platform::Rect;
using platform::x11::MonitorLessStruts;
using platform::x11::Strut;

namespace {

constexpr int kRootWidth = 2560, kRootHeight = 1024;
constexpr Rect kLeft{0, 0, 1280, 1024}, kRight{1280, 0, 2560, 800};

// A partial strut with one room: edge 0 left, 1 right, 2 top, 3 bottom.
Strut Partial(int edge, uint32_t room, uint32_t first, uint32_t last) {
  Strut s(12, 0);
  s[edge] = room;
  s[4 + 2 * edge] = first;
  s[5 + 2 * edge] = last;
  return s;
}

TEST(WorkArea, EachStrutTakesItsRoomOnlyFromTheMonitorItLiesOn) {
  struct Case {
    const char* what;
    std::vector<Strut> struts;
    Rect left, right;  // what is left of each monitor
  } cases[] = {
      {"nothing reserved", {}, kLeft, kRight},
      {"a bottom panel on the left monitor", {Partial(3, 30, 0, 1279)}, {0, 0, 1280, 994}, kRight},
      // The root's bottom edge lies 224 pixels below the right monitor's.
      {"a bottom panel on the right monitor", {Partial(3, 254, 1280, 2559)}, kLeft, {1280, 0, 2560, 770}},
      {"a top panel on the right monitor", {Partial(2, 24, 1280, 2559)}, kLeft, {1280, 24, 2560, 800}},
      {"a left dock", {Partial(0, 48, 0, 1023)}, {48, 0, 1280, 1024}, kRight},
      {"a right dock, on the rows of the right monitor only", {Partial(1, 40, 0, 799)}, kLeft,
       {1280, 0, 2520, 800}},
      {"a plain strut, along the whole bottom edge", {{0, 0, 0, 254}}, {0, 0, 1280, 770}, {1280, 0, 2560, 770}},
      {"two panels, the higher one counts", {Partial(3, 30, 0, 1279), Partial(3, 60, 200, 400)},
       {0, 0, 1280, 964}, kRight},
      {"a panel below the right monitor, in no monitor's rows", {Partial(3, 100, 1280, 2559)}, kLeft, kRight},
      {"room beyond the whole monitor", {Partial(3, 5000, 0, 1279)}, {0, 0, 1280, 0}, kRight},
      // Rooms of a single pixel, and rooms that reach a monitor by a single
      // row or column: each edge of a room is where the strut says.
      {"a top panel of one pixel", {Partial(2, 1, 0, 1279)}, {0, 1, 1280, 1024}, kRight},
      {"a bottom panel of one pixel", {Partial(3, 1, 0, 1279)}, {0, 0, 1280, 1023}, kRight},
      {"a left dock of one pixel", {Partial(0, 1, 0, 1023)}, {1, 0, 1280, 1024}, kRight},
      {"a right dock of one pixel", {Partial(1, 1, 0, 799)}, kLeft, {1280, 0, 2559, 800}},
      {"a bottom panel on the left monitor's last column only", {Partial(3, 30, 1279, 1279)},
       {0, 0, 1280, 994}, kRight},
      {"a top panel from the right monitor's first column on", {Partial(2, 24, 1280, 1280)}, kLeft,
       {1280, 24, 2560, 800}},
      {"a right dock on the right monitor's last row only", {Partial(1, 40, 799, 799)}, kLeft,
       {1280, 0, 2520, 800}},
      {"values missing: no strut", {{0, 30}}, kLeft, kRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MonitorLessStruts(kLeft, kRootWidth, kRootHeight, c.struts), c.left);
    EXPECT_EQ(MonitorLessStruts(kRight, kRootWidth, kRootHeight, c.struts), c.right);
  }
}

}  // namespace
