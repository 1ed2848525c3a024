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
// ends, no final newline) come out of a write as they went in. A UTF-16 file
// is turned into UTF-8 for that and back again, losslessly (see Encodings).
#include "platform/profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>
#include <thread>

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

std::string error_text(int error) { return std::error_code(error, std::generic_category()).message(); }

// The folder of a path ending in "/", "" for a bare name; and its last part.
std::string folder_part(const std::string& path) {
  size_t slash = path.rfind('/');
  return (slash == std::string::npos) ? std::string() : path.substr(0, slash + 1);
}

std::string name_part(const std::string& path) {
  size_t slash = path.rfind('/');
  return (slash == std::string::npos) ? path : path.substr(slash + 1);
}

// A folder to open or stat: "." for a bare name.
std::string folder_of(const std::string& path) {
  std::string folder = folder_part(path);
  return folder.empty() ? "." : folder;
}

// ---- Links --------------------------------------------------------------------

// Whether the link at `link` (its lstat in `info`) may be followed: not when
// a user other than the caller and root left it in a sticky folder that
// everyone may write to, where anyone can plant a link to another's file.
bool trusted_link(const std::string& link, const struct stat& info) {
  if (info.st_uid == ::geteuid() || info.st_uid == 0) return true;
  struct stat folder {};
  if (::stat(folder_of(link).c_str(), &folder) != 0) return false;
  return !((folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH));
}

// The file that `path` names: symbolic links followed to the file they name
// (which may not exist yet), so that a write replaces that file and the link
// stays a link.
std::optional<std::string> resolve_links(std::string path, std::string& why) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) return path;
      why = error_text(errno);
      return std::nullopt;
    }
    if (!S_ISLNK(info.st_mode)) return path;
    if (!trusted_link(path, info)) {
      why = "A link that another user left in a shared folder";
      return std::nullopt;
    }
    std::string target(size_t(info.st_size) + 1, '\0');
    ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0 || size_t(length) >= target.size()) {  // changed under us
      why = error_text(length < 0 ? errno : EAGAIN);
      return std::nullopt;
    }
    target.resize(size_t(length));
    if (!target.starts_with('/')) target = folder_part(path) + target;
    path = std::move(target);
  }
  why = error_text(ELOOP);
  return std::nullopt;
}

// ---- Reading the file -------------------------------------------------------

enum class FileState { read, missing, unusable };

struct FileContents {
  FileState state = FileState::unusable;
  std::string bytes;
  std::string why;  // when unusable
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
};

// Reads the file at `path`, which names no link (see resolve_links).
FileContents read_file(const std::string& path) {
  FileContents file;
  // O_NONBLOCK so that a FIFO at the path cannot hang the caller; it is
  // refused below as not a regular file.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) {
    file.state = (errno == ENOENT) ? FileState::missing : FileState::unusable;
    file.why = error_text(errno);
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
      file.why = error_text(errno);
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

// ---- Encodings ----------------------------------------------------------------
//
// A file that begins with a UTF-16 byte order mark is read as UTF-16 of that
// byte order and turned into a UTF-8 text, its mark into the UTF-8 mark, so
// that the rest of the store sees any profile as bytes. The turn is
// lossless: a surrogate without its partner becomes the three bytes that
// UTF-8 would give its number (as WTF-8 does), and an odd last byte is kept
// aside; turning the text back gives the same bytes. A write puts the file
// back into its own encoding, the new entry with it.

enum class Encoding { bytes, utf16le, utf16be };

struct Decoded {
  Encoding encoding = Encoding::bytes;
  std::string text;
  std::string odd_byte;  // UTF-16 only: a last byte without its partner
};

void append_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

bool is_high_surrogate(uint32_t u) { return u >= 0xD800 && u < 0xDC00; }
bool is_low_surrogate(uint32_t u) { return u >= 0xDC00 && u < 0xE000; }

Decoded decode(std::string bytes) {
  Decoded decoded;
  if (bytes.starts_with("\xFF\xFE")) {
    decoded.encoding = Encoding::utf16le;
  } else if (bytes.starts_with("\xFE\xFF")) {
    decoded.encoding = Encoding::utf16be;
  } else {
    decoded.text = std::move(bytes);
    return decoded;
  }
  const bool little = decoded.encoding == Encoding::utf16le;
  auto unit = [&](size_t i) {
    auto lo = static_cast<unsigned char>(bytes[i + (little ? 0 : 1)]);
    auto hi = static_cast<unsigned char>(bytes[i + (little ? 1 : 0)]);
    return uint32_t(lo) | uint32_t(hi) << 8;
  };
  size_t whole = bytes.size() & ~size_t(1);
  decoded.text.reserve(whole / 2 * 3);
  for (size_t i = 0; i < whole; i += 2) {
    uint32_t u = unit(i);
    if (is_high_surrogate(u) && i + 2 < whole && is_low_surrogate(unit(i + 2))) {
      append_utf8(decoded.text, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 2) - 0xDC00));
      i += 2;
    } else {
      append_utf8(decoded.text, u);
    }
  }
  decoded.odd_byte = bytes.substr(whole);
  return decoded;
}

