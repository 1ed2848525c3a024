// Regions and brushes behind 32-bit handles, with the calls the shaped-window
// library makes on them. A region is a set of pixels; rectangles are half-open
// (right and bottom exclusive) everywhere.
//
// Handles are never 0 for a valid object. Whoever makes a region deletes it or
// hands it on; a window given a region as its outline owns it from then on.
//
// On the Windows build the constants below may already be macros of the
// system headers with the same values; each is defined here only when not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/rect.h"

namespace platform {

using HGDIOBJ = uint32_t;
using HRGN = uint32_t;
using HBRUSH = uint32_t;
using COLORREF = uint32_t;  // red + green * 256 + blue * 65536

// A transform for ExtCreateRegion; only the identity is supported.
struct XFORM {
  float eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
};

#ifndef RGN_AND
inline constexpr int RGN_AND = 1;
#endif
#ifndef RGN_OR
inline constexpr int RGN_OR = 2;
#endif
#ifndef ERROR
inline constexpr int ERROR = 0;
#endif
#ifndef NULLREGION
inline constexpr int NULLREGION = 1;
#endif
#ifndef SIMPLEREGION
inline constexpr int SIMPLEREGION = 2;
#endif
#ifndef COMPLEXREGION
inline constexpr int COMPLEXREGION = 3;
#endif

// The kind of a region of `rects` rectangles in canonical form: none, one
// solid rectangle, or more.
constexpr int RegionKind(size_t rects) {
  return rects == 0 ? NULLREGION : rects == 1 ? SIMPLEREGION : COMPLEXREGION;
}

#ifndef RDH_RECTANGLES
inline constexpr int RDH_RECTANGLES = 1;
#endif
#ifndef BS_SOLID
inline constexpr uint32_t BS_SOLID = 0;
#endif

// A region from a block in the RGNDATA layout: a 32-byte header (dwSize,
// iType, nCount, nRgnSize, rcBound) followed by nCount rectangles, all signed
// 32-bit. `bytes` is the length handed over. Gives 0 when the header size is
// not 32, the type is not RDH_RECTANGLES, the block is shorter than the
// header announces (including an all-zero block), or the transform is not the
// identity (nullptr counts as the identity). Empty rectangles are skipped.
HRGN ExtCreateRegion(const XFORM* xform, uint32_t bytes, const void* data);

// A rectangular region; an empty one for (0, 0, 0, 0). Edges given in the
// wrong order are swapped.
HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom);

// Moves every pixel by (dx, dy). Returns the region's kind, or ERROR for an
// unknown handle or a move that would leave the 32-bit coordinate range.
int OffsetRgn(HRGN region, int32_t dx, int32_t dy);

// dest becomes src1 AND src2 (intersection) or src1 OR src2 (union); dest may
// be one of the sources. Returns the kind of the result (NULLREGION,
// SIMPLEREGION, COMPLEXREGION) or ERROR (unknown handle or mode; dest is
// then unchanged).
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);

// What `region` holds, under a new handle: `region` itself is deleted. The
// pixels are not copied where the handles are the program's own, so a
// region that grows in place can take a new number at each step. Returns
// the new handle, or 0 (and `region` stays) for an unknown handle or when
// no handle is free.
HRGN RenewRgnHandle(HRGN region);

// The smallest box holding the region (all zero when it is empty). Returns
// the kind, or ERROR for an unknown handle (box untouched).
int GetRgnBox(HRGN region, Rect* box);

// The region's rectangles in canonical banded form (empty for an unknown
// handle).
std::vector<Rect> GetRegionRects(HRGN region);

struct LOGBRUSH {
  uint32_t lbStyle = BS_SOLID;
  COLORREF lbColor = 0;
  uintptr_t lbHatch = 0;
};

// A solid brush; 0 for a style other than BS_SOLID.
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);

// The colour of a brush; false for an unknown handle.
bool GetBrushColor(HBRUSH brush, COLORREF* color);

// Frees a region or a brush. False for an unknown handle (deleting twice is
// harmless).
bool DeleteObject(HGDIOBJ object);

// Regions and brushes alive now, so tests can prove that nothing leaks.
size_t LiveRegionCount();
size_t LiveBrushCount();

class Region;

namespace detail {
// The table behind the handles, for the window and drawing services of the
// builds whose regions are the region engine's (regions.cpp; the Windows
// build keeps its regions in GDI): a new handle for a region, and the region
// behind a handle (nullptr when the handle is not a live region). The
// pointer stays valid until that handle is deleted or the objects are reset.
// NewRegionHandle gives 0 when the table is full (65536 live objects).
HRGN NewRegionHandle(Region region);
Region* RegionFromHandle(HRGN handle);
// Forgets every object (regions and brushes); the simulated desktop calls it
// when a test starts afresh.
void ResetObjects();
}  // namespace detail

}  // namespace platform
