// Form4: the weight, dragged by the user and dropped onto the seesaw.
#pragma once

#include "platform/forms.h"

class TForm4 : public platform::Form {
 public:
  TForm4();

  void Form_MouseMove(int16_t button, int16_t shift, float x, float y) override;
};

extern TForm4 Form4;
