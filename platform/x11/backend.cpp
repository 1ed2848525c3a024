#include "platform/x11/backend.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

#include "platform/qt/convert.h"
#include "platform/qt/view.h"
#include "platform/x11/compositor.h"
#include "platform/x11/connection.h"
#include "platform/x11/dialog.h"
#include "platform/x11/pixels.h"
#include "platform/x11/shapes.h"
#include "platform/x11/window_manager.h"
#include "platform/x11/work_area.h"

namespace platform::x11 {

using qt::FormView;
using qt::PixelAt;
using qt::ToQRect;

namespace {

QScreen* Screen() { return QGuiApplication::primaryScreen(); }

// How often a drag asks the server whether the button is still held, and
// how many looks in a row on XWayland must find the pointer off the X
// windows (its window may lag a look behind a fast move).
constexpr std::chrono::milliseconds kDragPoll{50};
constexpr int kLostAfter = 3;

int16_t ShiftMask(Qt::KeyboardModifiers modifiers) {
  int16_t mask = 0;
  if (modifiers & Qt::ShiftModifier) mask |= 1;
  if (modifiers & Qt::ControlModifier) mask |= 2;
  if (modifiers & Qt::AltModifier) mask |= 4;
  return mask;
}

void AddItems(QMenu& menu, const MenuItem& parent, std::map<QAction*, MenuItem*>& chosen_by) {
  for (MenuItem* item : parent.Items()) {
    QString caption = QString::fromStdString(item->Caption());
    if (item->IsSeparator()) {
      menu.addSeparator();
    } else if (!item->Items().empty()) {
      AddItems(*menu.addMenu(caption), *item, chosen_by);
    } else {
      chosen_by[menu.addAction(caption)] = item;
    }
  }
}

}  // namespace

Backend::Backend() {
  WatchCompositor([this] { CompositorChanged(); });
  screen_ = ReadScreen();
  screen_check_.setSingleShot(true);
  screen_check_.setInterval(0);
  QObject::connect(&screen_check_, &QTimer::timeout, [this] { FollowScreen(); });
  // Monitors come, go and change; the primary may become another one; the
  // window manager's work area changes with the panels.
  auto* app = qGuiApp;
  for (QScreen* screen : QGuiApplication::screens()) WatchScreen(screen);
  QObject::connect(app, &QGuiApplication::screenAdded, &screen_check_, [this](QScreen* screen) {
    WatchScreen(screen);
    ScreenMayHaveChanged();
  });
  QObject::connect(app, &QGuiApplication::screenRemoved, &screen_check_, [this] { ScreenMayHaveChanged(); });
  QObject::connect(app, &QGuiApplication::primaryScreenChanged, &screen_check_,
                   [this] { ScreenMayHaveChanged(); });
  WatchWorkArea([this] { ScreenMayHaveChanged(); });
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &screen_check_,
                   [this] { ShowChanges(); });
}

Backend::~Backend() = default;

void Backend::Update(QWidget& widget, const QRegion& area) {
  if (!dynamic_cast<FormWidget*>(&widget)) {
    widget.update(area);  // a dialog paints through Qt's backing store
    return;
  }
  for (auto& [pending, region] : pending_)
    if (pending == &widget) {
      region += area;
      return;
    }
  pending_.emplace_back(&widget, area);
}

void Backend::PaintPending() {
  // A paint may ask for another (the program runs in none, but Qt may).
  while (!pending_.empty()) {
    auto [widget, area] = std::move(pending_.front());
    pending_.erase(pending_.begin());
    if (widget && !area.isEmpty()) widget->repaint(area);
  }
}

void Backend::FlushConnection() { FlushX(); }

void Backend::ShowChanges() {
  PaintPending();
  FlushX();
}

// ------------------------------------------------------------------ screen

int Backend::ScreenWidthPixels() {
  timers_.NoteEffect();
  return screen_.monitor.width();
}

