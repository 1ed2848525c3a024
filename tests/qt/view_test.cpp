// What a desktop window shows of a borderless form (qt/view.h), the same on
// X11 and on Wayland: cases where the form stands, how far it reaches off
// the screen, and what its outline covers.
#include "platform/qt/view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "platform/regions.h"
#include "platform/sim/desktop.h"

namespace {

using platform::Rect;
using platform::Window;

constexpr Rect kScreen{0, 0, 1280, 800};

// A form at (x, y) of w x h pixels (15 twips each), without an outline, or
// with one of the given rectangles of its own pixels (none: an empty region).
Window Form(int x, int y, int w, int h) {
  Window win;
  win.left = x * 15.0f, win.top = y * 15.0f, win.width = w * 15.0f, win.height = h * 15.0f;
  return win;
}

Window Form(int x, int y, int w, int h, std::vector<Rect> outline) {
  Window win = Form(x, y, w, h);
  win.outline = platform::detail::NewRegionHandle(platform::Region::FromRects(std::move(outline)));
  return win;
}

struct Case {
  const char* what;
  Window (*form)();
  Rect view;
  std::optional<std::vector<Rect>> shape;
};

TEST(BorderlessView, ShowsTheOutlinesBoxInBlocksCutToTheFormAndTheScreen) {
  platform::sim::Desktop desk;
  const Case cases[] = {
      // The weight: its 14 x 16 outline in a form of that size.
      {"a small form whole", [] { return Form(104, 784, 14, 16, {{1, 1, 13, 15}}); }, {0, 0, 14, 16},
       std::vector<Rect>{{1, 1, 13, 15}}},
      // The stack window: screen-sized, one performer standing at (600, 773).
      {"a screen-sized form with a small outline",
       [] { return Form(0, 0, 1280, 800, {{600, 773, 610, 800}}); }, {576, 768, 640, 800},
       std::vector<Rect>{{24, 5, 34, 32}}},
      // A stack taller than the screen: of its outline only the rows on
      // the screen, the band across the top cut there.
      {"a tall outline reaching above the screen",
       [] { return Form(0, 0, 1280, 800, {{600, -1500, 612, -1490}, {598, -10, 610, 30}, {601, 30, 611, 800}}); },
       {576, 0, 640, 800}, std::vector<Rect>{{22, 0, 34, 30}, {25, 30, 35, 800}}},
      // A form reaching below the screen: the view keeps whole blocks, the
      // outline cut at the view's bottom.
      {"an outline reaching below the screen", [] { return Form(0, 0, 1280, 1000, {{600, 700, 610, 1000}}); },
       {576, 640, 640, 832}, std::vector<Rect>{{24, 60, 34, 192}}},
      // No outline: the blocks the part on the screen (30 x 10) lies in.
      {"no outline, in a screen's corner", [] { return Form(1250, 790, 100, 100); }, {0, 0, 64, 64},
       std::nullopt},
      // Half off the left edge: the view keeps the whole block it reaches
      // into, so that the window stays while the form moves within it.
      {"across the left edge", [] { return Form(-70, 100, 140, 20, {{0, 0, 140, 20}}); }, {64, 0, 140, 20},
       std::vector<Rect>{{0, 0, 76, 20}}},
      // The same lower down in a taller form: the view starts at the block
      // its outline's first row lies in.
      {"across the left edge, an outline further down", [] { return Form(-70, 100, 140, 200, {{0, 70, 140, 90}}); },
       {64, 64, 140, 128}, std::vector<Rect>{{0, 6, 76, 26}}},
      // Flown far away: one pixel on the screen's edge that shows nothing.
      {"far off the screen", [] { return Form(5000000, -300, 10, 10, {{0, 0, 10, 10}}); },
       {1279 - 5000000, 300, 1280 - 5000000, 301}, std::vector<Rect>{}},
      // On the screen, but its outline shows nothing: a pixel of it that
      // shows nothing either.
      {"an empty outline", [] { return Form(10, 10, 50, 50, {}); }, {0, 0, 1, 1},
       std::vector<Rect>{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window w = c.form();
    platform::qt::FormView shown = platform::qt::BorderlessView(w, kScreen);
    EXPECT_EQ(shown.view, c.view);
    EXPECT_EQ(shown.shape, c.shape);
    if (w.outline != 0) platform::DeleteObject(w.outline);
  }
}

// Every pixel of width x height in the one set of rectangles is in the other.
void ExpectSamePixels(const std::vector<Rect>& cover, const std::vector<Rect>& shape, int width, int height) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      auto in = [x, y](const std::vector<Rect>& rects) {
        return std::any_of(rects.begin(), rects.end(),
                           [x, y](const Rect& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; });
      };
      ASSERT_EQ(in(cover), in(shape)) << "pixel " << x << "," << y;
    }
}

// Rectangles given to a compositor one by one: a cover of overlapping ones
// holds exactly the shape's pixels, with fewer rectangles where bands below
// hold the columns of one above (a performer's body).
TEST(ShapeCover, HoldsExactlyTheShapesPixelsInNoMoreRectangles) {
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  auto number = [&](int lo, int hi) { return std::uniform_int_distribution(lo, hi)(random); };
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
    std::vector<Rect> parts;
    for (int k = number(0, 12); k > 0; --k) {
      const int l = number(0, 30), t = number(0, 30);
      parts.push_back({l, t, l + number(1, 10), t + number(1, 10)});
    }
    const std::vector<Rect> shape = platform::Region::FromRects(parts).Rects();
    const std::vector<Rect> cover = platform::qt::CoverOf(shape);
    EXPECT_LE(cover.size(), shape.size());
    ExpectSamePixels(cover, shape, 42, 42);
  }
  // A column through bands of other widths is one rectangle.
  const std::vector<Rect> body = platform::Region::FromRects(std::vector<Rect>{{2, 0, 4, 10}, {0, 3, 6, 5}}).Rects();
  EXPECT_EQ(platform::qt::CoverOf(body), (std::vector<Rect>{{2, 0, 4, 10}, {0, 3, 6, 5}}));
  // Edges that sway out of step, row by row: four bands, three columns.
  const std::vector<Rect> swaying{{1, 0, 5, 1}, {0, 1, 5, 2}, {0, 2, 4, 3}, {1, 3, 4, 4}};
  EXPECT_EQ(platform::qt::CoverOf(swaying), (std::vector<Rect>{{0, 1, 1, 3}, {1, 0, 4, 4}, {4, 0, 5, 2}}));
  // Narrow columns that sway row by row, side by side with gaps between
  // (a stack of performers): covered across the columns, still exactly.
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " swaying round " + std::to_string(round));
    std::vector<Rect> rows;
    int a = number(0, 4), b = number(12, 16);
    for (int y = 0; y < 40; ++y) {
      a = std::clamp(a + number(-1, 1), 0, 6);
      b = std::clamp(b + number(-1, 1), 10, 18);
      rows.push_back({a, y, a + number(1, 3), y + 1});
      if (number(0, 3) > 0) rows.push_back({b, y, b + number(1, 3), y + 1});
    }
    const std::vector<Rect> shape = platform::Region::FromRects(rows).Rects();
    const std::vector<Rect> cover = platform::qt::CoverOf(shape);
    EXPECT_LE(cover.size(), shape.size());
    ExpectSamePixels(cover, shape, 24, 40);
  }
}

