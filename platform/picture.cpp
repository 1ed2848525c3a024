/*
 * Decodes XPM image data into a picture's raster and makes mirrored copies of pictures.
 * FromXpmText collects the quoted strings of a C source text and hands them to FromXpm, which does
 * the decoding. FromXpm checks the header, then the colour table, then the row lengths, and only
 * after that creates the raster and looks up each pixel's key. Bad data ends in Malformed, which
 * throws, so a caller gets a complete picture or an exception. Colours pass through ToPixel on
 * their way into the raster.
 */
#include "platform/picture.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace platform {

namespace {

// Being noreturn, it lets TableColour end in a call to it without returning a value.
[[noreturn]] void Malformed(const std::string& why) {
  throw std::invalid_argument("XPM: " + why);
}

// The words are views into `text`, which must outlive them. Empty or blank text gives no words.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A colour of the table: "#RRGGBB", "None" (drawn as white) or a few names.
COLORREF ParseColour(std::string_view colour) {
  // "#FF8000" gives 15 * 16 + 15 = 255, 8 * 16 + 0 = 128 and 0. A "#" text of another length falls
  // through to the names and is refused there.
  if (colour.size() == 7 && colour[0] == '#') {
    int channel[3];
    for (int i = 0; i < 3; ++i) {
      int hi = HexDigit(colour[1 + 2 * i]), lo = HexDigit(colour[2 + 2 * i]);
      if (hi < 0 || lo < 0) Malformed("bad colour '" + std::string(colour) + "'");
      channel[i] = hi * 16 + lo;
    }
    return RGB(channel[0], channel[1], channel[2]);
  }
  static const std::map<std::string, COLORREF> names = {
      {"none", RGB(255, 255, 255)}, {"white", RGB(255, 255, 255)}, {"black", RGB(0, 0, 0)},
      {"red", RGB(255, 0, 0)},      {"green", RGB(0, 255, 0)},     {"blue", RGB(0, 0, 255)},
  };
  auto it = names.find(Lower(colour));
  if (it == names.end()) Malformed("unknown colour '" + std::string(colour) + "'");
  return it->second;
}

// The whole word must be a positive int: "12x", "0", "-3" and a number too large for int are all
// refused.
int ParseCount(std::string_view word, const char* what) {
  int value = 0;
  auto [end, err] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (err != std::errc() || end != word.data() + word.size() || value <= 0)
    Malformed(std::string("bad ") + what + " in the header");
  return value;
}

// The colour of one table line after its pixel key: pairs of a context key
// (c, m, g4, g, s) and a colour; the colour context "c" is preferred.
COLORREF TableColour(std::string_view rest) {
  std::vector<std::string_view> words = Words(rest);
  auto is_key = [](std::string_view w) {
    return w == "c" || w == "m" || w == "g4" || w == "g" || w == "s";
  };
  std::map<std::string, std::string> by_key;
  for (size_t i = 0; i < words.size();) {
    if (!is_key(words[i])) Malformed("bad colour table entry");
    std::string key(words[i++]);
    std::string value;
    // A colour runs until the next context key, its words joined by one blank: "c #FF0000 m black"
    // gives c = "#FF0000" and m = "black".
    while (i < words.size() && !is_key(words[i])) {
      if (!value.empty()) value += ' ';
      value += words[i++];
    }
    if (value.empty()) Malformed("colour table entry without a colour");
    by_key[key] = value;
  }
  // The first context present in this order wins. "s" is accepted above but not looked up, so an
  // entry with nothing else is refused.
  for (const char* key : {"c", "g", "g4", "m"})
    if (auto it = by_key.find(key); it != by_key.end()) return ParseColour(it->second);
  Malformed("colour table entry without a colour");
}

}  // namespace

Picture::Picture(int width, int height, COLORREF fill) : image_(width, height, ToPixel(fill)) {}

