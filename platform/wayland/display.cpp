/*
 * Opens the backend's own connection to the compositor, binds the globals it needs, and keeps the
 * game's output, its scale and its usable area up to date. Connect gathers the globals with Bind
 * and then maps a probe surface whose configured size is the usable area; without a first size
 * there is no Display. After Attach, Qt's event loop calls DispatchPending whenever the socket is
 * readable, and the listeners run inside it: they append pointer and key events to one shared
 * queue, input, and report changes of area or outputs through callbacks. Once connected, a broken
 * connection ends the program.
 */
#include "platform/wayland/display.h"

#include <wayland-client.h>
#include <wayland-cursor.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/wayland/surface.h"
#include "platform/wayland/protocols.h"

namespace platform::wayland {

namespace {

// The versions the backend is written for; a compositor may offer newer.
constexpr uint32_t kCompositorVersion = 4;  // damage_buffer
// The cap also protects the listener tables: a pointer of version 5 sends nothing beyond
// axis_discrete, the last entry in kPointerListener. Raising it means adding a function for each
// event the newer version brings.
constexpr uint32_t kSeatVersion = 5;        // pointer frames
// Version 2 brings both the scale and the done event that closes a batch. From version 4 an output
// also sends a name and a description, for which kOutputListener has no entries.
constexpr uint32_t kOutputVersion = 2;      // scale
constexpr uint32_t kLayerShellVersion = 3;
constexpr uint32_t kXdgOutputVersion = 2;   // done after each change

// Binding above what the compositor offers is a protocol error, and binding above what the code
// knows brings events it has no functions for, so the lower of the two is taken: offered 8 and
// wanted 5 gives 5, offered 3 gives 3.
template <typename T>
T* BindGlobal(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered,
              uint32_t wanted) {
  return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

}  // namespace

// The listeners, each a table of plain functions as libwayland wants them.
struct Listeners {
  // For listeners that were registered with the Display as their data. The output listeners are
  // registered with an OutputGlobal instead and cast to that themselves; mixing the two up would
  // compile and read the wrong object.
  static Display* Of(void* data) { return static_cast<Display*>(data); }

