// The tests' hand on a Wayland desktop: a pointer through the compositor's
// virtual-pointer protocol, and windows of its own that say when they are
// pressed. It reads commands on standard input, one a line, and answers
// each with "ok" once the compositor has handled it:
//   move X Y         the pointer to (X, Y) of the output (of all the
//                    outputs together, as large as `wl_input WIDTH HEIGHT`
//                    says, when there are more)
//   press B          button B down (1 left, 2 middle, 3 right)
//   release B        button B up
//   window X Y W H RRGGBB
//                    a window of that colour there, on the layer below the
//                    game's; each press on it prints "pressed X Y B"
//                    (output pixels) on standard output
//   panel top|bottom H RRGGBB
//                    a panel of that height along that edge, its room
//                    taken out of the output's usable area
// and ends at the end of its input.
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"
// The layer-shell header names a parameter "namespace", a keyword in C++, so the word is renamed
// while that header is read.
#define namespace namespace_
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace

namespace {

// Turns text commands into Wayland requests and the compositor's events back into text, all on one
// thread. The registry listener fills the shared globals, which main checks before it takes a
// command. Pointer commands go out through the virtual pointer; window and panel commands create
// layer surfaces, which get their pixels only when Configure answers the compositor. Presses come
// back through the seat's ordinary pointer, whose handlers track the window beneath it. Handlers
// run only inside a dispatch or roundtrip call, so the shared state needs no lock.
struct Globals {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  wl_output* output = nullptr;
  zwlr_layer_shell_v1* layer_shell = nullptr;
  zwlr_virtual_pointer_manager_v1* pointers = nullptr;
  int width = 0, height = 0;  // of the output's current mode
};

// The position is in output pixels and serves to turn surface coordinates into output ones. The
// buffer stays null until the first configure event.
struct OwnWindow {
  int x, y, w, h;
  uint32_t argb;
  wl_surface* surface = nullptr;
  zwlr_layer_surface_v1* layer = nullptr;
  wl_buffer* buffer = nullptr;
};

Globals g;
// Held by unique_ptr so that each window keeps its address when the vector grows: the layer
// listener and pointer_on hold raw pointers to them.
std::vector<std::unique_ptr<OwnWindow>> windows;
OwnWindow* pointer_on = nullptr;
double pointer_x = 0, pointer_y = 0;

// Pixels in 1024ths, as the pointer's moves give them.
uint32_t Fine(int pixels) { return static_cast<uint32_t>(std::max(0, pixels)) * 1024u; }

// Milliseconds for the protocol's event times: 12 s and 345678901 ns give 12345. The cast wraps
// round after about 49 days.
uint32_t Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

// An output may announce several modes; only the current one sets the size, which otherwise stays
// 0 and makes main give up.
void OutputMode(void*, wl_output*, uint32_t flags, int32_t w, int32_t h, int32_t) {
  if (flags & WL_OUTPUT_MODE_CURRENT) g.width = w, g.height = h;
}
// The entries follow the protocol's event order. Unused events still need a function, since
// libwayland aborts on a null entry.
const wl_output_listener kOutput = {[](void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                                       const char*, int32_t) {},
                                    OutputMode, [](void*, wl_output*) {}, [](void*, wl_output*, int32_t) {}};

// Finds the window by its surface, leaving pointer_on null when none matches. The coordinates are
// fixed-point and relative to the surface, not the output.
void PointerEnter(void*, wl_pointer*, uint32_t, wl_surface* s, wl_fixed_t x, wl_fixed_t y) {
  pointer_on = nullptr;
  for (auto& w : windows)
    if (w->surface == s) pointer_on = w.get();
  pointer_x = wl_fixed_to_double(x), pointer_y = wl_fixed_to_double(y);
}
void PointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) { pointer_on = nullptr; }
void PointerMotion(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  pointer_x = wl_fixed_to_double(x), pointer_y = wl_fixed_to_double(y);
}
// Adds the window's corner to the pointer's place in it: a window at (100, 50) pressed at (12.5,
// 7) prints "pressed 112 57". Releases print nothing, and a button other than the three known
// prints as 0.
void PointerButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
  if (!pointer_on || state != WL_POINTER_BUTTON_STATE_PRESSED) return;
  int b = button == BTN_LEFT ? 1 : button == BTN_MIDDLE ? 2 : button == BTN_RIGHT ? 3 : 0;
  std::printf("pressed %d %d %d\n", pointer_on->x + static_cast<int>(pointer_x),
              pointer_on->y + static_cast<int>(pointer_y), b);
  std::fflush(stdout);
}
// Nine entries, as far as version 5 of the pointer goes, which it inherits from the seat bound at
// that version.
const wl_pointer_listener kPointer = {PointerEnter,
                                      PointerLeave,
                                      PointerMotion,
                                      PointerButton,
                                      [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {},
                                      [](void*, wl_pointer*) {},
                                      [](void*, wl_pointer*, uint32_t) {},
                                      [](void*, wl_pointer*, uint32_t, uint32_t) {},
                                      [](void*, wl_pointer*, uint32_t, int32_t) {}};

wl_pointer* own_pointer = nullptr;
// Capabilities can be announced again at any time, so the pointer is taken the first time the seat
// has one and not twice.
void SeatCapabilities(void*, wl_seat* seat, uint32_t caps) {
  if ((caps & WL_SEAT_CAPABILITY_POINTER) && !own_pointer) {
    own_pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(own_pointer, &kPointer, nullptr);
  }
}
const wl_seat_listener kSeat = {SeatCapabilities, [](void*, wl_seat*, const char*) {}};

// Called once for each global the compositor announces. The first seat and the first output are
// kept, and their listeners are added straight after binding, before their first events can be
// dispatched.
void Global(void*, wl_registry* r, uint32_t name, const char* interface, uint32_t version) {
  std::string is(interface);
  if (is == wl_compositor_interface.name)
    g.compositor = static_cast<wl_compositor*>(wl_registry_bind(r, name, &wl_compositor_interface, 4));
  else if (is == wl_shm_interface.name)
    g.shm = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
  else if (is == wl_seat_interface.name && !g.seat) {
    g.seat = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 5));
    wl_seat_add_listener(g.seat, &kSeat, nullptr);
  } else if (is == wl_output_interface.name && !g.output) {
    g.output = static_cast<wl_output*>(wl_registry_bind(r, name, &wl_output_interface, 2));
    wl_output_add_listener(g.output, &kOutput, nullptr);
  } else if (is == zwlr_layer_shell_v1_interface.name)
    g.layer_shell = static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(r, name, &zwlr_layer_shell_v1_interface, 1));
  else if (is == zwlr_virtual_pointer_manager_v1_interface.name)
    g.pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(r, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}
