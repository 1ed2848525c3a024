// One sway of a stack through the composite canvas on the simulated desktop:
// the N performers added to a fill-mode canvas one by one, bottom first, as
// the game adds them, and one draw. Stacks of 10 to 400 show how the cost
// grows with N; the game's stack holds up to 100. Also: the memory the
// canvas keeps, as the pixels its two images hold one by one.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "platform/driver.h"
#include "platform/forms.h"
#include "platform/sim/desktop.h"
#include "rgn/mod_RGN_UserFunction.h"

namespace {

using namespace mod_RGN_UserFunction;

// A stack as landings leave it: each performer 23 pixels above the one below
// (its feet 4 pixels into that one's head), a little to and fro.
struct Performer {
  double x, y;
  COLORREF color;
};

std::vector<Performer> Stack(int count) {
  std::vector<Performer> stack;
  const int32_t ground = GetWorkHeight();
  for (int i = 0; i < count; ++i)
    stack.push_back({600.0 * 15 + (i % 3) * 15, ground - 405.0 - i * 23 * 15,
                     static_cast<COLORREF>(0x80A0C0 + i * 0x010305)});
  return stack;
}

size_t StoredPixels(const platform::Raster& image) {
  const platform::Rect kept = image.Stored();
  return static_cast<size_t>(kept.right - kept.left) * static_cast<size_t>(kept.bottom - kept.top);
}

void BM_SwayThroughTheCanvas(benchmark::State& state) {
  platform::sim::Desktop desk{{.width = 1280, .height = 800, .work_area_height = 760}};
  platform::Form canvas{{.name = "Canvas"}};
  InitRGNCanvas(canvas, 2);
  canvas.Show();
  const std::vector<Performer> stack = Stack(static_cast<int>(state.range(0)));
  // The sway moves each performer 1 to 3 pixels left; the next sway another way.
  constexpr std::array<double, 3> kSway{-45, -15, -30};
  size_t sway = 0;
  for (auto _ : state) {
    for (const Performer& p : stack) AddRGNCanvas(0, canvas, p.x + kSway[sway++ % 3], p.y, p.color);
    DrawRGNCanvas(canvas);
  }
  state.SetComplexityN(state.range(0));
  platform::PictureBox* work = canvas.Controls().FindPictureBox("WorkPicture");
  state.counters["image_kB"] =
      static_cast<double>(4 * (StoredPixels(canvas.NativeWindow().image) +
                               StoredPixels(work->NativeWindow().image))) / 1024;
}
BENCHMARK(BM_SwayThroughTheCanvas)
    ->Arg(10)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Arg(400)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