  // Motion and button events name no surface, so the one entered is remembered here, as the raw
  // part; Whole translates it each time an event is queued. The cursor has to be set again at each
  // enter, with that enter's serial.
  static void Enter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
    Display* d = Of(data);
    d->pointer_surface_ = surface;
    d->ShowArrow(serial);
    const auto [whole, at] = d->Whole(surface, wl_fixed_to_double(x), wl_fixed_to_double(y));
    // From one part of a surface to another: a move on it.
    if (!d->input.empty() && d->input.back().kind == InputEvent::Kind::Leave && d->input.back().surface == whole &&
        whole != surface) {
      // The Leave still at the end of the queue is overwritten, so the reader sees no gap between
      // parts. Entering a part that lies at (64, 0) of its whole, at (3, 5) on the part, becomes a
      // Motion to (67, 5) on the whole. If the Leave was already taken from the queue, or
      // something followed it, an ordinary Enter is queued.
      d->input.back() = {InputEvent::Kind::Motion, whole, at.x(), at.y(), 0, false, 0};
      return;
    }
    d->input.push_back({InputEvent::Kind::Enter, whole, at.x(), at.y(), 0, false, serial});
  }
  // Queued at once, without knowing what comes next; an Enter on a part of the same whole may
  // still replace it. The position is zero because the protocol sends none with a leave.
  static void Leave(void* data, wl_pointer*, uint32_t serial, wl_surface* surface) {
    Display* d = Of(data);
    d->pointer_surface_ = nullptr;
    d->input.push_back({InputEvent::Kind::Leave, d->Whole(surface, 0, 0).first, 0, 0, 0, false, serial});
  }
  static void Motion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    Display* d = Of(data);
    // RemovePart clears pointer_surface_ when the part under the pointer goes, and events can
    // still arrive before the next enter; they belong to no surface and are dropped.
    if (!d->pointer_surface_) return;
    const auto [whole, at] = d->Whole(d->pointer_surface_, wl_fixed_to_double(x), wl_fixed_to_double(y));
    d->input.push_back({InputEvent::Kind::Motion, whole, at.x(), at.y(), 0, false, 0});
  }
  // The event carries no position, so the zeros mean nothing: the place of the press is that of
  // the last Enter or Motion in the queue. Whole is asked only for the surface.
  static void Button(void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t button, uint32_t state) {
    Display* d = Of(data);
    if (!d->pointer_surface_) return;
    d->input.push_back({InputEvent::Kind::Button, d->Whole(d->pointer_surface_, 0, 0).first, 0, 0, button,
                        state == WL_POINTER_BUTTON_STATE_PRESSED, serial});
  }
  // These events are not used, but each still needs a function: libwayland aborts the program when
  // an event arrives whose entry in the table is null.
  static void Axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
  static void Frame(void*, wl_pointer*) {}
  static void AxisSource(void*, wl_pointer*, uint32_t) {}
  static void AxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
  static void AxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}

  // The descriptor is handed over to the client with the event, so it is closed even though the
  // keymap is not read; otherwise each keymap sent would leak one.
  static void Keymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); }
  static void KeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
  static void KeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
  // Keys are queued with no surface. The key is the raw code from the event, since no keymap is
  // kept to translate it.
  static void Key(void* data, wl_keyboard*, uint32_t serial, uint32_t, uint32_t key, uint32_t state) {
    Of(data)->input.push_back(
        {InputEvent::Kind::Key, nullptr, 0, 0, key, state == WL_KEYBOARD_KEY_STATE_PRESSED, serial});
  }
  static void Modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
  static void RepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

  // A client that leaves a ping unanswered may be treated by the compositor as hung.
  static void Ping(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }

  static void OutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                             const char*, int32_t) {}
  static void OutputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
  // The scale comes in a batch that `done` ends; the backend hears of a
  // change of the game's output's once it is whole.
  static void OutputDone(void* data, wl_output* output) {
    // told_scale collects what the batch says and scale holds the last finished one. Only the
    // game's output passes its scale on to the Display; the others keep theirs for the day
    // GlobalRemove makes one of them the game's.
    auto* g = static_cast<Display::OutputGlobal*>(data);
    g->scale = g->told_scale;
    if (output == g->display->output_) g->display->TakeScale(g->scale);
  }
  static void OutputScale(void* data, wl_output*, int32_t factor) {
    // Never below 1, as the scale multiplies the cursor size and divides the hotspot in ShowArrow.
    static_cast<Display::OutputGlobal*>(data)->told_scale = std::max(1, factor);
  }

  // Position and size arrive as separate events. They are gathered in telling, so that place never
  // shows a new corner with an old size; XdgDone copies them over together.
  static void XdgPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    static_cast<Display::OutputGlobal*>(data)->telling.moveTopLeft(QPoint(x, y));
  }
  static void XdgSize(void* data, zxdg_output_v1*, int32_t w, int32_t h) {
    static_cast<Display::OutputGlobal*>(data)->telling.setSize(QSize(w, h));
  }
  static void XdgDone(void* data, zxdg_output_v1*) {
    auto* g = static_cast<Display::OutputGlobal*>(data);
    // A done that changes nothing is not reported, which spares the listener of outputs_changed
    // needless work.
    if (g->place == g->telling) return;
    g->place = g->telling;
    if (g->display->outputs_changed) g->display->outputs_changed();
  }
  static void XdgName(void*, zxdg_output_v1*, const char*) {}
  static void XdgDescription(void*, zxdg_output_v1*, const char*) {}

  static void SeatName(void*, wl_seat*, const char*) {}
};

