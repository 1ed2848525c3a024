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
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms.h"
#include "platform/raster.h"

namespace platform::sim {

struct ScreenConfig {
  int width = 1280, height = 800;   // pixels
  float twips_per_pixel_x = 15, twips_per_pixel_y = 15;
  int work_area_height = 760;       // pixels above the task bar
  std::string app_path = "/tmp";    // folder of the "executable"
  std::string exe_name = "seesaw-troupe";
  uint32_t random_seed = 1;         // what Randomize seeds the generator with
};

class Desktop {
 public:
  // Resets the whole platform layer (windows, forms, objects, clock) and
  // becomes the active desktop. Only one exists at a time.
  explicit Desktop(ScreenConfig config = {});
  ~Desktop();

  // Loads `startup` and shows it once its Form_Load has returned, as the
  // program's start does. False when the program ended meanwhile.
  bool Start(Form& startup);
  // Runs `fn` as if an event handler ran it; false when it ended the program.
  bool Call(const std::function<void()>& fn);

  // The clock, milliseconds since the desktop was made.
  int64_t Now() const;
  // Runs the event loop for `ms` of virtual time: queued input in order,
  // timers when they are due. Returns early, false, once the program ended.
  bool RunFor(int64_t ms);
  bool Ended() const;

  // Pointer input, queued after what is queued already, each event `gap` ms
  // after the one before it (screen pixels; buttons vbLeftButton, ...).
  void MoveTo(int x, int y, int gap_ms = 10);
  void Press(int16_t button, int gap_ms = 10);
  void Release(int16_t button, int gap_ms = 10);
  void Click(int x, int y, int16_t button = vbLeftButton);
  // Press at (x0, y0), move in `steps` even steps to (x1, y1), release.
  void Drag(int x0, int y0, int x1, int y1, int steps = 10, int16_t button = vbLeftButton);
  // Keys for the active modal form: "Enter", "Escape", "Space".
  void Key(const std::string& key);
  bool InputPending() const;
  POINT Pointer() const;

  // Answers. on_popup is asked which item to choose (nullptr dismisses);
  // on_modal runs when a modal form opens and queues what closes it (Key,
  // Click, CloseBox); on_message sees each message box.
  std::function<MenuItem*(MenuItem& menu)> on_popup;
  std::function<void(Form& form)> on_modal;
  std::function<void(const std::string& text, const std::string& title)> on_message;
  // Clicks the close box of a form with a frame (queued like input).
  void CloseBox(Form& form);
  // Asks the program to close a form as the ending session does.
  bool EndSession(Form& form);

  struct MessageRecord {
    std::string text, title;
  };
  const std::vector<MessageRecord>& Messages() const;
  // Captions of the pop-up menus shown so far, one list per pop-up.
  const std::vector<std::vector<std::string>>& PopupsShown() const;

  // The whole desktop as the user sees it: the background, then every shown
  // window bottom to top, each within its outline.
  Raster Render() const;
  bool SavePng(const std::string& path) const;
  // Where on the screen a window stands (pixels) and its outline's
  // rectangles in screen pixels (its whole rectangle when it has none).
  Rect ScreenRect(Form& form) const;
  std::vector<Rect> ScreenOutline(Form& form) const;
  // The form whose window is topmost under a screen pixel, or nullptr.
  Form* FormAt(int x, int y) const;

  // The random generator's next fractions come from this list first.
  void QueueRandom(std::vector<float> fractions);

  const ScreenConfig& Config() const;

 private:
  struct State;
  State* state_;
};

}  // namespace platform::sim
