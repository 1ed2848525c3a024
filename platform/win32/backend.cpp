// The driver table on the system: the screen, the windows of the records,
// and the program itself.
#include "platform/win32/backend.h"

#include <algorithm>
#include <stdexcept>

#include "platform/numeric.h"

namespace platform::win32 {

namespace {

constexpr wchar_t kFormClass[] = L"SeesawTroupeForm";
constexpr wchar_t kHiddenClass[] = L"SeesawTroupeHidden";

// The program's icon in the resources (seesaw-troupe.rc).
constexpr int kIconResource = 1;

// The one backend. It is made on first use and never destroyed: the forms
// and timers are globals whose destructors may still call it while the
// process winds down.
Backend* the_backend = nullptr;

LRESULT CALLBACK FormProc(::HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return the_backend->FormMessage(window, message, wparam, lparam);
}

LRESULT CALLBACK HiddenProc(::HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return the_backend->HiddenMessage(window, message, wparam, lparam);
}

void RegisterClasses() {
  ::HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW form{};
  form.cbSize = sizeof form;
  form.lpfnWndProc = FormProc;
  form.hInstance = instance;
  form.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  form.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
  form.lpszClassName = kFormClass;
  ::RegisterClassExW(&form);
  WNDCLASSEXW hidden{};
  hidden.cbSize = sizeof hidden;
  hidden.lpfnWndProc = HiddenProc;
  hidden.hInstance = instance;
  hidden.lpszClassName = kHiddenClass;
  ::RegisterClassExW(&hidden);
}

}  // namespace

Backend& TheBackend() {
  if (!the_backend) new Backend;
  return *the_backend;
}

Backend::Backend() {
  // First, for the messages that creating the hidden window sends already.
  the_backend = this;
  RegisterClasses();
  screen_dc_ = ::GetDC(nullptr);
  // Owner of the dialogs (which keeps them out of the task bar) and target
  // of the timers; never shown.
  hidden_ = ::CreateWindowExW(0, kHiddenClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              ::GetModuleHandleW(nullptr), nullptr);
  origin_ = WorkAreaOrigin();
}

Backend::~Backend() {
  for (auto& [id, timer] : timers_) timer->backend_data = nullptr;
  if (hidden_) ::DestroyWindow(hidden_);
  ::ReleaseDC(nullptr, screen_dc_);
  the_backend = nullptr;
}

// ------------------------------------------------------------------ screen

// The primary monitor, whose top-left corner is always the system's (0, 0);
// the program's x 0 is its work area's left edge (WorkAreaOrigin).
int Backend::ScreenWidthPixels() { return ::GetSystemMetrics(SM_CXSCREEN) - origin_.x; }
int Backend::ScreenHeightPixels() { return ::GetSystemMetrics(SM_CYSCREEN); }

// The program works in pixels of 96 dots per inch at every scaling: it does
// not declare itself DPI-aware, so on Windows the system tells it 96 and
// scales its windows itself; Wine tells it the resolution set and does not
// scale, and the game keeps its sizes all the same.
float Backend::TwipsPerPixelX() { return kTwipsPerPixel; }
float Backend::TwipsPerPixelY() { return kTwipsPerPixel; }

// The bottom edge of the primary monitor's work area: the ground stands on
// the task bar wherever the task bar is, on a side or at the top too. (A
// maximised window's client area and caption, SM_CYFULLSCREEN plus
// SM_CYCAPTION, measure the work area's height, which lies above the bottom
// when the task bar is at the top; Wine even works them out larger than the
// screen.) The monitor's own record, not SPI_GETWORKAREA: Wine keeps the
// latter as it was at the program's start.
int Backend::WorkAreaHeightPixels() {
  const ::POINT corner{0, 0};
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (::GetMonitorInfoW(::MonitorFromPoint(corner, MONITOR_DEFAULTTOPRIMARY), &info))
    return info.rcWork.bottom;
  return ::GetSystemMetrics(SM_CYSCREEN);
}

// From the same record: a task bar on the left, or any other side, and none.
::POINT Backend::WorkAreaOrigin() {
  const ::POINT corner{0, 0};
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!::GetMonitorInfoW(::MonitorFromPoint(corner, MONITOR_DEFAULTTOPRIMARY), &info)) return corner;
  const LONG width = info.rcMonitor.right - info.rcMonitor.left;
  return {std::clamp(info.rcWork.left - info.rcMonitor.left, LONG{0}, std::max(LONG{0}, width - 1)), 0};
}

bool Backend::CursorPos(POINT* p) {
  ::POINT pointer;
  if (!::GetCursorPos(&pointer)) return false;
  *p = {pointer.x - origin_.x, pointer.y - origin_.y};
  return true;
}

