// Drawing the whole simulated desktop, and saving it as a PNG.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/numeric.h"
#include "platform/sim/font.h"
#include "platform/sim/screen.h"

namespace platform::sim {

namespace {

// The drawing helpers below paint straight over what is already on the screen, so the order of
// their calls decides what ends up on top.
constexpr uint32_t kBlack = ToPixel(RGB(0, 0, 0));
constexpr uint32_t kWhite = ToPixel(RGB(255, 255, 255));
constexpr uint32_t kFrameFace = ToPixel(RGB(212, 208, 200));
constexpr uint32_t kFrameShadow = ToPixel(RGB(64, 64, 64));
constexpr uint32_t kCaptionBar = ToPixel(RGB(10, 36, 106));
constexpr uint32_t kButtonFace = ToPixel(RGB(225, 225, 225));

// A one-pixel border just inside `r`.
void Border(Raster& screen, const Rect& r, uint32_t pixel, const Region* clip = nullptr) {
  // Right and bottom are exclusive, so the last row is bottom - 1 and the last column right - 1.
  screen.FillRect({r.left, r.top, r.right, r.top + 1}, pixel, clip);
  screen.FillRect({r.left, r.bottom - 1, r.right, r.bottom}, pixel, clip);
  screen.FillRect({r.left, r.top, r.left + 1, r.bottom}, pixel, clip);
  screen.FillRect({r.right - 1, r.top, r.right, r.bottom}, pixel, clip);
}

Rect Inset(const Rect& r, int by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }

void DrawFrame(Raster& screen, const Window& w) {
  Rect outer = OuterRect(w);
  screen.FillRect(outer, kFrameFace);
  Border(screen, outer, kFrameShadow);
  Rect bar = CaptionBarRect(w);
  screen.FillRect(bar, kCaptionBar);
  bool close_box = w.form->Design().control_box;
  Rect close = CloseBoxRect(w);
  // The caption is cut 2 pixels short of the close box: with the box 16 wide and 2 in from the
  // bar's end, text stops at bar.right - 20.
  Region caption_clip(Rect{bar.left, bar.top, close_box ? close.left - 2 : bar.right, bar.bottom});
  // A 12-pixel line in the 18-pixel bar leaves 3 pixels above and below.
  DrawSimText(screen, Shown(w.caption), bar.left + 4, bar.top + 3, kWhite, &caption_clip);
  if (close_box) {
    screen.FillRect(close, kFrameFace);
    Border(screen, close, kFrameShadow);
    screen.Line(close.left + 4, close.top + 3, close.right - 4, close.bottom - 3, kBlack);
    screen.Line(close.right - 5, close.top + 3, close.left + 3, close.bottom - 3, kBlack);
  }
}

void DrawImage(Raster& screen, const Window& w, const Region& shape) {
  Rect client = ClientRect(w);
  // The image keeps its own size; the shape cuts off whatever falls outside the part that shows.
  screen.Copy(w.image, 0, 0, w.image.Width(), w.image.Height(), client.left, client.top, &shape);
}

void DrawLineControl(Raster& screen, const Window& w, const LineControl& line,
                     const Region& shape) {
  Rect client = ClientRect(w);
  Driver& driver = ActiveDriver();
  float tpx = driver.TwipsPerPixelX(), tpy = driver.TwipsPerPixelY();
  // Twips become pixels from the client corner: at 15 twips per pixel, an X1 of 300 lies 20 pixels
  // in.
  int x1 = client.left + IntDiv(line.X1(), tpx), y1 = client.top + IntDiv(line.Y1(), tpy);
  int x2 = client.left + IntDiv(line.X2(), tpx), y2 = client.top + IntDiv(line.Y2(), tpy);
  // -1 is the window-text colour, black here.
  uint32_t pixel = line.Color() < 0 ? kBlack : ToPixel(static_cast<COLORREF>(line.Color()));
  // A line at exactly 45 degrees counts as flat. With width 3, a flat line is drawn at y offsets
  // 0, 1 and 2; a width of 0 still draws one line.
  bool flat = std::abs(x2 - x1) >= std::abs(y2 - y1);
  // A wider pen adds parallel lines below (or right of) the first.
  for (int k = 0; k < std::max(line.WidthPixels(), 1); ++k) {
    int dx = flat ? 0 : k, dy = flat ? k : 0;
    screen.Line(x1 + dx, y1 + dy, x2 + dx, y2 + dy, pixel, &shape);
  }
}

void DrawButton(Raster& screen, const Window& w, const CommandButton& button,
                const Region& shape) {
  Rect r = ControlRect(w, button.Place());
  // Cut to the button as well as the shape, so that a long caption cannot spill onto its
  // neighbours.
  Region clip = Intersect(shape, Region(r));
  screen.FillRect(r, kButtonFace, &clip);
  Border(screen, r, kFrameShadow, &clip);
  if (button.IsDefault()) Border(screen, Inset(r, 1), kBlack, &clip);
  const std::string caption = Shown(button.Caption());
  // "OK" is 10 pixels wide, so in a 75-pixel button it starts 32 in. A caption wider than the
  // button starts left of it and loses both ends to the clip.
  int text_x = r.left + (r.right - r.left - SimTextWidth(caption)) / 2;
  int text_y = r.top + (r.bottom - r.top - kLineHeight) / 2;
  DrawSimText(screen, caption, text_x, text_y, kBlack, &clip);
}

// The designed controls of a form, back to front, within what shows of it.
void DrawDesignedControls(Raster& screen, const Window& w, const Region& shape) {
  // A control that matches none of these types, or an image without a picture, draws nothing.
  for (const Control* c : w.form->DesignedControls()) {
    if (auto* label = dynamic_cast<const Label*>(c)) {
      Rect r = ControlRect(w, label->Place());
      Region clip = Intersect(shape, Region(r));
      // No background is filled: the text goes straight over the form's image.
      DrawSimText(screen, Shown(label->Caption()), r.left, r.top, kBlack, &clip);
    } else if (auto* button = dynamic_cast<const CommandButton*>(c)) {
      DrawButton(screen, w, *button, shape);
    } else if (auto* line = dynamic_cast<const LineControl*>(c)) {
      DrawLineControl(screen, w, *line, shape);
    } else if (auto* image = dynamic_cast<const Image*>(c); image && image->GetPicture()) {
      // Drawn at the picture's own size, cut to the control.
      Rect r = ControlRect(w, image->Place());
      Region clip = Intersect(shape, Region(r));
      const Raster& picture = image->GetPicture()->Image();
      screen.Copy(picture, 0, 0, picture.Width(), picture.Height(), r.left, r.top, &clip);
    }
  }
}

}  // namespace

Raster RenderDesktop(int width, int height, bool ended) {
  Raster screen(width, height, kDesktopPixel);
  if (ended) return screen;
  for (const Window* w : shared::StackingOrder()) {
    if (!w->visible) continue;
    // The frame comes first because its face fills the whole outer rectangle, client area
    // included; drawn later it would wipe out the form.
    if (w->kind == Window::Kind::Dialog) DrawFrame(screen, *w);
    Region shape = ClientShape(*w);
    DrawImage(screen, *w, shape);
    DrawDesignedControls(screen, *w, shape);
    // Child windows come after the designed controls and cover them where they overlap.
    for (const Window* child : w->children)
      if (child->visible) DrawImage(screen, *child, ClientShape(*child));
  }
  return screen;
}

bool WritePng(const Raster& image, const std::string& path) {
  // Checked before the file is opened, since opening for writing would empty an existing one.
  if (image.Empty()) return false;
  // Created before setjmp, so that a jump back skips no destructor and the row is freed on return.
  std::vector<png_byte> row(static_cast<size_t>(image.Width()) * 3);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    // Either pointer may still be null here; libpng accepts that.
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  // libpng reports a failed write by jumping back here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, image.Width(), image.Height(), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      uint32_t pixel = image.At(x, y);
      // Red is in bits 16 to 23, green in 8 to 15, blue in 0 to 7: 0x3A6EA5 gives 58, 110, 165.
      // The casts drop the higher bits.
      row[3 * x] = static_cast<png_byte>(pixel >> 16);
      row[3 * x + 1] = static_cast<png_byte>(pixel >> 8);
      row[3 * x + 2] = static_cast<png_byte>(pixel);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes the last buffered bytes, so a full disk may show only here.
  return std::fclose(file) == 0;
}

}  // namespace platform::sim
