// One copy of the game on the Windows backend that ends through the exit
// command the moment it is told to, its record file beside this executable,
// as the game's is. exit_race.cpp starts many at once.
//   exit_copy <stack> <go event> <ready semaphore>
// Reads the record as the start-up does, releases the semaphore once, waits
// for the event, and runs the exit command with a stack of <stack>, which
// ends the process with status 0. Status 1: the exit command came back;
// 2: bad arguments or a missing event.
#include "platform/win32/windows_api.h"

#include <cstdlib>

#include "game/GameState.h"
#include "game/frmMenu.h"

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  ::HANDLE go = ::OpenEventA(SYNCHRONIZE, FALSE, argv[2]);
  ::HANDLE ready = ::OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, argv[3]);
  if (go == nullptr || ready == nullptr) return 2;
  frmMenu.LoadBestRecord();
  ::ReleaseSemaphore(ready, 1, nullptr);
  if (::WaitForSingleObject(go, 60000) != WAIT_OBJECT_0) return 2;
  PlayerCount = std::atoi(argv[1]);
  frmMenu.mend.Click();  // as the pop-up menu runs the item chosen
  return 1;
}
