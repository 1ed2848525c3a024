#include "game/Form1.h"

#include <algorithm>

#include "game/Form2.h"
#include "game/Form3.h"
#include "game/Form4.h"
#include "game/frmMenu.h"
#include "platform/system.h"
#include "rgn/mod_RGN_UserFunction.h"

using namespace mod_RGN_UserFunction;
using platform::Floor;
using platform::Rnd;
using platform::vbFalse;
using platform::vbTrue;

TForm1 Form1;
int32_t PlayerCount = 0;
int32_t MaxPlayerCount = 0;

TForm1::TForm1()
    : Form({.name = "Form1",
            .caption = "Form1",
            .left = 450,
            .top = 6150,
            .width = 1575,
            .height = 615,
            .auto_redraw = true}),
      Timer1(this, "Timer1", [this] { Timer1_Timer(); }, 30, true),
      SysInfo1(this, "SysInfo1", [this] { SysInfo1_DisplayChanged(); }) {}

// ------------------------------------------------------------- start-up

void TForm1::Form_Load() {
  platform::Randomize();
  frmMenu.LoadBestRecord();
  TopIndex = -1;

  // The palette: three fractions per performer, red, green, blue, each
  // channel 128 to 255 so that every performer is a light colour. Worked out
  // in double precision: in single precision a fraction just below 1 would
  // give 256.
  for (Performer& p : Performers) {
    p.X = 0;
    p.Y = 0;
    p.Sway = 0;
    int32_t red = Floor(static_cast<double>(Rnd()) * 128 + 128);
    int32_t green = Floor(static_cast<double>(Rnd()) * 128 + 128);
    int32_t blue = Floor(static_cast<double>(Rnd()) * 128 + 128);
    p.Color = platform::RGB(red, green, blue);
  }

  Form3.PrepareStackWindow();

  SetRGNWindow(5, *this, true);
  Move(0, static_cast<float>(GetWorkHeight()) - Height());

  SetRGNWindow(2, Form2, false);
  Form2.SetBackColor(Performers[0].Color);
  MoveToSeesawPosition();
  Form2.Show();
  SwayTicks = 0;

  SetRGNWindow(8, Form4, true);
  MoveWeightHome();
  Form4.Show();

  Timer1.SetInterval(30);
  Flying = vbFalse;
}

void TForm1::MoveToSeesawPosition() {
  Form2.Move(0, static_cast<float>(GetWorkHeight()) - Form2.Height() -
                    static_cast<float>(PixelToTwipY(2)));
}

void TForm1::MoveWeightHome() {
  Form4.Move(Width() + Left() + Form4.Width(), static_cast<float>(GetWorkHeight()) - Form4.Height());
}

// ----------------------------------------------------- the pop-up menu

void TForm1::Form_MouseDown(int16_t button, int16_t shift, float x, float y) {
  if (button == platform::vbRightButton && Flying == vbFalse) PopupMenu(frmMenu.mpop);
}

// -------------------------------------------------------------- launch

void TForm1::HIT(float distance, int32_t speed) {
  int32_t h = TwipToPixelX(distance / 4.0f) + 6;
  double v = speed < 40 ? 40.0 : 1.2 * speed;
  if (Flying == vbTrue) return;
  // With all 100 performers in the stack nobody is left to launch, and no
  // flight will end to send the weight home: it goes home now.
  if (TopIndex >= kPerformersUpper) {
    MoveWeightHome();
    return;
  }

  SetRGNWindow(7, *this, true);
  Form2.SetBackColor(Performers[TopIndex + 1].Color);
  VX = h;
  VY = platform::Round(-v);
  SetRGNWindow(3, Form2, false);
  Form2.Move(0, static_cast<float>(GetWorkHeight()) - Form2.Height() -
                    static_cast<float>(PixelToTwipY(8)));
  Flying = vbTrue;
}

// ----------------------------------------------------------- the clock

void TForm1::Timer1_Timer() {
  Timer1.SetEnabled(false);
  if (Flying == vbFalse) {
    if (TopIndex > 0) {  // a single performer never sways
      ++SwayTicks;
      if (SwayTicks > 3) {
        SwayStack();
        SwayTicks = 0;
      }
    }
  }
  if (Flying == vbTrue) {
    if (FlyStep() != -1) ResetForNextLaunch();
  }
  PlayerCount = TopIndex + 1;
  Timer1.SetEnabled(true);
}

