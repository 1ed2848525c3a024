// What the files of mod_RGN_Proc share among themselves.
#pragma once

namespace mod_RGN_Proc {

// The library's fatal failure: a message box with the application's title,
// then the program ends at once.
[[noreturn]] void Fatal(const char* message);

}  // namespace mod_RGN_Proc
