#include "platform/x11/upload.h"

#include <algorithm>

#include "platform/qt/convert.h"
#include "platform/qt/paint.h"
#include "platform/x11/connection.h"
#include "platform/x11/pixels.h"

namespace platform::x11 {

namespace {

// The rows of a box are composed into at most this many words (256 KiB) at
// a time, and sent as they fill them.
constexpr size_t kRowsWords = size_t{64} * 1024;

}  // namespace

void PixelUpload::Reset(QSize size) {
  size_ = QSize(std::max(0, size.width()), std::max(0, size.height()));
  sent_.clear();
}

void PixelUpload::Forget(const QRect& box) {
  std::erase_if(sent_, [&box](const Sent& sent) { return sent.box.intersects(box); });
}

bool PixelUpload::Send(QWidget& window, int depth, bool alpha, const Window& w, QPoint origin, int ratio,
                       const QRegion& area) {
  const QRegion cut = area & QRect(0, 0, size_.width() / ratio, size_.height() / ratio);
  if (cut.isEmpty()) return false;
  // One image of the box, unless the parts lie far apart.
  const QRect box = cut.boundingRect();
  int64_t covered = 0;
  for (const QRect& r : cut) covered += int64_t{r.width()} * r.height();
  if (2 * covered >= int64_t{box.width()} * box.height()) {
    SendBox(window, depth, alpha, w, origin, ratio, box);
  } else {
    for (const QRect& r : cut) SendBox(window, depth, alpha, w, origin, ratio, r);
  }
  return true;
}

void PixelUpload::SendBox(QWidget& window, int depth, bool alpha, const Window& w, QPoint origin, int ratio,
                          const QRect& box) {
  const QRect in_form = box.translated(origin);
  const Rect wanted{in_form.left(), in_form.top(), in_form.left() + in_form.width(), in_form.top() + in_form.height()};
  const Rect part = CutRect(wanted, w.image.Whole());
  const int width = box.width() * ratio;
  // Whole rows of the form at a time.
  const int chunk = std::max(1, static_cast<int>(kRowsWords / static_cast<size_t>(width)) / ratio);
  // The rows are composed anew: those of the last image, if it waits to be
  // written (connection.h: OneWrite), go first.
  if (!rows_.empty() && OneWrite::Holds(rows_.data(), rows_.size() * 4)) OneWrite::Flush();
  rows_.resize(static_cast<size_t>(std::min(box.height(), chunk)) * ratio * static_cast<size_t>(width));
  uint16_t sequence = 0;
  for (int top = wanted.top; top < wanted.bottom; top += chunk) {
    const int bottom = std::min(top + chunk, wanted.bottom);
    uint32_t* first = rows_.data();
    if (top > wanted.top) OneWrite::Flush();
    // What lies beyond the form's image (never, for a view inside it) is 0.
    const Rect rows = CutRect({part.left, top, part.right, bottom}, part);
    if (rows != Rect{wanted.left, top, wanted.right, bottom})
      std::fill_n(first, static_cast<size_t>(bottom - top) * ratio * static_cast<size_t>(width), 0u);
    if (!IsEmptyRect(rows))
      qt::ComposeWindow(w, rows, ratio, alpha,
                        first + static_cast<size_t>(rows.top - top) * ratio * width + (rows.left - wanted.left) * ratio,
                        static_cast<size_t>(width));
    sequence = PutPixels(window, depth,
                         QRect(box.left() * ratio, (top - origin.y()) * ratio, width, (bottom - top) * ratio), first,
                         width);
  }
  if (sent_.size() == kSentKept) sent_.erase(sent_.begin());
  sent_.push_back({QRect(box.topLeft() * ratio, box.size() * ratio), sequence});
}

bool PixelUpload::SentSince(const QRect& box, uint16_t sequence) const {
  for (const Sent& sent : sent_)
    if (static_cast<int16_t>(sent.sequence - sequence) > 0 && sent.box.contains(box)) return true;
  return false;
}

}  // namespace platform::x11
