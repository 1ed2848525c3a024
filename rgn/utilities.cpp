// Desktop utilities: the profile beside the executable (or, for a copy
// installed where it cannot write, in the user's configuration folder),
// dragging a window by its body, pauses that let waiting events through, closing the other forms
// and the pointer's position in twips.
#include <string>

#include "platform/files.h"
#include "platform/numeric.h"
#include "platform/profile.h"
#include "platform/system.h"
#include "rgn/mod_RGN_Proc.h"

namespace mod_RGN_Proc {

using namespace platform;

namespace {

std::string ProfileName() { return AppExeName() + ".ini"; }

std::string UserProfilePath() {
  std::string folder = UserConfigFolder();
  return folder.empty() ? std::string() : folder + "/" + ProfileName();
}

// Where the profile is read: beside the executable, unless that folder
// cannot be written (an installed copy): then the user's own file when there
// is one, else one left beside the executable.
std::string ProfileReadPath() {
  std::string beside = ProfilePath();
  if (FolderWritable(AppPath())) return beside;
  std::string user = UserProfilePath();
  if (user.empty() || (!FileExists(user) && FileExists(beside))) return beside;
  return user;
}

// Where the profile is written: beside the executable, or in the user's
// configuration folder when the executable's folder cannot be written.
std::string ProfileWritePath() {
  std::string user = UserProfilePath();
  if (FolderWritable(AppPath()) || user.empty()) return ProfilePath();
  MakeFolders(UserConfigFolder());
  return user;
}

}  // namespace

std::string ProfilePath() {
  std::string path = AppPath();
  if (path.empty() || path.back() != PathSeparator()) path += PathSeparator();
  return path + ProfileName();
}

std::string ReadIni(std::string_view section, std::string_view key) {
  std::string path = ProfileReadPath();
  std::string buffer(512, ' ');
  GetPrivateProfileStringA(std::string(section).c_str(), std::string(key).c_str(), nullptr,
                           buffer.data(), 511, path);
  size_t nul = buffer.find('\0');
  std::string value = nul == std::string::npos ? std::string() : buffer.substr(0, nul);
  size_t first = value.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  size_t last = value.find_last_not_of(' ');
  return value.substr(first, last - first + 1);
}

void WriteIni(std::string_view section, std::string_view key, std::string_view value) {
  WritePrivateProfileStringA(std::string(section).c_str(), std::string(key).c_str(),
                             std::string(value).c_str(), ProfileWritePath());
}

void DragRGNWindow(Form& form) { DragWindow(form.hwnd()); }

void WaitMs(double ms) {
  DoEvents();
  int32_t pause = Round(ms);
  Sleep(pause > 0 ? static_cast<uint32_t>(pause) : 0);  // a negative pause is none
}

void UnloadOtherForms(std::string_view name) {
  for (Form* form : Forms())
    if (form->Name() != name) form->Unload();
}

int32_t GetCursorTwipX() {
  POINT p{0, 0};
  GetCursorPos(&p);
  return Round(static_cast<double>(p.x) * static_cast<double>(TwipsPerPixelX()));
}

int32_t GetCursorTwipY() {
  POINT p{0, 0};
  GetCursorPos(&p);
  return Round(static_cast<double>(p.y) * static_cast<double>(TwipsPerPixelY()));
}

}  // namespace mod_RGN_Proc
