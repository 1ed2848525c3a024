/*
 * Turns the bytes of a profile into a UTF-8 text and back. Decode picks the encoding from the
 * first two bytes and keeps it in the Decoded record, together with a last byte that has no
 * partner; Encode reads both from that record to rebuild the file. Bytes without a UTF-16 mark
 * pass through both unchanged.
 */
#include "platform/profile_utf16.h"

#include <cstdint>

namespace platform::profile {

namespace {

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

bool IsHighSurrogate(uint32_t u) { return u >= 0xD800 && u < 0xDC00; }
bool IsLowSurrogate(uint32_t u) { return u >= 0xDC00 && u < 0xE000; }

}  // namespace

Decoded Decode(std::string bytes) {
  Decoded decoded;
  if (bytes.starts_with("\xFF\xFE")) {
    decoded.encoding = Encoding::utf16le;
  } else if (bytes.starts_with("\xFE\xFF")) {
    decoded.encoding = Encoding::utf16be;
  } else {
    decoded.text = std::move(bytes);
    return decoded;
  }
  const bool little = decoded.encoding == Encoding::utf16le;
  auto unit = [&](size_t i) {
    auto lo = static_cast<unsigned char>(bytes[i + (little ? 0 : 1)]);
    auto hi = static_cast<unsigned char>(bytes[i + (little ? 1 : 0)]);
    return uint32_t(lo) | uint32_t(hi) << 8;
  };
  size_t whole = bytes.size() & ~size_t(1);
  decoded.text.reserve(whole / 2 * 3);
  // Starts at 0, so the mark is decoded too, as U+FEFF, and Encode writes it back with no case of
  // its own.
  for (size_t i = 0; i < whole; i += 2) {
    uint32_t u = unit(i);
    if (IsHighSurrogate(u) && i + 2 < whole && IsLowSurrogate(unit(i + 2))) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      AppendUtf8(decoded.text, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 2) - 0xDC00));
      i += 2;
    } else {
      AppendUtf8(decoded.text, u);
    }
  }
  decoded.odd_byte = bytes.substr(whole);
  return decoded;
}

// On false, `out` holds only the units put before the bad sequence, so it is no file to write.
bool Encode(const Decoded& file, std::string_view text, std::string& out) {
  if (file.encoding == Encoding::bytes) {
    out.assign(text);
    return true;
  }
  const bool little = file.encoding == Encoding::utf16le;
  auto put = [&](uint32_t u) {
    char lo = char(u & 0xFF), hi = char(u >> 8);
    out += little ? lo : hi;
    out += little ? hi : lo;
  };
  out.clear();
  out.reserve(text.size() * 2 + 1);
  for (size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    // 0 marks a byte that cannot lead: a continuation byte, C0 or C1 (overlong forms only), or F5
    // and up.
    size_t length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = c << 6 | (next & 0x3F);
    }
    const uint32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Surrogate numbers pass, since Decode writes a lone surrogate as three bytes; refusing them
    // would make such a file unwritable.
    if (c < lowest[length] || c > 0x10FFFF) return false;  // overlong or beyond Unicode
    if (c >= 0x10000) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
    i += length;
  }
  out += file.odd_byte;
  return true;
}

}  // namespace platform::profile
