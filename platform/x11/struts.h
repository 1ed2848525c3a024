// The room that panels reserve on a monitor, from the struts their windows
// carry (_NET_WM_STRUT_PARTIAL, _NET_WM_STRUT): plain arithmetic on the root
// window's pixels, no X; work_area.h reads the struts.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/regions.h"

namespace platform::x11 {

// A strut as a window carries it. A partial one has twelve values: the
// room reserved along the root window's left, right, top and bottom edges,
// then the first and last row of the left and of the right room, and the
// first and last column of the top and of the bottom room (inclusive); a
// plain one has the first four, each room along its whole edge.
using Strut = std::vector<uint32_t>;

// `monitor` (half-open, the root window's pixels) less the room that the
// struts reserve where it lies on the monitor: a room along an edge of the
// root window that overlaps the monitor moves the monitor's edge on that
// side to the room's inner edge. Room on another monitor takes nothing.
// Struts with fewer than four values are no struts.
Rect MonitorLessStruts(const Rect& monitor, int32_t root_width, int32_t root_height,
                       const std::vector<Strut>& struts);

}  // namespace platform::x11
