// The input regions an input strip keeps in the compositor
// (wayland/kept_regions.h), with numbers in place of the compositor's
// region objects: which one comes back for a shape, what is made anew and
// what is dropped, and that nothing kept is left behind or dropped twice.
#include "platform/wayland/kept_regions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

using platform::Rect;
using Shape = std::vector<Rect>;
using platform::wayland::KeptRegions;

// Hands out new numbers and remembers what came back.
struct Compositor {
  int next = 1;
  std::vector<Shape> made;
  std::vector<int> dropped;
  std::set<int> alive;

  int Ask(KeptRegions<int>& kept, const Shape& shape) {
    return kept.For(
        shape,
        [this](const Shape& s) {
          made.push_back(s);
          alive.insert(next);
          return next++;
        },
        [this](int handle) {
          EXPECT_EQ(alive.erase(handle), 1u) << "region " << handle << " dropped twice or never made";
          dropped.push_back(handle);
        });
  }
  void Clear(KeptRegions<int>& kept) {
    kept.Clear([this](int handle) {
      EXPECT_EQ(alive.erase(handle), 1u) << "region " << handle << " dropped twice or never made";
      dropped.push_back(handle);
    });
  }
};

const Shape kA{{0, 0, 10, 5}, {2, 5, 8, 9}};
const Shape kB{{1, 0, 10, 5}, {2, 5, 8, 9}};  // kA leaning by one pixel
const Shape kC{{0, 0, 10, 5}};                // kA without its second band
const Shape kD{{0, 0, 10, 5}, {2, 5, 8, 10}};  // kA one row taller

TEST(KeptRegions, AShapeAskedAgainGetsTheRegionMadeForIt) {
  KeptRegions<int> kept(8);
  Compositor wl;
  const int a = wl.Ask(kept, kA), b = wl.Ask(kept, kB), c = wl.Ask(kept, kC), d = wl.Ask(kept, kD);
  EXPECT_EQ(std::set<int>({a, b, c, d}).size(), 4u) << "shapes that differ in one number share a region";
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(wl.Ask(kept, kB), b);
    EXPECT_EQ(wl.Ask(kept, kA), a);
    EXPECT_EQ(wl.Ask(kept, kD), d);
    EXPECT_EQ(wl.Ask(kept, kC), c);
  }
  EXPECT_EQ(wl.made, (std::vector<Shape>{kA, kB, kC, kD}));
  EXPECT_TRUE(wl.dropped.empty());
  EXPECT_EQ(kept.size(), 4u);
  // An empty shape is a shape like any other: no pointer on the strip.
  const int none = wl.Ask(kept, {});
  EXPECT_EQ(wl.Ask(kept, {}), none);
  EXPECT_EQ(wl.made.back(), Shape{});
}

TEST(KeptRegions, WhenFullTheOneAskedForLongestAgoGoes) {
  KeptRegions<int> kept(2);
  Compositor wl;
  const int a = wl.Ask(kept, kA);
  const int b = wl.Ask(kept, kB);
  EXPECT_EQ(wl.Ask(kept, kA), a);  // A asked since B was made
  const int c = wl.Ask(kept, kC);  // full: B goes, not A
  EXPECT_EQ(wl.dropped, std::vector<int>{b});
  EXPECT_EQ(wl.Ask(kept, kA), a);
  EXPECT_EQ(wl.Ask(kept, kC), c);
  const int b2 = wl.Ask(kept, kB);  // made anew; A now the one asked longest ago
  EXPECT_NE(b2, b);
  EXPECT_EQ(wl.dropped, (std::vector<int>{b, a}));
  EXPECT_EQ(kept.size(), 2u);
  EXPECT_EQ(wl.alive, (std::set<int>{c, b2}));
}

TEST(KeptRegions, ClearDropsEveryRegionOnce) {
  KeptRegions<int> kept(3);
  Compositor wl;
  for (const Shape& s : {kA, kB, kC, kD, kA, kB}) wl.Ask(kept, s);
  wl.Clear(kept);
  EXPECT_TRUE(wl.alive.empty());
  EXPECT_EQ(kept.size(), 0u);
  // Kept again from nothing.
  const int a = wl.Ask(kept, kA);
  EXPECT_EQ(wl.Ask(kept, kA), a);
  wl.Clear(kept);
  EXPECT_TRUE(wl.alive.empty());
}

TEST(KeptRegions, ShapesFarOutAreMadeEachTimeAndDroppedAfter) {
  // Beyond what the keys hold (16-bit numbers), on either side.
  KeptRegions<int> kept(4);
  Compositor wl;
  const Shape wide{{0, 0, 40000, 5}}, left{{-40000, 0, 10, 5}};
  const int a = wl.Ask(kept, kA);
  const int w1 = wl.Ask(kept, wide);
  const int w2 = wl.Ask(kept, wide);
  EXPECT_NE(w1, w2);
  EXPECT_EQ(wl.dropped, std::vector<int>{w1});  // the one before, once the new one is set
  wl.Ask(kept, left);
  EXPECT_EQ(wl.dropped, (std::vector<int>{w1, w2}));
  EXPECT_EQ(wl.Ask(kept, kA), a);  // what was kept stays kept
  EXPECT_EQ(kept.size(), 1u);
  // The largest and smallest that fit are kept.
  const Shape edge{{-32768, 0, 32767, 5}};
  const int e = wl.Ask(kept, edge);
  EXPECT_EQ(wl.Ask(kept, edge), e);
  wl.Clear(kept);
  EXPECT_TRUE(wl.alive.empty());
  // After a clear the next far one drops nothing that went with it.
  wl.Ask(kept, wide);
  wl.Ask(kept, wide);
  wl.Clear(kept);
  EXPECT_TRUE(wl.alive.empty());
}

TEST(KeptRegions, ACapacityOfNoneKeepsOne) {
  KeptRegions<int> kept(0);
  Compositor wl;
  const int a = wl.Ask(kept, kA);
  EXPECT_EQ(wl.Ask(kept, kA), a);
  wl.Ask(kept, kB);
  EXPECT_EQ(wl.dropped, std::vector<int>{a});
  wl.Clear(kept);
  EXPECT_TRUE(wl.alive.empty());
}

}  // namespace