// One step of the flight; -1 while the performer is still in the air, 0 once
// the flight has ended: on the ground (starting the stack or missing it) or
// on the head of the top performer.
int16_t TForm1::FlyStep() {
  int16_t result = -1;
  Form2.SetLeft(Form2.Left() + static_cast<float>(VX));
  Form2.SetTop(Form2.Top() + static_cast<float>(VY));
  VY = VY + 1;

  double ground = GetWorkHeight();
  if (static_cast<double>(Form2.Height()) + static_cast<double>(Form2.Top()) >= ground) {
    result = 0;
    if (TopIndex == -1) {
      // The first performer starts the stack, its full body on the ground.
      TopIndex = 0;
      Performers[0].X = PixelToTwipX(TwipToPixelX(Form2.Left()));
      Performers[0].Y = PixelToTwipY(TwipToPixelY(ground - GetRGNHeight(0)));
      AddRGNCanvas(0, Form3, Performers[0].X + Performers[0].Sway, Performers[0].Y,
                   Performers[0].Color);
      DrawRGNCanvas(Form3);
      if (!Form3.Visible()) Form3.Show();
      return result;
    }
    // A miss: the performer stands where it came down, 2 pixels below the
    // ground line, for half a second.
    SetRGNWindow(2, Form2, false);
    Form2.SetBackColor(Performers[TopIndex + 1].Color);
    Form2.SetTop(static_cast<float>(ground) - Form2.Height() + static_cast<float>(PixelToTwipY(2)));
    WaitMs(500);
    return result;
  }

  if (TopIndex != -1 && VY > 0) {
    // Once it no longer rises: do its feet meet the top performer's head?
    HRGN feet = MakeRGN(4, Form2.Left(), Form2.Top());
    HRGN head = MakeRGN(1, Performers[TopIndex].X, Performers[TopIndex].Y);
    if (HitRGN(feet, head)) {
      result = 0;
      TopIndex = TopIndex + 1;
      Performer& top = Performers[TopIndex];
      top.X = PixelToTwipX(TwipToPixelX(Form2.Left()));
      top.Y = PixelToTwipY(4) + PixelToTwipY(TwipToPixelY(Form2.Top()));
      DrawStack();
      return result;
    }
  }

  platform::DoEvents();
  return result;
}

// Every fourth idle tick each performer leans 1 to 3 pixels to the left.
void TForm1::SwayStack() {
  for (int32_t i = 0; i <= TopIndex; ++i)
    Performers[i].Sway = PixelToTwipX(Floor(static_cast<double>(Rnd()) * 3 - 3));
  DrawStack();
}

// The whole stack, drawn again from an empty outline, bottom first.
void TForm1::DrawStack() {
  for (int32_t i = 0; i <= TopIndex; ++i) {
    const Performer& p = Performers[i];
    AddRGNCanvas(0, Form3, p.X + p.Sway, p.Y, p.Color);
  }
  DrawRGNCanvas(Form3);
}

void TForm1::ResetForNextLaunch() {
  Flying = vbFalse;
  SetRGNWindow(2, Form2, false);
  if (TopIndex < kPerformersUpper) {
    Form2.SetBackColor(Performers[TopIndex + 1].Color);
    MoveToSeesawPosition();
  } else {
    Form2.Hide();  // the whole troupe stands in the stack
  }
  SetRGNWindow(5, *this, true);
  MoveWeightHome();
}

// ------------------------------------------------------- a new screen

// The screen or its work area changed under the game (a new resolution,
// another primary monitor, a panel added or moved): everything goes back
// onto the new ground, where the user can reach it.
void TForm1::SysInfo1_DisplayChanged() {
  Move(0, static_cast<float>(GetWorkHeight()) - Height());
  // A performer in flight goes on and comes down on the new ground.
  if (Flying == vbFalse) MoveToSeesawPosition();
  // A weight in the user's hand, or falling from it, is left alone: it
  // comes down on the new ground and goes home from there.
  if (Form4.Moving == vbFalse) MoveWeightHome();
  MoveStackToGround();
}

// The stack window takes the screen's new size, and the stack moves with
// the ground, every performer kept, and back within the screen's width.
void TForm1::MoveStackToGround() {
  InitRGNCanvas(Form3, 2);
  if (TopIndex == -1) return;
  // The bottom performer stands on the ground line, as when it started the
  // stack.
  int32_t dy = PixelToTwipY(TwipToPixelY(GetWorkHeight() - GetRGNHeight(0))) - Performers[0].Y;
  int32_t right = 0;
  for (int32_t i = 0; i <= TopIndex; ++i) right = std::max(right, Performers[i].X + GetRGNWidth(0));
  int32_t width = PixelToTwipX(TwipToPixelX(platform::ScreenWidth()));
  int32_t dx = std::min(0, width - right);
  for (int32_t i = 0; i <= TopIndex; ++i) {
    Performers[i].X += dx;
    Performers[i].Y += dy;
  }
  DrawStack();
}
