// Sets the primary monitor's resolution, as a display settings dialog does:
//   set_resolution.exe <width> <height>
// Under Wine the X server's screen follows, and every program is told with
// WM_DISPLAYCHANGE; a change made on the X server itself tells them nothing.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: set_resolution <width> <height>\n");
    return 2;
  }
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  mode.dmPelsWidth = static_cast<DWORD>(std::atoi(argv[1]));
  mode.dmPelsHeight = static_cast<DWORD>(std::atoi(argv[2]));
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  LONG result = ::ChangeDisplaySettingsExW(nullptr, &mode, nullptr, 0, nullptr);
  if (result != DISP_CHANGE_SUCCESSFUL) {
    std::fprintf(stderr, "ChangeDisplaySettingsEx: %ld\n", result);
    return 1;
  }
  return 0;
}
