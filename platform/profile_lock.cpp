// Turns at a profile on Linux.
//
// The lock file ".<profile>.lock" lies beside the profile. A copy opens it
// (making it when missing), waits for an exclusive flock on it, and then
// checks that the path still names the file it locked: the holder before it
// may have removed that file, and a lock on a removed file keeps out no one
// who opens the path afresh. The holder removes the lock file before it
// lets go, so no lock file outlives a turn, unless its holder was killed.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "platform/profile.h"
#include "platform/profile_file.h"

namespace platform {

namespace {

using namespace profile;

std::string LockFileOf(const std::string& target) { return FolderPart(target) + "." + NamePart(target) + ".lock"; }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Opens a lock file, making it when missing. Another user's lock file can
// still be locked through a descriptor for reading; where that fails too
// (most often: there is none, and the folder may not be written), the
// refusal to make or write it is the cause.
int OpenLockFile(const std::string& name) {
  const int flags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
  int fd = ::open(name.c_str(), O_RDWR | O_CREAT | flags, 0644);
  if (fd < 0 && errno == EACCES) {
    fd = ::open(name.c_str(), O_RDONLY | flags);
    if (fd < 0) errno = EACCES;
  }
  return fd;
}

// Waits for the flock until `deadline`, looking again every few milliseconds.
bool WaitForFlock(int fd, std::chrono::steady_clock::time_point deadline) {
  for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, std::chrono::milliseconds(8))) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(pause);
  }
}

}  // namespace

// Each file is taken in the order given, so copies that ask for the same
// files in the same order never wait on each other in a circle; the patience
// ends any wait a stranger's order could make circular. Each file gets the
// whole patience: a copy that waited out a frozen holder at one file still
// waits its turn at the next, behind copies that came there sooner.
ProfileLock::ProfileLock(const std::vector<std::string>& paths, std::chrono::milliseconds patience) {
  std::vector<struct stat> locked;  // the lock files held, each once
  turns_.resize(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    Turn& turn = turns_[i];
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::optional<std::string> target = ResolveLinks(paths[i], turn.why);
    if (!target) continue;
    turn.name = LockFileOf(*target);
    for (;;) {
      int fd = OpenLockFile(turn.name);
      struct stat mine {};
      const bool opened = fd >= 0 && ::fstat(fd, &mine) == 0;
      if (opened ? !S_ISREG(mine.st_mode) : errno == EISDIR) {
        turn.why = "Its lock file is not a regular file";
      } else if (!opened) {
        turn.why = ErrorText(errno);
      } else if (std::any_of(locked.begin(), locked.end(),
                             [&](const struct stat& other) { return SameFile(other, mine); })) {
        turn.held = true;  // the same file as an earlier path's
      } else if (!WaitForFlock(fd, deadline)) {
        turn.why = errno == EWOULDBLOCK ? "Another copy of the game kept it busy" : ErrorText(errno);
      } else {
        struct stat there {};
        if (::stat(turn.name.c_str(), &there) != 0 || !SameFile(there, mine)) {
          ::close(fd);  // removed by the holder before us: the lock file there now counts
          continue;
        }
        turn.handle = fd;
        turn.held = true;
        turn.why.clear();
        locked.push_back(mine);
        RemoveLeftTemporaries(*target);
        break;
      }
      if (fd >= 0) ::close(fd);
      break;
    }
  }
}

void ProfileLock::Release() {
  for (Turn& turn : turns_) {
    if (turn.handle < 0) continue;
    int fd = int(turn.handle);
    struct stat mine {}, there {};
    if (::fstat(fd, &mine) == 0 && ::stat(turn.name.c_str(), &there) == 0 && SameFile(mine, there))
      ::unlink(turn.name.c_str());
    ::close(fd);  // lets the next copy in
  }
  turns_.clear();
}

}  // namespace platform
