// The desktop program's backends, in the order they are tried, and the
// choice among them: the first that is available, or the one that
// SEESAW_BACKEND names. As a video layer with several drivers boots: each
// backend's folder fills in one entry (qt/backend_entry.h), this list
// orders them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/qt/backend_entry.h"

namespace platform::launcher {

// Wayland's first, where the session's compositor offers the layer shell;
// then X11's, which also plays on other Wayland sessions through XWayland.
const std::vector<const qt::BackendEntry*>& Backends();

struct Choice {
  const qt::BackendEntry* backend = nullptr;  // nullptr: none can play
  std::string error;  // why not, in one line
  int status = 0;     // the program's exit status then
};

// `named`: what SEESAW_BACKEND says (empty: the first available). Asks the
// entries in their order until one is available; a name that none has is
// refused with status 2, a backend that cannot play with status 1.
Choice Choose(const std::vector<const qt::BackendEntry*>& backends, std::string_view named);

}  // namespace platform::launcher
