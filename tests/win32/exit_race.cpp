// Copies of the game exiting at the same moment, on Windows: each a copy of
// exit_copy.exe with a stack of its own, all reading the record at their
// start and running the exit command together. Whichever order their saves
// take, the record left must be the best of the stacks and the record before.
//   exit_race <exit_copy.exe> <folder> [<folder spelled another way>]
// The folder must exist; the copies run from it. The layouts: the record
// beside the executable; the same with every other copy started through
// the second spelling of the folder (another drive letter), when given, so
// that two paths name one record file; and (a folder in the file's place
// there) in %APPDATA%, which the copies get as <folder>\appdata. Prints one
// line per layout and number of copies, "race, <layout>, <n> copies: <t>
// trials, <l> lost the best stack"; exits 1 when a trial lost it or a copy
// failed.
#include "platform/win32/windows_api.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int RecordIn(const std::string& path) {
  std::string bytes = Read(path);
  size_t at = bytes.find("MaxPlayer=");
  return at == std::string::npos ? -1 : std::atoi(bytes.c_str() + at + 10);
}

void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Profile(int record) { return "[SAVEDATA]\r\nMaxPlayer=" + std::to_string(record) + "\r\n"; }

// One trial: the copies started, all ready, then let go at once. False when
// a copy failed.
bool Trial(const std::vector<std::string>& programs, const std::vector<int>& stacks, int trial) {
  std::string suffix = std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(trial);
  std::string go_name = "Local\\seesaw-race-go-" + suffix, ready_name = "Local\\seesaw-race-ready-" + suffix;
  ::HANDLE go = ::CreateEventA(nullptr, TRUE, FALSE, go_name.c_str());
  ::HANDLE ready = ::CreateSemaphoreA(nullptr, 0, static_cast<LONG>(stacks.size()), ready_name.c_str());
  std::vector<::HANDLE> copies;
  bool ok = true;
  for (size_t copy = 0; copy < stacks.size(); ++copy) {
    const std::string& program = programs[copy % programs.size()];
    const int stack = stacks[copy];
    std::string command = "\"" + program + "\" " + std::to_string(stack) + " " + go_name + " " + ready_name;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
      std::printf("cannot start %s: error %lu\n", program.c_str(), ::GetLastError());
      ok = false;
      break;
    }
    ::CloseHandle(process.hThread);
    copies.push_back(process.hProcess);
  }
  for (size_t i = 0; ok && i < copies.size(); ++i) {
    if (::WaitForSingleObject(ready, 120000) != WAIT_OBJECT_0) {
      std::printf("a copy did not get ready\n");
      ok = false;
    }
  }
  ::SetEvent(go);
  for (::HANDLE copy : copies) {
    DWORD status = 1;
    if (::WaitForSingleObject(copy, 60000) != WAIT_OBJECT_0) {
      std::printf("a copy did not end\n");
      ::TerminateProcess(copy, 3);
      ok = false;
    } else if (!::GetExitCodeProcess(copy, &status) || status != 0) {
      std::printf("a copy ended with status %lu\n", status);
      ok = false;
    }
    ::CloseHandle(copy);
  }
  ::CloseHandle(go);
  ::CloseHandle(ready);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: exit_race <exit_copy.exe> <folder> [<folder spelled another way>]\n");
    return 2;
  }
  const std::string folder = argv[2];
  const std::string program = folder + "\\exit_copy.exe";
  const std::string beside = folder + "\\exit_copy.ini", appdata = folder + "\\appdata";
  const std::string in_appdata = appdata + "\\exit_copy.ini";
  if (!::CopyFileA(argv[1], program.c_str(), FALSE) || !(::CreateDirectoryA(appdata.c_str(), nullptr) ||
                                                          ::GetLastError() == ERROR_ALREADY_EXISTS)) {
    std::printf("cannot lay out %s\n", folder.c_str());
    return 2;
  }
  ::SetEnvironmentVariableA("APPDATA", appdata.c_str());  // the copies inherit it
  std::printf("exit race\n");
  std::mt19937 random(20261220);
  bool failed = false;
  struct Layout {
    const char* what;
    bool in_appdata;
    bool two_spellings;
  };
  std::vector<Layout> layouts = {{"one folder", false, false}};
  const std::string second = argc > 3 ? std::string(argv[3]) : std::string();
  if (!second.empty()) layouts.push_back({"one folder by two spellings", false, true});
  layouts.push_back({"a folder in the file's place, to %APPDATA%", true, false});
  for (Layout layout : layouts) {
    std::vector<std::string> programs = {program};
    if (layout.two_spellings)
      programs.push_back(second + (second.ends_with('\\') ? "" : "\\") + "exit_copy.exe");
    if (layout.in_appdata && !(::DeleteFileA(beside.c_str()) && ::CreateDirectoryA(beside.c_str(), nullptr))) {
      std::printf("cannot make a folder of %s\n", beside.c_str());
      return 2;
    }
    struct Race {
      int copies, trials;
    };
    for (Race race : {Race{2, 20}, Race{3, 15}, Race{10, 8}}) {
      int lost = 0;
      for (int trial = 0; trial < race.trials; ++trial) {
        const int record = static_cast<int>(random() % 40);
        const std::string stored_in = layout.in_appdata ? in_appdata : beside;
        Put(stored_in, Profile(record));
        std::vector<int> stacks;
        int best = record;
        for (int copy = 0; copy < race.copies; ++copy) {
          stacks.push_back(1 + static_cast<int>(random() % 100));
          best = std::max(best, stacks.back());
        }
        if (!Trial(programs, stacks, trial)) failed = true;
        if (RecordIn(stored_in) < best) ++lost;
      }
      std::printf("race, %s, %d copies: %d trials, %d lost the best stack\n", layout.what, race.copies,
                  race.trials, lost);
      failed |= lost > 0;
    }
  }
  return failed ? 1 : 0;
}
