// Pixel images: drawing and clipping, and pictures read from XPM.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/picture.h"
#include "platform/raster.h"
#include "platform/region_engine.h"

using namespace platform;

namespace {

constexpr uint32_t kInk = 0xFF112233u, kPaper = 0xFFFFFFFFu;

// The pixels of a raster that hold `pixel`, as a picture of '#' and '.'.
std::vector<std::string> InkMap(const Raster& r, uint32_t pixel) {
  // One string for each row, from the top, so a failed comparison prints as two small pictures.
  // Pixels of any other colour show as '.'.
  std::vector<std::string> rows;
  for (int y = 0; y < r.Height(); ++y) {
    std::string row;
    for (int x = 0; x < r.Width(); ++x) row += r.At(x, y) == pixel ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST(Raster, LinesLeaveOutTheirEndPoint) {
  struct Case {
    // Which end is left out depends on the direction: (0, 0) to (4, 0) draws columns 0 to 3, while
    // (4, 2) to (0, 2) draws 4 down to 1. The slanted line has one pixel in each column at the row
    // nearest to x / 3, so columns 2 to 4 lie in row 1. Equal end points draw nothing.
    int x1, y1, x2, y2;
    std::vector<std::string> drawn;
  } cases[] = {
      {0, 0, 4, 0, {"####...", ".......", "......."}},
      {4, 2, 0, 2, {".......", ".......", ".####.."}},
      {0, 0, 6, 2, {"##.....", "..###..", ".....#."}},
      {1, 0, 1, 3, {".#.....", ".#.....", ".#....."}},
      {2, 1, 2, 1, {".......", ".......", "......."}},
      // Off the raster: only the pixels inside are drawn.
      {-3, 1, 10, 1, {".......", "#######", "......."}},
  };
  for (const Case& c : cases) {
    Raster r(7, 3, kPaper);
    r.Line(c.x1, c.y1, c.x2, c.y2, kInk);
    EXPECT_EQ(InkMap(r, kInk), c.drawn) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
  }
}

TEST(Raster, DrawingStaysInsideTheClipRegion) {
  // Right and bottom edges are exclusive: the parts cover columns 0 and 1 of rows 0 and 1, and
  // columns 3 and 4 of rows 1 and 2. Column 2 belongs to neither.
  Rect parts[] = {{0, 0, 2, 2}, {3, 1, 5, 3}};
  Region clip = Region::FromRects(parts);
  Raster r(5, 3, kPaper);
  // The rectangle reaches past the raster on all four sides, so the clip alone decides what is
  // drawn.
  r.FillRect({-10, -10, 10, 10}, kInk, &clip);
  EXPECT_EQ(InkMap(r, kInk), (std::vector<std::string>{"##...", "##.##", "...##"}));

  Raster line(5, 3, kPaper);
  line.Line(0, 1, 5, 1, kInk, &clip);
  EXPECT_EQ(InkMap(line, kInk), (std::vector<std::string>{".....", "##.##", "....."}));

  Raster filled(5, 3, kPaper);
  // Only pixels in both regions are filled. The area covers columns 1 to 3, which leaves column 1
  // of the first clip part and column 3 of the second.
  filled.FillRegion(Region(Rect{1, 0, 4, 3}), kInk, &clip);
  EXPECT_EQ(InkMap(filled, kInk), (std::vector<std::string>{".#...", ".#.#.", "...#."}));
}

TEST(Raster, ResizeKeepsTheSharedPartAndFillsTheRest) {
  Raster r(3, 2, kInk);
  // This pixel lies in row 1, which the resize to a height of 1 cuts off, so row 0 must still be
  // all ink up to column 2.
  r.Set(2, 1, kPaper);
  r.Resize(4, 1, 0xFF0000FFu);
  ASSERT_EQ(r.Width(), 4);
  ASSERT_EQ(r.Height(), 1);
  EXPECT_EQ(r.At(0, 0), kInk);
  EXPECT_EQ(r.At(2, 0), kInk);
  EXPECT_EQ(r.At(3, 0), 0xFF0000FFu);
  // A width of 0 makes the raster empty even though the height is 5.
  r.Resize(0, 5, kInk);
  EXPECT_TRUE(r.Empty());
  EXPECT_EQ(r.At(0, 0), 0u) << "reads outside give 0";
}

// A copy agrees pixel by pixel with the plain rule: each destination pixel
// inside the raster, the clip and the block takes its source pixel when
// that lies inside the source. Blocks reach over every edge, and a raster
// copies onto itself with overlap.
TEST(Raster, CopyMatchesThePixelRule) {
  // The seed differs from run to run. It is printed and put in the trace, so a failing run can be
  // repeated by setting it here.
  const unsigned seed = std::random_device{}();
  std::printf("seed %u\n", seed);
  std::mt19937 random(seed);
  auto coordinate = [&](int lo, int hi) { return std::uniform_int_distribution(lo, hi)(random); };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
    Raster src(coordinate(1, 12), coordinate(1, 12));
    // Each pixel holds its own coordinates, so a pixel copied from the wrong place shows up as a
    // wrong value. Sizes stay at 12 or less, so x never runs into the bits of y.
    for (int y = 0; y < src.Height(); ++y)
      for (int x = 0; x < src.Width(); ++x) src.Set(x, y, 0xFF000000u | (y << 8) | x);
    // Every third round copies the raster onto itself, where reading and writing may overlap.
    bool same = round % 3 == 0;
    Raster dest = same ? src : Raster(coordinate(1, 12), coordinate(1, 12), kPaper);
    std::vector<Rect> clip_parts;
    // With no parts drawn the copy gets a null clip, which means no clipping, rather than an empty
    // region, which would let nothing through.
    for (int k = coordinate(0, 3); k > 0; --k) {
      int l = coordinate(-3, 12), t = coordinate(-3, 12);
      clip_parts.push_back({l, t, l + coordinate(1, 8), t + coordinate(1, 8)});
    }
    Region clip = Region::FromRects(clip_parts);
    bool clipped = !clip_parts.empty();
    // Width and height can be 0 or -1. The loops below then do nothing, so the copy must change
    // nothing either.
    int sx = coordinate(-4, 12), sy = coordinate(-4, 12), w = coordinate(-1, 14),
        h = coordinate(-1, 14), dx = coordinate(-4, 12), dy = coordinate(-4, 12);

    Raster expected = dest;
    // source keeps the pixels from before the copy, so an overlapping block must come out as if it
    // had been read whole before anything was written.
    const Raster source = same ? dest : src;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int fx = sx + x, fy = sy + y, tx = dx + x, ty = dy + y;
        bool from_inside = fx >= 0 && fy >= 0 && fx < source.Width() && fy < source.Height();
        // tx and ty are not checked against the raster, as Set leaves points outside it alone.
        if (from_inside && (!clipped || clip.Contains(tx, ty))) expected.Set(tx, ty, source.At(fx, fy));
      }
    if (same)
      dest.Copy(dest, sx, sy, w, h, dx, dy, clipped ? &clip : nullptr);
    else
      dest.Copy(src, sx, sy, w, h, dx, dy, clipped ? &clip : nullptr);
    ASSERT_EQ(dest, expected) << "block " << sx << "," << sy << " " << w << "x" << h << " to "
                              << dx << "," << dy;
  }
}

// A block copied from a source that keeps only a few columns one by one:
// each row of it is background, kept pixels, background, into a raster that
// keeps nothing yet (so that no pixel it has not written shows) or one that
// keeps a part already.
TEST(Raster, ABlockWiderThanTheSourcesKeptPartCopiesEveryPixel) {
  Raster src(120, 60, kPaper);
  src.FillRect({50, 20, 53, 30}, kInk);     // kept: exactly these columns and rows
  src.Set(52, 25, 0xFF00FF00u);             // one pixel of its own in the middle
  // The test depends on this: were more of the source kept, the rows copied below would no longer
  // have background on both sides of the kept pixels.
  ASSERT_EQ(src.Stored(), (Rect{50, 20, 53, 30}));
  struct Case {
    const char* what;
    Rect drawn;  // what the destination keeps before the copy (empty: nothing)
  } cases[] = {{"into one colour", {}}, {"into a kept part", {0, 0, 7, 9}}};
  for (const Case& c : cases) {
    Raster dest(40, 40, 0xFF0000FFu);
    if (!IsEmptyRect(c.drawn)) dest.FillRect(c.drawn, 0xFF777777u);
    Raster expected = dest;
    // Data() makes the raster keep every pixel one by one, so the expected image does not rest on
    // the partial storage under test.
    expected.Data();
    // Rows 15 to 35 and columns 45 to 60 of the source, to (3, 4).
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 15; ++x) expected.Set(3 + x, 4 + y, src.At(45 + x, 15 + y));
    // Source column 50 lands in column 3 + 5 = 8, so the kept columns 50 to 52 arrive in 8 to 10,
    // and the kept rows 20 to 29 in 9 to 18.
    dest.Copy(src, 45, 15, 15, 20, 3, 4);
    EXPECT_TRUE(dest == expected) << c.what;
    // The green pixel at (52, 25) is 7 columns and 10 rows into the block, which puts it at (10,
    // 14).
    EXPECT_EQ(dest.At(3 + 7, 4 + 10), 0xFF00FF00u) << c.what;
    EXPECT_EQ(dest.At(3 + 4, 4 + 10), kPaper) << c.what << ": left of the kept columns";
    EXPECT_EQ(dest.At(3 + 9, 4 + 10), kPaper) << c.what << ": right of the kept columns";
    // Column 2 is just left of the block and must keep what it held before: the drawn grey in the
    // second case, the raster's first colour in the other.
    EXPECT_EQ(dest.At(2, 4), c.drawn.right > 2 ? 0xFF777777u : 0xFF0000FFu) << c.what;
  }
}

