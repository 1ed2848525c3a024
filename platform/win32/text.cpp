// Texts and fonts: the program's UTF-8 texts reach the system as UTF-16, so
// that the Japanese captions show on any code page; text is drawn by GDI on
// the window's memory DC.
#include "platform/win32/backend.h"

#include <cmath>
#include <tuple>

namespace platform::win32 {

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                     nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        length);
  return wide;
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                     nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(),
                        length, nullptr, nullptr);
  return utf8;
}

::HFONT FontFor(const Font& font) {
  using Key = std::tuple<std::string, float, bool, int>;
  static std::map<Key, ::HFONT> fonts;
  Key key{font.name, font.size, font.bold, font.charset};
  auto found = fonts.find(key);
  if (found != fonts.end()) return found->second;

  ::HDC screen = ::GetDC(nullptr);
  int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  LOGFONTW description{};
  // Points to pixels, as a character height (the cell less its leading).
  description.lfHeight = -static_cast<LONG>(std::lround(font.size * static_cast<float>(dpi) / 72.0f));
  description.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
  description.lfCharSet = static_cast<BYTE>(font.charset);
  description.lfQuality = DEFAULT_QUALITY;
  std::wstring face = Wide(font.name);
  face.resize(std::min<size_t>(face.size(), LF_FACESIZE - 1));
  std::copy(face.begin(), face.end(), description.lfFaceName);
  ::HFONT made = ::CreateFontIndirectW(&description);
  if (!made) made = static_cast<::HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  fonts.emplace(key, made);
  return made;
}

int Backend::TextWidthPixels(const Font& font, std::string_view text) {
  std::wstring wide = Wide(text);
  ::HGDIOBJ previous = ::SelectObject(ScreenDC(), FontFor(font));
  SIZE size{};
  ::GetTextExtentPoint32W(ScreenDC(), wide.c_str(), static_cast<int>(wide.size()), &size);
  ::SelectObject(ScreenDC(), previous);
  return size.cx;
}

Rect Backend::DrawText(Window& w, const Font& font, std::string_view text, int x, int y,
                       uint32_t pixel) {
  Native* native = NativeOf(w);
  if (!native || !native->bits || text.empty()) return {};
  ::HDC dc = native->surface;
  std::wstring wide = Wide(text);
  ::HGDIOBJ previous = ::SelectObject(dc, FontFor(font));
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  ::SetTextColor(dc, ToColorRef(pixel));
  SIZE size{};
  ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  ::TextOutW(dc, x, y, wide.c_str(), static_cast<int>(wide.size()));
  ::SelectObject(dc, previous);
  // Glyphs may reach past their advance on either side (bold or italic
  // faces, negative side bearings). The copy back takes a margin, which costs
  // nothing where nothing was drawn.
  int margin = metrics.tmOverhang + metrics.tmMaxCharWidth / 2;
  Rect box = CutToImage(w, {x - margin, y, x + size.cx + margin, y + size.cy});
  CopySurfaceToImage(w, box);
  return box;
}

}  // namespace platform::win32
