// The X11 backend's own requests go on the connection Qt opened; these are
// the basics every one of them needs, and the few it makes on their own:
// flushing, grabbing the server, asking after the pointer. Everything else
// of the X server goes through Qt. Each call does nothing (or says nothing)
// off X11.
#pragma once

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct iovec;

namespace platform::x11 {

// Qt's connection; nullptr off X11.
xcb_connection_t* Connection();
xcb_window_t Root(xcb_connection_t* connection);
// The atom of that name (a round trip).
xcb_atom_t Atom(xcb_connection_t* connection, const char* name);

// Whether an X server answers where $DISPLAY points, before Qt starts (Qt
// aborts when it finds none); when not, `why` says so in one line.
bool ServerAnswers(std::string* why);

// Sends what Qt has buffered to the X server now. Qt 6.4 was seen to leave a
// shape set from a timer in its buffer until some later request pushed it
// out.
void FlushX();

// Holds off every other client of the X server until UngrabServer, so that
// what is sent between is seen as one change.
void GrabServer();
void UngrabServer();

// What the X server says of the pointer now.
struct PointerState {
  bool left_held;       // the left button is down
  bool over_x_window;   // it is over one of the server's windows, not over the bare root
};
std::optional<PointerState> QueryPointer();

// XWayland: the X server of a Wayland desktop, which hears of the pointer
// only while it is over one of its own windows.
bool IsXWayland();

// Sends a request laid out as its protocol says: `parts[2]` onwards (xcb
// needs the two before it), the request's header first, its opcode and
// length left for this to fill in. `extension` is null for a request of the
// core protocol, whose `opcode` is the major one; the header's second byte
// is then the caller's. With `reply`, waits for the reply and drops it (a
// request that must be agreed on before the extension's next ones).
// Returns the request's sequence number, as events carry it.
uint16_t SendRequest(xcb_connection_t* connection, xcb_extension_t* extension, uint8_t opcode, struct iovec* parts,
                     size_t count, bool reply = false);
// The same without reply, whose parts of OneWrite::kKeptBytes or more stay
// as they are until they are written (OneWrite) rather than being copied.
uint16_t SendRequestKeeping(xcb_connection_t* connection, uint8_t opcode, struct iovec* parts, size_t count);
void SendExtensionRequest(xcb_connection_t* connection, xcb_extension_t& extension, uint8_t minor_opcode,
                          struct iovec* parts, size_t count, bool reply);

// While one lives, the requests of SendRequest (without reply) go to the
// server in one write when it ends, not as xcb would write them: xcb writes
// a large request at once, with what it holds before it, and what follows
// in another write, which wakes the server once more. The parts of a
// request are copied, except the large ones of SendRequestKeeping, which
// must stay as they are until the write ends or Flush is called. One at a
// time.
class OneWrite {
 public:
  static constexpr size_t kKeptBytes = 4096;
  explicit OneWrite(xcb_connection_t* connection);
  ~OneWrite();
  OneWrite(const OneWrite&) = delete;
  OneWrite& operator=(const OneWrite&) = delete;
  // Whether a part kept waits to be written that lies in `size` bytes
  // from `data`; Flush writes what was sent so far now, before such a part
  // is changed.
  static bool Holds(const void* data, size_t size);
  static void Flush();

 private:
  bool gathers_ = false;  // not inside another, and the write side was had
};

}  // namespace platform::x11