// Pixel for pixel, by reading each one.
bool SamePixels(const Raster& a, const Raster& b) {
  // Goes through At alone, so that it can serve as a check on the raster's own == as well.
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.At(x, y) != b.At(x, y)) return false;
  return true;
}

// The plain rules, pixel by pixel with At and Set, on a raster that keeps
// every pixel one by one.
struct PixelModel {
  Raster r;
  // A null clip lets every pixel through.
  bool Inside(const Region* clip, int x, int y) const { return !clip || clip->Contains(x, y); }
  void FillRect(const Rect& area, uint32_t pixel, const Region* clip) {
    // The area is cut to the raster first; an empty or reversed one leaves the loops nothing to
    // do.
    for (int y = std::max(area.top, 0); y < std::min(area.bottom, r.Height()); ++y)
      for (int x = std::max(area.left, 0); x < std::min(area.right, r.Width()); ++x)
        if (Inside(clip, x, y)) r.Set(x, y, pixel);
  }
  void FillRegion(const Region& area, uint32_t pixel, const Region* clip) {
    for (int y = 0; y < r.Height(); ++y)
      for (int x = 0; x < r.Width(); ++x)
        if (area.Contains(x, y) && Inside(clip, x, y)) r.Set(x, y, pixel);
  }
  void Copy(const Raster& source, int sx, int sy, int w, int h, int dx, int dy, const Region* clip) {
    const Raster from = source;  // onto itself: read what was there before
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int fx = sx + x, fy = sy + y;
        // Only the source side is checked here; destination points outside the raster are left to
        // Set.
        if (fx >= 0 && fy >= 0 && fx < from.Width() && fy < from.Height() && Inside(clip, dx + x, dy + y))
          r.Set(dx + x, dy + y, from.At(fx, fy));
      }
  }
  void Resize(int w, int h, uint32_t fill) {
    Raster resized(w, h, fill);
    // Without this the new raster would keep only its drawn part, and the model would share the
    // storage it is meant to check.
    resized.Data();
    for (int y = 0; y < std::min(h, r.Height()); ++y)
      for (int x = 0; x < std::min(w, r.Width()); ++x) resized.Set(x, y, r.At(x, y));
    // Replaced last, because the loop above still reads the old pixels.
    r = resized;
  }
};

