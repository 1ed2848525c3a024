#include "platform/x11/work_area.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/x11/connection.h"
#include "platform/x11/struts.h"

namespace platform::x11 {

namespace {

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

template <typename T>
using Owned = std::unique_ptr<T, decltype(&std::free)>;

// The windows that reserved room when WorkAreaOf last looked: a window
// manager that starts again takes a while to list them again, and while it
// puts frames around them they are neither listed nor the root window's.
std::vector<xcb_window_t>& Panels() {
  static std::vector<xcb_window_t> panels;
  return panels;
}

bool IsPanel(xcb_window_t window) {
  return std::find(Panels().begin(), Panels().end(), window) != Panels().end();
}

// One of the program's own windows: Qt chose what the server tells of them.
bool IsOwn(xcb_connection_t* connection, xcb_window_t window) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  return (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

// The server tells the program of `events` on the window too, besides what
// it is told of it already (`told`: Qt's choice, on the root window).
void HearAlso(xcb_connection_t* connection, xcb_window_t window, uint32_t told, uint32_t events) {
  if ((told & events) == events) return;
  const uint32_t mask = told | events;
  xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
}

xcb_get_property_cookie_t AskCardinals(xcb_connection_t* connection, xcb_window_t window,
                                       xcb_atom_t property, xcb_atom_t type) {
  return xcb_get_property(connection, 0, window, property, type, 0, 4096);
}

// The 32-bit values of a property, none when it or its window is not there
// (the error is taken here, not left for Qt to report).
std::vector<uint32_t> Cardinals(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
  xcb_generic_error_t* error = nullptr;
  Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, &error), &std::free);
  std::free(error);
  if (!reply || reply->format != 32) return {};
  const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// A window's attributes, none when it went meanwhile.
Owned<xcb_get_window_attributes_reply_t> Attributes(xcb_connection_t* connection,
                                                    xcb_get_window_attributes_cookie_t cookie) {
  xcb_generic_error_t* error = nullptr;
  Owned<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(connection, cookie, &error),
                                                 &std::free);
  std::free(error);
  return reply;
}

// What can change the panels' room: the window manager's root properties;
// a panel of the root's own (none is managed) shown, hidden, moved or
// gone; any window's struts. WorkAreaOf has the server tell of all of them.
class WorkAreaWatch : public QAbstractNativeEventFilter {
 public:
  WorkAreaWatch(xcb_connection_t* connection, std::function<void()> changed)
      : connection_(connection), root_(Root(connection)), atoms_(Atoms(connection)), changed_(std::move(changed)) {}

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if (Changes(*event)) changed_();
    return false;  // Qt reads the same notices for its own windows and screens
  }

 private:
  bool Changes(const xcb_generic_event_t& event) const {
    switch (event.response_type & 0x7f) {
      case XCB_PROPERTY_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (notify.atom == atoms_.strut_partial || notify.atom == atoms_.strut) return true;
        return notify.window == root_ && (notify.atom == atoms_.workarea || notify.atom == atoms_.client_list ||
                                          notify.atom == atoms_.current_desktop);
      }
      // A window shown may carry struts already; the program's own never do.
      case XCB_MAP_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_map_notify_event_t&>(event);
        return notify.event == root_ && !IsOwn(connection_, notify.window);
      }
      case XCB_UNMAP_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_unmap_notify_event_t&>(event);
        return notify.event == root_ && IsPanel(notify.window);
      }
      case XCB_DESTROY_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        return notify.event == root_ && IsPanel(notify.window);
      }
      case XCB_CONFIGURE_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        return notify.event == root_ && IsPanel(notify.window);
      }
      case XCB_REPARENT_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
        return notify.event == root_ && IsPanel(notify.window);
      }
      default: return false;
    }
  }

  xcb_connection_t* connection_;
  xcb_window_t root_;
  WorkAreaAtoms atoms_;
  std::function<void()> changed_;
};

}  // namespace

