// Desktop utilities: the profile beside the executable (or, for an installed
// copy and where a record cannot be written there, in the user's
// configuration folder), dragging a window by its body, pauses that let
// waiting events through, closing the other forms and the pointer's position
// in twips.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/numeric.h"
#include "platform/profile.h"
#include "platform/system.h"
#include "rgn/mod_RGN_Proc.h"

namespace mod_RGN_Proc {

using namespace platform;

namespace {

std::string ProfileName() { return AppExeName() + ".ini"; }

// The profile in the user's configuration folder; empty when no such
// folder is known.
std::string UserProfile() {
  std::string folder = UserConfigFolder();
  return folder.empty() ? std::string() : folder + PathSeparator() + ProfileName();
}

// Where a write may put the profile, in the order it tries them. An
// installed copy (in a folder of installed programs) never writes beside
// itself, which the system or a package owns: only the user's configuration
// folder. Any other copy writes beside itself, and where it cannot, there.
std::vector<std::string> WritePlaces() {
  std::vector<std::string> places;
  const std::string beside = ProfilePath(), user = UserProfile();
  if (!IsProgramFolder(AppPath())) places.push_back(beside);
  if (!user.empty() && user != beside) places.push_back(user);
  return places;
}

// Every read looks at the write places and beside the executable, so a
// folder that could be written at one exit and not at the next (or the
// other way round) never hides the record that went elsewhere, and the
// record that an earlier version kept beside an installed copy still counts.
std::vector<std::string> ReadPlaces() {
  std::vector<std::string> places = WritePlaces();
  const std::string beside = ProfilePath();
  if (std::find(places.begin(), places.end(), beside) == places.end()) places.push_back(beside);
  return places;
}

// Makes the user's configuration folder when `place` is the profile there;
// false, with why, when it could not be made.
bool FolderReadyFor(const std::string& place, std::string& why) {
  return place != UserProfile() || MakeFolders(UserConfigFolder(), &why);
}

// The value at one place: the space-filled buffer of 512 characters, of
// which the reader is told 511, cut at its NUL and trimmed of spaces.
std::string ReadPlace(const std::string& path, std::string_view section, std::string_view key) {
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

// The turn the program holds at the moment, if any.
const IniLock* held_turn = nullptr;

}  // namespace

std::string ProfilePath() {
  std::string path = AppPath();
  if (path.empty() || path.back() != PathSeparator()) path += PathSeparator();
  return path + ProfileName();
}

IniLock LockIni() {
  std::vector<std::string> places = WritePlaces();
  // The turn at the user's file needs its folder.
  std::vector<std::string> unready(places.size());
  for (size_t i = 0; i < places.size(); ++i) FolderReadyFor(places[i], unready[i]);
  return IniLock(std::move(places), std::move(unready));
}

IniLock::IniLock(std::vector<std::string> places, std::vector<std::string> unready)
    : places_(std::move(places)), unready_(std::move(unready)), lock_(places_), outer_(held_turn) {
  held_turn = this;
}

IniLock::~IniLock() { held_turn = outer_; }

bool IniLock::Holds(const std::string& place, std::string& why) const {
  for (size_t i = 0; i < places_.size(); ++i) {
    if (places_[i] != place) continue;
    if (lock_.Holds(i)) return true;
    // A folder that could not be made is why no lock file could be made.
    why = unready_[i].empty() ? lock_.Why(i) : unready_[i];
    return false;
  }
  why = "The turn held is not at this file";
  return false;
}

std::string ReadIni(std::string_view section, std::string_view key) {
  std::string value;
  for (const std::string& place : ReadPlaces()) {
    std::string here = ReadPlace(place, section, key);
    if (!here.empty() && (value.empty() || Val(here) > Val(value))) value = std::move(here);
  }
  return value;
}

bool WriteIni(std::string_view section, std::string_view key, std::string_view value, std::string* why) {
  std::vector<std::string> places = WritePlaces();
  std::string causes;
  for (const std::string& place : places) {
    std::string cause;
    if ((held_turn == nullptr || held_turn->Holds(place, cause)) && FolderReadyFor(place, cause) &&
        WritePrivateProfileStringA(std::string(section).c_str(), std::string(key).c_str(),
                                   std::string(value).c_str(), place, &cause))
      return true;
    causes += (causes.empty() ? "" : "\n") + place + ": " + cause;
  }
  if (places.empty()) causes = "Neither XDG_CONFIG_HOME nor HOME names a folder for it";
  if (why) *why = causes;
  return false;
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
