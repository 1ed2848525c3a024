#include "platform/x11/connection.h"

#include <sys/uio.h>
#include <xcb/xcbext.h>

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform::x11 {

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

bool ServerAnswers(std::string* why) {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool reached = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  if (reached) return true;
  const char* display = std::getenv("DISPLAY");
  if (why)
    *why = display && *display ? std::string("cannot open the display '") + display + "'"
                               : "no display to play on (DISPLAY is not set)";
  return false;
}

void FlushX() {
  if (xcb_connection_t* connection = Connection()) xcb_flush(connection);
}

void GrabServer() {
  if (xcb_connection_t* connection = Connection()) xcb_grab_server(connection);
}

void UngrabServer() {
  if (xcb_connection_t* connection = Connection()) xcb_ungrab_server(connection);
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

void SendExtensionRequest(xcb_connection_t* connection, xcb_extension_t& extension, uint8_t minor_opcode,
                          struct iovec* parts, size_t count, bool reply) {
  xcb_protocol_request_t request = {count, &extension, minor_opcode, reply ? uint8_t{0} : uint8_t{1}};
  const unsigned int sequence = xcb_send_request(connection, reply ? XCB_REQUEST_CHECKED : 0, parts + 2, &request);
  if (reply) std::free(xcb_wait_for_reply(connection, sequence, nullptr));
}

}  // namespace platform::x11
