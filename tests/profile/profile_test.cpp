// The profile store against real files in a fresh folder per case.
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/cleanup.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr size_t kSixteenMiB = 16 * 1024 * 1024;

void put_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

mode_t permission_bits(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Reads through a buffer of `size` characters with guard bytes behind it, the
// way the caller's space-filled buffer sits in memory, and checks that the
// count returned matches the text and nothing past `size` was touched.
std::string read_value(const std::string& path, const char* section, const char* key,
                       const char* default_value = "?", uint32_t size = 511) {
  std::vector<char> buffer(size_t(size) + 16, ' ');
  uint32_t count = platform::GetPrivateProfileStringA(section, key, default_value, buffer.data(), size, path);
  EXPECT_LT(count, std::max<uint32_t>(size, 1));
  EXPECT_EQ(buffer[count], '\0');
  EXPECT_EQ(std::strlen(buffer.data()), count);
  EXPECT_TRUE(std::all_of(buffer.begin() + size, buffer.end(), [](char c) { return c == ' '; }))
      << "wrote past the stated size";
  return std::string(buffer.data(), count);
}

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "profile_test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    cleanup::Watch(pattern);
  }
  void TearDown() override {
    cleanup::RemoveFolder(folder_.string());
    cleanup::Forget(folder_.string());
  }

  std::string in_folder(const std::string& name) const { return (folder_ / name).string(); }

  // Every name in the folder, so a case can see that no temporary file is
  // left behind.
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder_)) names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
};

// ---- Damaged and odd files --------------------------------------------------

struct OddFile {
  std::string name;
  std::string before;    // the file's bytes
  std::string expected;  // what reading [S] k gives ("?" when absent)
  std::string after;     // the file's bytes after writing k=v into [S]
};

// Text in UTF-16 units of either byte order; `text` is ASCII, `raw` units are
// put as they are (a surrogate without its partner, a character in Japanese).
std::string utf16(std::string_view text, bool big_endian, std::vector<uint16_t> raw = {}) {
  std::string bytes;
  auto put = [&](uint16_t unit) {
    char high = char(unit >> 8), low = char(unit & 0xFF);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  };
  for (char c : text) put(uint8_t(c));
  for (uint16_t unit : raw) put(unit);
  return bytes;
}

const std::string kLittleMark = "\xFF\xFE", kBigMark = "\xFE\xFF";