// A raster keeps pixels one by one only where it was drawn on; however it
// keeps them, drawing gives the pixels of the plain rules. Rasters reach
// past the 64-pixel blocks the stored part grows by, and three colours make
// steps in the background colour common.
TEST(Raster, KeepingOnlyTheDrawnPartChangesNoPixel) {
  const unsigned seed = std::random_device{}();
  std::printf("seed %u\n", seed);
  std::mt19937 random(seed);
  auto number = [&](int lo, int hi) { return std::uniform_int_distribution(lo, hi)(random); };
  const uint32_t colours[] = {kInk, kPaper, 0xFF00FF00u};
  auto colour = [&] { return colours[number(0, 2)]; };
  // Rectangles may start outside the raster, reach past its far edges, or have no width or height
  // at all.
  auto rect = [&](int w, int h) {
    int l = number(-10, w + 5), t = number(-10, h + 5);
    return Rect{l, t, l + number(0, w + 10), t + number(0, h + 10)};
  };
  auto region = [&](int w, int h) {
    std::vector<Rect> parts;
    // The parts may overlap one another or be empty, so building the region is exercised as well.
    for (int k = number(1, 4); k > 0; --k) parts.push_back(rect(w, h));
    return Region::FromRects(parts);
  };
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
    Raster kept(number(1, 100), number(1, 100), colour());
    // Both start from the same pixels; Data() on the next line then moves the model to keeping
    // each of them.
    PixelModel model{kept};
    model.r.Data();
    for (int step = 0; step < 25; ++step) {
      // Read again at each step, since a resize in the step before may have changed the size, even
      // to 0.
      const int w = kept.Width(), h = kept.Height();
      const Region clip = region(w, h);
      // About one step in three is clipped. The region is made in any case and just not passed on
      // in the others.
      const Region* clipped = number(0, 2) == 0 ? &clip : nullptr;
      const uint32_t pixel = colour();
      const int kind = number(0, 8);
      SCOPED_TRACE("step " + std::to_string(step) + " kind " + std::to_string(kind));
      switch (kind) {
        case 0: {
          // What a fill reports as changed holds every pixel that changed.
          const Raster before = kept;
          // The box may be larger than what changed but never smaller: a caller that redraws only
          // this box must not miss a pixel.
          const Rect changed = kept.Fill(pixel, clipped);
          model.FillRect({0, 0, w, h}, pixel, clipped);
          for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
              if (kept.At(x, y) == before.At(x, y)) continue;
              ASSERT_TRUE(x >= changed.left && x < changed.right && y >= changed.top && y < changed.bottom)
                  << "pixel " << x << "," << y << " changed outside the box reported";
            }
          }
          break;
        }
        case 1: {
          Rect r = rect(w, h);
          kept.FillRect(r, pixel, clipped);
          model.FillRect(r, pixel, clipped);
          break;
        }
        case 2: {
          Region area = region(w, h);
          kept.FillRegion(area, pixel, clipped);
          model.FillRegion(area, pixel, clipped);
          break;
        }
        case 3: {  // from another raster, one colour or partly drawn on
          Raster other(number(1, 100), number(1, 100), colour());
          if (number(0, 1) == 0) other.FillRect(rect(other.Width(), other.Height()), colour());
          // Blocks begin up to 10 pixels before the source and may be larger than it, so they mix
          // drawn pixels, background and places with no source pixel.
          int sx = number(-10, 100), sy = number(-10, 100), bw = number(0, 120), bh = number(0, 120);
          int dx = number(-10, w), dy = number(-10, h);
          kept.Copy(other, sx, sy, bw, bh, dx, dy, clipped);
          model.Copy(other, sx, sy, bw, bh, dx, dy, clipped);
          break;
        }
        case 4: {  // onto itself
          int sx = number(-10, w), sy = number(-10, h), bw = number(0, w + 10), bh = number(0, h + 10);
          int dx = number(-10, w), dy = number(-10, h);
          kept.Copy(kept, sx, sy, bw, bh, dx, dy, clipped);
          model.Copy(model.r, sx, sy, bw, bh, dx, dy, clipped);
          break;
        }
        case 5: {  // the line's own pixels are the other test's; here where they go
          int x1 = number(-20, w + 20), y1 = number(-20, h + 20), x2 = number(-20, w + 20), y2 = number(-20, h + 20);
          // Both sides use the raster's own Line, so this compares only the effect of the storage,
          // not the line's shape.
          kept.Line(x1, y1, x2, y2, pixel, clipped);
          model.r.Line(x1, y1, x2, y2, pixel, clipped);
          break;
        }
        case 6: {
          // The point can lie up to two pixels outside on each side, where Set must change
          // nothing.
          int x = number(-2, w + 1), y = number(-2, h + 1);
          kept.Set(x, y, pixel);
          model.r.Set(x, y, pixel);
          break;
        }
        case 7: {
          // A size of 0 is allowed, so the steps that follow also draw on an empty raster.
          int nw = number(0, 100), nh = number(0, 100);
          kept.Resize(nw, nh, pixel);
          model.Resize(nw, nh, pixel);
          break;
        }
        case 8: {  // written through Data, as a desktop backend may
          // An empty raster has no index to pick: the range would run from 0 to -1, which the
          // distribution does not accept.
          if (w * h == 0) break;
          size_t i = static_cast<size_t>(number(0, w * h - 1));
          kept.Data()[i] = pixel;
          model.r.Data()[i] = pixel;
          break;
        }
      }
      // Compared pixel by pixel first, then with ==, which must find the two equal although they
      // store their pixels differently. Count must also agree, including pixels that exist only as
      // background.
      ASSERT_TRUE(SamePixels(kept, model.r));
      ASSERT_EQ(kept, model.r);
      ASSERT_EQ(kept.Count(pixel), model.r.Count(pixel));
    }
    if (!kept.Empty()) {
      // Only one of the two is changed, and always to a different colour, so an == that accepted
      // everything would fail here.
      kept.Set(0, 0, kept.At(0, 0) == kInk ? kPaper : kInk);
      EXPECT_FALSE(kept == model.r) << "rasters that differ in a pixel compare equal";
    }
  }
}