namespace {

// libwayland keeps a pointer to the table and does not copy it, so the tables are constants that
// live as long as the program. The functions stand in the order of the protocol's events; swapping
// two of the same type would go unnoticed by the compiler.
const wl_registry_listener kRegistryListener = {Display::Global, Display::GlobalRemove};
const wl_pointer_listener kPointerListener = {Listeners::Enter,      Listeners::Leave,     Listeners::Motion,
                                              Listeners::Button,     Listeners::Axis,      Listeners::Frame,
                                              Listeners::AxisSource, Listeners::AxisStop, Listeners::AxisDiscrete};
const wl_keyboard_listener kKeyboardListener = {Listeners::Keymap, Listeners::KeyboardEnter,
                                                Listeners::KeyboardLeave, Listeners::Key,
                                                Listeners::Modifiers, Listeners::RepeatInfo};
const wl_seat_listener kSeatListener = {Display::Capabilities, Listeners::SeatName};
const xdg_wm_base_listener kWmBaseListener = {Listeners::Ping};
const wl_output_listener kOutputListener = {Listeners::OutputGeometry, Listeners::OutputMode, Listeners::OutputDone,
                                            Listeners::OutputScale};
const zxdg_output_v1_listener kXdgOutputListener = {Listeners::XdgPosition, Listeners::XdgSize, Listeners::XdgDone,
                                                    Listeners::XdgName, Listeners::XdgDescription};
const zwlr_layer_surface_v1_listener kProbeListener = {Display::ProbeConfigure, Display::ProbeClosed};

}  // namespace

// Returns null on failure, with the reason in why if the caller gave one. Errors here are reported
// and not fatal, so that the caller can go on without this backend; CheckAlive, which exits, is
// not used until later.
std::unique_ptr<Display> Display::Connect(std::string* why) {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    if (why) *why = "no Wayland compositor to connect to";
    return nullptr;
  }
  std::unique_ptr<Display> d(new Display);
  // The connection is handed over before anything can fail, so that each early return below closes
  // it through the destructor, which copes with members still null.
  d->display_ = display;
  if (!d->Bind(why)) return nullptr;
  d->ProbeUsableArea();
  if (!d->probe_configured_) {
    if (why) *why = "the compositor never placed a layer surface";
    return nullptr;
  }
  return d;
}

bool Display::Bind(std::string* why) {
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &kRegistryListener, this);
  // The globals, then what binding them brought (the output's scale, the
  // seat's capabilities, the outputs' places).
  wl_display_roundtrip(display_);
  wl_display_roundtrip(display_);
  if (xdg_outputs_) wl_display_roundtrip(display_);
  // Names only the first global missing. The seat and the output manager are not required: without
  // a seat there is no input, without the manager placed_outputs stays empty. A wl_compositor
  // older than kCompositorVersion is never bound by Global and so counts as missing.
  const char* missing = !compositor_   ? "wl_compositor"
                        : !subcompositor_ ? "wl_subcompositor"
                        : !viewporter_ ? "wp_viewporter"
                        : !shm_        ? "wl_shm"
                        : !output_     ? "wl_output"
                        : !wm_base_    ? "xdg_wm_base"
                        : !layer_shell_ ? "zwlr_layer_shell_v1"
                                       : nullptr;
  if (missing && why) *why = std::string("the compositor offers no ") + missing;
  return !missing && wl_display_get_error(display_) == 0;
}

