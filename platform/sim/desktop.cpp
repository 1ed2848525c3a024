// The simulated desktop's driver: the virtual clock, the input queue and
// the nested loops that consume it (desktop.h gives the rules).
#include "platform/sim/desktop.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/driver.h"
#include "platform/sim/font.h"
#include "platform/sim/screen.h"

namespace platform::sim {

namespace {

// Thrown by End and caught where the test handed control to the program.
struct ProgramEnded {};

// Each record lives behind its own unique_ptr, so its address stays put when timers_ grows; the
// timer keeps that address in backend_data.
struct SimTimer {
  Timer* timer;
  uint64_t order;  // when it was first started, for ties
  // A copy of the timer's state as of the last TimerChanged. IsDue asks both this and the timer
  // itself.
  bool running = false;
  int64_t due = 0;
};

// One struct serves every kind of input; a field that the kind does not use keeps its default.
// Queue sets the time, whatever the caller put there.
struct InputEvent {
  enum class Kind { Move, Press, Release, Key, CloseBox, Screen };
  Kind kind;
  int64_t time = 0;
  int x = 0, y = 0;
  int16_t button = 0;
  std::string key;
  // Set for CloseBox only. It is a plain pointer, so the form object must outlive the queued
  // event, though it may be unloaded by then.
  Form* form = nullptr;
  Desktop::ScreenChange screen;
  bool IsPointer() const { return kind == Kind::Move || kind == Kind::Press || kind == Kind::Release; }
};

// A press on a dialog's button or close box, waiting for its release.
struct DialogPress {
  // 0 means that no press is waiting.
  HWND window = 0;
  const CommandButton* button = nullptr;  // nullptr: the close box
};

void CheckButton(int16_t button) {
  if (button != vbLeftButton && button != vbRightButton && button != vbMiddleButton)
    throw std::invalid_argument("not a mouse button: " + std::to_string(button));
}

// Half-open like every Rect: with left 10 and right 20, x = 10 is inside and x = 20 is not.
bool Inside(const Rect& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Searches submenus at any depth, since the item chosen need not be one of the menu's own. The
// menu itself does not count as one of its items.
bool InMenu(const MenuItem& menu, const MenuItem* item) {
  for (const MenuItem* child : menu.Items())
    if (child == item || InMenu(*child, item)) return true;
  return false;
}

// Restores a value when the scope is left, however it is left.
template <typename T>
class Restore {
 public:
  // Takes the value at construction, so the guard must be made before the variable is changed. The
  // variable must outlive the guard.
  explicit Restore(T& value) : value_(value), saved_(value) {}
  ~Restore() { value_ = saved_; }
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;

 private:
  T& value_;
  T saved_;
};

}  // namespace

// Joins two sides: Desktop's methods queue input and run the clock, while the platform layer calls
// the Driver overrides, some of which (DoEvents, DragWindow, RunModal) consume the same queue from
// inside a handler. All of these loops share now_, queue_ and timers_, and any handler may
// re-enter them, so no loop may keep an iterator or a window pointer across a handler call.
class Simulator final : public Driver {
 public:
  Simulator(Desktop& desktop, ScreenConfig config) : desktop_(desktop), config_(std::move(config)) {}

  ~Simulator() override {
    // Timers outlive the desktop as plain objects; they must not call back.
    for (const auto& t : timers_) t->timer->backend_data = nullptr;
  }

  // ---------------------------------------------------------------- screen
  int ScreenWidthPixels() override { return config_.width; }
  int ScreenHeightPixels() override { return config_.height; }
  float TwipsPerPixelX() override { return config_.twips_per_pixel_x; }
  float TwipsPerPixelY() override { return config_.twips_per_pixel_y; }
  int WorkAreaHeightPixels() override { return config_.work_area_height; }
  // On failure *p is left untouched.
  bool CursorPos(POINT* p) override {
    if (desktop_.pointer_unavailable) return false;
    *p = pointer_;
    return true;
  }
  Rect FrameExtents(const Window& w) override { return FrameExtentsOf(w); }

