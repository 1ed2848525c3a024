// The simulated desktop's one font: fixed metrics whatever the font's name or
// size, so that text widths in tests are plain arithmetic.
//  - every ASCII character (a byte below 0x80) is 5 pixels wide, every other
//    character (a UTF-8 sequence, or a stray byte that is not one) 10;
//  - a line is 12 pixels high.
// Digits, letters (lower case drawn like upper case) and common punctuation
// have 4 x 7 glyphs two pixels below the line's top; the space draws nothing;
// 人 has a glyph of its own; any other character is drawn as a hollow box.
#pragma once

#include <string_view>

#include "platform/raster.h"
#include "platform/region_engine.h"

namespace platform::sim {

inline constexpr int kNarrowCharWidth = 5;
inline constexpr int kWideCharWidth = 10;
inline constexpr int kLineHeight = 12;

int SimTextWidth(std::string_view utf8);

// Draws a line of text with its top-left corner at (x, y), within `clip`
// when given. Returns the box it may have changed, cut to the raster.
Rect DrawSimText(Raster& raster, std::string_view utf8, int x, int y, uint32_t pixel,
                 const Region* clip = nullptr);

}  // namespace platform::sim
