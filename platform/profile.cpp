// The two profile calls on a standard INI file: the file read (links
// followed, UTF-16 turned into UTF-8), the text searched or changed, and the
// file replaced as a whole. Each job has a file of its own: profile_text
// (the INI text), profile_utf16, profile_file (links, reading, the atomic
// replace) and profile_lock (the turns).
#include "platform/profile.h"

#include "platform/profile_file.h"
#include "platform/profile_text.h"
#include "platform/profile_utf16.h"

namespace platform {

using namespace profile;

uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* default_value,
                                  char* buffer, uint32_t size, const std::string& path) {
  std::string_view fallback = default_value ? default_value : "";
  // The Windows call lists names when section or key is null; no caller here
  // asks for that, so a null name simply finds nothing.
  if (section == nullptr || key == nullptr) return CopyOut(fallback, buffer, size);
  std::string why;
  std::optional<std::string> target = ResolveLinks(path, why);
  if (!target) return CopyOut(fallback, buffer, size);
  FileContents file = ReadFile(*target);
  if (file.state != FileState::read) return CopyOut(fallback, buffer, size);
  Decoded decoded = Decode(std::move(file.bytes));
  std::optional<std::string_view> value = FindValue(decoded.text, TrimBlanks(section), TrimBlanks(key));
  return CopyOut(value.value_or(fallback), buffer, size);
}

bool WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const std::string& path, std::string* why) {
  std::string cause;
  auto refuse = [&](std::string text) {
    if (why) *why = std::move(text);
    return false;
  };
  if (section == nullptr || key == nullptr || value == nullptr || path.empty())
    return refuse("Nothing to write");
  std::string_view section_name = TrimBlanks(section);
  std::string_view key_name = TrimBlanks(key);
  if (!CanBeWritten(section_name, key_name, value))
    return refuse("The name or the value cannot be written to a profile");

  std::optional<std::string> target = ResolveLinks(path, cause);
  if (!target) return refuse(cause);
  FileContents old = ReadFile(*target);
  if (old.state == FileState::unusable) return refuse(old.why);
  if (old.state == FileState::read && !Writable(*target, old, cause)) return refuse(cause);
  Decoded decoded = Decode(std::move(old.bytes));
  std::string updated;
  if (!Encode(decoded, WithValue(decoded.text, section_name, key_name, value), updated))
    return refuse("The text cannot be written in the file's encoding");
  // Growing past the limit would leave a file that no read accepts.
  if (updated.size() > size_t(kMaxFileSize)) return refuse("The file would grow larger than 16 MiB");
  if (!ReplaceFile(*target, updated, old, cause)) return refuse(cause);
  return true;
}

}  // namespace platform