// Runs for the globals present at the start and again for those that appear later, such as an
// output plugged in. For all but outputs the first one bound is kept and further ones are ignored.
void Display::Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  Display* d = static_cast<Display*>(data);
  std::string_view is(interface);
  if (is == wl_compositor_interface.name && !d->compositor_) {
    if (version >= kCompositorVersion)
      d->compositor_ = BindGlobal<wl_compositor>(registry, name, &wl_compositor_interface, version, kCompositorVersion);
  } else if (is == wl_subcompositor_interface.name && !d->subcompositor_) {
    d->subcompositor_ = BindGlobal<wl_subcompositor>(registry, name, &wl_subcompositor_interface, version, 1);
  } else if (is == wp_viewporter_interface.name && !d->viewporter_) {
    d->viewporter_ = BindGlobal<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
  } else if (is == wl_shm_interface.name && !d->shm_) {
    d->shm_ = BindGlobal<wl_shm>(registry, name, &wl_shm_interface, version, 1);
  } else if (is == wl_seat_interface.name && !d->seat_) {
    d->seat_ = BindGlobal<wl_seat>(registry, name, &wl_seat_interface, version, kSeatVersion);
    wl_seat_add_listener(d->seat_, &kSeatListener, d);
  } else if (is == wl_output_interface.name) {
    // The output the compositor names first is the game's; the others are
    // where a weight may be carried, and wait for it to go.
    d->outputs_.push_back(std::make_unique<OutputGlobal>(OutputGlobal{d, name, version}));
    // The listeners get the address of this OutputGlobal. It is held by a unique_ptr so that the
    // address stays the same when the vector grows.
    d->BindOutput(*d->outputs_.back());
    // No event of the new output is handled before this function returns, so OutputDone already
    // finds output_ set. The test also holds after all outputs went: the next one to appear
    // becomes the game's.
    if (!d->output_) {
      d->output_ = d->outputs_.back()->output;
      d->output_name_ = name;
    }
  } else if (is == zxdg_output_manager_v1_interface.name && !d->xdg_outputs_) {
    d->xdg_outputs_ = BindGlobal<zxdg_output_manager_v1>(registry, name, &zxdg_output_manager_v1_interface, version,
                                                         kXdgOutputVersion);
    // The compositor may announce the manager before or after the outputs. Outputs already known
    // are asked about here, later ones in BindOutput.
    for (auto& g : d->outputs_) d->AskPlace(*g);
  } else if (is == xdg_wm_base_interface.name && !d->wm_base_) {
    d->wm_base_ = BindGlobal<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, 1);
    xdg_wm_base_add_listener(d->wm_base_, &kWmBaseListener, d);
  } else if (is == zwlr_layer_shell_v1_interface.name && !d->layer_shell_) {
    d->layer_shell_ =
        BindGlobal<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, version, kLayerShellVersion);
  }
}

void Display::BindOutput(OutputGlobal& global) {
  global.output = BindGlobal<wl_output>(registry_, global.name, &wl_output_interface, global.version, kOutputVersion);
  wl_output_add_listener(global.output, &kOutputListener, &global);
  AskPlace(global);
}

void Display::AskPlace(OutputGlobal& global) {
  // Called from both sides, whichever global comes first: it does nothing until the manager is
  // there, and asks only once for each output.
  if (!xdg_outputs_ || global.xdg) return;
  global.xdg = zxdg_output_manager_v1_get_xdg_output(xdg_outputs_, global.output);
  zxdg_output_v1_add_listener(global.xdg, &kXdgOutputListener, &global);
}

void Display::TakeScale(int scale) {
  if (scale == scale_) return;
  // Until the probe has its first size the scale is only recorded, as Connect is still running.
  // Later a new scale is reported through usable_area_changed, the same callback as a new area,
  // even if the size stays as it was.
  const bool first = !probe_configured_;
  scale_ = scale;
  if (!first && usable_area_changed) usable_area_changed();
}

// Outputs whose place has not been told yet are left out. They appear here after their XdgDone,
// which also calls outputs_changed.
std::vector<Display::Placed> Display::placed_outputs() const {
  std::vector<Placed> placed;
  for (const auto& g : outputs_)
    if (g->xdg && !g->place.isEmpty()) placed.push_back({g->output, g->place});
  return placed;
}

// The game's output went: the compositor closes its surfaces, and they come
// back on the output named first of those left (Stage, the probe).
void Display::GlobalRemove(void* data, wl_registry*, uint32_t name) {
  Display* d = static_cast<Display*>(data);
  auto gone = std::find_if(d->outputs_.begin(), d->outputs_.end(), [&](const auto& g) { return g->name == name; });
  // The name may be that of a global other than an output; those are not followed when they go.
  if (gone == d->outputs_.end()) return;
  // Both proxies carry the OutputGlobal as their listener data, so they are destroyed before the
  // erase frees it. The xdg output is made from the wl_output and goes first.
  if ((*gone)->xdg) zxdg_output_v1_destroy((*gone)->xdg);
  wl_output_destroy((*gone)->output);
  d->outputs_.erase(gone);
  if (name == d->output_name_) {
    d->output_ = nullptr;
    d->output_name_ = 0;
    // New outputs are added at the end, so the front is the one announced earliest of those left:
    // with 1, 2 and 3 known and 1 gone, 2 becomes the game's. With none left, output_ stays null
    // until Global binds another.
    if (!d->outputs_.empty()) {
      d->output_ = d->outputs_.front()->output;
      d->output_name_ = d->outputs_.front()->name;
      d->TakeScale(d->outputs_.front()->scale);
    }
  }
  // Told last, when the list and the game's output agree again, so that the callback can read
  // both.
  if (d->outputs_changed) d->outputs_changed();
}

