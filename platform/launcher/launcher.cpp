/*
 * Holds the ordered backend list and picks an entry from it by asking each whether it is
 * available. Choose takes the list as a parameter and returns either an entry or an error text
 * with an exit status.
 */
#include "platform/launcher/launcher.h"

#include "platform/wayland/backend.h"
#include "platform/x11/backend.h"

namespace platform::launcher {

const std::vector<const qt::BackendEntry*>& Backends() {
  static const std::vector<const qt::BackendEntry*> backends{&wayland::kEntry, &x11::kEntry};
  return backends;
}

Choice Choose(const std::vector<const qt::BackendEntry*>& backends, std::string_view named) {
  Choice choice;
  if (!named.empty()) {
    std::string names;
    for (const qt::BackendEntry* backend : backends) {
      if (backend->name != named) {
        // Names pile up only while nothing matches, so the refusal below lists the whole set,
        // joined by " or ".
        names += (names.empty() ? "" : " or ") + std::string(backend->name);
        continue;
      }
      // A named backend gets no substitute: if it is unavailable, its reason is returned and no
      // other entry is tried.
      if (backend->available(true, &choice.error)) return {backend, "", 0};
      choice.status = 1;
      return choice;
    }
    return {nullptr, "SEESAW_BACKEND is " + names + ", not '" + std::string(named) + "'", 2};
  }
  // None available: the last reason given says why.
  for (const qt::BackendEntry* backend : backends) {
    std::string why;
    if (backend->available(false, &why)) return {backend, "", 0};
    // An entry that gives no reason leaves the earlier one standing.
    if (!why.empty()) choice.error = why;
  }
  choice.status = 1;
  return choice;
}

}  // namespace platform::launcher