int Backend::ScreenHeightPixels() {
  timers_.NoteEffect();
  return screen_.monitor.height();
}

int Backend::WorkAreaHeightPixels() {
  timers_.NoteEffect();
  return screen_.work_height;
}

bool Backend::CursorPos(POINT* p) {
  timers_.NoteEffect();
  QPoint pointer = ToProgram(QCursor::pos());
  *p = {pointer.x(), pointer.y()};
  return true;
}

// Qt keeps a monitor's corner where the X server has it and divides its
// size by the scale: its logical pixels start at that corner. The work area
// is the X server's, in its own pixels (work_area.h); where it cannot be had,
// Qt's.
Backend::GameScreen Backend::ReadScreen() {
  QScreen* screen = Screen();
  if (!screen) return {};
  GameScreen read{screen->geometry(), 0, screen->virtualGeometry()};
  const QPoint corner = read.monitor.topLeft();
  const qreal scale = screen->devicePixelRatio();
  const QRect device(corner, (QSizeF(read.monitor.size()) * scale).toSize());
  int bottom = 0;  // of the work area, logical, exclusive
  if (std::optional<QRect> work = WorkAreaOf(device)) {
    bottom = corner.y() + static_cast<int>(std::floor((work->y() + work->height() - corner.y()) / scale));
  } else {
    QRect available = screen->availableGeometry();
    bottom = available.y() + available.height();
  }
  read.work_height = std::clamp(bottom - corner.y(), 0, read.monitor.height());
  return read;
}

void Backend::WatchScreen(QScreen* screen) {
  for (auto signal : {&QScreen::geometryChanged, &QScreen::availableGeometryChanged,
                      &QScreen::virtualGeometryChanged})
    QObject::connect(screen, signal, &screen_check_, [this] { ScreenMayHaveChanged(); });
}

// Every window is placed again (what can show of a form depends on where
// all the monitors are, and its place on the primary one's corner), and the
// program is told when its own screen changed.
void Backend::FollowScreen() {
  GameScreen now = ReadScreen();
  // Without a monitor for the moment, the program waits for the next one.
  if (now.monitor.isEmpty() || now == screen_) return;
  bool changed = now.monitor != screen_.monitor || now.work_height != screen_.work_height;
  screen_ = now;
  for (Window* w : shared::StackingOrder()) ApplyView(*w);
  if (!changed) return;
  timers_.ProgramEntered();
  shared::ScreenChanged();
}

// Known only once the window manager has framed a dialog; the first one is
// centred by its client area.
Rect Backend::FrameExtents(const Window& w) {
  timers_.NoteEffect();
  return w.kind == Window::Kind::Dialog ? dialog_frame_ : Rect{};
}

// ----------------------------------------------------------------- windows

void Backend::Created(Window& w) {
  timers_.NoteEffect();
  if (w.kind != Window::Kind::Child) w.backend_data = new Native;
}

void Backend::Destroyed(Window& w) {
  timers_.NoteEffect();
  if (w.kind == Window::Kind::Child) return RepaintContainer(w);
  EndModalRuns(w.hwnd);
  Native* native = NativeOf(w);
  if (native && native->widget) {
    QWidget* widget = native->widget;
    if (auto* dialog = dynamic_cast<Dialog*>(widget)) {
      RememberFrame(*dialog);
      dialog->Discard();
    } else if (auto* form = dynamic_cast<FormWidget*>(widget)) {
      form->Detach();
      form->hide();
      // Later: the widget may be inside one of its own event handlers now.
      form->deleteLater();
    }
    FlushX();
  }
  delete native;
  w.backend_data = nullptr;
}

