// The profile store on a standard INI file.
//
// The file is read whole and seen as lines, each ending at "\n" (a "\r" just
// before it belongs to the line end). A line whose first non-blank character
// is "[" and that holds a "]" opens a section named by the text between them;
// ";" starts a comment; any other line holding "=" is an entry. A "[" line
// without its "]" is damaged: it opens nothing and the section goes on.
// Only the first of two sections or keys with the same name counts.
//
// A write changes one line (or inserts one or two) and copies every other byte
// as it stood, so odd files (binary bytes, NULs, a byte order mark, mixed line
// ends, no final newline) come out of a write as they went in.
#include "platform/profile.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <random>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// A profile holds a handful of entries; anything this large is not one of
// ours, and reading it whole could exhaust memory.
constexpr off_t kMaxFileSize = 16 * 1024 * 1024;

// Chains of symbolic links longer than this are taken as loops.
constexpr int kMaxLinkHops = 40;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// ---- Reading the file -------------------------------------------------------

enum class FileState { read, missing, unusable };

struct FileContents {
  FileState state = FileState::unusable;
  std::string bytes;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
};

FileContents read_file(const std::string& path) {
  FileContents file;
  // O_NONBLOCK so that a FIFO at the path cannot hang the caller; it is
  // refused below as not a regular file.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    file.state = (errno == ENOENT) ? FileState::missing : FileState::unusable;
    return file;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxFileSize) {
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
      ::close(fd);
      file.bytes.clear();
      return file;
    }
    if (got == 0) break;
    file.bytes.append(chunk, size_t(got));
    if (file.bytes.size() > size_t(kMaxFileSize)) {
      ::close(fd);
      file.bytes.clear();
      return file;
    }
  }
  ::close(fd);
  file.state = FileState::read;
  return file;
}

// ---- The lines of a profile -------------------------------------------------

enum class LineKind { other, section, entry };

struct Line {
  size_t begin = 0;        // first byte of the line (after a byte order mark)
  size_t content_end = 0;  // where the line end ("\n" or "\r\n") starts
  size_t end = 0;          // one past the line end
  LineKind kind = LineKind::other;
  std::string_view name;   // section or key name, blanks trimmed
  size_t value_begin = 0;  // entries: first non-blank byte after "="
};

Line classify(std::string_view text, size_t begin, size_t content_end, size_t end) {
  Line line;
  line.begin = begin;
  line.content_end = content_end;
  line.end = end;
  std::string_view content = text.substr(begin, content_end - begin);
  std::string_view stripped = trim_blanks(content);
  if (stripped.empty() || stripped.front() == ';') return line;
  if (stripped.front() == '[') {
    size_t close = stripped.find(']');
    if (close != std::string_view::npos) {
      line.kind = LineKind::section;
      line.name = trim_blanks(stripped.substr(1, close - 1));
    }
    return line;
  }
  size_t equals = content.find('=');
  if (equals == std::string_view::npos) return line;
  line.kind = LineKind::entry;
  line.name = trim_blanks(content.substr(0, equals));
  // A new value follows the "=" at once, as the Windows profile functions
  // write it; reading skips the blanks around it anyway.
  line.value_begin = begin + equals + 1;
  return line;
}

// The line that starts at `begin`.
Line line_at(std::string_view text, size_t begin) {
  size_t newline = text.find('\n', begin);
  if (newline == std::string_view::npos) return classify(text, begin, text.size(), text.size());
  size_t content_end = newline;
  if (content_end > begin && text[content_end - 1] == '\r') --content_end;
  return classify(text, begin, content_end, newline + 1);
}

// Where an entry is, or where it would go.
struct Location {
  std::optional<Line> section;  // the section's header
  std::optional<Line> entry;
  Line last_in_section;         // the section's last entry, else its header
};

// One pass over the lines, keeping none of them: a file of millions of short
// lines costs no more memory than its bytes.
Location locate(std::string_view text, std::string_view section, std::string_view key) {
  Location where;
  size_t begin = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  while (begin < text.size() && !where.entry) {
    Line line = line_at(text, begin);
    begin = line.end;
    if (line.kind == LineKind::section) {
      if (where.section) break;  // the first section of the name ends here
      if (same_name(line.name, section)) where.section = where.last_in_section = line;
    } else if (line.kind == LineKind::entry && where.section) {
      where.last_in_section = line;
      if (same_name(line.name, key)) where.entry = line;
    }
  }
  return where;
}

