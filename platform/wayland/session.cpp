/*
 * Turns two environment variables into either an open Wayland connection or null, then wraps that
 * connection in a driver. The connection opened while choosing is the one handed on, so ownership
 * passes from ChooseSession through the caller to MakeBackend.
 */
#include "platform/wayland/session.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/wayland/backend.h"
#include "platform/wayland/display.h"

namespace platform::wayland {

std::unique_ptr<Display> ChooseSession() {
  const char* forced = std::getenv("SEESAW_BACKEND");
  // Unset and set-but-empty both become "", meaning no backend is forced.
  const std::string_view wanted = forced ? forced : "";
  if (wanted == "x11") return nullptr;
  if (wanted != "wayland" && wanted != "") {
    std::fprintf(stderr, "seesaw-troupe: SEESAW_BACKEND is wayland or x11, not '%s'\n", forced);
    std::exit(2);
  }
  const char* session = std::getenv("WAYLAND_DISPLAY");
  // A forced "wayland" skips this test, so a missing WAYLAND_DISPLAY still reaches Connect and
  // ends in its error message rather than in X11.
  if (wanted.empty() && (!session || !*session)) return nullptr;
  std::string why;
  std::unique_ptr<Display> display = Display::Connect(&why);
  // Unforced, a failed connection falls through as null and the reason is dropped.
  if (!display && wanted == "wayland") {
    std::fprintf(stderr, "seesaw-troupe: cannot play on Wayland: %s\n", why.c_str());
    std::exit(1);
  }
  return display;
}

std::unique_ptr<Driver> MakeBackend(std::unique_ptr<Display> display) {
  return std::make_unique<Backend>(std::move(display));
}

}  // namespace platform::wayland
