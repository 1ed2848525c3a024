#include "platform/profile_text.h"

#include <cstring>

#include "platform/names.h"

namespace platform::profile {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// ---- Lines ----------------------------------------------------------------

enum class LineKind { other, section, entry };

struct Line {
  size_t begin = 0;        // first byte of the line (after a byte order mark)
  size_t content_end = 0;  // where the line end ("\n" or "\r\n") starts
  size_t end = 0;          // one past the line end
  LineKind kind = LineKind::other;
  std::string_view name;   // section or key name, blanks trimmed
  size_t value_begin = 0;  // entries: the byte after "="
};

Line Classify(std::string_view text, size_t begin, size_t content_end, size_t end) {
  Line line;
  line.begin = begin;
  line.content_end = content_end;
  line.end = end;
  std::string_view content = text.substr(begin, content_end - begin);
  std::string_view stripped = TrimBlanks(content);
  if (stripped.empty() || stripped.front() == ';') return line;
  if (stripped.front() == '[') {
    size_t close = stripped.find(']');
    if (close != std::string_view::npos) {
      line.kind = LineKind::section;
      line.name = TrimBlanks(stripped.substr(1, close - 1));
    }
    return line;
  }
  size_t equals = content.find('=');
  if (equals == std::string_view::npos) return line;
  line.kind = LineKind::entry;
  line.name = TrimBlanks(content.substr(0, equals));
  // A new value follows the "=" at once, as the Windows profile functions
  // write it; reading skips the blanks around it anyway.
  line.value_begin = begin + equals + 1;
  return line;
}

// The line that starts at `begin`.
Line LineAt(std::string_view text, size_t begin) {
  size_t newline = text.find('\n', begin);
  if (newline == std::string_view::npos) return Classify(text, begin, text.size(), text.size());
  size_t content_end = newline;
  if (content_end > begin && text[content_end - 1] == '\r') --content_end;
  return Classify(text, begin, content_end, newline + 1);
}

// Where an entry is, or where it would go.
struct Location {
  std::optional<Line> section;  // the section's header
  std::optional<Line> entry;
  Line last_in_section;         // the section's last entry, else its header
};

// One pass over the lines, keeping none of them: a file of millions of short
// lines costs no more memory than its bytes.
Location Locate(std::string_view text, std::string_view section, std::string_view key) {
  Location where;
  size_t begin = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  while (begin < text.size() && !where.entry) {
    Line line = LineAt(text, begin);
    begin = line.end;
    if (line.kind == LineKind::section) {
      if (where.section) break;  // the first section of the name ends here
      if (SameName(line.name, section)) where.section = where.last_in_section = line;
    } else if (line.kind == LineKind::entry && where.section) {
      where.last_in_section = line;
      if (SameName(line.name, key)) where.entry = line;
    }
  }
  return where;
}

bool HoldsLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// The text's own line end, as its first line shows it; LF for a new text.
std::string_view LineEndOf(std::string_view text) {
  size_t newline = text.find('\n');
  if (newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r') return "\r\n";
  return "\n";
}

// The line end that closes a last line which has none. After a "\r" it is
// "\r\n" whatever the text's own: a "\n" alone would join that "\r" to the
// line end and take it out of the line's text.
std::string_view LineEndAfter(std::string_view text, std::string_view eol) {
  return text.ends_with('\r') ? "\r\n" : eol;
}

// ---- The cut into the caller's buffer ----------------------------------------

bool IsContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

size_t Utf8SequenceLength(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// The longest prefix of at most `limit` bytes that does not end inside a UTF-8
// multi-byte character. Bytes that are not UTF-8 are cut where they fall.
size_t FittingLength(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text.size();
  if (!IsContinuationByte(static_cast<unsigned char>(text[limit]))) return limit;
  for (size_t back = 1; back <= 3 && back <= limit; ++back) {
    size_t start = limit - back;
    auto byte = static_cast<unsigned char>(text[start]);
    if (IsContinuationByte(byte)) continue;
    return (start + Utf8SequenceLength(byte) > limit) ? start : limit;
  }
  return limit;
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<std::string_view> FindValue(std::string_view text, std::string_view section,
                                          std::string_view key) {
  Location where = Locate(text, section, key);
  if (!where.entry) return std::nullopt;
  const Line& line = *where.entry;
  std::string_view value = TrimBlanks(text.substr(line.value_begin, line.content_end - line.value_begin));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value.substr(0, value.find('\0'));
}

bool CanBeWritten(std::string_view section, std::string_view key, std::string_view value) {
  return !HoldsLineBreak(section) && section.find(']') == std::string_view::npos && !HoldsLineBreak(key) &&
         key.find('=') == std::string_view::npos && !key.starts_with(';') && !key.starts_with('[') &&
         !HoldsLineBreak(value);
}

std::string WithValue(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value) {
  Location where = Locate(text, section, key);
  std::string_view eol = LineEndOf(text);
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
      // The last line had no line end; it gets one and the text still ends
      // without one.
      result.append(LineEndAfter(result, eol)).append(entry);
    } else {
      result.append(entry).append(eol);
    }
    result.append(text.substr(after.end));
    return result;
  }

  result.append(text);
  std::string_view body = text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text;
  if (!body.empty() && !body.ends_with('\n')) result.append(LineEndAfter(body, eol));
  result.append("[").append(section).append("]").append(eol);
  result.append(entry).append(eol);
  return result;
}

uint32_t CopyOut(std::string_view text, char* buffer, uint32_t size) {
  if (size == 0 || buffer == nullptr) return 0;
  size_t length = FittingLength(text, size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return uint32_t(length);
}

}  // namespace platform::profile
