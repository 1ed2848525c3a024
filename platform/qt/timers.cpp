#include "platform/qt/timers.h"

#include <algorithm>

namespace platform::qt {

namespace {

using std::chrono::milliseconds;

// Qt's timers count whole milliseconds: a wake-up may come this much before
// the due time it was armed for.
constexpr milliseconds kEarly{1};

}  // namespace

Timers::Timers(std::function<Clock::time_point()> now,
               std::function<void(std::optional<Clock::time_point>)> arm)
    : now_(std::move(now)), arm_(std::move(arm)) {}

Timers::~Timers() {
  // The Timer objects outlive the backend; they must not call back.
  for (const auto& r : records_) r->timer->backend_data = nullptr;
}

void Timers::Changed(Timer& t) {
  auto* r = static_cast<Record*>(t.backend_data);
  if (!r) {
    if (!t.Running()) return;
    records_.push_back(std::make_unique<Record>(Record{&t, next_order_++}));
    r = records_.back().get();
    t.backend_data = r;
  }
  r->running = t.Running();
  r->interval = t.Interval();
  if (r == firing_) {
    // Its own handler: the countdown starts when the handler returns, and
    // the call is no effect of the tick.
    firing_restarted_ = true;
    ++own_restarts_;
    return;
  }
  StopHolding();
  last_period_ = 0;  // a countdown restarted from outside starts a new rhythm
  r->due = now_() + milliseconds(r->interval);
  Arm();
}

void Timers::Destroyed(Timer& t) {
  auto* r = static_cast<Record*>(t.backend_data);
  if (firing_ == r) firing_ = nullptr;
  std::erase_if(records_, [r](const auto& record) { return record.get() == r; });
  t.backend_data = nullptr;
  Arm();
}

void Timers::ProgramEntered() {
  quiet_ticks_ = 0;
  last_period_ = 0;  // the program's own code may change the rhythm
  if (!held_until_) return;
  RunDue(true);
  StopHolding();
  Arm();
}

void Timers::Pumping() {
  if (!armed_) Arm();
}

Timers::Record* Timers::Find(uint64_t order) {
  for (const auto& r : records_)
    if (r->order == order) return r.get();
  return nullptr;
}

Timers::Record* Timers::EarliestDueBy(Clock::time_point limit) {
  Record* earliest = nullptr;
  for (const auto& r : records_) {
    if (!r->running || !r->timer->Running() || r->due > limit) continue;
    if (!earliest || r->due < earliest->due) earliest = r.get();  // the list is in creation order
  }
  return earliest;
}

void Timers::Woken() {
  armed_ = false;
  RunDue(held_until_.has_value());
  if (held_until_ && !held_for_rhythm_) {
    held_until_ = now_() + kHoldFor;  // still quiet: another while
  } else if (held_until_ && *held_until_ <= now_()) {
    // The tick the rhythm foretold did nothing: on time again.
    held_until_.reset();
    held_for_rhythm_ = false;
  }
  Arm();
}

void Timers::RunDue(bool catch_up) {
  while (Record* r = EarliestDueBy(now_() + kEarly)) {
    if (!Fire(*r, catch_up ? r->due : now_(), catch_up)) catch_up = false;
  }
}

bool Timers::Fire(Record& r, Clock::time_point at, bool catch_up) {
  const uint64_t order = r.order, effects = Effects();
  const uint32_t interval = r.interval;
  Record* outer = firing_;
  const bool outer_restarted = firing_restarted_;
  firing_ = &r;
  firing_restarted_ = false;
  r.due = at + milliseconds(interval);  // a handler that leaves its timer alone
  r.timer->Fire();                      // may restart, stop or destroy it
  const bool restarted = firing_restarted_;
  firing_ = outer;
  firing_restarted_ = outer_restarted;

  Record* after = Find(order);
  const bool quiet = effects == Effects() && after && after->running && after->interval == interval;
  // A tick caught up took no time of its own; any other restarted its
  // countdown when its handler returned.
  if (after && restarted) after->due = (catch_up && quiet ? at : now_()) + milliseconds(after->interval);
  if (!quiet) {
    const int period = quiet_ticks_ + 1;
    StopHolding();
    KeepRhythm(period, after);
  } else if (++quiet_ticks_ >= kQuietTicksBeforeHolding && !held_until_) {
    held_until_ = now_() + kHoldFor;
  }
  return quiet;
}

void Timers::KeepRhythm(int period, const Record* after) {
  const bool steady = period == last_period_;
  last_period_ = period;
  if (!steady || period < 2 || period > kQuietTicksBeforeHolding || !after || !after->running) return;
  held_until_ = after->due + milliseconds(after->interval) * (period - 1);
  held_for_rhythm_ = true;
}

void Timers::StopHolding() {
  quiet_ticks_ = 0;
  held_until_.reset();
  held_for_rhythm_ = false;
}

void Timers::Arm() {
  Record* next = EarliestDueBy(Clock::time_point::max());
  armed_ = next != nullptr;
  if (!next) return arm_(std::nullopt);
  arm_(held_until_ ? std::max(next->due, *held_until_) : next->due);
}

}  // namespace platform::qt
