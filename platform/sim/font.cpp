/*
 * Measures and draws single lines of UTF-8 text in a fixed bitmap font. Measuring and drawing walk
 * the string through the same decoder, which moves forward by at least one byte per call, so both
 * loops end and the measured width equals the distance drawn. Drawing picks a bitmap, a hollow box
 * or nothing for each character and sends its dots through a pen that holds the target, the colour
 * and the optional clip. Nothing is kept between calls.
 */
#include "platform/sim/font.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace platform::sim {

namespace {

// A 4 x 7 glyph, one text row per pixel row, '#' for ink.
using Glyph = std::array<const char*, 7>;

struct NarrowGlyph {
  char c;
  Glyph rows;
};

// Letters are stored in upper case only, because GlyphOf folds the character before it compares.
// Each row is 4 wide, which leaves the fifth pixel of the advance as the gap to the next
// character.
constexpr NarrowGlyph kGlyphs[] = {
    {'0', {".##.", "#..#", "#.##", "##.#", "#..#", "#..#", ".##."}},
    {'1', {"..#.", ".##.", "..#.", "..#.", "..#.", "..#.", ".###"}},
    {'2', {".##.", "#..#", "...#", "..#.", ".#..", "#...", "####"}},
    {'3', {"###.", "...#", "...#", ".##.", "...#", "...#", "###."}},
    {'4', {"..#.", ".##.", "#.#.", "#.#.", "####", "..#.", "..#."}},
    {'5', {"####", "#...", "###.", "...#", "...#", "#..#", ".##."}},
    {'6', {".##.", "#...", "#...", "###.", "#..#", "#..#", ".##."}},
    {'7', {"####", "...#", "..#.", "..#.", ".#..", ".#..", ".#.."}},
    {'8', {".##.", "#..#", "#..#", ".##.", "#..#", "#..#", ".##."}},
    {'9', {".##.", "#..#", "#..#", ".###", "...#", "...#", ".##."}},
    {'A', {".##.", "#..#", "#..#", "####", "#..#", "#..#", "#..#"}},
    {'B', {"###.", "#..#", "#..#", "###.", "#..#", "#..#", "###."}},
    {'C', {".##.", "#..#", "#...", "#...", "#...", "#..#", ".##."}},
    {'D', {"###.", "#..#", "#..#", "#..#", "#..#", "#..#", "###."}},
    {'E', {"####", "#...", "#...", "###.", "#...", "#...", "####"}},
    {'F', {"####", "#...", "#...", "###.", "#...", "#...", "#..."}},
    {'G', {".##.", "#..#", "#...", "#.##", "#..#", "#..#", ".###"}},
    {'H', {"#..#", "#..#", "#..#", "####", "#..#", "#..#", "#..#"}},
    {'I', {".###", "..#.", "..#.", "..#.", "..#.", "..#.", ".###"}},
    {'J', {"...#", "...#", "...#", "...#", "...#", "#..#", ".##."}},
    {'K', {"#..#", "#.#.", "##..", "#...", "##..", "#.#.", "#..#"}},
    {'L', {"#...", "#...", "#...", "#...", "#...", "#...", "####"}},
    {'M', {"#..#", "####", "####", "#..#", "#..#", "#..#", "#..#"}},
    {'N', {"#..#", "##.#", "##.#", "#.##", "#.##", "#..#", "#..#"}},
    {'O', {".##.", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."}},
    {'P', {"###.", "#..#", "#..#", "###.", "#...", "#...", "#..."}},
    {'Q', {".##.", "#..#", "#..#", "#..#", "#.##", "#..#", ".###"}},
    {'R', {"###.", "#..#", "#..#", "###.", "#.#.", "#..#", "#..#"}},
    {'S', {".###", "#...", "#...", ".##.", "...#", "...#", "###."}},
    {'T', {"###.", ".#..", ".#..", ".#..", ".#..", ".#..", ".#.."}},
    {'U', {"#..#", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."}},
    {'V', {"#..#", "#..#", "#..#", "#..#", "#..#", ".##.", ".##."}},
    {'W', {"#..#", "#..#", "#..#", "#..#", "####", "####", "#..#"}},
    {'X', {"#..#", "#..#", ".##.", ".##.", ".##.", "#..#", "#..#"}},
    {'Y', {"#.#.", "#.#.", "#.#.", ".#..", ".#..", ".#..", ".#.."}},
    {'Z', {"####", "...#", "..#.", ".#..", "#...", "#...", "####"}},
    {'!', {".#..", ".#..", ".#..", ".#..", ".#..", "....", ".#.."}},
    {'?', {".##.", "#..#", "...#", "..#.", ".#..", "....", ".#.."}},
    {'.', {"....", "....", "....", "....", "....", "....", ".#.."}},
    {',', {"....", "....", "....", "....", "....", ".#..", "#..."}},
    {':', {"....", ".#..", "....", "....", "....", ".#..", "...."}},
    {'-', {"....", "....", "....", "####", "....", "....", "...."}},
    {'+', {"....", ".#..", ".#..", "###.", ".#..", ".#..", "...."}},
    {'=', {"....", "....", "####", "....", "####", "....", "...."}},
    {'(', {"..#.", ".#..", "#...", "#...", "#...", ".#..", "..#."}},
    {')', {".#..", "..#.", "...#", "...#", "...#", "..#.", ".#.."}},
    {'/', {"...#", "...#", "..#.", "..#.", ".#..", "#...", "#..."}},
};

// 人 in a 10 x 10 box, and the box drawn for characters without a glyph.
constexpr std::array<const char*, 10> kPerson = {
    "....#.....", "....#.....", "....#.....", "....#.....", "...#.#....",
    "...#.#....", "..#...#...", "..#...#...", ".#.....#..", "#.......#.",
};
constexpr char32_t kPersonCodePoint = 0x4EBA;

// One character of the text: its code point (or 0xFFFD for a stray byte)
// and whether it counts as ASCII.
struct Character {
  char32_t code;
  // Alone decides the advance, so a stray byte takes as much room as a decoded sequence.
  bool ascii;
};

// Decodes the next character of UTF-8 text at `i`, advancing `i`.
Character NextCharacter(std::string_view text, size_t& i) {
  // Plain char may be signed; without the cast a byte of 0x80 or more could be negative and pass
  // for ASCII.
  unsigned char lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) {
    ++i;
    return {lead, true};
  }
  int length = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  // Length 0 is a continuation byte with no lead before it. The size test keeps the reads below
  // inside the text. Only one byte is consumed: "E4 BA" at the end of the text becomes two stray
  // characters, 20 pixels wide.
  if (length == 0 || i + length > text.size()) {
    ++i;
    return {0xFFFD, false};
  }
  // The mask strips the length bits from the lead byte. For E4 BA BA the length is 3 and the mask
  // 0x0F, leaving 4; adding six bits twice gives 0x13A, then 0x4EBA.
  char32_t code = lead & (0x7F >> length);
  for (int k = 1; k < length; ++k) {
    unsigned char next = static_cast<unsigned char>(text[i + k]);
    // The sequence breaks off here, so only its lead byte is skipped and the rest is decoded
    // afresh: E4 followed by "AB" gives one box, then A and B.
    if ((next & 0xC0) != 0x80) {
      ++i;
      return {0xFFFD, false};
    }
    code = (code << 6) | (next & 0x3F);
  }
  i += length;
  return {code, false};
}

// Expects an ASCII code, which keeps both toupper and the narrowing to char in range. Null means
// there is no bitmap, as for the space, control characters and '%'; the caller decides what to
// draw then.
const Glyph* GlyphOf(char32_t code) {
  char c = static_cast<char>(std::toupper(static_cast<int>(code)));
  for (const NarrowGlyph& g : kGlyphs)
    if (g.c == c) return &g.rows;
  return nullptr;
}

// Keeps a reference to the raster and the bare clip pointer, so both must outlive the pen.
class Pen {
 public:
  Pen(Raster& raster, uint32_t pixel, const Region* clip)
      : raster_(raster), pixel_(pixel), clip_(clip) {}
  void Dot(int x, int y) {
    if (!clip_ || clip_->Contains(x, y)) raster_.Set(x, y, pixel_);
  }
  // A template because the two bitmap kinds have 7 and 10 rows. A row ends at its terminating
  // zero, so its width comes from the data, and no row may be left out of a table, since it would
  // be a null pointer.
  template <typename Rows>
  void Bitmap(const Rows& rows, int x, int y) {
    for (size_t row = 0; row < rows.size(); ++row)
      for (int col = 0; rows[row][col] != '\0'; ++col)
        if (rows[row][col] == '#') Dot(x + col, y + static_cast<int>(row));
  }
  void Box(int x, int y, int width, int height) {
    for (int k = 0; k < width; ++k) Dot(x + k, y), Dot(x + k, y + height - 1);
    // Starts and stops one short because the corners belong to the horizontal edges.
    for (int k = 1; k < height - 1; ++k) Dot(x, y + k), Dot(x + width - 1, y + k);
  }

 private:
  Raster& raster_;
  uint32_t pixel_;
  const Region* clip_;
};

}  // namespace

int SimTextWidth(std::string_view utf8) {
  int width = 0;
  for (size_t i = 0; i < utf8.size();)
    width += NextCharacter(utf8, i).ascii ? kNarrowCharWidth : kWideCharWidth;
  return width;
}

Rect DrawSimText(Raster& raster, std::string_view utf8, int x, int y, uint32_t pixel,
                 const Region* clip) {
  Pen pen(raster, pixel, clip);
  int pen_x = x;
  for (size_t i = 0; i < utf8.size();) {
    Character c = NextCharacter(utf8, i);
    if (c.ascii) {
      // The 7 glyph rows cover y + 2 to y + 8; the 3 x 5 box ends on the same bottom row.
      if (const Glyph* glyph = GlyphOf(c.code))
        pen.Bitmap(*glyph, pen_x, y + 2);
      else if (c.code > ' ' && c.code < 0x7F)
        pen.Box(pen_x, y + 4, 3, 5);
      // Also advances when nothing was drawn, so a space or a newline is a 5-pixel gap and never
      // starts a new line.
      pen_x += kNarrowCharWidth;
    } else {
      if (c.code == kPersonCodePoint)
        pen.Bitmap(kPerson, pen_x, y + 1);
      else
        pen.Box(pen_x + 1, y + 2, 8, 9);
      pen_x += kWideCharWidth;
    }
  }
  // Spans the full advance and line height and ignores the clip, so it may be larger than what
  // changed. Two ASCII characters at x = -3 end at 7 and give 0 to 7.
  Rect box{std::max(x, 0), std::max(y, 0), std::min(pen_x, raster.Width()),
           std::min(y + kLineHeight, raster.Height())};
  // Empty text, or text wholly off the raster, would otherwise give an inverted or flat rectangle.
  if (box.right <= box.left || box.bottom <= box.top) return {};
  return box;
}

}  // namespace platform::sim
