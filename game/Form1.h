// Form1: the seesaw. The start-up form; it owns the game state and the game
// clock Timer1.
#pragma once

#include "game/GameState.h"
#include "platform/forms.h"
#include "platform/numeric.h"

class TForm1 : public platform::Form {
 public:
  TForm1();

  Performer Performers[kPerformersUpper + 1];
  int32_t TopIndex = -1;   // top of the stack; -1 while it is empty
  int32_t SwayTicks = 0;   // idle ticks towards the next sway
  int32_t VX = 0;          // flight speed, twips per tick
  int32_t VY = 0;
  int16_t Flying = platform::vbFalse;

  platform::Timer Timer1;
  platform::SysInfo SysInfo1;

  void Form_Load() override;
  void Form_MouseDown(int16_t button, int16_t shift, float x, float y) override;
  // Launches the performer after a strike of the weight: distance is the
  // weight's left edge from the seesaw's, speed the fall speed at the strike.
  void HIT(float distance, int32_t speed);

  // The two placements that recur: the performer on the seesaw's low end and
  // the weight one weight width right of the seesaw.
  void MoveToSeesawPosition();
  void MoveWeightHome();

 private:
  void Timer1_Timer();
  void SysInfo1_DisplayChanged();
  int16_t FlyStep();
  void SwayStack();
  void DrawStack();
  void ResetForNextLaunch();
  void MoveStackToGround();
};

extern TForm1 Form1;
