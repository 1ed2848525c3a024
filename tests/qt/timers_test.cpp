// The desktop backend's timers on a clock the test moves: ticks on time,
// quiet ticks held back and caught up in order, and whatever reaches the
// program bringing them back on time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "platform/driver.h"
#include "platform/qt/timers.h"

using namespace platform;
using platform::qt::Timers;
using std::chrono::milliseconds;
using TimePoint = Timers::Clock::time_point;

namespace {

// A driver that does nothing but what the Qt backends do for the timers:
// timer changes go to them. Every call that reaches it counts as something
// a tick did, noted on the way in (ActiveDriver below), as the desktop
// program's launcher notes it.
class StandIn final : public Driver {
 public:
  explicit StandIn(Timers& timers) : timers_(timers) {}

  int ScreenWidthPixels() override { return 640; }
  int ScreenHeightPixels() override { return 480; }
  float TwipsPerPixelX() override { return 15.0f; }
  float TwipsPerPixelY() override { return 15.0f; }
  int WorkAreaHeightPixels() override { return 480; }
  bool CursorPos(POINT*) override { return false; }
  Rect FrameExtents(const Window&) override { return {}; }
  void Created(Window&) override {}
  void Destroyed(Window&) override {}
  void Placed(Window&) override {}
  void VisibilityChanged(Window&) override {}
  void OutlineChanged(Window&) override {}
  void Invalidated(Window&, const Rect&) override {}
  void CaptionChanged(Window&) override {}
  int TextWidthPixels(const Font&, std::string_view) override { return 0; }
  Rect DrawText(Window&, const Font&, std::string_view, int, int, uint32_t) override { return {}; }
  void DoEvents() override { timers_.Pumping(); }
  void Sleep(uint32_t) override {}
  void TimerChanged(Timer& t) override { timers_.Changed(t); }
  void TimerDestroyed(Timer& t) override { timers_.Destroyed(t); }
  void DragWindow(Window&) override {}
  MenuItem* PopupMenu(MenuItem&, Window&) override { return nullptr; }
  void RunModal(Form&) override {}
  void MsgBox(std::string_view, std::string_view) override {}
  [[noreturn]] void End() override { std::abort(); }
  std::string ExecutablePath() override { return "/stand-in"; }
  uint32_t RandomSeed() override { return 1; }

 private:
  Timers& timers_;
};

Driver* g_driver = nullptr;
Timers* g_timers = nullptr;

// A form with a clock like the game's: each tick stops its timer, does its
// work and starts the timer again.
class Clockwork : public Form {
 public:
  explicit Clockwork(const TimePoint& now, uint32_t interval = 30)
      : Form({.name = "Clockwork"}), Tick(this, "Tick", [this] { OnTick(); }, interval), now_(now) {}

  Timer Tick;
  std::function<void()> work;
  std::vector<TimePoint> ticks;  // the clock at every tick

 private:
  void OnTick() {
    Tick.SetEnabled(false);
    ticks.push_back(now_);
    if (work) work();
    Tick.SetEnabled(true);
  }
  const TimePoint& now_;
};

class TimersTest : public ::testing::Test {
 protected:
  TimersTest() {
    g_driver = &driver;
    g_timers = &timers;
  }
  ~TimersTest() override { clockwork.Unload(); }

  // Lets the clock run to `until`, waking the timers whenever they asked.
  void RunUntil(TimePoint until) {
    while (armed && *armed <= until) {
      now = last_wake_up = std::max(now, *armed);
      ++wake_ups;
      timers.Woken();
    }
    now = until;
  }
  void RunFor(milliseconds span) { RunUntil(now + span); }

  const TimePoint start = TimePoint{} + std::chrono::hours(1);
  TimePoint now = start;
  std::optional<TimePoint> armed;
  int wake_ups = 0;
  TimePoint last_wake_up{};
  Timers timers{[this] { return now; }, [this](std::optional<TimePoint> when) { armed = when; }};
  StandIn driver{timers};
  Clockwork clockwork{now};
};

// Ticks that must have come by `at`, one every 30 ms since `from`.
size_t TicksBy(TimePoint from, TimePoint at) { return static_cast<size_t>((at - from) / milliseconds(30)); }

}  // namespace