void Backend::FollowScreen() {
  // The pointer and the window in the user's hand may both stand elsewhere
  // on the system's screen now (another primary monitor): the drag goes on
  // from where they are, the point grabbed kept.
  HWND dragged = 0;
  if (drag_) {
    dragged = drag_->window;
    Window* w = shared::WindowFromHandle(dragged);
    ::POINT corner{0, 0};
    if (w && SystemWindow(*w) && ::GetCursorPos(&drag_->start) && ::ClientToScreen(SystemWindow(*w), &corner))
      drag_->origin = corner;
  }
  origin_ = WorkAreaOrigin();
  // Every other top-level window on the new screen: the game moves most of
  // its own, not one it leaves where it is.
  for (Window* w : shared::StackingOrder())
    if (w->kind != Window::Kind::Child && w->hwnd != dragged && SystemWindow(*w)) PlaceSystemWindow(*w);
  if (drag_) FollowDrag();
  shared::ScreenChanged();
}

::DWORD Backend::StyleOf(const Window& w) const {
  switch (w.kind) {
    case Window::Kind::Borderless: return WS_POPUP | WS_CLIPCHILDREN;
    case Window::Kind::Child: return WS_CHILD | WS_CLIPSIBLINGS;
    case Window::Kind::Dialog: break;
  }
  // A fixed dialog frame: a caption, no sizing border, no minimise or
  // maximise button; the close box with the system menu.
  bool close_box = w.form ? w.form->Design().control_box : true;
  return WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN | (close_box ? WS_SYSMENU : 0);
}

::DWORD Backend::ExStyleOf(const Window& w) const {
  return w.kind == Window::Kind::Borderless ? WS_EX_TOOLWINDOW : 0;
}

Rect Backend::FrameExtents(const Window& w) {
  if (w.kind != Window::Kind::Dialog) return {};
  RECT outer{0, 0, 0, 0};
  ::AdjustWindowRectEx(&outer, StyleOf(w), FALSE, ExStyleOf(w));
  return {-outer.left, -outer.top, outer.right, outer.bottom};
}

// ----------------------------------------------------------------- windows

void Backend::Created(Window& w) {
  auto* native = new Native;
  w.backend_data = native;
  native->surface = ::CreateCompatibleDC(screen_dc_);
  CreateSystemWindow(w);
  if (!native->window) {
    FreeSurface(*native);
    delete native;
    w.backend_data = nullptr;
    throw std::runtime_error("the system refused a window for " +
                             (w.form ? w.form->Name() : std::string("a form")));
  }
  MakeSurfaceBitmap(w);
  if (w.kind == Window::Kind::Dialog) {
    CreateButtons(w);
    if (const Picture* icon = w.form->Design().icon) {
      native->icon = IconFor(*icon);
      ::SendMessageW(native->window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(native->icon));
      ::SendMessageW(native->window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(native->icon));
    }
  }
}

void Backend::CreateSystemWindow(Window& w) {
  Native& native = *NativeOf(w);
  ::HWND parent = nullptr;
  if (w.kind == Window::Kind::Child)
    parent = w.parent && SystemWindow(*w.parent) ? SystemWindow(*w.parent) : hidden_;
  else if (w.kind == Window::Kind::Dialog)
    parent = hidden_;  // the owner
  Rect r = w.PixelRect();
  Rect frame = FrameExtents(w);
  native.window = ::CreateWindowExW(
      ExStyleOf(w), kFormClass, Wide(Shown(w.caption)).c_str(), StyleOf(w), r.left - frame.left,
      r.top - frame.top, r.right - r.left + frame.left + frame.right,
      r.bottom - r.top + frame.top + frame.bottom, parent, nullptr, ::GetModuleHandleW(nullptr),
      nullptr);
  // Messages find the record through its handle, never through a pointer
  // that an unload may have left dangling.
  if (native.window) ::SetWindowLongPtrW(native.window, GWLP_USERDATA, w.hwnd);
}