  // --------------------------------------------------------------- windows
  // The records are the truth; the simulated screen reads them when drawn.
  void Created(Window&) override {
    if (ended_) throw std::logic_error("the program has ended: no form loads any more");
  }
  void Destroyed(Window& w) override {
    // Drops what still names the window, so that a later release is not matched with a window that
    // is gone.
    if (capture_ == w.hwnd) capture_ = 0;
    if (dialog_press_.window == w.hwnd) dialog_press_ = {};
  }
  void Placed(Window&) override {}
  void VisibilityChanged(Window&) override {}
  void OutlineChanged(Window&) override {}
  // Without a callback, or for a window without a target, the outline is accepted.
  bool TakesOutline(Window& w) override {
    return !(desktop_.refuse_outline && w.target && desktop_.refuse_outline(*w.target));
  }
  void Invalidated(Window&, const Rect&) override {}
  void CaptionChanged(Window&) override {}

  int TextWidthPixels(const Font&, std::string_view text) override { return SimTextWidth(text); }
  Rect DrawText(Window& w, const Font&, std::string_view text, int x, int y,
                uint32_t pixel) override {
    return DrawSimText(w.image, text, x, y, pixel, w.clipped ? &w.clip : nullptr);
  }

  // ---------------------------------------------------------------- events
  void DoEvents() override {
    // During a drag the queued pointer events belong to DragWindow's loop; taking them here, from
    // a timer handler that pumps, would hide the release from it.
    if (!dragging_) {
      while (!queue_.empty() && queue_.front().time <= now_) HandleInput(TakeFront());
    }
    // Each timer due now fires once, even if a handler pumps again inside.
    std::vector<std::pair<int64_t, uint64_t>> due;
    // Timers are noted by due time and order number rather than by pointer, because a handler may
    // destroy a timer or start new ones while the list is worked through.
    for (const auto& t : timers_)
      if (IsDue(*t, now_)) due.emplace_back(t->due, t->order);
    // Pairs sort by due time first, then by order of first start, which settles ties.
    std::sort(due.begin(), due.end());
    // Looked up and tested again just before firing: an earlier handler may have destroyed or
    // stopped this timer, or a nested DoEvents may have fired it and moved its due time on.
    for (const auto& [when, order] : due)
      if (SimTimer* t = TimerByOrder(order); t && IsDue(*t, now_)) Fire(*t);
  }

  void Sleep(uint32_t ms) override {
    // The callback still sees the old time, and input it queues is stamped from there.
    if (desktop_.on_sleep) desktop_.on_sleep(ms);
    now_ += ms;
  }

  // The record is made on the first call and kept when the timer stops, so a restart keeps its
  // place among ties. The due time counts afresh from now: a timer of 50 ms started at 100 is due
  // at 150, but if changed at 120 it is due at 170.
  void TimerChanged(Timer& t) override {
    auto* record = static_cast<SimTimer*>(t.backend_data);
    if (!record) {
      timers_.push_back(std::make_unique<SimTimer>(SimTimer{&t, next_timer_order_++}));
      record = timers_.back().get();
      t.backend_data = record;
    }
    record->running = t.Running();
    if (record->running) record->due = now_ + t.Interval();
  }

  // Frees the record, so a SimTimer pointer must not be held across code that may destroy its
  // timer.
  void TimerDestroyed(Timer& t) override {
    std::erase_if(timers_, [&](const auto& record) { return record->timer == &t; });
    t.backend_data = nullptr;
  }