TEST(Raster, AFilledRasterKeepsNoPixelOneByOne) {
  Raster screen(1280, 800, kPaper);
  EXPECT_TRUE(screen.Stored() == Rect{}) << "a new raster";
  screen.FillRect({600, 700, 613, 727}, kInk);
  Rect stored = screen.Stored();
  // The stored part may be larger than the 13 x 27 box but must cover it. The limit below is two
  // 64-pixel blocks each way, 16,384 pixels against the raster's 1,024,000.
  EXPECT_TRUE(stored.left <= 600 && stored.top <= 700 && stored.right >= 613 && stored.bottom >= 727);
  EXPECT_LE((stored.right - stored.left) * (stored.bottom - stored.top), 128 * 128)
      << "a drawn box keeps about its own size";
  // stored was read before this fill, so the fill must report exactly the part that had been kept
  // until then.
  EXPECT_TRUE(screen.Fill(kPaper) == stored) << "a clear in the same colour changes the drawn box only";
  EXPECT_TRUE(screen.Fill(kPaper) == Rect{}) << "a clear of a clear raster changes nothing";
  // Drawn again so that the fill in another colour starts from a partly kept raster, not from a
  // clear one.
  screen.FillRect({600, 700, 613, 727}, kInk);
  EXPECT_TRUE(screen.Fill(kInk) == screen.Whole()) << "a clear in another colour changes everything";
  EXPECT_TRUE(screen.Stored() == Rect{}) << "a raster filled whole";
  // Background pixels count as well: all 1,024,000 are found though none is stored by itself.
  EXPECT_EQ(screen.Count(kInk), 1280 * 800);
}

