// The shaped-window library's implementation: regions from the catalogue,
// window shaping, screen units, the composite canvas, the talk window and the
// desktop utilities. The game calls it only through mod_RGN_UserFunction.
//
// Numbers may come as any number type; each operation converts as it says
// (shape numbers and offsets are rounded, twips offsets are integer-divided
// by the twips per pixel, read afresh at every use).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms.h"
#include "platform/profile.h"
#include "platform/regions.h"

namespace mod_RGN_Proc {

using platform::COLORREF;
using platform::Form;
using platform::HRGN;
using platform::Target;

// Flag bits of ApplyRGN.
inline constexpr int32_t kSizeToShape = 1;
inline constexpr int32_t kCutOutline = 2;
inline constexpr int32_t kPaintPicture = 4;

// Canvas modes.
inline constexpr int32_t kPictureMode = 1;
inline constexpr int32_t kFillMode = 2;

inline constexpr const char* kRegionDataFailure = "It failed in reading of region data.";
inline constexpr const char* kShapingFailure = "It failed in plastic surgery of a window.";

// Region building and window shaping.
HRGN MakeRGN(double shape, double x, double y);  // the caller owns the region
int16_t HitRGN(HRGN a, HRGN b);                  // deletes both
int32_t GetRGNHeight(double shape);
int32_t GetRGNWidth(double shape);
void SizeRGNWindow(double shape, Target& target);
void ApplyRGN(double shape, Target& target, double flags, double x, double y, bool merge);
void CutRGNWindow(double shape, Target& target, double x, double y, bool merge);
void PaintRGNPicture(double shape, Target& target, double x, double y);
void SetRGNWindow(double shape, Form& form, bool paint);

// Screen units.
int32_t GetWorkHeight();
int32_t TwipToPixelX(double v);
int32_t TwipToPixelY(double v);
int32_t PixelToTwipX(double v);
int32_t PixelToTwipY(double v);

// Composite canvas; its state is the form's Tag: "<region>,<mode>".
void InitRGNCanvas(Form& form, double mode);
void AddRGNCanvas(double shape, Form& form, double x, double y,
                  std::optional<COLORREF> color = std::nullopt);
// The steps of an add: the accumulated region (0 before the first shape since
// the last draw) grown by the shape's region, and the shape's picture
// painted into the work picture inside the shape's region.
HRGN JoinRGN(HRGN previous, HRGN shape_region);
void PaintRGNCanvas(double shape, Form& form, double x, double y, HRGN shape_region);
void DrawRGNCanvas(Form& form);

// Talk window: `form` becomes a speech balloon pointing at (x, y) twips.
void MakeRGNTalkWindow(Form& form, std::string_view text, double x, double y, double tail_side);

// Desktop utilities. The profile lies beside the executable; a record that
// cannot be written there goes to the file of the same name in the user's
// configuration folder. An installed copy (in a bin, games or sbin folder)
// writes only there. ReadIni reads both places and gives the entry with the
// larger number (the first place's on a tie), so that whichever place took
// the last record shows it. WriteIni tries its places in order and returns
// false when none took the value, `why` (when given) saying for each place
// why not.
class IniLock;
IniLock LockIni();
std::string ReadIni(std::string_view section, std::string_view key);
bool WriteIni(std::string_view section, std::string_view key, std::string_view value,
              std::string* why = nullptr);
std::string ProfilePath();
void DragRGNWindow(Form& form);
void WaitMs(double ms);
void UnloadOtherForms(std::string_view name);
int32_t GetCursorTwipX();
int32_t GetCursorTwipY();

// A turn at the profile, from LockIni until it goes: every other copy of the
// game that asks for one waits meanwhile (a few seconds at most). Taken
// before a value is read again and held until it is written, it keeps
// copies from writing over each other. While one is held, WriteIni writes
// only to the places whose turn it holds.
class IniLock {
 public:
  ~IniLock();
  IniLock(const IniLock&) = delete;
  IniLock& operator=(const IniLock&) = delete;
  // Whether the turn at the profile `place` is held; `why` says why not.
  bool Holds(const std::string& place, std::string& why) const;

 private:
  friend IniLock LockIni();
  IniLock(std::vector<std::string> places, std::vector<std::string> unready);
  std::vector<std::string> places_;
  std::vector<std::string> unready_;  // per place: why its folder could not be made
  platform::ProfileLock lock_;
  const IniLock* outer_;
};

}  // namespace mod_RGN_Proc
