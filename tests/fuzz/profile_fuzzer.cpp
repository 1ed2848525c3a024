// The profile store on any bytes as a file. A few leading bytes choose the
// read buffer's size, the section, the key and the value; the rest is the
// file. After a read and a write:
//  - the read kept to its buffer and gave a prefix of the whole value, cut
//    at most a UTF-8 character short;
//  - the write either was refused (names or value that could not be read
//    back as written) and changed no byte, or it succeeded, and then the
//    value reads back, every other section/key found in the file reads as
//    before, the bytes it took out lie within one line, writing the same
//    again changes nothing, and no temporary file is left.
// A file that begins with a UTF-16 byte order mark is seen as the UTF-8
// text of its UTF-16 for all of this, and a write into it is refused only
// for names or a value that are not UTF-8.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <strings.h>
#include <unistd.h>

#include "platform/profile.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "profile fuzzer: %s\n", what);
  std::abort();
}

void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

// One folder for the whole run, on a memory file system when there is one.
class Folder {
 public:
  Folder() {
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "profile_fuzzer.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) fail("no temporary folder");
    path_ = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string File() const { return (path_ / "fuzz.ini").string(); }
  size_t Entries() const {
    return size_t(std::distance(fs::directory_iterator(path_), fs::directory_iterator()));
  }

 private:
  fs::path path_;
};

Folder& folder() {
  static Folder the_folder;
  return the_folder;
}

void put_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  check(out.good(), "could not write the input file");
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads through a buffer of `size` characters with guard bytes behind it.
std::string read_value(const std::string& path, const std::string& section, const std::string& key,
                       uint32_t size) {
  constexpr char kFill = '\x7f';
  std::vector<char> buffer(size_t(size) + 16, kFill);
  uint32_t count =
      platform::GetPrivateProfileStringA(section.c_str(), key.c_str(), "(absent)", buffer.data(), size, path);
  check(std::all_of(buffer.begin() + size, buffer.end(), [](char c) { return c == kFill; }),
        "the read wrote past the buffer's size");
  if (size == 0) {
    check(count == 0, "a read into no buffer counted characters");
    return {};
  }
  check(count < size, "the read counted more than the buffer holds");
  check(buffer[count] == '\0' && std::strlen(buffer.data()) == count, "the count misses the NUL");
  return std::string(buffer.data(), count);
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// How a written value reads back: blanks around it dropped, then one pair of
// matching quotes.
std::string as_read(std::string_view value) {
  value = trim_blanks(value);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

// Names are compared trimmed and without regard to ASCII letter case.
bool same_name(std::string_view a, std::string_view b) {
  return strcasecmp(std::string(trim_blanks(a)).c_str(), std::string(trim_blanks(b)).c_str()) == 0;
}

bool holds_line_break(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Names and values that an INI line cannot carry so that they read back.
bool writable(std::string_view section, std::string_view key, std::string_view value) {
  section = trim_blanks(section);
  key = trim_blanks(key);
  if (holds_line_break(section) || section.find(']') != std::string_view::npos) return false;
  if (holds_line_break(key) || key.find('=') != std::string_view::npos) return false;
  if (key.starts_with(';') || key.starts_with('[')) return false;
  return !holds_line_break(value);
}

// The text of a file as the store sees it: the bytes themselves, or for a
// file with a UTF-16 byte order mark its units in UTF-8, a surrogate without
// its partner as the three bytes of its number, an odd last byte as it is.
std::string text_of(std::string_view bytes, bool& utf16) {
  const bool little = bytes.starts_with("\xFF\xFE"), big = bytes.starts_with("\xFE\xFF");
  utf16 = little || big;
  if (!utf16) return std::string(bytes);
  std::vector<uint32_t> units;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    uint32_t a = static_cast<uint8_t>(bytes[i]), b = static_cast<uint8_t>(bytes[i + 1]);
    units.push_back(little ? (a | b << 8) : (a << 8 | b));
  }
  std::string text;
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    if (c < 0x80) {
      text += char(c);
    } else if (c < 0x800) {
      text += {char(0xC0 | c >> 6), char(0x80 | (c & 0x3F))};
    } else if (c < 0x10000) {
      text += {char(0xE0 | c >> 12), char(0x80 | (c >> 6 & 0x3F)), char(0x80 | (c & 0x3F))};
    } else {
      text += {char(0xF0 | c >> 18), char(0x80 | (c >> 12 & 0x3F)), char(0x80 | (c >> 6 & 0x3F)),
               char(0x80 | (c & 0x3F))};
    }
  }
  if (bytes.size() % 2) text += bytes.back();
  return text;
}

// Whether a text is UTF-8, surrogates allowed: what a UTF-16 file can take.
bool utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    uint8_t lead = static_cast<uint8_t>(text[i]);
    size_t length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) return false;
    uint8_t second = static_cast<uint8_t>(text[i + 1 < text.size() ? i + 1 : i]);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
      return false;  // longer than needed, or past U+10FFFF
    i += length;
  }
  return true;
}