// ------------------------------------------------------------------- XPM

static const char* const kArrow[] = {
    "4 3 3 1",
    "  c None",
    "# c #102030",
    "r c red",
    "#  r",
    " ## ",
    "r  #",
};

TEST(Picture, ReadsAnXpmImage) {
  Picture p = Picture::FromXpm(kArrow);
  // The header "4 3 3 1" gives 4 columns, 3 rows, 3 colours and 1 character for each pixel.
  ASSERT_EQ(p.Width(), 4);
  ASSERT_EQ(p.Height(), 3);
  EXPECT_EQ(p.PixelColor(0, 0), RGB(0x10, 0x20, 0x30));
  EXPECT_EQ(p.PixelColor(1, 0), RGB(255, 255, 255)) << "None reads as white";
  EXPECT_EQ(p.PixelColor(3, 0), RGB(255, 0, 0));
  EXPECT_EQ(p.PixelColor(2, 1), RGB(0x10, 0x20, 0x30));
  // Mirroring swaps left and right and leaves the rows in place: the red at (3, 0) moves to (0,
  // 0), and the red at (0, 2) to (3, 2).
  Picture m = p.Mirrored();
  EXPECT_EQ(m.PixelColor(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(m.PixelColor(3, 2), RGB(255, 0, 0));
  EXPECT_EQ(m.PixelColor(3, 0), RGB(0x10, 0x20, 0x30));
}

TEST(Picture, ReadsTheTextOfAnXpmFile) {
  // Two characters per pixel, a comment inside, declared as plain char*.
  const char* file = R"(/* XPM */
static char * dot_xpm[] = {
/* columns rows colors chars-per-pixel */
"2 2 2 2 ",
"aa c black",
"bb c #FFFFFF",
/* pixels */
"aabb",
"bbaa"
};
)";
  Picture p = Picture::FromXpmText(file);
  // Each row has four characters but only two pixels, since a key is two characters long: "aabb"
  // is black, then white.
  ASSERT_EQ(p.Width(), 2);
  EXPECT_EQ(p.PixelColor(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(p.PixelColor(1, 0), RGB(255, 255, 255));
  EXPECT_EQ(p.PixelColor(0, 1), RGB(255, 255, 255));
}

TEST(Picture, RefusesMalformedXpm) {
  // Each case names the one thing that is wrong with it, and the text is printed when the image is
  // not refused.
  struct Case {
    const char* why;
    std::vector<const char*> lines;
  } cases[] = {
      {"no lines", {}},
      {"header without chars per pixel", {"2 1 1", "a c black", "aa"}},
      {"letters in the header", {"2 x 1 1", "a c black", "aa"}},
      {"zero width", {"0 1 1 1", "a c black", ""}},
      {"more rows announced than given", {"2 3 1 1", "a c black", "aa", "aa"}},
      {"more colours announced than given", {"1 1 5 1", "a c black", "a"}},
      {"a short row", {"3 2 1 1", "a c black", "aaa", "aa"}},
      {"a long row", {"3 1 1 1", "a c black", "aaaa"}},
      {"an unknown pixel key", {"2 1 1 1", "a c black", "ab"}},
      {"an unknown colour name", {"1 1 1 1", "a c mauve", "a"}},
      {"a bad hex colour", {"1 1 1 1", "a c #12345G", "a"}},
      {"a colour line without colour", {"1 1 1 1", "a c", "a"}},
      {"a colour line shorter than its key", {"1 1 1 2", "a", "aa"}},
      {"a key defined twice", {"1 1 2 1", "a c black", "a c white", "a"}},
      {"a missing row pointer", {"1 1 1 1", "a c black", nullptr}},
      {"a huge size with few rows", {"100000 100000 1 1", "a c black", "a"}},
  };
  // The number of lines goes along with the pointers, so rows announced beyond the end of the list
  // can be refused without reading them. The first case passes a count of 0.
  for (const Case& c : cases)
    EXPECT_THROW(Picture::FromXpm(c.lines.data(), static_cast<int>(c.lines.size())),
                 std::invalid_argument)
        << c.why;
  // The text ends inside the colour line, before its closing quote.
  EXPECT_THROW(Picture::FromXpmText("static char *x[] = { \"1 1 1 1\", \"a c black"),
               std::invalid_argument)
      << "an unterminated string";
}

}  // namespace