// The value as the reader returns it: blanks around it dropped, then one pair
// of matching quotes, as the Windows profile functions do. A NUL in the file
// ends the value, since the caller sees a C text.
std::string_view value_of(std::string_view text, const Line& line) {
  std::string_view value = trim_blanks(text.substr(line.value_begin, line.content_end - line.value_begin));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value.substr(0, value.find('\0'));
}

// ---- Copying into the caller's buffer --------------------------------------

bool is_continuation_byte(unsigned char c) { return (c & 0xC0) == 0x80; }

size_t utf8_sequence_length(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// The longest prefix of at most `limit` bytes that does not end inside a UTF-8
// multi-byte character. Bytes that are not UTF-8 are cut where they fall.
size_t fitting_length(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text.size();
  if (!is_continuation_byte(static_cast<unsigned char>(text[limit]))) return limit;
  for (size_t back = 1; back <= 3 && back <= limit; ++back) {
    size_t start = limit - back;
    auto byte = static_cast<unsigned char>(text[start]);
    if (is_continuation_byte(byte)) continue;
    return (start + utf8_sequence_length(byte) > limit) ? start : limit;
  }
  return limit;
}

uint32_t copy_out(std::string_view text, char* buffer, uint32_t size) {
  if (size == 0 || buffer == nullptr) return 0;
  size_t length = fitting_length(text, size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return uint32_t(length);
}

// ---- Writing ---------------------------------------------------------------

// The file a write should replace: a symbolic link is followed to the file it
// names (which may not exist yet), so the link itself stays a link.
std::optional<std::string> resolve_links(std::string path) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) return path;
      return std::nullopt;
    }
    if (!S_ISLNK(info.st_mode)) return path;
    std::string target(size_t(info.st_size) + 1, '\0');
    ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0 || size_t(length) >= target.size()) return std::nullopt;  // changed under us
    target.resize(size_t(length));
    if (!target.starts_with('/')) {
      size_t slash = path.rfind('/');
      if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    }
    path = std::move(target);
  }
  return std::nullopt;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(size_t(written));
  }
  return true;
}

// The folder of a path, "." for a bare name.
std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return (slash == std::string::npos) ? "." : path.substr(0, slash + 1);
}

// A fresh name beside `target` for its temporary file.
std::string temporary_name(const std::string& target, std::random_device& entropy) {
  size_t slash = target.rfind('/');
  std::string folder = (slash == std::string::npos) ? std::string() : target.substr(0, slash + 1);
  std::string base = (slash == std::string::npos) ? target : target.substr(slash + 1);
  return folder + "." + base + "." + std::to_string(entropy()) + ".tmp";
}

// Creates a file of a fresh name beside `target`, like mkstemp, but with mode
// 0644 so that the kernel applies the umask to a new profile.
int create_temporary(const std::string& target, std::string& temporary) {
  std::random_device entropy;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = temporary_name(target, entropy);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Gives an unnamed file a fresh name beside `target`.
bool link_unnamed(int fd, const std::string& target, std::string& temporary) {
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  std::random_device entropy;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = temporary_name(target, entropy);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) break;
  }
  temporary.clear();
  return false;
}

// The new file's owner, mode and bytes, made durable.
bool fill(int fd, std::string_view bytes, const FileContents& old) {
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
  return write_all(fd, bytes) && ::fsync(fd) == 0;
}

