// Texts and fonts: the program's UTF-8 texts reach the system as UTF-16, so
// that the Japanese captions show on any code page; text is drawn by GDI on
// the window's memory DC. Where the face asked for is missing, the system
// stands in for it with a font of the same character set, which may have no
// Latin letters at all (Wine's Japanese stand-in has none): the characters
// that font lacks are drawn in the system's message font instead.
#include "platform/win32/backend.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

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

  LOGFONTW description{};
  // Points to pixels of 96 dots per inch, as the forms' twips are, as a
  // character height (the cell less its leading).
  description.lfHeight = -static_cast<LONG>(std::lround(font.size * static_cast<float>(kDotsPerInch) / 72.0f));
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

namespace {

// The face of the system's message font: one that has the Latin letters and
// digits, and that the system links to fonts for other scripts.
std::string MessageFontFace() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    return "MS Shell Dlg 2";
  return Utf8(metrics.lfMessageFont.lfFaceName);
}

::HFONT FallbackFontFor(const Font& font) {
  static const std::string face = MessageFontFace();
  Font fallback = font;
  fallback.name = face;
  fallback.charset = DEFAULT_CHARSET;
  return FontFor(fallback);
}

// Which characters of the text the font selected into the DC has no glyph
// for.
std::vector<bool> Missing(::HDC dc, std::wstring_view text) {
  std::vector<WORD> glyphs(text.size());
  ::GetGlyphIndicesW(dc, text.data(), static_cast<int>(text.size()), glyphs.data(),
                     GGI_MARK_NONEXISTING_GLYPHS);
  std::vector<bool> missing(text.size());
  for (size_t i = 0; i < text.size(); ++i) missing[i] = glyphs[i] == 0xFFFF;
  return missing;
}

struct Run {
  std::wstring_view text;
  ::HFONT font;
};

// The text in runs, each in the font asked for where it has the glyphs and
// in the fallback where it has not.
std::vector<Run> Runs(::HDC dc, const Font& font, std::wstring_view text) {
  ::HFONT asked = FontFor(font);
  ::HGDIOBJ previous = ::SelectObject(dc, asked);
  std::vector<bool> missing = Missing(dc, text);
  ::SelectObject(dc, previous);
  std::vector<Run> runs;
  for (size_t start = 0, end; start < text.size(); start = end) {
    for (end = start + 1; end < text.size() && missing[end] == missing[start];) ++end;
    runs.push_back({text.substr(start, end - start), missing[start] ? FallbackFontFor(font) : asked});
  }
  return runs;
}

}  // namespace

::HFONT FontForText(::HDC dc, const Font& font, std::wstring_view text) {
  ::HFONT asked = FontFor(font), fallback = FallbackFontFor(font);
  auto lacking = [&](::HFONT candidate) {
    ::HGDIOBJ previous = ::SelectObject(dc, candidate);
    std::vector<bool> missing = Missing(dc, text);
    ::SelectObject(dc, previous);
    return std::count(missing.begin(), missing.end(), true);
  };
  long lacked = lacking(asked);
  return lacked > 0 && lacking(fallback) < lacked ? fallback : asked;
}

int Backend::TextWidthPixels(const Font& font, std::string_view text) {
  std::wstring wide = Wide(text);
  ::HDC dc = ScreenDC();
  int width = 0;
  for (const Run& run : Runs(dc, font, wide)) {
    ::HGDIOBJ previous = ::SelectObject(dc, run.font);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, run.text.data(), static_cast<int>(run.text.size()), &size);
    ::SelectObject(dc, previous);
    width += size.cx;
  }
  return width;
}

Rect Backend::DrawText(Window& w, const Font& font, std::string_view text, int x, int y,
                       uint32_t pixel) {
  Native* native = NativeOf(w);
  if (!native || !native->bits || text.empty()) return {};
  ::HDC dc = native->surface;
  std::wstring wide = Wide(text);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextAlign(dc, TA_LEFT | TA_BASELINE | TA_NOUPDATECP);
  ::SetTextColor(dc, ToColorRef(pixel));
  // The runs share the baseline of the font asked for, whose cell's top is y.
  TEXTMETRICW asked{};
  ::HGDIOBJ previous = ::SelectObject(dc, FontFor(font));
  ::GetTextMetricsW(dc, &asked);
  int baseline = y + asked.tmAscent;
  Rect drawn{x, y, x, y + asked.tmHeight};
  int pen = x;
  for (const Run& run : Runs(dc, font, wide)) {
    ::SelectObject(dc, run.font);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, run.text.data(), static_cast<int>(run.text.size()), &size);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::TextOutW(dc, pen, baseline, run.text.data(), static_cast<int>(run.text.size()));
    // Glyphs may reach past their advance on either side (bold or italic
    // faces, negative side bearings). The copy back takes a margin, which
    // costs nothing where nothing was drawn.
    int margin = metrics.tmOverhang + metrics.tmMaxCharWidth / 2;
    drawn.left = std::min<int32_t>(drawn.left, pen - margin);
    drawn.right = std::max<int32_t>(drawn.right, pen + size.cx + margin);
    drawn.top = std::min<int32_t>(drawn.top, baseline - metrics.tmAscent);
    drawn.bottom = std::max<int32_t>(drawn.bottom, baseline + metrics.tmDescent);
    pen += size.cx;
  }
  ::SelectObject(dc, previous);
  Rect box = CutRect(drawn, w.image.Whole());
  CopySurfaceToImage(w, box);
  return box;
}

}  // namespace platform::win32
