#include "platform/qt/qt_driver.h"

#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/qt/convert.h"
#include "platform/qt/text.h"

// A build with AddressSanitizer checks for leaks at exit; End's _exit skips
// that, so End runs the check itself.
#if defined(__SANITIZE_ADDRESS__)
#define SEESAW_LEAK_CHECK_AT_END 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SEESAW_LEAK_CHECK_AT_END 1
#endif
#endif
#ifdef SEESAW_LEAK_CHECK_AT_END
#include <sanitizer/lsan_interface.h>
#endif

namespace platform::qt {

namespace {

// The twips of a pixel of the program's screen: 15, as on a screen of 96
// dots per inch, whatever the desktop's scaling. The scene keeps the sizes
// it was made in, and is shown at the whole-number scale the desktop asks
// for (launcher/program.cpp), each pixel a square block.
constexpr float kTwipsPerPixel = 15;

int16_t ButtonCode(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return vbLeftButton;
    case Qt::RightButton: return vbRightButton;
    case Qt::MiddleButton: return vbMiddleButton;
    default: return 0;
  }
}

int16_t ButtonMask(Qt::MouseButtons buttons) {
  int16_t mask = 0;
  if (buttons & Qt::LeftButton) mask |= vbLeftButton;
  if (buttons & Qt::RightButton) mask |= vbRightButton;
  if (buttons & Qt::MiddleButton) mask |= vbMiddleButton;
  return mask;
}

// Taken once, at the first ask (the record load at start-up): a program
// replaced, renamed or deleted while it runs keeps the name it started with,
// so its profile keeps its name too. The kernel marks a file that went away
// meanwhile with " (deleted)", which is no part of its name.
const std::string& RunningExecutable() {
  static const std::string path = [] {
    std::error_code error;
    std::string link = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error) return QCoreApplication::applicationFilePath().toStdString();
    const std::string_view gone = " (deleted)";
    if (link.ends_with(gone) && !std::filesystem::exists(link, error)) link.resize(link.size() - gone.size());
    return link;
  }();
  return path;
}

}  // namespace

QtDriver::QtDriver()
    : timers_([] { return Timers::Clock::now(); },
              [this](std::optional<Timers::Clock::time_point> when) {
                if (!when) return wake_.stop();
                auto wait = std::chrono::ceil<std::chrono::milliseconds>(*when - Timers::Clock::now());
                wake_.start(std::max(wait, std::chrono::milliseconds(0)));
              }) {
  wake_.setSingleShot(true);
  wake_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&wake_, &QTimer::timeout, [this] { timers_.Woken(); });
  // What changed shows before Qt's loop waits.
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &wake_,
                   [this] { ShowChanges(); });
}

QtDriver::~QtDriver() = default;

// ------------------------------------------------------------------ screen

float QtDriver::TwipsPerPixelX() { return kTwipsPerPixel; }

float QtDriver::TwipsPerPixelY() { return kTwipsPerPixel; }

// ----------------------------------------------------------------- windows

void QtDriver::Created(Window& w) {
  if (w.kind != Window::Kind::Child) w.backend_data = NewTopLevel().release();
}

void QtDriver::Destroyed(Window& w) {
  if (w.kind == Window::Kind::Child) return RepaintContainer(w);
  EndModalRuns(w.hwnd);
  std::erase(marked_, w.hwnd);
  std::unique_ptr<TopLevel> top(TopLevelOf(w));
  w.backend_data = nullptr;
  if (top) TakeDown(w, *top);
}

void QtDriver::Placed(Window& w) {
  if (w.kind == Window::Kind::Child) return RepaintContainer(w);
  Mark(w);
}

void QtDriver::OutlineChanged(Window& w) {
  // What a picture box shows changes only inside its own rectangle.
  if (w.kind == Window::Kind::Child) return Repaint(w, SizeOf(w));
  Mark(w);
}

void QtDriver::Invalidated(Window& w, const Rect& pixels) { Repaint(w, ToQRect(pixels)); }

void QtDriver::Mark(const Window& w) {
  if (std::find(marked_.begin(), marked_.end(), w.hwnd) == marked_.end()) marked_.push_back(w.hwnd);
}

void QtDriver::ApplyMarkedView(Window& w) {
  auto it = std::find(marked_.begin(), marked_.end(), w.hwnd);
  if (it == marked_.end()) return;
  marked_.erase(it);
  ApplyView(w);
}

void QtDriver::ShowChanges() {
  // Taken off the list before each is applied: the records are found again
  // by handle, and one may have gone meanwhile.
  while (!marked_.empty()) {
    const HWND window = marked_.front();
    marked_.erase(marked_.begin());
    if (Window* w = shared::WindowFromHandle(window)) ApplyView(*w);
  }
  SendChanges();
}

void QtDriver::FollowScreen(bool program_screen_changed, QPoint origin_moved) {
  if (drag_ && !origin_moved.isNull()) {
    drag_->pointer -= origin_moved;
    if (Window* w = shared::WindowFromHandle(drag_->window)) {
      const Rect r = w->PixelRect();
      shared::WindowMovedByUser(w->hwnd, r.left - origin_moved.x(), r.top - origin_moved.y());
    }
  }
  for (Window* w : shared::StackingOrder()) Mark(*w);
  if (!program_screen_changed) return;
  timers_.ProgramEntered();
  shared::ScreenChanged();
}

