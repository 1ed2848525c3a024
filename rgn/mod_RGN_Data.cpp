/*
 * Holds the window shapes as blocks of pixel rectangles behind a header laid out like the Windows
 * RGNDATA structure. Each shape has a builder that writes its block through WriteBlock into
 * whatever slot it is given. LoadRGNData and LoadRGNTalkData run the builders over two static
 * tables, which RGNSlot then reads by shape number, while BuildRGNBlock writes a single shape into
 * the caller's own buffer and needs no table. Body shapes count from 0 and balloon parts from
 * kRGNTalkBase, so one number selects both the table and the slot.
 */
#include "rgn/mod_RGN_Data.h"

#include <initializer_list>

#include "platform/numeric.h"

namespace mod_RGN_Data {

// Flat arrays: the block of shape n starts at n * kRGNSlotSize. Until the loader runs, every block
// is zero and so has a rectangle count of 0.
int32_t RGNTable[kRGNSlots * kRGNSlotSize] = {};
int32_t RGNTalkTable[kRGNTalkSlots * kRGNTalkSlotSize] = {};
// The loaders below do not set these flags. Whoever calls a loader sets its flag afterwards, as
// InitRGNCanvas does for the body shapes.
int16_t RGNDataLoaded = platform::vbFalse;
int16_t RGNTalkDataLoaded = platform::vbFalse;

namespace {

// Left and top are inclusive, right and bottom exclusive, so a width is right - left and
// rectangles that share an edge do not overlap.
struct R {
  int32_t left, top, right, bottom;
};

// One block: header (size 32, type 1, count, bytes of rectangles, bound),
// then the rectangles, listed by top, then left.
void WriteBlock(int32_t* slot, int32_t count, int32_t bytes, R bound, std::initializer_list<R> rects) {
  slot[kDwSize] = 32;
  slot[kIType] = 1;
  // Count and bytes are taken as given, not worked out from the list, so a changed list needs both
  // changed too: 20 rectangles of four 32-bit values make 320 bytes.
  slot[kNCount] = count;
  slot[kNRgnSize] = bytes;
  // The bound is also given by hand and must be the smallest box round all the rectangles.
  slot[kRcBound + 0] = bound.left;
  slot[kRcBound + 1] = bound.top;
  slot[kRcBound + 2] = bound.right;
  slot[kRcBound + 3] = bound.bottom;
  int32_t* out = slot + kFirstRect;
  // No capacity check: the slot must have room for four values per rectangle after the header.
  // Values beyond the last one written keep their old content.
  for (const R& r : rects) {
    *out++ = r.left;
    *out++ = r.top;
    *out++ = r.right;
    *out++ = r.bottom;
  }
}

// Shape 0: performer, full body (stacked pose).
void MakeRGNData0(int32_t* slot) {
  WriteBlock(slot, 20, 320, {1, 1, 10, 26},
             {{5, 1, 7, 2}, {5, 2, 8, 3}, {3, 3, 9, 4}, {2, 4, 7, 6}, {8, 4, 10, 6},
              {2, 6, 10, 7}, {2, 7, 9, 8}, {3, 8, 8, 9}, {3, 9, 7, 10}, {2, 10, 7, 13},
              {2, 13, 6, 14}, {3, 14, 6, 15}, {2, 15, 6, 18}, {3, 18, 6, 19}, {3, 19, 7, 21},
              {2, 21, 4, 23}, {5, 21, 7, 23}, {1, 23, 4, 24}, {5, 23, 7, 24}, {1, 24, 8, 26}});
}

// Shape 1: head of shape 0: its first 8 rectangles.
void MakeRGNData1(int32_t* slot) {
  // The coordinates are still those of shape 0, so the head covers the body's head when both are
  // placed at the same point.
  WriteBlock(slot, 8, 128, {2, 1, 10, 9},
             {{5, 1, 7, 2}, {5, 2, 8, 3}, {3, 3, 9, 4}, {2, 4, 7, 6}, {8, 4, 10, 6},
              {2, 6, 10, 7}, {2, 7, 9, 8}, {3, 8, 8, 9}});
}

// Shape 2: performer standing.
void MakeRGNData2(int32_t* slot) {
  WriteBlock(slot, 14, 224, {1, 1, 8, 26},
             {{2, 1, 4, 3}, {3, 3, 5, 6}, {3, 6, 7, 7}, {3, 7, 8, 8}, {2, 8, 8, 11},
              {3, 11, 7, 12}, {2, 12, 6, 16}, {1, 16, 5, 19}, {1, 19, 6, 20}, {2, 20, 7, 21},
              {4, 21, 7, 23}, {3, 23, 6, 24}, {2, 24, 5, 25}, {2, 25, 6, 26}});
}

// Shape 3: performer stretched (in flight).
void MakeRGNData3(int32_t* slot) {
  WriteBlock(slot, 11, 176, {2, 1, 8, 32},
             {{2, 1, 4, 3}, {3, 3, 5, 6}, {3, 6, 7, 7}, {3, 7, 8, 8}, {2, 8, 8, 11},
              {3, 11, 7, 12}, {2, 12, 6, 20}, {3, 20, 6, 27}, {4, 27, 6, 29}, {3, 29, 6, 31},
              {4, 31, 7, 32}});
}

// Shape 4: feet of shape 3: its last 3 rectangles.
void MakeRGNData4(int32_t* slot) {
  // Also in the coordinates of its parent shape, which is why the bound starts at y 28 and not
  // near 0.
  WriteBlock(slot, 3, 48, {3, 28, 7, 32},
             {{4, 28, 6, 29}, {3, 29, 6, 31}, {4, 31, 7, 32}});
}

// Shape 5: seesaw, left end down, right end raised.
void MakeRGNData5(int32_t* slot) {
  // From y 11 down a row has two rectangles: the sloping plank and, around x 41 to 49, the stand
  // under it.
  WriteBlock(slot, 22, 352, {1, 1, 89, 17},
             {{86, 1, 89, 2}, {80, 2, 89, 3}, {74, 3, 88, 4}, {68, 4, 84, 5}, {62, 5, 78, 6},
              {57, 6, 71, 7}, {51, 7, 65, 8}, {45, 8, 58, 9}, {38, 9, 52, 10}, {32, 10, 46, 11},
              {25, 11, 38, 12}, {43, 11, 47, 12}, {18, 12, 32, 13}, {43, 12, 47, 13},
              {12, 13, 25, 14}, {42, 13, 48, 14}, {5, 14, 19, 15}, {42, 14, 48, 15},
              {1, 15, 12, 16}, {41, 15, 49, 16}, {1, 16, 6, 17}, {41, 16, 49, 17}});
}

// Shape 6: upper edge band of the raised right half of shape 5.
void MakeRGNData6(int32_t* slot) {
  // Tops and left edges equal those of the first eight rectangles of shape 5. From the third on
  // the right edge is drawn in, 85 instead of 88 at y 3, which leaves only the upper side of the
  // slope.
  WriteBlock(slot, 8, 128, {45, 1, 89, 9},
             {{86, 1, 89, 2}, {80, 2, 89, 3}, {74, 3, 85, 4}, {68, 4, 78, 5}, {62, 5, 72, 6},
              {57, 6, 65, 7}, {51, 7, 58, 8}, {45, 8, 52, 9}});
}

// Shape 7: seesaw, right end down: shape 5 mirrored.
void MakeRGNData7(int32_t* slot) {
  // Each x of shape 5 becomes 90 - x, with left and right swapped: {86, 1, 89, 2} turns into {1,
  // 1, 4, 2}. A change to shape 5 has to be repeated here, with each row listed left to right
  // again.
  WriteBlock(slot, 22, 352, {1, 1, 89, 17},
             {{1, 1, 4, 2}, {1, 2, 10, 3}, {2, 3, 16, 4}, {6, 4, 22, 5}, {12, 5, 28, 6},
              {19, 6, 33, 7}, {25, 7, 39, 8}, {32, 8, 45, 9}, {38, 9, 52, 10}, {44, 10, 58, 11},
              {43, 11, 47, 12}, {52, 11, 65, 12}, {43, 12, 47, 13}, {58, 12, 72, 13},
              {42, 13, 48, 14}, {65, 13, 78, 14}, {42, 14, 48, 15}, {71, 14, 85, 15},
              {41, 15, 49, 16}, {78, 15, 89, 16}, {41, 16, 49, 17}, {84, 16, 89, 17}});
}

// Shape 8: weight.
void MakeRGNData8(int32_t* slot) {
  // In rows 2 and 3 the gap between x 6 and 8 is a hole, outside the shape.
  WriteBlock(slot, 8, 128, {1, 1, 13, 15},
             {{6, 1, 8, 2}, {5, 2, 6, 4}, {8, 2, 9, 4}, {4, 4, 10, 5}, {3, 5, 11, 7},
              {2, 7, 12, 10}, {1, 10, 13, 14}, {2, 14, 13, 15}});
}

// Shape 10000: balloon left end, filled, with the tail at its lower left.
void MakeRGNTalkData0(int32_t* slot) {
  WriteBlock(slot, 9, 144, {0, 1, 8, 18},
             {{7, 1, 8, 2}, {5, 2, 8, 3}, {3, 3, 8, 5}, {2, 5, 8, 6}, {1, 6, 8, 11},
              {2, 11, 8, 14}, {1, 14, 8, 16}, {0, 16, 5, 17}, {0, 17, 3, 18}});
}

// Shape 10001: balloon right end, filled.
void MakeRGNTalkData1(int32_t* slot) {
  WriteBlock(slot, 9, 144, {0, 1, 7, 16},
             {{0, 1, 1, 2}, {0, 2, 3, 3}, {0, 3, 5, 5}, {0, 5, 6, 6}, {0, 6, 7, 11},
              {0, 11, 6, 12}, {0, 12, 5, 14}, {0, 14, 3, 15}, {0, 15, 1, 16}});
}

// Shape 10002: balloon left end, filled.
void MakeRGNTalkData2(int32_t* slot) {
  // Shape 10001 mirrored by 7 - x: {0, 2, 3, 3} becomes {4, 2, 7, 3}.
  WriteBlock(slot, 9, 144, {0, 1, 7, 16},
             {{6, 1, 7, 2}, {4, 2, 7, 3}, {2, 3, 7, 5}, {1, 5, 7, 6}, {0, 6, 7, 11},
              {1, 11, 7, 12}, {2, 12, 7, 14}, {4, 14, 7, 15}, {6, 15, 7, 16}});
}

// Shape 10003: balloon right end, filled, with the tail at its lower right.
void MakeRGNTalkData3(int32_t* slot) {
  // Shape 10000 mirrored by 8 - x. The tail makes these two parts one pixel wider and two rows
  // taller than 10001 and 10002.
  WriteBlock(slot, 9, 144, {0, 1, 8, 18},
             {{0, 1, 1, 2}, {0, 2, 3, 3}, {0, 3, 5, 5}, {0, 5, 6, 6}, {0, 6, 7, 11},
              {0, 11, 6, 14}, {0, 14, 7, 16}, {3, 16, 8, 17}, {5, 17, 8, 18}});
}

// Shape 10004: one-pixel outline of 10000, open on the right.
void MakeRGNTalkData4(int32_t* slot) {
  // An outline part has the number of its filled part plus 4 and the same bound, so the two
  // coincide when placed at the same point.
  WriteBlock(slot, 15, 240, {0, 1, 8, 18},
             {{7, 1, 8, 2}, {5, 2, 7, 3}, {3, 3, 5, 4}, {3, 4, 4, 5}, {2, 5, 3, 6}, {1, 6, 2, 11},
              {2, 11, 3, 12}, {2, 12, 4, 13}, {2, 13, 3, 14}, {1, 14, 2, 15}, {1, 15, 2, 16},
              {5, 15, 8, 16}, {0, 16, 1, 17}, {3, 16, 5, 17}, {0, 17, 3, 18}});
}

// Shape 10005: one-pixel outline of 10001, open on the left.
void MakeRGNTalkData5(int32_t* slot) {
  WriteBlock(slot, 11, 176, {0, 1, 7, 16},
             {{0, 1, 1, 2}, {1, 2, 3, 3}, {3, 3, 5, 4}, {4, 4, 5, 5}, {5, 5, 6, 6}, {6, 6, 7, 11},
              {5, 11, 6, 12}, {4, 12, 5, 13}, {3, 13, 5, 14}, {1, 14, 3, 15}, {0, 15, 1, 16}});
}

// Shape 10006: one-pixel outline of 10002, open on the right.
void MakeRGNTalkData6(int32_t* slot) {
  WriteBlock(slot, 11, 176, {0, 1, 7, 16},
             {{6, 1, 7, 2}, {4, 2, 6, 3}, {2, 3, 4, 4}, {2, 4, 3, 5}, {1, 5, 2, 6}, {0, 6, 1, 11},
              {1, 11, 2, 12}, {2, 12, 3, 13}, {2, 13, 4, 14}, {4, 14, 6, 15}, {6, 15, 7, 16}});
}

// Shape 10007: one-pixel outline of 10003, open on the left.
void MakeRGNTalkData7(int32_t* slot) {
  WriteBlock(slot, 15, 240, {0, 1, 8, 18},
             {{0, 1, 1, 2}, {1, 2, 3, 3}, {3, 3, 5, 4}, {4, 4, 5, 5}, {5, 5, 6, 6}, {6, 6, 7, 11},
              {5, 11, 6, 12}, {4, 12, 6, 13}, {5, 13, 6, 14}, {6, 14, 7, 15}, {0, 15, 3, 16},
              {6, 15, 7, 16}, {3, 16, 5, 17}, {7, 16, 8, 17}, {5, 17, 8, 18}});
}

using Builder = void (*)(int32_t*);
// The index is the shape number, so the order of the entries matters.
constexpr Builder kBodyBuilders[] = {MakeRGNData0, MakeRGNData1, MakeRGNData2,
                                     MakeRGNData3, MakeRGNData4, MakeRGNData5,
                                     MakeRGNData6, MakeRGNData7, MakeRGNData8};
constexpr Builder kTalkBuilders[] = {MakeRGNTalkData0, MakeRGNTalkData1, MakeRGNTalkData2,
                                     MakeRGNTalkData3, MakeRGNTalkData4, MakeRGNTalkData5,
                                     MakeRGNTalkData6, MakeRGNTalkData7};

}  // namespace

void LoadRGNData() {
  for (int shape = 0; shape < 9; ++shape) kBodyBuilders[shape](&RGNTable[shape * kRGNSlotSize]);
}

void LoadRGNTalkData() {
  // Slot 0 holds shape kRGNTalkBase, so the part number here is the shape number less that base.
  for (int part = 0; part < kRGNTalkSlots; ++part)
    kTalkBuilders[part](&RGNTalkTable[part * kRGNTalkSlotSize]);
}

// Returns false for a number without a builder and then leaves the slot untouched, so a caller
// that ignores the result should pass a zeroed buffer, as Silhouette does.
bool BuildRGNBlock(int shape, int32_t* slot) {
  if (shape >= 0 && shape < 9) {
    kBodyBuilders[shape](slot);
    return true;
  }
  if (shape >= kRGNTalkBase && shape < kRGNTalkBase + kRGNTalkSlots) {
    kTalkBuilders[shape - kRGNTalkBase](slot);
    return true;
  }
  return false;
}

// The pointer leads into the static tables: it stays valid for the whole run and must not be
// freed. The loaded flags are not consulted, so a call before loading yields a zero block, not
// null.
const int32_t* RGNSlot(int shape) {
  if (shape >= 0 && shape < kRGNSlots) return &RGNTable[shape * kRGNSlotSize];
  if (shape >= kRGNTalkBase && shape < kRGNTalkBase + kRGNTalkSlots)
    return &RGNTalkTable[(shape - kRGNTalkBase) * kRGNTalkSlotSize];
  // Negative numbers and those between or beyond the two ranges end here, so callers have to check
  // for null.
  return nullptr;
}

}  // namespace mod_RGN_Data
