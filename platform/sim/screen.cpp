/*
 * Works out where windows, their frames and their controls lie on the screen, and which of their
 * pixels show. ClientRect is the base: frame rectangles grow outward from it and control places
 * are measured inward. The shape functions then cut that area by outline and container, and add a
 * dialog's frame. Nothing is cached, so results follow the window's current state.
 */
#include "platform/sim/screen.h"

#include "platform/numeric.h"

namespace platform::sim {

namespace {

Rect Offset(Rect r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

}  // namespace

Rect FrameExtentsOf(const Window& w) {
  if (w.kind != Window::Kind::Dialog) return {};
  return {kFrameBorder, kFrameBorder + kCaptionBarHeight, kFrameBorder, kFrameBorder};
}

Rect ClientRect(const Window& w) {
  Rect r = w.PixelRect();
  if (w.kind != Window::Kind::Child) return r;
  // A child's rectangle is relative to its container, so without one it has no place on the
  // screen.
  if (!w.parent) return {};
  Rect container = ClientRect(*w.parent);
  return Offset(r, container.left, container.top);
}

Rect OuterRect(const Window& w) {
  Rect client = ClientRect(w), frame = FrameExtentsOf(w);
  // A dialog's client area {100, 100, 300, 200} gives {97, 79, 303, 203}: 3 pixels on each side,
  // 21 on top.
  return {client.left - frame.left, client.top - frame.top, client.right + frame.right,
          client.bottom + frame.bottom};
}

Rect CaptionBarRect(const Window& w) {
  Rect outer = OuterRect(w);
  return {outer.left + kFrameBorder, outer.top + kFrameBorder, outer.right - kFrameBorder,
          outer.top + kFrameBorder + kCaptionBarHeight};
}

Rect CloseBoxRect(const Window& w) {
  Rect bar = CaptionBarRect(w);
  return {bar.right - 2 - 16, bar.top + 2, bar.right - 2, bar.top + 2 + 14};
}

Rect ControlRect(const Window& w, const Geometry& place) {
  Rect client = ClientRect(w);
  Driver& driver = ActiveDriver();
  float tpx = driver.TwipsPerPixelX(), tpy = driver.TwipsPerPixelY();
  int left = client.left + IntDiv(place.left, tpx), top = client.top + IntDiv(place.top, tpy);
  // Width and height are converted on their own, so a control's pixel size does not change with
  // its position.
  return {left, top, left + IntDiv(place.width, tpx), top + IntDiv(place.height, tpy)};
}

Region ClientShape(const Window& w) {
  // Also guards the parent dereference at the end.
  if (w.kind == Window::Kind::Child && !w.parent) return {};
  Rect client = ClientRect(w);
  Region shape(client);
  if (w.outline != 0) {
    // An outline whose region was deleted behind the window's back shows
    // nothing rather than everything.
    const Region* outline = detail::RegionFromHandle(w.outline);
    // Moves a copy, because the registered outline must stay in client coordinates. If the move
    // fails, nothing shows.
    Region moved = outline ? *outline : Region();
    if (!moved.Offset(client.left, client.top)) moved = Region();
    shape = Intersect(shape, moved);
  }
  // Recursion cuts the child by every container above it, outlines included.
  if (w.kind == Window::Kind::Child) shape = Intersect(shape, ClientShape(*w.parent));
  return shape;
}

Region WindowShape(const Window& w) {
  Region shape = ClientShape(w);
  if (w.kind != Window::Kind::Dialog) return shape;
  Rect outer = OuterRect(w), client = ClientRect(w);
  // Top and bottom strips take the corners, so the four do not overlap. The outline never cuts the
  // frame.
  Rect frame[] = {
      {outer.left, outer.top, outer.right, client.top},
      {outer.left, client.top, client.left, client.bottom},
      {client.right, client.top, outer.right, client.bottom},
      {outer.left, client.bottom, outer.right, outer.bottom},
  };
  return Union(shape, Region::FromRects(frame));
}

}  // namespace platform::sim