namespace platform {
Driver& ActiveDriver() {
  g_timers->NoteEffect();
  return *g_driver;
}
}  // namespace platform

TEST_F(TimersTest, ATickThatRestartsItsTimerComesOneIntervalAfterItsHandlerReturned) {
  clockwork.work = [this] { now += milliseconds(7); };  // a handler that takes 7 ms
  clockwork.Load();
  ASSERT_EQ(armed, start + milliseconds(30));
  RunUntil(start + milliseconds(30));
  ASSERT_EQ(clockwork.ticks.size(), 1u);
  EXPECT_EQ(armed, start + milliseconds(30 + 7 + 30));
}

TEST_F(TimersTest, QuietTicksAreHeldBackAndEveryOneStillRunsInOrder) {
  clockwork.Load();
  RunFor(milliseconds(10'000));
  // Every tick due by the last wake-up ran, each after the one before.
  EXPECT_EQ(clockwork.ticks.size(), TicksBy(start, last_wake_up + milliseconds(1)));
  EXPECT_TRUE(std::is_sorted(clockwork.ticks.begin(), clockwork.ticks.end()));
  // After the first run of quiet ticks the program wakes about once a second.
  EXPECT_LE(wake_ups, Timers::kQuietTicksBeforeHolding + 11);
  // A wake-up runs the ticks held back meanwhile, back to back.
  const long held = std::count(clockwork.ticks.begin(), clockwork.ticks.end(), last_wake_up);
  EXPECT_GE(held, Timers::kHoldFor / milliseconds(30) - 1);
}

TEST_F(TimersTest, WhatReachesTheProgramRunsTheHeldTicksFirstAndBringsThemBackOnTime) {
  clockwork.Load();
  RunFor(milliseconds(2'345));
  ASSERT_LT(clockwork.ticks.size(), TicksBy(start, now)) << "the ticks are not held back";
  timers.ProgramEntered();
  EXPECT_EQ(clockwork.ticks.size(), TicksBy(start, now));
  ASSERT_TRUE(armed);
  EXPECT_LE(*armed - now, milliseconds(30));
  // On time from here on, until they have been quiet for a while again.
  size_t before = clockwork.ticks.size();
  int wakes_before = wake_ups;
  RunFor(milliseconds(300));
  EXPECT_EQ(clockwork.ticks.size() - before, 10u);
  EXPECT_EQ(wake_ups - wakes_before, 10);
}

TEST_F(TimersTest, AHeldTickThatDoesSomethingEndsTheHoldingAndNoBacklogFollowsIt) {
  clockwork.work = [this] {
    if (clockwork.ticks.size() == 40) clockwork.Move(15, 15);
  };
  clockwork.Load();
  RunUntil(start + milliseconds(30 * 39));  // the 39th tick, held back
  ASSERT_LT(clockwork.ticks.size(), 39u) << "the ticks are not held back";
  RunUntil(*armed);
  // Ticks 33 to 40 caught up; the 40th moved a window, and the ticks the
  // wake-up still owed are not run after it back to back.
  EXPECT_EQ(clockwork.ticks.size(), 40u);
  EXPECT_EQ(armed, now + milliseconds(30));
  RunFor(milliseconds(90));
  EXPECT_EQ(clockwork.ticks.size(), 43u);
}

TEST_F(TimersTest, ATimerChangedOutsideItsTickRestartsItsCountdownAndEndsTheHolding) {
  clockwork.Load();
  RunFor(milliseconds(2'000));
  // A click that stops the timer, and one that starts it again.
  timers.ProgramEntered();
  clockwork.Tick.SetEnabled(false);
  EXPECT_FALSE(armed);
  now += milliseconds(5);
  timers.ProgramEntered();
  clockwork.Tick.SetEnabled(true);
  EXPECT_EQ(armed, now + milliseconds(30));
}

TEST_F(TimersTest, ATickThatLeavesItsTimerStoppedIsTheLast) {
  clockwork.work = [this] {
    if (clockwork.ticks.size() == 3) clockwork.Tick.SetInterval(0);
  };
  clockwork.Load();
  RunFor(milliseconds(500));
  EXPECT_EQ(clockwork.ticks.size(), 3u);
  EXPECT_FALSE(armed);
}

TEST_F(TimersTest, OtherTimersTickInsideAHandlerThatHandlesEvents) {
  Clockwork slower{now, 50};
  std::optional<TimePoint> armed_inside;
  clockwork.work = [&] {
    DoEvents();
    armed_inside = armed;
  };
  clockwork.Load();
  slower.Load();
  RunUntil(start + milliseconds(30));
  EXPECT_EQ(armed_inside, start + milliseconds(50)) << "while the first timer's handler pumps";
  slower.Unload();
}

TEST_F(TimersTest, TicksInASteadyRhythmWakeOnlyForTheOnesThatDoSomethingAndThoseComeOnTime) {
  // Like a swaying stack: every fourth tick moves a window.
  std::vector<TimePoint> moves;
  clockwork.work = [&] {
    if (clockwork.ticks.size() % 4 == 0) {
      moves.push_back(now);
      clockwork.Move(static_cast<float>(moves.size()), 0);
    }
  };
  clockwork.Load();
  RunFor(milliseconds(30 * 400));
  // Every tick ran, in order.
  EXPECT_EQ(clockwork.ticks.size(), TicksBy(start, now));
  EXPECT_TRUE(std::is_sorted(clockwork.ticks.begin(), clockwork.ticks.end()));
  // Each tick that moved came on its own time, 4 ticks after the last.
  ASSERT_EQ(moves.size(), 100u);
  for (size_t i = 0; i < moves.size(); ++i)
    EXPECT_EQ(moves[i], start + milliseconds(30 * 4 * (i + 1))) << "move " << i;
  // Once the rhythm has shown twice, one wake-up serves four ticks.
  EXPECT_LE(wake_ups, 12 + 100);
}

TEST_F(TimersTest, ATickThatBreaksTheRhythmIsLateOnceAndTheTicksAreOnTimeAfterIt) {
  std::vector<std::pair<size_t, TimePoint>> moves;  // tick number, clock
  clockwork.work = [&] {
    size_t tick = clockwork.ticks.size();
    // Every fourth tick up to the 40th, then the 42nd and from there every tick.
    if ((tick <= 40 && tick % 4 == 0) || tick >= 42) {
      moves.emplace_back(tick, now);
      clockwork.Move(static_cast<float>(tick), 0);
    }
  };
  clockwork.Load();
  RunFor(milliseconds(30 * 50));
  // The 42nd was foretold quiet and ran when the 44th was due, the one the
  // rhythm waited for; from there each tick comes one interval after the
  // one before, as after any tick that took long.
  ASSERT_EQ(clockwork.ticks.size(), 48u);
  for (const auto& [tick, at] : moves) {
    const int due_tick = tick <= 40 ? static_cast<int>(tick) : 44 + static_cast<int>(tick) - 42;
    EXPECT_EQ(at, start + milliseconds(30 * due_tick)) << "tick " << tick;
  }
}

TEST_F(TimersTest, WhatReachesTheProgramInTheMiddleOfARhythmRunsTheHeldTicksFirst) {
  clockwork.work = [&] {
    if (clockwork.ticks.size() % 4 == 0) clockwork.Move(static_cast<float>(clockwork.ticks.size()), 0);
  };
  clockwork.Load();
  RunUntil(start + milliseconds(30 * 22 + 5));  // between ticks 22 and 23, 21 and 22 held
  ASSERT_LT(clockwork.ticks.size(), 22u) << "the ticks are not held in the rhythm";
  timers.ProgramEntered();
  EXPECT_EQ(clockwork.ticks.size(), 22u);
  ASSERT_TRUE(armed);
  EXPECT_EQ(*armed, start + milliseconds(30 * 23));
}
