// What a backend provides: one table of operations that the forms, drawing
// and system services call, and the window record they share with it. Only
// platform code includes this header; game/ and rgn/ never do.
//
// The split of the work:
//  - The shared code (forms.cpp, gdi.cpp, system.cpp) owns every window
//    record: its properties, its persistent image, its outline, its clip
//    region, the stacking order of the top-level windows and the collection
//    of loaded forms. It draws into the images itself (raster.h) and tells
//    the backend after the fact what changed, through the notifications
//    below.
//  - A backend shows the records on its window system, measures and draws
//    text, and feeds time and input back: it fires timers (Timer::Fire), and
//    hands pointer input and window-system requests to the shared:: entry
//    points at the end of this header.
//
// A backend fills in Driver and provides ActiveDriver() and RunProgram()
// (system.h): sim/ and win32/ each for itself; on Linux the launcher
// (launcher/) for the desktop backend it picks, x11/ or wayland/, both on
// what qt/ shares. Everything runs on one thread; a notification may
// arrive while the backend is inside one of its own loops (DoEvents,
// DragWindow, RunModal, PopupMenu), because event handlers run there.
//
// The Windows build has a second seam besides this table: three services
// keep their headers but have the system do their work (the list is in
// platform/CMakeLists.txt). Regions and brushes (regions.h) are GDI's there,
// the profile (profile.h) is KERNEL32's, and SetWindowRgn, FillRgn and
// BitBlt (gdi.h) act on the system's windows and device contexts first; the
// records and the backend then hear of the change as on every other build.
//
// Rules every backend keeps:
//  - Records are only read in a notification, never kept beyond Destroyed.
//    A handler that runs inside a backend loop can unload any form, its own
//    included, so after running one a backend finds its windows again by
//    handle (shared::WindowFromHandle) instead of holding on to a Window*.
//  - Rectangles are half-open (right and bottom exclusive), in pixels.
//  - A window is shown only while `visible`; an outline never parks a window
//    off-screen.
//  - What a window shows is its image, within its outline (and a picture
//    box also within what shows of its container). Every drawing call goes
//    into the image, whatever auto_redraw says, so a backend paints from the
//    image alone and never asks the program to repaint.
//  - A move the backend made itself (shared::WindowMovedByUser) brings no
//    Placed back.
//  - Every text the user reads (a menu item, a dialog's caption and labels,
//    a message box) is shown through Shown (language.h), in the user's
//    language.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms.h"
#include "platform/language.h"
#include "platform/raster.h"
#include "platform/region_engine.h"
#include "platform/system.h"

namespace platform {

// The record of one window: a form's or a picture box's. It exists while the
// form is loaded (a picture box: while it exists) and holds all of its
// properties, so unloading a form and loading it again starts from the design.
struct Window {
  // Borderless: a top-level form with border style 0. Dialog: a top-level
  // form with a frame (any other border style); the window system draws the
  // frame, caption bar and close box around the client area, and the
  // designed controls inside it. Child: a picture box, shown inside its
  // container.
  enum class Kind { Borderless, Dialog, Child };

  HWND hwnd = 0;
  HDC hdc = 0;
  Kind kind = Kind::Borderless;
  Target* target = nullptr;
  Form* form = nullptr;        // the form itself, or the form a picture box belongs to
  Window* parent = nullptr;    // a picture box's container; nullptr for a form
  // Picture boxes whose container this window is, back to front (the order
  // they were put into it).
  std::vector<Window*> children;

  // Properties, twips where they are geometry. For every kind the geometry is
  // the client area's: a dialog's frame lies around it (Driver::FrameExtents).
  float left = 0, top = 0, width = 0, height = 0;
  bool visible = false;
  bool auto_redraw = false;
  COLORREF back_color = 0xF0F0F0, fore_color = 0;
  Font font;
  int border_style = 0, appearance = 1;
  std::string tag, caption;
  float current_x = 0, current_y = 0;

  // Pixels: the client area's place and size on the screen (a picture box's
  // place is relative to its container's client area), IntDiv(twips, twips
  // per pixel) for the origin and for the size, each on its own; a negative
  // size counts as 0.
  Rect PixelRect() const;

  // The outline: a live region handle that the window owns, in pixels from
  // the client area's top-left corner; 0 when the whole rectangle shows.
  HRGN outline = 0;
  Raster image;         // the persistent image, PixelRect's size
  bool clipped = false;
  Region clip;          // the surface's clip region while clipped

  void* backend_data = nullptr;  // the backend's own state for this window
};

class Driver {
 public:
  virtual ~Driver() = default;

  // ---------------------------------------------------------------- screen
  virtual int ScreenWidthPixels() = 0;
  virtual int ScreenHeightPixels() = 0;
  virtual float TwipsPerPixelX() = 0;
  virtual float TwipsPerPixelY() = 0;
  virtual int WorkAreaHeightPixels() = 0;
  // The pointer in screen pixels; false when it cannot be had.
  virtual bool CursorPos(POINT* p) = 0;
  // How far the window system's frame reaches beyond the client area on each
  // side (pixels; all 0 for borderless windows and picture boxes). The
  // shared code needs it to centre a framed form on the screen.
  virtual Rect FrameExtents(const Window& w) = 0;

