// The text of a profile, without files: finding a section's key and its
// value, and the same text with one value replaced or added, every other
// byte kept. The profile store reads and writes files around these.
//
// The text is seen as lines, each ending at "\n" (a "\r" just before it
// belongs to the line end). A line whose first non-blank character is "["
// and that holds a "]" opens a section named by the text between them; ";"
// starts a comment; any other line holding "=" is an entry. A "[" line
// without its "]" is damaged: it opens nothing and the section goes on. Only
// the first of two sections or keys with the same name counts, and names
// match whatever the case of their letters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::profile {

// The text without the spaces and tabs at its ends.
std::string_view TrimBlanks(std::string_view text);

// The value of `key` in `section` as the reader returns it: blanks around
// it dropped, then one pair of matching quotes, as the Windows profile
// functions do; a NUL ends it, since the caller sees a C text. Nothing when
// the section or the key is missing.
std::optional<std::string_view> FindValue(std::string_view text, std::string_view section,
                                          std::string_view key);

// Whether the entry would read back as written: no line break anywhere, no
// "]" in the section, no "=" in the key, nor a key that reads as a comment
// or a section.
bool CanBeWritten(std::string_view section, std::string_view key, std::string_view value);

// The text with `key` in `section` holding `value`: the rest of the key's
// line replaced, or the entry added after the section's last entry, or the
// section added at the end. Every other byte stays as it was, so odd texts
// (binary bytes, NULs, a byte order mark, mixed line ends, no final line
// end) come out as they went in; new lines take the text's own line end.
std::string WithValue(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value);

// Copies `text` into `buffer` of `size` characters and ends it with a NUL;
// a longer text is cut to size - 1 bytes, or fewer so as not to end inside
// a UTF-8 character. Returns the bytes copied, NUL excluded.
uint32_t CopyOut(std::string_view text, char* buffer, uint32_t size);

}  // namespace platform::profile
