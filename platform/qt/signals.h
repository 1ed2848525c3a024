// Reports the program's live counts on request from outside: on SIGUSR1 it
// prints "live regions: N brushes: M" on stderr, from the event loop, so
// that a test can compare them before and after a run of input.
// Internal to platform/qt/.
#pragma once

namespace platform::qt {

// Starts listening; call once, after the QApplication is made. Later calls
// do nothing.
void ReportCountsOnSignal();

}  // namespace platform::qt
