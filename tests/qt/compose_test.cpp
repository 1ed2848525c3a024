// What a borderless window's pixels are, composed from its form's image
// (qt/paint.h), the same for the X11 upload and the Wayland buffers:
// random images, outlines and boxes against the pixels one by one.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/driver.h"
#include "platform/qt/paint.h"
#include "platform/regions.h"

namespace {

using platform::Rect;

constexpr uint32_t kUntouched = 0x12345678u;

TEST(ComposeWindow, TheImageInsideTheOutlineOpaqueTransparentOutside) {
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  auto number = [&](int lo, int hi) { return std::uniform_int_distribution(lo, hi)(random); };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
    const int width = number(1, 40), height = number(1, 30);
    platform::Window w;
    // Some pixels drawn one by one (kept), the rest one colour; the top
    // byte left as a drawing may leave it, so that making opaque shows.
    w.image = platform::Raster(width, height, 0x00A0B0C0u);
    for (int k = number(0, 3); k > 0; --k) {
      const int l = number(0, width - 1), t = number(0, height - 1);
      w.image.FillRect({l, t, l + number(1, 12), t + number(1, 8)}, static_cast<uint32_t>(random()) & 0x7FFFFFFFu);
    }
    std::vector<Rect> parts;
    for (int k = number(0, 8); k > 0; --k) {
      const int l = number(-4, width), t = number(-4, height);
      parts.push_back({l, t, l + number(1, 10), t + number(1, 6)});
    }
    const bool whole = number(0, 5) == 0;  // no outline: all of it shows
    const platform::Region outline = platform::Region::FromRects(parts);
    w.outline = whole ? 0 : platform::detail::NewRegionHandle(outline);
    const int l = number(0, width - 1), t = number(0, height - 1);
    const Rect box{l, t, number(l + 1, width), number(t + 1, height)};
    const int ratio = number(1, 2);
    const bool alpha = number(0, 1) == 1;

    const int out_width = (box.right - box.left) * ratio, out_rows = (box.bottom - box.top) * ratio;
    const size_t stride = static_cast<size_t>(out_width) + 3;  // rows with room between them
    std::vector<uint32_t> out(stride * static_cast<size_t>(out_rows), kUntouched);
    platform::qt::ComposeWindow(w, box, ratio, alpha, out.data(), stride);

    for (int y = 0; y < out_rows; ++y)
      for (size_t x = 0; x < stride; ++x) {
        const uint32_t got = out[static_cast<size_t>(y) * stride + x];
        if (x >= static_cast<size_t>(out_width)) {
          ASSERT_EQ(got, kUntouched) << "written past the box at " << x << "," << y;
          continue;
        }
        const int ix = box.left + static_cast<int>(x) / ratio, iy = box.top + y / ratio;
        const uint32_t pixel = w.image.At(ix, iy);
        const bool shows = whole || outline.Contains(ix, iy);
        const uint32_t expected = !alpha ? pixel : shows ? pixel | 0xFF000000u : 0u;
        ASSERT_EQ(got, expected) << "pixel " << ix << "," << iy << (alpha ? " with alpha" : "") << " ratio " << ratio;
      }
    if (w.outline != 0) platform::DeleteObject(w.outline);
  }
}

}  // namespace
