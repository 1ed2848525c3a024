// The simulated desktop: a virtual screen, a virtual clock and injected
// pointer input, deterministic and without a display. Tests (and the
// snapshot demo) create one Desktop, start the program on it and drive it as
// a user would; game/ and rgn/ never include this header.
//
// Time only moves when the program sleeps or when the test runs the clock.
// Input is queued with a time stamp and handled in order by the event loop
// (RunFor), or by whichever nested loop the program is in at that moment: a
// drag consumes the pointer moves up to the release, a modal form or a
// pop-up menu is answered by the test's callbacks.
//
// The exact rules, which scenario tests rely on:
//
// Clock and timers. The clock starts at 0 ms. A running timer is due
// `interval` ms after it was started or changed (Enabled, Interval, its form
// loading) or after it last fired. A due timer fires once however late it
// is (late ticks never come in a burst), and its next due time counts from
// the moment it fired. Timers due at the same moment fire in the order they
// were first started.
//
// Loops.
//  - DoEvents handles what is due now: the queued input whose time stamp is
//    not after the clock, in order, then each due timer once. It does not
//    move the clock. While a drag is under way it handles timers only.
//  - Sleep(ms) moves the clock by ms and handles nothing.
//  - RunFor(ms) is the main loop: it takes the earliest of the next queued
//    input and the next due timer, up to the end time (input first when both
//    fall on the same moment), moves the clock there (never back) and handles
//    it; at the end the clock stands at the end time, or later when a handler
//    slept past it.
//  - A drag (DragWindow) consumes the queued pointer events up to the
//    release of the left button; between them the timers due before each
//    event fire in time order, the clock moving to each. Keys and close-box
//    clicks stay queued for later. It throws std::logic_error when no
//    pointer event is left before the release.
//  - A modal form (Show(vbModal)) calls on_modal once, then handles the
//    queued input and the timers due before it, in time order, until the
//    form is hidden or unloaded; it throws std::logic_error when the queue
//    runs dry while the form is still open.
//  - A pop-up menu records its captions and asks on_popup at once; no time
//    passes.
//  - A change of the screen (ChangeScreen) is queued like input and handled
//    in its turn by whichever loop is running (the drag's and the modal
//    form's too): from then on the screen calls give the new values, and the
//    loaded forms' SysInfo controls are told (driver.h, ScreenChanged).
//
// Pointer. Queued input changes the pointer when it is handled; Pointer()
// and GetCursorPos report the pointer as handled so far. A press goes to the
// topmost shown window whose shape holds the point (its outline cut to its
// rectangle, or the whole rectangle when it has none; a dialog's frame
// counts too); within it, to the topmost shown picture box whose shape holds
// the point, which swallows it (picture boxes have no handlers). A press on
// no window reaches nobody. The window pressed holds the pointer until every
// button is up: moves and the release go to it, with coordinates relative to
// its client area (negative outside it). Without a held button, moves go to
// the window under the pointer. MouseMove reports the mask of the buttons
// held, MouseDown and MouseUp the one button; the shift state is always 0.
// A drag keeps the point where the left button went down under the
// pointer: when it starts, the window is moved by the pointer's way from
// that point (so the move whose MouseMove starts the drag moves it too), and
// every later move moves it by the pointer's delta. A pop-up
// menu or a modal form opening releases the pointer from its window.
//
// Dialogs (forms with a frame). Their Left, Top, Width and Height are the
// client area's; the frame adds 3 pixels on each side and an 18-pixel
// caption bar above (ScreenRect gives the whole frame). With the left button
// a press and release on a CommandButton presses it, and on the close box
// unloads the form with vbFormControlMenu; elsewhere in the client area the
// form gets its mouse events, and on the rest of the frame nothing happens.
// Key("Enter") presses the default button (without one, the first button),
// "Space" the focused button (always the first CommandButton), "Escape" the
// cancel button if there is one, else nothing. Keys reach only the innermost
// modal form and are dropped when none is open. While a modal form is open
// input aimed at any other window is dropped.
//
// Ending. End throws an internal exception that unwinds the program to the
// outermost Start, Call, RunFor or EndSession (a callback's own Call does
// not stop it); that one unloads every form without events and returns
// false, and Ended() is true. No timer fires and no input is handled any
// more; the Desktop's records (clock, messages, pop-ups) and the forms'
// own fields stay for inspection, but loading a form throws
// std::logic_error. Render shows only the background.
//
// Font: see sim/font.h. Every ASCII character is 5 pixels wide, every other
// character 10, a line 12 pixels high, whatever the font's name and size.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Tests read window records (images, outlines) through Target::NativeWindow.
#include "platform/driver.h"
#include "platform/forms.h"
#include "platform/raster.h"
#include "platform/system.h"

