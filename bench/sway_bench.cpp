// The game clock with a full stack of 100 on the simulated desktop: what one
// idle tick costs, and what a tick that sways the stack costs (all 100
// performers gathered into the stack window's outline and image again).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "game/Form1.h"
#include "game/Form3.h"
#include "platform/regions.h"
#include "platform/sim/desktop.h"
#include "platform/system.h"
#include "rgn/mod_RGN_UserFunction.h"

namespace {

constexpr int kTick = 30;

// A running game whose stack holds the whole troupe, standing as stacked
// performers stand: each 23 pixels above the one below it.
std::unique_ptr<platform::sim::Desktop> GameWithFullStack() {
  auto desk = std::make_unique<platform::sim::Desktop>(
      platform::sim::ScreenConfig{.width = 1280, .height = 800, .work_area_height = 760});
  desk->Start(Form1);
  int32_t ground = mod_RGN_UserFunction::GetWorkHeight();
  for (int i = 0; i <= kPerformersUpper; ++i) {
    Form1.Performers[i].X = 600 * 15 + (i % 3) * 15;
    Form1.Performers[i].Y = ground - 405 - i * 23 * 15;
  }
  Form1.TopIndex = kPerformersUpper;
  Form3.Show();
  desk->RunFor(4 * kTick);
  return desk;
}

void BM_IdleTicksWithFullStack(benchmark::State& state) {
  auto desk = GameWithFullStack();
  for (auto _ : state) desk->RunFor(kTick);
  state.SetItemsProcessed(state.iterations());
  state.counters["live_regions"] = static_cast<double>(platform::LiveRegionCount());
}
BENCHMARK(BM_IdleTicksWithFullStack)->Unit(benchmark::kMicrosecond);

void BM_SwayOfFullStack(benchmark::State& state) {
  auto desk = GameWithFullStack();
  for (auto _ : state) {
    Form1.SwayTicks = 3;  // the next tick sways
    desk->RunFor(kTick);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SwayOfFullStack)->Unit(benchmark::kMicrosecond);

// The same sway as the desktop sees it: eight times a second, after the
// caches have served everything else. Between sways, other memory evicts
// what the last sway left in them.
void BM_SwayOfFullStackCold(benchmark::State& state) {
  auto desk = GameWithFullStack();
  std::vector<char> other(64 << 20);
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t i = 0; i < other.size(); i += 64) other[i] = static_cast<char>(other[i] + 1);
    Form1.SwayTicks = 3;
    state.ResumeTiming();
    desk->RunFor(kTick);
  }
  benchmark::DoNotOptimize(other.data());
  state.SetItemsProcessed(state.iterations());
}
// Each sway waits for 64 MB to be read: a fixed count keeps the run short.
BENCHMARK(BM_SwayOfFullStackCold)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