// The compositor may send this again whenever a device comes or goes, so the pointer and keyboard
// are made and released here to match, each at most once at a time.
void Display::Capabilities(void* data, wl_seat* seat, uint32_t caps) {
  Display* d = static_cast<Display*>(data);
  const bool has_pointer = caps & WL_SEAT_CAPABILITY_POINTER;
  if (has_pointer && !d->pointer_) {
    d->pointer_ = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(d->pointer_, &kPointerListener, d);
  } else if (!has_pointer && d->pointer_) {
    // The pointer went: whoever held it lets go.
    if (d->pointer_surface_) d->input.push_back({InputEvent::Kind::Leave, d->pointer_surface_});
    d->pointer_surface_ = nullptr;
    wl_pointer_release(d->pointer_);
    d->pointer_ = nullptr;
  }
  const bool has_keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD;
  if (has_keyboard && !d->keyboard_) {
    d->keyboard_ = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(d->keyboard_, &kKeyboardListener, d);
  } else if (!has_keyboard && d->keyboard_) {
    wl_keyboard_release(d->keyboard_);
    d->keyboard_ = nullptr;
  }
}

// A surface on the background layer, anchored to all four edges and sized
// by the compositor: its size is the usable area. It shows one transparent
// pixel and takes no input, and stays mapped, so that the compositor tells
// it each time the area changes.
void Display::ProbeUsableArea() {
  MakeProbe();
  // Waits until the compositor has handled the commit, so that the first configure has normally
  // arrived when this returns; Connect checks probe_configured_ for it.
  wl_display_roundtrip(display_);
}

