/*
 * Layer without state of its own: shaping, canvas, talk window and profile work all happen in
 * mod_RGN_Proc, and what a call leaves behind, such as a form's outline, its Tag or a held profile
 * turn, is kept there or in the form.
 */
#include "rgn/mod_RGN_UserFunction.h"

namespace mod_RGN_UserFunction {

void SetRGNWindow(double shape, Form& form, bool paint) { mod_RGN_Proc::SetRGNWindow(shape, form, paint); }
// A shape number that yields no region ends the program inside this call, so the result needs no
// test for 0.
HRGN MakeRGN(double shape, double x, double y) { return mod_RGN_Proc::MakeRGN(shape, x, y); }
int16_t HitRGN(HRGN a, HRGN b) { return mod_RGN_Proc::HitRGN(a, b); }
int32_t GetRGNHeight(double shape) { return mod_RGN_Proc::GetRGNHeight(shape); }
int32_t GetRGNWidth(double shape) { return mod_RGN_Proc::GetRGNWidth(shape); }
int32_t GetWorkHeight() { return mod_RGN_Proc::GetWorkHeight(); }
int32_t TwipToPixelX(double v) { return mod_RGN_Proc::TwipToPixelX(v); }
int32_t TwipToPixelY(double v) { return mod_RGN_Proc::TwipToPixelY(v); }
int32_t PixelToTwipX(double v) { return mod_RGN_Proc::PixelToTwipX(v); }
int32_t PixelToTwipY(double v) { return mod_RGN_Proc::PixelToTwipY(v); }
void InitRGNCanvas(Form& form, double mode) { mod_RGN_Proc::InitRGNCanvas(form, mode); }
void AddRGNCanvas(double shape, Form& form, double x, double y, std::optional<COLORREF> color) { mod_RGN_Proc::AddRGNCanvas(shape, form, x, y, color); }
void DrawRGNCanvas(Form& form) { mod_RGN_Proc::DrawRGNCanvas(form); }
void MakeRGNTalkWindow(Form& form, std::string_view text, double x, double y, double tail_side) { mod_RGN_Proc::MakeRGNTalkWindow(form, text, x, y, tail_side); }
// The IniLock constructor stores its own address in held_turn, so the object must not move: both
// returns build it directly in the caller's variable. A discarded result gives the turn up at
// once.
IniLock LockIni() { return mod_RGN_Proc::LockIni(); }
std::string ReadIni(std::string_view section, std::string_view key) { return mod_RGN_Proc::ReadIni(section, key); }
bool WriteIni(std::string_view section, std::string_view key, std::string_view value, std::string* why) { return mod_RGN_Proc::WriteIni(section, key, value, why); }
void DragRGNWindow(Form& form) { mod_RGN_Proc::DragRGNWindow(form); }
void WaitMs(double ms) { mod_RGN_Proc::WaitMs(ms); }
void UnloadOtherForms(std::string_view name) { mod_RGN_Proc::UnloadOtherForms(name); }
int32_t GetCursorTwipX() { return mod_RGN_Proc::GetCursorTwipX(); }
int32_t GetCursorTwipY() { return mod_RGN_Proc::GetCursorTwipY(); }

}  // namespace mod_RGN_UserFunction
