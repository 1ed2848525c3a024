// The game state that the forms share: the performers of the troupe and the
// two counters. The rest of it (TopIndex, SwayTicks, VX, VY, Flying and the
// Performers array) belongs to the seesaw form, Form1.
#pragma once

#include <cstdint>

#include "platform/regions.h"

struct Performer {
  int32_t X = 0;                 // twips, left edge in the stack (whole pixels)
  int32_t Y = 0;                 // twips, top edge in the stack (whole pixels)
  platform::COLORREF Color = 0;  // fill colour, set once at start-up
  int32_t Sway = 0;              // twips added to X when the stack is drawn
};

// Performers has 100 elements; 99 is the largest index the stack can reach.
inline constexpr int32_t kPerformersUpper = 99;

extern int32_t PlayerCount;     // performers in the stack, TopIndex + 1
extern int32_t MaxPlayerCount;  // the best record, as read at start-up