void Display::MakeProbe() {
  probe_ = wl_compositor_create_surface(compositor_);
  probe_layer_ = zwlr_layer_shell_v1_get_layer_surface(layer_shell_, probe_, output_for_surfaces(),
                                                       ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, "seesaw-troupe-area");
  zwlr_layer_surface_v1_set_anchor(probe_layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  // Zone 0 asks to be kept clear of the areas that panels reserve, which is what makes the size
  // the usable one: on an output of 1920 by 1080 with a panel reserving 40 at the bottom, the
  // configure says 1920 by 1040.
  zwlr_layer_surface_v1_set_exclusive_zone(probe_layer_, 0);
  // Zero leaves a dimension to the compositor. The protocol allows that only with the surface
  // anchored to both opposite edges, so this depends on the anchors set above.
  zwlr_layer_surface_v1_set_size(probe_layer_, 0, 0);
  zwlr_layer_surface_v1_add_listener(probe_layer_, &kProbeListener, this);
  // An empty region takes no input, while no region at all would mean the whole surface. The
  // surface copies it, so it can be destroyed right away.
  wl_region* nothing = wl_compositor_create_region(compositor_);
  wl_surface_set_input_region(probe_, nothing);
  wl_region_destroy(nothing);
  // The first commit carries no buffer; the pixel follows the configure.
  probe_mapped_ = false;
  wl_surface_commit(probe_);
}

// The layer role is destroyed before the surface it belongs to. The pointers are cleared so that
// MakeProbe can fill them again and a second call does nothing.
void Display::DropProbe() {
  if (probe_layer_) zwlr_layer_surface_v1_destroy(probe_layer_);
  if (probe_) wl_surface_destroy(probe_);
  probe_layer_ = nullptr;
  probe_ = nullptr;
}

void Display::ProbeConfigure(void* data, zwlr_layer_surface_v1* surface, uint32_t serial, uint32_t width,
                             uint32_t height) {
  Display* d = static_cast<Display*>(data);
  zwlr_layer_surface_v1_ack_configure(surface, serial);
  // The first configure is not a change, as nobody has used an earlier size. A probe made again
  // after ProbeClosed is compared with the size of the old one, so a move to an output of another
  // size is reported.
  const bool changed = d->probe_configured_ && (static_cast<int>(width) != d->usable_width_ ||
                                                static_cast<int>(height) != d->usable_height_);
  d->usable_width_ = static_cast<int>(width);
  d->usable_height_ = static_cast<int>(height);
  d->probe_configured_ = true;
  // Made once and kept for later probes too; it is destroyed only with the Display.
  if (!d->probe_buffer_) d->probe_buffer_ = MakeTransparentPixel(*d);
  // The protocol forbids attaching a buffer before the first configure is acknowledged, so the
  // pixel is attached here and not in MakeProbe. Later configures keep it and need only the
  // commit.
  if (!d->probe_mapped_) {
    wl_surface_attach(d->probe_, d->probe_buffer_, 0, 0);
    wl_surface_damage_buffer(d->probe_, 0, 0, 1, 1);
    d->probe_mapped_ = true;
  }
  // The acknowledgement counts once the surface is committed.
  wl_surface_commit(d->probe_);
  // Called last, when the new size is stored and acknowledged, so that the callback reads the new
  // values.
  if (changed && d->usable_area_changed) d->usable_area_changed();
}

// Its output went: the probe comes back on the one the compositor chooses.
void Display::ProbeClosed(void* data, zwlr_layer_surface_v1*) {
  Display* d = static_cast<Display*>(data);
  d->surfaces_closed_ = true;
  d->DropProbe();
  // This runs in the middle of a dispatch, so it does not wait as ProbeUsableArea does. Until the
  // new configure arrives in a later dispatch, the old size stays in place.
  d->MakeProbe();
}

// The theme's arrow over every surface of the program; without a theme
// the compositor keeps what it showed.
void Display::ShowArrow(uint32_t serial) {
  if (!pointer_) return;
  if (!cursor_theme_) {
    // The scale the theme was loaded at is kept apart from scale_, which may change later, because
    // buffer scale and hotspot have to match the loaded image. At scale 2 the theme is asked for
    // 48 pixels, shown as 24, and a hotspot at pixel 8 is passed as 4.
    cursor_scale_ = scale_;
    cursor_theme_ = wl_cursor_theme_load(nullptr, 24 * scale_, shm_);
    wl_cursor* arrow = cursor_theme_ ? wl_cursor_theme_get_cursor(cursor_theme_, "left_ptr") : nullptr;
    if (!arrow && cursor_theme_) arrow = wl_cursor_theme_get_cursor(cursor_theme_, "default");
    // Only the first image is used, so an animated arrow stands still. The image and its buffer
    // belong to the theme and must not be destroyed on their own.
    cursor_image_ = arrow && arrow->image_count > 0 ? arrow->images[0] : nullptr;
    if (cursor_image_) {
      cursor_surface_ = wl_compositor_create_surface(compositor_);
      wl_surface_set_buffer_scale(cursor_surface_, cursor_scale_);
      wl_surface_attach(cursor_surface_, wl_cursor_image_get_buffer(cursor_image_), 0, 0);
      wl_surface_damage_buffer(cursor_surface_, 0, 0, static_cast<int32_t>(cursor_image_->width),
                               static_cast<int32_t>(cursor_image_->height));
      wl_surface_commit(cursor_surface_);
    }
  }
  if (cursor_image_)
    wl_pointer_set_cursor(pointer_, serial, cursor_surface_,
                          static_cast<int32_t>(cursor_image_->hotspot_x) / cursor_scale_,
                          static_cast<int32_t>(cursor_image_->hotspot_y) / cursor_scale_);
}

Display::~Display() {
  // The notifier goes first, so that it never watches a closed descriptor. The cursor's surface
  // goes before the theme that owns its buffer, and the disconnect comes last, since every proxy
  // needs the connection. The null tests serve a Display whose Connect stopped halfway.
  delete reader_;
  if (cursor_surface_) wl_surface_destroy(cursor_surface_);
  if (cursor_theme_) wl_cursor_theme_destroy(cursor_theme_);
  DropProbe();
  if (probe_buffer_) wl_buffer_destroy(probe_buffer_);
  if (pointer_) wl_pointer_release(pointer_);
  if (keyboard_) wl_keyboard_release(keyboard_);
  if (seat_) wl_seat_destroy(seat_);
  for (auto& g : outputs_) {
    if (g->xdg) zxdg_output_v1_destroy(g->xdg);
    wl_output_destroy(g->output);
  }
  if (xdg_outputs_) zxdg_output_manager_v1_destroy(xdg_outputs_);
  if (layer_shell_) zwlr_layer_shell_v1_destroy(layer_shell_);
  if (wm_base_) xdg_wm_base_destroy(wm_base_);
  if (shm_) wl_shm_destroy(shm_);
  if (viewporter_) wp_viewporter_destroy(viewporter_);
  if (subcompositor_) wl_subcompositor_destroy(subcompositor_);
  if (compositor_) wl_compositor_destroy(compositor_);
  if (registry_) wl_registry_destroy(registry_);
  if (display_) wl_display_disconnect(display_);
}

// Needed after Connect for events to arrive through Qt's loop. The callback runs after each
// dispatch, when the listeners have finished filling the input queue, and not from within a
// listener. The notifier is destroyed with the Display, so its captured pointer does not outlive
// it.
void Display::Attach(std::function<void()> dispatched) {
  dispatched_ = std::move(dispatched);
  reader_ = new QSocketNotifier(wl_display_get_fd(display_), QSocketNotifier::Read);
  QObject::connect(reader_, &QSocketNotifier::activated, reader_, [this] {
    DispatchPending();
    if (dispatched_) dispatched_();
  });
}

void Display::DispatchPending() {
  // Events already read go first; then whatever waits on the socket.
  while (wl_display_prepare_read(display_) != 0) wl_display_dispatch_pending(display_);
  // Requests go out before the read, so the compositor has them when it answers. A successful
  // prepare_read must be followed by read_events or a cancel, so no return may be put between the
  // two.
  wl_display_flush(display_);
  if (wl_display_read_events(display_) != 0 && errno != EAGAIN) CheckAlive();
  // read_events only sorts what it read into the queue; the listeners run here.
  wl_display_dispatch_pending(display_);
  CheckAlive();
}

// The offset is where the part's corner lies on the whole. The map is keyed by the surface's
// address, which a later surface may get again, so a part has to be taken out with RemovePart when
// its surface goes.
void Display::AddPart(wl_surface* part, wl_surface* whole, QPoint offset) { parts_[part] = {whole, offset}; }

void Display::RemovePart(wl_surface* part) {
  parts_.erase(part);
  // Gone under the pointer: it is on no surface of the program until the
  // next one it enters.
  if (pointer_surface_ == part) pointer_surface_ = nullptr;
}

// A surface not registered as a part is its own whole and keeps its position. The lookup goes one
// step only, so whole in AddPart has to be the outermost surface.
std::pair<wl_surface*, QPointF> Display::Whole(wl_surface* surface, double x, double y) const {
  auto it = parts_.find(surface);
  if (it == parts_.end()) return {surface, QPointF(x, y)};
  return {it->second.whole, QPointF(x + it->second.offset.x(), y + it->second.offset.y())};
}

void Display::Flush() {
  // EAGAIN means that the socket is full: what is left stays in libwayland's buffer and goes out
  // with a later flush, so it is no error.
  if (wl_display_flush(display_) < 0 && errno != EAGAIN) CheckAlive();
}

// Returns only while the connection is sound. An error on a wl_display is final, so there is
// nothing to retry.
void Display::CheckAlive() {
  int error = wl_display_get_error(display_);
  if (error == 0) return;
  const wl_interface* interface = nullptr;
  uint32_t id = 0;
  uint32_t code = wl_display_get_protocol_error(display_, &interface, &id);
  // The interface is filled in when the compositor reported a protocol error on an object; for a
  // lost connection it stays null and the error is an errno value.
  if (interface)
    std::fprintf(stderr, "seesaw-troupe: the compositor refused a request (%s@%u, error %u)\n", interface->name, id,
                 code);
  else
    std::fprintf(stderr, "seesaw-troupe: the connection to the compositor broke: %s\n", std::strerror(error));
  // As when the X connection breaks (launcher/program.cpp): the program ends.
  std::exit(1);
}

}  // namespace platform::wayland
