// The upload of a borderless form's pixels to its X window, by the program
// itself, in plain image requests (pixels.h).
//
// The shared code often invalidates far more than changes: the composite
// canvas clears its whole screen-sized image and draws the stack again with
// a few columns moved. What is sent of an invalidated area is only, row by
// row, what the outline shows now and what may still be opaque on the server
// from before (which goes transparent): the box of those. For the swaying
// stack that is the stack's own columns; composing them costs less than
// comparing with a copy of what was sent, which the next sway would find
// cold in the cache.
//
// The pixels are 32-bit words 0xAARRGGBB, premultiplied: the form's image
// inside its outline (opaque), 0 outside it, so that a compositor that draws
// the window whole shows the desktop there. Plain requests, not shared
// memory: they need no round trip before the next paint, and a compositor
// hears of every pixel (XWayland on wlroots was seen not to pass on a shared
// memory image's change to transparent).
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/driver.h"

class QWidget;

namespace platform::x11 {

class PixelUpload {
 public:
  // The X window is `size` device pixels now, and what it holds is unknown.
  void Reset(QSize size);
  QSize Size() const { return size_; }
  // What the server holds in `box` (device pixels) is unknown.
  void Forget(const QRect& box);
  // Composes what may have changed in `area` (the window's own logical
  // pixels) of form `w`, whose pixel `origin` lies at the window's top-left
  // corner, at `ratio` device pixels per logical one, and sends it at the
  // window's `depth` (PutPixels). False when nothing was sent.
  bool Refresh(QWidget& window, int depth, const Window& w, QPoint origin, int ratio, const QRect& area);

  // Whether an exposure of `box` that the server reported with `sequence`
  // (the request it had reached) came before pixels sent over all of it:
  // growing the bounding shape exposes what the paint right after it sends.
  bool SentSince(const QRect& box, uint16_t sequence) const;

 private:
  struct Sent {
    QRect box;
    uint16_t sequence;
  };
  static constexpr size_t kSentKept = 8;
  using Span = std::pair<int, int>;  // from, to (exclusive); empty when from >= to

  QSize size_;
  std::vector<Sent> sent_;        // the latest sent, up to kSentKept
  static Span Union(Span a, Span b);

  // For each row, the columns outside which the window holds transparent
  // pixels only: those and what the outline shows now are sent.
  std::vector<Span> inked_;
  std::vector<Span> spans_;       // of the area's rows, what the outline shows
  std::vector<uint32_t> fresh_;   // the box to send, composed
};

}  // namespace platform::x11
