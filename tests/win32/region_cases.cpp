// The region cases: every call of regions.h that the program makes, on the
// blocks, shapes and moves it makes them with, and a long seeded run of
// random ones, each result printed as one line. Built against the region
// engine on Linux and against GDI for Windows (run under Wine); the two
// outputs must be the same line for line (scripts/win32-test.sh compares
// them).
//
//   region_cases [seed]
//
// Only regions.h and the shape catalogue are used, and the random run draws
// from a generator of its own, so both builds make exactly the same calls.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/regions.h"
#include "rgn/mod_RGN_Data.h"
#include "tests/regions/region_blocks.h"

using namespace platform;
using region_test::Block;
using region_test::Bytes;
using region_test::Header;
using region_test::kWeight;

namespace {

// xorshift32: the same numbers from every compiler and library.
class Numbers {
 public:
  explicit Numbers(uint32_t seed) : state_(seed ? seed : 1) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  int32_t Between(int32_t low, int32_t high) {  // both included
    return low + static_cast<int32_t>(Next() % static_cast<uint32_t>(high - low + 1));
  }

 private:
  uint32_t state_;
};

std::string Text(const Rect& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// A region as the program can see it: kind, bounding box, rectangles.
std::string Text(HRGN region) {
  if (region == 0) return "no region";
  Rect box{-1, -1, -1, -1};
  int kind = GetRgnBox(region, &box);
  std::string text = "kind " + std::to_string(kind) + " box " + Text(box) + " rects";
  for (const Rect& r : GetRegionRects(region)) text += " " + Text(r);
  return text;
}

void Line(const std::string& what, const std::string& result) {
  std::printf("%s: %s\n", what.c_str(), result.c_str());
}

HRGN FromRects(const std::vector<Rect>& rects) {
  std::vector<int32_t> block = Block(rects);
  return ExtCreateRegion(nullptr, Bytes(block), block.data());
}

// The shape's region as MakeRGN builds it: the slot handed over with the
// length its header gives.
HRGN Shape(int shape) {
  const int32_t* slot = mod_RGN_Data::RGNSlot(shape);
  if (slot == nullptr) return 0;
  uint32_t bytes = static_cast<uint32_t>(slot[mod_RGN_Data::kNRgnSize] + slot[mod_RGN_Data::kDwSize]);
  return ExtCreateRegion(nullptr, bytes, slot);
}

void Blocks() {
  const uint32_t full = Bytes(Block(kWeight));
  struct Case {
    const char* what;
    Header header;
    uint32_t bytes;
  } cases[] = {
      {"header size 0", {.size = 0, .count = 8, .data_size = 128}, full},
      {"header size 31", {.size = 31, .count = 8, .data_size = 128}, full},
      {"header size 33", {.size = 33, .count = 8, .data_size = 128}, full},
      {"header size 64", {.size = 64, .count = 8, .data_size = 128}, full},
      {"type 0", {.type = 0, .count = 8, .data_size = 128}, full},
      {"type 2", {.type = 2, .count = 8, .data_size = 128}, full},
      {"one byte short", {.count = 8, .data_size = 128}, full - 1},
      {"one rectangle short", {.count = 8, .data_size = 128}, full - 16},
      {"header only", {.count = 8, .data_size = 128}, 32},
      {"shorter than a header", {.count = 0, .data_size = 0}, 31},
      {"negative count", {.count = -1, .data_size = 128}, full},
      {"negative data size", {.count = 8, .data_size = -16}, full},
      {"data size 0", {.count = 8, .data_size = 0}, full},
      {"count far beyond the block", {.count = INT32_MAX, .data_size = 128}, full},
      {"fewer rectangles counted", {.count = 3, .data_size = 128}, full},
      {"more bytes than needed", {.count = 8, .data_size = 128}, full + 100},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> block = Block(kWeight, c.header);
    block.resize(100, 0);  // a table slot is longer than its block
    HRGN region = ExtCreateRegion(nullptr, c.bytes, block.data());
    Line(std::string("block, ") + c.what, Text(region));
    DeleteObject(region);
  }

  const std::vector<int32_t> zeros(100, 0);
  Line("all-zero block, 0 bytes", Text(ExtCreateRegion(nullptr, 0, zeros.data())));
  Line("all-zero block, whole", Text(ExtCreateRegion(nullptr, Bytes(zeros), zeros.data())));
  Line("no block", Text(ExtCreateRegion(nullptr, full, nullptr)));

  const std::vector<int32_t> weight = Block(kWeight);
  const XFORM identity;
  HRGN region = ExtCreateRegion(&identity, full, weight.data());
  Line("identity transform", Text(region));
  DeleteObject(region);
  XFORM scaled;
  scaled.eM11 = 2;
  XFORM moved;
  moved.eDx = 3;
  Line("scaling transform", Text(ExtCreateRegion(&scaled, full, weight.data())));
  Line("moving transform", Text(ExtCreateRegion(&moved, full, weight.data())));

  std::vector<unsigned char> unaligned(full + 1);
  std::copy_n(reinterpret_cast<const unsigned char*>(weight.data()), full, unaligned.data() + 1);
  region = ExtCreateRegion(nullptr, full, unaligned.data() + 1);
  Line("block at an odd address", Text(region));
  DeleteObject(region);

  region = FromRects({});
  Line("block without rectangles", Text(region));
  DeleteObject(region);

  // In any order, overlapping, empty or with swapped edges: their union.
  region = FromRects({{5, 5, 9, 9}, {0, 0, 6, 6}, {3, 3, 3, 8}, {9, 0, 2, 4}, {0, 9, 4, 9}});
  Line("untidy rectangles", Text(region));
  DeleteObject(region);
  // Touching side by side and one above the other: joined.
  region = FromRects({{0, 0, 4, 2}, {4, 0, 8, 2}, {0, 2, 8, 4}, {2, 4, 6, 6}, {2, 6, 6, 8}});
  Line("touching rectangles", Text(region));
  DeleteObject(region);
}

void Rectangles() {
  struct Case {
    int32_t left, top, right, bottom;
  } cases[] = {{0, 0, 0, 0},    {1, 2, 5, 6},       {5, 6, 1, 2},           {5, 2, 1, 6},
               {1, 2, 5, 2},    {-7, -3, -9, 4},    {-100000, 0, 100000, 1}};
  for (const Case& c : cases) {
    HRGN region = CreateRectRgn(c.left, c.top, c.right, c.bottom);
    Line("rectangle " + Text(Rect{c.left, c.top, c.right, c.bottom}), Text(region));
    DeleteObject(region);
  }
}

void FailedCalls() {
  HRGN dest = FromRects(kWeight);
  HRGN other = CreateRectRgn(0, 0, 4, 4);
  HRGN gone = CreateRectRgn(0, 0, 1, 1);
  DeleteObject(gone);
  LOGBRUSH solid;
  HBRUSH brush = CreateBrushIndirect(&solid);
  for (int mode : {0, 3, 4, 5, 6, -1})
    Line("combine mode " + std::to_string(mode), std::to_string(CombineRgn(dest, dest, other, mode)));
  struct Bad {
    const char* what;
    HRGN handle;
  } bad[] = {{"handle 0", 0}, {"deleted region", gone}, {"brush", brush}};
  for (const Bad& b : bad) {
    std::string what = std::string("with a ") + b.what;
    Line(what + ", OR into", std::to_string(CombineRgn(dest, b.handle, other, RGN_OR)));
    Line(what + ", AND with", std::to_string(CombineRgn(dest, other, b.handle, RGN_AND)));
    Line(what + " as dest", std::to_string(CombineRgn(b.handle, dest, other, RGN_OR)));
    Line(what + ", moved", std::to_string(OffsetRgn(b.handle, 1, 1)));
    Rect box{1, 2, 3, 4};
    Line(what + ", box", std::to_string(GetRgnBox(b.handle, &box)) + " " + Text(box));
    Line(what + ", rectangles", std::to_string(GetRegionRects(b.handle).size()));
  }
  Line("box into nothing", std::to_string(GetRgnBox(dest, nullptr)));
  Line("moved out of range right", std::to_string(OffsetRgn(dest, INT32_MAX, 0)));
  Line("moved out of range down", std::to_string(OffsetRgn(dest, 0, INT32_MAX - 14)));
  Line("moved out of range left", std::to_string(OffsetRgn(dest, INT32_MIN, 0)));
  Line("after the refused moves", Text(dest));
  HRGN empty = CreateRectRgn(0, 0, 0, 0);
  Line("empty region moved far", std::to_string(OffsetRgn(empty, INT32_MAX, INT32_MAX)));
  Line("deleting twice", std::to_string(DeleteObject(dest)) + " " + std::to_string(DeleteObject(dest)));
  Line("deleting 0", std::to_string(DeleteObject(0)));
  for (HGDIOBJ h : {other, empty, brush}) DeleteObject(h);
}

void Brushes() {
  LOGBRUSH teal{.lbStyle = BS_SOLID, .lbColor = 0x808000};
  HBRUSH brush = CreateBrushIndirect(&teal);
  COLORREF colour = 0;
  Line("solid brush", std::string(brush ? "made" : "none") + ", colour " +
                          std::to_string(GetBrushColor(brush, &colour) ? colour : 0xFFFFFFFFu));
  DeleteObject(brush);
  LOGBRUSH hollow{.lbStyle = 1}, hatched{.lbStyle = 2, .lbHatch = 3};
  for (const LOGBRUSH* b : {&hollow, &hatched}) {
    HBRUSH made = CreateBrushIndirect(b);
    Line("brush of style " + std::to_string(b->lbStyle), made ? "made" : "none");
    DeleteObject(made);
  }
  Line("brush from nothing", CreateBrushIndirect(nullptr) ? "made" : "none");
}

// The program's own regions: each shape, and the overlap tests it makes
// (the weight against the seesaw's raised end, a falling performer against
// the top of the stack) over a grid of offsets around them.
void Shapes() {
  mod_RGN_Data::LoadRGNData();
  mod_RGN_Data::LoadRGNTalkData();
  std::vector<int> shapes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (int talk = 10000; talk <= 10007; ++talk) shapes.push_back(talk);
  for (int shape : shapes) {
    HRGN region = Shape(shape);
    Line("shape " + std::to_string(shape), Text(region));
    DeleteObject(region);
  }
  struct Pair {
    int moving, still;
  } pairs[] = {{8, 6}, {8, 8}, {1, 4}, {4, 1}, {0, 0}, {10001, 10003}};
  for (const Pair& p : pairs) {
    std::string kinds;
    for (int dy = -20; dy <= 20; dy += 2) {
      for (int dx = -20; dx <= 100; dx += 3) {
        HRGN a = Shape(p.moving), b = Shape(p.still);
        OffsetRgn(a, dx, dy);
        kinds += std::to_string(CombineRgn(a, a, b, RGN_AND));
        DeleteObject(a);
        DeleteObject(b);
      }
      kinds += dy < 20 ? "/" : "";
    }
    Line("shape " + std::to_string(p.moving) + " over shape " + std::to_string(p.still), kinds);
  }
  // The canvas: every shape of a stack joined into one region.
  HRGN stack = CreateRectRgn(0, 0, 0, 0);
  for (int i = 0; i < 12; ++i) {
    HRGN performer = Shape(0);
    OffsetRgn(performer, (i % 3) * 2, -26 * i);
    CombineRgn(stack, stack, performer, RGN_OR);
    DeleteObject(performer);
  }
  Line("a stack of twelve", Text(stack));
  DeleteObject(stack);
}

std::vector<Rect> RandomRects(Numbers& numbers) {
  std::vector<Rect> rects(numbers.Between(0, 10));
  for (Rect& r : rects) {
    // Half of the edges on a coarse lattice, so that rectangles touch and
    // neighbouring bands repeat; some rectangles stay empty or swapped.
    bool lattice = numbers.Between(0, 1) == 0;
    auto edge = [&] { return lattice ? 4 * numbers.Between(0, 4) : numbers.Between(-2, 18); };
    r = {edge(), edge(), edge(), edge()};
    if (numbers.Between(0, 9) < 8) {
      if (r.left > r.right) std::swap(r.left, r.right);
      if (r.top > r.bottom) std::swap(r.top, r.bottom);
    }
  }
  return rects;
}

void RandomOperations(uint32_t seed, int steps) {
  Numbers numbers(seed);
  constexpr int kPool = 4;
  HRGN pool[kPool];
  for (HRGN& r : pool) r = FromRects(RandomRects(numbers));
  for (int step = 0; step < steps; ++step) {
    int dest = numbers.Between(0, kPool - 1);
    int what = numbers.Between(0, 9);
    std::string done;
    if (what < 6) {
      int a = numbers.Between(0, kPool - 1), b = numbers.Between(0, kPool - 1);
      int mode = what % 2 == 0 ? RGN_OR : RGN_AND;
      int kind = CombineRgn(pool[dest], pool[a], pool[b], mode);
      done = std::string(mode == RGN_OR ? "OR " : "AND ") + std::to_string(a) + " " +
             std::to_string(b) + " -> " + std::to_string(kind);
    } else if (what < 8) {
      int dx = numbers.Between(-4, 4), dy = numbers.Between(-4, 4);
      done = "move " + std::to_string(dx) + " " + std::to_string(dy) + " -> " +
             std::to_string(OffsetRgn(pool[dest], dx, dy));
    } else {
      DeleteObject(pool[dest]);
      pool[dest] = FromRects(RandomRects(numbers));
      done = "new";
    }
    Line("step " + std::to_string(step) + " region " + std::to_string(dest) + " " + done,
         Text(pool[dest]));
  }
  for (HRGN r : pool) DeleteObject(r);
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t seed = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 20240601;
  std::printf("region cases, seed %u\n", seed);
  Blocks();
  Rectangles();
  FailedCalls();
  Brushes();
  Shapes();
  RandomOperations(seed, 3000);
  Line("regions left alive", std::to_string(LiveRegionCount()));
  Line("brushes left alive", std::to_string(LiveBrushCount()));
  return 0;
}
