#include "platform/x11/window_manager.h"

#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/x11/connection.h"

namespace platform::x11 {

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

}  // namespace platform::x11
