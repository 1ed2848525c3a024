// Starts the game on the simulated desktop with its executable in a given
// folder, lets a stack of N stand, and ends it with the exit command from the
// seesaw's pop-up menu: the program's real path to saving its record, in a
// process of its own that a test may kill at any moment.
//   seesaw-exit-helper <folder> <stack> [ready fd [go fd]]
// Prints "record <n>" with the record read at start-up, and "message <text>"
// for each message box, its line breaks shown as " / ". With a ready fd it writes one byte to it just before
// choosing the exit command, so a test can aim its kill at the save; with a
// go fd it then waits until that fd can be read (a byte or its end), so that
// a test can let several copies exit at the same moment. Exits 0 when the
// program ended, 1 when it did not, 2 on bad arguments.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/Form1.h"
#include "game/GameState.h"
#include "game/frmMenu.h"
#include "platform/sim/desktop.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <folder> <stack> [ready fd [go fd]]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const int stack = std::atoi(argv[2]);
  const int ready_fd = argc > 3 ? std::atoi(argv[3]) : -1;
  const int go_fd = argc > 4 ? std::atoi(argv[4]) : -1;
  if (stack < 0 || stack > kPerformersUpper + 1) return 2;

  platform::sim::Desktop desk({.app_path = folder});
  desk.on_message = [](std::string text, const std::string&) {
    for (size_t at; (at = text.find('\n')) != std::string::npos;) text.replace(at, 1, " / ");
    std::printf("message %s\n", text.c_str());
    std::fflush(stdout);
  };
  if (!desk.Start(Form1)) return 1;
  std::printf("record %d\n", MaxPlayerCount);
  std::fflush(stdout);

  Form1.TopIndex = stack - 1;
  if (!desk.RunFor(30)) return 1;  // one tick: PlayerCount follows the stack

  desk.on_popup = [](platform::MenuItem&) { return &frmMenu.mend; };
  const platform::Rect seesaw = desk.ScreenRect(Form1);
  desk.Click(seesaw.left + 45, seesaw.top + 10, platform::vbRightButton);
  if (ready_fd >= 0) {
    char ready = 'r';
    if (::write(ready_fd, &ready, 1) != 1) return 2;
  }
  if (go_fd >= 0) {
    pollfd go{go_fd, POLLIN, 0};
    while (::poll(&go, 1, -1) < 0) {
    }
  }
  desk.RunFor(1000);
  return desk.Ended() ? 0 : 1;
}
