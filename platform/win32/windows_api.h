// The one way files of win32/ take in the system headers. It comes before
// any platform header, so that the platform's own constants (RGN_AND, ERROR,
// SRCCOPY, RGB ...) defer to the system's macros of the same value.
//
// Inside namespace platform the platform's names win (HWND, HDC, HRGN, POINT,
// XFORM, LOGBRUSH, CreateRectRgn ...): the system's are always written with
// "::" in front. The system's calls are named with their A or W ending, never
// through the macros that pick one.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// Driver::DrawText is a method of the platform's driver table.
#undef DrawText
