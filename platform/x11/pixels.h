// The pixels of a borderless form's X window, sent by the program itself
// as 32-bit words 0xAARRGGBB (premultiplied; the alpha is ignored at depth
// 24) in ZPixmap images, and the exposures held off while they go.
#pragma once

#include <QRect>
#include <cstdint>

class QWidget;

namespace platform::x11 {

// The depth of the window's X window; asks the server (a round trip): once
// for each X window.
int WindowDepth(QWidget& window);
// Whether the server keeps pixels of that depth as such words in this
// machine's byte order; if not, the program leaves the drawing to Qt.
bool TakesWords(int depth);
// TakesWords for the screen's own depth and, where the server has it, 32.
bool WindowsTakeWords();
// Sends `box` (device pixels of the window) from `first`, its top-left
// pixel, with rows `stride` words apart; cut into requests as large as the
// server takes. Buffered: FlushX sends them. Returns the sequence number of
// the last request, as events carry it.
uint16_t PutPixels(QWidget& window, int depth, const QRect& box, const uint32_t* first, int stride);

// Under a server grab, around a change to a window whose exposed pixels are
// sent right after it (a bounding shape that grows): the server reports no
// exposure of the window meanwhile, which would only wake the program to
// find them painted. The first call for a window asks the server for its
// event mask (a round trip).
void HoldExposures(QWidget& window);
void ReleaseExposures(QWidget& window);

}  // namespace platform::x11
