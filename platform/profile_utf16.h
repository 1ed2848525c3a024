// Profiles in UTF-16. A file that begins with a UTF-16 byte order mark is
// read as UTF-16 of that byte order and turned into a UTF-8 text, its mark
// into the UTF-8 mark, so that the rest of the store sees any profile as
// bytes. The turn is lossless: a surrogate without its partner becomes the
// three bytes that UTF-8 would give its number (as WTF-8 does), and an odd
// last byte is kept aside; turning the text back gives the same bytes. A
// write puts the file back into its own encoding, the new entry with it.
#pragma once

#include <string>
#include <string_view>

namespace platform::profile {

enum class Encoding { bytes, utf16le, utf16be };

struct Decoded {
  Encoding encoding = Encoding::bytes;
  std::string text;
  std::string odd_byte;  // UTF-16 only: a last byte without its partner
};

// The file's bytes as a text; any file without a UTF-16 mark as it is.
Decoded Decode(std::string bytes);

// `text` in the file's encoding; false when it holds bytes that are not
// UTF-8 (which only a new section, key or value can bring in).
bool Encode(const Decoded& file, std::string_view text, std::string& out);

}  // namespace platform::profile