namespace platform::sim {

struct ScreenConfig {
  int width = 1280, height = 800;   // pixels
  float twips_per_pixel_x = 15, twips_per_pixel_y = 15;
  int work_area_height = 760;       // pixels above the task bar
  std::string app_path = "/tmp";    // folder of the "executable"
  // The executable's path is app_path + "/" + exe_name (one slash only when
  // app_path ends with one).
  std::string exe_name = "seesaw-troupe";
  uint32_t random_seed = 1;         // what Randomize seeds the generator with
};

class Simulator;  // the driver behind a Desktop (desktop.cpp)

class Desktop {
 public:
  // Resets the whole platform layer (windows, forms, objects, clock) and
  // becomes the active desktop. Only one exists at a time: a second one
  // throws std::logic_error. Throws std::invalid_argument for a screen
  // without pixels or twips.
  explicit Desktop(ScreenConfig config = {});
  // Unloads every form without events.
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // Loads `startup` and shows it once its Form_Load has returned, as the
  // program's start does. False when the program ended meanwhile.
  bool Start(Form& startup);
  // Runs `fn` as if an event handler ran it; false when it ended the program
  // (or had ended before: then fn does not run).
  bool Call(const std::function<void()>& fn);

  // The clock, milliseconds since the desktop was made.
  int64_t Now() const;
  // Runs the event loop for `ms` of virtual time: queued input in order,
  // timers when they are due. Returns early, false, once the program ended.
  bool RunFor(int64_t ms);
  bool Ended() const;

  // Pointer input, queued after what is queued already, each event `gap` ms
  // after the one before it (the first after the clock's present time when
  // the queue is empty). Screen pixels; buttons vbLeftButton, vbRightButton,
  // vbMiddleButton (anything else throws std::invalid_argument).
  void MoveTo(int x, int y, int gap_ms = 10);
  void Press(int16_t button, int gap_ms = 10);
  void Release(int16_t button, int gap_ms = 10);
  // A move to (x, y), a press and a release, 10 ms apart.
  void Click(int x, int y, int16_t button = vbLeftButton);
  // A move to (x0, y0), a press, `steps` moves to (x1, y1) (the i-th at
  // x0 + (x1 - x0) * i / steps, truncated, likewise y) and a release, each
  // 10 ms after the one before.
  void Drag(int x0, int y0, int x1, int y1, int steps = 10, int16_t button = vbLeftButton);
  // Keys for the active modal form, queued 10 ms after the last input:
  // "Enter", "Escape", "Space" (any other name throws std::invalid_argument).
  void Key(const std::string& key);
  bool InputPending() const;
  POINT Pointer() const;

  // The screen as it changes under a running program: a new resolution,
  // another primary monitor, a panel added, moved or resized. Queued like
  // input, `gap_ms` after the last; throws std::invalid_argument for a
  // screen without pixels. The twips per pixel stay as they are.
  struct ScreenChange {
    int width = 1280, height = 800;  // pixels
    int work_area_height = 760;      // pixels above the task bar
  };
  void ChangeScreen(ScreenChange change, int gap_ms = 10);

  // Answers. on_popup is asked which item to choose (nullptr dismisses; an
  // item that is not in the menu shown throws std::logic_error); on_modal
  // runs when a modal form opens and queues what closes it (Key, Click,
  // CloseBox); on_message sees each message box.
  std::function<MenuItem*(MenuItem& menu)> on_popup;
  std::function<void(Form& form)> on_modal;
  std::function<void(const std::string& text, const std::string& title)> on_message;
  // Sees each Sleep of the program before the clock moves on.
  std::function<void(uint32_t ms)> on_sleep;
  // While true the pointer's position cannot be had (GetCursorPos fails), as
  // on a Windows desktop that is locked.
  bool pointer_unavailable = false;
  // Asked before a window (a form or a picture box) is given a new outline;
  // true refuses it: SetWindowRgn fails and the window keeps its outline.
  std::function<bool(Target& window)> refuse_outline;
  // Clicks the close box of a form with a frame (queued like input, 10 ms
  // after the last); throws std::invalid_argument for a form designed
  // without a close box. Ignored when the form is not shown by then.
  void CloseBox(Form& form);
  // Asks the program to close a form as the ending session does, at once.
  // False when the program ended.
  bool EndSession(Form& form);

  struct MessageRecord {
    std::string text, title;
  };
  const std::vector<MessageRecord>& Messages() const;
  // Captions of the pop-up menus shown so far, one list per pop-up: the
  // menu's own items in order, separators as "-" (submenus unfolded only
  // on choice are not listed).
  const std::vector<std::vector<std::string>>& PopupsShown() const;

  // The whole desktop as the user sees it: the background RGB(58, 110, 165),
  // then every shown window bottom to top, each within its outline, its
  // designed controls over its image and its picture boxes over both.
  Raster Render() const;
  bool SavePng(const std::string& path) const;
  // Where on the screen a window stands (pixels; a dialog with its frame)
  // and its outline's rectangles in screen pixels (its whole rectangle when
  // it has none; a dialog's frame included). Empty for a form not loaded.
  Rect ScreenRect(Form& form) const;
  std::vector<Rect> ScreenOutline(Form& form) const;
  // The form whose window is topmost under a screen pixel, or nullptr.
  Form* FormAt(int x, int y) const;

  // The random generator's next fractions come from this list first.
  void QueueRandom(std::vector<float> fractions);

  // The screen as it is now: the configuration the desktop was made with,
  // and the changes handled since.
  const ScreenConfig& Config() const;

 private:
  std::unique_ptr<Simulator> sim_;
};

}  // namespace platform::sim
