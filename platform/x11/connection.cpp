#include "platform/x11/connection.h"

#include <sys/uio.h>
#include <xcb/xcbext.h>

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace platform::x11 {

namespace {

// What is asked of the connection at every repaint, found once for each
// application: Qt's native interface is looked up by name.
struct Found {
  QPointer<QGuiApplication> app;
  xcb_connection_t* connection = nullptr;
  std::optional<bool> xwayland;
};

Found& Current() {
  static Found found;
  if (qGuiApp && found.app != qGuiApp) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    found = {qGuiApp, x11 ? x11->connection() : nullptr, std::nullopt};
  } else if (!qGuiApp) {
    found = {};
  }
  return found;
}

}  // namespace

xcb_connection_t* Connection() { return Current().connection; }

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

namespace {

// A request of the core protocol that is its header alone.
void SendBare(uint8_t opcode) {
  xcb_connection_t* connection = Connection();
  if (!connection) return;
  uint32_t header = 0;
  struct iovec parts[3] = {};
  parts[2] = {&header, sizeof header};
  SendRequest(connection, nullptr, opcode, parts, 1);
}

}  // namespace

void GrabServer() { SendBare(XCB_GRAB_SERVER); }

void UngrabServer() { SendBare(XCB_UNGRAB_SERVER); }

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
  Found& found = Current();
  if (!found.connection) return false;
  if (found.xwayland) return *found.xwayland;
  const xcb_query_extension_reply_t* reply = xcb_get_extension_data(found.connection, &xwayland_extension);
  if (reply && reply->present) return *(found.xwayland = true);
  // Before its extension (Xwayland 23.1) it tells itself by its outputs' names.
  const QList<QScreen*> screens = QGuiApplication::screens();
  const bool named = std::any_of(screens.begin(), screens.end(), [](const QScreen* screen) {
    return screen->name().startsWith(QLatin1String("XWAYLAND"));
  });
  // Without an output yet, asked again later.
  if (!screens.isEmpty()) found.xwayland = named;
  return named;
}

namespace {

// A request's bytes: copied into the write's own (data null, at `offset`)
// or kept where they are.
struct Piece {
  const uint8_t* data;
  size_t offset, size;
};

// The write that a OneWrite gathers. The socket's write side is the
// program's from the first request until xcb wants it back (ReturnSocket,
// which may come from any thread, hence the lock).
struct Gathered {
  std::mutex lock;
  xcb_connection_t* connection = nullptr;  // of the OneWrite that lives, if any
  bool owned = false;                      // the write side
  uint64_t sequence = 0;                   // of the last request sent or gathered
  uint64_t requests = 0;                   // gathered, not written yet
  uint32_t synced = 0;                     // the sequence of the last request with a reply
  std::vector<uint8_t> bytes;
  std::vector<Piece> pieces;
  std::vector<iovec> vector;
};

Gathered& Gathering() {
  static Gathered gathered;
  return gathered;
}

// With the lock held and the write side owned.
void WriteGathered(Gathered& g) {
  if (g.requests == 0) return;
  g.vector.clear();
  for (const Piece& piece : g.pieces) {
    const uint8_t* at = piece.data ? piece.data : g.bytes.data() + piece.offset;
    // Copied bytes lie one after the other: one part for a run of them.
    if (!piece.data && !g.vector.empty() && static_cast<uint8_t*>(g.vector.back().iov_base) + g.vector.back().iov_len == at)
      g.vector.back().iov_len += piece.size;
    else
      g.vector.push_back({const_cast<uint8_t*>(at), piece.size});
  }
  xcb_writev(g.connection, g.vector.data(), static_cast<int>(g.vector.size()), g.requests);
  g.requests = 0;
  g.bytes.clear();
  g.pieces.clear();
}

void ReturnSocket(void* closure) {
  auto& g = *static_cast<Gathered*>(closure);
  std::lock_guard hold(g.lock);
  WriteGathered(g);
  g.owned = false;
}

// With the lock held.
bool TakeSocket(Gathered& g) {
  if (g.owned) return true;
  uint64_t sent = 0;
  if (!xcb_take_socket(g.connection, ReturnSocket, &g, 0, &sent)) return false;
  g.owned = true;
  g.sequence = sent;
  return true;
}

void Copy(Gathered& g, const void* data, size_t size) {
  if (size == 0) return;
  const size_t offset = g.bytes.size();
  g.bytes.resize(offset + size);
  std::memcpy(g.bytes.data() + offset, data, size);
  if (!g.pieces.empty() && !g.pieces.back().data && g.pieces.back().offset + g.pieces.back().size == offset)
    g.pieces.back().size += size;
  else
    g.pieces.push_back({nullptr, offset, size});
}

// Gathers a request whose header's opcode and length are filled in
// already; `words` is its length, `parts` as for SendRequest. False when
// the write side cannot be had.
bool Gather(Gathered& g, uint32_t words, const iovec* parts, size_t count, bool keep, uint16_t* sequence) {
  std::lock_guard hold(g.lock);
  if (!TakeSocket(g)) return false;
  static constexpr uint8_t kZeros[4] = {};
  size_t size = 0;
  for (size_t i = 0; i < count; ++i) {
    const iovec& part = parts[i];
    if (part.iov_len == 0) continue;
    size += part.iov_len;
    if (i == 0 && words > UINT16_MAX) {
      // Too long for the header's field: its length, plus one, follows
      // the first word (BIG-REQUESTS).
      const uint32_t big = words;
      Copy(g, part.iov_base, 4);
      Copy(g, &big, 4);
      Copy(g, static_cast<const uint8_t*>(part.iov_base) + 4, part.iov_len - 4);
    } else if (keep && part.iov_len >= OneWrite::kKeptBytes) {
      g.pieces.push_back({static_cast<const uint8_t*>(part.iov_base), 0, part.iov_len});
    } else {
      Copy(g, part.iov_base, part.iov_len);
    }
  }
  Copy(g, kZeros, (4 - size % 4) % 4);
  ++g.requests;
  *sequence = static_cast<uint16_t>(++g.sequence);
  return true;
}

}  // namespace

