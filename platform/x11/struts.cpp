#include "platform/x11/struts.h"

#include <algorithm>

namespace platform::x11 {

namespace {

// Value i of a strut, or `whole` when it has none; a value beyond any
// screen is as good as the far edge.
int32_t Value(const Strut& s, size_t i, int64_t whole) {
  return static_cast<int32_t>(std::min<int64_t>(i < s.size() ? int64_t{s[i]} : whole, 1 << 30));
}

bool Overlap(const Rect& a, const Rect& b) { return !IsEmptyRect(CutRect(a, b)); }

}  // namespace

Rect MonitorLessStruts(const Rect& monitor, int32_t root_width, int32_t root_height,
                       const std::vector<Strut>& struts) {
  Rect area = monitor;
  const int32_t w = root_width, h = root_height;
  for (const Strut& s : struts) {
    if (s.size() < 4) continue;
    // The first and last row or column of a room, as a half-open span.
    auto span = [&](size_t first, int32_t whole) {
      return std::pair{Value(s, first, 0), Value(s, first + 1, whole - 1) + 1};
    };
    auto [left_top, left_bottom] = span(4, h);
    auto [right_top, right_bottom] = span(6, h);
    auto [top_left, top_right] = span(8, w);
    auto [bottom_left, bottom_right] = span(10, w);
    const Rect left{0, left_top, Value(s, 0, 0), left_bottom};
    const Rect right{w - Value(s, 1, 0), right_top, w, right_bottom};
    const Rect top{top_left, 0, top_right, Value(s, 2, 0)};
    const Rect bottom{bottom_left, h - Value(s, 3, 0), bottom_right, h};
    if (Overlap(left, monitor)) area.left = std::max(area.left, left.right);
    if (Overlap(right, monitor)) area.right = std::min(area.right, right.left);
    if (Overlap(top, monitor)) area.top = std::max(area.top, top.bottom);
    if (Overlap(bottom, monitor)) area.bottom = std::min(area.bottom, bottom.top);
  }
  // Room that takes all of it leaves none, at the monitor's corner.
  if (area.right < area.left) area.right = area.left;
  if (area.bottom < area.top) area.bottom = area.top;
  return area;
}

}  // namespace platform::x11
