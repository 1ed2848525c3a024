#include "platform/qt/x11.h"

#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "platform/qt/work_area.h"

namespace platform::qt {

namespace {

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_window_t Root(xcb_connection_t* connection) {
  return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (!reply) return XCB_ATOM_NONE;
  xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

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

// The request in `parts[2]` onwards; xcb needs the two before it.
void Send(xcb_connection_t* connection, uint8_t minor_opcode, struct iovec* parts, size_t count) {
  xcb_protocol_request_t request = {count, &shape_extension, minor_opcode, 1};
  xcb_send_request(connection, 0, parts + 2, &request);
}

// ---------------------------------------------------------------- work area

// The atoms the work area is read from, interned once.
struct WorkAreaAtoms {
  xcb_atom_t workarea, client_list, current_desktop, strut_partial, strut;
};

const WorkAreaAtoms& Atoms(xcb_connection_t* connection) {
  static const WorkAreaAtoms atoms{
      Atom(connection, "_NET_WORKAREA"), Atom(connection, "_NET_CLIENT_LIST"),
      Atom(connection, "_NET_CURRENT_DESKTOP"), Atom(connection, "_NET_WM_STRUT_PARTIAL"),
      Atom(connection, "_NET_WM_STRUT")};
  return atoms;
}

using Reply = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;

// The windows that reserved room when WorkAreaOf last looked: a window
// manager that starts again takes a while to list them again, and while it
// puts frames around them they are neither listed nor the root window's.
std::vector<xcb_window_t>& Panels() {
  static std::vector<xcb_window_t> panels;
  return panels;
}

xcb_get_property_cookie_t AskCardinals(xcb_connection_t* connection, xcb_window_t window,
                                       xcb_atom_t property, xcb_atom_t type) {
  return xcb_get_property(connection, 0, window, property, type, 0, 4096);
}

// The 32-bit values of a property, none when it or its window is not there
// (the error is taken here, not left for Qt to report).
std::vector<uint32_t> Cardinals(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
  xcb_generic_error_t* error = nullptr;
  Reply reply(xcb_get_property_reply(connection, cookie, &error), &std::free);
  std::free(error);
  if (!reply || reply->format != 32) return {};
  const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

class WorkAreaWatch : public QAbstractNativeEventFilter {
 public:
  WorkAreaWatch(xcb_connection_t* connection, std::function<void()> changed)
      : root_(Root(connection)), atoms_(Atoms(connection)), changed_(std::move(changed)) {}

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (notify->window == root_ &&
        (notify->atom == atoms_.workarea || notify->atom == atoms_.client_list ||
         notify->atom == atoms_.current_desktop))
      changed_();
    return false;  // Qt reads the same notices for its own screens
  }

 private:
  xcb_window_t root_;
  WorkAreaAtoms atoms_;
  std::function<void()> changed_;
};

// Logical pixels to the device pixels of the window; Qt scales by whole
// numbers here (see RunProgram), so each edge lands on a device pixel.
int16_t Device(int32_t v, int ratio) { return static_cast<int16_t>(v * ratio); }

// The XFIXES extension's requests and event, as its protocol lays them
// out: the program hears of a selection's owner changing through it.
xcb_extension_t xfixes_extension = {"XFIXES", 0};
constexpr uint8_t kXFixesQueryVersion = 0, kXFixesSelectSelectionInput = 2;
constexpr uint32_t kSelectionOwnerChanges = 1 | 2 | 4;  // a new owner, its window gone, its client gone

struct XFixesQueryVersionRequest {
  uint8_t major_opcode, minor_opcode;
  uint16_t length;
  uint32_t major_version, minor_version;
};

struct XFixesSelectSelectionInputRequest {
  uint8_t major_opcode, minor_opcode;
  uint16_t length;
  uint32_t window, selection, event_mask;
};

struct XFixesSelectionNotifyEvent {
  uint8_t response_type, subtype;
  uint16_t sequence;
  uint32_t window, owner, selection, timestamp, selection_timestamp;
};

void SendXFixes(xcb_connection_t* connection, uint8_t minor_opcode, void* request, size_t size, bool reply) {
  struct iovec parts[4] = {};
  parts[2] = {request, size};
  xcb_protocol_request_t protocol = {2, &xfixes_extension, minor_opcode, reply ? uint8_t{1} : uint8_t{0}};
  unsigned int sequence = xcb_send_request(connection, reply ? XCB_REQUEST_CHECKED : 0, parts + 2, &protocol);
  // The version must be agreed on before the extension's other requests;
  // Qt agrees on its own, but may not have yet.
  if (reply) std::free(xcb_wait_for_reply(connection, sequence, nullptr));
}

// Who owns the compositing manager's selection, followed through XFIXES's
// events as they pass through Qt's event loop.
class CompositorWatch final : public QAbstractNativeEventFilter {
 public:
  explicit CompositorWatch(xcb_connection_t* connection) {
    int screen = 0;
    char* host = nullptr;
    int display = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) screen = 0;
    std::free(host);
    selection_ = Atom(connection, ("_NET_WM_CM_S" + std::to_string(screen)).c_str());
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection_), nullptr);
    owned_ = owner && owner->owner != XCB_NONE;
    std::free(owner);
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xfixes_extension);
    if (!xfixes || !xfixes->present || selection_ == XCB_ATOM_NONE) return;
    notify_ = xfixes->first_event;
    XFixesQueryVersionRequest version{0, 0, 0, 5, 0};
    SendXFixes(connection, kXFixesQueryVersion, &version, sizeof version, true);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    XFixesSelectSelectionInputRequest watch{0, 0, 0, root, selection_, kSelectionOwnerChanges};
    SendXFixes(connection, kXFixesSelectSelectionInput, &watch, sizeof watch, false);
    xcb_flush(connection);
    qGuiApp->installNativeEventFilter(this);
  }

  bool Owned() const { return owned_; }
  void OnChange(std::function<void()> changed) { changed_ = std::move(changed); }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const XFixesSelectionNotifyEvent*>(message);
    if ((event->response_type & 0x7f) != notify_ || event->selection != selection_) return false;
    const bool owned = event->subtype == 0 && event->owner != XCB_NONE;
    if (owned != owned_) {
      owned_ = owned;
      if (changed_) changed_();
    }
    return false;
  }

 private:
  xcb_atom_t selection_ = XCB_ATOM_NONE;
  uint8_t notify_ = 0;  // 0: not watched
  bool owned_ = false;
  std::function<void()> changed_;
};

