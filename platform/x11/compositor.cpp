#include "platform/x11/compositor.h"

#include <sys/uio.h>
#include <xcb/xcbext.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <cstdlib>
#include <string>

#include "platform/x11/connection.h"

namespace platform::x11 {

namespace {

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
  SendExtensionRequest(connection, xfixes_extension, minor_opcode, parts, 2, reply);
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
    // The version must be agreed on before the extension's other requests;
    // Qt agrees on its own, but may not have yet.
    XFixesQueryVersionRequest version{0, 0, 0, 5, 0};
    SendXFixes(connection, kXFixesQueryVersion, &version, sizeof version, true);
    XFixesSelectSelectionInputRequest watch{0, 0, 0, Root(connection), selection_, kSelectionOwnerChanges};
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

}  // namespace

bool Composited() {
  if (IsXWayland()) return true;
  CompositorWatch* watch = Watch();
  return watch && watch->Owned();
}

void WatchCompositor(std::function<void()> changed) {
  if (CompositorWatch* watch = Watch()) watch->OnChange(std::move(changed));
}

}  // namespace platform::x11
