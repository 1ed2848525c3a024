// The upload of a borderless form's pixels to its X window, by the program
// itself, in plain image requests (pixels.h).
//
// What is sent is what the backend was told may have changed: the shared
// code reports the box of each change to the image (Invalidated: a clear
// reports only what was drawn on since the last one), and the backend adds
// what came into or went out of the outline. So the swaying stack sends the
// box of its old and its new columns, composed from the image at once,
// without working out again row by row what changed.
//
// The pixels are 32-bit words 0xAARRGGBB, premultiplied. A window with an
// alpha channel gets the form's image inside its outline (opaque) and 0
// outside it, so that a compositor that draws the window whole shows the
// desktop there; one without gets the image as it is, since its bounding
// shape hides what lies outside the outline. Plain requests, not shared
// memory: they need no round trip before the next paint, and a compositor
// hears of every pixel (XWayland on wlroots was seen not to pass on a shared
// memory image's change to transparent). They are composed a few rows at a
// time, so that a paint of the whole window needs no image of its size.
#pragma once

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <cstdint>
#include <vector>

#include "platform/driver.h"

class QWidget;

namespace platform::x11 {

class PixelUpload {
 public:
  // The X window is `size` device pixels now, and what it holds is unknown.
  void Reset(QSize size);
  QSize Size() const { return size_; }
  // What the server holds in `box` (device pixels) is lost (an exposure).
  void Forget(const QRect& box);
  // Sends `area` (the window's own logical pixels) of form `w`, whose pixel
  // `origin` lies at the window's top-left corner, at `ratio` device pixels
  // per logical one, at the window's `depth`; with `alpha`, transparent
  // outside the outline. False when nothing was sent.
  bool Send(QWidget& window, int depth, bool alpha, const Window& w, QPoint origin, int ratio, const QRegion& area);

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

  // Sends `box` (logical pixels of the window, inside it).
  void SendBox(QWidget& window, int depth, bool alpha, const Window& w, QPoint origin, int ratio, const QRect& box);

  QSize size_;
  std::vector<Sent> sent_;        // the latest sent, up to kSentKept
  std::vector<uint32_t> rows_;    // the rows being composed, at most kRowsWords
};

}  // namespace platform::x11
