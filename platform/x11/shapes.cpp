#include "platform/x11/shapes.h"

#include <sys/uio.h>
#include <xcb/xcbext.h>

#include <QWidget>
#include <algorithm>

#include "platform/x11/connection.h"

namespace platform::x11 {

namespace {

// The SHAPE extension's requests, as its protocol lays them out.
xcb_extension_t shape_extension = {"SHAPE", 0};
constexpr uint8_t kShapeRectangles = 1, kShapeMask = 2;
constexpr uint8_t kShapeSet = 0, kShapeBounding = 0, kShapeInput = 2, kYXBanded = 3;

struct ShapeRectanglesRequest {
  uint8_t major_opcode, minor_opcode;  // filled in by xcb
  uint16_t length;
  uint8_t operation, kind, ordering, pad;
  uint32_t window;
  int16_t x_offset, y_offset;
};

struct ShapeMaskRequest {
  uint8_t major_opcode, minor_opcode;
  uint16_t length;
  uint8_t operation, kind;
  uint16_t pad;
  uint32_t window;
  int16_t x_offset, y_offset;
  uint32_t source_bitmap;  // none: the shape goes
};

bool HasShape(xcb_connection_t* connection) {
  const xcb_query_extension_reply_t* reply = xcb_get_extension_data(connection, &shape_extension);
  return reply && reply->present;
}

// Logical pixels to the device pixels of the window; Qt scales by whole
// numbers here (the launcher rounds the scale), so each edge lands on a
// device pixel.
int16_t Device(int32_t v, int ratio) { return static_cast<int16_t>(v * ratio); }

}  // namespace

void SetShape(QWidget& window, ShapeKind kind, const std::optional<std::vector<Rect>>& rects) {
  xcb_connection_t* connection = Connection();
  if (!connection || !HasShape(connection)) return;
  const auto id = static_cast<uint32_t>(window.winId());
  const uint8_t which = kind == ShapeKind::Input ? kShapeInput : kShapeBounding;
  struct iovec parts[6] = {};
  if (!rects) {
    ShapeMaskRequest request{0, 0, 0, kShapeSet, which, 0, id, 0, 0, XCB_NONE};
    parts[2] = {&request, sizeof request};
    parts[3] = {nullptr, 0};
    return SendExtensionRequest(connection, shape_extension, kShapeMask, parts, 2, false);
  }
  const int ratio = std::max(1, qRound(window.devicePixelRatioF()));
  std::vector<xcb_rectangle_t> device;
  device.reserve(rects->size());
  for (const Rect& r : *rects) {
    int16_t left = Device(r.left, ratio), top = Device(r.top, ratio);
    device.push_back({left, top, static_cast<uint16_t>(Device(r.right, ratio) - left),
                      static_cast<uint16_t>(Device(r.bottom, ratio) - top)});
  }
  ShapeRectanglesRequest request{0, 0, 0, kShapeSet, which, kYXBanded, 0, id, 0, 0};
  parts[2] = {&request, sizeof request};
  parts[3] = {nullptr, 0};
  parts[4] = {device.data(), device.size() * sizeof(xcb_rectangle_t)};
  parts[5] = {nullptr, 0};
  SendExtensionRequest(connection, shape_extension, kShapeRectangles, parts, 4, false);
}

}  // namespace platform::x11
