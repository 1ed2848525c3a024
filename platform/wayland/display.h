// The Wayland backend's own connection to the compositor: the globals it
// binds, the output it plays on and that output's usable area, the pointer,
// and the connection's place in Qt's event loop. Internal to
// platform/wayland/.
//
// The connection is the backend's, not Qt's: Qt's Wayland platform gives
// every window it shows a role of its own (toplevel or popup), and the
// interface through which it could give one a layer-shell role is not
// public. So Qt shows only the dialogs; the forms and the pop-up menu are
// surfaces of this connection, drawn from their images.
#pragma once

#include <QRect>
#include <cstdint>
#include <deque>
#include <map>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPoint>

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_subcompositor;
struct wp_viewporter;
struct wl_shm;
struct wl_seat;
struct wl_pointer;
struct wl_keyboard;
struct wl_output;
struct wl_surface;
struct wl_buffer;
struct wl_callback;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct wl_cursor_theme;
struct wl_cursor_image;
class QSocketNotifier;

namespace platform::wayland {

// What the pointer or keyboard did, in the order it happened.
struct InputEvent {
  enum class Kind { Enter, Leave, Motion, Button, Key };
  Kind kind;
  wl_surface* surface = nullptr;  // the surface the pointer is on since its Enter
  double x = 0, y = 0;            // surface-local (Enter, Motion)
  uint32_t code = 0;              // the evdev code of a button or key
  bool pressed = false;
  uint32_t serial = 0;
};

class Display {
 public:
  // Connects to the compositor that WAYLAND_DISPLAY names and binds what
  // the backend needs; nullptr when there is no compositor or it offers no
  // layer shell (then `why` says which).
  static std::unique_ptr<Display> Connect(std::string* why = nullptr);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  wl_display* display() const { return display_; }
  wl_compositor* compositor() const { return compositor_; }
  wl_subcompositor* subcompositor() const { return subcompositor_; }
  wp_viewporter* viewporter() const { return viewporter_; }
  wl_shm* shm() const { return shm_; }
  wl_seat* seat() const { return seat_; }
  // The output to put a new layer surface on: the game's, until the
  // compositor has closed a surface on it; from then on the compositor
  // chooses (an output may go away or just be switched off).
  wl_output* output_for_surfaces() const { return surfaces_closed_ ? nullptr : output_; }
  void SurfacesClosed() { surfaces_closed_ = true; }
  xdg_wm_base* wm_base() const { return wm_base_; }
  zwlr_layer_shell_v1* layer_shell() const { return layer_shell_; }
  // The output's scale factor (device pixels per surface pixel).
  int scale() const { return scale_; }

  // The output's usable area: what is left for windows once panels took
  // their room, as the compositor tells a surface anchored to all four
  // edges. The game's screen.
  int usable_width() const { return usable_width_; }
  int usable_height() const { return usable_height_; }
  // Called when the usable area changes size, or the output's scale.
  std::function<void()> usable_area_changed;

  // Every output with its place in the compositor's layout (its logical
  // pixels, as xdg-output tells them), the game's among them (game_output);
  // none where the compositor offers no xdg-output. A weight carried off
  // the game's output is shown on the one the pointer is on.
  struct Placed {
    wl_output* output;
    QRect place;
  };
  std::vector<Placed> placed_outputs() const;
  wl_output* game_output() const { return output_; }
  // Called when an output comes, goes or moves in the layout.
  std::function<void()> outputs_changed;

  // Starts reading the connection in Qt's event loop. After each batch of
  // events, `dispatched` runs, outside every listener: input waits in
  // `input` until then, since its handlers may run loops of their own.
  void Attach(std::function<void()> dispatched);
  std::deque<InputEvent> input;
  // The pointer on `part`, a surface at `offset` of `whole`'s own pixels
  // that takes the pointer for it, counts as on `whole` (a form's input
  // strips, surface.h); from one part of a surface to another it moves.
  void AddPart(wl_surface* part, wl_surface* whole, QPoint offset);
  void RemovePart(wl_surface* part);

  // Reads and dispatches whatever has come, without waiting.
  void DispatchPending();
  // Sends the requests made so far.
  void Flush();

  // Ends the program when the connection is broken (the compositor went,
  // or refused a request).
  void CheckAlive();


 // The listeners of the connection's objects.
  static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
  static void GlobalRemove(void* data, wl_registry* registry, uint32_t name);
  static void Capabilities(void* data, wl_seat* seat, uint32_t caps);
  static void ProbeConfigure(void* data, zwlr_layer_surface_v1* surface, uint32_t serial, uint32_t width,
                             uint32_t height);
  static void ProbeClosed(void* data, zwlr_layer_surface_v1* surface);

 private:
  // An output the compositor named, bound, with its place as xdg-output
  // last told it (`telling`: what came since its last done).
  struct OutputGlobal {
    Display* display;
    uint32_t name, version;
    wl_output* output = nullptr;
    zxdg_output_v1* xdg = nullptr;
    QRect place, telling;
    int scale = 1, told_scale = 1;  // told: not done yet
  };
  Display() = default;
  bool Bind(std::string* why);
  void BindOutput(OutputGlobal& global);
  void AskPlace(OutputGlobal& global);
  // The game's output is at this scale now.
  void TakeScale(int scale);
  void MakeProbe();
  void DropProbe();
  void ShowArrow(uint32_t serial);
  void ProbeUsableArea();

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_subcompositor* subcompositor_ = nullptr;
  wp_viewporter* viewporter_ = nullptr;
  wl_shm* shm_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  wl_output* output_ = nullptr;  // the game's
  uint32_t output_name_ = 0;
  std::vector<std::unique_ptr<OutputGlobal>> outputs_;  // as the compositor named them
  zxdg_output_manager_v1* xdg_outputs_ = nullptr;
  bool surfaces_closed_ = false;
  xdg_wm_base* wm_base_ = nullptr;
  zwlr_layer_shell_v1* layer_shell_ = nullptr;
  int scale_ = 1;          // the game's output's
  int cursor_scale_ = 1;   // of the arrow loaded

  // The probe: a surface that never shows, anchored to all four edges.
  wl_surface* probe_ = nullptr;
  zwlr_layer_surface_v1* probe_layer_ = nullptr;
  wl_buffer* probe_buffer_ = nullptr;
  bool probe_configured_ = false;
  bool probe_mapped_ = false;
  int usable_width_ = 0, usable_height_ = 0;

  wl_cursor_theme* cursor_theme_ = nullptr;
  wl_cursor_image* cursor_image_ = nullptr;
  wl_surface* cursor_surface_ = nullptr;
  wl_surface* pointer_surface_ = nullptr;  // the surface the pointer is on
  struct Part {
    wl_surface* whole;
    QPoint offset;
  };
  std::map<wl_surface*, Part> parts_;
  // The surface the pointer counts as on, and where on it, for a place on
  // `surface`.
  std::pair<wl_surface*, QPointF> Whole(wl_surface* surface, double x, double y) const;
  QSocketNotifier* reader_ = nullptr;
  std::function<void()> dispatched_;

  friend struct Listeners;
};

}  // namespace platform::wayland
