#include "platform/x11/backend.h"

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
    QString caption = QString::fromStdString(Shown(item->Caption()));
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
  QObject::connect(&screen_check_, &QTimer::timeout, [this] { CheckScreen(); });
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
}

Backend::~Backend() = default;

void Backend::PaintPending() {
  // A paint may ask for another (the program runs in none, but Qt may).
  while (!pending_.empty()) {
    auto [window, area] = std::move(pending_.front());
    pending_.erase(pending_.begin());
    Window* w = shared::WindowFromHandle(window);
    Native* native = w ? NativeOf(*w) : nullptr;
    if (!native || !native->form.widget) continue;
    area &= native->view;
    if (!area.isEmpty()) native->form.widget->Send(area.translated(-native->view.topLeft()));
  }
}

void Backend::FlushConnection() { FlushX(); }

void Backend::SendChanges() {
  PaintPending();
  FlushX();
}

// ------------------------------------------------------------------ screen

// From the program's x 0 to the monitor's right edge.
int Backend::ScreenWidthPixels() { return screen_.monitor.width() - screen_.work_left; }

int Backend::ScreenHeightPixels() { return screen_.monitor.height(); }

int Backend::WorkAreaHeightPixels() { return screen_.work_height; }

bool Backend::CursorPos(POINT* p) {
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
  GameScreen read{screen->geometry(), 0, 0, screen->virtualGeometry()};
  const QPoint corner = read.monitor.topLeft();
  const qreal scale = screen->devicePixelRatio();
  const QRect device(corner, (QSizeF(read.monitor.size()) * scale).toSize());
  int left = 0, bottom = 0;  // of the work area, logical; the left inclusive, the bottom exclusive
  if (std::optional<QRect> work = WorkAreaOf(device)) {
    left = corner.x() + static_cast<int>(std::ceil((work->x() - corner.x()) / scale));
    bottom = corner.y() + static_cast<int>(std::floor((work->y() + work->height() - corner.y()) / scale));
  } else {
    QRect available = screen->availableGeometry();
    left = available.x();
    bottom = available.y() + available.height();
  }
  read.work_left = std::clamp(left - corner.x(), 0, std::max(0, read.monitor.width() - 1));
  read.work_height = std::clamp(bottom - corner.y(), 0, read.monitor.height());
  return read;
}

void Backend::WatchScreen(QScreen* screen) {
  for (auto signal : {&QScreen::geometryChanged, &QScreen::availableGeometryChanged,
                      &QScreen::virtualGeometryChanged})
    QObject::connect(screen, signal, &screen_check_, [this] { ScreenMayHaveChanged(); });
}

// Any change moves the windows (what can show of a form depends on where
// all the monitors are, and its place on the primary one's corner); the
// program hears of a change of its own screen.
void Backend::CheckScreen() {
  GameScreen now = ReadScreen();
  // Without a monitor for the moment, the program waits for the next one.
  if (now.monitor.isEmpty() || now == screen_) return;
  const bool changed = now.monitor != screen_.monitor || now.work_left != screen_.work_left ||
                       now.work_height != screen_.work_height;
  const QPoint moved = now.origin() - screen_.origin();
  screen_ = now;
  // The pointer's places kept stay where they were on the desktop.
  last_pointer_ -= moved;
  left_pressed_at_ -= moved;
  FollowScreen(changed, moved);
}

// Known only once the window manager has framed a dialog; the first one is
// centred by its client area.
Rect Backend::FrameExtents(const Window& w) { return w.kind == Window::Kind::Dialog ? dialog_frame_ : Rect{}; }

// ----------------------------------------------------------------- windows

std::unique_ptr<qt::TopLevel> Backend::NewTopLevel() { return std::make_unique<Native>(); }

void Backend::TakeDown(Window& w, qt::TopLevel& top) {
  auto& native = static_cast<Native&>(top);
  if (native.dialog) {
    RememberFrame(*native.dialog);
    native.dialog->Discard();
  }
  if (FormWidget* form = native.form.widget) {
    form->Detach();
    form->hide();
    // Later: the widget may be inside one of its own event handlers now.
    form->deleteLater();
  }
  FlushX();
}

QWidget* Backend::WidgetOf(const Native& native) {
  if (native.dialog) return native.dialog;
  return native.form.widget;
}

void Backend::VisibilityChanged(Window& w) {
  if (w.kind == Window::Kind::Child) return RepaintContainer(w);
  if (w.visible) {
    if (w.kind == Window::Kind::Dialog) {
      EnsureWidget(w);
      ShowDialogSoon(w.hwnd);
    } else {
      ShowWidget(w, false);
    }
    return;
  }
  EndModalRuns(w.hwnd);
  Native* native = NativeOf(w);
  QWidget* widget = native ? WidgetOf(*native) : nullptr;
  if (!widget) return;
  if (native->dialog) RememberFrame(*native->dialog);
  widget->hide();
  FlushX();
}

