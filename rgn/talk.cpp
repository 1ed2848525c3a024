// The talk window: a form turned into a speech balloon with one line of text,
// its tail's tip just above a screen point. The window is cut to the two
// rounded ends and the body between them; a black frame box, cut to the
// one-pixel outline of the ends, draws their border, and two lines on the
// form draw the straight edges of the body.
#include <stdexcept>

#include "platform/gdi.h"
#include "platform/numeric.h"
#include "platform/system.h"
#include "rgn/mod_RGN_Data.h"
#include "rgn/mod_RGN_Proc.h"

namespace mod_RGN_Proc {

using namespace platform;

namespace {

constexpr const char* kFrameBox = "MakeRGNTalkWindowWaku";
constexpr float kHeight = 270;      // twips: 18 pixels
constexpr float kLeftEnd = 120;     // twips: the end with room for the tail
constexpr float kRightEnd = 105;
constexpr COLORREF kWhite = RGB(255, 255, 255);

// The frame box; a form that still carries one from an earlier balloon (it was
// not unloaded in between) reuses it, as a canvas reuses its work picture.
PictureBox& FrameBox(Form& form) {
  try {
    return form.Controls().AddPictureBox(kFrameBox);
  } catch (const std::invalid_argument&) {
    if (PictureBox* box = form.Controls().FindPictureBox(kFrameBox)) return *box;
    throw;
  }
}

}  // namespace

void MakeRGNTalkWindow(Form& form, std::string_view text, double x, double y, double tail_side) {
  form.Cls();
  if (mod_RGN_Data::RGNTalkDataLoaded != vbTrue) {
    mod_RGN_Data::LoadRGNTalkData();
    mod_RGN_Data::RGNTalkDataLoaded = vbTrue;
  }
  y = y - kHeight;
  form.SetCaption("MakeRGNTalkWindowTitle");
  form.SetFontName("ＭＳ Ｐゴシック");
  form.SetFontSize(8.25f);
  float text_width = form.TextWidth(text);
  float width = text_width + kLeftEnd + kRightEnd;
  form.SetWidth(width);
  form.SetHeight(kHeight);
  int32_t tpx = Round(TwipsPerPixelX());
  int32_t tpy = Round(TwipsPerPixelY());

  PictureBox& frame = FrameBox(form);
  // The box must lie at the form's corner and be as high as the form for the
  // whole outline (down to the tail's tip) to show.
  frame.Move(0, 0, width, kHeight);
  frame.SetAppearance(0);
  frame.SetBackColor(0);
  frame.SetBorderStyle(0);
  frame.SetAutoRedraw(true);
  frame.SetVisible(true);
  frame.SetContainer(form);

  form.SetBackColor(kWhite);
  int32_t side = Round(tail_side);
  HRGN body = 0;
  float line_start = 0;
  if (side == 0) {
    ApplyRGN(10000, form, kCutOutline, 0, 0, false);
    ApplyRGN(10001, form, kCutOutline, text_width + 120, 0, true);
    body = CreateRectRgn(IntDiv(120, tpx), 1, IntDiv(text_width, tpx) + IntDiv(120, tpx), 16);
    ApplyRGN(10004, frame, kCutOutline, 0, 0, false);
    ApplyRGN(10005, frame, kCutOutline, text_width + 120, 0, true);
    line_start = 120;
  } else if (side == 1) {
    ApplyRGN(10002, form, kCutOutline, 0, 0, false);
    ApplyRGN(10003, form, kCutOutline, text_width + 105, 0, true);
    body = CreateRectRgn(IntDiv(105, tpx), 1, IntDiv(text_width, tpx) + IntDiv(120, tpx), 16);
    ApplyRGN(10006, frame, kCutOutline, 0, 0, false);
    ApplyRGN(10007, frame, kCutOutline, text_width + 118, 0, true);
    line_start = 105;
  }
  if (body != 0) {
    float right = form.Width() - kRightEnd;
    float bottom = form.Height() - 3 * static_cast<float>(tpy);
    form.Line(line_start, static_cast<float>(tpy), right, static_cast<float>(tpy), 0);
    form.Line(line_start, bottom, right, bottom, 0);
  }

  // The whole balloon: the two ends (the window's outline now) and the body.
  // With no end cut (an unknown side) there is no body either: region 0
  // takes the outline away, and the window shows as its rectangle.
  if (body != 0) {
    HRGN ends = CreateRectRgn(0, 0, 0, 0);
    GetWindowRgn(form.hwnd(), ends);
    CombineRgn(body, ends, body, RGN_OR);
    DeleteObject(ends);
  }
  if (SetWindowRgn(form.hwnd(), body, true) == 0 && body != 0) DeleteObject(body);

  if (side == 1) x = x - form.Width();
  form.SetForeColor(0);
  form.SetCurrentY(52);
  form.SetCurrentX(128);
  form.Print(text);
  form.Move(static_cast<float>(x), static_cast<float>(y));
  form.Show();
  DoEvents();
}

}  // namespace mod_RGN_Proc
