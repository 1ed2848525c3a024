// The screen, the pointer, the event pump, the clock and the program itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms.h"

namespace platform {

// ------------------------------------------------------------------ screen
float ScreenWidth();  // twips
float ScreenHeight();  // twips
float TwipsPerPixelX();
float TwipsPerPixelY();
// Height in pixels of the primary screen's area above the task bar (the
// window system's work area).
int32_t WorkAreaHeightPixels();

struct POINT {
  int32_t x = 0, y = 0;
};
// The pointer's position in screen pixels; false (and *p untouched) when it
// cannot be had.
bool GetCursorPos(POINT* p);

// ------------------------------------------------------------------ events
// Handles every event already waiting for the program's windows (paint,
// mouse, timer) before it returns.
void DoEvents();
// Does nothing for `ms` milliseconds; no events are handled meanwhile.
void Sleep(uint32_t ms);
// Moves the window with the pointer until the left button is released,
// showing the window whole while it moves; timers keep ticking meanwhile.
// Returns at once when no button is held. Changes no system setting.
void DragWindow(HWND window);

// ----------------------------------------------------------------- program
// A message box with an OK button; returns when it is closed.
void MsgBox(std::string_view text, std::string_view title);
// Ends the program at once: no further event is handled and control never
// comes back to the caller.
[[noreturn]] void End();
// The loaded forms, in the order they were loaded.
std::vector<Form*> Forms();

const std::string& AppTitle();
void SetAppTitle(std::string title);
// The folder of the running executable (no final separator unless it is a
// root folder) and its file name without extension.
std::string AppPath();
std::string AppExeName();
char PathSeparator();

// ------------------------------------------------------------------ random
void Randomize();  // seeds the generator from the clock
float Rnd();       // a fraction in [0, 1)

// Runs the program: loads `startup`, shows it once its Form_Load returns,
// and handles events until End. Each backend provides it.
int RunProgram(int argc, char** argv, Form& startup);

}  // namespace platform
