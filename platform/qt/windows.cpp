#include "platform/qt/windows.h"

#include <xcb/xcb.h>

#include <QCloseEvent>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdlib>

#include "platform/numeric.h"
#include "platform/qt/convert.h"
#include "platform/qt/text.h"
#include "platform/qt/x11.h"
#include "platform/system.h"

namespace platform::qt {

namespace {

// The raster as it is, without a copy; it must outlive the painting.
QImage View(const Raster& raster) {
  return QImage(reinterpret_cast<const uchar*>(raster.Data()), raster.Width(), raster.Height(),
                raster.Width() * 4, QImage::Format_RGB32);
}

QRect SizeRect(const Window& w) {
  Rect r = w.PixelRect();
  return QRect(0, 0, r.right - r.left, r.bottom - r.top);
}

// What of a window shows, in its own pixels: its rectangle, cut to its outline.
QRegion ShapeOf(const Window& w) {
  QRegion shape(SizeRect(w));
  if (w.outline != 0) {
    const Region* outline = detail::RegionFromHandle(w.outline);
    shape &= outline ? ToQRegion(*outline) : QRegion();
  }
  return shape;
}

// Only `area` of it, and of that only the part the image keeps pixel by
// pixel is copied: the rest is one colour (raster.h).
void DrawImage(QPainter& painter, const Window& w, const QRect& area) {
  const Raster& image = w.image;
  const QRect part = area & QRect(0, 0, image.Width(), image.Height());
  if (part.isEmpty()) return;
  const Rect kept = image.Stored();
  const QRect stored = kept.right > kept.left ? ToQRect(kept) & part : QRect();
  for (const QRect& plain : QRegion(part).subtracted(stored))
    painter.fillRect(plain, QColor::fromRgb(image.Background()));
  if (stored.isEmpty()) return;
  const int width = kept.right - kept.left;
  const QImage pixels(reinterpret_cast<const uchar*>(image.StoredData()), width, kept.bottom - kept.top,
                      width * 4, QImage::Format_RGB32);
  painter.drawImage(stored.topLeft(), pixels, stored.translated(-kept.left, -kept.top));
}

// A designed control's place (twips in the client area) in pixels.
QRect ControlRect(const Geometry& place) {
  float tpx = TwipsPerPixelX(), tpy = TwipsPerPixelY();
  return QRect(IntDiv(place.left, tpx), IntDiv(place.top, tpy), IntDiv(place.width, tpx),
               IntDiv(place.height, tpy));
}

void DrawLineControl(QPainter& painter, const LineControl& line, const QColor& window_text) {
  float tpx = TwipsPerPixelX(), tpy = TwipsPerPixelY();
  QPoint from(IntDiv(line.X1(), tpx), IntDiv(line.Y1(), tpy));
  QPoint to(IntDiv(line.X2(), tpx), IntDiv(line.Y2(), tpy));
  QColor colour = line.Color() < 0 ? window_text
                                   : QColor::fromRgb(ToPixel(static_cast<COLORREF>(line.Color())));
  painter.setPen(QPen(colour, 1));
  // A wider pen adds parallel lines below (or right of) the first.
  bool flat = std::abs(to.x() - from.x()) >= std::abs(to.y() - from.y());
  for (int k = 0; k < std::max(line.WidthPixels(), 1); ++k) {
    QPoint step = flat ? QPoint(0, k) : QPoint(k, 0);
    painter.drawLine(from + step, to + step);
  }
}

// A dialog's lines and pictures, back to front; its labels and buttons are
// widgets of their own.
void DrawDesignedControls(QPainter& painter, const Window& w, const QColor& window_text) {
  for (const Control* c : w.form->DesignedControls()) {
    if (auto* line = dynamic_cast<const LineControl*>(c)) {
      DrawLineControl(painter, *line, window_text);
    } else if (auto* image = dynamic_cast<const Image*>(c); image && image->GetPicture()) {
      QRect place = ControlRect(image->Place());
      painter.save();
      painter.setClipRect(place, Qt::IntersectClip);
      painter.drawImage(place.topLeft(), View(image->GetPicture()->Image()));
      painter.restore();
    }
  }
}

// The shown picture boxes of `container`, each cut to its outline and to
// `shape`, what shows of the container (its own pixels).
void DrawChildren(QPainter& painter, const Window& container, const QRegion& shape) {
  for (const Window* child : container.children) {
    if (!child->visible) continue;
    QRect place = ToQRect(child->PixelRect());
    QRegion clip = shape.intersected(place);
    if (clip.isEmpty()) continue;
    clip &= ShapeOf(*child).translated(place.topLeft());
    if (clip.isEmpty()) continue;
    painter.save();
    painter.setClipRegion(clip, Qt::IntersectClip);
    painter.translate(place.topLeft());
    DrawImage(painter, *child, clip.boundingRect().translated(-place.topLeft()));
    DrawChildren(painter, *child, clip.translated(-place.topLeft()));
    painter.restore();
  }
}

// What of `area` (the window's own pixels) its outline shows.
QRegion OutlineIn(const Window& w, const QRect& area) {
  const QRect part = area & SizeRect(w);
  if (w.outline == 0) return QRegion(part);
  const Region* outline = detail::RegionFromHandle(w.outline);
  if (!outline) return QRegion();
  std::vector<Rect> rects;
  const Rect cut{part.left(), part.top(), part.left() + part.width(), part.top() + part.height()};
  for (const Rect& r : outline->Rects()) {
    if (r.top >= cut.bottom) break;
    Rect in = CutRect(r, cut);
    if (!IsEmptyRect(in)) rects.push_back(in);
  }
  return ToQRegion(rects);
}

bool AnyChildShows(const Window& w) {
  QRect size = SizeRect(w);
  for (const Window* child : w.children)
    if (child->visible && size.intersects(ToQRect(child->PixelRect()))) return true;
  return false;
}

}  // namespace

void PaintWindow(QPainter& painter, const Window& w, const QRect& area) {
  DrawImage(painter, w, area);
  if (w.kind == Window::Kind::Dialog)
    DrawDesignedControls(painter, w, QPalette().color(QPalette::WindowText));
  // The shape of a window with many rectangles is only built when a picture
  // box may show over it.
  if (AnyChildShows(w)) DrawChildren(painter, w, ShapeOf(w));
}

// ------------------------------------------------------------- FormWidget

FormWidget::FormWidget(WidgetHost& backend, HWND window, bool alpha)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool | Qt::X11BypassWindowManagerHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      backend_(backend),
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
  if (origin != origin_) shown_.Reset(size() * Ratio());
  origin_ = origin;
}

