// Form4: the weight, dragged by the user and dropped onto the seesaw.
#pragma once

#include "platform/forms.h"
#include "platform/numeric.h"

class TForm4 : public platform::Form {
 public:
  TForm4();

  // True from the moment the user takes the weight until its fall has ended.
  int16_t Moving = platform::vbFalse;

  void Form_MouseMove(int16_t button, int16_t shift, float x, float y) override;
};

extern TForm4 Form4;
