// The few X11 requests the backend makes itself, on the connection Qt opened.
// Everything else goes through Qt. Internal to platform/qt/.
#pragma once

#include <QRect>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/regions.h"

class QRect;
class QWidget;

namespace platform::qt {

// Sends what Qt has buffered to the X server now. Qt 6.4 was seen to leave a
// shape set from a timer in its buffer until some later request pushed it
// out. Does nothing off X11.
void FlushX();

// Holds off every other client of the X server until UngrabServer, so that
// what is sent between is seen as one change.
void GrabServer();
void UngrabServer();

// Under a server grab, around a change to a window whose exposed pixels are
// sent right after it (a bounding shape that grows): the server reports no
// exposure of the window meanwhile, which would only wake the program to
// find them painted. The first call for a window asks the server for its
// event mask (a round trip).
void HoldExposures(QWidget& window);
void ReleaseExposures(QWidget& window);

// What the X server says of the pointer now, or nullopt off X11.
struct PointerState {
  bool left_held;       // the left button is down
  bool over_x_window;   // it is over one of the server's windows, not over the bare root
};
std::optional<PointerState> QueryPointer();

// XWayland: the X server of a Wayland desktop, which hears of the pointer
// only while it is over one of its own windows.
bool IsXWayland();

// What a window manager reads of a dialog when it maps it: not in the task
// bar nor the pager, and no minimise offered. Qt's Motif hints (from the
// window flags: no minimise or maximise button) say the latter to most
// window managers; openbox reads only the window type, and offers no
// minimise for a torn-off menu, so under openbox the dialog is typed a
// menu first (a dialog for any other reader). Call it each time before the
// dialog is shown: the window manager drops what it read when it is hidden.
void SetDialogHints(QWidget& dialog);

// Whether a window manager runs: one owns the screen's WM_S selection.
bool WindowManagerRuns();

// Whether the window stands right in the root window, in no window
// manager's frame.
bool AtRoot(QWidget& window);

// Gives the keyboard focus to a shown window, as a window manager would
// when it activates it; for use where none runs.
void TakeFocus(QWidget& window);

// Which of a window's shapes: the bounding shape, what of it shows and takes
// the pointer (the server draws into the window only inside it), or the
// input shape, what takes the pointer only (for a window that shows through
// its transparency where a compositor draws it).
enum class ShapeKind { Bounding, Input };

// One of the window's shapes: nullopt for the whole rectangle, else the
// rectangles given (logical pixels of the window, in canonical banded order;
// none: nothing). Sent as it is, banded, so that the server need not sort
// it; Qt's own mask would sort it, and cut every later flush of the window
// into as many pieces as it has rectangles.
void SetShape(QWidget& window, ShapeKind kind, const std::optional<std::vector<Rect>>& rects);

// Whether what shows on the screen is drawn by a compositor from each
// window's own pixels: on XWayland always, elsewhere while a compositing
// manager owns the _NET_WM_CM_S<screen> selection. Such a window shows
// through its transparency, and its outline need only take the pointer.
// Known without asking the server: the owner is watched from the first
// call on, and `changed` runs (from the event loop) whenever it comes or
// goes.
bool Composited();
void WatchCompositor(std::function<void()> changed);

// The pixels of a window's X window, sent by the program itself as 32-bit
// words 0xAARRGGBB (premultiplied; the alpha is ignored at depth 24) in
// ZPixmap images. WindowDepth asks the server (a round trip): once for each
// X window. TakesWords says whether the server keeps pixels of that depth
// as such words in this machine's byte order; if not, the program leaves
// the drawing to Qt.
int WindowDepth(QWidget& window);
bool TakesWords(int depth);
// TakesWords for the screen's own depth and, where the server has it, 32.
bool WindowsTakeWords();
// Sends `box` (device pixels of the window) from `first`, its top-left
// pixel, with rows `stride` words apart; cut into requests as large as the
// server takes. Buffered, like every request here: FlushX sends them.
// Returns the sequence number of the last request, as events carry it.
uint16_t PutPixels(QWidget& window, int depth, const QRect& box, const uint32_t* first, int stride);

// What of a monitor (the root window's pixels) no panel takes: the monitor
// less the room that panels reserve on it with _NET_WM_STRUT_PARTIAL (or
// _NET_WM_STRUT). The panels are the window manager's clients and the shown
// windows on the root window itself, so that a panel counts while a window
// manager starts, ends or is gone. The window manager's own work area,
// _NET_WORKAREA, is a single box for all monitors together, so a panel on
// one of them takes its room out of every one; it counts only when no
// window reserves anything (a window manager that keeps room itself).
// nullopt off X11.
std::optional<QRect> WorkAreaOf(const QRect& monitor);

// Calls `changed` whenever the root window's properties that WorkAreaOf
// reads change: the window manager's work area (recomputed whenever a
// panel reserves other room), its list of clients, the current desktop.
// Once per program; does nothing off X11.
void WatchWorkArea(std::function<void()> changed);

}  // namespace platform::qt
