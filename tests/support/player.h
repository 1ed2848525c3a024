// A player on the simulated desktop: throws the weight as a user does and
// searches the throws that build a stack. The scenario tests and the
// snapshot demo share it.
#pragma once

#include <cstdint>
#include <functional>

#include "game/Form1.h"
#include "game/Form2.h"
#include "game/Form4.h"
#include "platform/sim/desktop.h"
#include "platform/system.h"

class Player {
 public:
  static constexpr int kTick = 30;

  explicit Player(platform::sim::Desktop& desk) : desk(desk) {}

  // Carries the weight so that its top-left corner stands at screen pixel
  // (left, top), then lets go. The drag starts with the first move of the
  // pointer while the button is held; the weight keeps the point grabbed
  // under the pointer from there.
  void Throw(int left, int top) {
    platform::Rect home = desk.ScreenRect(Form4);
    int grab_x = home.left + 6, grab_y = home.top + 8;  // inside the weight's outline
    desk.MoveTo(grab_x, grab_y);
    desk.Press(platform::vbLeftButton);
    desk.MoveTo(grab_x + 1, grab_y);
    desk.MoveTo(grab_x + (left - home.left), grab_y + (top - home.top));
    desk.Release(platform::vbLeftButton);
  }

  // Runs the clock in small slices until `done` holds; false when it did not
  // within `limit_ms` or the program ended.
  bool RunUntil(const std::function<bool()>& done, int64_t limit_ms = 60000) {
    int64_t end = desk.Now() + limit_ms;
    while (!done()) {
      if (desk.Now() >= end || !desk.RunFor(10)) return false;
    }
    return true;
  }

  // Throws and waits until the flight it started has ended; false when the
  // throw launched nothing. The drag and the whole fall run inside the
  // weight's mouse handler, so once the queued input is gone the fall is over.
  bool ThrowAndLand(int left, int top) {
    Throw(left, top);
    if (!RunUntil([&] { return !desk.InputPending(); })) return false;
    if (Form1.Flying != platform::vbTrue) return false;
    return RunUntil([&] { return Form1.Flying == platform::vbFalse; });
  }

  // Searches a throw that sends the next performer onto the top performer's
  // head. For a place of the strike (the weight's left edge, in pixels,
  // which sets the flight's speed to the right) it bisects the height of the
  // drop, watching each flight: where the performer passes the top
  // performer, are its feet above or below the head? When no height works
  // there, the next place is tried. Returns the throws it took, 0 when none
  // worked.
  int StackOne(int preferred_left) {
    int throws = 0;
    for (int step = 0; step < 12; ++step) {
      int offset = 4 * ((step + 1) / 2) * (step % 2 == 0 ? 1 : -1);
      int left = preferred_left + offset;
      if (left < 36 || left > 84) continue;  // the weight must meet the raised end
      int took = StackOneFrom(left, 16);
      throws += took < 0 ? -took : took;
      if (took > 0) return throws;
    }
    return 0;
  }

  // One place of the strike; the throws it took, negative when none landed.
  int StackOneFrom(int left, int max_throws) {
    const int32_t target = Form1.TopIndex + 1;
    const double tpy = platform::TwipsPerPixelY();
    int highest = 0, lowest = Ground() - 40;  // pointer rows of the drops tried
    int nudge = 0;
    int n = 0;
    while (n < max_throws && highest <= lowest) {
      ++n;
      int y = (highest + lowest) / 2 + nudge;
      Throw(left, y);
      if (!RunUntil([&] { return !desk.InputPending(); })) return -n;
      if (Form1.Flying != platform::vbTrue) {  // the weight slipped past the seesaw's end
        nudge = nudge <= 0 ? 1 - nudge : -nudge;
        continue;
      }
      nudge = 0;
      const Performer& top = Form1.Performers[Form1.TopIndex];
      bool passed = false;
      double below = 1;  // feet below the head where it passes (too low)
      while (Form1.Flying == platform::vbTrue) {
        if (!desk.RunFor(kTick)) return -n;
        if (Form1.TopIndex >= target) break;
        if (!passed && Form1.Flying == platform::vbTrue && Form2.Left() >= top.X) {
          passed = true;
          below = (Form2.Top() + 28 * tpy) - (top.Y + 4 * tpy);
        }
      }
      if (!RunUntil([&] { return Form1.Flying == platform::vbFalse; })) return -n;
      if (Form1.TopIndex >= target) return n;
      if (below > 0)
        lowest = y - 1;  // a higher drop throws higher
      else
        highest = y + 1;
    }
    return -n;
  }

  int Ground() const { return desk.Config().work_area_height; }  // pixels

 private:
  platform::sim::Desktop& desk;
};