void FormWidget::Resend() {
  shown_.Reset(size() * Ratio());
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
  const bool reshaping = type == QEvent::UpdateRequest && window_ != 0 && backend_.PaintBegins(window_);
  const bool handled = QWidget::event(event);
  painting_ = false;
  if (reshaping)
    backend_.PaintEnded(window_);
  else
    FlushX();
  return handled;
}

void FormWidget::paintEvent(QPaintEvent* event) {
  Window* w = shared::WindowFromHandle(window_);
  if (!w) return;
  if (sends_pixels_) {
    if (winId() != depth_of_) {
      depth_ = WindowDepth(*this);
      depth_of_ = winId();
    }
    if (!TakesWords(depth_)) return;
    // A new size: what the server keeps of the old is not relied on.
    if (shown_.Size() != size() * Ratio()) shown_.Reset(size() * Ratio());
    for (const QRect& area : event->region()) shown_.Refresh(*this, depth_, *w, origin_, Ratio(), area);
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
  PaintWindow(painter, *w, area);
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
      if (windowHandle() && windowHandle()->isExposed() && shown_.SentSince(box, expose->sequence)) {
        *result = 0;
        return true;
      }
      shown_.Forget(box);
    }
  }
  return QWidget::nativeEvent(type, message, result);
}

void FormWidget::mousePressEvent(QMouseEvent* event) {
  backend_.MouseInput(window_, shared::MouseEvent::Down, *event, origin_);
}

void FormWidget::mouseReleaseEvent(QMouseEvent* event) {
  backend_.MouseInput(window_, shared::MouseEvent::Up, *event, origin_);
}

void FormWidget::mouseMoveEvent(QMouseEvent* event) {
  backend_.MouseInput(window_, shared::MouseEvent::Move, *event, origin_);
}

// ----------------------------------------------------------- DialogWidget

