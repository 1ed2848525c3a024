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

  const std::string path = folder().File();
  put_file(path, before);

  std::vector<std::string> sections, keys;
  harvest(before, sections, keys);
  sections.insert(sections.end(), {"S", "s"});
  keys.insert(keys.end(), {"k", "K"});
  const std::string section = sections[section_choice % sections.size()];
  const std::string key = keys[key_choice % keys.size()];

  // A buffer that holds any value whole.
  const uint32_t whole = uint32_t(before.size()) + 64;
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
    check(!writable(section, key, value), "a write that could be carried out was refused");
    check(after == before, "a refused write changed the file");
    return 0;
  }
  check(writable(section, key, value), "a write was carried out that cannot read back");
  check(read_value(path, section, key, whole) == as_read(value), "the written value does not read back");
  check(!takes_from_two_lines(before, after), "the write took bytes from more than one line");
  // At most a line end to finish the last line, "[section]", "key=value",
  // each with a line end of two bytes.
  check(after.size() <= before.size() + section.size() + key.size() + value.size() + 3 + 3 * 2,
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
