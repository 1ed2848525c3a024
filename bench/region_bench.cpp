// The region engine side by side with pixman's regions on the same input: the
// stack window's outline built up performer by performer, the overlap test of
// two weights, and the same stack built at once from a loose list of
// rectangles. After the run, prints ours/pixman for each case.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/region_engine.h"
#include "platform/regions.h"

namespace {

using platform::Rect;

// Shape 0 (the stacked performer) and shape 8 (the weight), in pixels.
const std::vector<Rect> kPerformer = {
    {5, 1, 7, 2},   {5, 2, 8, 3},   {3, 3, 9, 4},   {2, 4, 7, 6},   {8, 4, 10, 6},
    {2, 6, 10, 7},  {2, 7, 9, 8},   {3, 8, 8, 9},   {3, 9, 7, 10},  {2, 10, 7, 13},
    {2, 13, 6, 14}, {3, 14, 6, 15}, {2, 15, 6, 18}, {3, 18, 6, 19}, {3, 19, 7, 21},
    {2, 21, 4, 23}, {5, 21, 7, 23}, {1, 23, 4, 24}, {5, 23, 7, 24}, {1, 24, 8, 26}};
const std::vector<Rect> kWeight = {{6, 1, 8, 2},  {5, 2, 6, 4},   {8, 2, 9, 4},    {4, 4, 10, 5},
                                   {3, 5, 11, 7}, {2, 7, 12, 10}, {1, 10, 13, 14}, {2, 14, 13, 15}};
constexpr int kPerformers = 100;
constexpr int32_t kWeightDrop =
    12;  // the second weight 12 pixels lower: three rectangles in common

// A region-data block as the shape tables hold it.
struct Block {
  explicit Block(const std::vector<Rect>& rects) {
    const int32_t n = static_cast<int32_t>(rects.size());
    words = {32, platform::RDH_RECTANGLES, n, 16 * n, 0, 0, 0, 0};
    for (const Rect& r : rects) words.insert(words.end(), {r.left, r.top, r.right, r.bottom});
  }
  uint32_t Bytes() const { return static_cast<uint32_t>(words.size() * sizeof(int32_t)); }
  std::vector<int32_t> words;
};

const Block& PerformerBlock() {
  static const Block block(kPerformer);
  return block;
}
const Block& WeightBlock() {
  static const Block block(kWeight);
  return block;
}

std::vector<pixman_box32_t> Boxes(const std::vector<Rect>& rects) {
  std::vector<pixman_box32_t> boxes;
  for (const Rect& r : rects) boxes.push_back({r.left, r.top, r.right, r.bottom});
  return boxes;
}

// Where performer k of a stack stands: swaying a little, one above the other.
int32_t PerformerX(int k) { return 600 + (k * 7) % 5 - 2; }
int32_t PerformerY(int k) { return 740 - 26 - 23 * k; }

// As the stack window does it: each performer's region from its block, moved
// to its place, united with what was there, and the old accumulation deleted.
platform::HRGN EngineStack() {
  platform::HRGN accumulated = 0;
  for (int k = 0; k < kPerformers; ++k) {
    const Block& block = PerformerBlock();
    const platform::HRGN fresh =
        platform::ExtCreateRegion(nullptr, block.Bytes(), block.words.data());
    platform::OffsetRgn(fresh, PerformerX(k), PerformerY(k));
    if (accumulated != 0) {
      platform::CombineRgn(fresh, accumulated, fresh, platform::RGN_OR);
      platform::DeleteObject(accumulated);
    }
    accumulated = fresh;
  }
  return accumulated;
}

void PixmanStack(pixman_region32_t* accumulated) {
  static const std::vector<pixman_box32_t> boxes = Boxes(kPerformer);
  pixman_region32_init(accumulated);
  for (int k = 0; k < kPerformers; ++k) {
    pixman_region32_t fresh;
    pixman_region32_init_rects(&fresh, boxes.data(), static_cast<int>(boxes.size()));
    pixman_region32_translate(&fresh, PerformerX(k), PerformerY(k));
    if (k > 0) pixman_region32_union(&fresh, accumulated, &fresh);
    pixman_region32_fini(accumulated);
    *accumulated = fresh;  // the region's storage moves with it
  }
}

// Every rectangle of the stack in one list, shuffled: a region built from
// scratch out of overlapping rectangles in no order.
const std::vector<Rect>& LooseStack() {
  static const std::vector<Rect> rects = [] {
    std::vector<Rect> all;
    for (int k = 0; k < kPerformers; ++k) {
      for (const Rect& r : kPerformer) {
        all.push_back({r.left + PerformerX(k), r.top + PerformerY(k), r.right + PerformerX(k),
                       r.bottom + PerformerY(k)});
      }
    }
    std::shuffle(all.begin(), all.end(), std::mt19937(7));
    return all;
  }();
  return rects;
}

std::vector<Rect> PixmanRects(pixman_region32_t* region) {
  int n = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(region, &n);
  std::vector<Rect> rects;
  for (int i = 0; i < n; ++i) rects.push_back({boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
  return rects;
}

int EngineOverlap() {
  const Block& block = WeightBlock();
  const platform::HRGN a = platform::ExtCreateRegion(nullptr, block.Bytes(), block.words.data());
  const platform::HRGN b = platform::ExtCreateRegion(nullptr, block.Bytes(), block.words.data());
  platform::OffsetRgn(b, 0, kWeightDrop);
  const int kind = platform::CombineRgn(a, a, b, platform::RGN_AND);
  platform::DeleteObject(a);
  platform::DeleteObject(b);
  return kind;
}

int PixmanKind(pixman_region32_t* region) {
  const int n = pixman_region32_n_rects(region);
  return n == 0 ? platform::NULLREGION : n == 1 ? platform::SIMPLEREGION : platform::COMPLEXREGION;
}

int PixmanOverlap() {
  static const std::vector<pixman_box32_t> boxes = Boxes(kWeight);
  pixman_region32_t a, b;
  pixman_region32_init_rects(&a, boxes.data(), static_cast<int>(boxes.size()));
  pixman_region32_init_rects(&b, boxes.data(), static_cast<int>(boxes.size()));
  pixman_region32_translate(&b, 0, kWeightDrop);
  pixman_region32_intersect(&a, &a, &b);
  const int kind = PixmanKind(&a);
  pixman_region32_fini(&a);
  pixman_region32_fini(&b);
  return kind;
}

// Both sides must compute the same thing, or the comparison means nothing.
bool SameResults() {
  const platform::HRGN ours = EngineStack();
  pixman_region32_t theirs;
  PixmanStack(&theirs);
  const std::vector<Rect> stack = platform::GetRegionRects(ours);
  const bool same_stack = stack == PixmanRects(&theirs);
  std::printf("stack of %d performers: %zu rectangles, pixman %zu\n", kPerformers, stack.size(),
              PixmanRects(&theirs).size());
  platform::DeleteObject(ours);
  pixman_region32_fini(&theirs);

  const std::vector<pixman_box32_t> loose = Boxes(LooseStack());
  pixman_region32_t built;
  pixman_region32_init_rects(&built, loose.data(), static_cast<int>(loose.size()));
  const bool same_build =
      platform::Region::FromRects(LooseStack()).Rects() == stack && PixmanRects(&built) == stack;
  pixman_region32_fini(&built);

  return same_stack && same_build && EngineOverlap() == platform::COMPLEXREGION &&
         PixmanOverlap() == platform::COMPLEXREGION;
}

void BM_StackEngine(benchmark::State& state) {
  for (auto _ : state) {
    const platform::HRGN stack = EngineStack();
    benchmark::DoNotOptimize(stack);
    platform::DeleteObject(stack);
  }
}

void BM_StackPixman(benchmark::State& state) {
  for (auto _ : state) {
    pixman_region32_t stack;
    PixmanStack(&stack);
    benchmark::DoNotOptimize(stack);
    pixman_region32_fini(&stack);
  }
}

void BM_OverlapEngine(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(EngineOverlap());
}

void BM_OverlapPixman(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(PixmanOverlap());
}

void BM_LooseEngine(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(platform::Region::FromRects(LooseStack()));
}

void BM_LoosePixman(benchmark::State& state) {
  const std::vector<pixman_box32_t> boxes = Boxes(LooseStack());
  for (auto _ : state) {
    pixman_region32_t region;
    pixman_region32_init_rects(&region, boxes.data(), static_cast<int>(boxes.size()));
    benchmark::DoNotOptimize(region);
    pixman_region32_fini(&region);
  }
}

// Prints as usual and keeps each benchmark's real time per iteration: the
// median of the repetitions, or the single run when there is only one.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  CollectingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Iteration || median) {
        micros[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
  }
  std::map<std::string, double> micros;
};

}  // namespace

int main(int argc, char** argv) {
  if (!SameResults()) {
    std::fprintf(stderr, "engine and pixman disagree; not measuring\n");
    return 1;
  }
  struct Case {
    const char* label;
    const char* engine;
    const char* pixman;
  } cases[] = {
      {"union of 100 performers", "stack/engine", "stack/pixman"},
      {"overlap of two weights", "overlap/engine", "overlap/pixman"},
      {"the stack from one loose list", "loose/engine", "loose/pixman"},
  };
  // Repeated, so that a busy machine shows in the spread rather than in the
  // ratio.
  const auto measure = [](const char* name, void (*run)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, run)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(7)
        ->ReportAggregatesOnly(true);
  };
  measure(cases[0].engine, BM_StackEngine);
  measure(cases[0].pixman, BM_StackPixman);
  measure(cases[1].engine, BM_OverlapEngine);
  measure(cases[1].pixman, BM_OverlapPixman);
  measure(cases[2].engine, BM_LooseEngine);
  measure(cases[2].pixman, BM_LoosePixman);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  for (const Case& c : cases) {
    const auto ours = reporter.micros.find(c.engine);
    const auto theirs = reporter.micros.find(c.pixman);
    if (ours == reporter.micros.end() || theirs == reporter.micros.end()) continue;
    std::printf("%s: engine %.3f us, pixman %.3f us, ratio %.2f\n", c.label, ours->second,
                theirs->second, ours->second / theirs->second);
  }
  return 0;
}
