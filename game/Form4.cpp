#include "game/Form4.h"

#include <cmath>

#include "game/Form1.h"
#include "rgn/mod_RGN_UserFunction.h"

using namespace mod_RGN_UserFunction;

TForm4 Form4;

TForm4::TForm4()
    : Form({.name = "Form4", .caption = "Form4", .left = 240, .top = 1575, .width = 6600, .height = 11985}) {}

// Moving the mouse over the weight with the left button alone held: the user
// drags it; once it is let go it falls, faster every 20 ms, until it reaches
// the ground or strikes the seesaw's raised end.
void TForm4::Form_MouseMove(int16_t button, int16_t shift, float x, float y) {
  if (button != platform::vbLeftButton) return;
  Moving = platform::vbTrue;
  DragRGNWindow(*this);

  bool done = false;
  int16_t speed = 0;
  Form1.Timer1.SetEnabled(false);  // flight and sway stand still meanwhile
  while (!done) {
    speed = static_cast<int16_t>(speed + 1);
    SetTop(Top() + speed);
    double ground = GetWorkHeight();
    if (static_cast<double>(Height()) + static_cast<double>(Top()) >= ground) {
      done = true;
      Form1.MoveWeightHome();
      Form1.Timer1.SetEnabled(true);
    }
    HRGN seesaw_end = MakeRGN(6, Form1.Left(), Form1.Top());
    HRGN weight = MakeRGN(8, Left(), Top());
    if (HitRGN(seesaw_end, weight)) {
      SetTop(static_cast<float>(ground) - Height());  // set down below the strike
      Form1.HIT(std::fabs(Left() - Form1.Left()), speed);
      done = true;
    }
    WaitMs(20);
  }
  Form1.Timer1.SetEnabled(true);
  Moving = platform::vbFalse;
}
