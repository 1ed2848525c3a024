// The profile store when the system fails it where real files rarely do: a
// file system without unnamed temporary files whose close() reports a
// failed write (NFS reports errors there), a read that fails (a bad disk),
// a rename refused (a profile that is a mount point), and a lock that the
// system refuses outright (ENOLCK, from NFS without its lock service). This
// program stands in front of the C library's open, close, read, rename and
// flock and fails them on demand; the failures go to the store's own calls
// alone.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/profile.h"
#include "tests/support/temp_dir.h"

namespace {

// What fails, and the descriptor of the temporary file whose close fails.
int no_unnamed_files = 0;  // the error that an open for an unnamed file gets
bool close_fails = false;
bool flock_refused = false;
int temporary_fd = -1;
int read_fails = 0;    // the error that a read of a profile (".ini") gets
int rename_fails = 0;  // the error that a rename gets
int profile_fd = -1;

template <typename Call>
Call Next(const char* name) {
  return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  static auto next = Next<int (*)(const char*, int, ...)>("open");
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (no_unnamed_files != 0 && (flags & O_TMPFILE) == O_TMPFILE) {
    errno = no_unnamed_files;
    return -1;
  }
  int fd = next(path, flags, mode);
  if (fd >= 0 && std::string_view(path).ends_with(".tmp")) temporary_fd = fd;
  if (fd >= 0 && std::string_view(path).ends_with(".ini")) profile_fd = fd;
  return fd;
}

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  static auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
  if (read_fails != 0 && fd == profile_fd) {
    errno = read_fails;
    return -1;
  }
  return next(fd, buffer, size);
}

extern "C" int rename(const char* from, const char* to) {
  static auto next = Next<int (*)(const char*, const char*)>("rename");
  if (rename_fails != 0) {
    errno = rename_fails;
    return -1;
  }
  return next(from, to);
}

extern "C" int close(int fd) {
  static auto next = Next<int (*)(int)>("close");
  int result = next(fd);
  if (close_fails && fd == temporary_fd && result == 0) {
    errno = EIO;  // the file was closed, its last write lost
    return -1;
  }
  return result;
}

extern "C" int flock(int fd, int operation) {
  static auto next = Next<int (*)(int, int)>("flock");
  if (flock_refused) {
    errno = ENOLCK;
    return -1;
  }
  return next(fd, operation);
}

namespace {

std::vector<std::string> Listing(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(dir.Path()))
    names.push_back(item.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Faults : ::testing::Test {
  void TearDown() override {
    no_unnamed_files = read_fails = rename_fails = 0;
    close_fails = flock_refused = false;
  }
  TempDir dir;
};

// Without unnamed files the new file is written under a name of its own; a
// close that reports the write lost is a failed write, which leaves the old
// file and no temporary.
TEST_F(Faults, AFailedCloseOfTheNamedTemporaryIsAFailedWrite) {
  const std::string path = dir.File("game.ini");
  dir.Write("game.ini", "[S]\nk=1\n");
  no_unnamed_files = EOPNOTSUPP;
  ASSERT_TRUE(platform::WritePrivateProfileStringA("S", "k", "2", path)) << "the plain way works";
  ASSERT_NE(temporary_fd, -1) << "no temporary file was named";
  EXPECT_EQ(dir.Read("game.ini"), "[S]\nk=2\n");
  close_fails = true;
  std::string why;
  EXPECT_FALSE(platform::WritePrivateProfileStringA("S", "k", "3", path, &why));
  EXPECT_EQ(why, "Input/output error");
  EXPECT_EQ(dir.Read("game.ini"), "[S]\nk=2\n");
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"game.ini"});
}

// A file system without unnamed files says so in one of three ways (older
// kernels take the flag for a folder's); the write then names its file at
// once. Any other refusal is the folder's, and the write fails.
TEST_F(Faults, WithoutUnnamedFilesTheTemporaryIsNamedAtOnce) {
  const std::string path = dir.File("game.ini");
  struct Case {
    int error;
    bool written;
  };
  for (Case c : {Case{EOPNOTSUPP, true}, Case{EISDIR, true}, Case{EINVAL, true}, Case{EACCES, false},
                 Case{EROFS, false}}) {
    SCOPED_TRACE(std::strerror(c.error));
    dir.Write("game.ini", "[S]\nk=1\n");
    no_unnamed_files = c.error;
    temporary_fd = -1;
    std::string why;
    EXPECT_EQ(platform::WritePrivateProfileStringA("S", "k", "2", path, &why), c.written) << why;
    EXPECT_EQ(dir.Read("game.ini"), c.written ? "[S]\nk=2\n" : "[S]\nk=1\n");
    EXPECT_EQ(temporary_fd != -1, c.written) << "the named temporary";
    if (!c.written) {
      EXPECT_EQ(why, std::strerror(c.error));
    }
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"game.ini"});
  }
}

// A profile that cannot be read gives the default and takes no write, which
// would lose what could not be read; one that cannot be renamed over keeps
// its old bytes, and the new file goes.
TEST_F(Faults, AFailedReadOrRenameChangesNothingAndSaysWhy) {
  const std::string path = dir.File("game.ini");
  dir.Write("game.ini", "[S]\nk=1\n");
  read_fails = EIO;
  char value[8];
  EXPECT_EQ(platform::GetPrivateProfileStringA("S", "k", "?", value, sizeof value, path), 1u);
  EXPECT_STREQ(value, "?");
  std::string why;
  EXPECT_FALSE(platform::WritePrivateProfileStringA("S", "k", "2", path, &why));
  EXPECT_EQ(why, "Input/output error");
  read_fails = 0;
  rename_fails = EBUSY;
  EXPECT_FALSE(platform::WritePrivateProfileStringA("S", "k", "3", path, &why));
  EXPECT_EQ(why, "Device or resource busy");
  EXPECT_EQ(dir.Read("game.ini"), "[S]\nk=1\n");
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"game.ini"});
}

// A lock the system refuses is no turn, and says why; it is not a busy one
// either, so no patience is spent on it.
TEST_F(Faults, ALockTheSystemRefusesIsNoTurn) {
  const std::string path = dir.File("game.ini");
  flock_refused = true;
  const auto started = std::chrono::steady_clock::now();
  platform::ProfileLock lock({path}, std::chrono::milliseconds(2000));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
  EXPECT_FALSE(lock.Holds(0));
  EXPECT_EQ(lock.Why(0), "No locks available");
}

}  // namespace
