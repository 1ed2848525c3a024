// Form3: the stack window, every stacked performer drawn together as one
// shaped window. Holding a button on it shows how many stand in the stack.
#pragma once

#include "platform/forms.h"

class TForm3 : public platform::Form {
 public:
  TForm3();

  // Made an empty canvas at start-up; hidden until the first performer lands.
  void PrepareStackWindow();

  void Form_MouseDown(int16_t button, int16_t shift, float x, float y) override;
  void Form_MouseUp(int16_t button, int16_t shift, float x, float y) override;
};

extern TForm3 Form3;
