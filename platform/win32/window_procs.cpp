// What the system sends to the program's windows: painting from the memory
// DCs, mouse input for the forms, the close box, the buttons of a dialog,
// the end of the session and the timers.
#include "platform/win32/backend.h"

#include <windowsx.h>

#include "platform/numeric.h"

namespace platform::win32 {

namespace {

Window* RecordOf(::HWND window) {
  auto handle = static_cast<HWND>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  return handle ? shared::WindowFromHandle(handle) : nullptr;
}

int16_t ButtonsHeld(WPARAM wparam) {
  int16_t mask = 0;
  if (wparam & MK_LBUTTON) mask |= vbLeftButton;
  if (wparam & MK_RBUTTON) mask |= vbRightButton;
  if (wparam & MK_MBUTTON) mask |= vbMiddleButton;
  return mask;
}

int16_t ShiftState(WPARAM wparam) {
  int16_t mask = 0;
  if (wparam & MK_SHIFT) mask |= 1;
  if (wparam & MK_CONTROL) mask |= 2;
  if (::GetKeyState(VK_MENU) < 0) mask |= 4;
  return mask;
}

// A control's place in the client area, in pixels.
RECT ControlRect(const Geometry& g, float tpx, float tpy) {
  int left = IntDiv(g.left, tpx), top = IntDiv(g.top, tpy);
  return {left, top, left + IntDiv(g.width, tpx), top + IntDiv(g.height, tpy)};
}

}  // namespace

LRESULT Backend::FormMessage(::HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Window* w = RecordOf(window);
  if (!w) return ::DefWindowProcW(window, message, wparam, lparam);
  // A handler run from here may unload any form, this one included: after
  // it, nothing of the record is touched.
  const HWND handle = w->hwnd;
  switch (message) {
    case WM_PAINT: Paint(*w); return 0;
    case WM_ERASEBKGND: return 1;  // the image covers everything
    case WM_MOUSEACTIVATE:
      // Clicking the toy leaves the focus where the user works.
      if (w->kind == Window::Kind::Borderless) return MA_NOACTIVATE;
      break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: Mouse(*w, message, wparam, lparam); return 0;
    case WM_CAPTURECHANGED:
      // Another window took the pointer: a drag of this one ends.
      if (drag_ && drag_->window == handle && reinterpret_cast<::HWND>(lparam) != window)
        drag_->released = true;
      return 0;
    case WM_ENTERIDLE:
      // The pop-up menu is up: the first time, it is put where it belongs.
      if (wparam == MSGF_MENU && menu_anchor_) {
        KeepMenuOffPointer(reinterpret_cast<::HWND>(lparam));
        menu_anchor_.reset();
      }
      return 0;
    case WM_CLOSE: shared::CloseRequested(handle, vbFormControlMenu); return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
      if (wparam) shared::CloseRequested(handle, vbAppWindows);
      return 0;
    case DM_GETDEFID:
      for (const auto& [id, button] : NativeOf(*w)->buttons)
        if (button->IsDefault()) return MAKELRESULT(id, DC_HASDEFID);
      return 0;
    case WM_COMMAND: {
      // A button clicked, Enter (the default button's id, through
      // DM_GETDEFID) or Esc (IDCANCEL) in the modal loop.
      const auto& buttons = NativeOf(*w)->buttons;
      CommandButton* pressed = nullptr;
      if (auto found = buttons.find(LOWORD(wparam)); found != buttons.end()) {
        if (HIWORD(wparam) == BN_CLICKED) pressed = found->second;
      } else if (LOWORD(wparam) == IDCANCEL) {
        for (const auto& [id, button] : buttons)
          if (button->IsCancel()) pressed = button;
      }
      if (pressed) pressed->Click();
      return 0;
    }
    default: break;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Backend::HiddenMessage(::HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_TIMER:
      if (auto found = timers_.find(wparam); found != timers_.end() && found->second->Running())
        found->second->Fire();
      return 0;
    case WM_QUERYENDSESSION: return TRUE;
    // The primary monitor changed (resolution, monitors) or its work area
    // did (the task bar moved or resized): the program hears it once the
    // system answers with the new values.
    case WM_DISPLAYCHANGE: FollowScreen(); return 0;
    case WM_SETTINGCHANGE:
      if (wparam == SPI_SETWORKAREA) FollowScreen();
      return 0;
    default: return ::DefWindowProcW(window, message, wparam, lparam);
  }
}

// Windows opens a pop-up menu that has no room below the point upwards from
// it, its bottom edge at the point; Wine pushes it up only as far as the
// screen's edge, over the point. This puts it where Windows does.
void Backend::KeepMenuOffPointer(::HWND menu) {
  RECT r;
  if (!menu || !::GetWindowRect(menu, &r)) return;
  const ::POINT& anchor = *menu_anchor_;
  if (r.top < anchor.y && r.bottom > anchor.y)
    ::SetWindowPos(menu, nullptr, r.left, anchor.y - (r.bottom - r.top), 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Backend::Mouse(Window& w, UINT message, WPARAM wparam, LPARAM lparam) {
  const HWND handle = w.hwnd;
  const int x = GET_X_LPARAM(lparam), y = GET_Y_LPARAM(lparam);
  const int16_t shift = ShiftState(wparam);
  shared::MouseEvent kind = shared::MouseEvent::Move;
  int16_t button = 0;
  switch (message) {
    case WM_MOUSEMOVE: button = ButtonsHeld(wparam); break;
    case WM_LBUTTONDOWN: kind = shared::MouseEvent::Down; button = vbLeftButton; break;
    case WM_RBUTTONDOWN: kind = shared::MouseEvent::Down; button = vbRightButton; break;
    case WM_MBUTTONDOWN: kind = shared::MouseEvent::Down; button = vbMiddleButton; break;
    case WM_LBUTTONUP: kind = shared::MouseEvent::Up; button = vbLeftButton; break;
    case WM_RBUTTONUP: kind = shared::MouseEvent::Up; button = vbRightButton; break;
    case WM_MBUTTONUP: kind = shared::MouseEvent::Up; button = vbMiddleButton; break;
    default: return;
  }
  // The window pressed keeps the pointer until every button is up, so that
  // the release comes back to it wherever the pointer went.
  if (kind == shared::MouseEvent::Down) ::SetCapture(NativeOf(w)->window);
  if (message == WM_LBUTTONDOWN) {
    left_pressed_at_ = {x, y};
    ::ClientToScreen(NativeOf(w)->window, &left_pressed_at_);
  }
  if (kind == shared::MouseEvent::Up && ButtonsHeld(wparam) == 0) ::ReleaseCapture();
  shared::DeliverMouse(handle, kind, button, shift, x, y);
}

void Backend::Paint(Window& w) {
  Native& native = *NativeOf(w);
  PAINTSTRUCT paint;
  ::HDC dc = ::BeginPaint(native.window, &paint);
  const RECT& r = paint.rcPaint;
  if (native.bits)
    ::BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, native.surface, r.left, r.top,
             SRCCOPY);
  if (w.kind == Window::Kind::Dialog) PaintDesignedControls(w, dc);
  ::EndPaint(native.window, &paint);
}

// A dialog's labels, lines and images, back to front over its image; its
// buttons are windows of their own.
void Backend::PaintDesignedControls(const Window& w, ::HDC dc) {
  float tpx = TwipsPerPixelX(), tpy = TwipsPerPixelY();
  int saved = ::SaveDC(dc);
  ::SetBkMode(dc, TRANSPARENT);
  for (const Control* c : w.form->DesignedControls()) {
    if (auto* label = dynamic_cast<const Label*>(c)) {
      RECT place = ControlRect(label->Place(), tpx, tpy);
      std::wstring caption = Wide(Shown(label->Caption()));
      ::SelectObject(dc, FontForText(dc, label->OwnFont() ? *label->OwnFont() : w.font, caption));
      ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
      ::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &place,
                  DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    } else if (auto* line = dynamic_cast<const LineControl*>(c)) {
      COLORREF colour = line->Color() < 0 ? ::GetSysColor(COLOR_WINDOWTEXT)
                                          : static_cast<COLORREF>(line->Color());
      ::HPEN pen = ::CreatePen(PS_SOLID, 1, colour);
      ::HGDIOBJ previous = ::SelectObject(dc, pen);
      int x1 = IntDiv(line->X1(), tpx), y1 = IntDiv(line->Y1(), tpy);
      int x2 = IntDiv(line->X2(), tpx), y2 = IntDiv(line->Y2(), tpy);
      bool flat = std::abs(x2 - x1) >= std::abs(y2 - y1);
      // A wider line is drawn as parallel one-pixel lines below (or right
      // of) the first, as on the other backends.
      for (int k = 0; k < std::max(line->WidthPixels(), 1); ++k) {
        int dx = flat ? 0 : k, dy = flat ? k : 0;
        ::MoveToEx(dc, x1 + dx, y1 + dy, nullptr);
        ::LineTo(dc, x2 + dx, y2 + dy);
      }
      ::SelectObject(dc, previous);
      ::DeleteObject(pen);
    } else if (auto* image = dynamic_cast<const Image*>(c); image && image->GetPicture()) {
      const Raster& picture = image->GetPicture()->Image();
      RECT place = ControlRect(image->Place(), tpx, tpy);
      BITMAPINFO info{};
      info.bmiHeader.biSize = sizeof info.bmiHeader;
      info.bmiHeader.biWidth = picture.Width();
      info.bmiHeader.biHeight = -picture.Height();
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      info.bmiHeader.biCompression = BI_RGB;
      // At the picture's own size, cut to the control.
      int inner = ::SaveDC(dc);
      ::IntersectClipRect(dc, place.left, place.top, place.right, place.bottom);
      ::SetDIBitsToDevice(dc, place.left, place.top, picture.Width(), picture.Height(), 0, 0, 0,
                          picture.Height(), picture.Data(), &info, DIB_RGB_COLORS);
      ::RestoreDC(dc, inner);
    }
  }
  ::RestoreDC(dc, saved);
}

}  // namespace platform::win32