void Backend::VisibilityChanged(Window& w) {
  timers_.NoteEffect();
  if (w.kind == Window::Kind::Child) return RepaintContainer(w);
  if (w.visible) {
    // A dialog shown modally is shown by RunModal, with its modality set
    // first; one shown without is shown once the handler returns.
    if (w.kind == Window::Kind::Dialog) {
      EnsureWidget(w);
      HWND window = w.hwnd;
      QPointer<QWidget> widget = NativeOf(w)->widget;
      QTimer::singleShot(0, widget, [this, window, widget] {
        Window* shown = shared::WindowFromHandle(window);
        if (shown && shown->visible && widget && !widget->isVisible()) ShowWidget(*shown, false);
      });
    } else {
      ShowWidget(w, false);
    }
    return;
  }
  EndModalRuns(w.hwnd);
  Native* native = NativeOf(w);
  if (native && native->widget) {
    if (auto* dialog = dynamic_cast<Dialog*>(native->widget.data())) RememberFrame(*dialog);
    native->widget->hide();
    FlushX();
  }
}

void Backend::CaptionChanged(Window& w) {
  timers_.NoteEffect();
  if (Native* native = NativeOf(w); native && native->widget)
    native->widget->setWindowTitle(QString::fromStdString(w.caption));
}

QWidget* Backend::EnsureWidget(Window& w) {
  Native* native = NativeOf(w);
  if (native->widget) return native->widget;
  QWidget* widget = nullptr;
  if (w.kind == Window::Kind::Dialog)
    widget = new Dialog(*this, w.hwnd, *w.form);
  else
    widget = new FormWidget(*this, w.hwnd, Composited());
  native->widget = widget;
  widget->setWindowTitle(QString::fromStdString(w.caption));
  ApplyView(w);
  return widget;
}

void Backend::ApplyView(Window& w) {
  Native* native = NativeOf(w);
  if (!native || !native->widget) return;
  QWidget& widget = *native->widget;
  const Rect form = w.PixelRect();
  Rect view{0, 0, form.right - form.left, form.bottom - form.top};
  if (IsEmptyRect(view)) view = {0, 0, 1, 1};
  std::optional<std::vector<Rect>> shape;  // none: the whole view shows
  if (w.kind != Window::Kind::Dialog) {
    // The monitors' whole area, in the game's pixels.
    QRect desktop = screen_.desktop.translated(-screen_.monitor.topLeft());
    FormView shown = qt::BorderlessView(
        w, {desktop.left(), desktop.top(), desktop.left() + desktop.width(), desktop.top() + desktop.height()});
    view = shown.view;
    shape = std::move(shown.shape);
  }
  QRect place = ToQRect(view).translated(ToDesktop({form.left, form.top}));
  const QPoint origin(view.left, view.top);
  // The X window keeps its pixels when it moves; they are wrong only when
  // it now shows another part of the form.
  const bool moved_in_form = origin != native->view.topLeft();
  if (moved_in_form) Update(widget, widget.rect());
  native->view = ToQRect(view);
  if (auto* form_widget = dynamic_cast<FormWidget*>(&widget)) form_widget->SetOrigin(origin);
  if (w.kind == Window::Kind::Dialog) widget.setFixedSize(place.size());
  if (widget.geometry() != place) widget.setGeometry(place);
  Reshape(*native, widget, std::move(shape), moved_in_form);
  FlushX();
}

namespace {

// A box around every pixel that is in one shape and not in the other: the
// rectangles of either that are not also rectangles of the other (a pixel
// in only one lies in such a rectangle).
QRect ChangedBox(const std::optional<std::vector<Rect>>& a, const std::optional<std::vector<Rect>>& b,
                 const QSize& size) {
  if (!a || !b) return QRect(QPoint(0, 0), size);
  auto key = [](const Rect& r) { return std::tie(r.top, r.left, r.bottom, r.right); };
  Rect box{};
  auto take = [&box](const Rect& r) {
    box = IsEmptyRect(box) ? r
                           : Rect{std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
                                  std::max(box.bottom, r.bottom)};
  };
  // Both lists are in banded order, sorted by the key.
  auto i = a->begin(), j = b->begin();
  while (i != a->end() || j != b->end()) {
    if (j == b->end() || (i != a->end() && key(*i) < key(*j))) {
      take(*i++);
    } else if (i == a->end() || key(*j) < key(*i)) {
      take(*j++);
    } else {
      ++i, ++j;
    }
  }
  return ToQRect(box);
}

}  // namespace