std::optional<QRect> WorkAreaOf(const QRect& monitor) {
  xcb_connection_t* connection = Connection();
  if (!connection) return std::nullopt;
  const WorkAreaAtoms& atoms = Atoms(connection);
  const xcb_window_t root = Root(connection);
  // The root's size now: RandR resizes it, the connection's setup keeps the
  // size it had when the program connected.
  auto size_cookie = xcb_get_geometry(connection, root);
  auto root_cookie = xcb_get_window_attributes(connection, root);
  auto work_cookie = AskCardinals(connection, root, atoms.workarea, XCB_ATOM_CARDINAL);
  auto desktop_cookie = AskCardinals(connection, root, atoms.current_desktop, XCB_ATOM_CARDINAL);
  auto clients_cookie = AskCardinals(connection, root, atoms.client_list, XCB_ATOM_WINDOW);
  auto tree_cookie = xcb_query_tree(connection, root);
  // The root is always there.
  Owned<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(connection, size_cookie, nullptr), &std::free);
  Owned<xcb_get_window_attributes_reply_t> root_attributes = Attributes(connection, root_cookie);
  const std::vector<uint32_t> work = Cardinals(connection, work_cookie);
  const std::vector<uint32_t> desktop = Cardinals(connection, desktop_cookie);
  const std::vector<uint32_t> clients = Cardinals(connection, clients_cookie);
  Owned<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, tree_cookie, nullptr), &std::free);
  // Windows shown, hidden, moved or gone on the root, alongside Qt's choice.
  if (root_attributes)
    HearAlso(connection, root, root_attributes->your_event_mask,
             XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);

  // The windows that may be panels: the window manager's clients; the
  // panels of the last look unless hidden since (one in a frame not shown
  // yet still counts); and the root window's own shown children (panels
  // without a window manager). Those of other programs tell of their
  // struts from now on, before the struts are read.
  std::vector<xcb_window_t> candidates(clients.begin(), clients.end());
  const size_t panels_from = candidates.size();
  candidates.insert(candidates.end(), Panels().begin(), Panels().end());
  const size_t children_from = candidates.size();
  if (tree) {
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    candidates.insert(candidates.end(), children, children + xcb_query_tree_children_length(tree.get()));
  }
  std::vector<xcb_get_window_attributes_cookie_t> asked;
  for (xcb_window_t window : candidates) asked.push_back(xcb_get_window_attributes(connection, window));
  std::vector<xcb_window_t> windows;
  for (size_t i = 0; i < candidates.size(); ++i) {
    Owned<xcb_get_window_attributes_reply_t> attributes = Attributes(connection, asked[i]);
    if (!attributes) continue;  // gone meanwhile
    const uint8_t state = attributes->map_state;
    if (i >= children_from ? state != XCB_MAP_STATE_VIEWABLE : i >= panels_from && state == XCB_MAP_STATE_UNMAPPED)
      continue;
    if (!IsOwn(connection, candidates[i]))
      HearAlso(connection, candidates[i], attributes->your_event_mask, XCB_EVENT_MASK_PROPERTY_CHANGE);
    windows.push_back(candidates[i]);
  }

  // Every window's struts, asked for all at once; a window gone since
  // answers none.
  std::sort(windows.begin(), windows.end());
  windows.erase(std::unique(windows.begin(), windows.end()), windows.end());
  std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> struts_asked;
  for (uint32_t window : windows)
    struts_asked.emplace_back(AskCardinals(connection, window, atoms.strut_partial, XCB_ATOM_CARDINAL),
                              AskCardinals(connection, window, atoms.strut, XCB_ATOM_CARDINAL));
  std::vector<Strut> struts;
  Panels().clear();
  for (size_t i = 0; i < windows.size(); ++i) {
    Strut partial = Cardinals(connection, struts_asked[i].first);
    Strut plain = Cardinals(connection, struts_asked[i].second);
    Strut& strut = partial.size() >= 12 ? partial : plain;
    if (strut.size() >= 4 && std::any_of(strut.begin(), strut.begin() + 4, [](uint32_t v) { return v > 0; })) {
      struts.push_back(std::move(strut));
      Panels().push_back(windows[i]);
    }
  }
  if (!struts.empty() && size) {
    Rect area = MonitorLessStruts({monitor.left(), monitor.top(), monitor.left() + monitor.width(),
                                   monitor.top() + monitor.height()},
                                  size->width, size->height, struts);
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
  static WorkAreaWatch* watch = nullptr;
  if (watch) return;
  watch = new WorkAreaWatch(connection, std::move(changed));
  qGuiApp->installNativeEventFilter(watch);
}

}  // namespace platform::x11