Picture Picture::FromXpm(const char* const* xpm, int lines) {
  if (!xpm || lines < 1 || !xpm[0]) Malformed("no header");
  std::vector<std::string_view> header = Words(xpm[0]);
  // Width, height, colours, characters per pixel, and an optional hot spot.
  // After them may come a hot spot (two numbers) and the extensions marker.
  bool extensions = header.size() == 5 || header.size() == 7;
  if (header.size() < 4 || header.size() > 7 || (extensions && header.back() != "XPMEXT"))
    Malformed("the header needs width, height, colours and characters per pixel");
  if (header.size() >= 6) {
    int hot;
    // The hot spot is only checked for being numeric; its values are dropped.
    for (size_t i = 4; i < 6; ++i)
      if (std::from_chars(header[i].data(), header[i].data() + header[i].size(), hot).ptr !=
          header[i].data() + header[i].size())
        Malformed("bad hot spot in the header");
  }
  int width = ParseCount(header[0], "width");
  int height = ParseCount(header[1], "height");
  int colours = ParseCount(header[2], "colour count");
  int chars = ParseCount(header[3], "characters per pixel");
  if (chars > 8) Malformed("more than 8 characters per pixel");
  // Every colour and every row needs a line of its own; checked before any
  // size is trusted.
  if (int64_t{lines} < 1 + int64_t{colours} + height) Malformed("fewer lines than the header says");

  // std::less<> lets find take a string_view, so the lookup for each pixel builds no string.
  std::map<std::string, uint32_t, std::less<>> table;
  for (int i = 0; i < colours; ++i) {
    const char* line = xpm[1 + i];
    if (!line) Malformed("missing colour line");
    std::string_view entry(line);
    if (entry.size() < static_cast<size_t>(chars)) Malformed("short colour line");
    // The key is cut off by length before the rest is split into words, because a blank is a valid
    // key character.
    std::string key(entry.substr(0, chars));
    if (!table.emplace(key, ToPixel(TableColour(entry.substr(chars)))).second)
      Malformed("pixel key '" + key + "' defined twice");
  }

  // Multiplied as size_t, since the product could overflow an int.
  const size_t row_length = static_cast<size_t>(width) * static_cast<size_t>(chars);
  // Checking all rows before the raster is created means its size is backed by real data, and the
  // substr calls below stay inside their rows.
  for (int y = 0; y < height; ++y) {
    const char* row = xpm[1 + colours + y];
    if (!row || std::strlen(row) != row_length)
      Malformed("row " + std::to_string(y) + " is not " + std::to_string(width) + " pixels long");
  }

  Picture picture;
  picture.image_ = Raster(width, height);
  for (int y = 0; y < height; ++y) {
    std::string_view row(xpm[1 + colours + y]);
    for (int x = 0; x < width; ++x) {
      // With 2 characters per pixel, pixel 3 has the key at bytes 6 and 7.
      auto it = table.find(row.substr(static_cast<size_t>(x) * chars, chars));
      if (it == table.end())
        Malformed("unknown pixel key in row " + std::to_string(y) + ", column " +
                  std::to_string(x));
      picture.image_.Set(x, y, it->second);
    }
  }
  return picture;
}

Picture Picture::FromXpmText(std::string_view text) {
  // The strings of the C array, in order; comments and everything outside
  // the quotes are skipped.
  std::vector<std::string> strings;
  size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, 2, "/*") == 0) {
      size_t end = text.find("*/", i + 2);
      if (end == std::string_view::npos) Malformed("unterminated comment");
      i = end + 2;
    } else if (text.compare(i, 2, "//") == 0) {
      size_t end = text.find('\n', i);
      i = end == std::string_view::npos ? text.size() : end + 1;
    } else if (text[i] == '"') {
      std::string value;
      ++i;
      while (i < text.size() && text[i] != '"') {
        if (text[i] == '\n') Malformed("line break inside a string");
        // The backslash is dropped and the next character kept, so an escaped quote does not end
        // the string.
        if (text[i] == '\\') {
          if (i + 1 >= text.size()) break;
          ++i;
        }
        value += text[i++];
      }
      if (i >= text.size()) Malformed("unterminated string");
      ++i;
      strings.push_back(std::move(value));
    } else {
      ++i;
    }
  }
  // Pointers are taken only once `strings` is complete, because its growth can move the strings
  // and leave earlier pointers dangling. Text without strings gives a count of 0, which FromXpm
  // refuses.
  std::vector<const char*> lines;
  for (const std::string& s : strings) lines.push_back(s.c_str());
  return FromXpm(lines.data(), static_cast<int>(lines.size()));
}

// Writes into a separate raster, so no source pixel is overwritten before it is read. At width 4,
// column 0 goes to 3 and column 1 to 2.
Picture Picture::Mirrored() const {
  Picture mirrored;
  mirrored.image_ = Raster(Width(), Height());
  for (int y = 0; y < Height(); ++y)
    for (int x = 0; x < Width(); ++x) mirrored.image_.Set(Width() - 1 - x, y, image_.At(x, y));
  return mirrored;
}

}  // namespace platform