// Writes the new file under a temporary name beside `target`. Where the file
// system has unnamed files, the name comes only once the bytes are durable,
// so a process killed while it writes (or a full disk) leaves nothing
// behind; a name is given in one call, just before the rename. False, and
// nothing left, when the file could not be written.
bool write_temporary(const std::string& target, std::string_view bytes, const FileContents& old,
                     std::string& temporary) {
  int fd = ::open(folder_of(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (fd >= 0) {
    bool filled = fill(fd, bytes, old);
    bool named = filled && link_unnamed(fd, target, temporary);
    ::close(fd);  // after fsync it has nothing left to report
    if (named || !filled) return named;
    // Naming it needs /proc, which may be missing: the plain way then.
  }
  fd = create_temporary(target, temporary);
  if (fd < 0) return false;
  bool ok = fill(fd, bytes, old);
  ok = (::close(fd) == 0) && ok;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

// Puts `bytes` in place of `target` in one step: readers see the old file or
// the new one, never a part of either.
bool replace_file(const std::string& target, std::string_view bytes, const FileContents& old) {
  std::string temporary;
  if (!write_temporary(target, bytes, old, temporary)) return false;
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  // Make the rename itself durable; the new file is in place either way.
  int folder_fd = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
  return true;
}

bool holds_line_break(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Names that would not read back as the same section or key once written.
bool valid_section(std::string_view section) {
  return !holds_line_break(section) && section.find(']') == std::string_view::npos;
}

bool valid_key(std::string_view key) {
  return !holds_line_break(key) && key.find('=') == std::string_view::npos && !key.starts_with(';') &&
         !key.starts_with('[');
}

// The file's own line end, as its first line shows it; LF for a new file.
std::string_view line_end_of(std::string_view text) {
  size_t newline = text.find('\n');
  if (newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r') return "\r\n";
  return "\n";
}

// The line end that closes a last line which has none. After a "\r" it is
// "\r\n" whatever the file's own: a "\n" alone would join that "\r" to the
// line end and take it out of the line's text.
std::string_view line_end_after(std::string_view text, std::string_view eol) {
  return text.ends_with('\r') ? "\r\n" : eol;
}

std::string with_entry(std::string_view text, std::string_view section, std::string_view key,
                       std::string_view value) {
  Location where = locate(text, section, key);
  std::string_view eol = line_end_of(text);
  std::string result;
  result.reserve(text.size() + section.size() + key.size() + value.size() + 8);

  if (where.entry) {
    const Line& line = *where.entry;
    result.append(text.substr(0, line.value_begin));
    result.append(value);
    result.append(text.substr(line.content_end));
    return result;
  }

  std::string entry = std::string(key) + "=" + std::string(value);
  if (where.section) {
    const Line& after = where.last_in_section;
    result.append(text.substr(0, after.end));
    if (after.content_end == after.end) {
      // The last line had no line end; it gets one and the file still ends
      // without one.
      result.append(line_end_after(result, eol)).append(entry);
    } else {
      result.append(entry).append(eol);
    }
    result.append(text.substr(after.end));
    return result;
  }

  result.append(text);
  std::string_view body = text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text;
  if (!body.empty() && !body.ends_with('\n')) result.append(line_end_after(body, eol));
  result.append("[").append(section).append("]").append(eol);
  result.append(entry).append(eol);
  return result;
}

}  // namespace

uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* default_value,
                                  char* buffer, uint32_t size, const std::string& path) {
  std::string_view fallback = default_value ? default_value : "";
  // The Windows call lists names when section or key is null; no caller here
  // asks for that, so a null name simply finds nothing.
  if (section == nullptr || key == nullptr) return copy_out(fallback, buffer, size);
  FileContents file = read_file(path);
  if (file.state != FileState::read) return copy_out(fallback, buffer, size);
  Location where = locate(file.bytes, trim_blanks(section), trim_blanks(key));
  if (!where.entry) return copy_out(fallback, buffer, size);
  return copy_out(value_of(file.bytes, *where.entry), buffer, size);
}

bool WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const std::string& path) {
  if (section == nullptr || key == nullptr || value == nullptr || path.empty()) return false;
  std::string_view section_name = trim_blanks(section);
  std::string_view key_name = trim_blanks(key);
  if (!valid_section(section_name) || !valid_key(key_name) || holds_line_break(value)) return false;

  std::optional<std::string> target = resolve_links(path);
  if (!target) return false;
  FileContents old = read_file(*target);
  if (old.state == FileState::unusable) return false;
  std::string updated = with_entry(old.bytes, section_name, key_name, value);
  // Growing past the limit would leave a file that no read accepts.
  if (updated.size() > size_t(kMaxFileSize)) return false;
  return replace_file(*target, updated, old);
}

}  // namespace platform
