// The record's side of giving a window an outline, the same on every build
// (gdi.cpp, win32/gdi.cpp): once the window shows the new outline, its
// record keeps that region alive until another replaces it or the window
// goes, and deletes the one it replaces.
#pragma once

#include "platform/driver.h"
#include "platform/regions.h"

namespace platform::detail {

inline void KeepOutline(Window& w, HRGN region) {
  const HRGN replaced = w.outline;
  w.outline = region;
  // Handing the same region over again keeps it.
  if (replaced != 0 && replaced != region) DeleteObject(replaced);
  ActiveDriver().OutlineChanged(w);
}

}  // namespace platform::detail
