// frm_Version: the version dialog, shown modally from the pop-up menu.
#pragma once

#include "platform/forms.h"

class Tfrm_Version : public platform::Form {
 public:
  Tfrm_Version();

  // Listed from back to front; places in twips inside the inner area.
  platform::CommandButton Command1;
  platform::Label Label3;
  platform::Label Label2;
  platform::LineControl Line1_2;
  platform::LineControl Line1_3;
  platform::LineControl Line1_4;
  platform::Label Label1;
  platform::Image Image1;

 private:
  void Command1_Click();
};

extern Tfrm_Version frm_Version;

// The game's icon: the dialog's window icon and its picture.
const platform::Picture& GameIcon();
