// What the program tells a window manager of its dialog, and asks of it.
#pragma once

class QWidget;

namespace platform::x11 {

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

}  // namespace platform::x11
