// A picture held by an image control: a 24-bit colour image at its own size.
#pragma once

#include <stdexcept>

#include "platform/raster.h"

namespace platform {

class Picture {
 public:
  Picture() = default;
  Picture(int width, int height, COLORREF fill);

  // Reads an image in the XPM text format (the string array that an .xpm
  // file declares): the "width height colours chars-per-pixel" line, the
  // colour table ("c #RRGGBB" or "c None", read as white) and the rows.
  // Throws std::invalid_argument when the data is not such an image.
  static Picture FromXpm(const char* const* xpm, int lines);
  template <int N>
  static Picture FromXpm(const char* const (&xpm)[N]) { return FromXpm(xpm, N); }

  int Width() const { return image_.Width(); }
  int Height() const { return image_.Height(); }
  COLORREF PixelColor(int x, int y) const { return ToColorRef(image_.At(x, y)); }
  void SetPixelColor(int x, int y, COLORREF c) { image_.Set(x, y, ToPixel(c)); }

  // The picture mirrored left to right: pixel (x, y) is (Width - 1 - x, y).
  Picture Mirrored() const;

  const Raster& Image() const { return image_; }

 private:
  Raster image_;
};

}  // namespace platform
