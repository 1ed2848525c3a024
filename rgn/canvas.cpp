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
#include "rgn/rgn_internal.h"

namespace mod_RGN_Proc {

using namespace platform;

namespace {

const std::string kWorkPicture = "WorkPicture";

struct CanvasTag {
  std::string text;    // the tag all this was read from
  bool valid = false;  // false: the tag holds no comma, the form is no canvas
  HRGN region = 0;
  std::string mode_text;
  double mode = 0;
  // What an add writes for the mode: its number text, and what that reads as.
  std::string mode_written;
  double mode_written_value = 0;
};

// Number text of a value: whole numbers without a point ("02" reads as 2 and
// is written "2").
std::string ValueText(double v) {
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9e15)
    return NumText(static_cast<int64_t>(v));
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", v);
  return text;
}

CanvasTag Meaning(std::string text, HRGN region, std::string mode_text, double mode) {
  std::string mode_written = ValueText(mode);
  const double mode_written_value = Val(mode_written);
  return {std::move(text), true, region, std::move(mode_text), mode, std::move(mode_written),
          mode_written_value};
}

// The first comma splits the tag; each side is read as a number from its start.
CanvasTag ParseTag(const std::string& tag) {
  size_t comma = tag.find(',');
  if (comma == std::string::npos) return {.text = tag};
  // Handles are written as signed 32-bit numbers; read them back the same way.
  const auto region = static_cast<HRGN>(Round(Val(std::string_view(tag).substr(0, comma))));
  std::string mode_text = tag.substr(comma + 1);
  const double mode = Val(mode_text);
  return Meaning(tag, region, std::move(mode_text), mode);
}

// What the tag last read or written means. The canvas finds at every add
// and draw the tag that it wrote itself, so it reads the numbers of a tag
// only when someone else wrote it.
CanvasTag& LastTag() {
  static CanvasTag last;
  return last;
}

const CanvasTag& ReadTag(Form& form) {
  CanvasTag& last = LastTag();
  if (form.Tag() != last.text) last = ParseTag(form.Tag());
  return last;
}

// Writes "<region>,<mode text>"; `mode` is the value the mode text reads as.
void WriteTag(Form& form, HRGN region, const std::string& mode_text, double mode) {
  CanvasTag& last = LastTag();
  const bool same_mode = last.valid && last.mode_text == mode_text && last.mode == mode;
  if (same_mode && last.region != region) {
    // A new region in the same mode, as at every add: the text is written
    // in place and the mode's numbers stay.
    last.text = NumText(static_cast<int32_t>(region));
    last.text += ',';
    last.text += mode_text;
    last.region = region;
  } else if (!same_mode) {
    last = Meaning(NumText(static_cast<int32_t>(region)) + "," + mode_text, region, mode_text, mode);
  }
  form.SetTag(last.text);
}

PictureBox* WorkPicture(Form& form) { return form.Controls().FindPictureBox(kWorkPicture); }

}  // namespace

void InitRGNCanvas(Form& form, double mode) {
  if (mod_RGN_Data::RGNDataLoaded != vbTrue) {
    mod_RGN_Data::LoadRGNData();
    mod_RGN_Data::RGNDataLoaded = vbTrue;
  }
  // A canvas initialised again drops what it accumulated but never drew.
  const CanvasTag& old = ReadTag(form);
  if (old.valid && old.region != 0 && WorkPicture(form) != nullptr) DeleteObject(old.region);

  const std::string mode_text = ValueText(mode);
  WriteTag(form, 0, mode_text, Val(mode_text));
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

HRGN JoinRGN(HRGN previous, HRGN shape_region) {
  // The first shape since the last draw starts the region.
  if (previous == 0) {
    HRGN joined = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(joined, joined, shape_region, RGN_OR);
    return joined;
  }
  // The region so far grows in place, so a tall stack's outline is not
  // copied at every performer, and goes on under a new handle while the old
  // one is deleted, as every add hands the canvas a new region.
  CombineRgn(previous, previous, shape_region, RGN_OR);
  HRGN renewed = RenewRgnHandle(previous);
  return renewed != 0 ? renewed : previous;
}

void PaintRGNCanvas(double shape, Form& form, double x, double y, HRGN shape_region) {
  if (PictureBox* work = WorkPicture(form)) PaintPictureIn(shape, *work, x, y, shape_region);
}

void AddRGNCanvas(double shape, Form& form, double x, double y, std::optional<COLORREF> color) {
  const CanvasTag& tag = ReadTag(form);
  if (!tag.valid) return;
  const HRGN previous = tag.region;
  // The shape's region, made once: for the outline and for the image.
  const HRGN shape_region = MakeRGN(shape, x, y);
  const HRGN joined = JoinRGN(previous, shape_region);
  if (tag.mode == kPictureMode) {
    if (previous == 0)
      if (PictureBox* work = WorkPicture(form)) work->Cls();
    PaintRGNCanvas(shape, form, x, y, shape_region);
  }
  // The mode goes on as the number it read as, and counts as what it is written as.
  const double mode = tag.mode_written_value;
  WriteTag(form, joined, tag.mode_written, mode);
  PictureBox* work = mode == kFillMode ? WorkPicture(form) : nullptr;
  if (work != nullptr) {
    LOGBRUSH description{BS_SOLID, color.value_or(form.BackColor()), 0};
    HBRUSH brush = CreateBrushIndirect(&description);
    FillRgn(work->hdc(), shape_region, brush);
    DeleteObject(brush);
  }
  DeleteObject(shape_region);
}

void DrawRGNCanvas(Form& form) {
  const CanvasTag tag = ReadTag(form);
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
  WriteTag(form, 0, tag.mode_text, tag.mode);
  DoEvents();
}

}  // namespace mod_RGN_Proc