void Backend::CaptionChanged(Window& w) {
  if (Native* native = NativeOf(w); native && WidgetOf(*native))
    WidgetOf(*native)->setWindowTitle(QString::fromStdString(Shown(w.caption)));
}

QWidget* Backend::EnsureWidget(Window& w) {
  Native* native = NativeOf(w);
  if (QWidget* widget = WidgetOf(*native)) return widget;
  QWidget* widget = nullptr;
  if (w.kind == Window::Kind::Dialog)
    widget = native->dialog = new Dialog(*this, w.hwnd, *w.form);
  else
    widget = native->form.widget = new FormWidget(*this, w.hwnd, Composited());
  widget->setWindowTitle(QString::fromStdString(Shown(w.caption)));
  // Placed before it shows.
  Mark(w);
  return widget;
}

void Backend::ApplyView(Window& w) {
  Native* native = NativeOf(w);
  QWidget* widget = native ? WidgetOf(*native) : nullptr;
  if (!widget) return;
  const Rect form = w.PixelRect();
  Rect view{0, 0, form.right - form.left, form.bottom - form.top};
  if (IsEmptyRect(view)) view = {0, 0, 1, 1};
  Shape shape;  // none: the whole view shows
  if (w.kind != Window::Kind::Dialog) {
    // The monitors' whole area, in the game's pixels.
    QRect desktop = screen_.desktop.translated(-screen_.origin());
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
  native->view = ToQRect(view);
  if (moved_in_form) RepaintTopLevel(w, native->view);
  if (FormWidget* form_widget = native->form.widget) form_widget->SetOrigin(origin);
  if (w.kind == Window::Kind::Dialog) widget->setFixedSize(place.size());
  if (widget->geometry() != place) widget->setGeometry(place);
  Reshape(w, *native, *widget, std::move(shape), moved_in_form);
}

void Backend::SendShape(FormWindow& form, QWidget& widget, const Shape& shape) {
  // Where a compositor draws the window from its pixels, transparent
  // outside the outline, the outline need only take the pointer: a new
  // input shape costs the server nothing beyond keeping it, a new bounding
  // shape a repaint of all that it uncovers.
  const bool input_only = form.widget && form.widget->HasAlpha() && Composited();
  const bool same_window = widget.winId() == form.shaped;
  // Re-shaping costs the X server time in proportion to the rectangles:
  // a shape handed over again unchanged is not sent.
  if (shape == form.shape && same_window && input_only == form.input_only) return;
  if (same_window && input_only != form.input_only)
    SetShape(widget, input_only ? ShapeKind::Bounding : ShapeKind::Input, std::nullopt);
  SetShape(widget, input_only ? ShapeKind::Input : ShapeKind::Bounding, shape);
  form.shape = shape;
  form.shaped = widget.winId();
  form.input_only = input_only;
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
    FormWidget* form = native ? native->form.widget.data() : nullptr;
    if (!form) continue;
    if (form->HasAlpha() != composited) {
      // The visual is the X window's for good: a new window takes its place.
      const bool shown = form->isVisible();
      form->Detach();
      form->hide();
      form->deleteLater();
      native->form = FormWindow{};
      native->view = QRect();
      EnsureWidget(*w);
      if (shown) ShowWidget(*w, false);
      remade = true;
      continue;
    }
    SendShape(native->form, *form, native->form.target);
    // What lay outside the old bounding shape was never kept.
    form->Resend();
  }
  // New windows go on top when shown: back to the order of the records.
  if (remade)
    for (Window* w : shared::StackingOrder())
      if (Native* native = NativeOf(*w); native && WidgetOf(*native) && WidgetOf(*native)->isVisible())
        WidgetOf(*native)->raise();
  ShowChanges();
}

void Backend::Reshape(const Window& w, Native& native, QWidget& widget, Shape shape, bool moved_in_form) {
  FormWindow& form = native.form;
  // A window that does not show yet takes its shape at once: it is painted
  // before it shows.
  if (!form.widget || widget.winId() != form.shaped || !widget.isVisible()) {
    form.target = shape;
    SendShape(form, widget, shape);
    return;
  }
  if (moved_in_form) {
    // Its pixels moved with it and are wrong everywhere: nothing shows
    // until the whole of it is painted again (ApplyView asked for that).
    form.target = std::move(shape);
    SendShape(form, widget, std::vector<Rect>{});
    return;
  }
  if (shape == form.target) return;
  // The pixels that come in or go out are painted, those that go out
  // transparent, for compositors that draw the whole window.
  const QRect changed = ToQRect(qt::ShapeChangeBox(form.target, shape, {0, 0, widget.width(), widget.height()}));
  RepaintTopLevel(w, changed.translated(native.view.topLeft()));
  form.target = std::move(shape);
}

