// The profile cases: profile files of every shape the record's file may take
// (written by hand, by another program, by an older copy), read and written
// through the two calls of profile.h, each result printed as one line. Built
// against the INI store on Linux and against KERNEL32 for Windows (run under
// Wine); scripts/win32-test.sh compares the two outputs, allowing only the
// differences listed in profile_differences.txt.
//
//   profile_cases <folder>
//
// The folder must exist and is left holding the files of the cases.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile.h"

namespace {

namespace fs = std::filesystem;

// Shared by the whole run: main sets it once, before Reads and Writes, and PathOf joins each
// case's file name to it. Used earlier, it would be empty and the names would resolve against the
// current directory.
fs::path folder;

std::string PathOf(const std::string& name) { return (folder / name).string(); }

// Replaces the named file with exactly these bytes. Binary mode matters because a Windows text
// stream would turn each \n into \r\n and spoil the line-end cases; trunc drops what an earlier
// run left under that name.
void Put(const std::string& name, const std::string& bytes) {
  std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Returns the raw contents without going through the profile calls, so a case can show what a
// write did to the file itself. A file that cannot be opened gives the text "(no file)", which
// keeps it apart from an empty file.
std::string Bytes(const std::string& name) {
  std::ifstream in(PathOf(name), std::ios::binary);
  if (!in) return "(no file)";
  // Stream-buffer iterators copy byte for byte; formatted extraction with >> would skip blanks and
  // line ends.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Control characters and bytes above 0x7E as escapes, so that a line end or a
// NUL shows in the line.
std::string Shown(const std::string& text) {
  std::string shown = "\"";
  // The loop variable is unsigned because a signed char of 0xE4 would be negative, compare below
  // 0x20 and print as FFFFFFE4 instead of E4.
  for (unsigned char c : text) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '"' || c == '\\') {
      // Escaping the quote and the backslash keeps the output unambiguous: the value "12" with its
      // quotes prints as "\"12\"", while a bare 12 prints as "12".
      shown += '\\';
      shown += static_cast<char>(c);
    } else if (c < 0x20 || c > 0x7E) {
      // An escape such as \xE4 takes four characters and a terminator, so eight bytes are enough.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown + "\"";
}

// A profile saved as UTF-16 with its byte order mark.
std::string Utf16(std::u16string_view text, bool big_endian) {
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t unit : text) {
    // Each unit is split by arithmetic, so the result does not depend on the byte order of the
    // machine. U+8A18 gives high 8A and low 18, written 18 8A for little-endian and 8A 18 for
    // big-endian. ASCII characters get a zero byte, which the string keeps because bytes are
    // appended one at a time.
    char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  }
  return bytes;
}

void Line(const std::string& what, const std::string& result) {
  // Printing stops at the first NUL of either string, so text taken from a file or a buffer has to
  // pass through Shown first, where a NUL becomes \x00.
  std::printf("%s: %s\n", what.c_str(), result.c_str());
}

// A read as the program makes it: no default, a space-filled buffer of 512
// characters of which the reader is told 511.
std::string Read(const std::string& name, const char* section, const char* key,
                 const char* default_value = nullptr, uint32_t size = 511) {
  // The buffer has one character more than the size reported to the reader, and the spaces make it
  // differ from a zeroed buffer.
  std::vector<char> buffer(size + 1, ' ');
  uint32_t count = platform::GetPrivateProfileStringA(section, key, default_value, buffer.data(),
                                                      size, PathOf(name));
  // The value is cut by the returned count, not at a NUL, so a NUL counted as part of it would
  // show. The clamp keeps the copy inside the buffer if the count is too large; the count itself
  // is printed unclamped.
  std::string value(buffer.data(), std::min<size_t>(count, buffer.size()));
  return "count " + std::to_string(count) + " " + Shown(value);
}

struct ReadCase {
  const char* what;
  std::string file;
  // The section and key most cases ask for; a case names its own only when the asked names are
  // what it tests.
  const char* section = "SAVEDATA";
  const char* key = "MaxPlayer";
};

void Reads() {
  const std::string head = "[SAVEDATA]\r\n";
  // Position in this list decides the file name, and read0.ini is read again after the loop, so
  // the first case must stay first. The lengths 510 and 511 sit on either side of the limit: a
  // size of 511 includes the terminator, leaving room for 510 characters. The literal with the NUL
  // is split after \0 because \02 would be read as a single octal escape.
  const ReadCase cases[] = {
      {"as the program writes it", head + "MaxPlayer=12\r\n"},
      {"line feeds only", "[SAVEDATA]\nMaxPlayer=12\n"},
      {"carriage returns only", "[SAVEDATA]\rMaxPlayer=12\r"},
      {"no final line end", head + "MaxPlayer=12"},
      {"blanks around the value", head + "MaxPlayer =   12   \r\n"},
      {"tabs around the value", head + "MaxPlayer\t=\t12\t\r\n"},
      {"blanks inside the value", head + "MaxPlayer= 1 2 \r\n"},
      {"blanks before the key", head + "   MaxPlayer=12\r\n"},
      {"double quotes", head + "MaxPlayer=\"12\"\r\n"},
      {"single quotes", head + "MaxPlayer='12'\r\n"},
      {"quotes with blanks inside", head + "MaxPlayer=\" 12 \"\r\n"},
      {"quotes with blanks outside", head + "MaxPlayer=  \"12\"  \r\n"},
      {"an opening quote only", head + "MaxPlayer=\"12\r\n"},
      {"a closing quote only", head + "MaxPlayer=12\"\r\n"},
      {"mixed quotes", head + "MaxPlayer=\"12'\r\n"},
      {"one quote", head + "MaxPlayer=\"\r\n"},
      {"empty quotes", head + "MaxPlayer=\"\"\r\n"},
      {"empty value", head + "MaxPlayer=\r\n"},
      {"blank value", head + "MaxPlayer=    \r\n"},
      {"equals sign in the value", head + "MaxPlayer=1=2\r\n"},
      {"a comment after the value", head + "MaxPlayer=12 ; best\r\n"},
      {"letters after the number", head + "MaxPlayer=12abc\r\n"},
      {"Japanese value", head + "MaxPlayer=\xE4\xBA\xBA\r\n"},
      {"lower-case names", "[savedata]\r\nmaxplayer=7\r\n"},
      {"blanks in the section line", "  [ SAVEDATA ]  \r\nMaxPlayer=7\r\n"},
      {"text after the section's bracket", "[SAVEDATA] old\r\nMaxPlayer=7\r\n"},
      {"section line without its bracket", "[SAVEDATA\r\nMaxPlayer=7\r\n"},
      {"the key twice", head + "MaxPlayer=3\r\nMaxPlayer=4\r\n"},
      {"the section twice", head + "Other=1\r\n[SAVEDATA]\r\nMaxPlayer=5\r\n"},
      {"the key in another section", "[OTHER]\r\nMaxPlayer=9\r\n" + head + "Best=1\r\n"},
      {"a commented-out key", head + ";MaxPlayer=3\r\nMaxPlayer=4\r\n"},
      {"a line without an equals sign", head + "MaxPlayer\r\nMaxPlayer=4\r\n"},
      {"blank lines around", "\r\n\r\n" + head + "\r\nMaxPlayer=6\r\n\r\n"},
      {"a byte order mark", "\xEF\xBB\xBF" + head + "MaxPlayer=8\r\n"},
      {"a byte order mark, key on the first line",
       "\xEF\xBB\xBF[SAVEDATA]\r\nMaxPlayer=8\r\n", "SAVEDATA", "MaxPlayer"},
      {"an entry before any section", "MaxPlayer=1\r\n" + head + "MaxPlayer=2\r\n"},
      {"a NUL inside the value", head + std::string("MaxPlayer=1\0" "2\r\n", 16)},
      {"missing key", head + "Other=1\r\n"},
      {"missing section", "[OTHER]\r\nMaxPlayer=1\r\n"},
      {"empty file", ""},
      {"value of 600 characters", head + "MaxPlayer=" + std::string(600, '7') + "\r\n"},
      {"value of 510 characters", head + "MaxPlayer=" + std::string(510, '7') + "\r\n"},
      {"value of 511 characters", head + "MaxPlayer=" + std::string(511, '7') + "\r\n"},
      {"blanks around the asked names", head + "MaxPlayer=3\r\n", " SAVEDATA ", " MaxPlayer "},
      {"UTF-16 little-endian", Utf16(u"[SAVEDATA]\r\nMaxPlayer=12\r\n", false)},
      {"UTF-16 big-endian", Utf16(u"[SAVEDATA]\r\nMaxPlayer=12\r\n", true)},
      {"UTF-16 little-endian, a comment in Japanese first", Utf16(u"; 記録\r\n[SAVEDATA]\r\nMaxPlayer=12\r\n", false)},
      {"UTF-16 big-endian, the key in another section first",
       Utf16(u"[OTHER]\r\nMaxPlayer=9\r\n[SAVEDATA]\r\nMaxPlayer=12\r\n", true)},
  };
  int n = 0;
  for (const ReadCase& c : cases) {
    // Each case gets a file of its own, so no read can see the contents of another case, and the
    // files stay in the folder for inspection.
    std::string name = "read" + std::to_string(n++) + ".ini";
    Put(name, c.file);
    Line(std::string("read, ") + c.what, Read(name, c.section, c.key));
  }
  // Nothing here creates missing.ini, so the folder must not already contain one.
  Line("read, no file", Read("missing.ini", "SAVEDATA", "MaxPlayer"));
  // The section exists but the key does not, so the reader has to fall back on the default. The
  // second default has blanks at both ends, and the quotes added by Shown reveal whether they
  // survive.
  Put("default.ini", head + "Other=1\r\n");
  Line("read, missing key with a default", Read("default.ini", "SAVEDATA", "MaxPlayer", "none"));
  Line("read, missing key with a default of blanks",
       Read("default.ini", "SAVEDATA", "MaxPlayer", "  x  "));
  // read0.ini holds 12, which fits in 4 characters with its terminator.
  Line("read into 4 characters", Read("read0.ini", "SAVEDATA", "MaxPlayer", nullptr, 4));
  Put("long.ini", head + "MaxPlayer=123456\r\n");
  // Six digits and a terminator need 7 characters, so this value must be cut; under the Win32 rule
  // 123 is returned with a count of 3.
  Line("read 6 digits into 4 characters", Read("long.ini", "SAVEDATA", "MaxPlayer", nullptr, 4));
}

struct WriteCase {
  const char* what;
  std::string before;  // the file's bytes; "(none)" for no file
  const char* section = "SAVEDATA";
  const char* key = "MaxPlayer";
  // The files below never contain a 7, so a 7 in the result can only come from the write.
  const char* value = "7";
};

void Writes() {
  const std::string head = "[SAVEDATA]\r\n";
  // The starting files vary what surrounds the entry: line ends, comments, other sections,
  // duplicates and encodings. The printed bytes then show what the write changed and what it left
  // alone.
  const WriteCase cases[] = {
      {"no file", "(none)"},
      {"empty file", ""},
      {"the entry there", head + "MaxPlayer=3\r\n"},
      {"the entry with blanks", head + "MaxPlayer = 3 \r\n"},
      {"the entry in lower case", "[savedata]\r\nmaxplayer=3\r\n"},
      {"the entry quoted", head + "MaxPlayer=\"3\"\r\n"},
      {"the section without the key", head + "Other=1\r\n"},
      {"the section, then another", head + "Other=1\r\n[NEXT]\r\nA=2\r\n"},
      {"another section only", "[OTHER]\r\nA=1\r\n"},
      {"no final line end", head + "MaxPlayer=3"},
      {"no final line end after another key", head + "Other=1"},
      {"line feeds only", "[SAVEDATA]\nMaxPlayer=3\nOther=1\n"},
      {"line feeds only, new section", "[OTHER]\nA=1\n"},
      {"comments and blank lines", "; record of the game\r\n\r\n" + head + "; best\r\nMaxPlayer=3\r\n\r\n"},
      {"blanks around other entries", head + "Other = 1 \r\nMaxPlayer=3\r\n"},
      {"a byte order mark", "\xEF\xBB\xBF" + head + "MaxPlayer=3\r\n"},
      {"the key twice", head + "MaxPlayer=3\r\nMaxPlayer=4\r\n"},
      {"the section twice", head + "Other=1\r\n[SAVEDATA]\r\nMaxPlayer=5\r\n"},
      {"a value with blanks", head + "MaxPlayer=3\r\n", "SAVEDATA", "MaxPlayer", " 7 "},
      {"an empty value", head + "MaxPlayer=3\r\n", "SAVEDATA", "MaxPlayer", ""},
      {"a longer value", head + "MaxPlayer=3\r\n", "SAVEDATA", "MaxPlayer", "1234567890"},
      {"UTF-16 little-endian, the entry there", Utf16(u"[SAVEDATA]\r\nMaxPlayer=3\r\n", false)},
      {"UTF-16 big-endian, the entry there", Utf16(u"[SAVEDATA]\r\nMaxPlayer=3\r\n", true)},
      {"UTF-16 little-endian, the section without the key", Utf16(u"[SAVEDATA]\r\nOther=1\r\n", false)},
      {"UTF-16 big-endian, another section only", Utf16(u"[OTHER]\r\nA=1\r\n", true)},
      {"UTF-16 little-endian, a comment in Japanese kept",
       Utf16(u"; 記録\r\n[SAVEDATA]\r\nMaxPlayer=3\r\n", false)},
      {"UTF-16 big-endian, text of another program kept",
       Utf16(u"[Window]\r\nTitle=シーソー\r\n[SAVEDATA]\r\nMaxPlayer=3\r\n", true)},
  };
  int n = 0;
  for (const WriteCase& c : cases) {
    std::string name = "write" + std::to_string(n++) + ".ini";
    // Without a Put the write itself has to create the file. This is the first case, so write0.ini
    // must not be in the folder beforehand.
    if (c.before != "(none)") Put(name, c.before);
    bool written = platform::WritePrivateProfileStringA(c.section, c.key, c.value, PathOf(name));
    // The bytes are printed even after a refusal, which shows whether a refused write still
    // touched the file.
    Line(std::string("write, ") + c.what,
         std::string(written ? "written " : "refused ") + Shown(Bytes(name)));
    // Reading back through the profile call checks something the bytes cannot: whether the reader
    // finds the new value, for instance when the key or section occurs twice.
    Line(std::string("write, ") + c.what + ", read back", Read(name, c.section, c.key));
  }
  // Two writes in a row, as two exits of the game.
  platform::WritePrivateProfileStringA("SAVEDATA", "MaxPlayer", "3", PathOf("twice.ini"));
  // The second write meets a file made by the first and replaces one digit with two, so the entry
  // has to grow.
  platform::WritePrivateProfileStringA("SAVEDATA", "MaxPlayer", "12", PathOf("twice.ini"));
  Line("write twice", Shown(Bytes("twice.ini")));
  // The parent folder is never created here, so the outcome depends on whether the call makes
  // missing folders or refuses.
  Line("write into a folder that is not there",
       platform::WritePrivateProfileStringA("SAVEDATA", "MaxPlayer", "1",
                                            PathOf("no-such-folder/record.ini"))
           ? "written"
           : "refused");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: profile_cases <folder>\n");
    return 2;
  }
  // Made absolute because the Win32 profile calls look for a file named without a path in the
  // Windows directory, not in the current one.
  folder = fs::absolute(argv[1]);
  std::printf("profile cases\n");
  Reads();
  Writes();
  // Zero means the cases ran, not that the results were right; the verdict comes from comparing
  // the outputs of the two builds.
  return 0;
}