// Section and key names that the file seems to hold, found line by line
// without the store's parser: the text between "[" and "]", and the text in
// front of "=". Only candidates to probe; the store decides what they are.
void harvest(std::string_view text, std::vector<std::string>& sections, std::vector<std::string>& keys) {
  size_t begin = 0;
  while (begin < text.size() && (sections.size() < 6 || keys.size() < 6)) {
    size_t end = std::min(text.find('\n', begin), text.size());
    std::string_view line = text.substr(begin, end - begin);
    begin = end + 1;
    std::string_view stripped = trim_blanks(line);
    size_t close = stripped.find(']');
    if (stripped.starts_with('[') && close != std::string_view::npos && sections.size() < 6) {
      sections.emplace_back(stripped.substr(1, close - 1));
    } else if (size_t equals = line.find('='); equals != std::string_view::npos && keys.size() < 6) {
      keys.emplace_back(line.substr(0, equals));
    }
  }
  // C texts: a name ends at its first NUL.
  for (auto* names : {&sections, &keys})
    for (std::string& name : *names) name.resize(std::strlen(name.c_str()));
}

// Whether the bytes that differ reach over a line end of `before`.
bool takes_from_two_lines(std::string_view before, std::string_view after) {
  size_t shorter = std::min(before.size(), after.size());
  size_t prefix = 0;
  while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
  size_t suffix = 0;
  while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
    ++suffix;
  return before.substr(prefix, before.size() - prefix - suffix).find('\n') != std::string_view::npos;
}

std::string take(std::string_view& input, size_t count) {
  count = std::min(count, input.size());
  std::string taken(input.substr(0, count));
  input.remove_prefix(count);
  return taken;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.size() < 5) return 0;
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(input[i]); };
  const uint32_t buffer_size = (byte(0) | uint32_t(byte(1)) << 8) % 601;
  const uint8_t section_choice = byte(2), key_choice = byte(3), value_length = byte(4) % 48;
  input.remove_prefix(5);
  std::string value = take(input, value_length);
  value.resize(std::strlen(value.c_str()));
  const std::string_view before = input;
  bool utf16 = false;
  const std::string text_before = text_of(before, utf16);

  const std::string path = folder().File();
  put_file(path, before);

  std::vector<std::string> sections, keys;
  harvest(text_before, sections, keys);
  sections.insert(sections.end(), {"S", "s"});
  keys.insert(keys.end(), {"k", "K"});
  const std::string section = sections[section_choice % sections.size()];
  const std::string key = keys[key_choice % keys.size()];

  // A buffer that holds any value whole.
  const uint32_t whole = uint32_t(text_before.size()) + 64;
  const bool can_write = writable(section, key, value) && (!utf16 || (utf8(section) && utf8(key) && utf8(value)));
  std::vector<std::string> old_values;
  for (const std::string& s : sections)
    for (const std::string& k : keys) old_values.push_back(read_value(path, s, k, whole));

  const std::string full = read_value(path, section, key, whole);
  const std::string cut = read_value(path, section, key, buffer_size);
  check(full.starts_with(cut), "a short buffer got other text than the value's start");
  const size_t room = buffer_size == 0 ? 0 : buffer_size - 1;
  // Cut short only where a UTF-8 character would not fit whole.
  check(cut.size() == std::min<size_t>(full.size(), room) ||
            (full.size() > room && cut.size() + 3 >= room &&
             (static_cast<uint8_t>(full[cut.size()]) & 0xC0) == 0xC0 &&
             (static_cast<uint8_t>(full[room]) & 0xC0) == 0x80),
        "a short buffer was not filled as far as it goes");

  const bool written = platform::WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path);
  const std::string after = file_bytes(path);
  check(folder().Entries() == 1, "a temporary file was left beside the profile");
  if (!written) {
    check(!can_write, "a write that could be carried out was refused");
    check(after == before, "a refused write changed the file");
    return 0;
  }
  check(can_write, "a write was carried out that cannot read back");
  bool still_utf16 = false;
  const std::string text_after = text_of(after, still_utf16);
  check(still_utf16 == utf16, "the write changed the file's encoding");
  check(read_value(path, section, key, whole) == as_read(value), "the written value does not read back");
  check(!takes_from_two_lines(text_before, text_after), "the write took bytes from more than one line");
  // At most a line end to finish the last line, "[section]", "key=value",
  // each with a line end of two bytes.
  check(text_after.size() <= text_before.size() + section.size() + key.size() + value.size() + 3 + 3 * 2,
        "the write added more than a section and an entry");

  size_t index = 0;
  for (const std::string& s : sections) {
    for (const std::string& k : keys) {
      std::string now = read_value(path, s, k, whole);
      if (!same_name(s, section) || !same_name(k, key))
        check(now == old_values[index], "another entry changed");
      ++index;
    }
  }

  check(platform::WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path),
        "writing the same entry again failed");
  check(file_bytes(path) == after, "writing the same entry again changed the file");
  return 0;
}