  // --------------------------------------------------------------- windows
  // The shared code tells the backend what changed, after the record holds
  // the new state. Created comes once the record is complete (hidden, image
  // filled with the back colour); Destroyed comes while it is still intact.
  virtual void Created(Window& w) = 0;
  virtual void Destroyed(Window& w) = 0;
  // Position or size changed (the image has the new size already), or a
  // picture box moved to another container. Placed and OutlineChanged may
  // come many times over in one handler (a canvas sets its left, top,
  // width, height and outline one by one): a backend may only mark the
  // window and apply what changed once, when the changes show (the Qt
  // backends do, qt/qt_driver.h).
  virtual void Placed(Window& w) = 0;
  // Shown or hidden. A top-level window being shown has just been put on top
  // of the stacking order (shared::StackingOrder).
  virtual void VisibilityChanged(Window& w) = 0;
  virtual void OutlineChanged(Window& w) = 0;  // w.outline replaced (maybe by 0)
  // Asked before a window is given a new outline: when it is refused,
  // SetWindowRgn fails and the window keeps the outline it has. Only the
  // simulated desktop refuses, when a test makes it.
  virtual bool TakesOutline(Window& w) { return true; }
  // The image changed inside `pixels` (image coordinates, already cut to it).
  virtual void Invalidated(Window& w, const Rect& pixels) = 0;
  virtual void CaptionChanged(Window& w) = 0;

  // ------------------------------------------------------------------ text
  // Width in pixels of a line of UTF-8 text in a font.
  virtual int TextWidthPixels(const Font& font, std::string_view text) = 0;
  // Draws a line of text on w.image (within w.clip while w.clipped) with the
  // top-left corner of its line at (x, y), in `pixel` (raster.h). Returns the
  // box of image pixels it may have changed, cut to the image; the caller
  // reports it through Invalidated.
  virtual Rect DrawText(Window& w, const Font& font, std::string_view text, int x, int y,
                        uint32_t pixel) = 0;

  // ---------------------------------------------------------------- events
  // Handles what is waiting now (input, repaints, due timers) and returns.
  virtual void DoEvents() = 0;
  // Lets `ms` milliseconds pass without handling anything.
  virtual void Sleep(uint32_t ms) = 0;
  // A timer started, stopped or restarted: its interval or enabled state
  // changed, or its form was loaded or unloaded. It runs while
  // t.Running(); every call restarts its countdown. A backend keeps what it
  // needs in t.backend_data.
  virtual void TimerChanged(Timer& t) = 0;
  // The timer object goes away; called only when t.backend_data is set.
  // The backend forgets it and clears t.backend_data.
  virtual void TimerDestroyed(Timer& t) = 0;
  // Moves w with the pointer until the left button is released, timers
  // firing meanwhile; returns at once when the left button is not held. The
  // backend reports each new place with shared::WindowMovedByUser.
  virtual void DragWindow(Window& w) = 0;
  // Shows the items of `menu` at the pointer over `owner`; returns the item
  // chosen, or nullptr when dismissed. The caller runs its handler.
  virtual MenuItem* PopupMenu(MenuItem& menu, Window& owner) = 0;
  // Runs until the form is hidden or unloaded, other windows taking no
  // input. The form is already shown when this is called.
  virtual void RunModal(Form& form) = 0;
  // A message box with an OK button; returns when it is closed.
  virtual void MsgBox(std::string_view text, std::string_view title) = 0;
  // Ends the program at once; never returns to the caller.
  [[noreturn]] virtual void End() = 0;

  // ----------------------------------------------------------- application
  // The running executable's full path.
  virtual std::string ExecutablePath() = 0;
  // The seed Randomize gives the shared random generator (the clock, on a
  // real desktop).
  virtual uint32_t RandomSeed() = 0;
  // A fraction that the next Rnd returns instead of the generator's, when a
  // test scripted one; real desktops keep the default.
  virtual std::optional<float> ScriptedRandom() { return std::nullopt; }
};

// The backend linked into this program. Every call of the shared code into
// the driver goes through it, so a backend may note there that the program
// asked for something (the Qt backends hold back quiet ticks by it). Throws
// std::logic_error when the backend has nothing to run on (the simulated
// desktop before a Desktop is made).
Driver& ActiveDriver();

// What the shared code offers the backends: the entry points for input and
// window-system events, and the records and their stacking order.
namespace shared {
// Input and window-system events the backend hands to the shared code.
// Positions are pixels from the window's client-area corner. Mouse input for
// a picture box is swallowed (picture boxes have no handlers).
enum class MouseEvent { Down, Up, Move };
void DeliverMouse(HWND window, MouseEvent kind, int16_t button, int16_t shift, int x, int y);
// The user moved a top-level window to (x, y) screen pixels (client-area
// corner); its Left and Top become x and y times the twips per pixel.
void WindowMovedByUser(HWND window, int x, int y);
// The close box, the session ending: unloads the form with that cause.
void CloseRequested(HWND window, int16_t unload_mode);
// The program's screen changed: the primary monitor's place or size, or its
// work area. The backend calls it from its event handling (any of its loops)
// once its screen operations give the new values, its windows standing (or
// marked to stand, with the changes the program makes in answer) where
// their records put them on the new screen; a burst of changes may come as
// one call. The loaded forms' SysInfo controls hear it, each once;
// a change reported while they are still handling one is handed on when
// they are done.
void ScreenChanged();
Window* WindowFromHandle(HWND window);
Window* WindowFromSurface(HDC surface);
// Top-level windows from the bottom of the stacking order to the top.
std::vector<Window*> StackingOrder();
// Forgets every window and form state: every loaded form is unloaded without
// events, every record goes, the collection of forms is empty. The simulated
// desktop calls it when a test starts afresh and when it goes.
void ResetWindows();
// Puts the application's title and the random generator back to how a
// program starts.
void ResetSystem();
}  // namespace shared

}  // namespace platform
