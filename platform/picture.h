// A picture held by an image control: a 24-bit colour image at its own size.
#pragma once

#include <stdexcept>
#include <string_view>

#include "platform/raster.h"

namespace platform {

class Picture {
 public:
  Picture() = default;
  Picture(int width, int height, COLORREF fill);

  // Reads an image in the XPM text format (the string array that an .xpm
  // file declares): the "width height colours chars-per-pixel" line, the
  // colour table ("c #RRGGBB", "c None" read as white, or one of the names
  // black, white, red, green, blue) and the rows. Throws
  // std::invalid_argument when the data is not such an image (a bad header,
  // too few lines, a row of the wrong length, an unknown pixel key or
  // colour); it never reads past the strings it was given.
  static Picture FromXpm(const char* const* xpm, int lines);
  template <int N>
  static Picture FromXpm(const char* const (&xpm)[N]) { return FromXpm(xpm, N); }
  // The same from the text of an .xpm file (a C array of strings, declared
  // `static char *` or `static const char *`); comments are skipped.
  static Picture FromXpmText(std::string_view text);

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