  // Runs its own loop inside the handler that asked for the drag and returns when the left
  // button's release has been consumed. That release goes to no window, so the form gets no
  // mouse-up event for it.
  void DragWindow(Window& w) override {
    // Without the left button held there would be no release to wait for, so the call does
    // nothing.
    if (!(buttons_ & vbLeftButton)) return;
    // The handle is kept instead of the reference, because a timer fired during the drag may
    // destroy the window. The loop then still runs to the release, moving nothing.
    HWND moving = w.hwnd;
    // Puts the flag back on return and also when an exception, such as the program's end, unwinds
    // the loop.
    Restore<bool> restore(dragging_);
    dragging_ = true;
    // PointerReleased never sees the release that ends the drag, so the hold on the pointer has to
    // be dropped here.
    capture_ = 0;
    // The window keeps the point that was grabbed under the pointer: the move
    // that started the drag carries it along too.
    auto follow = [&](POINT from, POINT to) {
      if (Window* window = shared::WindowFromHandle(moving)) {
        // The window moves by the pointer's delta from where it stands now, so a move made by a
        // timer handler is kept. Pressed at x = 120 with the window's left at 100, a pointer at
        // 125 gives left 105.
        Rect r = window->PixelRect();
        shared::WindowMovedByUser(moving, r.left + to.x - from.x, r.top + to.y - from.y);
      }
    };
    if (pointer_.x != left_press_.x || pointer_.y != left_press_.y) follow(left_press_, pointer_);
    while (true) {
      // Finds the first pointer or screen event and passes over keys and close-box clicks, which
      // keep their place in the queue.
      auto next = std::find_if(queue_.begin(), queue_.end(), [](const InputEvent& e) {
        return e.IsPointer() || e.kind == InputEvent::Kind::Screen;
      });
      if (next == queue_.end())
        throw std::logic_error("a window is being dragged and no release of the left button is "
                               "queued");
      // Only timers due strictly before the event fire first. After one has fired the search
      // starts again, because its handler may have changed the queue and made `next` invalid.
      if (SimTimer* t = NextDueBefore(next->time)) {
        Fire(*t);
        continue;
      }
      InputEvent e = *next;
      queue_.erase(next);
      // An event's time may already lie behind the clock when a handler has slept; the clock never
      // goes back.
      now_ = std::max(now_, e.time);
      switch (e.kind) {
        case InputEvent::Kind::Move: {
          POINT from = pointer_;
          pointer_ = {e.x, e.y};
          follow(from, pointer_);
          break;
        }
        case InputEvent::Kind::Press: buttons_ |= e.button; break;
        case InputEvent::Kind::Release:
          buttons_ &= ~e.button;
          // Releases of other buttons only update the mask, and the drag goes on.
          if (e.button == vbLeftButton) return;
          break;
        case InputEvent::Kind::Screen: ScreenChanged(e.screen); break;
        default: break;
      }
    }
  }

  // The captions are recorded before the callback is asked, so a menu that is dismissed is listed
  // too. A null result means that nothing was chosen.
  MenuItem* PopupMenu(MenuItem& menu, Window&) override {
    std::vector<std::string> shown;
    for (const MenuItem* item : menu.Items()) shown.push_back(Shown(item->Caption()));
    popups_.push_back(std::move(shown));
    capture_ = 0;
    dialog_press_ = {};
    MenuItem* chosen = desktop_.on_popup ? desktop_.on_popup(menu) : nullptr;
    if (chosen && !InMenu(menu, chosen))
      throw std::logic_error("the item chosen (" + chosen->Name() + ") is not in the menu shown");
    return chosen;
  }

  // Modal forms nest: each call adds its form to modal_, and only the last one accepts input. The
  // call returns once the form is no longer loaded and visible.
  void RunModal(Form& form) override {
    modal_.push_back(&form);
    // A destructor does the removal so that modal_ is also put right when End or a logic_error
    // unwinds this loop.
    struct PopModal {
      std::vector<Form*>& modal;
      ~PopModal() { modal.pop_back(); }
    } pop{modal_};
    capture_ = 0;
    dialog_press_ = {};
    // Called after the form is on modal_ and the pointer is free, so the callback already finds
    // the state in which its input will be handled.
    if (desktop_.on_modal) desktop_.on_modal(form);
    while (IsOpen(form)) {
      if (queue_.empty())
        throw std::logic_error("the modal form " + form.Name() +
                               " is still open and no input is queued to close it");
      // A timer due at the same moment as the input waits until the input is handled.
      if (SimTimer* t = NextDueBefore(queue_.front().time)) {
        Fire(*t);
        continue;
      }
      // The event leaves the queue before it is handled, because its handler may start a nested
      // loop that reads the same queue.
      InputEvent e = TakeFront();
      now_ = std::max(now_, e.time);
      HandleInput(e);
    }
  }

  void MsgBox(std::string_view text, std::string_view title) override {
    // Recorded first, then shown to the callback. The call returns at once, as nobody has to close
    // the box.
    messages_.push_back({std::string(text), std::string(title)});
    if (desktop_.on_message) desktop_.on_message(std::string(text), std::string(title));
  }

