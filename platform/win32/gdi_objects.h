// The program's regions and brushes are the system's own GDI objects; this is
// how the 32-bit handles of regions.h map onto them, and the bookkeeping that
// regions.cpp keeps of the objects made through it. Internal to win32/.
#pragma once

#include "platform/win32/windows_api.h"

#include <cstdint>
#include <vector>

#include "platform/region_engine.h"
#include "platform/regions.h"

namespace platform::win32 {

// GDI handles fit in 32 bits on every Windows, so the numbers cross as they are.
inline ::HRGN GdiRegion(platform::HRGN region) {
  return reinterpret_cast<::HRGN>(static_cast<uintptr_t>(region));
}
inline ::HBRUSH GdiBrush(platform::HBRUSH brush) {
  return reinterpret_cast<::HBRUSH>(static_cast<uintptr_t>(brush));
}

// Whether the handle is a live region made through regions.h.
bool IsOurRegion(platform::HRGN region);

// The rectangles of a GDI region as the system reports them (empty when the
// handle is no region).
std::vector<Rect> RegionRects(::HRGN region);

}  // namespace platform::win32
