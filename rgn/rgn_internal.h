// What the files of mod_RGN_Proc share among themselves.
#pragma once

#include "platform/forms.h"
#include "platform/regions.h"

namespace mod_RGN_Proc {

// The library's fatal failure: a message box with the application's title,
// then the program ends at once.
[[noreturn]] void Fatal(const char* message);

// The shape's picture painted at (x, y) twips on the target, inside `region`
// only (which stays the caller's): the paint step of PaintRGNPicture.
void PaintPictureIn(double shape, platform::Target& target, double x, double y,
                    platform::HRGN region);

}  // namespace mod_RGN_Proc