  [[noreturn]] void End() override {
    // Set before the throw, so that code running while the stack unwinds can no longer create
    // windows.
    ended_ = true;
    throw ProgramEnded{};
  }

  std::string ExecutablePath() override {
    // "/tmp" and "demo" give "/tmp/demo"; "/" and "demo" give "/demo".
    bool has_separator = !config_.app_path.empty() && config_.app_path.back() == '/';
    return config_.app_path + (has_separator ? "" : "/") + config_.exe_name;
  }
  uint32_t RandomSeed() override { return config_.random_seed; }
  std::optional<float> ScriptedRandom() override {
    // No value means that the queued list is used up.
    if (randoms_.empty()) return std::nullopt;
    float next = randoms_.front();
    randoms_.pop_front();
    return next;
  }

  // ------------------------------------------------------ the test's side
  // Runs program code; false once the program has ended. The end unwinds
  // every frame of the program up to the outermost Run (a test's callback
  // may call in again), which then takes every window away.
  bool Run(const std::function<void()>& fn) {
    if (ended_) return false;
    // A nested call does not catch ProgramEnded, so the exception passes through to the outermost
    // Run. Catching it here would let the outer program frames carry on after the end.
    if (running_) {
      fn();
      return true;
    }
    // Also resets the flag when another exception, such as a logic_error, leaves Run; otherwise
    // the next call would count as nested.
    Restore<bool> restore(running_);
    running_ = true;
    try {
      fn();
    } catch (const ProgramEnded&) {
      ended_ = true;
      shared::ResetWindows();
    }
    return !ended_;
  }

  bool RunFor(int64_t ms) {
    // A negative duration counts as 0, which still handles whatever is due now.
    int64_t end = now_ + std::max<int64_t>(ms, 0);
    return Run([&] {
      while (true) {
        bool input = !queue_.empty() && queue_.front().time <= end;
        // NextDueBefore excludes its limit, so end + 1 takes in a timer due exactly at the end.
        SimTimer* timer = NextDueBefore(end + 1);
        // On a tie the input goes first: input at 50 comes before a timer due at 50, but after one
        // due at 49.
        if (input && (!timer || queue_.front().time <= timer->due)) {
          InputEvent e = TakeFront();
          now_ = std::max(now_, e.time);
          HandleInput(e);
        } else if (timer) {
          Fire(*timer);
        } else {
          break;
        }
      }
      // A handler that slept may have taken the clock past the end already.
      now_ = std::max(now_, end);
    });
  }

  void Queue(InputEvent e, int gap_ms) {
    // Counts from the later of the clock and the last queued event. With the clock at 100, the
    // last event at 130 and a gap of 10 the stamp is 140; once the clock stands at 500 it is 510.
    // Stamps therefore never decrease, and the loops rely on this when they look only at the front
    // of the queue.
    e.time = std::max(now_, last_queued_) + std::max(gap_ms, 0);
    last_queued_ = e.time;
    queue_.push_back(std::move(e));
  }

  // The window that takes pointer input at a screen pixel.
  Window* WindowAt(POINT p) const {
    if (ended_) return nullptr;
    std::vector<Window*> order = shared::StackingOrder();
    // Walks the order from its end, the top, down. A point outside a window's shape, such as in a
    // hole of its outline, falls through to the next window below.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      Window* w = *it;
      if (!w->visible || !WindowShape(*w).Contains(p.x, p.y)) continue;
      for (auto child = w->children.rbegin(); child != w->children.rend(); ++child)
        if ((*child)->visible && ClientShape(**child).Contains(p.x, p.y)) return *child;
      return w;
    }
    return nullptr;
  }

  const ScreenConfig& Config() const { return config_; }
  int64_t Now() const { return now_; }
  bool Ended() const { return ended_; }
  bool InputPending() const { return !queue_.empty(); }
  POINT Pointer() const { return pointer_; }
  const std::vector<Desktop::MessageRecord>& Messages() const { return messages_; }
  const std::vector<std::vector<std::string>>& Popups() const { return popups_; }
  void QueueRandom(const std::vector<float>& fractions) {
    randoms_.insert(randoms_.end(), fractions.begin(), fractions.end());
  }