DialogWidget::DialogWidget(WidgetHost& backend, HWND window, Form& form)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           (form.Design().control_box ? Qt::WindowCloseButtonHint
                                                      : Qt::WindowFlags())),
      backend_(backend),
      window_(window),
      form_(form) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  wm_gone_.setInterval(100);
  connect(&wm_gone_, &QTimer::timeout, this, [this] { KeepFocusWithoutWindowManager(); });
  setFont(SceneFont(form.Design().font));
  if (const Picture* icon = form.Design().icon)
    setWindowIcon(QIcon(QPixmap::fromImage(View(icon->Image()).copy())));

  for (Control* c : form.DesignedControls()) {
    if (auto* label = dynamic_cast<Label*>(c)) {
      auto* text = new QLabel(QString::fromStdString(label->Caption()), this);
      text->setGeometry(ControlRect(label->Place()));
      text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      if (const Font* own = label->OwnFont()) text->setFont(SceneFont(*own));
    } else if (auto* button = dynamic_cast<CommandButton*>(c)) {
      auto* push = new QPushButton(QString::fromStdString(button->Caption()), this);
      push->setGeometry(ControlRect(button->Place()));
      push->setDefault(button->IsDefault());
      push->setAutoDefault(false);
      // The button may be pressed once more after its form went (a click
      // already queued): then nothing runs.
      HWND owner = window;
      connect(push, &QPushButton::clicked, this, [this, owner, button] {
        backend_.ProgramEntered();
        if (shared::WindowFromHandle(owner)) button->Click();
      });
    }
  }
}

void DialogWidget::FocusFirstButton() {
  if (auto* button = findChild<QPushButton*>()) button->setFocus(Qt::ActiveWindowFocusReason);
}

void DialogWidget::paintEvent(QPaintEvent* event) {
  Window* w = shared::WindowFromHandle(window_);
  if (!w) return;
  QPainter painter(this);
  PaintWindow(painter, *w, event->rect());
}

void DialogWidget::mousePressEvent(QMouseEvent* event) {
  backend_.MouseInput(window_, shared::MouseEvent::Down, *event, QPoint());
}

void DialogWidget::mouseReleaseEvent(QMouseEvent* event) {
  backend_.MouseInput(window_, shared::MouseEvent::Up, *event, QPoint());
}

void DialogWidget::mouseMoveEvent(QMouseEvent* event) {
  backend_.MouseInput(window_, shared::MouseEvent::Move, *event, QPoint());
}

void DialogWidget::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    for (Control* c : form_.DesignedControls())
      if (auto* button = dynamic_cast<CommandButton*>(c); button && button->IsCancel()) {
        backend_.ProgramEntered();
        if (shared::WindowFromHandle(window_)) button->Click();
        return;
      }
    return;
  }
  QDialog::keyPressEvent(event);  // Enter presses the default button
}

void DialogWidget::closeEvent(QCloseEvent* event) {
  // The close box unloads the form; the backend takes the widget down then.
  event->ignore();
  backend_.ProgramEntered();
  if (window_ != 0) shared::CloseRequested(window_, vbFormControlMenu);
}

void DialogWidget::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isMinimized())
    QTimer::singleShot(0, this, [this] {
      if (window_ == 0 || !isMinimized()) return;
      setWindowState(windowState() & ~Qt::WindowMinimized);
      show();
      raise();
      activateWindow();
    });
}

void DialogWidget::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  if (window_ != 0 && isVisible()) backend_.DialogMoved(window_, geometry().topLeft());
}

// A window manager that frames the dialog reparents it and then sends it a
// configure notification, often with the client area where it was: no move
// for Qt to report, but the frame is there. The backend looks once Qt has
// read the notification.
bool DialogWidget::nativeEvent(const QByteArray& type, void* message, qintptr* result) {
  if (type == "xcb_generic_event_t") {
    uint8_t kind = static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f;
    // A window the window manager gives back to the root window is unmapped
    // and mapped again there. It lets go of its windows before it goes: it
    // may still own the screen, and set the focus, after this.
    if (kind == XCB_MAP_NOTIFY && AtRoot(*this)) {
      looks_left_ = 30;
      KeepFocusWithoutWindowManager();
    }
    if (kind == XCB_REPARENT_NOTIFY || kind == XCB_CONFIGURE_NOTIFY)
      QTimer::singleShot(0, this, [this] {
        if (window_ != 0 && isVisible()) backend_.DialogMoved(window_, geometry().topLeft());
      });
  }
  return QDialog::nativeEvent(type, message, result);
}

void DialogWidget::KeepFocusWithoutWindowManager() {
  if (window_ == 0 || !isVisible() || looks_left_-- <= 0) return wm_gone_.stop();
  if (WindowManagerRuns()) {
    if (!wm_gone_.isActive()) wm_gone_.start();
    return;
  }
  TakeFocus(*this);
  wm_gone_.stop();
}

}  // namespace platform::qt
