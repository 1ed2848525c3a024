// The screen, the event pump, the program and the random generator: thin
// calls on the backend, and the little state that is the program's own.
#include "platform/system.h"

#include <cstdlib>
#include <optional>

#include "platform/driver.h"

namespace platform {

namespace {

// The generator is splitmix64: small, fast, and good enough for colours and
// sways; a fixed seed until Randomize runs, as a program's start has.
constexpr uint64_t kUnseeded = 0x5EE5A77B0u;

struct ProgramState {
  uint64_t random = kUnseeded;
  bool title_set = false;
  std::string title;
  bool telling_screen_change = false;  // inside ScreenChanged's handlers
  bool screen_changed_again = false;   // another change came meanwhile
};

ProgramState& State() {
  static ProgramState state;
  return state;
}

uint64_t NextRandom() {
  uint64_t z = (State().random += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

bool IsSeparator(char c) { return c == '/' || c == PathSeparator(); }

}  // namespace

float ScreenWidth() {
  Driver& driver = ActiveDriver();
  return static_cast<float>(driver.ScreenWidthPixels()) * driver.TwipsPerPixelX();
}

float ScreenHeight() {
  Driver& driver = ActiveDriver();
  return static_cast<float>(driver.ScreenHeightPixels()) * driver.TwipsPerPixelY();
}

float TwipsPerPixelX() { return ActiveDriver().TwipsPerPixelX(); }
float TwipsPerPixelY() { return ActiveDriver().TwipsPerPixelY(); }
int32_t WorkAreaHeightPixels() { return ActiveDriver().WorkAreaHeightPixels(); }

bool GetCursorPos(POINT* p) {
  if (!p) return false;
  return ActiveDriver().CursorPos(p);
}

void DoEvents() { ActiveDriver().DoEvents(); }
void Sleep(uint32_t ms) { ActiveDriver().Sleep(ms); }

void DragWindow(HWND window) {
  if (Window* w = shared::WindowFromHandle(window)) ActiveDriver().DragWindow(*w);
}

void MsgBox(std::string_view text, std::string_view title) { ActiveDriver().MsgBox(Shown(text), Shown(title)); }

void End() {
  ActiveDriver().End();
  std::abort();  // a backend's End never returns
}

// Forms() lives with the registry of loaded forms, in forms.cpp.

const std::string& AppTitle() {
  ProgramState& state = State();
  if (!state.title_set) state.title = AppExeName();
  return state.title;
}

void SetAppTitle(std::string title) {
  State().title = std::move(title);
  State().title_set = true;
}

std::string AppPath() {
  std::string path = ActiveDriver().ExecutablePath();
  size_t end = path.size();
  while (end > 0 && !IsSeparator(path[end - 1])) --end;  // drop the file name
  if (end == 0) return ".";
  // Keep the separator of a root folder ("/", "C:\"), drop any other.
  size_t folder = end - 1;
  while (folder > 0 && IsSeparator(path[folder - 1])) --folder;
  if (folder == 0 || path[folder - 1] == ':') return path.substr(0, folder + 1);
  return path.substr(0, folder);
}

std::string AppExeName() {
  std::string path = ActiveDriver().ExecutablePath();
  size_t start = path.size();
  while (start > 0 && !IsSeparator(path[start - 1])) --start;
  std::string name = path.substr(start);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

char PathSeparator() {
#ifdef _WIN32
  return '\\';
#else
  return '/';
#endif
}

void Randomize() {
  State().random = ActiveDriver().RandomSeed();
}

float Rnd() {
  if (std::optional<float> scripted = ActiveDriver().ScriptedRandom()) return *scripted;
  // The top 24 bits make a float exactly, so the fraction is never 1.
  return static_cast<float>(NextRandom() >> 40) * (1.0f / 16777216.0f);
}

namespace shared {

void ResetSystem() { State() = ProgramState(); }

void ScreenChanged() {
  ProgramState& state = State();
  // A handler that pumps events may see the next change come in: it is
  // told once this round is over, never nested in it.
  if (state.telling_screen_change) {
    state.screen_changed_again = true;
    return;
  }
  struct Telling {
    ProgramState& state;
    ~Telling() { state.telling_screen_change = false; }
  } telling{state};
  state.telling_screen_change = true;
  do {
    state.screen_changed_again = false;
    // The forms loaded now; a handler may unload any of them.
    for (Form* form : Forms())
      for (Control* c : form->DesignedControls())
        if (auto* info = dynamic_cast<SysInfo*>(c); info && form->Loaded()) info->DisplayChanged();
  } while (state.screen_changed_again);
}

}  // namespace shared

}  // namespace platform
