/*
 * Asks the X server how it stores pixels, sends boxes of them as image requests, and switches a
 * window's exposure events off and on. The depth that WindowDepth reports goes through TakesWords
 * first; only a depth that passes is fit for PutPixels, which writes raw words without converting
 * them. Two maps last as long as the process: graphics contexts by depth, and event masks by
 * window. Without a connection each entry point returns 0 or false, or does nothing.
 */
#include "platform/x11/pixels.h"

#include <sys/uio.h>

#include <QWidget>
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/x11/connection.h"

namespace platform::x11 {

namespace {

// The pixmap format the server keeps pixels of `depth` in.
const xcb_format_t* FormatOf(xcb_connection_t* connection, int depth) {
  // The setup came with the connection, so looking through its formats costs no round trip.
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const xcb_format_t* format = xcb_setup_pixmap_formats(setup);
  for (int i = 0, n = xcb_setup_pixmap_formats_length(setup); i < n; ++i)
    if (format[i].depth == depth) return &format[i];
  return nullptr;
}

// One graphics context for each depth serves every window of that depth.
xcb_gcontext_t ContextFor(xcb_connection_t* connection, xcb_window_t window, int depth) {
  static std::map<int, xcb_gcontext_t> contexts;
  // A context may be used on any window of the same root and depth, so the window that happens to
  // come first creates it for the later ones.
  auto [it, added] = contexts.try_emplace(depth, 0);
  if (added) {
    it->second = xcb_generate_id(connection);
    const uint32_t no_exposures = 0;
    xcb_create_gc(connection, it->second, window, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
  }
  return it->second;
}


// The event masks of the windows Qt made, as Qt set them.
uint32_t EventMaskOf(xcb_connection_t* connection, xcb_window_t window) {
  // Read once, before HoldExposures first changes the mask, so the exposure bit is still in the
  // stored value and ReleaseExposures can put it back. A later read would find the reduced mask.
  static std::map<xcb_window_t, uint32_t> masks;
  auto [it, added] = masks.try_emplace(window, 0);
  if (added) {
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    it->second = attributes ? attributes->your_event_mask : 0;
    std::free(attributes);
  }
  return it->second;
}

void SetEventMask(xcb_connection_t* connection, xcb_window_t window, uint32_t mask) {
  struct {
    xcb_change_window_attributes_request_t header;
    uint32_t mask;
  } request{{0, 0, 0, window, XCB_CW_EVENT_MASK}, mask};
  // The first two entries stay empty because xcb needs two spare ones in front of a request's
  // data; the count of 1 covers only the entry at index 2.
  struct iovec parts[3] = {};
  parts[2] = {&request, sizeof request};
  SendRequest(connection, nullptr, XCB_CHANGE_WINDOW_ATTRIBUTES, parts, 1);
}

}  // namespace

int WindowDepth(QWidget& window) {
  xcb_connection_t* connection = Connection();
  if (!connection) return 0;
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(
      connection, xcb_get_geometry(connection, static_cast<xcb_window_t>(window.winId())), nullptr);
  // No reply gives depth 0, which TakesWords refuses.
  const int depth = geometry ? geometry->depth : 0;
  std::free(geometry);
  return depth;
}

bool TakesWords(int depth) {
  xcb_connection_t* connection = Connection();
  if (!connection || (depth != 24 && depth != 32)) return false;
  const xcb_format_t* format = FormatOf(connection, depth);
  const bool little_endian = std::endian::native == std::endian::little;
  const uint8_t order = xcb_get_setup(connection)->image_byte_order;
  // The depth alone does not settle it: a server may pack depth 24 into 24 bits per pixel, and
  // such a format is refused.
  return format && format->bits_per_pixel == 32 &&
         order == (little_endian ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST);
}

bool WindowsTakeWords() {
  xcb_connection_t* connection = Connection();
  if (!connection) return false;
  const int depth = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root_depth;
  // A form with alpha may get a 32-bit window, so a server that lists depth 32 must take words
  // there as well.
  return TakesWords(depth) && (!FormatOf(connection, 32) || TakesWords(32));
}

uint16_t PutPixels(QWidget& window, int depth, const QRect& box, const uint32_t* first, int stride) {
  xcb_connection_t* connection = Connection();
  if (!connection || box.isEmpty()) return 0;
  const auto id = static_cast<xcb_window_t>(window.winId());
  const xcb_gcontext_t context = ContextFor(connection, id, depth);
  // The largest request, in 4-byte units, less the request's own 24 bytes.
  const uint64_t limit = uint64_t{xcb_get_maximum_request_length(connection)} * 4 - 24;
  // With a limit of 262116 bytes and a box 1000 wide, 262116 / 4000 gives 65 rows, so 200 rows go
  // as 65, 65, 65 and 5. At least one row keeps the loop moving.
  const int rows_per_request = static_cast<int>(std::max<uint64_t>(1, limit / (uint64_t{4} * box.width())));
  std::vector<uint32_t> rows;
  uint16_t sequence = 0;
  for (int top = 0; top < box.height(); top += rows_per_request) {
    const int height = std::min(rows_per_request, box.height() - top);
    const uint32_t* data = first + static_cast<size_t>(top) * stride;
    // Rows that are not next to each other in memory are gathered first.
    if (stride != box.width()) {
      rows.resize(static_cast<size_t>(height) * box.width());
      for (int y = 0; y < height; ++y)
        std::copy_n(data + static_cast<size_t>(y) * stride, box.width(), rows.data() + static_cast<size_t>(y) * box.width());
      data = rows.data();
    }
    xcb_put_image_request_t request{0, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, id, context,
                                    static_cast<uint16_t>(box.width()), static_cast<uint16_t>(height),
                                    static_cast<int16_t>(box.left()), static_cast<int16_t>(box.top() + top), 0,
                                    static_cast<uint8_t>(depth), {}};
    struct iovec parts[4] = {};
    parts[2] = {&request, sizeof request};
    // When the rows are contiguous this points into the caller's own memory, which must stay
    // unchanged until a pending OneWrite has written it; SendBox checks that before it composes
    // anew.
    parts[3] = {const_cast<uint32_t*>(data), static_cast<size_t>(height) * box.width() * 4};
    sequence = SendRequestKeeping(connection, XCB_PUT_IMAGE, parts, 2);
    // The gathered rows are reused for the next request.
    if (data == rows.data() && OneWrite::Holds(data, rows.size() * 4)) OneWrite::Flush();
  }
  return static_cast<uint16_t>(sequence);
}


void HoldExposures(QWidget& window) {
  xcb_connection_t* connection = Connection();
  if (!connection) return;
  const auto id = static_cast<xcb_window_t>(window.winId());
  // Starts from the stored mask, so the window's other events keep arriving and repeated calls do
  // no harm.
  SetEventMask(connection, id, EventMaskOf(connection, id) & ~uint32_t{XCB_EVENT_MASK_EXPOSURE});
}

void ReleaseExposures(QWidget& window) {
  xcb_connection_t* connection = Connection();
  if (!connection) return;
  const auto id = static_cast<xcb_window_t>(window.winId());
  SetEventMask(connection, id, EventMaskOf(connection, id));
}


}  // namespace platform::x11
