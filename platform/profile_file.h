// The profile's file: the links to it followed, read whole, and replaced in
// one step by a new file that keeps the old one's owner and mode. Paths use
// "/"; the texts of failures are in words for the user.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform::profile {

// The folder of a path ending in "/", "" for a bare name; and its last part.
std::string FolderPart(const std::string& path);
std::string NamePart(const std::string& path);

// The system's words for an errno value.
std::string ErrorText(int error);

// The file that `path` names: symbolic links followed to the file they name
// (which may not exist yet), so that a write replaces that file and the link
// stays a link. Not a link that a user other than the caller and root left
// in a folder that everyone may write to and that is sticky (/tmp), where
// anyone can plant one to another's file; nothing then, nor for a loop,
// and `why` says why.
std::optional<std::string> ResolveLinks(std::string path, std::string& why);

enum class FileState { read, missing, unusable };

struct FileContents {
  FileState state = FileState::unusable;
  std::string bytes;
  std::string why;  // when unusable
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
};

// Reads the regular file at `path`, which names no link, whole: 16 MiB at
// most, since a profile holds a handful of entries and anything larger is
// not one of ours. A FIFO does not block the caller; it is refused.
FileContents ReadFile(const std::string& path);
constexpr off_t kMaxFileSize = 16 * 1024 * 1024;

// Whether the caller may change the file it read: a file without any write
// permission is read-only for root too, as it is on Windows.
bool Writable(const std::string& path, const FileContents& file, std::string& why);

// Puts `bytes` in place of `target` (as read into `old`) in one step:
// readers see the old file or the new one, never a part of either. The new
// file keeps the old one's mode, and its owner and group where the caller
// may give them. False, with `why`, when it could not; the old file stays.
bool ReplaceFile(const std::string& target, std::string_view bytes, const FileContents& old,
                 std::string& why);

// Removes the temporary files that saves of `target` killed before their
// rename left beside it. Only while no save of it can run: under its turn.
void RemoveLeftTemporaries(const std::string& target);

}  // namespace platform::profile