std::vector<OddFile> odd_files() {
  const std::string long_line(3 << 20, 'x');
  return {
      {"empty_file", "", "?", "[S]\nk=v\n"},
      {"only_byte_order_mark", "\xEF\xBB\xBF", "?", "\xEF\xBB\xBF[S]\nk=v\n"},
      {"byte_order_mark_before_section", "\xEF\xBB\xBF[S]\nk=1\n", "1", "\xEF\xBB\xBF[S]\nk=v\n"},
      {"no_final_newline_replaced", "[S]\nk=1", "1", "[S]\nk=v"},
      {"no_final_newline_inserted", "[S]\nj=1", "?", "[S]\nj=1\nk=v"},
      {"header_is_last_line_without_newline", "[S]", "?", "[S]\nk=v"},
      {"new_section_after_unterminated_line", "[T]\nx=1", "?", "[T]\nx=1\n[S]\nk=v\n"},
      {"crlf_inserted", "[S]\r\nj=1\r\n[T]\r\nk=2\r\n", "?", "[S]\r\nj=1\r\nk=v\r\n[T]\r\nk=2\r\n"},
      {"crlf_replaced", "[S]\r\nk=1\r\n", "1", "[S]\r\nk=v\r\n"},
      {"crlf_new_section", "[T]\r\nx=1\r\n", "?", "[T]\r\nx=1\r\n[S]\r\nk=v\r\n"},
      {"mixed_line_ends_kept", "[S]\nj=1\r\nx\r\n", "?", "[S]\nj=1\r\nk=v\nx\r\n"},
      // Found by fuzzing: a line end added after a last line ending in "\r"
      // was a lone "\n", which made that "\r" part of the line end and cut
      // it from the value of the entry on that line (j or x).
      {"carriage_return_before_inserted_entry", "[S]\nj=1\r", "?", "[S]\nj=1\r\r\nk=v"},
      {"carriage_return_before_new_section", "[T]\nx=1\r", "?", "[T]\nx=1\r\r\n[S]\nk=v\n"},
      {"missing_bracket_opens_nothing", "[S\nk=1\n", "?", "[S\nk=1\n[S]\nk=v\n"},
      {"damaged_header_inside_section", "[S]\n[broken\nk=1\n", "1", "[S]\n[broken\nk=v\n"},
      {"binary_and_nul_bytes", "\x00\xff\xfe\n[S]\nk=a\x00z\n\x01=\x02\n"s, "a",
       "\x00\xff\xfe\n[S]\nk=v\n\x01=\x02\n"s},
      {"nul_inside_key_name", "[S]\nk\x00=1\nk=2\n"s, "2", "[S]\nk\x00=1\nk=v\n"s},
      {"entry_before_any_section", "k=0\n[S]\nk=1\n", "1", "k=0\n[S]\nk=v\n"},
      {"only_sectionless_entries", "k=0\n", "?", "k=0\n[S]\nk=v\n"},
      {"duplicate_key_first_counts", "[S]\nk=1\nk=2\n", "1", "[S]\nk=v\nk=2\n"},
      {"duplicate_section_first_counts", "[S]\nj=1\n[s]\nk=2\n", "?", "[S]\nj=1\nk=v\n[s]\nk=2\n"},
      {"blank_lines_end_section", "[S]\nj=1\n\n\n[T]\n", "?", "[S]\nj=1\nk=v\n\n\n[T]\n"},
      {"comment_after_last_entry", "[S]\nj=1\n; about T\n[T]\n", "?", "[S]\nj=1\nk=v\n; about T\n[T]\n"},
      {"commented_out_key", "[S]\n;k=0\n", "?", "[S]\nk=v\n;k=0\n"},
      {"blanks_around_names_and_value", "  [ S ]  \n\t k \t=\t 1 2 \t\n", "1 2", "  [ S ]  \n\t k \t=v\n"},
      {"empty_value", "[S]\nk=\n", "", "[S]\nk=v\n"},
      {"blank_value", "[S]\nk=   \n", "", "[S]\nk=v\n"},
      {"letter_case_ignored", "[s]\nK=5\n", "5", "[s]\nK=v\n"},
      {"header_with_trailing_text", "[S] ; note\nk=1\n", "1", "[S] ; note\nk=v\n"},
      {"double_quotes_dropped", "[S]\nk= \"a b\" \n", "a b", "[S]\nk=v\n"},
      {"single_quotes_dropped", "[S]\nk='x'\n", "x", "[S]\nk=v\n"},
      {"unmatched_quotes_kept", "[S]\nk=\"x'\n", "\"x'", "[S]\nk=v\n"},
      {"lone_quote_kept", "[S]\nk=\"\n", "\"", "[S]\nk=v\n"},
      {"equals_inside_value", "[S]\nk=a=b\n", "a=b", "[S]\nk=v\n"},
      {"megabyte_line_before_section", long_line + "\n[S]\nk=1\n", "1", long_line + "\n[S]\nk=v\n"},
      {"megabyte_line_without_newline", "[S]\n" + long_line, "?", "[S]\nk=v\n" + long_line},
      // Read and written in UTF-16, as the Windows profile functions do.
      {"utf16_little_endian", kLittleMark + utf16("[S]\r\nk=1\r\n", false), "1",
       kLittleMark + utf16("[S]\r\nk=v\r\n", false)},
      {"utf16_big_endian", kBigMark + utf16("[S]\r\nk=1\r\n", true), "1", kBigMark + utf16("[S]\r\nk=v\r\n", true)},
      {"utf16_new_section", kBigMark + utf16("[T]\nx=1\n", true), "?", kBigMark + utf16("[T]\nx=1\n[S]\nk=v\n", true)},
      {"utf16_value_in_japanese", kLittleMark + utf16("[S]\nk=", false, {0x8A18, 0x9332}) + utf16("\n", false),
       "\xE8\xA8\x98\xE9\x8C\xB2", kLittleMark + utf16("[S]\nk=v\n", false)},
      // Units that are no text (a surrogate without its partner, a pair, a
      // NUL) and a last byte without its partner come out as they went in.
      {"utf16_odd_units_kept", kLittleMark + utf16("j=", false, {0xD800, 0x0041, 0xDFFF, 0xD83D, 0xDE00, 0}) +
                                   utf16("\n[S]\nk=1\n", false) + "\x07",
       "1",
       kLittleMark + utf16("j=", false, {0xD800, 0x0041, 0xDFFF, 0xD83D, 0xDE00, 0}) + utf16("\n[S]\nk=v\n", false) +
           "\x07"},
      // Where UTF-8 takes one byte more: U+0080, U+07FF, U+0800, U+10000.
      {"utf16_value_at_utf8_length_steps",
       kLittleMark + utf16("[S]\nk=", false, {0x0080, 0x07FF, 0x0800, 0xD800, 0xDC00}) + utf16("\n", false),
       "\xC2\x80\xDF\xBF\xE0\xA0\x80\xF0\x90\x80\x80", kLittleMark + utf16("[S]\nk=v\n", false)},
      // The last pair (U+10FFFF); a low unit without a high one before it,
      // twice; a high one before a unit that is no low one (U+E000).
      {"utf16_value_at_surrogate_edges",
       kLittleMark + utf16("[S]\nk=", false, {0xDBFF, 0xDFFF, 0xDC00, 0xDC01, 0xDBFF, 0xE000}) + utf16("\n", false),
       "\xF4\x8F\xBF\xBF\xED\xB0\x80\xED\xB0\x81\xED\xAF\xBF\xEE\x80\x80",
       kLittleMark + utf16("[S]\nk=v\n", false)},
      {"utf16_mark_only", kLittleMark, "?", kLittleMark + utf16("[S]\nk=v\n", false)},
  };
}

// Names the case in test output instead of dumping its bytes.
void PrintTo(const OddFile& odd, std::ostream* out) { *out << odd.name; }

class OddFileTest : public ProfileTest, public ::testing::WithParamInterface<OddFile> {};

TEST_P(OddFileTest, ReadsWhatItCanAndWriteKeepsOtherBytes) {
  const OddFile& odd = GetParam();
  std::string path = in_folder("odd.ini");
  put_file(path, odd.before);

  EXPECT_EQ(read_value(path, "S", "k"), odd.expected);
  ASSERT_TRUE(platform::WritePrivateProfileStringA("S", "k", "v", path));
  std::string after = file_bytes(path);
  if (after.size() < 200) {
    EXPECT_EQ(after, odd.after);
  } else {
    EXPECT_TRUE(after == odd.after) << "long result differs, size " << after.size();
  }
  EXPECT_EQ(read_value(path, "S", "k"), "v");
}

INSTANTIATE_TEST_SUITE_P(Profile, OddFileTest, ::testing::ValuesIn(odd_files()),
                         [](const auto& info) { return info.param.name; });

// ---- Reading ----------------------------------------------------------------

