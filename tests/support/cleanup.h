// Nothing a test starts outlives it, however it ends: a timeout's SIGKILL
// runs no destructor, so what a test leaves is taken care of from outside.
//  - Temporary folders are named to a watcher, a process of its own outside
//    the test's process group, which removes those still there once the
//    test has ended (its end of a socket closes then).
//  - A forked child asks the kernel to end it when the test ends.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace cleanup {

// Removes a folder and everything in it, also where the test made folders
// in it read-only (which keeps their entries from being removed).
inline void RemoveFolder(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (fs::is_directory(fs::symlink_status(path, error))) {
    ::chmod(path.c_str(), 0700);
    std::vector<std::string> inside;
    for (const auto& item : fs::directory_iterator(path, error)) inside.push_back(item.path().string());
    for (const std::string& item : inside) RemoveFolder(item);
  }
  fs::remove(path, error);
}

namespace internal {

// The watcher: reads "+folder" and "-folder" lines until the test's end of
// the socket closes, then removes the folders named and not taken back.
[[noreturn]] inline void Watch(int from) {
  std::set<std::string> folders;
  std::string pending;
  char chunk[4096];
  for (ssize_t got; (got = ::read(from, chunk, sizeof chunk)) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    pending.append(chunk, size_t(got));
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      if (pending[0] == '+') folders.insert(pending.substr(1, end - 1));
      if (pending[0] == '-') folders.erase(pending.substr(1, end - 1));
    }
  }
  for (const std::string& folder : folders) RemoveFolder(folder);
  ::_exit(0);
}

// The socket to the watcher, started on first use (a test's first folder,
// before the test starts any thread of its own: the watcher is forked from
// it); -1 where none could be. A socket rather than a pipe, so that a
// watcher gone costs a test no SIGPIPE.
inline int Watcher() {
  static const int to_watcher = [] {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return -1;
    pid_t child = ::fork();
    if (child == 0) {
      if (::fork() != 0) ::_exit(0);  // the watcher is not the test's child
      ::setsid();
      // Its end above the standard descriptors (with standard input closed
      // the socket may have taken 0), which go to /dev/null: it holds no
      // output of the test's open.
      int from = ::fcntl(fds[0], F_DUPFD, 10);
      int null = ::open("/dev/null", O_RDWR);
      for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
      ::dup2(from, 3);
      ::close_range(4, ~0u, 0);
      Watch(3);
    }
    ::close(fds[0]);
    if (child < 0) {
      ::close(fds[1]);
      return -1;
    }
    ::waitpid(child, nullptr, 0);
    return fds[1];
  }();
  return to_watcher;
}

inline void Tell(char what, const std::string& folder) {
  std::string line = what + folder + "\n";
  if (Watcher() >= 0 && ::send(Watcher(), line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size())) {
    // a watcher gone leaves only what a killed test leaves
  }
}

}  // namespace internal

// The folder is removed when the test ends, unless Forget takes it back.
inline void Watch(const std::string& folder) { internal::Tell('+', folder); }
inline void Forget(const std::string& folder) { internal::Tell('-', folder); }

// In a child just forked from `parent` (after any change of its user,
// which clears the setting): the child is killed when the parent ends.
// Async-signal-safe. False when the parent has ended already.
inline bool EndWithParent(pid_t parent) {
  return ::prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && ::getppid() == parent;
}

}  // namespace cleanup