 private:
  // The queue must not be empty.
  InputEvent TakeFront() {
    InputEvent e = std::move(queue_.front());
    queue_.pop_front();
    return e;
  }

  // ---------------------------------------------------------------- timers
  static bool IsDue(const SimTimer& t, int64_t now) {
    return t.running && t.timer->Running() && t.due <= now;
  }

  SimTimer* TimerByOrder(uint64_t order) {
    for (const auto& t : timers_)
      if (t->order == order) return t.get();
    return nullptr;
  }

  // The earliest running timer due before `limit`, or nullptr.
  SimTimer* NextDueBefore(int64_t limit) {
    SimTimer* next = nullptr;
    for (const auto& t : timers_) {
      if (!IsDue(*t, limit - 1)) continue;
      if (!next || t->due < next->due || (t->due == next->due && t->order < next->order))
        next = t.get();
    }
    return next;
  }

  void Fire(SimTimer& t) {
    // A timer that is late fires at the present time; the clock is not set back to its due time.
    now_ = std::max(now_, t.due);
    // Set before the handler runs, so that a nested loop does not find the timer still due, and a
    // restart in the handler has the last word. Due at 100 with an interval of 50 but fired at
    // 300, it is next due at 350; the missed ticks are dropped.
    t.due = now_ + t.timer->Interval();
    t.timer->Fire();  // may restart or stop it; the record stays
  }

  // ----------------------------------------------------------------- input
  void HandleInput(const InputEvent& e) {
    switch (e.kind) {
      case InputEvent::Kind::Move:
        pointer_ = {e.x, e.y};
        PointerMoved();
        break;
      case InputEvent::Kind::Press: PointerPressed(e.button); break;
      case InputEvent::Kind::Release: PointerReleased(e.button); break;
      case InputEvent::Kind::Key: KeyPressed(e.key); break;
      case InputEvent::Kind::CloseBox: CloseBoxClicked(*e.form); break;
      case InputEvent::Kind::Screen: ScreenChanged(e.screen); break;
    }
  }

  // The new values are stored before the program is told, so its handlers already read them
  // through the screen calls.
  void ScreenChanged(const Desktop::ScreenChange& change) {
    config_.width = change.width;
    config_.height = change.height;
    config_.work_area_height = change.work_area_height;
    shared::ScreenChanged();
  }

  // Compares forms, not windows. With no modal form open every window accepts input.
  bool AcceptsInput(const Window& w) const { return modal_.empty() || w.form == modal_.back(); }

  // A form that is loaded but hidden counts as closed, which is how hiding a modal form ends
  // RunModal.
  static bool IsOpen(Form& form) {
    return form.Loaded() && form.ExistingWindow() && form.ExistingWindow()->visible;
  }

  // Mouse events for a form, relative to its client area; picture boxes
  // swallow theirs.
  void Deliver(const Window& w, shared::MouseEvent kind, int16_t button) {
    if (w.kind == Window::Kind::Child) return;
    Rect client = ClientRect(w);
    // The position may be negative while the window holds the pointer: client left 100 and pointer
    // x = 90 give -10.
    shared::DeliverMouse(w.hwnd, kind, button, 0, pointer_.x - client.left,
                         pointer_.y - client.top);
  }

  // Clears a handle whose window no longer exists, so callers fall back to the window under the
  // pointer.
  Window* CaptureWindow() {
    Window* w = capture_ ? shared::WindowFromHandle(capture_) : nullptr;
    if (!w) capture_ = 0;
    return w;
  }

  void PointerMoved() {
    Window* target = CaptureWindow();
    bool captured = target != nullptr;
    if (!target) target = WindowAt(pointer_);
    // While a press on a dialog's button or close box waits for its release, moves to that dialog
    // are dropped.
    if (!target || !AcceptsInput(*target) || dialog_press_.window == target->hwnd) return;
    if (!captured && !OverClientArea(*target)) return;
    Deliver(*target, shared::MouseEvent::Move, buttons_);
  }

