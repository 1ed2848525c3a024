#include "game/Form3.h"

#include <string>

#include "game/Form5.h"
#include "game/GameState.h"
#include "platform/numeric.h"
#include "rgn/mod_RGN_UserFunction.h"

using namespace mod_RGN_UserFunction;

TForm3 Form3;

TForm3::TForm3()
    : Form({.name = "Form3", .caption = "Form3", .left = 4470, .top = 1575, .width = 6600, .height = 11985}) {}

void TForm3::PrepareStackWindow() { InitRGNCanvas(*this, 2); }

// Holding the left or middle button on the stack: a balloon at the pointer
// with the number of performers in it.
void TForm3::Form_MouseDown(int16_t button, int16_t shift, float x, float y) {
  if (button == platform::vbRightButton) return;
  // A second button pressed while the balloon of the first is shown leaves
  // that balloon as it is.
  if (Form5.Loaded()) return;
  std::string text = platform::NumTextSigned(PlayerCount) + "人!";
  int32_t pointer_x = GetCursorTwipX();
  int32_t pointer_y = GetCursorTwipY();
  MakeRGNTalkWindow(Form5, text, pointer_x, pointer_y, 0);
}

// Any release removes the balloon.
void TForm3::Form_MouseUp(int16_t button, int16_t shift, float x, float y) { Form5.Unload(); }
