// The program on Windows: the one backend, and the message loop around the
// forms.
#include "platform/win32/backend.h"
#include "platform/win32/language.h"

#include "platform/system.h"

namespace platform {

Driver& ActiveDriver() { return win32::TheBackend(); }

int RunProgram(int, char**, Form& startup) {
  win32::UseUserLanguage();
  win32::Backend& backend = win32::TheBackend();
  startup.Load();
  if (startup.Loaded()) startup.Show();
  int result = backend.MessageLoop();
  // Only End leaves the program on its own; whatever else quit the loop,
  // the forms go while the windows are still there.
  shared::ResetWindows();
  return result;
}

}  // namespace platform