TEST_F(ProfileTest, MissingFileSectionOrKeyGiveTheDefault) {
  std::string present = in_folder("game.ini");
  put_file(present, "[SAVEDATA]\nMaxPlayer=12\n");
  struct Case {
    const char* what;
    std::string path;
    const char* section;
    const char* key;
  };
  const Case cases[] = {
      {"missing file", in_folder("absent.ini"), "SAVEDATA", "MaxPlayer"},
      {"missing section", present, "OTHER", "MaxPlayer"},
      {"missing key", present, "SAVEDATA", "MinPlayer"},
      {"path is a folder", folder_.string(), "SAVEDATA", "MaxPlayer"},
      {"null section", present, nullptr, "MaxPlayer"},
      {"null key", present, "SAVEDATA", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read_value(c.path, c.section, c.key, "fallback"), "fallback");
    EXPECT_EQ(read_value(c.path, c.section, c.key, nullptr), "");
  }
  EXPECT_EQ(read_value(present, "SAVEDATA", "MaxPlayer", nullptr), "12");
}

// Letters match in either case, all through the alphabet; the characters
// next to A and Z ("@", "[", "`", "{") are no letters and match only
// themselves.
TEST_F(ProfileTest, NamesMatchInEitherLetterCase) {
  std::string path = in_folder("game.ini");
  put_file(path, "[ABCDEFGHIJKLM]\nnopqrstuvwxyz=1\n`{=3\n");
  EXPECT_EQ(read_value(path, "abcdefghijklm", "NOPQRSTUVWXYZ"), "1");
  EXPECT_EQ(read_value(path, "abcdefghijklm", "@["), "?");
  ASSERT_TRUE(platform::WritePrivateProfileStringA("AbCdEfGhIjKlM", "nOpQrStUvWxYz", "2", path));
  EXPECT_EQ(file_bytes(path), "[ABCDEFGHIJKLM]\nnopqrstuvwxyz=2\n`{=3\n");
}

TEST_F(ProfileTest, LongValueIsCutToSizeMinusOne) {
  std::string path = in_folder("game.ini");
  put_file(path, "[SAVEDATA]\nMaxPlayer=" + std::string(600, 'a') + "\n");

  // The caller's buffer: 512 spaces, of which the reader is told 511.
  std::vector<char> buffer(512, ' ');
  uint32_t count = platform::GetPrivateProfileStringA("SAVEDATA", "MaxPlayer", nullptr, buffer.data(), 511, path);
  EXPECT_EQ(count, 510u);
  EXPECT_EQ(std::string(buffer.data()), std::string(510, 'a'));
  EXPECT_EQ(buffer[511], ' ');
}

TEST_F(ProfileTest, TinyBuffers) {
  std::string path = in_folder("game.ini");
  put_file(path, "[S]\nk=value\n");
  char buffer[4] = {'x', 'x', 'x', 'x'};

  EXPECT_EQ(platform::GetPrivateProfileStringA("S", "k", nullptr, buffer, 0, path), 0u);
  EXPECT_EQ(std::string(buffer, 4), "xxxx") << "size 0 must write nothing";
  EXPECT_EQ(platform::GetPrivateProfileStringA("S", "k", nullptr, nullptr, 0, path), 0u);

  EXPECT_EQ(platform::GetPrivateProfileStringA("S", "k", nullptr, buffer, 1, path), 0u);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[1], 'x');
}

TEST_F(ProfileTest, CutNeverSplitsAUtf8Character) {
  struct Case {
    std::string text;
    uint32_t size;
    std::string expected;
  };
  const Case cases[] = {
      {"ab\xC3\xA9", 4, "ab"},                            // two-byte character cut after its lead
      {"ab\xC3\xA9", 5, "ab\xC3\xA9"},                    // fits exactly
      {"a\xE2\x82\xAC", 3, "a"},                          // three-byte character, one byte in
      {"a\xE2\x82\xAC", 4, "a"},                          // two bytes in
      {"a\xE2\x82\xAC" "b", 5, "a\xE2\x82\xAC"},          // cut falls on the next boundary
      {"\xF0\x9F\x98\x80", 4, ""},                        // four-byte character, three bytes in
      {"\xF0\x9F\x98\x80z", 5, "\xF0\x9F\x98\x80"},
      {"a\x80\x80\x80\x80", 4, "a\x80\x80"},              // stray continuation bytes: not UTF-8
      {"ab\x80", 3, "ab"},                                // a stray one after plain text
      {"ab\xC3\xA9\x80", 5, "ab\xC3\xA9"},                // and after whole characters
      {"a\xE2\x82\xAC\x80", 5, "a\xE2\x82\xAC"},
      {"a\xE9" "bc", 3, "a\xE9"},                         // a Latin-1 byte is cut where it falls
  };
  std::string path = in_folder("game.ini");
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text) + " size " + std::to_string(c.size));
    put_file(path, "[S]\nk=" + c.text + "\n");
    EXPECT_EQ(read_value(path, "S", "k", nullptr, c.size), c.expected);
    EXPECT_EQ(read_value(path, "S", "absent", c.text.c_str(), c.size), c.expected) << "default text";
  }
}

TEST_F(ProfileTest, FileAboveSixteenMebibytesIsUnreadable) {
  std::string path = in_folder("huge.ini");
  std::string head = "[S]\nk=1\n";
  put_file(path, head + std::string(kSixteenMiB + 1 - head.size(), ';'));

  EXPECT_EQ(read_value(path, "S", "k"), "?");
  EXPECT_FALSE(platform::WritePrivateProfileStringA("S", "k", "2", path));
  EXPECT_EQ(fs::file_size(path), kSixteenMiB + 1);
  EXPECT_EQ(file_bytes(path).substr(0, head.size()), head);
  EXPECT_EQ(listing(), std::vector<std::string>{"huge.ini"});
}

