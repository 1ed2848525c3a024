// The program's live counts, reported on request from outside: on SIGUSR1
// it prints "live regions: N brushes: M" on stderr, from the event loop, so
// that a test can compare them before and after a run of input.
#pragma once

namespace platform::launcher {

// Starts listening; call once, after the QApplication is made. Later calls
// do nothing.
void ReportLiveCountsOnSignal();

}  // namespace platform::launcher