void Backend::CreateButtons(Window& w) {
  Native& native = *NativeOf(w);
  float tpx = TwipsPerPixelX(), tpy = TwipsPerPixelY();
  int id = 1000;
  for (Control* c : w.form->DesignedControls()) {
    auto* button = dynamic_cast<CommandButton*>(c);
    if (!button) continue;
    const Geometry& g = button->Place();
    ::HWND control = ::CreateWindowExW(
        0, L"BUTTON", Wide(Shown(button->Caption())).c_str(),
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | (button->IsDefault() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
        IntDiv(g.left, tpx), IntDiv(g.top, tpy), IntDiv(g.width, tpx), IntDiv(g.height, tpy),
        native.window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
        ::GetModuleHandleW(nullptr), nullptr);
    ::HFONT font = FontForText(ScreenDC(), w.font, Wide(Shown(button->Caption())));
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    native.buttons[id++] = button;
  }
}

// A Picture as an icon: its pixels, all of them opaque.
::HICON Backend::IconFor(const Picture& picture) {
  int width = picture.Width(), height = picture.Height();
  if (width <= 0 || height <= 0) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  ::HBITMAP colour = ::CreateDIBSection(screen_dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!colour) return nullptr;
  std::copy_n(picture.Image().Data(), static_cast<size_t>(width) * height,
              static_cast<uint32_t*>(bits));
  std::vector<uint8_t> clear(static_cast<size_t>((width + 15) / 16 * 2) * height, 0);
  ::HBITMAP mask = ::CreateBitmap(width, height, 1, 1, clear.data());
  ICONINFO description{TRUE, 0, 0, mask, colour};
  ::HICON icon = ::CreateIconIndirect(&description);
  ::DeleteObject(mask);
  ::DeleteObject(colour);
  return icon;
}

void Backend::Destroyed(Window& w) {
  Native* native = NativeOf(w);
  if (!native) return;
  if (drag_ && drag_->window == w.hwnd) drag_->released = true;
  if (native->window) {
    // Whatever the system still sends while the window goes reaches no
    // record.
    ::SetWindowLongPtrW(native->window, GWLP_USERDATA, 0);
    if (::IsWindow(native->window)) ::DestroyWindow(native->window);
  }
  FreeSurface(*native);
  if (native->icon) ::DestroyIcon(native->icon);
  delete native;
  w.backend_data = nullptr;
}

void Backend::PlaceSystemWindow(const Window& w) {
  Native& native = *NativeOf(w);
  Rect r = w.PixelRect();
  // A picture box stands in its container's client area.
  if (w.kind != Window::Kind::Child)
    r = {r.left + origin_.x, r.top + origin_.y, r.right + origin_.x, r.bottom + origin_.y};
  Rect frame = FrameExtents(w);
  ::SetWindowPos(native.window, nullptr, r.left - frame.left, r.top - frame.top,
                 r.right - r.left + frame.left + frame.right,
                 r.bottom - r.top + frame.top + frame.bottom,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void Backend::Placed(Window& w) {
  Native* native = NativeOf(w);
  if (!native) return;
  if (native->width != w.image.Width() || native->height != w.image.Height()) MakeSurfaceBitmap(w);
  if (w.kind == Window::Kind::Child && w.parent && SystemWindow(*w.parent) &&
      ::GetParent(native->window) != SystemWindow(*w.parent))
    ::SetParent(native->window, SystemWindow(*w.parent));
  PlaceSystemWindow(w);
}

void Backend::VisibilityChanged(Window& w) {
  ::HWND window = SystemWindow(w);
  if (!window) return;
  if (!w.visible) {
    ::ShowWindow(window, SW_HIDE);
    return;
  }
  switch (w.kind) {
    case Window::Kind::Child: ::ShowWindow(window, SW_SHOWNA); break;
    case Window::Kind::Borderless:
      // On top of the others, as Show puts it, but without taking the focus
      // from whatever the user works in.
      ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
      break;
    case Window::Kind::Dialog: {
      ::ShowWindow(window, SW_SHOW);
      ::SetForegroundWindow(window);
      Native& native = *NativeOf(w);
      if (!native.buttons.empty()) {
        auto focused = std::find_if(native.buttons.begin(), native.buttons.end(),
                                    [](const auto& b) { return b.second->IsDefault(); });
        if (focused == native.buttons.end()) focused = native.buttons.begin();
        ::SetFocus(::GetDlgItem(window, focused->first));
      }
      break;
    }
  }
}

void Backend::OutlineChanged(Window&) {
  // The window region was handed to the system already (gdi.cpp), which
  // repaints what it uncovers.
}

void Backend::Invalidated(Window& w, const Rect& pixels) {
  CopyImageToSurface(w, pixels);
  Repaint(w, pixels);
}

void Backend::CaptionChanged(Window& w) {
  if (::HWND window = SystemWindow(w)) ::SetWindowTextW(window, Wide(Shown(w.caption)).c_str());
}

// ----------------------------------------------------------- application

std::string Backend::ExecutablePath() {
  // In the ANSI code page, as the profile calls take the path.
  std::string path(MAX_PATH, '\0');
  while (true) {
    DWORD length = ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

uint32_t Backend::RandomSeed() {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  return now.dwLowDateTime ^ now.dwHighDateTime ^ ::GetCurrentProcessId();
}

void Backend::MsgBox(std::string_view text, std::string_view title) {
  ::HWND owner = nullptr;
  if (!modal_.empty())
    if (Window* dialog = shared::WindowFromHandle(modal_.back())) owner = SystemWindow(*dialog);
  // The UTF-16 call, so that the Japanese title reads right on any code page.
  ::MessageBoxW(owner, Wide(text).c_str(), Wide(title).c_str(), MB_OK | MB_SETFOREGROUND);
}

void Backend::End() {
  // Every window goes now, not only once the process has wound down.
  shared::ResetWindows();
  ::ExitProcess(0);
}

}  // namespace platform::win32
