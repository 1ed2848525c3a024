// The floor of a swaying 100-stack on X11: the least any client can do for
// one sway, as a bare Xlib program. It shows the stack as the game's stack
// window shows it (a window over the outline's box in blocks of 64 pixels,
// at the same place on the same screen) and per sway sends only what the
// desktop must hear: the new outline (the bounding shape, or with --argb the
// input shape of a 32-bit window) and one image of the outline's box (with
// --argb, of the old and the new box, transparent outside the outline), then
// flushes. Everything else is made before the first sway: the outlines and
// images of kVariants sways, sent in turn.
//   floor_client [--argb] [--period-us N]
// bench/desktop_load.py measures the game against it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "platform/region_engine.h"
#include "rgn/mod_RGN_Data.h"

namespace {

using platform::Rect;
using Outline = platform::Region;

// As the game stacks a hundred performers (bench/fullstack.cpp): shape 0,
// 600 pixels from the left, each 23 pixels above the one below, a little to
// and fro; a sway moves each 1 to 3 pixels to the left.
constexpr int kPerformers = 100;
constexpr int kVariants = 32;
constexpr int kBlock = 64;
// Every fourth tick of 30 ms.
constexpr long kPeriodUs = 120'000;

struct Sway {
  std::vector<XRectangle> shape;  // in the window's pixels
  Rect box;                       // what the image covers, in the window's pixels
  std::vector<uint32_t> pixels;   // the box, row by row
  XImage* image = nullptr;
};

Outline PerformerAt(int x, int y) {
  static int32_t slot[mod_RGN_Data::kRGNSlotSize];
  static const bool built = mod_RGN_Data::BuildRGNBlock(0, slot);
  (void)built;
  std::vector<Rect> rects;
  for (int i = 0; i < slot[mod_RGN_Data::kNCount]; ++i) {
    const int32_t* r = slot + mod_RGN_Data::kFirstRect + 4 * i;
    rects.push_back({r[0] + x, r[1] + y, r[2] + x, r[3] + y});
  }
  return Outline::FromRects(std::move(rects));
}

uint32_t LightColour(std::mt19937& random) {
  std::uniform_int_distribution<int> part(128, 255);
  return 0xFF000000u | (part(random) << 16) | (part(random) << 8) | part(random);
}

Rect Union(const Rect& a, const Rect& b) {
  if (platform::IsEmptyRect(a)) return b;
  if (platform::IsEmptyRect(b)) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

int BlockDown(int v) { return v >= 0 ? v / kBlock * kBlock : -((-v + kBlock - 1) / kBlock * kBlock); }

}  // namespace

int main(int argc, char** argv) {
  bool argb = false;
  long period_us = kPeriodUs;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--argb") == 0) {
      argb = true;
    } else if (std::strcmp(argv[i], "--period-us") == 0 && i + 1 < argc) {
      period_us = std::strtol(argv[++i], nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: floor_client [--argb] [--period-us N]\n");
      return 2;
    }
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "floor_client: no X server\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
  const Rect on_screen{0, 0, width, height};

  // The outlines and colours of the sways, in the screen's pixels.
  std::mt19937 random(1);
  std::vector<uint32_t> colours(kPerformers);
  for (uint32_t& c : colours) c = LightColour(random);
  std::uniform_int_distribution<int> sway(-3, -1);
  std::vector<std::vector<Outline>> performers(kVariants);
  std::vector<Outline> outlines(kVariants);
  Rect shows{};
  for (int k = 0; k < kVariants; ++k) {
    for (int i = 0; i < kPerformers; ++i) {
      performers[k].push_back(PerformerAt(600 + i % 3 + sway(random), height - 27 - 23 * i));
      outlines[k].Unite(performers[k].back());
    }
    shows = Union(shows, platform::CutRect(outlines[k].Box(), on_screen));
  }
  // The window: the outlines' box in whole blocks, cut to the screen.
  const int block_left = BlockDown(shows.left), block_top = BlockDown(shows.top);
  const Rect view = platform::CutRect(
      {block_left, block_top, -BlockDown(-shows.right), -BlockDown(-shows.bottom)}, on_screen);
  const int view_width = view.right - view.left, view_height = view.bottom - view.top;

  XVisualInfo visual{};
  visual.visual = DefaultVisual(display, screen);
  visual.depth = DefaultDepth(display, screen);
  if (argb && !XMatchVisualInfo(display, screen, 32, TrueColor, &visual)) {
    std::fprintf(stderr, "floor_client: no 32-bit visual\n");
    return 1;
  }
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixmap = None;
  attributes.border_pixel = 0;
  attributes.colormap = XCreateColormap(display, RootWindow(display, screen), visual.visual, AllocNone);
  const Window window =
      XCreateWindow(display, RootWindow(display, screen), view.left, view.top, view_width, view_height, 0,
                    visual.depth, InputOutput, visual.visual,
                    CWOverrideRedirect | CWBackPixmap | CWBorderPixel | CWColormap, &attributes);
  const GC context = XCreateGC(display, window, 0, nullptr);
  XSetGraphicsExposures(display, context, False);

  // Each sway's shape and image, in the window's pixels.
  std::vector<Sway> sways(kVariants);
  for (int k = 0; k < kVariants; ++k) {
    Sway& s = sways[static_cast<size_t>(k)];
    const Outline& now = outlines[static_cast<size_t>(k)];
    const Outline& before = outlines[static_cast<size_t>((k + kVariants - 1) % kVariants)];
    for (const Rect& r : now.Rects()) {
      const Rect in = platform::CutRect(r, view);
      if (platform::IsEmptyRect(in)) continue;
      s.shape.push_back({static_cast<short>(in.left - view.left), static_cast<short>(in.top - view.top),
                         static_cast<unsigned short>(in.right - in.left),
                         static_cast<unsigned short>(in.bottom - in.top)});
    }
    Rect box = platform::CutRect(now.Box(), view);
    if (argb) box = Union(box, platform::CutRect(before.Box(), view));
    const int w = box.right - box.left, h = box.bottom - box.top;
    s.box = {box.left - view.left, box.top - view.top, box.right - view.left, box.bottom - view.top};
    s.pixels.assign(static_cast<size_t>(w) * h, argb ? 0u : 0xFF000000u);
    // Performers fill in turn, later ones over earlier ones, as in the game.
    for (int i = 0; i < kPerformers; ++i)
      for (const Rect& r : performers[k][i].Rects()) {
        const Rect in = platform::CutRect(r, box);
        for (int y = in.top; y < in.bottom; ++y)
          std::fill_n(&s.pixels[static_cast<size_t>(y - box.top) * w + (in.left - box.left)], in.right - in.left,
                      colours[i]);
      }
    s.image = XCreateImage(display, visual.visual, static_cast<unsigned>(visual.depth), ZPixmap, 0,
                           reinterpret_cast<char*>(s.pixels.data()), static_cast<unsigned>(w),
                           static_cast<unsigned>(h), 32, w * 4);
  }
  const int kind = argb ? ShapeInput : ShapeBounding;
  XShapeCombineRectangles(display, window, kind, 0, 0, sways[0].shape.data(), static_cast<int>(sways[0].shape.size()),
                          ShapeSet, YXBanded);
  XMapRaised(display, window);
  XSync(display, False);

  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (size_t k = 1;; k = (k + 1) % kVariants) {
    next.tv_nsec += period_us * 1000;
    next.tv_sec += next.tv_nsec / 1'000'000'000;
    next.tv_nsec %= 1'000'000'000;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
    }
    const Sway& s = sways[k];
    XShapeCombineRectangles(display, window, kind, 0, 0, const_cast<XRectangle*>(s.shape.data()),
                            static_cast<int>(s.shape.size()), ShapeSet, YXBanded);
    XPutImage(display, window, context, s.image, 0, 0, s.box.left, s.box.top,
              static_cast<unsigned>(s.box.right - s.box.left), static_cast<unsigned>(s.box.bottom - s.box.top));
    XFlush(display);
    // Nothing was asked for; whatever the server sends anyway is read.
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
    }
  }
}
