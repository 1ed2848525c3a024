// The composite canvas: many shapes shown at once as one shaped window. The
// canvas keeps its whole state in its form's Tag, "<region>,<mode>": the
// handle of the region accumulated since the last draw ("0" when none) and
// the mode (1 pictures, 2 solid fills, anything else outline only).
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/gdi.h"
#include "platform/numeric.h"
#include "platform/system.h"
#include "rgn/mod_RGN_Data.h"
#include "rgn/mod_RGN_Proc.h"

namespace mod_RGN_Proc {

using namespace platform;

namespace {

constexpr const char* kWorkPicture = "WorkPicture";

struct CanvasTag {
  bool valid = false;  // false: the tag holds no comma, the form is no canvas
  HRGN region = 0;
  std::string mode_text;
  double mode = 0;
};

// The first comma splits the tag; each side is read as a number from its start.
CanvasTag ReadTag(Form& form) {
  const std::string& tag = form.Tag();
  size_t comma = tag.find(',');
  if (comma == std::string::npos) return {};
  CanvasTag result;
  result.valid = true;
  // Handles are written as signed 32-bit numbers; read them back the same way.
  result.region = static_cast<HRGN>(Round(Val(std::string_view(tag).substr(0, comma))));
  result.mode_text = tag.substr(comma + 1);
  result.mode = Val(result.mode_text);
  return result;
}

std::string RegionText(HRGN region) { return NumText(static_cast<int32_t>(region)); }

// Number text of a value: whole numbers without a point ("02" reads as 2 and
// is written "2").
std::string ValueText(double v) {
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9e15)
    return NumText(static_cast<int64_t>(v));
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", v);
  return text;
}

PictureBox* WorkPicture(Form& form) { return form.Controls().FindPictureBox(kWorkPicture); }

}  // namespace

void InitRGNCanvas(Form& form, double mode) {
  if (mod_RGN_Data::RGNDataLoaded != vbTrue) {
    mod_RGN_Data::LoadRGNData();
    mod_RGN_Data::RGNDataLoaded = vbTrue;
  }
  // A canvas initialised again drops what it accumulated but never drew.
  CanvasTag old = ReadTag(form);
  if (old.valid && old.region != 0 && WorkPicture(form) != nullptr) DeleteObject(old.region);

  form.SetTag("0," + ValueText(mode));
  form.SetLeft(0);
  form.SetTop(0);
  form.SetAutoRedraw(true);
  form.SetWidth(ScreenWidth());
  form.SetHeight(static_cast<float>(GetWorkHeight()));
  form.Cls();

  PictureBox* work = nullptr;
  try {
    work = &form.Controls().AddPictureBox(kWorkPicture);
  } catch (const std::invalid_argument&) {
    work = WorkPicture(form);  // initialised before: the existing one serves
  }
  if (work == nullptr) return;
  work->SetBorderStyle(0);
  work->SetAutoRedraw(true);
  work->SetWidth(ScreenWidth());
  work->SetHeight(static_cast<float>(GetWorkHeight()));
  work->SetLeft(-work->Width());  // wholly left of the form: never seen
  work->SetAppearance(0);
  work->SetBackColor(0);
  work->SetVisible(true);
  work->SetContainer(form);
  work->Cls();
}

HRGN JoinRGN(double previous, double shape, double x, double y) {
  HRGN joined = MakeRGN(shape, x, y);
  HRGN old = static_cast<HRGN>(Round(previous));
  if (old != 0) {
    CombineRgn(joined, old, joined, RGN_OR);
    DeleteObject(old);
  }
  return joined;
}

void PaintRGNCanvas(double shape, Form& form, double x, double y) {
  if (PictureBox* work = WorkPicture(form)) PaintRGNPicture(shape, *work, x, y);
}

void AddRGNCanvas(double shape, Form& form, double x, double y, std::optional<COLORREF> color) {
  CanvasTag tag = ReadTag(form);
  if (!tag.valid) return;
  HRGN joined = JoinRGN(static_cast<int32_t>(tag.region), shape, x, y);
  if (tag.mode == kPictureMode) {
    if (tag.region == 0)
      if (PictureBox* work = WorkPicture(form)) work->Cls();
    PaintRGNCanvas(shape, form, x, y);
  }
  form.SetTag(RegionText(joined) + "," + ValueText(tag.mode));
  if (ReadTag(form).mode == kFillMode) {
    PictureBox* work = WorkPicture(form);
    if (work == nullptr) return;
    LOGBRUSH description{BS_SOLID, color.value_or(form.BackColor()), 0};
    HBRUSH brush = CreateBrushIndirect(&description);
    HRGN shape_region = MakeRGN(shape, x, y);
    FillRgn(work->hdc(), shape_region, brush);
    DeleteObject(brush);
    DeleteObject(shape_region);
  }
}

void DrawRGNCanvas(Form& form) {
  CanvasTag tag = ReadTag(form);
  if (!tag.valid) return;
  Rect box{};
  GetRgnBox(tag.region, &box);
  int handed_over = SetWindowRgn(form.hwnd(), tag.region, true);
  if (tag.mode == kPictureMode || tag.mode == kFillMode) {
    form.Cls();
    if (PictureBox* work = WorkPicture(form))
      BitBlt(form.hdc(), box.left, box.top, box.right - box.left, box.bottom - box.top,
             work->hdc(), box.left, box.top, SRCCOPY);
  }
  if (handed_over == 0 && tag.region != 0) DeleteObject(tag.region);
  form.SetTag("0," + tag.mode_text);
  DoEvents();
}

}  // namespace mod_RGN_Proc
