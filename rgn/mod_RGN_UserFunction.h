// The public operations of the shaped-window library: what the game calls.
// Each passes its arguments on unchanged to its body in mod_RGN_Proc and
// returns its result unchanged.
#pragma once

#include "rgn/mod_RGN_Proc.h"

namespace mod_RGN_UserFunction {

using mod_RGN_Proc::COLORREF;
using mod_RGN_Proc::Form;
using mod_RGN_Proc::HRGN;
using mod_RGN_Proc::IniLock;

void SetRGNWindow(double shape, Form& form, bool paint);
HRGN MakeRGN(double shape, double x, double y);
int16_t HitRGN(HRGN a, HRGN b);
int32_t GetRGNHeight(double shape);
int32_t GetRGNWidth(double shape);
int32_t GetWorkHeight();
int32_t TwipToPixelX(double v);
int32_t TwipToPixelY(double v);
int32_t PixelToTwipX(double v);
int32_t PixelToTwipY(double v);
void InitRGNCanvas(Form& form, double mode);
void AddRGNCanvas(double shape, Form& form, double x, double y, std::optional<COLORREF> color = std::nullopt);
void DrawRGNCanvas(Form& form);
void MakeRGNTalkWindow(Form& form, std::string_view text, double x, double y, double tail_side);
IniLock LockIni();
std::string ReadIni(std::string_view section, std::string_view key);
bool WriteIni(std::string_view section, std::string_view key, std::string_view value,
              std::string* why = nullptr);
void DragRGNWindow(Form& form);
void WaitMs(double ms);
void UnloadOtherForms(std::string_view name);
int32_t GetCursorTwipX();
int32_t GetCursorTwipY();

}  // namespace mod_RGN_UserFunction