void QtDriver::StartDrag(HWND window, QPoint pressed_at, QPoint pointer) {
  drag_ = DragState{window, pressed_at};
  FollowDrag(pointer);
}

void QtDriver::FollowDrag(QPoint pointer) {
  const QPoint delta = pointer - drag_->pointer;
  drag_->pointer = pointer;
  Window* w = shared::WindowFromHandle(drag_->window);
  if (!w || delta.isNull()) return;
  const Rect r = w->PixelRect();
  // A move the backend made itself: the record hears of it, and brings no
  // Placed back.
  shared::WindowMovedByUser(w->hwnd, r.left + delta.x(), r.top + delta.y());
  Mark(*w);
}

void QtDriver::ShowDialogSoon(HWND window) {
  QTimer::singleShot(0, &wake_, [this, window] {
    Window* w = shared::WindowFromHandle(window);
    TopLevel* top = w ? TopLevelOf(*w) : nullptr;
    if (top && w->visible && (!top->dialog || !top->dialog->isVisible())) ShowDialog(*w, false);
  });
}

void QtDriver::Repaint(const Window& w, QRect area) {
  // Nothing to work out for a window that paints nothing now.
  const Window* top = &w;
  while (top->kind == Window::Kind::Child) {
    if (!top->parent || !top->visible) return;
    top = top->parent;
  }
  if (!Paints(*top)) return;
  for (const Window* at = &w; at != top;) {
    const Rect r = at->PixelRect();
    area.translate(r.left, r.top);
    at = at->parent;
    area &= SizeOf(*at);
  }
  RepaintTopLevel(*top, area);
}

void QtDriver::RepaintContainer(const Window& child) {
  if (child.parent) Repaint(*child.parent, SizeOf(*child.parent));
}

QRect QtDriver::SizeOf(const Window& w) {
  Rect r = w.PixelRect();
  return QRect(0, 0, r.right - r.left, r.bottom - r.top);
}

// -------------------------------------------------------------------- text

int QtDriver::TextWidthPixels(const Font& font, std::string_view text) { return qt::TextWidthPixels(font, text); }

Rect QtDriver::DrawText(Window& w, const Font& font, std::string_view text, int x, int y, uint32_t pixel) {
  return qt::DrawText(w, font, text, x, y, pixel);
}

// ------------------------------------------------------------------ events

void QtDriver::DoEvents() {
  timers_.Pumping();
  TakeOwnEvents();
  // Input, repaints and the timers that are due.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  ShowChanges();
}

void QtDriver::Sleep(uint32_t ms) {
  // What was drawn so far shows during the pause.
  ShowChanges();
  if (ms == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void QtDriver::TimerChanged(Timer& t) { timers_.Changed(t); }

void QtDriver::TimerDestroyed(Timer& t) { timers_.Destroyed(t); }

void QtDriver::RunModal(Form& form) {
  timers_.Pumping();
  Window* w = form.ExistingWindow();
  if (!w || !w->visible) return;
  HWND window = w->hwnd;
  ShowDialog(*w, true);
  ModalRun run(window);
  modal_runs_.push_back(&run);
  // Hiding or unloading the form quits the loop; it may have happened
  // already while the form was shown.
  if (IsOpen(window)) run.loop.exec();
  std::erase(modal_runs_, &run);
}

void QtDriver::EndModalRuns(HWND window) {
  for (ModalRun* run : modal_runs_)
    if (run->window == window) run->loop.quit();
}

bool QtDriver::IsOpen(HWND window) {
  Window* w = shared::WindowFromHandle(window);
  return w && w->visible;
}

void QtDriver::MsgBox(std::string_view text, std::string_view title) {
  timers_.Pumping();
  QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                  QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::Ok);
  box.exec();
}

void QtDriver::End() {
  std::fflush(nullptr);
  FlushConnection();
#ifdef SEESAW_LEAK_CHECK_AT_END
  // Everything still held is reachable from here; a leak ends the program
  // with the sanitizer's report and its exit code instead of 0.
  __lsan_do_leak_check();
#endif
  _exit(0);
}

void QtDriver::DeliverWidgetMouse(HWND window, shared::MouseEvent kind, const QMouseEvent& event, QPoint origin,
                                  int16_t shift) {
  const bool move = kind == shared::MouseEvent::Move;
  const int16_t button = move ? ButtonMask(event.buttons()) : ButtonCode(event.button());
  if (!move && button == 0) return;  // other buttons
  const QPoint at = PixelAt(event.position()) + origin;
  shared::DeliverMouse(window, kind, button, shift, at.x(), at.y());
}

// ------------------------------------------------------------- application

std::string QtDriver::ExecutablePath() { return RunningExecutable(); }

uint32_t QtDriver::RandomSeed() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  auto ns = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
  return static_cast<uint32_t>(ns ^ (ns >> 32));
}

}  // namespace platform::qt
