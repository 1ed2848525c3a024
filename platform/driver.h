// What a backend provides: one table of operations that the forms, drawing
// and system services call, and the window record they share with it. Only
// platform code includes this header; game/ and rgn/ never do.
//
// The shared code (forms.cpp, gdi.cpp, system.cpp) keeps every property of a
// window, its persistent image and its outline; a backend shows them on its
// window system, delivers input and time, and measures and draws text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/forms.h"
#include "platform/raster.h"
#include "platform/region_engine.h"
#include "platform/system.h"

namespace platform {

// The record of one window: a form's or a picture box's. It exists while the
// form is loaded (a picture box: while it exists) and holds all of its
// properties, so unloading a form and loading it again starts from the design.
struct Window {
  enum class Kind { Borderless, Dialog, Child };

  HWND hwnd = 0;
  HDC hdc = 0;
  Kind kind = Kind::Borderless;
  Target* target = nullptr;
  Form* form = nullptr;        // the form itself, or the form a picture box belongs to
  Window* parent = nullptr;    // a picture box's container; nullptr for a form

  // Properties, twips where they are geometry.
  float left = 0, top = 0, width = 0, height = 0;
  bool visible = false;
  bool auto_redraw = false;
  COLORREF back_color = 0xF0F0F0, fore_color = 0;
  Font font;
  int border_style = 0, appearance = 1;
  std::string tag, caption;
  float current_x = 0, current_y = 0;

  // Pixels: the window's place and size on the screen (a picture box's place
  // is relative to its container), IntDiv(twips, twips per pixel).
  Rect PixelRect() const;

  HRGN outline = 0;     // 0: no outline, the whole rectangle shows
  Raster image;         // the persistent image, PixelRect's size
  bool clipped = false;
  Region clip;          // the surface's clip region while clipped

  void* backend_data = nullptr;  // the backend's own state for this window
};

class Driver {
 public:
  virtual ~Driver() = default;

  // Screen.
  virtual int ScreenWidthPixels() = 0;
  virtual int ScreenHeightPixels() = 0;
  virtual float TwipsPerPixelX() = 0;
  virtual float TwipsPerPixelY() = 0;
  virtual int WorkAreaHeightPixels() = 0;
  virtual bool CursorPos(POINT* p) = 0;

  // Windows: the shared code tells the backend what changed.
  virtual void Created(Window& w) = 0;
  virtual void Destroyed(Window& w) = 0;
  virtual void Placed(Window& w) = 0;             // position or size changed
  virtual void VisibilityChanged(Window& w) = 0;  // shown (on top) or hidden
  virtual void OutlineChanged(Window& w) = 0;     // w.outline replaced
  virtual void Invalidated(Window& w, const Rect& pixels) = 0;  // image changed there
  virtual void CaptionChanged(Window& w) = 0;

  // Text in a font: width in pixels, and drawing it on a window's image
  // (within its clip region) with the top-left corner of its line at (x, y).
  virtual int TextWidthPixels(const Font& font, std::string_view text) = 0;
  virtual void DrawText(Window& w, const Font& font, std::string_view text, int x, int y,
                        uint32_t pixel) = 0;

  // Events.
  virtual void DoEvents() = 0;
  virtual void Sleep(uint32_t ms) = 0;
  virtual void TimerChanged(Timer& t) = 0;  // interval or enabled changed, or the timer started
  virtual void TimerDestroyed(Timer& t) = 0;
  virtual void DragWindow(Window& w) = 0;
  // Shows the items of `menu` at the pointer over `owner`; returns the item
  // chosen, or nullptr when dismissed. The caller runs its handler.
  virtual MenuItem* PopupMenu(MenuItem& menu, Window& owner) = 0;
  // Runs until the form is hidden or unloaded, other windows taking no input.
  virtual void RunModal(Form& form) = 0;
  virtual void MsgBox(std::string_view text, std::string_view title) = 0;
  [[noreturn]] virtual void End() = 0;

  // The running executable's full path.
  virtual std::string ExecutablePath() = 0;
};

// The backend linked into this program.
Driver& ActiveDriver();

namespace detail {
// Input and window-system events the backend hands to the shared code.
// Positions are pixels from the window's top-left corner.
enum class MouseEvent { Down, Up, Move };
void DeliverMouse(HWND window, MouseEvent kind, int16_t button, int16_t shift, int x, int y);
void WindowMovedByUser(HWND window, int x, int y);  // screen pixels
void CloseRequested(HWND window, int16_t unload_mode);  // the close box, the session ending
Window* WindowFromHandle(HWND window);
Window* WindowFromSurface(HDC surface);
// Top-level windows from the bottom of the stacking order to the top.
std::vector<Window*> StackingOrder();
// Forgets every window and form state; the simulated desktop calls it when a
// test starts afresh.
void ResetWindows();
}  // namespace detail

}  // namespace platform
