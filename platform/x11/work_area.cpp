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

}  // namespace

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

}  // namespace platform::x11