void Backend::SendShape(Native& native, QWidget& widget, const Shape& shape) {
  // Where a compositor draws the window from its pixels, transparent
  // outside the outline, the outline need only take the pointer: a new
  // input shape costs the server nothing beyond keeping it, a new bounding
  // shape a repaint of all that it uncovers.
  auto* form = dynamic_cast<FormWidget*>(&widget);
  const bool input_only = form && form->HasAlpha() && Composited();
  const bool same_window = widget.winId() == native.shaped;
  // Re-shaping costs the X server time in proportion to the rectangles:
  // a shape handed over again unchanged is not sent.
  if (shape == native.shape && same_window && input_only == native.input_only) return;
  if (same_window && input_only != native.input_only)
    SetShape(widget, input_only ? ShapeKind::Bounding : ShapeKind::Input, std::nullopt);
  SetShape(widget, input_only ? ShapeKind::Input : ShapeKind::Bounding, shape);
  native.shape = shape;
  native.shaped = widget.winId();
  native.input_only = input_only;
}

void Backend::CompositorChanged() {
  // Not while a window is dragged: it holds the pointer.
  if (drag_) {
    compositor_changed_ = true;
    return;
  }
  compositor_changed_ = false;
  const bool composited = Composited();
  bool remade = false;
  for (Window* w : shared::StackingOrder()) {
    Native* native = NativeOf(*w);
    auto* form = native ? dynamic_cast<FormWidget*>(native->widget.data()) : nullptr;
    if (!form) continue;
    if (form->HasAlpha() != composited) {
      // The visual is the X window's for good: a new window takes its place.
      const bool shown = form->isVisible();
      form->Detach();
      form->hide();
      form->deleteLater();
      *native = Native{};
      EnsureWidget(*w);
      if (shown) ShowWidget(*w, false);
      remade = true;
      continue;
    }
    SendShape(*native, *form, native->target);
    // What lay outside the old bounding shape was never kept.
    form->Resend();
  }
  // New windows go on top when shown: back to the order of the records.
  if (remade)
    for (Window* w : shared::StackingOrder())
      if (Native* native = NativeOf(*w); native && native->widget && native->widget->isVisible()) native->widget->raise();
  FlushX();
}

void Backend::Reshape(Native& native, QWidget& widget, Shape shape, bool moved_in_form) {
  const bool borderless = dynamic_cast<FormWidget*>(&widget) != nullptr;
  // A window that does not show yet takes its shape at once: it is painted
  // before it shows.
  if (!borderless || widget.winId() != native.shaped || !widget.isVisible()) {
    native.target = shape;
    SendShape(native, widget, shape);
    return;
  }
  if (moved_in_form) {
    // Its pixels moved with it and are wrong everywhere: nothing shows
    // until the whole of it is painted again (ApplyView asked for that).
    native.target = std::move(shape);
    SendShape(native, widget, std::vector<Rect>{});
    return;
  }
  if (shape == native.target) return;
  // The pixels that come in or go out are painted, those that go out
  // transparent, for compositors that draw the whole window.
  const QSize size = widget.size();
  Update(widget, ChangedBox(native.target, shape, size));
  native.target = std::move(shape);
}