TEST_F(ProfileTest, FileOfExactlySixteenMebibytesIsReadAndMayNotGrow) {
  std::string path = in_folder("big.ini");
  std::string head = "[S]\nk=1\n";
  put_file(path, head + std::string(kSixteenMiB - head.size(), ';'));
  EXPECT_EQ(read_value(path, "S", "k"), "1");

  // A write that would take the file past the limit is refused, so the file
  // stays readable.
  EXPECT_FALSE(platform::WritePrivateProfileStringA("S", "k", "12", path));
  EXPECT_TRUE(platform::WritePrivateProfileStringA("S", "k", "2", path));
  EXPECT_EQ(read_value(path, "S", "k"), "2");
  EXPECT_EQ(fs::file_size(path), kSixteenMiB);
}

// ---- Writing ----------------------------------------------------------------

TEST_F(ProfileTest, CreatesFileWithSectionAndEntry) {
  std::string path = in_folder("seesaw.ini");
  ASSERT_TRUE(platform::WritePrivateProfileStringA("SAVEDATA", "MaxPlayer", "3", path));
  EXPECT_EQ(file_bytes(path), "[SAVEDATA]\nMaxPlayer=3\n");
  EXPECT_EQ(read_value(path, "SAVEDATA", "MaxPlayer"), "3");
  EXPECT_EQ(listing(), std::vector<std::string>{"seesaw.ini"}) << "temporary file left behind";
}

TEST_F(ProfileTest, NewFileGetsDefaultModeMinusUmask) {
  struct Case {
    mode_t umask;
    mode_t expected;
  };
  for (Case c : {Case{022, 0644}, Case{077, 0600}, Case{0, 0644}}) {
    SCOPED_TRACE(std::to_string(c.umask));
    std::string path = in_folder("mode" + std::to_string(c.umask) + ".ini");
    mode_t previous = ::umask(c.umask);
    bool written = platform::WritePrivateProfileStringA("S", "k", "v", path);
    ::umask(previous);
    ASSERT_TRUE(written);
    EXPECT_EQ(permission_bits(path), c.expected);
  }
}

TEST_F(ProfileTest, ExistingFileKeepsItsPermissionBits) {
  for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0755)}) {
    SCOPED_TRACE(std::to_string(mode));
    std::string path = in_folder("perm.ini");
    put_file(path, "[S]\nk=1\n");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(platform::WritePrivateProfileStringA("S", "k", "2", path));
    EXPECT_EQ(permission_bits(path), mode);
  }
}

// A write keeps the file's owner and group, whichever of them is not the
// writer's.
TEST_F(ProfileTest, ExistingFileKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "a file of another user needs a test run as root";
  const uid_t other = 47012;
  for (auto [owner, group] : {std::pair{other, gid_t(other)}, {other, gid_t(0)}, {uid_t(0), gid_t(other)}}) {
    SCOPED_TRACE(std::to_string(owner) + ":" + std::to_string(group));
    std::string path = in_folder("owned.ini");
    put_file(path, "[S]\nk=1\n");
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
    ASSERT_TRUE(platform::WritePrivateProfileStringA("S", "k", "2", path));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(info.st_gid, group);
    EXPECT_EQ(file_bytes(path), "[S]\nk=2\n");
  }
}

TEST_F(ProfileTest, ReplacingAValueKeepsEveryOtherLine) {
  std::string path = in_folder("game.ini");
  const std::string before =
      "; best records\r\n"
      "[Window]\r\n"
      "Left = 120\r\n"
      "\r\n"
      "[SaveData]\r\n"
      "  maxplayer =  7   ; old\r\n"
      "Player=\"Tom\"\r\n"
      "\r\n"
      "[Other]\r\n"
      "MaxPlayer=99\r\n";
  put_file(path, before);

  ASSERT_TRUE(platform::WritePrivateProfileStringA("SAVEDATA", "MaxPlayer", "12", path));
  std::string expected = before;
  // The key keeps its spelling and indentation; the value follows the "=".
  expected.replace(expected.find("  7   ; old"), std::strlen("  7   ; old"), "12");
  EXPECT_EQ(file_bytes(path), expected);
  EXPECT_EQ(read_value(path, "SAVEDATA", "MaxPlayer"), "12");
  EXPECT_EQ(read_value(path, "Other", "MaxPlayer"), "99");
  EXPECT_EQ(read_value(path, "SaveData", "Player"), "Tom");
  EXPECT_EQ(read_value(path, "window", "left"), "120");
}

TEST_F(ProfileTest, EntriesAndSectionsAccumulate) {
  std::string path = in_folder("game.ini");
  ASSERT_TRUE(platform::WritePrivateProfileStringA("A", "one", "1", path));
  ASSERT_TRUE(platform::WritePrivateProfileStringA("B", "two", "2", path));
  ASSERT_TRUE(platform::WritePrivateProfileStringA("a", "three", "3", path));
  ASSERT_TRUE(platform::WritePrivateProfileStringA("A", "ONE", "", path));
  EXPECT_EQ(file_bytes(path), "[A]\none=\nthree=3\n[B]\ntwo=2\n");
  EXPECT_EQ(read_value(path, "A", "one"), "");
  EXPECT_EQ(read_value(path, "b", "TWO"), "2");
}

