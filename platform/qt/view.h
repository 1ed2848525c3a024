// What a desktop window shows of a borderless form: the outline's box, cut
// to the form and the screen and widened to whole blocks of kViewBlock
// pixels, so that a swaying outline rarely moves or resizes the window, and
// the outline's rectangles inside it. The X11 and the Wayland backend both
// show their forms so. Plain C++.
#pragma once

#include <optional>
#include <vector>

#include "platform/driver.h"

namespace platform::qt {

constexpr int kViewBlock = 64;

struct FormView {
  // The part of the form shown, in the form's own pixels; never empty.
  Rect view;
  // What of the view shows and takes the pointer, in the view's own pixels:
  // nullopt for all of it, no rectangles for nothing (a form off the
  // screen keeps one pixel of it that shows nothing, and its place in the
  // stacking order).
  std::optional<std::vector<Rect>> shape;
};

// `screen`: the screen's area in pixels, where the form's place counts from.
FormView BorderlessView(const Window& w, const Rect& screen);

// A box around every pixel of `size` (a view's own pixels) that is in one
// of two shapes of a view and not in the other: what a new shape shows anew
// or no longer. nullopt stands for all of the view.
Rect ShapeChangeBox(const std::optional<std::vector<Rect>>& a, const std::optional<std::vector<Rect>>& b,
                    const Rect& size);

// Rectangles, overlapping, fewer than a banded shape's own, whose union is
// the shape: for a window system that unites them one by one.
std::vector<Rect> CoverOf(const std::vector<Rect>& banded);

}  // namespace platform::qt
