// A whole troupe of 100 swaying on the simulated desktop for 100,000 ticks
// (some 50 minutes of play): live regions, brushes and heap stay flat.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>
#include <vector>

#include "game/Form1.h"
#include "game/Form3.h"
#include "game/GameState.h"
#include "platform/regions.h"
#include "platform/sim/desktop.h"
#include "platform/system.h"
#include "rgn/mod_RGN_UserFunction.h"

#if defined(__SANITIZE_ADDRESS__)
#define SEESAW_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SEESAW_ASAN 1
#endif
#endif

#ifdef SEESAW_ASAN
// AddressSanitizer's count of the bytes its malloc has handed out and not
// taken back (GCC installs no header that declares it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

constexpr int kTick = 30;
constexpr int kTicks = 100'000;
constexpr int kSamples = 100;

// Bytes of heap in use. Under AddressSanitizer its own count, since it
// replaces malloc (and its quarantine keeps freed blocks resident, so the
// resident size says nothing there).
size_t HeapInUse() {
#ifdef SEESAW_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

TEST(LongRun, FullStackSwaysForAHundredThousandTicksWithoutGrowing) {
  // A small screen keeps each drawing of the stack window cheap.
  platform::sim::Desktop desk({.width = 320, .height = 240, .work_area_height = 220});
  ASSERT_TRUE(desk.Start(Form1));

  // The stack as throws build it: the first performer on the ground, each
  // next one 23 pixels higher, a little to one side or the other. Most of it
  // stands above the top of this screen, as a tall stack does.
  using namespace mod_RGN_UserFunction;
  const int32_t ground = GetWorkHeight();
  const int32_t bottom = PixelToTwipY(TwipToPixelY(ground - GetRGNHeight(0)));
  for (int32_t i = 0; i <= kPerformersUpper; ++i) {
    Form1.Performers[i].X = PixelToTwipX(150 + (i % 3));
    Form1.Performers[i].Y = bottom - i * PixelToTwipY(23);
  }
  Form1.TopIndex = kPerformersUpper;
  Form3.Show();

  // Warm up until every buffer the drawing needs exists.
  ASSERT_TRUE(desk.RunFor(400 * kTick));
  ASSERT_EQ(PlayerCount, 100);
  const size_t regions = platform::LiveRegionCount();
  const size_t brushes = platform::LiveBrushCount();
  const size_t heap = HeapInUse();

  // The sways of the whole stack at each sample, to see that it did sway.
  auto sways = [] {
    std::vector<int32_t> now;
    for (const Performer& p : Form1.Performers) now.push_back(p.Sway);
    return now;
  };
  std::vector<int32_t> last_sways = sways();
  int changed = 0;
  for (int sample = 0; sample < kSamples; ++sample) {
    ASSERT_TRUE(desk.RunFor(int64_t{kTicks / kSamples} * kTick));
    changed += sways() != last_sways;
    last_sways = sways();
    ASSERT_EQ(platform::LiveRegionCount(), regions) << "after " << (sample + 1) * kTicks / kSamples << " ticks";
    ASSERT_EQ(platform::LiveBrushCount(), brushes) << "after " << (sample + 1) * kTicks / kSamples << " ticks";
  }
  const size_t heap_after = HeapInUse();
  std::printf("live regions %zu, brushes %zu; heap %zu bytes before, %zu after\n", regions, brushes, heap,
              heap_after);
  // A leak of one block per sway (25,000 of them) would show far beyond this.
  EXPECT_LE(heap_after, heap + 64 * 1024);
  EXPECT_GT(changed, kSamples / 2) << "the stack hardly swayed";
  EXPECT_EQ(PlayerCount, 100);
  EXPECT_EQ(Form1.TopIndex, kPerformersUpper);
}

}  // namespace