namespace {

uint16_t Send(xcb_connection_t* connection, xcb_extension_t* extension, uint8_t opcode, struct iovec* parts,
              size_t count, bool reply, bool keep) {
  Gathered& g = Gathering();
  if (!reply && g.connection == connection) {
    uint8_t major = opcode;
    if (extension) {
      const xcb_query_extension_reply_t* present = xcb_get_extension_data(connection, extension);
      if (!present || !present->present) return 0;
      major = present->major_opcode;
    }
    size_t size = 0;
    for (size_t i = 2; i < count + 2; ++i) size += parts[i].iov_len;
    const uint64_t words = (size + 3) / 4 + (size > 4 * size_t{UINT16_MAX} ? 1 : 0);
    if (words <= xcb_get_maximum_request_length(connection)) {
      auto* header = static_cast<uint8_t*>(parts[2].iov_base);
      header[0] = major;
      if (extension) header[1] = opcode;
      const uint16_t field = words > UINT16_MAX ? 0 : static_cast<uint16_t>(words);
      std::memcpy(header + 2, &field, 2);
      uint16_t sequence = 0;
      if (Gather(g, static_cast<uint32_t>(words), parts + 2, count, keep, &sequence)) return sequence;
    }
  }
  xcb_protocol_request_t request = {count, extension, opcode, reply ? uint8_t{0} : uint8_t{1}};
  const unsigned int sequence = xcb_send_request(connection, reply ? XCB_REQUEST_CHECKED : 0, parts + 2, &request);
  if (reply) std::free(xcb_wait_for_reply(connection, sequence, nullptr));
  return static_cast<uint16_t>(sequence);
}

}  // namespace

uint16_t SendRequest(xcb_connection_t* connection, xcb_extension_t* extension, uint8_t opcode, struct iovec* parts,
                     size_t count, bool reply) {
  return Send(connection, extension, opcode, parts, count, reply, false);
}

uint16_t SendRequestKeeping(xcb_connection_t* connection, uint8_t opcode, struct iovec* parts, size_t count) {
  return Send(connection, nullptr, opcode, parts, count, false, true);
}

void SendExtensionRequest(xcb_connection_t* connection, xcb_extension_t& extension, uint8_t minor_opcode,
                          struct iovec* parts, size_t count, bool reply) {
  SendRequest(connection, &extension, minor_opcode, parts, count, reply);
}

OneWrite::OneWrite(xcb_connection_t* connection) {
  if (!connection) return;
  Gathered& g = Gathering();
  {
    std::lock_guard hold(g.lock);
    if (g.connection) return;
  }
  // Taken anew, without the lock: the write side may still be the
  // program's since the last write (xcb takes it back through ReturnSocket).
  uint64_t sent = 0;
  if (!xcb_take_socket(connection, ReturnSocket, &g, 0, &sent)) return;
  {
    std::lock_guard hold(g.lock);
    g.connection = connection;
    g.owned = true;
    g.sequence = sent;
    gathers_ = true;
    // xcb tells the sequence numbers of what comes back by the last request
    // it knows a reply of: one comes well within every 65536 requests.
    if (static_cast<uint32_t>(sent) - g.synced < 16384) return;
  }
  // xcb takes the write side back for it.
  const xcb_get_input_focus_cookie_t sync = xcb_get_input_focus(connection);
  xcb_discard_reply(connection, sync.sequence);
  std::lock_guard hold(g.lock);
  g.synced = sync.sequence;
}

OneWrite::~OneWrite() {
  if (!gathers_) return;
  Gathered& g = Gathering();
  std::lock_guard hold(g.lock);
  if (g.owned) WriteGathered(g);
  g.connection = nullptr;
}

bool OneWrite::Holds(const void* data, size_t size) {
  Gathered& g = Gathering();
  std::lock_guard hold(g.lock);
  const auto* begin = static_cast<const uint8_t*>(data);
  return std::any_of(g.pieces.begin(), g.pieces.end(), [begin, size](const Piece& piece) {
    return piece.data && piece.data < begin + size && begin < piece.data + piece.size;
  });
}

void OneWrite::Flush() {
  Gathered& g = Gathering();
  std::lock_guard hold(g.lock);
  if (g.connection && g.owned) WriteGathered(g);
}

}  // namespace platform::x11