  void PointerPressed(int16_t button) {
    buttons_ |= button;
    // Noted even when the press reaches no window. DragWindow measures the way already gone from
    // this point.
    if (button == vbLeftButton) left_press_ = pointer_;
    Window* target = CaptureWindow();
    bool captured = target != nullptr;
    if (!target) target = WindowAt(pointer_);
    if (!target || !AcceptsInput(*target) || dialog_press_.window == target->hwnd) return;
    // Only a press that starts a new hold is tested against the frame. A second button pressed
    // while the form holds the pointer goes to the form, wherever the pointer is.
    if (!captured && target->kind == Window::Kind::Dialog &&
        PressOnFrameOrButton(*target, button)) {
      // A button or the close box holds the pointer until the release; the
      // rest of the frame takes nothing.
      if (dialog_press_.window) capture_ = target->hwnd;
      return;
    }
    capture_ = target->hwnd;
    Deliver(*target, shared::MouseEvent::Down, button);
  }

  void PointerReleased(int16_t button) {
    // The target is found before the hold is dropped below, so that the last release still reaches
    // the window that was pressed.
    Window* target = CaptureWindow();
    bool captured = target != nullptr;
    if (!target) target = WindowAt(pointer_);
    buttons_ &= ~button;
    if (buttons_ == 0) capture_ = 0;
    // Only the left release settles a waiting press. It is cleared before anything is clicked,
    // because the click may open another modal form, and on the early returns too.
    DialogPress press = button == vbLeftButton ? std::exchange(dialog_press_, {}) : DialogPress{};
    if (!target || !AcceptsInput(*target)) return;
    // The form gets no mouse-up event for such a release, just as it got no mouse-down event for
    // the press.
    if (press.window != 0) {
      if (press.window == target->hwnd) ReleaseOnDialog(*target, press);
      return;
    }
    if (!captured && !OverClientArea(*target)) return;
    Deliver(*target, shared::MouseEvent::Up, button);
  }

  // Windows other than dialogs have no frame to tell apart, so the answer for them is true.
  bool OverClientArea(const Window& w) const {
    return w.kind != Window::Kind::Dialog || Inside(ClientRect(w), pointer_);
  }

  const CommandButton* ButtonAt(const Window& dialog) const {
    const CommandButton* found = nullptr;
    for (const Control* c : dialog.form->DesignedControls())
      if (auto* b = dynamic_cast<const CommandButton*>(c))
        if (Inside(ControlRect(dialog, b->Place()), pointer_)) found = b;  // the last is on top
    return found;
  }

  // True when a press on a dialog is the frame's or a button's, not the form's.
  bool PressOnFrameOrButton(const Window& dialog, int16_t button) {
    // The close box is tested first, so no button is looked for when the pointer is on it.
    bool close_box = dialog.form->Design().control_box && Inside(CloseBoxRect(dialog), pointer_);
    const CommandButton* pressed = close_box ? nullptr : ButtonAt(dialog);
    if (!close_box && !pressed) return !Inside(ClientRect(dialog), pointer_);
    // A right or middle press here is swallowed but starts nothing.
    if (button == vbLeftButton) dialog_press_ = {dialog.hwnd, pressed};
    return true;
  }

  void ReleaseOnDialog(const Window& dialog, const DialogPress& press) {
    if (!press.button) {
      // The release must fall on the part that was pressed. Sliding off before letting go cancels
      // the click.
      if (Inside(CloseBoxRect(dialog), pointer_))
        shared::CloseRequested(dialog.hwnd, vbFormControlMenu);
    } else if (ButtonAt(dialog) == press.button) {
      const_cast<CommandButton*>(press.button)->Click();
    }
  }

  void KeyPressed(const std::string& key) {
    if (modal_.empty()) return;
    std::vector<CommandButton*> buttons;
    for (Control* c : modal_.back()->DesignedControls())
      if (auto* b = dynamic_cast<CommandButton*>(c)) buttons.push_back(b);
    // From here on the list has a first element, which Enter and Space rely on.
    if (buttons.empty()) return;
    CommandButton* pressed = nullptr;
    if (key == "Enter") {
      auto it = std::find_if(buttons.begin(), buttons.end(), [](auto* b) { return b->IsDefault(); });
      pressed = it != buttons.end() ? *it : buttons.front();
    } else if (key == "Escape") {
      auto it = std::find_if(buttons.begin(), buttons.end(), [](auto* b) { return b->IsCancel(); });
      pressed = it != buttons.end() ? *it : nullptr;
    } else if (key == "Space") {
      pressed = buttons.front();
    }
    if (pressed) pressed->Click();
  }