CompositorWatch* Watch() {
  static CompositorWatch* watch = [] {
    xcb_connection_t* connection = Connection();
    return connection ? new CompositorWatch(connection) : nullptr;
  }();
  return watch;
}

// The pixmap format the server keeps pixels of `depth` in.
const xcb_format_t* FormatOf(xcb_connection_t* connection, int depth) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const xcb_format_t* format = xcb_setup_pixmap_formats(setup);
  for (int i = 0, n = xcb_setup_pixmap_formats_length(setup); i < n; ++i)
    if (format[i].depth == depth) return &format[i];
  return nullptr;
}

// One graphics context for each depth serves every window of that depth.
xcb_gcontext_t ContextFor(xcb_connection_t* connection, xcb_window_t window, int depth) {
  static std::map<int, xcb_gcontext_t> contexts;
  auto [it, added] = contexts.try_emplace(depth, 0);
  if (added) {
    it->second = xcb_generate_id(connection);
    const uint32_t no_exposures = 0;
    xcb_create_gc(connection, it->second, window, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
  }
  return it->second;
}

}  // namespace

void FlushX() {
  if (xcb_connection_t* connection = Connection()) xcb_flush(connection);
}

void GrabServer() {
  if (xcb_connection_t* connection = Connection()) xcb_grab_server(connection);
}

void UngrabServer() {
  if (xcb_connection_t* connection = Connection()) xcb_ungrab_server(connection);
}

namespace {

// The event masks of the windows Qt made, as Qt set them.
uint32_t EventMaskOf(xcb_connection_t* connection, xcb_window_t window) {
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
  xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
}

}  // namespace

void HoldExposures(QWidget& window) {
  xcb_connection_t* connection = Connection();
  if (!connection) return;
  const auto id = static_cast<xcb_window_t>(window.winId());
  SetEventMask(connection, id, EventMaskOf(connection, id) & ~uint32_t{XCB_EVENT_MASK_EXPOSURE});
}

void ReleaseExposures(QWidget& window) {
  xcb_connection_t* connection = Connection();
  if (!connection) return;
  const auto id = static_cast<xcb_window_t>(window.winId());
  SetEventMask(connection, id, EventMaskOf(connection, id));
}

std::optional<PointerState> QueryPointer() {
  xcb_connection_t* connection = Connection();
  if (!connection) return std::nullopt;
  xcb_query_pointer_reply_t* reply =
      xcb_query_pointer_reply(connection, xcb_query_pointer(connection, Root(connection)), nullptr);
  if (!reply) return std::nullopt;
  PointerState state{(reply->mask & XCB_BUTTON_MASK_1) != 0, reply->same_screen && reply->child != XCB_NONE};
  std::free(reply);
  return state;
}

