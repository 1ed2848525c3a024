#include "game/frmMenu.h"

#include <string>

#include "game/GameState.h"
#include "game/frm_Version.h"
#include "platform/numeric.h"
#include "platform/system.h"
#include "rgn/mod_RGN_UserFunction.h"

using namespace mod_RGN_UserFunction;
using platform::NumText;
using platform::NumTextSigned;
using platform::Round;
using platform::Val;

TfrmMenu frmMenu;

namespace {

constexpr const char* kSection = "SAVEDATA";
constexpr const char* kKey = "MaxPlayer";

// The stored record: the leading number of the text, rounded (halves to
// even); a text that does not begin with one is 0, a number beyond the
// 32-bit range counts as its nearest end.
int32_t StoredRecord() { return Round(Val(ReadIni(kSection, kKey))); }

}  // namespace

TfrmMenu::TfrmMenu() : Form({.name = "frmMenu", .caption = "frmMenu"}) {}

void TfrmMenu::LoadBestRecord() {
  MaxPlayerCount = StoredRecord();
  maxplayer.SetCaption(NumTextSigned(MaxPlayerCount) + "人");
}

void TfrmMenu::mver_Click() { frm_Version.Show(platform::vbModal); }

// Exit: a stack that beats the record is stored, then the program ends. The
// record is read again first, since another copy of the game may have stored
// a larger one since this one started; copies exiting together take turns
// from that read to the write, so none writes a smaller record over a larger
// one. A record that could be stored nowhere is reported before the end.
void TfrmMenu::mend_Click() {
  bool saved = true;
  std::string why_not;
  if (PlayerCount > MaxPlayerCount) {
    IniLock turn = LockIni();
    if (PlayerCount > StoredRecord()) saved = WriteIni(kSection, kKey, NumText(PlayerCount), &why_not);
  }
  if (!saved) platform::MsgBox("The record could not be saved.\n" + why_not, platform::AppTitle());
  Unload();
}

// Closing this form, for whatever cause, can never be refused: every other
// form goes and the program ends at once.
void TfrmMenu::Form_QueryUnload(int16_t& cancel, int16_t unload_mode) {
  UnloadOtherForms(Name());
  platform::End();
}
