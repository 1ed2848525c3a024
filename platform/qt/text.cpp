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

// The program's pixels are those of a screen of 96 dots per inch.
constexpr double kSceneDpi = 96;

// Images carry the program's DPI, so that a point size on an image comes
// out as many pixels as the forms' twips expect.
void SetSceneDpi(QImage& image) {
  const int per_meter = static_cast<int>(std::lround(kSceneDpi / 0.0254));
  image.setDotsPerMeterX(per_meter);
  image.setDotsPerMeterY(per_meter);
}

QImage MeasuringDevice() {
  QImage image(1, 1, QImage::Format_RGB32);
  SetSceneDpi(image);
  return image;
}

}  // namespace

QFont ToQFont(const Font& font) {
  QFont result(Family(font.name));
  result.setPointSizeF(font.size > 0 ? font.size : 9.0);
  result.setBold(font.bold);
  return result;
}

QFont SceneFont(const Font& font) {
  QFont result = ToQFont(font);
  QScreen* screen = QGuiApplication::primaryScreen();
  double dpi = screen ? screen->logicalDotsPerInchY() : kSceneDpi;
  if (dpi > 0) result.setPointSizeF(result.pointSizeF() * kSceneDpi / dpi);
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
  SetSceneDpi(image);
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
