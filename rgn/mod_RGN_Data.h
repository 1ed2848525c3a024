// The shape catalogue: every built-in shape as a region-data block (the
// RGNDATA layout: a 32-byte header, then the rectangles, all signed 32-bit),
// kept in two tables that are filled on first use and never change.
//
//   shape 0 to 8         body shapes, slot = shape in RGNTable
//   shape 10000 to 10007 talk-window parts, slot = shape - 10000 in RGNTalkTable
//   shape 9              a slot that is never filled and stays all zero
#pragma once

#include <cstdint>

namespace mod_RGN_Data {

inline constexpr int kRGNSlots = 10;
inline constexpr int kRGNSlotSize = 100;
inline constexpr int kRGNTalkSlots = 8;
inline constexpr int kRGNTalkSlotSize = 68;
inline constexpr int kRGNTalkBase = 10000;

// Element offsets inside a block.
inline constexpr int kDwSize = 0, kIType = 1, kNCount = 2, kNRgnSize = 3, kRcBound = 4,
                     kFirstRect = 8;

extern int32_t RGNTable[kRGNSlots * kRGNSlotSize];
extern int32_t RGNTalkTable[kRGNTalkSlots * kRGNTalkSlotSize];
// True (-1) once the table has been filled.
extern int16_t RGNDataLoaded;
extern int16_t RGNTalkDataLoaded;

// Fill RGNTable slots 0 to 8, and RGNTalkTable slots 0 to 7.
void LoadRGNData();
void LoadRGNTalkData();

// Writes the block of a shape (0 to 8, 10000 to 10007) into `slot`, which has
// room for a whole slot of its table; false for any other number. The
// pictures of the silhouettes are drawn from it.
bool BuildRGNBlock(int shape, int32_t* slot);

// The slot of a shape in its table, or nullptr when the number has none.
const int32_t* RGNSlot(int shape);

}  // namespace mod_RGN_Data