// The new outline goes to the server right before the paint of the pixels
// inside it, both under a server grab: the server draws into a window only
// inside its bounding shape, and no other client (a compositor, a
// screenshot) sees the one without the other.
bool Backend::PaintBegins(HWND window) {
  Window* w = shared::WindowFromHandle(window);
  Native* native = w ? NativeOf(*w) : nullptr;
  if (!native || !native->widget || native->shape == native->target) return false;
  // An input shape only is not seen: no one can see it before the pixels.
  if (native->input_only && Composited()) {
    SendShape(*native, *native->widget, native->target);
    return false;
  }
  GrabServer();
  // What the new shape uncovers of the window is painted next.
  HoldExposures(*native->widget);
  SendShape(*native, *native->widget, native->target);
  return true;
}

void Backend::PaintEnded(HWND window) {
  Window* w = shared::WindowFromHandle(window);
  Native* native = w ? NativeOf(*w) : nullptr;
  if (native && native->widget) ReleaseExposures(*native->widget);
  UngrabServer();
  FlushX();
}

void Backend::ShowWidget(Window& w, bool modal) {
  QWidget* widget = EnsureWidget(w);
  if (auto* dialog = dynamic_cast<Dialog*>(widget)) {
    dialog->Present(modal);
    FlushX();
    return;
  }
  // Qt takes a new modality only at the next show; a shown window keeps
  // its own unless it is to go modal now.
  if (widget->isVisible() && modal && widget->windowModality() != Qt::ApplicationModal)
    widget->hide();
  if (!widget->isVisible()) {
    // A shape left waiting when it was hidden: it is painted before it shows.
    if (Native* native = NativeOf(w)) SendShape(*native, *widget, native->target);
    widget->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    widget->show();
  }
  widget->raise();
  FlushX();
}

void Backend::RepaintTopLevel(const Window& w, QRect area) {
  Native* native = NativeOf(w);
  if (!native || !native->widget) return;
  area &= native->view;
  if (!area.isEmpty()) Update(*native->widget, area.translated(-native->view.topLeft()));
}

// What the window system reports now, not what the widget last heard of:
// the frame may have come without a move of the client area.
void Backend::RememberFrame(const QWidget& dialog) {
  if (!dialog.isVisible() || !dialog.windowHandle()) return;
  QMargins frame = dialog.windowHandle()->frameMargins();
  dialog_frame_ = {frame.left(), frame.top(), frame.right(), frame.bottom()};
}

void Backend::DialogMoved(HWND window, QPoint desktop_client) {
  timers_.ProgramEntered();
  const QPoint client = ToProgram(desktop_client);
  Window* w = shared::WindowFromHandle(window);
  if (!w) return;
  Rect r = w->PixelRect();
  if (client != QPoint(r.left, r.top)) {
    shared::WindowMovedByUser(window, client.x(), client.y());
    return;
  }
  // The first dialog was centred before any frame was known. Once the
  // window manager has put one around it, it is centred again with it, as
  // long as it stands where the centring without a frame put it.
  Native* native = NativeOf(*w);
  if (dialog_frame_ != Rect{} || !native || !native->widget) return;
  RememberFrame(*native->widget);
  const Rect& frame = dialog_frame_;
  if (frame == Rect{} || w->form->Design().start_up_position != 2) return;
  const QSize screen = screen_.monitor.size();
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (QPoint(r.left, r.top) != QPoint((screen.width() - width) / 2, (screen.height() - height) / 2)) return;
  int x = (screen.width() - (width + frame.left + frame.right)) / 2 + frame.left;
  int y = (screen.height() - (height + frame.top + frame.bottom)) / 2 + frame.top;
  shared::WindowMovedByUser(window, x, y);
  ApplyView(*w);
}

// ------------------------------------------------------------------ events

void Backend::MouseInput(HWND window, shared::MouseEvent kind, const QMouseEvent& event,
                         QPoint origin) {
  timers_.ProgramEntered();
  QPoint pointer = ToProgram(PixelAt(event.globalPosition()));
  if (drag_) {
    // The drag takes the pointer; the program sees none of it.
    FollowDrag(pointer);
    if (kind == shared::MouseEvent::Up && event.button() == Qt::LeftButton) drag_->released = true;
    return;
  }
  last_pointer_ = pointer;
  if (kind == shared::MouseEvent::Down && event.button() == Qt::LeftButton) left_pressed_at_ = pointer;
  DeliverWidgetMouse(window, kind, event, origin, ShiftMask(event.modifiers()));
}

