// The Windows backend: the driver table of driver.h on USER32, GDI32 and
// KERNEL32. Internal to platform/win32/; RunProgram (program.cpp) makes the
// one instance.
//
// How the records map onto the system:
//  - every form is a top-level window of its own: a borderless one is a
//    WS_POPUP tool window (not in the task bar, never activated by a click),
//    a dialog a captioned window owned by a hidden window of the program (so
//    that it stays out of the task bar but keeps its icon); a picture box is
//    a child window of its container;
//  - each record's image lives twice: as the Raster the shared code draws
//    into, and as a 32-bit top-down DIB section selected into a memory
//    device context, which the record's hdc stands for and from which
//    WM_PAINT paints. The two hold the same pixels at all times: what the
//    shared code draws is copied into the DIB when it reports it
//    (Invalidated), what GDI draws on the memory DC (FillRgn, BitBlt, text)
//    is copied back into the Raster at once (surface.cpp);
//  - a window's outline is the system's window region (gdi.cpp), and the
//    clip region of a surface is selected into its memory DC and mirrored
//    into the record's clip for the shared code's drawing;
//  - timers are SetTimer timers of the hidden window; the nested loops (drag,
//    modal form) are message loops of their own, the pop-up menu is
//    TrackPopupMenu's.
#pragma once

#include "platform/win32/windows_api.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/driver.h"

namespace platform::win32 {

// The program's pixels are those of a screen of 96 dots per inch (backend.cpp).
inline constexpr float kTwipsPerPixel = 15;
inline constexpr int kDotsPerInch = 96;

// The backend's side of a window record (Window::backend_data).
struct Native {
  ::HWND window = nullptr;
  // The memory DC and the DIB section selected into it; no DIB while the
  // image has no pixels.
  ::HDC surface = nullptr;
  ::HBITMAP bitmap = nullptr;
  ::HGDIOBJ original_bitmap = nullptr;
  uint32_t* bits = nullptr;  // 0x00RRGGBB words, rows top to bottom
  int width = 0, height = 0;
  // A dialog's push buttons, by control id.
  std::map<int, CommandButton*> buttons;
  ::HICON icon = nullptr;
};

inline Native* NativeOf(const Window& w) { return static_cast<Native*>(w.backend_data); }
inline ::HWND SystemWindow(const Window& w) { return NativeOf(w) ? NativeOf(w)->window : nullptr; }

// ----------------------------------------------------------------- surfaces
// (surface.cpp) A new DIB section of the image's size, holding the image.
void MakeSurfaceBitmap(Window& w);
void FreeSurface(Native& native);
// Copies a box of pixels (image coordinates) one way or the other.
void CopyImageToSurface(Window& w, const Rect& box);
void CopySurfaceToImage(Window& w, const Rect& box);
// Has the window show a box of its image again.
void Repaint(const Window& w, const Rect& box);

// --------------------------------------------------------------------- text
// (text.cpp)
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);
// The font, made once and kept for the run.
::HFONT FontFor(const Font& font);
// The font for a text shown whole in one font (a label, a button's caption):
// the one asked for, unless it lacks glyphs that the system's message font
// has.
::HFONT FontForText(::HDC dc, const Font& font, std::wstring_view text);

// ------------------------------------------------------------ the backend
class Backend final : public Driver {
 public:
  Backend();
  ~Backend() override;
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  // ---------------------------------------------------------------- screen
  int ScreenWidthPixels() override;
  int ScreenHeightPixels() override;
  float TwipsPerPixelX() override;
  float TwipsPerPixelY() override;
  int WorkAreaHeightPixels() override;
  bool CursorPos(POINT* p) override;
  Rect FrameExtents(const Window& w) override;

  // --------------------------------------------------------------- windows
  void Created(Window& w) override;
  void Destroyed(Window& w) override;
  void Placed(Window& w) override;
  void VisibilityChanged(Window& w) override;
  void OutlineChanged(Window& w) override;
  void Invalidated(Window& w, const Rect& pixels) override;
  void CaptionChanged(Window& w) override;

  // ------------------------------------------------------------------ text
  int TextWidthPixels(const Font& font, std::string_view text) override;
  Rect DrawText(Window& w, const Font& font, std::string_view text, int x, int y,
                uint32_t pixel) override;

  // ---------------------------------------------------------------- events
  void DoEvents() override;
  void Sleep(uint32_t ms) override;
  void TimerChanged(Timer& t) override;
  void TimerDestroyed(Timer& t) override;
  void DragWindow(Window& w) override;
  MenuItem* PopupMenu(MenuItem& menu, Window& owner) override;
  void RunModal(Form& form) override;
  void MsgBox(std::string_view text, std::string_view title) override;
  [[noreturn]] void End() override;

  // ----------------------------------------------------------- application
  std::string ExecutablePath() override;
  uint32_t RandomSeed() override;

  // ------------------------------------------------- from the window procs
  // (windows.cpp) Everything the system sends to the program's windows.
  LRESULT FormMessage(::HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HiddenMessage(::HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // Runs the program's message loop until the queue says quit.
  int MessageLoop();

 private:
  struct DragState {
    HWND window;         // the record's handle
    ::POINT start;       // the pointer when the drag began (the system's screen)
    ::POINT origin;      // the client area's corner then (the system's screen)
    bool released = false;
  };

  void CreateSystemWindow(Window& w);
  void CreateButtons(Window& w);
  void PlaceSystemWindow(const Window& w);
  ::DWORD StyleOf(const Window& w) const;
  ::DWORD ExStyleOf(const Window& w) const;
  void Paint(Window& w);
  void PaintDesignedControls(const Window& w, ::HDC dc);
  void Mouse(Window& w, UINT message, WPARAM wparam, LPARAM lparam);
  // One message taken from the queue: the modal dialog's keys first, then
  // the window it is for.
  void Dispatch(MSG& message);
  void FollowDrag();
  // The primary monitor or its work area changed: the windows stand on the
  // new screen, a window in the user's hand stays under the pointer, and
  // the program hears of it.
  void FollowScreen();
  // The program's (0, 0) on the system's screen: where the primary
  // monitor's work area begins, at the monitor's top, so that a task bar on
  // the left covers nothing of the game.
  static ::POINT WorkAreaOrigin();
  void KeepMenuOffPointer(::HWND menu);
  ::HICON IconFor(const Picture& picture);
  ::HDC ScreenDC() const { return screen_dc_; }

  ::HWND hidden_ = nullptr;  // owns the dialogs, receives the timers and the screen changes
  ::HDC screen_dc_ = nullptr;
  std::map<UINT_PTR, Timer*> timers_;
  UINT_PTR next_timer_id_ = 1;
  std::vector<HWND> modal_;  // the open modal forms, innermost last
  DragState* drag_ = nullptr;
  // Where the pop-up menu being shown was asked for, until it is placed.
  std::optional<::POINT> menu_anchor_;
  ::POINT left_pressed_at_{};  // on the screen, where the left button last went down on a window
  ::POINT origin_{};  // WorkAreaOrigin, as the last screen change left it
};

Backend& TheBackend();

}  // namespace platform::win32