// The new outline goes to the server right before the paint of the pixels
// inside it, both under a server grab: the server draws into a window only
// inside its bounding shape, and no other client (a compositor, a
// screenshot) sees the one without the other.
bool Backend::PaintBegins(HWND window) {
  Window* w = shared::WindowFromHandle(window);
  Native* native = w ? NativeOf(*w) : nullptr;
  if (!native || !native->form.widget || native->form.shape == native->form.target) return false;
  FormWindow& form = native->form;
  // An input shape only is not seen: no one can see it before the pixels.
  if (form.input_only && Composited()) {
    SendShape(form, *form.widget, form.target);
    return false;
  }
  GrabServer();
  // What the new shape uncovers of the window is painted next.
  HoldExposures(*form.widget);
  SendShape(form, *form.widget, form.target);
  return true;
}

void Backend::PaintEnded(HWND window) {
  Window* w = shared::WindowFromHandle(window);
  Native* native = w ? NativeOf(*w) : nullptr;
  if (native && native->form.widget) ReleaseExposures(*native->form.widget);
  UngrabServer();
  FlushX();
}

void Backend::ShowWidget(Window& w, bool modal) {
  QWidget* widget = EnsureWidget(w);
  // Where it stands and what it shows, before it shows.
  ApplyMarkedView(w);
  Native* native = NativeOf(w);
  if (native->dialog) {
    native->dialog->Present(modal);
    FlushX();
    return;
  }
  // Qt takes a new modality only at the next show; a shown window keeps
  // its own unless it is to go modal now.
  if (widget->isVisible() && modal && widget->windowModality() != Qt::ApplicationModal)
    widget->hide();
  if (!widget->isVisible()) {
    // A shape left waiting when it was hidden: it is painted before it shows.
    SendShape(native->form, *widget, native->form.target);
    widget->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    widget->show();
  }
  widget->raise();
  FlushX();
}

// Dialogs paint through Qt's backing store; a borderless form's repaint
// waits for the changes to show (PaintPending).
void Backend::RepaintTopLevel(const Window& w, QRect area) {
  Native* native = NativeOf(w);
  if (!native || area.isEmpty() || !Paints(w)) return;
  if (native->dialog) return native->dialog->update(area);
  for (auto& [window, region] : pending_)
    if (window == w.hwnd) {
      region += area;
      return;
    }
  pending_.emplace_back(w.hwnd, QRegion(area));
}

// A form that does not show (the canvas's work picture) has nothing to
// paint: it is painted whole when it is exposed.
bool Backend::Paints(const Window& w) const {
  const Native* native = NativeOf(w);
  return native && (native->dialog || (native->form.widget && native->form.widget->isVisible()));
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
  if (dialog_frame_ != Rect{} || !native || !native->dialog) return;
  RememberFrame(*native->dialog);
  const Rect& frame = dialog_frame_;
  if (frame == Rect{} || w->form->Design().start_up_position != 2) return;
  const QSize screen(ScreenWidthPixels(), ScreenHeightPixels());
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (QPoint(r.left, r.top) != QPoint((screen.width() - width) / 2, (screen.height() - height) / 2)) return;
  int x = (screen.width() - (width + frame.left + frame.right)) / 2 + frame.left;
  int y = (screen.height() - (height + frame.top + frame.bottom)) / 2 + frame.top;
  shared::WindowMovedByUser(window, x, y);
  Mark(*w);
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

// The window follows the pointer by its moves from the one that started the
// drag (qt_driver.h); timers keep firing. The window manager's own move is
// not used: it would hide the motion from the program, and without a window
// manager there is none.
//
// The drag ends when the left button is released, wherever that is, and
// also when the release will never come: the server says the button is no
// longer held (the release went elsewhere: another client's grab, a lost
// grab), or, on XWayland, the pointer has left every X window (it is over
// a Wayland window, and XWayland hears of nothing there, the release
// included). The server is asked every kDragPoll.
void Backend::DragWindow(Window& w) {
  timers_.Pumping();
  if (drag_ || !(QGuiApplication::mouseButtons() & Qt::LeftButton)) return;
  // Qt may still believe in a button whose release it never saw.
  if (std::optional<PointerState> pointer = QueryPointer(); pointer && !pointer->left_held) return;
  Native* native = NativeOf(w);
  QPointer<QWidget> widget = native ? WidgetOf(*native) : nullptr;
  if (!widget || !widget->isVisible()) return;
  HWND window = w.hwnd;
  StartDrag(window, left_pressed_at_, last_pointer_);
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
    ShowChanges();
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  drag_.reset();
  if (widget) widget->releaseMouse();
  ShowChanges();
  if (compositor_changed_) CompositorChanged();
}

MenuItem* Backend::PopupMenu(MenuItem& menu, Window& owner) {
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