// The text in the file's encoding; false when it holds bytes that are not
// UTF-8 (which only a new section, key or value can bring in).
bool encode(const Decoded& file, std::string_view text, std::string& out) {
  if (file.encoding == Encoding::bytes) {
    out.assign(text);
    return true;
  }
  const bool little = file.encoding == Encoding::utf16le;
  auto put = [&](uint32_t u) {
    char lo = char(u & 0xFF), hi = char(u >> 8);
    out += little ? lo : hi;
    out += little ? hi : lo;
  };
  out.clear();
  out.reserve(text.size() * 2 + 1);
  for (size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    size_t length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = c << 6 | (next & 0x3F);
    }
    const uint32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < lowest[length] || c > 0x10FFFF) return false;  // overlong or beyond Unicode
    if (c >= 0x10000) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
    i += length;
  }
  out += file.odd_byte;
  return true;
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

bool write_all(int fd, std::string_view bytes) {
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
std::string temporary_name(const std::string& target, std::random_device& entropy) {
  return folder_part(target) + "." + name_part(target) + "." + std::to_string(entropy()) + ".tmp";
}

bool is_temporary_of(std::string_view name, std::string_view profile) {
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
// behind; a name is given in one call, just before the rename. A process
// killed between the two leaves the named file, which the next turn at the
// profile removes (ProfileLock). False, errno set and nothing left, when the
// file could not be written.
bool write_temporary(const std::string& target, std::string_view bytes, const FileContents& old,
                     std::string& temporary) {
  int fd = ::open(folder_of(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (fd >= 0) {
    bool filled = fill(fd, bytes, old);
    int error = errno;
    bool named = filled && link_unnamed(fd, target, temporary);
    if (!named && filled) error = errno;
    ::close(fd);  // after fsync it has nothing left to report
    errno = error;
    if (named || !filled) return named;
    // Naming it needs /proc, which may be missing: the plain way then.
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    return false;  // the folder refuses new files
  }
  fd = create_temporary(target, temporary);
  if (fd < 0) return false;
  bool ok = fill(fd, bytes, old);
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) ::unlink(temporary.c_str());
  errno = error;
  return ok;
}

// Puts `bytes` in place of `target` in one step: readers see the old file or
// the new one, never a part of either.
bool replace_file(const std::string& target, std::string_view bytes, const FileContents& old,
                  std::string& why) {
  std::string temporary;
  if (!write_temporary(target, bytes, old, temporary)) {
    why = error_text(errno);
    return false;
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    why = error_text(errno);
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

// Whether the caller may change the file: a file without any write
// permission is read-only for root too, as it is on Windows.
bool writable(const std::string& path, const FileContents& file, std::string& why) {
  if ((file.mode & 0222) == 0) {
    why = "Read-only file";
    return false;
  }
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    why = errno == EACCES ? "Read-only file" : error_text(errno);
    return false;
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
  std::string why;
  std::optional<std::string> target = resolve_links(path, why);
  if (!target) return copy_out(fallback, buffer, size);
  FileContents file = read_file(*target);
  if (file.state != FileState::read) return copy_out(fallback, buffer, size);
  Decoded decoded = decode(std::move(file.bytes));
  Location where = locate(decoded.text, trim_blanks(section), trim_blanks(key));
  if (!where.entry) return copy_out(fallback, buffer, size);
  return copy_out(value_of(decoded.text, *where.entry), buffer, size);
}

bool WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const std::string& path, std::string* why) {
  std::string cause;
  auto refuse = [&](std::string text) {
    if (why) *why = std::move(text);
    return false;
  };
  if (section == nullptr || key == nullptr || value == nullptr || path.empty())
    return refuse("Nothing to write");
  std::string_view section_name = trim_blanks(section);
  std::string_view key_name = trim_blanks(key);
  if (!valid_section(section_name) || !valid_key(key_name) || holds_line_break(value))
    return refuse("The name or the value cannot be written to a profile");

  std::optional<std::string> target = resolve_links(path, cause);
  if (!target) return refuse(cause);
  FileContents old = read_file(*target);
  if (old.state == FileState::unusable) return refuse(old.why);
  if (old.state == FileState::read && !writable(*target, old, cause)) return refuse(cause);
  Decoded decoded = decode(std::move(old.bytes));
  std::string updated;
  if (!encode(decoded, with_entry(decoded.text, section_name, key_name, value), updated))
    return refuse("The text cannot be written in the file's encoding");
  // Growing past the limit would leave a file that no read accepts.
  if (updated.size() > size_t(kMaxFileSize)) return refuse("The file would grow larger than 16 MiB");
  if (!replace_file(*target, updated, old, cause)) return refuse(cause);
  return true;
}


// ---- Turns at a profile ------------------------------------------------------
//
// The lock file ".<profile>.lock" lies beside the profile. A copy opens it
// (making it when missing), waits for an exclusive flock on it, and then
// checks that the path still names the file it locked: the holder before it
// may have removed that file, and a lock on a removed file keeps out no one
// who opens the path afresh. The holder removes the lock file before it
// lets go, so no lock file outlives a turn, unless its holder was killed.

namespace {

std::string lock_file_of(const std::string& target) {
  return folder_part(target) + "." + name_part(target) + ".lock";
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens a lock file, making it when missing. Another user's lock file can
// still be locked through a descriptor for reading.
int open_lock_file(const std::string& name) {
  const int flags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
  int fd = ::open(name.c_str(), O_RDWR | O_CREAT | flags, 0644);
  if (fd < 0 && errno == EACCES) fd = ::open(name.c_str(), O_RDONLY | flags);
  return fd;
}

// Waits for the flock until `deadline`, looking again every few milliseconds.
bool wait_for_flock(int fd, std::chrono::steady_clock::time_point deadline) {
  for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, std::chrono::milliseconds(8))) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(pause);
  }
}

// While the turn is held no copy writes the profile, so a temporary file of
// it is one that a killed save left behind.
void remove_left_temporaries(const std::string& target) {
  DIR* folder = ::opendir(folder_of(target).c_str());
  if (folder == nullptr) return;
  const std::string profile = name_part(target);
  while (const dirent* entry = ::readdir(folder)) {
    if (is_temporary_of(entry->d_name, profile)) ::unlinkat(::dirfd(folder), entry->d_name, 0);
  }
  ::closedir(folder);
}

}  // namespace

// Each file is taken in the order given, so copies that ask for the same
// files in the same order never wait on each other in a circle; the patience
// ends any wait a stranger's order could make circular.
ProfileLock::ProfileLock(const std::vector<std::string>& paths, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  std::vector<struct stat> locked;  // the lock files held, each once
  turns_.resize(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    Turn& turn = turns_[i];
    std::optional<std::string> target = resolve_links(paths[i], turn.why);
    if (!target) continue;
    turn.name = lock_file_of(*target);
    for (;;) {
      int fd = open_lock_file(turn.name);
      struct stat mine {};
      if (fd < 0 || ::fstat(fd, &mine) != 0) {
        turn.why = error_text(errno);
      } else if (!S_ISREG(mine.st_mode)) {
        turn.why = "Its lock file is not a regular file";
      } else if (std::any_of(locked.begin(), locked.end(),
                             [&](const struct stat& other) { return same_file(other, mine); })) {
        turn.held = true;  // the same file as an earlier path's
      } else if (!wait_for_flock(fd, deadline)) {
        turn.why = errno == EWOULDBLOCK ? "Another copy of the game kept it busy" : error_text(errno);
      } else {
        struct stat there {};
        if (::stat(turn.name.c_str(), &there) != 0 || !same_file(there, mine)) {
          ::close(fd);  // removed by the holder before us: the lock file there now counts
          continue;
        }
        turn.handle = fd;
        turn.held = true;
        turn.why.clear();
        locked.push_back(mine);
        remove_left_temporaries(*target);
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
    if (::fstat(fd, &mine) == 0 && ::stat(turn.name.c_str(), &there) == 0 && same_file(mine, there))
      ::unlink(turn.name.c_str());
    ::close(fd);  // lets the next copy in
  }
  turns_.clear();
}

}  // namespace platform
