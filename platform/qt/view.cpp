#include "platform/qt/view.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace platform::qt {

namespace {

int BlockDown(int v) { return v >= 0 ? v / kViewBlock * kViewBlock : -((-v + kViewBlock - 1) / kViewBlock * kViewBlock); }
int BlockUp(int v) { return -BlockDown(-v); }
Rect Blocks(const Rect& r) { return {BlockDown(r.left), BlockDown(r.top), BlockUp(r.right), BlockUp(r.bottom)}; }

// The rectangles of a banded outline that reach into rows top to bottom
// (exclusive): the bands lie in order, so two binary searches find them.
std::span<const Rect> RowsOf(std::span<const Rect> outline, int top, int bottom) {
  auto first = std::partition_point(outline.begin(), outline.end(), [top](const Rect& r) { return r.bottom <= top; });
  auto end = std::partition_point(first, outline.end(), [bottom](const Rect& r) { return r.top < bottom; });
  return {first, end};
}

// Whether an outline with this box lies within the columns of `area`: then
// only its rows are cut, as those of a tall stack standing on the screen.
bool InColumns(const Rect& box, const Rect& area) { return box.left >= area.left && box.right <= area.right; }

// The box of what of `outline` (whose box is `box`) lies in `area`.
Rect BoxIn(std::span<const Rect> outline, const Rect& box, const Rect& area) {
  if (IsEmptyRect(area)) return {};
  const std::span<const Rect> rows = RowsOf(outline, area.top, area.bottom);
  if (rows.empty()) return {};
  if (InColumns(box, area)) {
    Rect in{INT32_MAX, std::max(rows.front().top, area.top), INT32_MIN, std::min(rows.back().bottom, area.bottom)};
    for (const Rect& r : rows) in.left = std::min(in.left, r.left), in.right = std::max(in.right, r.right);
    return in;
  }
  Rect in{};
  for (const Rect& r : rows) {
    const Rect part = CutRect(r, area);
    if (IsEmptyRect(part)) continue;
    in = IsEmptyRect(in) ? part
                         : Rect{std::min(in.left, part.left), std::min(in.top, part.top), std::max(in.right, part.right),
                                std::max(in.bottom, part.bottom)};
  }
  return in;
}

// The rectangles of `outline` (whose box is `box`) inside `view`, moved to
// the view's corner; cut like this they keep their banded order.
std::vector<Rect> ShapeInView(std::span<const Rect> outline, const Rect& box, const Rect& view) {
  const std::span<const Rect> rows = RowsOf(outline, view.top, view.bottom);
  std::vector<Rect> shape;
  if (InColumns(box, view)) {
    shape.resize(rows.size());
    std::transform(rows.begin(), rows.end(), shape.begin(), [&view](const Rect& r) {
      return Rect{r.left - view.left, std::max(r.top, view.top) - view.top, r.right - view.left,
                  std::min(r.bottom, view.bottom) - view.top};
    });
    return shape;
  }
  shape.reserve(rows.size());
  for (const Rect& r : rows) {
    Rect part = CutRect(r, view);
    if (IsEmptyRect(part)) continue;
    shape.push_back({part.left - view.left, part.top - view.top, part.right - view.left, part.bottom - view.top});
  }
  return shape;
}

}  // namespace

FormView BorderlessView(const Window& w, const Rect& screen) {
  const Rect form = w.PixelRect();
  const Rect size{0, 0, form.right - form.left, form.bottom - form.top};
  const Region* outline = w.outline != 0 ? detail::RegionFromHandle(w.outline) : nullptr;
  // The screen in the form's pixels, in 64 bits: a form flown far away is
  // still somewhere.
  const int64_t sl = int64_t{screen.left} - form.left, st = int64_t{screen.top} - form.top;
  const int64_t sr = int64_t{screen.right} - form.left, sb = int64_t{screen.bottom} - form.top;
  auto clamp = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -(1 << 30), 1 << 30)); };
  const Rect on_screen = CutRect(size, {clamp(sl), clamp(st), clamp(sr), clamp(sb)});
  const std::span<const Rect> rects = outline ? outline->Bands() : std::span<const Rect>();
  const Rect box = outline ? outline->Box() : Rect{};
  // Of a tall outline only the rows on the screen are looked at.
  const Rect shows = w.outline != 0 ? BoxIn(rects, box, on_screen) : on_screen;
  FormView result;
  // Cut to the form and to whole blocks of the screen: a form that moves
  // across the screen's edge shows the same part of itself in the same
  // window until a whole block has gone (moves in the form cost a repaint).
  result.view = CutRect(CutRect(Blocks(shows), size), Blocks(on_screen));
  if (IsEmptyRect(result.view)) {
    // Nothing of it can show: a pixel on the screen that shows nothing.
    int x = std::clamp(form.left, screen.left, std::max(screen.left, screen.right - 1));
    int y = std::clamp(form.top, screen.top, std::max(screen.top, screen.bottom - 1));
    result.view = {x - form.left, y - form.top, x - form.left + 1, y - form.top + 1};
    result.shape = std::vector<Rect>{};
  } else if (w.outline != 0) {
    result.shape = ShapeInView(rects, box, result.view);
  }
  return result;
}