TEST_F(ProfileTest, RefusedArgumentsChangeNothing) {
  struct Case {
    const char* what;
    const char* section;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"null section", nullptr, "k", "v"},
      {"null key", "S", nullptr, "v"},
      {"null value", "S", "k", nullptr},
      {"line feed in section", "S\nT", "k", "v"},
      {"carriage return in section", "S\r", "k", "v"},
      {"bracket in section", "S]", "k", "v"},
      {"line feed in key", "S", "k\n", "v"},
      {"carriage return in key", "S", "\rk", "v"},
      {"equals in key", "S", "k=j", "v"},
      {"key that reads as a comment", "S", ";k", "v"},
      {"key that reads as a section", "S", "[k", "v"},
      {"line feed in value", "S", "k", "1\n[T]"},
      {"carriage return in value", "S", "k", "1\r"},
  };
  std::string path = in_folder("game.ini");
  const std::string before = "[S]\nk=1\n";
  put_file(path, before);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(platform::WritePrivateProfileStringA(c.section, c.key, c.value, path));
    EXPECT_EQ(file_bytes(path), before);
    EXPECT_EQ(listing(), std::vector<std::string>{"game.ini"});
  }
  EXPECT_FALSE(platform::WritePrivateProfileStringA("S", "k", "v", ""));
}

TEST_F(ProfileTest, UnwritablePathsReturnFalseSayWhyAndChangeNothing) {
  fs::create_directory(folder_ / "folder.ini");
  put_file(in_folder("folder.ini/inside.txt"), "keep");
  struct Case {
    std::string path, why;
  };
  const Case cases[] = {
      {in_folder("folder.ini"), "Is a folder"},
      {in_folder("absent/game.ini"), "No such file or directory"},
      {in_folder("folder.ini/inside.txt/x.ini"), "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string why;
    EXPECT_FALSE(platform::WritePrivateProfileStringA("S", "k", "v", c.path, &why));
    EXPECT_EQ(why, c.why);
  }
  EXPECT_TRUE(fs::is_directory(folder_ / "folder.ini"));
  EXPECT_EQ(file_bytes(in_folder("folder.ini/inside.txt")), "keep");
  EXPECT_EQ(listing(), std::vector<std::string>{"folder.ini"});
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "folder.ini"), fs::directory_iterator()), 1);
}

// A user who is not root may neither make a profile in a folder they may
// not write nor replace another user's file they may not write, though its
// folder would let them.
TEST_F(ProfileTest, AUserIsRefusedWhatTheirPermissionsRefuse) {
  if (::geteuid() != 0) GTEST_SKIP() << "permissions of another user need a test run as root";
  const uid_t caller = 47012;
  ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
  fs::create_directory(folder_ / "closed");
  fs::create_directory(folder_ / "open");
  ASSERT_EQ(::chmod(in_folder("open").c_str(), 0777), 0);
  put_file(in_folder("open/root.ini"), "[S]\nk=1\n");
  ASSERT_EQ(::chmod(in_folder("open/root.ini").c_str(), 0644), 0);
  const pid_t parent = ::getpid();
  pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    if (::setgid(caller) != 0 || ::setuid(caller) != 0 || !cleanup::EndWithParent(parent)) ::_exit(9);
    std::string why;
    if (platform::WritePrivateProfileStringA("S", "k", "2", in_folder("closed/new.ini"), &why)) ::_exit(1);
    if (why != "Permission denied") ::_exit(2);
    if (platform::WritePrivateProfileStringA("S", "k", "2", in_folder("open/root.ini"), &why)) ::_exit(3);
    if (why != "Read-only file") ::_exit(4);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1, 2: the new file; 3, 4: root's file";
  EXPECT_TRUE(fs::is_empty(folder_ / "closed"));
  EXPECT_EQ(file_bytes(in_folder("open/root.ini")), "[S]\nk=1\n");
}

// Whoever writes, root included: a file without write permission is not
// replaced, though the folder would allow it.
TEST_F(ProfileTest, ReadOnlyFileIsReadButNotReplaced) {
  std::string path = in_folder("game.ini");
  put_file(path, "[S]\nk=1\n");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(read_value(path, "S", "k"), "1");
  std::string why;
  EXPECT_FALSE(platform::WritePrivateProfileStringA("S", "k", "2", path, &why));
  EXPECT_EQ(why, "Read-only file");
  EXPECT_EQ(file_bytes(path), "[S]\nk=1\n");
  EXPECT_EQ(permission_bits(path), 0444u);
  EXPECT_EQ(listing(), std::vector<std::string>{"game.ini"});
}

