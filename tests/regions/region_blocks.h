// Region-data blocks for the tests, as the shape tables hold them: a 32-byte
// header, then the rectangles. Plain C++ on regions.h only, so that the
// region cases built for Windows use them too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/regions.h"

namespace region_test {

// Shape 8 of the catalogue, the weight: stored in canonical banded form.
inline const std::vector<platform::Rect> kWeight = {
    {6, 1, 8, 2},  {5, 2, 6, 4},   {8, 2, 9, 4},    {4, 4, 10, 5},
    {3, 5, 11, 7}, {2, 7, 12, 10}, {1, 10, 13, 14}, {2, 14, 13, 15}};

// The element of a block where its first rectangle starts, after the header.
inline constexpr size_t kFirstRectElement = 8;

struct Header {
  int32_t size = 32, type = platform::RDH_RECTANGLES, count = 0, data_size = 0;
  platform::Rect bound;
};

inline std::vector<int32_t> Block(const std::vector<platform::Rect>& rects, Header header) {
  std::vector<int32_t> block = {header.size,        header.type,        header.count,
                                header.data_size,   header.bound.left,  header.bound.top,
                                header.bound.right, header.bound.bottom};
  for (const platform::Rect& r : rects) block.insert(block.end(), {r.left, r.top, r.right, r.bottom});
  return block;
}

// The block with a header that says what it holds.
inline std::vector<int32_t> Block(const std::vector<platform::Rect>& rects) {
  const auto n = static_cast<int32_t>(rects.size());
  return Block(rects, {.count = n, .data_size = 16 * n});
}

inline uint32_t Bytes(const std::vector<int32_t>& block) {
  return static_cast<uint32_t>(block.size() * sizeof(int32_t));
}

}  // namespace region_test
