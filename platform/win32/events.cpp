// The event pump, the timers and the nested loops: the drag, the pop-up
// menu and the modal form. Each loop takes the messages itself and gives
// everything it does not handle to the windows, so timers tick and windows
// repaint inside it.
#include "platform/win32/backend.h"

#include <map>

namespace platform::win32 {

namespace {

bool IsOpen(HWND form) {
  Window* w = shared::WindowFromHandle(form);
  return w && w->visible;
}

bool IsMouseMessage(UINT message) { return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST; }

// The other windows of the program take no input while a modal form is
// open; they get it back however the loop is left.
class OthersDisabled {
 public:
  explicit OthersDisabled(const Window& modal) {
    for (Window* w : shared::StackingOrder()) {
      ::HWND window = SystemWindow(*w);
      if (w == &modal || !window || !::IsWindowEnabled(window)) continue;
      ::EnableWindow(window, FALSE);
      disabled_.push_back(w->hwnd);
    }
  }
  ~OthersDisabled() {
    for (HWND handle : disabled_)
      if (Window* w = shared::WindowFromHandle(handle))
        if (::HWND window = SystemWindow(*w)) ::EnableWindow(window, TRUE);
  }
  OthersDisabled(const OthersDisabled&) = delete;
  OthersDisabled& operator=(const OthersDisabled&) = delete;

 private:
  std::vector<HWND> disabled_;
};

// Takes the next message, waiting for one. False when the queue says quit;
// the quit is put back for the outermost loop.
bool NextMessage(MSG& message) {
  int got = ::GetMessageW(&message, nullptr, 0, 0);
  if (got > 0) return true;
  if (got == 0) ::PostQuitMessage(static_cast<int>(message.wParam));
  return false;
}

HMENU BuildMenu(const MenuItem& menu, std::map<UINT, MenuItem*>& chosen_by) {
  HMENU built = ::CreatePopupMenu();
  for (MenuItem* item : menu.Items()) {
    std::wstring caption = Wide(Shown(item->Caption()));
    if (item->IsSeparator()) {
      ::AppendMenuW(built, MF_SEPARATOR, 0, nullptr);
    } else if (!item->Items().empty()) {
      ::AppendMenuW(built, MF_POPUP | MF_STRING,
                    reinterpret_cast<UINT_PTR>(BuildMenu(*item, chosen_by)), caption.c_str());
    } else {
      UINT id = static_cast<UINT>(chosen_by.size() + 1);
      chosen_by[id] = item;
      ::AppendMenuW(built, MF_STRING, id, caption.c_str());
    }
  }
  return built;
}

}  // namespace

void Backend::Dispatch(MSG& message) {
  // The keys of the modal form: Enter, Esc, Tab and Space on its button.
  if (!modal_.empty())
    if (Window* dialog = shared::WindowFromHandle(modal_.back()))
      if (::HWND window = SystemWindow(*dialog); window && ::IsDialogMessageW(window, &message))
        return;
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
}

int Backend::MessageLoop() {
  MSG message;
  while (NextMessage(message)) Dispatch(message);
  return static_cast<int>(message.wParam);
}

void Backend::DoEvents() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    Dispatch(message);
  }
}

void Backend::Sleep(uint32_t ms) { ::Sleep(ms); }

void Backend::TimerChanged(Timer& t) {
  auto id = reinterpret_cast<UINT_PTR>(t.backend_data);
  if (id == 0) {
    id = next_timer_id_++;
    t.backend_data = reinterpret_cast<void*>(id);
    timers_[id] = &t;
  }
  // SetTimer on a running timer starts its countdown again.
  if (t.Running())
    ::SetTimer(hidden_, id, t.Interval(), nullptr);
  else
    ::KillTimer(hidden_, id);
}

void Backend::TimerDestroyed(Timer& t) {
  auto id = reinterpret_cast<UINT_PTR>(t.backend_data);
  ::KillTimer(hidden_, id);
  timers_.erase(id);
  t.backend_data = nullptr;
}

// A move loop of the program's own: the window follows the pointer, shown
// whole, until the left button is let go; no system setting changes. The
// pointer's messages are the loop's; everything else reaches the windows.
void Backend::DragWindow(Window& w) {
  ::HWND window = SystemWindow(w);
  if (!window || ::GetKeyState(VK_LBUTTON) >= 0) return;
  Rect client = w.PixelRect();
  // The point that the press grabbed stays under the pointer: the window
  // catches up at once with the way the pointer went since the press (a
  // drag starts at a move, which may be a long one).
  DragState state{w.hwnd, left_pressed_at_, {client.left + origin_.x, client.top + origin_.y}};
  DragState* outer = drag_;
  drag_ = &state;
  ::SetCapture(window);
  FollowDrag();
  MSG message;
  while (!state.released && NextMessage(message)) {
    if (IsMouseMessage(message.message)) {
      if (message.message == WM_LBUTTONUP) state.released = true;
      if (message.message == WM_MOUSEMOVE) FollowDrag();
      continue;
    }
    Dispatch(message);
    if (::GetKeyState(VK_LBUTTON) >= 0) state.released = true;
  }
  drag_ = outer;
  if (::GetCapture() == window) ::ReleaseCapture();
}

void Backend::FollowDrag() {
  Window* w = shared::WindowFromHandle(drag_->window);
  if (!w || !SystemWindow(*w)) {
    drag_->released = true;
    return;
  }
  ::POINT pointer;
  ::GetCursorPos(&pointer);
  int x = drag_->origin.x + pointer.x - drag_->start.x;
  int y = drag_->origin.y + pointer.y - drag_->start.y;
  Rect frame = FrameExtents(*w);
  ::SetWindowPos(SystemWindow(*w), nullptr, x - frame.left, y - frame.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  shared::WindowMovedByUser(drag_->window, x - origin_.x, y - origin_.y);
}

MenuItem* Backend::PopupMenu(MenuItem& menu, Window& owner) {
  ::HWND window = SystemWindow(owner);
  std::map<UINT, MenuItem*> chosen_by;
  HMENU popup = BuildMenu(menu, chosen_by);
  ::POINT pointer{};
  ::GetCursorPos(&pointer);
  // The menu takes the pointer; the owner must be in the foreground, or a
  // click elsewhere would not close the menu.
  ::ReleaseCapture();
  ::SetForegroundWindow(window);
  // Its top-left corner at the pointer; where there is no room below, it
  // opens upwards from the pointer (WM_ENTERIDLE, window_procs.cpp).
  menu_anchor_ = pointer;
  UINT chosen = ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON | TPM_RETURNCMD,
                                 pointer.x, pointer.y, 0, window, nullptr);
  menu_anchor_.reset();
  ::PostMessageW(window, WM_NULL, 0, 0);
  ::DestroyMenu(popup);
  auto found = chosen_by.find(chosen);
  return found == chosen_by.end() ? nullptr : found->second;
}

void Backend::RunModal(Form& form) {
  Window* w = form.ExistingWindow();
  if (!w || !SystemWindow(*w)) return;
  const HWND handle = w->hwnd;
  OthersDisabled others(*w);
  modal_.push_back(handle);
  MSG message;
  while (IsOpen(handle) && NextMessage(message)) Dispatch(message);
  modal_.pop_back();
}

}  // namespace platform::win32