bool IsXWayland() {
  static xcb_extension_t xwayland_extension = {"XWAYLAND", 0};
  xcb_connection_t* connection = Connection();
  if (!connection) return false;
  const xcb_query_extension_reply_t* reply = xcb_get_extension_data(connection, &xwayland_extension);
  if (reply && reply->present) return true;
  // Before its extension (Xwayland 23.1) it tells itself by its outputs' names.
  const QList<QScreen*> screens = QGuiApplication::screens();
  return std::any_of(screens.begin(), screens.end(),
                     [](const QScreen* screen) { return screen->name().startsWith(QLatin1String("XWAYLAND")); });
}

namespace {

// The window manager's own name (_NET_WM_NAME of its check window), or
// empty when it tells none.
std::string WindowManagerName(xcb_connection_t* connection) {
  auto window_property = [connection](xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    std::string value;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, 256), nullptr);
    if (reply && xcb_get_property_value_length(reply) > 0)
      value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                   static_cast<size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    return value;
  };
  const xcb_atom_t check = Atom(connection, "_NET_SUPPORTING_WM_CHECK");
  std::string id = window_property(Root(connection), check, XCB_ATOM_WINDOW);
  if (id.size() != sizeof(xcb_window_t)) return {};
  xcb_window_t window;
  std::memcpy(&window, id.data(), sizeof window);
  // A check window left behind by a window manager that went names nothing.
  if (window_property(window, check, XCB_ATOM_WINDOW) != id) return {};
  return window_property(window, Atom(connection, "_NET_WM_NAME"), Atom(connection, "UTF8_STRING"));
}

}  // namespace

void SetDialogHints(QWidget& dialog) {
  xcb_connection_t* connection = Connection();
  if (!connection) return;
  const auto window = static_cast<xcb_window_t>(dialog.winId());
  // The window manager reads the state when the window is mapped; Qt keeps
  // the atoms it finds there when it adds its own.
  xcb_atom_t states[] = {Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                         Atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, Atom(connection, "_NET_WM_STATE"),
                      XCB_ATOM_ATOM, 32, 2, states);
  // The first type a window manager knows is the one it takes. Qt writes
  // the types only when the window is made or its flags change.
  std::vector<xcb_atom_t> types;
  if (WindowManagerName(connection) == "Openbox") types.push_back(Atom(connection, "_NET_WM_WINDOW_TYPE_MENU"));
  types.push_back(Atom(connection, "_NET_WM_WINDOW_TYPE_DIALOG"));
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, Atom(connection, "_NET_WM_WINDOW_TYPE"),
                      XCB_ATOM_ATOM, 32, static_cast<uint32_t>(types.size()), types.data());
}

bool WindowManagerRuns() {
  xcb_connection_t* connection = Connection();
  if (!connection) return false;
  // The first screen's, whose root the program uses throughout.
  xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
      connection, xcb_get_selection_owner(connection, Atom(connection, "WM_S0")), nullptr);
  const bool owned = reply && reply->owner != XCB_NONE;
  std::free(reply);
  return owned;
}

bool AtRoot(QWidget& window) {
  xcb_connection_t* connection = Connection();
  if (!connection) return false;
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(
      connection, xcb_query_tree(connection, static_cast<xcb_window_t>(window.winId())), nullptr);
  const bool at_root = tree && tree->parent == tree->root;
  std::free(tree);
  return at_root;
}

void TakeFocus(QWidget& window) {
  xcb_connection_t* connection = Connection();
  if (!connection) return;
  const auto id = static_cast<xcb_window_t>(window.winId());
  // Only a viewable window can take it (a window manager may hold its map
  // back still).
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr);
  const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(attributes);
  if (!viewable) return;
  xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
  xcb_flush(connection);
}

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
    return Send(connection, kShapeMask, parts, 2);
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
  Send(connection, kShapeRectangles, parts, 4);
}

bool Composited() {
  if (IsXWayland()) return true;
  CompositorWatch* watch = Watch();
  return watch && watch->Owned();
}

void WatchCompositor(std::function<void()> changed) {
  if (CompositorWatch* watch = Watch()) watch->OnChange(std::move(changed));
}

int WindowDepth(QWidget& window) {
  xcb_connection_t* connection = Connection();
  if (!connection) return 0;
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(
      connection, xcb_get_geometry(connection, static_cast<xcb_window_t>(window.winId())), nullptr);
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
  return format && format->bits_per_pixel == 32 &&
         order == (little_endian ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST);
}

bool WindowsTakeWords() {
  xcb_connection_t* connection = Connection();
  if (!connection) return false;
  const int depth = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root_depth;
  return TakesWords(depth) && (!FormatOf(connection, 32) || TakesWords(32));
}

