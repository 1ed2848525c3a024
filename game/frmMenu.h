// frmMenu: the hidden form that carries the game's only menu. Its items pop up
// on a right click on the seesaw; whatever closes this form ends the program.
#pragma once

#include "platform/forms.h"

class TfrmMenu : public platform::Form {
 public:
  TfrmMenu();

  platform::MenuItem mpop{this, "mpop", "mpop"};
  platform::MenuItem mkiroku{&mpop, "mkiroku", "これまでの記録"};
  platform::MenuItem maxplayer{&mkiroku, "maxplayer", " 0人"};
  platform::MenuItem sep002{&mpop, "sep002", "-"};
  platform::MenuItem mver{&mpop, "mver", "バージョン情報", [this] { mver_Click(); }};
  platform::MenuItem sep001{&mpop, "sep001", "-"};
  platform::MenuItem mend{&mpop, "mend", "終了", [this] { mend_Click(); }};

  // At start-up: the best record into MaxPlayerCount and the menu.
  void LoadBestRecord();

  void Form_QueryUnload(int16_t& cancel, int16_t unload_mode) override;

 private:
  void mver_Click();
  void mend_Click();
};

extern TfrmMenu frmMenu;
