#include "platform/qt/text.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <cmath>

#include "platform/qt/convert.h"

namespace platform::qt {

namespace {

// The fonts the game was designed with, and the free fonts that Debian
// installs to stand in for them.
struct Substitute {
  const char* designed;
  const char* installed;
};
constexpr Substitute kSubstitutes[] = {
    {"ＭＳ Ｐゴシック", "IPAPGothic"},
    {"ＭＳ Ｐ明朝", "IPAPMincho"},
    {"Times New Roman", "Liberation Serif"},
};

QString Family(const std::string& name) {
  QString family = QString::fromStdString(name);
  if (QFontDatabase::hasFamily(family)) return family;
  for (const Substitute& s : kSubstitutes)
    if (name == s.designed && QFontDatabase::hasFamily(QString::fromUtf8(s.installed)))
      return QString::fromUtf8(s.installed);
  return family;  // Qt's own fallback
}

// Images carry the screen's logical DPI, so that a point size on an image
// comes out as many pixels as it does on the screen.
void SetScreenDpi(QImage& image) {
  QScreen* screen = QGuiApplication::primaryScreen();
  double dpi_x = screen ? screen->logicalDotsPerInchX() : 96;
  double dpi_y = screen ? screen->logicalDotsPerInchY() : 96;
  image.setDotsPerMeterX(static_cast<int>(std::lround(dpi_x / 0.0254)));
  image.setDotsPerMeterY(static_cast<int>(std::lround(dpi_y / 0.0254)));
}

// A device of the screen's DPI to measure on; the DPI is read afresh, like
// the twips per pixel.
QImage MeasuringDevice() {
  QImage image(1, 1, QImage::Format_RGB32);
  SetScreenDpi(image);
  return image;
}

}  // namespace

QFont ToQFont(const Font& font) {
  QFont result(Family(font.name));
  result.setPointSizeF(font.size > 0 ? font.size : 9.0);
  result.setBold(font.bold);
  return result;
}

int TextWidthPixels(const Font& font, std::string_view text) {
  QImage device = MeasuringDevice();
  QFontMetrics metrics(ToQFont(font), &device);
  return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

Rect DrawText(Window& w, const Font& font, std::string_view text, int x, int y, uint32_t pixel) {
  if (w.image.Empty() || text.empty() || (w.clipped && w.clip.Empty())) return {};
  QImage image(reinterpret_cast<uchar*>(w.image.Data()), w.image.Width(), w.image.Height(),
               w.image.Width() * 4, QImage::Format_RGB32);
  SetScreenDpi(image);
  QString line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  QFont qfont = ToQFont(font);
  QFontMetrics metrics(qfont, &image);
  QPoint baseline(x, y + metrics.ascent());

  QPainter painter(&image);
  if (w.clipped) painter.setClipRegion(ToQRegion(w.clip));
  painter.setFont(qfont);
  painter.setPen(QColor::fromRgb(pixel));
  painter.drawText(baseline, line);
  painter.end();

  // The line's box, and whatever of the glyphs reaches beyond it.
  QRect box = QRect(x, y, metrics.horizontalAdvance(line), metrics.height()) |
              metrics.boundingRect(line).translated(baseline);
  box &= QRect(0, 0, w.image.Width(), w.image.Height());
  if (box.isEmpty()) return {};
  return {box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
}

}  // namespace platform::qt