uint16_t PutPixels(QWidget& window, int depth, const QRect& box, const uint32_t* first, int stride) {
  xcb_connection_t* connection = Connection();
  if (!connection || box.isEmpty()) return 0;
  const auto id = static_cast<xcb_window_t>(window.winId());
  const xcb_gcontext_t context = ContextFor(connection, id, depth);
  // The largest request, in 4-byte units, less the request's own 24 bytes.
  const uint64_t limit = uint64_t{xcb_get_maximum_request_length(connection)} * 4 - 24;
  const int rows_per_request = static_cast<int>(std::max<uint64_t>(1, limit / (uint64_t{4} * box.width())));
  std::vector<uint32_t> rows;
  unsigned int sequence = 0;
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
    sequence = xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, id, context, static_cast<uint16_t>(box.width()),
                  static_cast<uint16_t>(height), static_cast<int16_t>(box.left()),
                  static_cast<int16_t>(box.top() + top), 0, static_cast<uint8_t>(depth),
                  static_cast<uint32_t>(height) * box.width() * 4, reinterpret_cast<const uint8_t*>(data)).sequence;
  }
  return static_cast<uint16_t>(sequence);
}

std::optional<QRect> WorkAreaOf(const QRect& monitor) {
  xcb_connection_t* connection = Connection();
  if (!connection) return std::nullopt;
  const WorkAreaAtoms& atoms = Atoms(connection);
  const xcb_window_t root = Root(connection);
  auto work_cookie = AskCardinals(connection, root, atoms.workarea, XCB_ATOM_CARDINAL);
  auto desktop_cookie = AskCardinals(connection, root, atoms.current_desktop, XCB_ATOM_CARDINAL);
  auto clients_cookie = AskCardinals(connection, root, atoms.client_list, XCB_ATOM_WINDOW);
  auto tree_cookie = xcb_query_tree(connection, root);
  const std::vector<uint32_t> work = Cardinals(connection, work_cookie);
  const std::vector<uint32_t> desktop = Cardinals(connection, desktop_cookie);
  std::vector<uint32_t> windows = Cardinals(connection, clients_cookie);
  // The root window's own shown children: panels without a window manager.
  std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
      xcb_query_tree_reply(connection, tree_cookie, nullptr), &std::free);  // the root is always there
  if (tree) {
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_window_attributes_cookie_t> asked;
    for (int i = 0; i < count; ++i) asked.push_back(xcb_get_window_attributes(connection, children[i]));
    for (int i = 0; i < count; ++i) {
      xcb_generic_error_t* error = nullptr;  // the window went meanwhile
      std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
          xcb_get_window_attributes_reply(connection, asked[i], &error), &std::free);
      std::free(error);
      if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) windows.push_back(children[i]);
    }
  }

  // Every window's struts, asked for all at once; a window gone since
  // answers none.
  windows.insert(windows.end(), Panels().begin(), Panels().end());
  std::sort(windows.begin(), windows.end());
  windows.erase(std::unique(windows.begin(), windows.end()), windows.end());
  std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> asked;
  for (uint32_t window : windows)
    asked.emplace_back(AskCardinals(connection, window, atoms.strut_partial, XCB_ATOM_CARDINAL),
                       AskCardinals(connection, window, atoms.strut, XCB_ATOM_CARDINAL));
  std::vector<Strut> struts;
  Panels().clear();
  for (size_t i = 0; i < windows.size(); ++i) {
    Strut partial = Cardinals(connection, asked[i].first);
    Strut plain = Cardinals(connection, asked[i].second);
    Strut& strut = partial.size() >= 12 ? partial : plain;
    if (strut.size() >= 4 && std::any_of(strut.begin(), strut.begin() + 4, [](uint32_t v) { return v > 0; })) {
      struts.push_back(std::move(strut));
      Panels().push_back(windows[i]);
    }
  }
  if (!struts.empty()) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    Rect area = MonitorLessStruts({monitor.left(), monitor.top(), monitor.left() + monitor.width(),
                                   monitor.top() + monitor.height()},
                                  screen->width_in_pixels, screen->height_in_pixels, struts);
    return QRect(area.left, area.top, area.right - area.left, area.bottom - area.top);
  }
  if (work.size() < 4) return monitor;  // no window manager keeps room of its own
  size_t at = desktop.empty() || 4 * (size_t{desktop[0]} + 1) > work.size() ? 0 : 4 * size_t{desktop[0]};
  QRect wm(static_cast<int>(work[at]), static_cast<int>(work[at + 1]), static_cast<int>(work[at + 2]),
           static_cast<int>(work[at + 3]));
  return monitor & wm;
}

void WatchWorkArea(std::function<void()> changed) {
  xcb_connection_t* connection = Connection();
  if (!connection || !qGuiApp) return;
  // Qt keeps the root window's property notices coming for its own use.
  static WorkAreaWatch* watch = nullptr;
  if (watch) return;
  watch = new WorkAreaWatch(connection, std::move(changed));
  qGuiApp->installNativeEventFilter(watch);
}

}  // namespace platform::qt