const wl_registry_listener kRegistry = {Global, [](void*, wl_registry*, uint32_t) {}};

// Shared memory filled with one colour, four bytes a pixel: 10 by 4 gives a stride of 40 and 160
// bytes. The pool and descriptor can go at once, because the buffer keeps the pool's memory alive
// and libwayland duplicates the descriptor it sends.
wl_buffer* SolidBuffer(int w, int h, uint32_t argb) {
  const int stride = w * 4;
  const size_t bytes = static_cast<size_t>(stride) * h;
  int fd = memfd_create("wl-input", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) return nullptr;
  auto* pixels = static_cast<uint32_t*>(mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  for (size_t i = 0; i < bytes / 4; ++i) pixels[i] = argb;
  munmap(pixels, bytes);
  wl_shm_pool* pool = wl_shm_create_pool(g.shm, fd, static_cast<int32_t>(bytes));
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, w, h, stride, WL_SHM_FORMAT_ARGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

// A layer surface may show a buffer only after its configure event is acknowledged, so the pixels
// are attached here and not at creation. The size suggested is ignored for the window's own, and
// later events reuse the same buffer.
void Configure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t, uint32_t) {
  auto* w = static_cast<OwnWindow*>(data);
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  if (!w->buffer) w->buffer = SolidBuffer(w->w, w->h, w->argb);
  wl_surface_attach(w->surface, w->buffer, 0, 0);
  wl_surface_damage_buffer(w->surface, 0, 0, w->w, w->h);
  wl_surface_commit(w->surface);
}
const zwlr_layer_surface_v1_listener kLayer = {Configure, [](void*, zwlr_layer_surface_v1*) {}};

void MakeWindow(int x, int y, int w, int h, uint32_t rgb) {
  // The top byte makes the colour opaque: 3366CC becomes FF3366CC.
  auto win = std::make_unique<OwnWindow>(OwnWindow{x, y, w, h, 0xFF000000u | rgb});
  win->surface = wl_compositor_create_surface(g.compositor);
  // The top layer: above ordinary windows, below the game's overlay.
  win->layer = zwlr_layer_shell_v1_get_layer_surface(g.layer_shell, win->surface, g.output,
                                                     ZWLR_LAYER_SHELL_V1_LAYER_TOP, "wl-input");
  zwlr_layer_surface_v1_set_anchor(win->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
  // With -1 the panels' reserved room does not shift the window; otherwise a top panel of 30 would
  // move a window at y 10 down to 40.
  zwlr_layer_surface_v1_set_exclusive_zone(win->layer, -1);
  zwlr_layer_surface_v1_set_size(win->layer, static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  zwlr_layer_surface_v1_set_margin(win->layer, y, 0, 0, x);
  zwlr_layer_surface_v1_add_listener(win->layer, &kLayer, win.get());
  // This first commit carries no buffer; it asks the compositor for the configure event.
  wl_surface_commit(win->surface);
  windows.push_back(std::move(win));
}

// The recorded position must match where the compositor puts the panel, as presses are reported
// from it: 30 high at the bottom of a 1080 output starts at y 1050. An edge other than "top"
// counts as the bottom.
void MakePanel(const std::string& edge, int height, uint32_t rgb) {
  auto win = std::make_unique<OwnWindow>(OwnWindow{0, edge == "top" ? 0 : g.height - height, g.width, height,
                                                   0xFF000000u | rgb});
  win->surface = wl_compositor_create_surface(g.compositor);
  win->layer = zwlr_layer_shell_v1_get_layer_surface(g.layer_shell, win->surface, g.output,
                                                     ZWLR_LAYER_SHELL_V1_LAYER_TOP, "wl-input-panel");
  zwlr_layer_surface_v1_set_anchor(win->layer, (edge == "top" ? ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP
                                                              : ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM) |
                                                   ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                   ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  zwlr_layer_surface_v1_set_exclusive_zone(win->layer, height);
  // Width 0 leaves the width to the compositor, which the protocol allows only with both left and
  // right anchored.
  zwlr_layer_surface_v1_set_size(win->layer, 0, static_cast<uint32_t>(height));
  zwlr_layer_surface_v1_add_listener(win->layer, &kLayer, win.get());
  wl_surface_commit(win->surface);
  windows.push_back(std::move(win));
}

uint32_t Button(int b) { return b == 1 ? BTN_LEFT : b == 2 ? BTN_MIDDLE : BTN_RIGHT; }

}  // namespace

int main(int argc, char** argv) {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "wl_input: no compositor\n");
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, nullptr);
  wl_display_roundtrip(display);
  wl_display_roundtrip(display);
  if (!g.pointers || !g.layer_shell || !g.output || g.width <= 0) {
    std::fprintf(stderr, "wl_input: the compositor offers no virtual pointer or layer shell\n");
    return 1;
  }
  zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.pointers, g.seat);
  wl_display_roundtrip(display);
  // The pointer's moves span the compositor's whole layout.
  int extent_width = g.width, extent_height = g.height;
  if (argc == 3) extent_width = std::atoi(argv[1]), extent_height = std::atoi(argv[2]);
  std::printf("ready %d %d\n", g.width, g.height);
  std::fflush(stdout);

  std::string pending;
  for (;;) {
    wl_display_flush(display);
    pollfd fds[2] = {{0, POLLIN, 0}, {wl_display_get_fd(display), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents & POLLIN) {
      if (wl_display_dispatch(display) < 0) return 1;
    }
    if (!(fds[0].revents & (POLLIN | POLLHUP))) continue;
    char chunk[4096];
    ssize_t n = read(0, chunk, sizeof chunk);
    if (n <= 0) break;
    pending.append(chunk, static_cast<size_t>(n));
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      std::istringstream line(pending.substr(0, end));
      pending.erase(0, end + 1);
      std::string command;
      line >> command;
      if (command == "move") {
        int x = 0, y = 0;
        line >> x >> y;
        // The compositor works out x / extent * its width: for a pixel
        // given as it is that can come out a hair below it (205 / 800 * 800
        // is 204.99999999999997), and the pointer would test the row above.
        // A 1024th of a pixel past the pixel's corner keeps it in the pixel
        // and is less than a client's coordinates can tell (a 256th).
        zwlr_virtual_pointer_v1_motion_absolute(pointer, Now(), Fine(x) + 1, Fine(y) + 1, Fine(extent_width),
                                                Fine(extent_height));
        zwlr_virtual_pointer_v1_frame(pointer);
      } else if (command == "press" || command == "release") {
        int b = 1;
        line >> b;
        zwlr_virtual_pointer_v1_button(pointer, Now(), Button(b),
                                       command == "press" ? WL_POINTER_BUTTON_STATE_PRESSED
                                                          : WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(pointer);
      } else if (command == "window") {
        int x, y, w, h;
        std::string colour;
        line >> x >> y >> w >> h >> colour;
        MakeWindow(x, y, w, h, static_cast<uint32_t>(std::strtoul(colour.c_str(), nullptr, 16)));
      } else if (command == "panel") {
        std::string edge, colour;
        int h = 0;
        line >> edge >> h >> colour;
        MakePanel(edge, h, static_cast<uint32_t>(std::strtoul(colour.c_str(), nullptr, 16)));
      } else if (!command.empty()) {
        std::printf("unknown command %s\n", command.c_str());
      }
      wl_display_roundtrip(display);
      if (command == "window" || command == "panel") wl_display_roundtrip(display);
      std::printf("ok\n");
      std::fflush(stdout);
    }
  }
  zwlr_virtual_pointer_v1_destroy(pointer);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
