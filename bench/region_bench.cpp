// The region engine side by side with pixman's regions on the same input, at
// every size the engine meets:
//  - a region grown shape by shape from 100, 1,000 and 10,000 performers, as
//    the stack window builds its outline: in the game's own layout (a column,
//    each performer a little above the one before), and scattered at random
//    over an area that grows with their number, so the density stays the same;
//  - union and intersection of two large regions of tens and hundreds of
//    thousands of rectangles, lying over each other or half over each other;
//  - the overlap test of two weights;
//  - the stack built at once from one loose list of rectangles.
// Every case first has to give the same rectangles on both sides. Then the
// cases run in rounds, each round timing the engine and pixman on a case one
// right after the other, so that load on the machine falls on both alike. The
// summary gives each case's engine/pixman time ratio as min / median / max
// over the rounds, and how each side's cost grows with the number of shapes.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "platform/region_engine.h"
#include "platform/regions.h"

namespace {

using platform::Rect;
using platform::Region;

// Shape 0 (the stacked performer) and shape 8 (the weight), in pixels.
const std::vector<Rect> kPerformer = {
    {5, 1, 7, 2},   {5, 2, 8, 3},   {3, 3, 9, 4},   {2, 4, 7, 6},   {8, 4, 10, 6},
    {2, 6, 10, 7},  {2, 7, 9, 8},   {3, 8, 8, 9},   {3, 9, 7, 10},  {2, 10, 7, 13},
    {2, 13, 6, 14}, {3, 14, 6, 15}, {2, 15, 6, 18}, {3, 18, 6, 19}, {3, 19, 7, 21},
    {2, 21, 4, 23}, {5, 21, 7, 23}, {1, 23, 4, 24}, {5, 23, 7, 24}, {1, 24, 8, 26}};
const std::vector<Rect> kWeight = {{6, 1, 8, 2},  {5, 2, 6, 4},   {8, 2, 9, 4},    {4, 4, 10, 5},
                                   {3, 5, 11, 7}, {2, 7, 12, 10}, {1, 10, 13, 14}, {2, 14, 13, 15}};
// The second weight 12 pixels lower: three rectangles in common.
constexpr int32_t kWeightDrop = 12;

struct Point {
  int32_t x, y;
};

// Where performer k of a stack stands: swaying a little, one above the other.
std::vector<Point> StackLayout(int count) {
  std::vector<Point> places;
  for (int k = 0; k < count; ++k) places.push_back({600 + (k * 7) % 5 - 2, 740 - 26 - 23 * k});
  return places;
}

// Performers at random in a square that holds one of them per kAreaPerShape
// pixels, whatever their number.
constexpr double kAreaPerShape = 40 * 40;
std::vector<Point> ScatterLayout(int count, uint32_t seed) {
  const auto side = static_cast<int32_t>(std::sqrt(count * kAreaPerShape));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> place(0, side - 1);
  std::vector<Point> places(count);
  for (Point& p : places) p = {place(rng), place(rng)};
  return places;
}

std::vector<Rect> Placed(const std::vector<Rect>& shape, const std::vector<Point>& places) {
  std::vector<Rect> rects;
  for (const Point& p : places) {
    for (const Rect& r : shape) rects.push_back({r.left + p.x, r.top + p.y, r.right + p.x, r.bottom + p.y});
  }
  return rects;
}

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

std::vector<pixman_box32_t> Boxes(const std::vector<Rect>& rects) {
  std::vector<pixman_box32_t> boxes;
  for (const Rect& r : rects) boxes.push_back({r.left, r.top, r.right, r.bottom});
  return boxes;
}

std::vector<Rect> PixmanRects(const pixman_region32_t* region) {
  int n = 0;
  const pixman_box32_t* boxes =
      pixman_region32_rectangles(const_cast<pixman_region32_t*>(region), &n);
  std::vector<Rect> rects;
  for (int i = 0; i < n; ++i) rects.push_back({boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
  return rects;
}

// One side of a case: does the work once, and hands back the resulting
// rectangles when asked (the timed runs do not ask).
using Run = std::function<void(std::vector<Rect>* result)>;

// As the stack window does it: each performer's region from its block, moved
// to its place and united into the accumulation, which grows in place.
Run EngineGrowth(std::vector<Point> places) {
  return [places = std::move(places)](std::vector<Rect>* result) {
    static const Block block(kPerformer);
    const platform::HRGN accumulated = platform::CreateRectRgn(0, 0, 0, 0);
    for (const Point& p : places) {
      const platform::HRGN fresh =
          platform::ExtCreateRegion(nullptr, block.Bytes(), block.words.data());
      platform::OffsetRgn(fresh, p.x, p.y);
      platform::CombineRgn(accumulated, accumulated, fresh, platform::RGN_OR);
      platform::DeleteObject(fresh);
    }
    if (result) *result = platform::GetRegionRects(accumulated);
    platform::DeleteObject(accumulated);
  };
}

Run PixmanGrowth(std::vector<Point> places) {
  return [places = std::move(places)](std::vector<Rect>* result) {
    static const std::vector<pixman_box32_t> boxes = Boxes(kPerformer);
    pixman_region32_t accumulated;
    pixman_region32_init(&accumulated);
    for (const Point& p : places) {
      pixman_region32_t fresh;
      pixman_region32_init_rects(&fresh, boxes.data(), static_cast<int>(boxes.size()));
      pixman_region32_translate(&fresh, p.x, p.y);
      pixman_region32_union(&accumulated, &accumulated, &fresh);
      pixman_region32_fini(&fresh);
    }
    if (result) *result = PixmanRects(&accumulated);
    pixman_region32_fini(&accumulated);
  };
}

// Two large operands, built once, outside the timing.
struct Operands {
  Region a, b;
  pixman_region32_t pa, pb;
  Operands(const std::vector<Rect>& ra, const std::vector<Rect>& rb)
      : a(Region::FromRects(ra)), b(Region::FromRects(rb)) {
    const std::vector<pixman_box32_t> ba = Boxes(ra), bb = Boxes(rb);
    pixman_region32_init_rects(&pa, ba.data(), static_cast<int>(ba.size()));
    pixman_region32_init_rects(&pb, bb.data(), static_cast<int>(bb.size()));
  }
  Operands(const Operands&) = delete;
  ~Operands() {
    pixman_region32_fini(&pa);
    pixman_region32_fini(&pb);
  }
};

// Performers scattered twice over the same square; the second scatter moved
// down by `drop` of the square's side.
std::shared_ptr<Operands> LargeOperands(int performers, double drop) {
  std::vector<Point> second = ScatterLayout(performers, 2);
  const auto shift = static_cast<int32_t>(drop * std::sqrt(performers * kAreaPerShape));
  for (Point& p : second) p.y += shift;
  return std::make_shared<Operands>(Placed(kPerformer, ScatterLayout(performers, 1)),
                                    Placed(kPerformer, second));
}

enum class Operation { kUnion, kIntersect };

Run EngineCombine(std::shared_ptr<Operands> operands, Operation op) {
  return [operands, op](std::vector<Rect>* result) {
    const Region combined = op == Operation::kUnion ? Union(operands->a, operands->b)
                                                    : Intersect(operands->a, operands->b);
    benchmark::DoNotOptimize(combined.Rects().data());
    if (result) *result = combined.Rects();
  };
}

Run PixmanCombine(std::shared_ptr<Operands> operands, Operation op) {
  return [operands, op](std::vector<Rect>* result) {
    pixman_region32_t combined;
    pixman_region32_init(&combined);
    if (op == Operation::kUnion) {
      pixman_region32_union(&combined, &operands->pa, &operands->pb);
    } else {
      pixman_region32_intersect(&combined, &operands->pa, &operands->pb);
    }
    benchmark::DoNotOptimize(combined.data);
    if (result) *result = PixmanRects(&combined);
    pixman_region32_fini(&combined);
  };
}

// The collision test of the game: two weights' regions, intersected.
void EngineOverlap(std::vector<Rect>* result) {
  static const Block block(kWeight);
  const platform::HRGN a = platform::ExtCreateRegion(nullptr, block.Bytes(), block.words.data());
  const platform::HRGN b = platform::ExtCreateRegion(nullptr, block.Bytes(), block.words.data());
  platform::OffsetRgn(b, 0, kWeightDrop);
  benchmark::DoNotOptimize(platform::CombineRgn(a, a, b, platform::RGN_AND));
  if (result) *result = platform::GetRegionRects(a);
  platform::DeleteObject(a);
  platform::DeleteObject(b);
}

void PixmanOverlap(std::vector<Rect>* result) {
  static const std::vector<pixman_box32_t> boxes = Boxes(kWeight);
  pixman_region32_t a, b;
  pixman_region32_init_rects(&a, boxes.data(), static_cast<int>(boxes.size()));
  pixman_region32_init_rects(&b, boxes.data(), static_cast<int>(boxes.size()));
  pixman_region32_translate(&b, 0, kWeightDrop);
  pixman_region32_intersect(&a, &a, &b);
  // The kind, as CombineRgn gives it.
  benchmark::DoNotOptimize(pixman_region32_n_rects(&a));
  if (result) *result = PixmanRects(&a);
  pixman_region32_fini(&a);
  pixman_region32_fini(&b);
}

// Every rectangle of the 100-stack in one list, shuffled: a region built from
// scratch out of overlapping rectangles in no order.
std::vector<Rect> LooseStack() {
  std::vector<Rect> all = Placed(kPerformer, StackLayout(100));
  std::shuffle(all.begin(), all.end(), std::mt19937(7));
  return all;
}

void EngineLoose(std::vector<Rect>* result) {
  static const std::vector<Rect> rects = LooseStack();
  const Region region = Region::FromRects(rects);
  benchmark::DoNotOptimize(region.Rects().data());
  if (result) *result = region.Rects();
}

void PixmanLoose(std::vector<Rect>* result) {
  static const std::vector<pixman_box32_t> boxes = Boxes(LooseStack());
  pixman_region32_t region;
  pixman_region32_init_rects(&region, boxes.data(), static_cast<int>(boxes.size()));
  benchmark::DoNotOptimize(region.data);
  if (result) *result = PixmanRects(&region);
  pixman_region32_fini(&region);
}

struct Case {
  std::string name;  // for --benchmark_filter: <name>/engine, <name>/pixman
  std::string label;
  Run engine, pixman;
  size_t rects = 0;  // in the result
};

// The cases `wanted` takes by name; large operands are built only for those.
std::vector<Case> Cases(const std::function<bool(const std::string&)>& wanted) {
  std::vector<Case> cases;
  for (const int count : {100, 1000, 10000}) {
    const std::string n = std::to_string(count);
    cases.push_back({"stack" + n, "stack of " + n + " performers, one by one",
                     EngineGrowth(StackLayout(count)), PixmanGrowth(StackLayout(count))});
  }
  for (const int count : {100, 1000, 10000}) {
    const std::string n = std::to_string(count);
    cases.push_back({"scatter" + n, n + " scattered performers, one by one",
                     EngineGrowth(ScatterLayout(count, 3)), PixmanGrowth(ScatterLayout(count, 3))});
  }
  struct Large {
    const char* name;
    int performers;
    double drop;
    const char* how;
  } large[] = {
      {"large", 1000, 0, "over each other"},
      {"larger", 10000, 0, "over each other"},
      {"larger-half", 10000, 0.5, "half over each other"},
  };
  for (const Large& l : large) {
    const std::string union_name = std::string(l.name) + "-union";
    const std::string intersection_name = std::string(l.name) + "-intersection";
    if (!wanted(union_name) && !wanted(intersection_name)) continue;
    const std::shared_ptr<Operands> operands = LargeOperands(l.performers, l.drop);
    const std::string sizes = std::to_string(operands->a.Rects().size()) + " and " +
                              std::to_string(operands->b.Rects().size()) + " rectangles, " + l.how;
    cases.push_back({union_name, "union of " + sizes,
                     EngineCombine(operands, Operation::kUnion),
                     PixmanCombine(operands, Operation::kUnion)});
    cases.push_back({intersection_name, "intersection of " + sizes,
                     EngineCombine(operands, Operation::kIntersect),
                     PixmanCombine(operands, Operation::kIntersect)});
  }
  cases.push_back({"overlap", "overlap test of two weights", EngineOverlap, PixmanOverlap});
  cases.push_back({"loose", "the 100-stack from one loose list", EngineLoose, PixmanLoose});
  std::erase_if(cases, [&wanted](const Case& c) { return !wanted(c.name); });
  return cases;
}

// Keeps every run's real time per iteration, in microseconds, by name;
// prints only failures.
class CollectingReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) {
        std::fprintf(stderr, "%s: %s\n", run.benchmark_name().c_str(), run.error_message.c_str());
        continue;
      }
      micros[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
    }
  }
  std::map<std::string, std::vector<double>> micros;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Many short rounds: the two sides of a pair are timed a fraction of a
  // second apart, and the median ratio shrugs off the rounds that other
  // load on the machine spoilt. --rounds=N sets their number; the
  // benchmark library's own --benchmark_min_time, when given, the time of
  // each side.
  int rounds = 11;
  double min_time = 0.1;
  std::regex filter(".");
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0) filter = std::regex(argv[i] + 19);
    if (std::strncmp(argv[i], "--benchmark_min_time=", 21) == 0) min_time = 0;
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
      rounds = std::max(1, std::atoi(argv[i] + 9));
      std::copy(argv + i + 1, argv + argc, argv + i);
      --argc;
      --i;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  // The cases the filter leaves, if any.
  std::vector<Case> cases = Cases([&filter](const std::string& name) {
    return std::regex_search(name + "/engine", filter) ||
           std::regex_search(name + "/pixman", filter);
  });
  // Both sides must compute the same thing, or the comparison means nothing.
  for (Case& c : cases) {
    std::vector<Rect> ours, theirs;
    c.engine(&ours);
    c.pixman(&theirs);
    if (ours != theirs || !Region::IsCanonical(ours)) {
      std::fprintf(stderr, "%s: engine and pixman disagree; not measuring\n", c.label.c_str());
      return 1;
    }
    c.rects = ours.size();
  }
  for (const Case& c : cases) {
    for (const auto& [side, run] : {std::pair{"/engine", &c.engine}, std::pair{"/pixman", &c.pixman}}) {
      benchmark::internal::Benchmark* bench = benchmark::RegisterBenchmark(
          (c.name + side).c_str(), [run = *run](benchmark::State& state) {
            for (auto _ : state) run(nullptr);
          });
      bench->Unit(benchmark::kMicrosecond);
      if (min_time > 0) bench->MinTime(min_time);
    }
  }
  CollectingReporter reporter;
  for (int round = 0; round < rounds; ++round) {
    std::fprintf(stderr, "round %d of %d\n", round + 1, rounds);
    benchmark::RunSpecifiedBenchmarks(&reporter);
  }
  benchmark::Shutdown();

  std::printf("\n%-66s %8s %12s %12s   engine/pixman min  median  max\n", "case", "rects",
              "engine us", "pixman us");
  std::map<std::string, std::pair<double, double>> medians;
  for (const Case& c : cases) {
    const std::vector<double>& ours = reporter.micros[c.name + "/engine"];
    const std::vector<double>& theirs = reporter.micros[c.name + "/pixman"];
    if (ours.empty() || ours.size() != theirs.size()) continue;
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size(); ++i) ratios.push_back(ours[i] / theirs[i]);
    medians[c.name] = {Median(ours), Median(theirs)};
    std::printf("%-66s %8zu %12.3f %12.3f   %21.2f %7.2f %5.2f\n", c.label.c_str(), c.rects,
                Median(ours), Median(theirs), *std::min_element(ratios.begin(), ratios.end()),
                Median(ratios), *std::max_element(ratios.begin(), ratios.end()));
  }
  // The engine's cost must grow no faster than pixman's: each tenfold step
  // in the number of performers, side by side.
  for (const char* series : {"stack", "scatter"}) {
    for (const auto& [from, to] : {std::pair{"100", "1000"}, std::pair{"1000", "10000"}}) {
      const auto first = medians.find(series + std::string(from));
      const auto last = medians.find(series + std::string(to));
      if (first == medians.end() || last == medians.end()) continue;
      std::printf("growth of %s from %s to %s performers: engine x%.0f, pixman x%.0f\n", series,
                  from, to, last->second.first / first->second.first,
                  last->second.second / first->second.second);
    }
  }
  return 0;
}