  void CloseBoxClicked(Form& form) {
    // Checked when the click is handled, not when it was queued: the form may have closed since,
    // or another modal form may have opened.
    if (!IsOpen(form) || (!modal_.empty() && &form != modal_.back())) return;
    shared::CloseRequested(form.ExistingWindow()->hwnd, vbFormControlMenu);
  }

  // Held for the callbacks and switches that a test sets on the Desktop, which are read at each
  // use and so may change at any time.
  Desktop& desktop_;
  ScreenConfig config_;
  int64_t now_ = 0;
  std::deque<InputEvent> queue_;
  // Kept apart from the queue, because an event already taken out still counts for the spacing of
  // the next one.
  int64_t last_queued_ = 0;
  POINT pointer_;
  POINT left_press_;  // where the left button last went down
  // The mask of the buttons held, as of the input handled so far.
  int16_t buttons_ = 0;
  HWND capture_ = 0;
  DialogPress dialog_press_;
  std::vector<std::unique_ptr<SimTimer>> timers_;
  // Grows with each new record and is never reused, so a number noted before a handler ran cannot
  // name a different timer afterwards.
  uint64_t next_timer_order_ = 0;
  std::vector<Form*> modal_;
  bool dragging_ = false;
  bool running_ = false;  // inside Run
  bool ended_ = false;
  std::vector<Desktop::MessageRecord> messages_;
  std::vector<std::vector<std::string>> popups_;
  std::deque<float> randoms_;
};

namespace {

Simulator* g_active = nullptr;  // the one desktop that exists, if any

}  // namespace

// ------------------------------------------------------------------ Desktop

Desktop::Desktop(ScreenConfig config) {
  if (g_active) throw std::logic_error("a simulated desktop exists already");
  // Written as !(x > 0) so that a NaN is refused along with zero and negative values.
  if (config.width <= 0 || config.height <= 0 || !(config.twips_per_pixel_x > 0) ||
      !(config.twips_per_pixel_y > 0))
    throw std::invalid_argument("the simulated screen needs pixels and twips per pixel");
  sim_ = std::make_unique<Simulator>(*this, std::move(config));
  g_active = sim_.get();
  shared::ResetWindows();
  detail::ResetObjects();
  shared::ResetSystem();
}

Desktop::~Desktop() {
  // Done while g_active is still set, because ActiveDriver throws once it is null.
  shared::ResetWindows();
  g_active = nullptr;
}

bool Desktop::Start(Form& startup) {
  return sim_->Run([&] {
    startup.Load();
    // Form_Load may have unloaded the form again; it is then not shown.
    if (startup.Loaded()) startup.Show();
  });
}

bool Desktop::Call(const std::function<void()>& fn) { return sim_->Run(fn); }
int64_t Desktop::Now() const { return sim_->Now(); }
bool Desktop::RunFor(int64_t ms) { return sim_->RunFor(ms); }
bool Desktop::Ended() const { return sim_->Ended(); }

void Desktop::MoveTo(int x, int y, int gap_ms) {
  sim_->Queue({.kind = InputEvent::Kind::Move, .x = x, .y = y}, gap_ms);
}

void Desktop::Press(int16_t button, int gap_ms) {
  CheckButton(button);
  sim_->Queue({.kind = InputEvent::Kind::Press, .button = button}, gap_ms);
}

void Desktop::Release(int16_t button, int gap_ms) {
  CheckButton(button);
  sim_->Queue({.kind = InputEvent::Kind::Release, .button = button}, gap_ms);
}

void Desktop::Click(int x, int y, int16_t button) {
  // Checked before anything is queued, so a wrong button does not leave a lone move behind.
  CheckButton(button);
  MoveTo(x, y);
  Press(button);
  Release(button);
}

void Desktop::Drag(int x0, int y0, int x1, int y1, int steps, int16_t button) {
  CheckButton(button);
  // At least one step, which keeps the division below from dividing by zero.
  steps = std::max(steps, 1);
  MoveTo(x0, y0);
  Press(button);
  for (int i = 1; i <= steps; ++i) {
    // The products are formed in 64 bits, since a distance times the step could overflow an int.
    // From 0 to 10 in 4 steps x becomes 2, 5, 7 and 10; the last step always lands on the end
    // point.
    int64_t x = x0 + (int64_t{x1} - x0) * i / steps, y = y0 + (int64_t{y1} - y0) * i / steps;
    MoveTo(static_cast<int>(x), static_cast<int>(y));
  }
  Release(button);
}

void Desktop::ChangeScreen(ScreenChange change, int gap_ms) {
  if (change.width <= 0 || change.height <= 0)
    throw std::invalid_argument("the simulated screen needs pixels");
  sim_->Queue({.kind = InputEvent::Kind::Screen, .screen = change}, gap_ms);
}

void Desktop::Key(const std::string& key) {
  if (key != "Enter" && key != "Escape" && key != "Space")
    throw std::invalid_argument("the simulated keyboard has no key '" + key + "'");
  sim_->Queue({.kind = InputEvent::Kind::Key, .key = key}, 10);
}

bool Desktop::InputPending() const { return sim_->InputPending(); }
POINT Desktop::Pointer() const { return sim_->Pointer(); }

void Desktop::CloseBox(Form& form) {
  // Checked when queued, so that a test's mistake shows at the call and not later in a loop.
  if (form.Design().border_style == 0 || !form.Design().control_box)
    throw std::invalid_argument("the form " + form.Name() + " has no close box");
  sim_->Queue({.kind = InputEvent::Kind::CloseBox, .form = &form}, 10);
}

// Bypasses the queue and the modal check, so it reaches a form even while another one is modal. A
// form without a window is left alone, and the result is then true unless the program had already
// ended.
bool Desktop::EndSession(Form& form) {
  return sim_->Run([&] {
    if (Window* w = form.ExistingWindow()) shared::CloseRequested(w->hwnd, vbAppWindows);
  });
}

const std::vector<Desktop::MessageRecord>& Desktop::Messages() const { return sim_->Messages(); }

const std::vector<std::vector<std::string>>& Desktop::PopupsShown() const {
  return sim_->Popups();
}

Raster Desktop::Render() const {
  return RenderDesktop(sim_->Config().width, sim_->Config().height, sim_->Ended());
}

bool Desktop::SavePng(const std::string& path) const { return WritePng(Render(), path); }

Rect Desktop::ScreenRect(Form& form) const {
  Window* w = form.ExistingWindow();
  return w ? OuterRect(*w) : Rect{};
}

std::vector<Rect> Desktop::ScreenOutline(Form& form) const {
  Window* w = form.ExistingWindow();
  return w ? WindowShape(*w).Rects() : std::vector<Rect>{};
}

Form* Desktop::FormAt(int x, int y) const {
  // A hit on a picture box gives the form recorded in that box's window.
  Window* w = sim_->WindowAt({x, y});
  return w ? w->form : nullptr;
}

void Desktop::QueueRandom(std::vector<float> fractions) { sim_->QueueRandom(fractions); }
const ScreenConfig& Desktop::Config() const { return sim_->Config(); }

}  // namespace platform::sim

namespace platform {

Driver& ActiveDriver() {
  if (!sim::g_active)
    throw std::logic_error("no simulated desktop: make a platform::sim::Desktop first");
  return *sim::g_active;
}

int RunProgram(int argc, char** argv, Form& startup) {
  // On the simulated desktop the program runs until it ends or the queued
  // input is used up; without a desktop of the caller's it gets one of its own.
  std::optional<sim::Desktop> own;
  // A desktop made here is destroyed when this function returns; one that the caller made stays.
  if (!sim::g_active) own.emplace();
  sim::Simulator& sim = *sim::g_active;
  if (!sim.Run([&] {
        startup.Load();
        if (startup.Loaded()) startup.Show();
      }))
    return 0;
  // Goes on in steps of one second while input is waiting. Timers alone do not keep the program
  // running, but those due within a step still fire.
  while (sim.InputPending() && sim.RunFor(1000)) {
  }
  return 0;
}

}  // namespace platform