void Backend::FollowDrag(QPoint pointer) {
  QPoint delta = pointer - drag_->pointer;
  drag_->pointer = pointer;
  Window* w = shared::WindowFromHandle(drag_->window);
  if (!w || delta.isNull()) return;
  Rect r = w->PixelRect();
  shared::WindowMovedByUser(w->hwnd, r.left + delta.x(), r.top + delta.y());
  ApplyView(*w);
}

// The window follows the pointer by its moves from the one that started the
// drag; timers keep firing. The window manager's own move is not used: it
// would hide the motion from the program, and without a window manager
// there is none.
//
// The drag ends when the left button is released, wherever that is, and
// also when the release will never come: the server says the button is no
// longer held (the release went elsewhere: another client's grab, a lost
// grab), or, on XWayland, the pointer has left every X window (it is over
// a Wayland window, and XWayland hears of nothing there, the release
// included). The server is asked every kDragPoll.
void Backend::DragWindow(Window& w) {
  timers_.NoteEffect();
  timers_.Pumping();
  if (drag_ || !(QGuiApplication::mouseButtons() & Qt::LeftButton)) return;
  // Qt may still believe in a button whose release it never saw.
  if (std::optional<PointerState> pointer = QueryPointer(); pointer && !pointer->left_held) return;
  Native* native = NativeOf(w);
  QPointer<QWidget> widget = native ? native->widget : nullptr;
  if (!widget || !widget->isVisible()) return;
  HWND window = w.hwnd;
  // The point that the press grabbed stays under the pointer: the window
  // catches up at once with the way the pointer went since the press (a
  // drag starts at a move, which may be a long one).
  drag_ = DragState{window, left_pressed_at_};
  FollowDrag(last_pointer_);
  widget->grabMouse();
  const bool xwayland = IsXWayland();
  QTimer poll;
  poll.setInterval(kDragPoll);
  int looks_off = 0;  // in a row
  QObject::connect(&poll, &QTimer::timeout, [this, xwayland, &looks_off] {
    std::optional<PointerState> pointer = QueryPointer();
    if (!drag_ || !pointer) return;
    looks_off = xwayland && !pointer->over_x_window ? looks_off + 1 : 0;
    if (!pointer->left_held || looks_off >= kLostAfter) drag_->released = true;
  });
  poll.start();
  while (!drag_->released && IsOpen(window)) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    FlushX();
  }
  drag_.reset();
  if (widget) widget->releaseMouse();
  if (compositor_changed_) CompositorChanged();
}

MenuItem* Backend::PopupMenu(MenuItem& menu, Window& owner) {
  timers_.NoteEffect();
  timers_.Pumping();
  QMenu popup;
  std::map<QAction*, MenuItem*> chosen_by;
  AddItems(popup, menu, chosen_by);
  QAction* chosen = popup.exec(QCursor::pos());
  timers_.ProgramEntered();  // the chosen item's handler runs next
  auto it = chosen_by.find(chosen);
  return it == chosen_by.end() ? nullptr : it->second;
}

// ------------------------------------------------------------- the entry

namespace {

bool Available(bool, std::string* why) {
  // A Qt platform that the user named is left to Qt.
  const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
  if (!platform.isEmpty() && platform != "xcb") return true;
  return ServerAnswers(why);
}

void PrepareQt() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
}

std::unique_ptr<qt::QtDriver> Create() { return std::make_unique<Backend>(); }

}  // namespace

const qt::BackendEntry kEntry{"x11", Available, PrepareQt, Create};

}  // namespace platform::x11
