#include "platform/launcher/live_counts.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>

#include "platform/regions.h"

namespace platform::launcher {

namespace {

// The handler may only write to a pipe: the counts are read and printed
// from the event loop, where nothing is half changed. The write end is the
// one thing the handler needs, and it must be reachable from it.
int report_pipe_write = -1;

void RequestReport(int) {
  int saved = errno;
  const char byte = 1;
  // A full pipe already holds a request: this one may go.
  [[maybe_unused]] ssize_t written = write(report_pipe_write, &byte, 1);
  errno = saved;
}

void PrintCounts(int read_end) {
  char bytes[64];
  // Requests that came together get one report.
  while (read(read_end, bytes, sizeof bytes) > 0) {
  }
  std::fprintf(stderr, "live regions: %zu brushes: %zu\n", LiveRegionCount(), LiveBrushCount());
  std::fflush(stderr);
}

}  // namespace

void ReportLiveCountsOnSignal() {
  if (report_pipe_write != -1) return;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  report_pipe_write = ends[1];
  auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [read_end = ends[0]] { PrintCounts(read_end); });
  struct sigaction action {};
  action.sa_handler = RequestReport;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &action, nullptr);
}

}  // namespace platform::launcher
