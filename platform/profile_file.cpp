#include "platform/profile_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>

namespace platform::profile {

namespace {

// Chains of symbolic links longer than this are taken as loops.
constexpr int kMaxLinkHops = 40;

// A folder to open or stat: "." for a bare name.
std::string FolderOf(const std::string& path) {
  std::string folder = FolderPart(path);
  return folder.empty() ? "." : folder;
}

// ---- Links --------------------------------------------------------------------

// Whether the link at `link` (its lstat in `info`) may be followed.
bool TrustedLink(const std::string& link, const struct stat& info) {
  if (info.st_uid == ::geteuid() || info.st_uid == 0) return true;
  struct stat folder {};
  if (::stat(FolderOf(link).c_str(), &folder) != 0) return false;
  return !((folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH));
}

// ---- Writing ---------------------------------------------------------------

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written == 0) errno = ENOSPC;
    if (written <= 0) return false;
    bytes.remove_prefix(size_t(written));
  }
  return true;
}

// Temporary files are named ".<profile>.<number>.tmp", beside the profile.
std::string TemporaryName(const std::string& target, std::random_device& entropy) {
  return FolderPart(target) + "." + NamePart(target) + "." + std::to_string(entropy()) + ".tmp";
}

bool IsTemporaryOf(std::string_view name, std::string_view profile) {
  if (!name.starts_with('.') || !name.ends_with(".tmp")) return false;
  name.remove_prefix(1);
  name.remove_suffix(4);
  if (!name.starts_with(profile) || name.size() < profile.size() + 2 || name[profile.size()] != '.')
    return false;
  std::string_view number = name.substr(profile.size() + 1);
  return number.find_first_not_of("0123456789") == std::string_view::npos;
}

// Creates a file of a fresh name beside `target`, like mkstemp, but with mode
// 0644 so that the kernel applies the umask to a new profile.
int CreateTemporary(const std::string& target, std::string& temporary) {
  std::random_device entropy;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = TemporaryName(target, entropy);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Gives an unnamed file a fresh name beside `target`.
bool LinkUnnamed(int fd, const std::string& target, std::string& temporary) {
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  std::random_device entropy;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = TemporaryName(target, entropy);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) break;
  }
  temporary.clear();
  return false;
}

// The new file's owner, mode and bytes, made durable.
bool Fill(int fd, std::string_view bytes, const FileContents& old) {
  if (old.state == FileState::read) {
    // Keep the owner where we may; where we may not, the file becomes ours,
    // which is no reason to refuse the write. The permission bits come after,
    // since a change of owner may clear some of them.
    bool foreign = old.owner != ::geteuid() || old.group != ::getegid();
    if (foreign && ::fchown(fd, old.owner, old.group) != 0) {
      // left as our own file
    }
    if (::fchmod(fd, old.mode) != 0) return false;
  }
  return WriteAll(fd, bytes) && ::fsync(fd) == 0;
}

// Writes the new file under a temporary name beside `target`. Where the file
// system has unnamed files, the name comes only once the bytes are durable,
// so a process killed while it writes (or a full disk) leaves nothing
// behind; a name is given in one call, just before the rename. A process
// killed between the two leaves the named file, which the next turn at the
// profile removes (ProfileLock). False, errno set and nothing left, when the
// file could not be written.
bool WriteTemporary(const std::string& target, std::string_view bytes, const FileContents& old,
                    std::string& temporary) {
  int fd = ::open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (fd >= 0) {
    bool filled = Fill(fd, bytes, old);
    int error = errno;
    bool named = filled && LinkUnnamed(fd, target, temporary);
    if (!named && filled) error = errno;
    ::close(fd);  // after fsync it has nothing left to report
    errno = error;
    if (named || !filled) return named;
    // Naming it needs /proc, which may be missing: the plain way then.
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    return false;  // the folder refuses new files
  }
  fd = CreateTemporary(target, temporary);
  if (fd < 0) return false;
  bool ok = Fill(fd, bytes, old);
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) ::unlink(temporary.c_str());
  errno = error;
  return ok;
}

}  // namespace

std::string FolderPart(const std::string& path) {
  size_t slash = path.rfind('/');
  return (slash == std::string::npos) ? std::string() : path.substr(0, slash + 1);
}

std::string NamePart(const std::string& path) {
  size_t slash = path.rfind('/');
  return (slash == std::string::npos) ? path : path.substr(slash + 1);
}

std::string ErrorText(int error) { return std::error_code(error, std::generic_category()).message(); }

std::optional<std::string> ResolveLinks(std::string path, std::string& why) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) return path;
      why = ErrorText(errno);
      return std::nullopt;
    }
    if (!S_ISLNK(info.st_mode)) return path;
    if (!TrustedLink(path, info)) {
      why = "A link that another user left in a shared folder";
      return std::nullopt;
    }
    std::string target(size_t(info.st_size) + 1, '\0');
    ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0 || size_t(length) >= target.size()) {  // changed under us
      why = ErrorText(length < 0 ? errno : EAGAIN);
      return std::nullopt;
    }
    target.resize(size_t(length));
    if (!target.starts_with('/')) target = FolderPart(path) + target;
    path = std::move(target);
  }
  why = ErrorText(ELOOP);
  return std::nullopt;
}

FileContents ReadFile(const std::string& path) {
  FileContents file;
  // O_NONBLOCK so that a FIFO at the path cannot hang the caller; it is
  // refused below as not a regular file.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) {
    file.state = (errno == ENOENT) ? FileState::missing : FileState::unusable;
    file.why = ErrorText(errno);
    return file;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxFileSize) {
    file.why = !S_ISREG(info.st_mode) ? (S_ISDIR(info.st_mode) ? "Is a folder" : "Not a regular file")
                                      : "Larger than 16 MiB";
    ::close(fd);
    return file;
  }
  file.mode = info.st_mode & 07777;
  file.owner = info.st_uid;
  file.group = info.st_gid;
  // Read to the end rather than trusting st_size: the file may grow meanwhile,
  // but never past the limit.
  file.bytes.reserve(size_t(info.st_size));
  char chunk[65536];
  for (;;) {
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      file.why = ErrorText(errno);
      ::close(fd);
      file.bytes.clear();
      return file;
    }
    if (got == 0) break;
    file.bytes.append(chunk, size_t(got));
    if (file.bytes.size() > size_t(kMaxFileSize)) {
      file.why = "Larger than 16 MiB";
      ::close(fd);
      file.bytes.clear();
      return file;
    }
  }
  ::close(fd);
  file.state = FileState::read;
  return file;
}

bool Writable(const std::string& path, const FileContents& file, std::string& why) {
  if ((file.mode & 0222) == 0) {
    why = "Read-only file";
    return false;
  }
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    why = errno == EACCES ? "Read-only file" : ErrorText(errno);
    return false;
  }
  return true;
}

bool ReplaceFile(const std::string& target, std::string_view bytes, const FileContents& old,
                 std::string& why) {
  std::string temporary;
  if (!WriteTemporary(target, bytes, old, temporary)) {
    why = ErrorText(errno);
    return false;
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    why = ErrorText(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  // Make the rename itself durable; the new file is in place either way.
  int folder_fd = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
  return true;
}

void RemoveLeftTemporaries(const std::string& target) {
  DIR* folder = ::opendir(FolderOf(target).c_str());
  if (folder == nullptr) return;
  const std::string profile = NamePart(target);
  while (const dirent* entry = ::readdir(folder)) {
    if (IsTemporaryOf(entry->d_name, profile)) ::unlinkat(::dirfd(folder), entry->d_name, 0);
  }
  ::closedir(folder);
}

}  // namespace platform::profile