// U+0080, U+07FF, U+0800, U+FFFF, U+10000 and U+10FFFF: where UTF-8 and
// UTF-16 change their lengths.
TEST_F(ProfileTest, Utf16FileTakesAValueOfEveryLength) {
  std::string path = in_folder("game.ini");
  put_file(path, kBigMark + utf16("[S]\n", true));
  ASSERT_TRUE(platform::WritePrivateProfileStringA(
      "S", "k", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", path));
  EXPECT_EQ(file_bytes(path), kBigMark + utf16("[S]\nk=", true, {0x0080, 0x07FF, 0x0800, 0xFFFF, 0xD800, 0xDC00,
                                                                0xDBFF, 0xDFFF}) + utf16("\n", true));
}

TEST_F(ProfileTest, Utf16FileRefusesAValueThatIsNotUtf8) {
  std::string path = in_folder("game.ini");
  const std::string before = kLittleMark + utf16("[S]\nk=1\n", false);
  put_file(path, before);
  // A byte no character starts with, a stray continuation byte, overlong
  // forms, a character cut short, a lead byte before a plain one, a
  // character beyond U+10FFFF.
  for (const char* value :
       {"\xFF", "\x80", "\xC1\xBF", "\xE0\x9F\xBF", "\xE3\x81", "\xC3(", "\xF4\x90\x80\x80"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(value)));
    std::string why;
    EXPECT_FALSE(platform::WritePrivateProfileStringA("S", "k", value, path, &why));
    EXPECT_EQ(why, "The text cannot be written in the file's encoding");
    EXPECT_EQ(file_bytes(path), before);
  }
}

TEST_F(ProfileTest, FifoIsRefusedWithoutBlocking) {
  std::string path = in_folder("pipe.ini");
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  EXPECT_EQ(read_value(path, "S", "k"), "?");
  EXPECT_FALSE(platform::WritePrivateProfileStringA("S", "k", "v", path));
  EXPECT_TRUE(fs::is_fifo(path));
  EXPECT_EQ(listing(), std::vector<std::string>{"pipe.ini"});
}

TEST_F(ProfileTest, SymbolicLinkIsWrittenThrough) {
  fs::create_directory(folder_ / "real");
  put_file(in_folder("real/game.ini"), "[S]\nk=1\n");
  fs::create_symlink("real/game.ini", folder_ / "relative.ini");
  fs::create_symlink(folder_ / "relative.ini", folder_ / "chain.ini");

  ASSERT_TRUE(platform::WritePrivateProfileStringA("S", "k", "2", in_folder("relative.ini")));
  ASSERT_TRUE(platform::WritePrivateProfileStringA("S", "j", "3", in_folder("chain.ini")));
  EXPECT_TRUE(fs::is_symlink(folder_ / "relative.ini"));
  EXPECT_TRUE(fs::is_symlink(folder_ / "chain.ini"));
  EXPECT_EQ(file_bytes(in_folder("real/game.ini")), "[S]\nk=2\nj=3\n");
  EXPECT_EQ(read_value(in_folder("chain.ini"), "S", "k"), "2");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "real"), fs::directory_iterator()), 1);
}

TEST_F(ProfileTest, DanglingLinkCreatesItsTarget) {
  fs::create_symlink("made.ini", folder_ / "link.ini");
  ASSERT_TRUE(platform::WritePrivateProfileStringA("S", "k", "v", in_folder("link.ini")));
  EXPECT_TRUE(fs::is_symlink(folder_ / "link.ini"));
  EXPECT_EQ(file_bytes(in_folder("made.ini")), "[S]\nk=v\n");
}

// In a sticky folder that everyone may write to, a link is followed only
// when the caller or root made it: anyone could plant one there that points
// at a file of the caller's.
TEST_F(ProfileTest, StrangersLinkInASharedFolderIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user needs a test run as root";
  const uid_t stranger = 47012;
  // Only a folder both sticky and writable by everyone is shared.
  for (auto [folder, mode] : {std::pair{"shared", 01777}, {"sticky", 01755}, {"open", 0777}}) {
    fs::create_directory(folder_ / folder);
    ASSERT_EQ(::chmod(in_folder(folder).c_str(), mode), 0);
  }
  put_file(in_folder("victim.ini"), "[S]\nk=1\n");
  struct Case {
    const char* folder;
    uid_t owner;
    bool followed;
  };
  for (Case c : {Case{"shared", stranger, false}, Case{"shared", 0, true}, Case{".", stranger, true},
                 Case{"sticky", stranger, true}, Case{"open", stranger, true}}) {
    SCOPED_TRACE(std::string(c.folder) + " " + std::to_string(c.owner));
    std::string link = in_folder(std::string(c.folder) + "/link.ini");
    fs::remove(link);
    fs::create_symlink(in_folder("victim.ini"), link);
    ASSERT_EQ(::lchown(link.c_str(), c.owner, c.owner), 0);
    EXPECT_EQ(read_value(link, "S", "k"), c.followed ? "1" : "?");
    std::string why;
    EXPECT_EQ(platform::WritePrivateProfileStringA("S", "j", "2", link, &why), c.followed);
    if (!c.followed) {
      EXPECT_EQ(why, "A link that another user left in a shared folder");
    }
    EXPECT_EQ(file_bytes(in_folder("victim.ini")), c.followed ? "[S]\nk=1\nj=2\n" : "[S]\nk=1\n");
    put_file(in_folder("victim.ini"), "[S]\nk=1\n");
    EXPECT_TRUE(fs::is_symlink(link));
  }
}

// A caller that is not root follows its own links and root's in a shared
// folder, and still not another user's.
TEST_F(ProfileTest, AUsersOwnAndRootsLinksInASharedFolderAreFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "links of other users need a test run as root";
  const uid_t caller = 47012, other = 47013;
  ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
  fs::create_directory(folder_ / "shared");
  ASSERT_EQ(::chmod(in_folder("shared").c_str(), 01777), 0);
  put_file(in_folder("victim.ini"), "[S]\nk=1\n");
  ASSERT_EQ(::chmod(in_folder("victim.ini").c_str(), 0644), 0);
  const std::string link = in_folder("shared/link.ini");
  for (auto [owner, followed] : {std::pair{caller, true}, {uid_t{0}, true}, {other, false}}) {
    SCOPED_TRACE("link of " + std::to_string(owner));
    fs::remove(link);
    fs::create_symlink(in_folder("victim.ini"), link);
    ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0);
    const pid_t parent = ::getpid();
    pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      if (::setgid(caller) != 0 || ::setuid(caller) != 0 || !cleanup::EndWithParent(parent)) ::_exit(3);
      char value[8] = {};
      platform::GetPrivateProfileStringA("S", "k", "?", value, sizeof value, link);
      ::_exit(std::string(value) == "1" ? 0 : std::string(value) == "?" ? 1 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), followed ? 0 : 1);
  }
}

