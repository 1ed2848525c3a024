#include "platform/wayland/backend.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <cstdlib>

#include "platform/qt/convert.h"
#include "platform/qt/paint.h"
#include "platform/qt/view.h"
#include "platform/wayland/menu.h"

namespace platform::wayland {

namespace {

int16_t ButtonCode(uint32_t evdev) {
  switch (evdev) {
    case BTN_LEFT: return vbLeftButton;
    case BTN_RIGHT: return vbRightButton;
    case BTN_MIDDLE: return vbMiddleButton;
    default: return 0;
  }
}

}  // namespace

Backend::Backend(std::unique_ptr<Display> display)
    : display_(std::move(display)),
      stage_(std::make_unique<Stage>(*display_)) {
  leave_wait_.setSingleShot(true);
  leave_wait_.setInterval(100);
  QObject::connect(&leave_wait_, &QTimer::timeout, [this] {
    if (!left_) return;
    const InputEvent leave = *left_;
    left_.reset();
    PointerLost(leave);
  });
  display_->Attach([this] {
    DeliverInput();
    if (screen_changed_) {
      screen_changed_ = false;
      // Painted anew: the scale may be another.
      for (Window* w : shared::StackingOrder())
        if (Native* native = NativeOf(*w)) {
          if (native->surface) native->surface->Damage(QRect(QPoint(0, 0), native->view.size()));
          if (native->away) native->away->Damage(QRect(QPoint(0, 0), native->view.size()));
        }
      // The usable area may stand elsewhere on the output too.
      stage_->AskCorner();
      FollowScreen(true);
    }
    ShowChanges();
  });
  surfaces_[stage_->surface()] = Target{0, nullptr, stage_.get()};
  stage_->corner_changed = [this] { CornerMoved(); };
  // Told inside the listener: the game hears of it once the events are in.
  display_->usable_area_changed = [this] { screen_changed_ = true; };
  display_->outputs_changed = [this] { FollowOutputs(); };
  FollowOutputs();
}

// The forms' surfaces go before the stages they stand on.
Backend::~Backend() {
  retired_.clear();
  for (Window* w : shared::StackingOrder())
    if (Native* native = NativeOf(*w)) {
      native->away.reset();
      native->surface.reset();
    }
}

// ------------------------------------------------------------------ screen

int Backend::ScreenWidthPixels() { return display_->usable_width(); }

int Backend::ScreenHeightPixels() { return display_->usable_height(); }

int Backend::WorkAreaHeightPixels() { return display_->usable_height(); }

// A Wayland client learns where the pointer is only while it is over one of
// its surfaces: the last place it was seen.
bool Backend::CursorPos(POINT* p) {
  if (!pointer_) return false;
  *p = {pointer_->x(), pointer_->y()};
  return true;
}

// The compositor draws a dialog's frame and places it; the client never
// learns where.
Rect Backend::FrameExtents(const Window&) { return {}; }

void Backend::FollowOutputs() {
  wl_output* game = display_->output_for_surfaces();
  std::vector<Display::Placed> placed = display_->placed_outputs();
  auto place_of = [&](wl_output* output) -> std::optional<QRect> {
    for (const Display::Placed& p : placed)
      if (p.output == output) return p.place;
    return std::nullopt;
  };
  std::optional<QRect> game_place = game ? place_of(game) : std::nullopt;
  // Carriers on outputs gone or closed go, with what they showed.
  for (auto it = carriers_.begin(); it != carriers_.end();) {
    std::optional<QRect> place = place_of(it->stage->output());
    if (game_place && place && !it->stage->closed()) {
      it->place = *place;
      ++it;
      continue;
    }
    for (Window* w : shared::StackingOrder())
      if (Native* native = NativeOf(*w); native && native->away_on == it->stage.get()) {
        RetireAway(*native);
        Mark(*w);
      }
    retired_.clear();
    surfaces_.erase(it->stage->surface());
    if (pointer_stage_ == it->stage.get()) pointer_stage_ = nullptr;
    it = carriers_.erase(it);
  }
  if (game_place) {
    game_place_ = *game_place;
    for (const Display::Placed& p : placed) {
      if (std::any_of(carriers_.begin(), carriers_.end(),
                      [&](const Carrier& c) { return c.stage->output() == p.output; }))
        continue;
      carriers_.push_back({std::make_unique<Stage>(*display_, Stage::Reach::WholeOutput, p.output), p.place});
      surfaces_[carriers_.back().stage->surface()] = Target{0, nullptr, carriers_.back().stage.get()};
    }
  }
  // What shows where may have changed with the outputs' places.
  for (Window* w : shared::StackingOrder()) Mark(*w);
}

// Only where the carriers' pixels lie in the game's: the pointer's places
// on the stage's surfaces move with the stage, and the compositor tells
// them anew (a weight held stays under the pointer).
void Backend::CornerMoved() { corner_ = stage_->corner(); }

QPoint Backend::OriginOf(const Stage& stage) const {
  if (&stage == stage_.get()) return QPoint(0, 0);
  for (const Carrier& c : carriers_)
    if (c.stage.get() == &stage) return c.place.topLeft() - game_place_.topLeft() - corner_.value_or(QPoint());
  return QPoint(0, 0);
}

QRect Backend::OutputOf(const Stage& stage) const {
  const QRect usable(0, 0, display_->usable_width(), display_->usable_height());
  if (&stage == stage_.get()) {
    for (const Carrier& c : carriers_)
      if (c.stage->output() == stage_->output()) return c.place.translated(OriginOf(*c.stage) - c.place.topLeft());
    return usable;
  }
  for (const Carrier& c : carriers_)
    if (c.stage.get() == &stage) return c.place.translated(OriginOf(stage) - c.place.topLeft());
  return usable;
}

Stage* Backend::ShownOn(Stage* stage) {
  if (!stage || stage == stage_.get() || stage->output() == stage_->output()) return stage_.get();
  return stage;
}

Stage* Backend::StageAt(QPoint point) {
  if (OutputOf(*stage_).contains(point)) return stage_.get();
  for (const Carrier& c : carriers_)
    if (OutputOf(*c.stage).contains(point)) return ShownOn(c.stage.get());
  return stage_.get();
}

void Backend::RetireAway(Native& native) {
  if (!native.away) return;
  surfaces_.erase(native.away->surface());
  retired_.push_back(std::move(native.away));
  native.away_on = nullptr;
  if (native.surface) native.surface->Damage(QRect(QPoint(0, 0), native.view.size()));
  native.view = QRect();
}

// ----------------------------------------------------------------- windows

std::unique_ptr<qt::TopLevel> Backend::NewTopLevel() { return std::make_unique<Native>(); }

void Backend::TakeDown(Window& w, qt::TopLevel& top) {
  auto& native = static_cast<Native&>(top);
  if (native.surface) surfaces_.erase(native.surface->surface());
  if (native.away) surfaces_.erase(native.away->surface());
  if (native.dialog) native.dialog->Discard();
  // The surfaces go with the state, after this: the stage's next commit
  // shows them gone.
  native.away.reset();
  native.surface.reset();
  ShowChanges();
}

void Backend::VisibilityChanged(Window& w) {
  if (w.kind == Window::Kind::Child) return RepaintContainer(w);
  Native* native = NativeOf(w);
  if (!native) return;
  if (w.kind == Window::Kind::Dialog) {
    if (!w.visible) {
      EndModalRuns(w.hwnd);
      if (native->dialog) native->dialog->hide();
      return;
    }
    ShowDialogSoon(w.hwnd);
    return;
  }
  if (!w.visible) {
    // Hidden: the surface goes; shown again it comes on top of the others.
    if (native->away) surfaces_.erase(native->away->surface());
    native->away.reset();
    native->away_on = nullptr;
    if (native->surface) {
      surfaces_.erase(native->surface->surface());
      native->surface.reset();
      display_->Flush();
    }
    return;
  }
  if (!native->surface) {
    native->surface = std::make_unique<FormSurface>(*stage_, *display_);
    surfaces_[native->surface->surface()] = {w.hwnd, native->surface.get(), stage_.get()};
    native->view = QRect();
  }
  Mark(w);
  ShowChanges();
}

void Backend::CaptionChanged(Window& w) {
  if (Native* native = NativeOf(w); native && native->dialog)
    native->dialog->setWindowTitle(QString::fromStdString(Shown(w.caption)));
}

void Backend::ApplyView(Window& w) {
  Native* native = NativeOf(w);
  if (!native) return;
  if (w.kind == Window::Kind::Dialog) {
    if (native->dialog) {
      const Rect r = w.PixelRect();
      native->dialog->setFixedSize(std::max(1, r.right - r.left), std::max(1, r.bottom - r.top));
    }
    return;
  }
  if (!native->surface) return;
  const Rect form = w.PixelRect();
  // Dragged, it is shown where the pointer is; else on the output it stands
  // on: a second surface shows it off the stage, its own stays in place.
  const bool dragged = drag_ && drag_->window == w.hwnd;
  Stage* on = dragged && pointer_stage_ ? pointer_stage_
                                        : StageAt(QPoint((form.left + form.right) / 2, (form.top + form.bottom) / 2));
  if (dragged || on != stage_.get()) {
    if (!native->away || native->away_on != on) {
      // Its own surface goes blank.
      native->surface->Damage(QRect(QPoint(0, 0), native->view.size()));
      RetireAway(*native);
      native->away = std::make_unique<FormSurface>(*on, *display_);
      native->away_on = on;
      surfaces_[native->away->surface()] = {w.hwnd, native->away.get(), on};
    }
  } else if (native->away) {
    RetireAway(*native);
  }
  FormSurface* surface = native->away ? native->away.get() : native->surface.get();
  Stage& stage = native->away ? *native->away_on : *stage_;
  // What of the form the output it is on shows (over its panels too).
  const QRect output = OutputOf(stage);
  qt::FormView shown = qt::BorderlessView(
      w, {output.left(), output.top(), output.left() + output.width(), output.top() + output.height()});
  const Rect& view = shown.view;
  const QRect q = qt::ToQRect(view);
  // Another part of the form in the surface: all of it is painted anew.
  if (q.topLeft() != native->view.topLeft() || q.size() != native->view.size())
    surface->Damage(QRect(QPoint(0, 0), q.size()));
  native->view = q;
  surface->Place(q.translated(QPoint(form.left, form.top) - OriginOf(stage)));
  surface->SetShape(shown.shape);
}

void Backend::RepaintTopLevel(const Window& w, QRect area) {
  Native* native = NativeOf(w);
  if (!native) return;
  if (native->dialog) {
    native->dialog->update(area);
    return;
  }
  FormSurface* surface = native->away ? native->away.get() : native->surface.get();
  if (!surface) return;
  area &= native->view;
  if (!area.isEmpty()) surface->Damage(area.translated(-native->view.topLeft()));
}

// A stage the compositor closed goes with its forms' surfaces; the new one
// shows them again, each as its record says, in the stacking order.
void Backend::RenewStage() {
  std::vector<Window*> shown;
  retired_.clear();
  for (Window* w : shared::StackingOrder()) {
    Native* native = NativeOf(*w);
    if (!native || !native->surface) continue;
    if (native->away) surfaces_.erase(native->away->surface());
    surfaces_.erase(native->surface->surface());
    native->away.reset();
    native->away_on = nullptr;
    native->surface.reset();
    shown.push_back(w);
  }
  surfaces_.erase(stage_->surface());
  drag_.reset();
  pointer_stage_ = nullptr;
  corner_.reset();
  stage_ = std::make_unique<Stage>(*display_);
  surfaces_[stage_->surface()] = Target{0, nullptr, stage_.get()};
  stage_->corner_changed = [this] { CornerMoved(); };
  // The game's output may be another now, or unknown.
  FollowOutputs();
  for (Window* w : shown) {
    Native* native = NativeOf(*w);
    native->surface = std::make_unique<FormSurface>(*stage_, *display_);
    surfaces_[native->surface->surface()] = {w->hwnd, native->surface.get(), stage_.get()};
    native->view = QRect();
    ApplyView(*w);
  }
}

void Backend::SendChanges() {
  if (flushing_) return;
  flushing_ = true;
  if (stage_->closed()) RenewStage();
  if (std::any_of(carriers_.begin(), carriers_.end(), [](const Carrier& c) { return c.stage->closed(); }))
    FollowOutputs();
  for (Window* w : shared::StackingOrder()) {
    Native* native = NativeOf(*w);
    if (!native) continue;
    const QPoint origin = native->view.topLeft();
    const Window* window = w;
    // Straight from the form's image, each part of the area (surface
    // pixels) at its place in the form.
    auto write = [&](QImage& image, int scale, const QRegion& area) {
      const Rect inside = window->image.Whole();
      const auto stride = static_cast<size_t>(image.bytesPerLine() / 4);
      for (const QRect& r : area) {
        const QRect in_form = r.translated(origin);
        const Rect part = CutRect({in_form.left(), in_form.top(), in_form.left() + in_form.width(),
                                   in_form.top() + in_form.height()},
                                  inside);
        if (qt::ToQRect(part) != in_form) WriteTransparent(image, scale, QRegion(r));
        if (IsEmptyRect(part)) continue;
        auto* first = reinterpret_cast<uint32_t*>(image.scanLine((part.top - origin.y()) * scale)) +
                      (part.left - origin.x()) * scale;
        qt::ComposeWindow(*window, part, scale, true, first, stride);
      }
    };
    if (native->away && native->away->dirty()) native->away->Commit(write);
    // A form's pressed surface goes blank in the stage's commit that shows
    // the other.
    if (native->surface && native->surface->dirty()) {
      if (!native->away) native->surface->Commit(write);
      else if (!native->away->dirty()) native->surface->Commit(WriteTransparent);
    }
  }
  stage_->Commit();
  for (Carrier& c : carriers_) c.stage->Commit();
  // Second surfaces no longer needed go once their forms' own have shown.
  retired_.clear();
  if (menu_) menu_->Commit();
  display_->Flush();
  flushing_ = false;
}

void Backend::ShowDialog(Window& w, bool modal) {
  Native* native = NativeOf(w);
  if (!native->dialog) {
    native->dialog = new qt::DialogWidget(*this, w.hwnd, *w.form);
    native->dialog->setWindowTitle(QString::fromStdString(Shown(w.caption)));
    Mark(w);
  }
  ApplyMarkedView(w);
  native->dialog->Present(modal);
}

// ------------------------------------------------------------------ events

void Backend::TakeOwnEvents() {
  ShowChanges();
  display_->DispatchPending();
  DeliverInput();
}

Window* Backend::WindowOfSurface(wl_surface* surface) {
  auto it = surfaces_.find(surface);
  if (it == surfaces_.end()) return nullptr;
  Window* w = shared::WindowFromHandle(it->second.window);
  Native* native = w ? NativeOf(*w) : nullptr;
  return native && native->surface.get() == it->second.surface ? w : nullptr;
}

std::optional<QPoint> Backend::ScreenPoint(wl_surface* surface, double x, double y) {
  auto it = surfaces_.find(surface);
  if (it == surfaces_.end()) return std::nullopt;
  QPoint origin = it->second.surface ? it->second.surface->confirmed_origin() : QPoint(0, 0);
  if (it->second.stage) origin += OriginOf(*it->second.stage);
  return origin + qt::PixelAt({x, y});
}

// Input waits in the display's queue until the listeners are done; each
// event is taken off before it is handled, since its handler may run a loop
// that handles the ones after it.
void Backend::DeliverInput() {
  while (!display_->input.empty()) {
    InputEvent e = display_->input.front();
    display_->input.pop_front();
    if (menu_ && (e.kind == InputEvent::Kind::Key || menu_->Owns(e.surface))) {
      menu_->Handle(e);
      continue;
    }
    if (e.kind == InputEvent::Kind::Key) continue;
    HandlePointer(e);
  }
}

void Backend::HandlePointer(const InputEvent& e) {
  using Kind = InputEvent::Kind;
  if (left_) {
    // A leave waited for what came next: the enter of another of the
    // program's surfaces hands the pointer over, anything else means it
    // went.
    const InputEvent leave = *left_;
    left_.reset();
    leave_wait_.stop();
    if (!(e.kind == Kind::Enter && surfaces_.count(e.surface))) PointerLost(leave);
  }
  if (e.kind == Kind::Enter || e.kind == Kind::Motion) {
    pointer_surface_ = e.surface;
    pointer_local_ = QPointF(e.x, e.y);
    if (auto p = ScreenPoint(e.surface, e.x, e.y)) pointer_ = p;
    if (auto it = surfaces_.find(e.surface); it != surfaces_.end()) pointer_stage_ = ShownOn(it->second.stage);
  }
  if (e.kind == Kind::Leave) {
    if (e.surface == pointer_surface_) pointer_surface_ = nullptr;
    if (buttons_ == 0) return;
    // With a button held the pointer may only go to another of the
    // program's surfaces: the compositor sends that surface's enter right
    // after, though it may come in a later read.
    if (display_->input.empty()) {
      left_ = e;
      leave_wait_.start();
    } else if (const InputEvent& next = display_->input.front();
               !(next.kind == Kind::Enter && surfaces_.count(next.surface))) {
      PointerLost(e);
    }
    return;
  }
  if (e.kind == Kind::Button && e.pressed) press_serial_ = e.serial;
  if (e.kind == Kind::Button && e.pressed && ButtonCode(e.code) == vbLeftButton && pointer_) left_pressed_at_ = *pointer_;
  const uint32_t before = buttons_;
  if (e.kind == Kind::Button) {
    const int16_t code = ButtonCode(e.code);
    if (e.pressed) buttons_ |= static_cast<uint32_t>(code);
    else buttons_ &= ~static_cast<uint32_t>(code);
  }
  // While a button is held the stage takes the pointer wherever no form
  // does, so that the release comes back to the program.
  if (stage_->TakePointer(buttons_ != 0, display_->usable_width(), display_->usable_height())) ShowChanges();
  if (drag_) {
    // The drag takes the pointer; the program sees none of it. An enter is
    // a move too: the pointer came onto another surface, a carrier on
    // another output for one.
    if ((e.kind == Kind::Motion || e.kind == Kind::Enter) && pointer_) {
      FollowDrag(*pointer_);
      if (Window* dragged = shared::WindowFromHandle(drag_->window)) Mark(*dragged);
      ShowChanges();
    }
    if (!(buttons_ & vbLeftButton)) drag_->released = true;
    return;
  }
  // A press makes its window the one that has the pointer until every
  // button is up again, wherever the pointer goes meanwhile (an implicit
  // grab, as X11 and Windows give it).
  Window* w = grabbed_ ? shared::WindowFromHandle(grabbed_) : WindowOfSurface(e.surface);
  if (e.kind == Kind::Button && e.pressed && before == 0) {
    w = WindowOfSurface(e.surface);
    grabbed_ = w ? w->hwnd : 0;
  }
  if (buttons_ == 0) grabbed_ = 0;
  if (!w || InModalRun() || !pointer_) return;
  const Rect form = w->PixelRect();
  const QPoint at = *pointer_ - QPoint(form.left, form.top);
  const HWND window = w->hwnd;
  timers_.ProgramEntered();
  // An enter with a button held is a move too: the pointer went from one
  // surface of the program's to another in one step, and the compositor
  // sends no motion for it.
  if (e.kind == Kind::Motion || (e.kind == Kind::Enter && buttons_ != 0)) {
    shared::DeliverMouse(window, shared::MouseEvent::Move, static_cast<int16_t>(buttons_), 0, at.x(), at.y());
  } else if (e.kind == Kind::Button && ButtonCode(e.code) != 0) {
    shared::DeliverMouse(window, e.pressed ? shared::MouseEvent::Down : shared::MouseEvent::Up, ButtonCode(e.code),
                         0, at.x(), at.y());
  }
}

// Left with a button held for a surface of another program, or taken by
// the compositor (a popup's grab, the pointer went away): the buttons count
// as released, so that nothing waits for a release that never comes.
void Backend::PointerLost(const InputEvent& leave) {
  const uint32_t held = buttons_;
  buttons_ = 0;
  if (stage_->TakePointer(false, 0, 0)) ShowChanges();
  if (drag_) {
    drag_->released = true;
    return;
  }
  Window* w = grabbed_ ? shared::WindowFromHandle(grabbed_) : WindowOfSurface(leave.surface);
  grabbed_ = 0;
  if (!w || InModalRun() || !pointer_) return;
  const Rect form = w->PixelRect();
  const QPoint at = *pointer_ - QPoint(form.left, form.top);
  const HWND window = w->hwnd;
  timers_.ProgramEntered();
  for (int16_t button : {vbLeftButton, vbRightButton, vbMiddleButton})
    if ((held & static_cast<uint32_t>(button)) && IsOpen(window))
      shared::DeliverMouse(window, shared::MouseEvent::Up, button, 0, at.x(), at.y());
}

// The window follows the pointer by its moves from the one that started the
// drag, until the left button is released or the press's grab ends; timers
// keep firing.
void Backend::DragWindow(Window& w) {
  timers_.Pumping();
  if (drag_ || !(buttons_ & vbLeftButton) || !pointer_) return;
  Native* native = NativeOf(w);
  // The window pressed has the pointer, wherever it is now (the first move
  // may have carried it off the window's surface).
  if (!native || !native->surface || grabbed_ != w.hwnd) return;
  HWND window = w.hwnd;
  // The second surface comes with the first view applied while dragged.
  StartDrag(window, left_pressed_at_, *pointer_);
  Mark(w);
  // Over every output, panels included, the pointer is the program's; and
  // where the usable area lies on the game's output is asked afresh.
  for (Carrier& c : carriers_) c.stage->TakePointer(true, c.stage->size().width(), c.stage->size().height());
  stage_->AskCorner();
  // A stage the compositor closed ends the drag too (RenewStage).
  while (drag_ && !drag_->released && IsOpen(window)) {
    ShowChanges();
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  drag_.reset();
  for (Carrier& c : carriers_) c.stage->TakePointer(false, 0, 0);
  // The form shows where it is now: by its pressed surface on the game's
  // output (the other goes once that is committed), or still by the other
  // on the carrier of another output.
  if (Window* still = shared::WindowFromHandle(window); still && NativeOf(*still)) Mark(*still);
  ShowChanges();
  display_->Flush();
}

MenuItem* Backend::PopupMenu(MenuItem& menu, Window& owner) {
  timers_.Pumping();
  Native* native = NativeOf(owner);
  if (!native || !native->surface || menu_) return nullptr;
  // The menu takes the pointer and has the release.
  buttons_ = 0;
  stage_->TakePointer(false, 0, 0);
  ShowChanges();
  // At the pointer when it is on the owner, else at the owner's corner.
  QPoint at = native->surface->confirmed_origin();
  if (pointer_surface_ == native->surface->surface()) at += qt::PixelAt(pointer_local_);
  Menu popup(*display_);
  popup.Open(menu, stage_->layer(), at, press_serial_);
  // The keys too, as a menu on X11 takes them: Up, Down, Return, Escape.
  stage_->TakeKeyboard(true);
  menu_ = &popup;
  while (!popup.done()) {
    ShowChanges();
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The owner went meanwhile (unloaded by a timer's handler).
    if (!shared::WindowFromHandle(owner.hwnd)) break;
  }
  menu_ = nullptr;
  stage_->TakeKeyboard(false);
  ShowChanges();
  MenuItem* chosen = popup.done() ? popup.chosen() : nullptr;
  timers_.ProgramEntered();  // the chosen item's handler runs next
  return chosen;
}

void Backend::MouseInput(HWND window, shared::MouseEvent kind, const QMouseEvent& event, QPoint origin) {
  timers_.ProgramEntered();
  // No keys held are told, as for the forms' surfaces (HandlePointer).
  DeliverWidgetMouse(window, kind, event, origin, 0);
}

// ------------------------------------------------------------- the entry

namespace {

// The connection that found the layer shell, kept for the backend.
std::unique_ptr<Display>& Connected() {
  static std::unique_ptr<Display> display;
  return display;
}

bool Available(bool named, std::string* why) {
  // Unless asked for, only the session's own compositor counts.
  const char* session = std::getenv("WAYLAND_DISPLAY");
  if (!named && (!session || !*session)) return false;
  std::string reason;
  Connected() = Display::Connect(&reason);
  if (!Connected() && why) *why = "cannot play on Wayland: " + reason;
  return Connected() != nullptr;
}

// Qt shows the dialogs on the same compositor.
void PrepareQt() { qputenv("QT_QPA_PLATFORM", "wayland"); }

std::unique_ptr<qt::QtDriver> Create() { return std::make_unique<Backend>(std::move(Connected())); }

}  // namespace

const qt::BackendEntry kEntry{"wayland", Available, PrepareQt, Create};

}  // namespace platform::wayland
