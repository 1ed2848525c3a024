// The program's timers on one wake-up: the driver (qt_driver.h) arms a
// precise QTimer for the time asked and calls Woken when it fires. Plain
// C++, so that a test can run it on a clock of its own.
//
// Each Timer keeps a due time of its own; the wake-up is armed for the
// earliest. A handler that stops and restarts its own timer (the game's tick
// does both, so that ticks never nest) restarts the countdown when it
// returns, without a QTimer call for each change.
//
// A desktop toy waits most of its life, and waking up costs the same
// whether the tick does anything or not. So once a run of ticks has done
// nothing at all (no call reached the backend but the timer's own restart),
// the ticks are held back: the QTimer wakes once a second, and the ticks
// that fell due meanwhile run back to back, in order. Nothing can tell them
// from ticks on time, because they show nothing and read nothing. Whatever
// else reaches the program (input, a window moved, a button, the menu's
// choice) runs the held ticks first and brings them back on time, so the
// program sees its ticks and its events in the order they happened.
//
// Ticks that do something every few ticks in a steady rhythm (a stack that
// sways on every fourth) are held the same way between two of them: once
// the same number of quiet ticks has come twice between two that did
// something, the quiet ones before the next are held back and run with it,
// on its time. A tick that breaks the rhythm shows at most that many ticks
// late, once.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/forms.h"

namespace platform::qt {

class Timers {
 public:
  using Clock = std::chrono::steady_clock;

  // `now` reads the clock; `arm` asks for Woken at a time, or for no
  // wake-up at all (nullopt).
  Timers(std::function<Clock::time_point()> now,
         std::function<void(std::optional<Clock::time_point>)> arm);
  ~Timers();
  Timers(const Timers&) = delete;
  Timers& operator=(const Timers&) = delete;

  // Driver::TimerChanged and Driver::TimerDestroyed.
  void Changed(Timer& t);
  void Destroyed(Timer& t);
  // The program calls the driver, whatever for (QtDriver::Entered, on
  // every way in): a tick that asks for anything is not one that can be
  // held back, unless all it asked was its own timer's restart (Changed).
  void NoteEffect() { ++effects_; }
  // Program code other than a tick is about to run.
  void ProgramEntered();
  // Events are about to be handled inside a handler; the other timers tick
  // there too.
  void Pumping();
  // The wake-up came.
  void Woken();

  // Ticks in a row that did nothing before they are held back, and how long
  // they are held.
  static constexpr int kQuietTicksBeforeHolding = 32;
  static constexpr std::chrono::milliseconds kHoldFor{1000};

 private:
  struct Record {
    Timer* timer;
    uint64_t order;  // equal due times fire in creation order
    bool running = false;
    uint32_t interval = 0;
    Clock::time_point due{};
  };

  Record* Find(uint64_t order);
  Record* EarliestDueBy(Clock::time_point limit);
  // Fires every timer due by now; with catch_up, each interval that passed
  // is a tick of its own, on the time it fell due.
  void RunDue(bool catch_up);
  // What the program asked of the driver, less its ticks' own restarts.
  uint64_t Effects() const { return effects_ - own_restarts_; }
  // Runs one tick that falls on `at`; true when it did nothing.
  bool Fire(Record& r, Clock::time_point at, bool catch_up);
  // After a tick that did something: holds the quiet ticks before the next
  // when the rhythm repeats.
  void KeepRhythm(int period, const Record* after);
  void StopHolding();
  void Arm();

  std::function<Clock::time_point()> now_;
  std::function<void(std::optional<Clock::time_point>)> arm_;
  bool armed_ = false;
  std::vector<std::unique_ptr<Record>> records_;
  uint64_t next_order_ = 0;
  uint64_t effects_ = 0;
  uint64_t own_restarts_ = 0;  // of effects_: the firing timer's own changes
  int quiet_ticks_ = 0;
  int last_period_ = 0;  // ticks from one that did something to the next
  std::optional<Clock::time_point> held_until_;  // while ticks are held back
  bool held_for_rhythm_ = false;                 // until the next tick in the rhythm
  Record* firing_ = nullptr;                     // whose handler runs now
  bool firing_restarted_ = false;                // it restarted its countdown
};

}  // namespace platform::qt
