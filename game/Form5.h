// Form5: the speech balloon over the stack; turned into a talk window at
// every press on the stack and unloaded at every release.
#pragma once

#include "platform/forms.h"

class TForm5 : public platform::Form {
 public:
  TForm5();
};

extern TForm5 Form5;
