#include "platform/x11/form_widget.h"

#include <xcb/xcb.h>

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>

#include "platform/qt/convert.h"
#include "platform/qt/paint.h"
#include "platform/x11/connection.h"
#include "platform/x11/pixels.h"

namespace platform::x11 {

namespace {

// What of `area` (the window's own pixels) its outline shows.
QRegion OutlineIn(const Window& w, const QRect& area) {
  const Rect form = w.PixelRect();
  const QRect part = area & QRect(0, 0, form.right - form.left, form.bottom - form.top);
  if (w.outline == 0) return QRegion(part);
  const Region* outline = detail::RegionFromHandle(w.outline);
  if (!outline) return QRegion();
  std::vector<Rect> rects;
  const Rect cut{part.left(), part.top(), part.left() + part.width(), part.top() + part.height()};
  for (const Rect& r : outline->Bands()) {
    if (r.top >= cut.bottom) break;
    Rect in = CutRect(r, cut);
    if (!IsEmptyRect(in)) rects.push_back(in);
  }
  return qt::ToQRegion(rects);
}

}  // namespace

FormWidget::FormWidget(FormHost& host, HWND window, bool alpha)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool | Qt::X11BypassWindowManagerHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      host_(host),
      window_(window),
      alpha_(alpha),
      sends_pixels_(WindowsTakeWords()) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  // An alpha channel: what the outline does not show is transparent.
  if (alpha) setAttribute(Qt::WA_TranslucentBackground);
  // No backing store: the paint sends the pixels itself.
  if (sends_pixels_) {
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
  }
  // Moves without a button held reach the form too.
  setMouseTracking(true);
}

void FormWidget::SetOrigin(QPoint origin) {
  // The window's pixels now stand for other pixels of the form.
  if (origin != origin_) upload_.Reset(size() * Ratio());
  origin_ = origin;
}

void FormWidget::Resend() {
  upload_.Reset(size() * Ratio());
  update();
}

int FormWidget::Ratio() const { return std::max(1, qRound(devicePixelRatioF())); }

bool FormWidget::event(QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type != QEvent::UpdateRequest && type != QEvent::Paint) || painting_) return QWidget::event(event);
  // Qt paints the dirty part inside this (the paint of an update comes
  // inside the update). What was sent goes to the server together: the
  // new outline, if any, before the pixels inside it.
  painting_ = true;
  const bool reshaping = type == QEvent::UpdateRequest && window_ != 0 && host_.PaintBegins(window_);
  const bool handled = QWidget::event(event);
  painting_ = false;
  if (reshaping)
    host_.PaintEnded(window_);
  else
    FlushX();
  return handled;
}

bool FormWidget::Uploads(int ratio) {
  if (winId() != depth_of_) {
    depth_ = WindowDepth(*this);
    takes_words_ = TakesWords(depth_);
    depth_of_ = winId();
  }
  if (!takes_words_) return false;
  // A new size: what the server keeps of the old is not relied on.
  if (upload_.Size() != size() * ratio) upload_.Reset(size() * ratio);
  return true;
}

void FormWidget::Send(const QRegion& area) {
  Window* w = shared::WindowFromHandle(window_);
  if (!w || painting_) return;
  if (!sends_pixels_) return repaint(area);
  const int ratio = Ratio();
  if (!windowHandle() || !windowHandle()->isExposed() || !Uploads(ratio)) return;
  painting_ = true;
  {
    // The new outline, the pixels and what goes around them reach the
    // server in one write, which wakes it once.
    OneWrite write(Connection());
    const bool reshaping = host_.PaintBegins(window_);
    upload_.Send(*this, depth_, alpha_, *w, origin_, ratio, area);
    if (reshaping) host_.PaintEnded(window_);
  }
  painting_ = false;
}

void FormWidget::paintEvent(QPaintEvent* event) {
  Window* w = shared::WindowFromHandle(window_);
  if (!w) return;
  if (sends_pixels_) {
    const int ratio = Ratio();
    if (Uploads(ratio)) upload_.Send(*this, depth_, alpha_, *w, origin_, ratio, event->region());
    return;
  }
  QPainter painter(this);
  painter.translate(-origin_);
  const QRect area = event->rect().translated(origin_);
  // Transparent first: what left the outline since the last paint goes.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(area, Qt::transparent);
  const QRegion shows = OutlineIn(*w, area);
  if (shows.isEmpty()) return;
  painter.setClipRegion(shows);
  qt::PaintWindow(painter, *w, area);
}

bool FormWidget::nativeEvent(const QByteArray& type, void* message, qintptr* result) {
  if (type == "xcb_generic_event_t") {
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) == XCB_EXPOSE && sends_pixels_) {
      const auto* expose = static_cast<const xcb_expose_event_t*>(message);
      const QRect box(expose->x, expose->y, expose->width, expose->height);
      // Already painted over since: Qt need not hear of it. The first
      // exposure of a window always reaches Qt, which paints only exposed
      // windows.
      if (windowHandle() && windowHandle()->isExposed() && upload_.SentSince(box, expose->sequence)) {
        *result = 0;
        return true;
      }
      upload_.Forget(box);
    }
  }
  return QWidget::nativeEvent(type, message, result);
}

void FormWidget::mousePressEvent(QMouseEvent* event) {
  host_.MouseInput(window_, shared::MouseEvent::Down, *event, origin_);
}

void FormWidget::mouseReleaseEvent(QMouseEvent* event) {
  host_.MouseInput(window_, shared::MouseEvent::Up, *event, origin_);
}

void FormWidget::mouseMoveEvent(QMouseEvent* event) {
  host_.MouseInput(window_, shared::MouseEvent::Move, *event, origin_);
}

}  // namespace platform::x11