Rect ShapeChangeBox(const std::optional<std::vector<Rect>>& a, const std::optional<std::vector<Rect>>& b,
                    const Rect& size) {
  if (!a || !b) return size;
  // The rectangles of either that are not also rectangles of the other: a
  // pixel in only one lies in such a rectangle. Both lists are in banded
  // order: sorted by top and left, no two with the same of both.
  auto before = [](const Rect& x, const Rect& y) { return x.top != y.top ? x.top < y.top : x.left < y.left; };
  // What both begin and end with is in both.
  auto i = a->begin(), ai = a->end(), j = b->begin(), bj = b->end();
  while (i != ai && j != bj && *i == *j) ++i, ++j;
  while (ai != i && bj != j && *(ai - 1) == *(bj - 1)) --ai, --bj;
  Rect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  auto take = [&box](const Rect& r) {
    box = {std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
           std::max(box.bottom, r.bottom)};
  };
  while (i != ai && j != bj) {
    if (before(*i, *j)) {
      take(*i++);
    } else if (before(*j, *i)) {
      take(*j++);
    } else {
      // The same corner: one rectangle in both, or one in each.
      if (!(*i == *j)) take(*i), take(*j);
      ++i, ++j;
    }
  }
  for (; i != ai; ++i) take(*i);
  for (; j != bj; ++j) take(*j);
  if (box.left > box.right) box = {};
  return CutRect(box, size);
}

namespace {

// Each rectangle goes down as far as the bands below hold all of its
// columns, and one inside a rectangle that came down from above is left out.
std::vector<Rect> RowCover(const std::vector<Rect>& shape) {
  std::vector<Rect> cover;
  // Those that came down into the current band or further, by index: only
  // they can hold one of its rectangles.
  std::vector<size_t> reaching;
  size_t below = 0;  // the first rectangle of the band after the current one
  for (size_t i = 0; i < shape.size(); i = below) {
    below = i;
    while (below < shape.size() && shape[below].top == shape[i].top) ++below;
    std::erase_if(reaching, [&](size_t c) { return cover[c].bottom <= shape[i].top; });
    const size_t reaching_before = reaching.size();
    for (size_t k = i; k < below; ++k) {
      const Rect& r = shape[k];
      const auto holds_r = [&](size_t c) {
        return cover[c].bottom >= r.bottom && cover[c].left <= r.left && cover[c].right >= r.right;
      };
      const auto from_above = reaching.begin() + static_cast<std::ptrdiff_t>(reaching_before);
      if (std::any_of(reaching.begin(), from_above, holds_r)) continue;
      Rect down = r;
      for (size_t j = below; j < shape.size() && shape[j].top == down.bottom;) {
        const int32_t top = shape[j].top;
        bool holds = false;
        for (; j < shape.size() && shape[j].top == top; ++j)
          holds = holds || (shape[j].left <= down.left && shape[j].right >= down.right);
        if (!holds) break;
        down.bottom = shape[j - 1].bottom;
      }
      if (down.bottom > r.bottom) reaching.push_back(cover.size());
      cover.push_back(down);
    }
  }
  return cover;
}

// Each column's runs of rows, the columns side by side that have the same
// run joined: a narrow shape whose edges sway row by row (a stack of
// performers) needs far fewer of these than of bands.
std::vector<Rect> ColumnCover(const std::vector<Rect>& shape, int32_t left, int32_t right) {
  struct Run {
    int32_t top, bottom;
  };
  std::vector<std::vector<Run>> columns(static_cast<size_t>(right - left));
  for (const Rect& r : shape)
    for (int32_t x = r.left; x < r.right; ++x) {
      std::vector<Run>& runs = columns[static_cast<size_t>(x - left)];
      if (!runs.empty() && runs.back().bottom == r.top) {
        runs.back().bottom = r.bottom;
      } else {
        runs.push_back({r.top, r.bottom});
      }
    }
  std::vector<Rect> cover;
  // The rectangles that reach the column before, one per run there.
  std::vector<size_t> open, next;
  for (size_t c = 0; c < columns.size(); ++c) {
    const int32_t x = left + static_cast<int32_t>(c);
    next.clear();
    size_t o = 0;
    for (const Run& run : columns[c]) {
      while (o < open.size() && cover[open[o]].top < run.top) ++o;
      if (o < open.size() && cover[open[o]].top == run.top && cover[open[o]].bottom == run.bottom) {
        cover[open[o]].right = x + 1;
        next.push_back(open[o]);
      } else {
        next.push_back(cover.size());
        cover.push_back({x, run.top, x + 1, run.bottom});
      }
    }
    open.swap(next);
  }
  return cover;
}

}  // namespace

// The fewer of two covers: down the bands, or across the columns. The
// columns are looked at only where the shape is narrow for its bands.
std::vector<Rect> CoverOf(const std::vector<Rect>& shape) {
  std::vector<Rect> rows = RowCover(shape);
  if (shape.empty()) return rows;
  int32_t left = shape.front().left, right = shape.front().right;
  int64_t cells = 0;
  for (const Rect& r : shape) {
    left = std::min(left, r.left);
    right = std::max(right, r.right);
    cells += r.right - r.left;
  }
  if (cells > 32 * static_cast<int64_t>(shape.size())) return rows;
  std::vector<Rect> columns = ColumnCover(shape, left, right);
  return columns.size() < rows.size() ? columns : rows;
}

}  // namespace platform::qt