// What a new shape shows anew or no longer lies in the box; a shape that
// stays the same changes nothing.
TEST(ShapeChangeBox, BoxesWhatCameInOrWentOut) {
  using Shape = std::optional<std::vector<Rect>>;
  const Rect size{0, 0, 64, 64};
  const Shape a = std::vector<Rect>{{10, 0, 20, 10}, {10, 10, 30, 20}};
  const Shape b = std::vector<Rect>{{10, 0, 20, 10}, {12, 10, 30, 20}};
  EXPECT_EQ(platform::qt::ShapeChangeBox(a, a, size), Rect{});
  EXPECT_EQ(platform::qt::ShapeChangeBox(a, b, size), (Rect{10, 10, 30, 20}));
  EXPECT_EQ(platform::qt::ShapeChangeBox(a, std::nullopt, size), size);
  // One ends with a band more, the other's last band is its last but one:
  // both first bands and the extra band are in the box, either way round.
  const Shape longer = std::vector<Rect>{{0, 0, 5, 5}, {0, 10, 10, 20}, {0, 30, 10, 40}};
  const Shape shorter = std::vector<Rect>{{1, 0, 5, 5}, {0, 10, 10, 20}};
  EXPECT_EQ(platform::qt::ShapeChangeBox(longer, shorter, size), (Rect{0, 0, 10, 40}));
  EXPECT_EQ(platform::qt::ShapeChangeBox(shorter, longer, size), (Rect{0, 0, 10, 40}));

  // Random shapes, many alike at their start or their end as a swaying
  // stack's are: the box of the rectangles in only one of them, which holds
  // every pixel in only one.
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  auto number = [&](int lo, int hi) { return std::uniform_int_distribution(lo, hi)(random); };
  auto rows = [&](int from, int to, std::vector<Rect>& parts) {
    for (int y = from; y < to; ++y)
      for (int k = number(0, 2); k > 0; --k) {
        const int l = number(0, 50);
        parts.push_back({l, y, l + number(1, 12), y + number(1, 3)});
      }
  };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
    const int top = number(0, 64), bottom = number(top, 64);
    std::vector<Rect> above, middle_a, middle_b, below;
    rows(0, top, above);
    rows(top, bottom, middle_a);
    if (number(0, 3) > 0) rows(top, bottom, middle_b);
    rows(bottom, 64, below);
    auto shape = [&](const std::vector<Rect>& middle) {
      std::vector<Rect> parts = above;
      parts.insert(parts.end(), middle.begin(), middle.end());
      parts.insert(parts.end(), below.begin(), below.end());
      return platform::Region::FromRects(parts).Rects();
    };
    const std::vector<Rect> sa = shape(middle_a), sb = shape(middle_b);
    Rect expected{};
    for (const auto& [one, other] : {std::pair{&sa, &sb}, std::pair{&sb, &sa}})
      for (const Rect& r : *one)
        if (std::find(other->begin(), other->end(), r) == other->end())
          expected = platform::IsEmptyRect(expected)
                         ? r
                         : Rect{std::min(expected.left, r.left), std::min(expected.top, r.top),
                                std::max(expected.right, r.right), std::max(expected.bottom, r.bottom)};
    const Rect wide{0, 0, 80, 80};
    const Rect box = platform::qt::ShapeChangeBox(sa, sb, wide);
    ASSERT_EQ(box, expected);
    auto pixels = [](const std::vector<Rect>& rects) {
      std::vector<bool> in(80 * 80);
      for (const Rect& r : rects)
        for (int y = r.top; y < r.bottom; ++y)
          for (int x = r.left; x < r.right; ++x) in[y * 80 + x] = true;
      return in;
    };
    const std::vector<bool> pa = pixels(sa), pb = pixels(sb);
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 80; ++x) {
        if (pa[y * 80 + x] == pb[y * 80 + x]) continue;
        ASSERT_TRUE(x >= box.left && x < box.right && y >= box.top && y < box.bottom) << x << "," << y;
      }
    // Cut to the size asked for.
    EXPECT_EQ(platform::qt::ShapeChangeBox(sa, sb, {0, 0, 20, 20}), platform::CutRect(expected, {0, 0, 20, 20}));
  }
}

}  // namespace