TEST_F(ProfileTest, LinkLoopIsRefused) {
  fs::create_symlink("b.ini", folder_ / "a.ini");
  fs::create_symlink("a.ini", folder_ / "b.ini");
  EXPECT_EQ(read_value(in_folder("a.ini"), "S", "k"), "?");
  EXPECT_FALSE(platform::WritePrivateProfileStringA("S", "k", "v", in_folder("a.ini")));
  EXPECT_EQ(listing(), (std::vector<std::string>{"a.ini", "b.ini"}));
}

// ---- Turns at a profile -------------------------------------------------------
// A lock file is held by an open file, so a second lock in the same process
// waits for the first as another copy of the program would.

using std::chrono::milliseconds;

size_t open_descriptors() {
  return size_t(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST_F(ProfileTest, ASecondTurnWaitsForTheFirstAndGivesUpAtLast) {
  std::string path = in_folder("game.ini");
  put_file(path, "[S]\nk=1\n");
  {
    platform::ProfileLock first({path});
    ASSERT_TRUE(first.Holds(0)) << first.Why(0);
    EXPECT_EQ(listing(), (std::vector<std::string>{".game.ini.lock", "game.ini"}));

    const size_t descriptors = open_descriptors();
    auto started = std::chrono::steady_clock::now();
    platform::ProfileLock second({path}, milliseconds(150));
    EXPECT_GE(std::chrono::steady_clock::now() - started, milliseconds(150));
    EXPECT_FALSE(second.Holds(0));
    EXPECT_EQ(second.Why(0), "Another copy of the game kept it busy");
    EXPECT_EQ(open_descriptors(), descriptors) << "the turn not had kept its lock file open";
  }
  EXPECT_EQ(listing(), std::vector<std::string>{"game.ini"}) << "the lock file outlived the turn";
  platform::ProfileLock again({path}, milliseconds(150));
  EXPECT_TRUE(again.Holds(0));
}

TEST_F(ProfileTest, ATurnLetGoLetsTheWaitingOneIn) {
  std::string path = in_folder("game.ini");
  auto first = std::make_unique<platform::ProfileLock>(std::vector<std::string>{path});
  ASSERT_TRUE(first->Holds(0));
  std::thread letting_go([&] {
    std::this_thread::sleep_for(milliseconds(100));
    first.reset();
  });
  platform::ProfileLock second({path}, milliseconds(5000));
  letting_go.join();
  EXPECT_TRUE(second.Holds(0)) << second.Why(0);
}

// A holder that never lets go of the first file costs the wait there, and
// the second file still gets the whole patience: its holder lets go after
// the first wait has ended, and the turn there is had.
TEST_F(ProfileTest, EachFileGetsTheWholePatience) {
  const std::string stuck = in_folder("stuck.ini"), busy = in_folder("busy.ini");
  platform::ProfileLock frozen({stuck});
  auto holder = std::make_unique<platform::ProfileLock>(std::vector<std::string>{busy});
  ASSERT_TRUE(frozen.Holds(0) && holder->Holds(0));
  std::thread letting_go([&] {
    std::this_thread::sleep_for(milliseconds(450));
    holder.reset();
  });
  platform::ProfileLock both({stuck, busy}, milliseconds(300));
  letting_go.join();
  EXPECT_FALSE(both.Holds(0));
  EXPECT_EQ(both.Why(0), "Another copy of the game kept it busy");
  EXPECT_TRUE(both.Holds(1)) << both.Why(1);
}

// A holder removes only its own lock file: one put in its place meanwhile
// (by hand, or made by a copy that came after such a removal) stays.
TEST_F(ProfileTest, ALockFilePutInPlaceOfTheHoldersStays) {
  std::string path = in_folder("game.ini");
  {
    platform::ProfileLock lock({path});
    ASSERT_TRUE(lock.Holds(0));
    put_file(in_folder("other"), "");
    fs::rename(in_folder("other"), in_folder(".game.ini.lock"));
  }
  EXPECT_EQ(listing(), std::vector<std::string>{".game.ini.lock"});
}

TEST_F(ProfileTest, OneFileByTwoPathsIsTakenOnce) {
  std::string path = in_folder("game.ini");
  fs::create_symlink("game.ini", folder_ / "link.ini");
  auto started = std::chrono::steady_clock::now();
  platform::ProfileLock both({path, in_folder("link.ini")}, milliseconds(2000));
  EXPECT_LT(std::chrono::steady_clock::now() - started, milliseconds(1000)) << "it waited for itself";
  EXPECT_TRUE(both.Holds(0));
  EXPECT_TRUE(both.Holds(1));
}

TEST_F(ProfileTest, ATurnWhereNoLockFileCanBeMadeIsNotHeld) {
  platform::ProfileLock lock({in_folder("absent/game.ini"), in_folder("game.ini")}, milliseconds(100));
  EXPECT_FALSE(lock.Holds(0));
  EXPECT_EQ(lock.Why(0), "No such file or directory");
  EXPECT_TRUE(lock.Holds(1));
  EXPECT_FALSE(lock.Holds(2));
}

// A user who may not write another user's lock file still takes the turn
// through it, as in a shared folder.
TEST_F(ProfileTest, AnotherUsersLockFileStillGivesTheTurn) {
  if (::geteuid() != 0) GTEST_SKIP() << "a lock file of another user needs a test run as root";
  const uid_t caller = 47012;
  ASSERT_EQ(::chmod(folder_.c_str(), 01777), 0);
  std::string path = in_folder("game.ini");
  put_file(path, "[S]\nk=1\n");
  put_file(in_folder(".game.ini.lock"), "");
  ASSERT_EQ(::chmod(in_folder(".game.ini.lock").c_str(), 0644), 0);
  const pid_t parent = ::getpid();
  pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    if (::setgid(caller) != 0 || ::setuid(caller) != 0 || !cleanup::EndWithParent(parent)) ::_exit(3);
    platform::ProfileLock lock({path}, milliseconds(500));
    ::_exit(lock.Holds(0) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A program started with its standard input closed gets descriptor 0 for
// the first file it opens: a descriptor like any other, closed again when
// a turn is not had.
TEST_F(ProfileTest, DescriptorZeroServesLikeAnyOther) {
  std::string path = in_folder("game.ini");
  put_file(path, "[S]\nk=1\n");
  const pid_t parent = ::getpid();
  pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    if (!cleanup::EndWithParent(parent)) ::_exit(6);
    {
      platform::ProfileLock holder({path});
      ::close(0);
      platform::ProfileLock busy({path}, milliseconds(0));
      if (busy.Holds(0) || ::fcntl(0, F_GETFD) != -1) ::_exit(5);  // the turn not had kept descriptor 0
    }
    char value[8] = {};
    platform::GetPrivateProfileStringA("S", "k", "?", value, sizeof value, path);
    if (std::string(value) != "1") ::_exit(1);
    {
      platform::ProfileLock lock({path}, milliseconds(500));
      if (!lock.Holds(0)) ::_exit(2);
    }
    if (fs::exists(in_folder(".game.ini.lock"))) ::_exit(3);  // left by its holder
    if (!platform::WritePrivateProfileStringA("S", "k", "2", path)) ::_exit(4);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1 read, 2 turn, 3 lock file left, 4 write, 5 descriptor 0 kept";
  EXPECT_EQ(file_bytes(path), "[S]\nk=2\n");
}

// Under the turn no save of the profile runs, so its temporary files that
// are there were left by saves that were killed; other files stay.
TEST_F(ProfileTest, TakingTheTurnRemovesTemporaryFilesOfKilledSaves) {
  std::string path = in_folder("game.ini");
  put_file(path, "[S]\nk=1\n");
  for (const char* name : {".game.ini.123.tmp", ".game.ini.5.tmp", ".game.ini.4294967295.tmp", ".game.ini.tmp", ".game.ini.x1.tmp",
                           ".game.ini.12x.tmp", ".game.ini.ini.5.tmp", ".other.ini.7.tmp", "game.ini.8.tmp"})
    put_file(in_folder(name), "left");
  { platform::ProfileLock lock({path}); }
  EXPECT_EQ(listing(), (std::vector<std::string>{".game.ini.12x.tmp", ".game.ini.ini.5.tmp", ".game.ini.tmp", ".game.ini.x1.tmp",
                                                 ".other.ini.7.tmp", "game.ini", "game.ini.8.tmp"}));
}

// Whether the bytes that differ between `before` and `after` reach over a line
// end of `before`: a write replaces the rest of one line or adds lines, so
// whatever it took out of the old file lies within one line.
bool touches_two_lines(const std::string& before, const std::string& after) {
  size_t shorter = std::min(before.size(), after.size());
  size_t prefix = 0;
  while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
  size_t suffix = 0;
  while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) ++suffix;
  std::string removed = before.substr(prefix, before.size() - prefix - suffix);
  return removed.find('\n') != std::string::npos;
}

// Files pieced together from headers, entries, comments, junk and mixed line
// ends: a write always succeeds, reads back, and leaves every other entry
// reading as before.
TEST_F(ProfileTest, RandomDamagedFilesKeepOtherEntries) {
  const unsigned seed = 20261220;
  std::cout << "seed " << seed << "\n";
  std::mt19937 random(seed);
  const std::vector<std::string> pieces = {
      "[S]", "[T]", "[s]", "[S", " [ t ] x", "k=1", " K = 2 ", "j='3'", ";k=4", "", "\t",
      "\x00\xff"s, "junk", "=x", "\xEF\xBB\xBF", "j=\"", "k=\xE2\x82\xAC",
  };
  const std::vector<std::string> line_ends = {"\n", "\r\n", "", "\r"};
  const char* sections[] = {"S", "T", "s"};
  const char* keys[] = {"k", "j", "K"};
  std::string path = in_folder("random.ini");

  for (int trial = 0; trial < 400; ++trial) {
    std::string text;
    int count = std::uniform_int_distribution<int>(0, 12)(random);
    for (int i = 0; i < count; ++i) {
      text += pieces[random() % pieces.size()];
      text += line_ends[random() % line_ends.size()];
    }
    put_file(path, text);
    SCOPED_TRACE("seed " + std::to_string(seed) + " trial " + std::to_string(trial) + " file " +
                 ::testing::PrintToString(text));

    std::vector<std::string> before;
    for (const char* section : sections)
      for (const char* key : keys) before.push_back(read_value(path, section, key));

    const char* section = sections[random() % 3];
    const char* key = keys[random() % 3];
    std::string value = "v" + std::to_string(trial);
    ASSERT_TRUE(platform::WritePrivateProfileStringA(section, key, value.c_str(), path));
    EXPECT_EQ(read_value(path, section, key), value);
    EXPECT_FALSE(touches_two_lines(text, file_bytes(path)));

    size_t index = 0;
    for (const char* other_section : sections) {
      for (const char* other_key : keys) {
        bool same = strcasecmp(other_section, section) == 0 && strcasecmp(other_key, key) == 0;
        EXPECT_EQ(read_value(path, other_section, other_key), same ? value : before[index])
            << other_section << "/" << other_key;
        ++index;
      }
    }
  }
}

}  // namespace
