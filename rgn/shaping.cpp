// Regions from the catalogue, window shaping and screen units.
#include <algorithm>

#include "platform/gdi.h"
#include "platform/numeric.h"
#include "platform/system.h"
#include "rgn/frm_RGN_Picture.h"
#include "rgn/mod_RGN_Data.h"
#include "rgn/mod_RGN_Proc.h"
#include "rgn/rgn_internal.h"

namespace mod_RGN_Proc {

using namespace platform;
using namespace mod_RGN_Data;

void Fatal(const char* message) {
  MsgBox(message, AppTitle());
  End();
}

// The caller owns the region returned and must delete it or pass it on. It is never 0, because a
// number without a slot and a failed creation both end in Fatal.
HRGN MakeRGN(double shape, double x, double y) {
  int32_t number = Round(shape);
  const int32_t* slot = RGNSlot(number);
  HRGN region = 0;
  if (slot != nullptr) {
    // Never hand over more than the slot holds, whatever its header claims.
    int64_t capacity = 4 * int64_t{number >= kRGNTalkBase ? kRGNTalkSlotSize : kRGNSlotSize};
    // Added in 64 bits so that two large header fields cannot overflow. A negative sum becomes 0
    // before the unsigned cast, which would otherwise turn it into a huge size.
    int64_t bytes = int64_t{slot[kNRgnSize]} + int64_t{slot[kDwSize]};
    if (bytes < 0) bytes = 0;
    static const XFORM kIdentity{};
    region = ExtCreateRegion(&kIdentity, static_cast<uint32_t>(std::min(bytes, capacity)), slot);
  }
  if (region == 0) Fatal(kRegionDataFailure);
  if (x != 0 || y != 0) OffsetRgn(region, TwipToPixelX(x), TwipToPixelY(y));
  return region;
}

// Uses up both regions: a is overwritten with the common part, then both are deleted. The caller
// must pass two different handles and use neither again.
int16_t HitRGN(HRGN a, HRGN b) {
  // Only a common part of more than one rectangle counts as a hit.
  int16_t hit = VBool(CombineRgn(a, a, b, RGN_AND) == COMPLEXREGION);
  DeleteObject(a);
  DeleteObject(b);
  return hit;
}

namespace {

struct WindowSize {
  int32_t width, height;  // twips
};

// The fixed window sizes of the body shapes (picture size times 15); 0 x 0
// for a number that is not a body shape.
WindowSize BodyWindowSize(double shape) {
  switch (Round(shape)) {
    // For example, 180 x 405 twips is a picture of 12 x 27 pixels.
    case 0: case 1: case 2: return {180, 405};
    case 3: case 4: return {180, 495};
    case 5: case 6: case 7: return {1350, 270};
    case 8: return {210, 240};
    default: return {0, 0};
  }
}

}  // namespace

int32_t GetRGNHeight(double shape) { return BodyWindowSize(shape).height; }
int32_t GetRGNWidth(double shape) { return BodyWindowSize(shape).width; }

void SizeRGNWindow(double shape, Target& target) {
  WindowSize size = BodyWindowSize(shape);
  // Height 0 marks a number that is not a body shape, and the target then keeps its size.
  if (size.height == 0) return;
  target.SetHeight(static_cast<float>(size.height));
  target.SetWidth(static_cast<float>(size.width));
}

void ApplyRGN(double shape, Target& target, double flags, double x, double y, bool merge) {
  // MakeRGN does not load the catalogue itself, so this must come before the cut and the paint.
  if (RGNDataLoaded != vbTrue) {
    LoadRGNData();
    RGNDataLoaded = vbTrue;
  }
  if (!target.AutoRedraw()) target.SetAutoRedraw(true);
  int32_t bits = Round(flags);
  if (bits & kSizeToShape) SizeRGNWindow(shape, target);
  if (bits & kCutOutline) CutRGNWindow(shape, target, x, y, merge);
  // Clears before painting, since a later Cls would wipe the picture again.
  target.Cls();
  if (bits & kPaintPicture) PaintRGNPicture(shape, target, x, y);
}

void CutRGNWindow(double shape, Target& target, double x, double y, bool merge) {
  HRGN region = MakeRGN(shape, x, y);
  if (merge) {
    // GetWindowRgn copies into an existing region, so an empty one is made first.
    HRGN present = CreateRectRgn(0, 0, 0, 0);
    GetWindowRgn(target.hwnd(), present);  // stays empty when there is no outline
    CombineRgn(region, present, region, RGN_OR);
    DeleteObject(present);
  }
  // Once SetWindowRgn succeeds the system owns the region, so it is deleted here only on failure.
  if (SetWindowRgn(target.hwnd(), region, true) == 0) {
    DeleteObject(region);
    Fatal(kShapingFailure);
  }
}

void PaintRGNPicture(double shape, Target& target, double x, double y) {
  HRGN region = MakeRGN(shape, 0, 0);
  OffsetRgn(region, TwipToPixelX(x), TwipToPixelY(y));
  PaintPictureIn(shape, target, x, y, region);
  DeleteObject(region);
}

void PaintPictureIn(double shape, Target& target, double x, double y, HRGN region) {
  SelectClipRgn(target.hdc(), region);
  int16_t index = Round16(shape);
  // A shape without a picture, such as a talk shape from 10000 up, paints nothing.
  if (index >= 0 && index < Tfrm_RGN_Picture::kPictures) {
    const Picture* picture = frm_RGN_Picture.pPicture(index).GetPicture();
    if (picture != nullptr)
      target.PaintPicture(*picture, static_cast<float>(x), static_cast<float>(y), SRCCOPY);
  }
  // Takes the clip off again, or later drawing on the target would stay confined to this shape.
  SelectClipRgn(target.hdc(), 0);
}

void SetRGNWindow(double shape, Form& form, bool paint) {
  // Without merge, the new outline replaces the one the form had.
  ApplyRGN(shape, form, paint ? 7 : 3, 0, 0, false);
}

int32_t GetWorkHeight() {
  return Round(static_cast<double>(WorkAreaHeightPixels()) * static_cast<double>(TwipsPerPixelY()));
}

int32_t TwipToPixelX(double v) { return IntDiv(v, TwipsPerPixelX()); }
int32_t TwipToPixelY(double v) { return IntDiv(v, TwipsPerPixelY()); }
// At 15 twips per pixel, 10 pixels give 150 twips.
int32_t PixelToTwipX(double v) { return Round(v * static_cast<double>(TwipsPerPixelX())); }
int32_t PixelToTwipY(double v) { return Round(v * static_cast<double>(TwipsPerPixelY())); }

}  // namespace mod_RGN_Proc
