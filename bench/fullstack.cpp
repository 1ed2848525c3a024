// The real game on the desktop with its stack already full: a hundred
// performers standing as a stack of a hundred stands, swaying. What the
// desktop measurements run to see the heaviest steady state, which no one
// can throw together quickly.
//   seesaw-fullstack
#include "game/Form1.h"
#include "game/Form3.h"
#include "platform/forms.h"
#include "platform/system.h"
#include "rgn/mod_RGN_UserFunction.h"

namespace {

// Starts the game and fills its stack, then takes itself away before it
// would be shown: the program goes on as if the troupe had been thrown.
class TFullStack : public platform::Form {
 public:
  TFullStack() : Form({.name = "FullStack", .caption = "FullStack"}) {}

  void Form_Load() override {
    Form1.Show();
    int32_t ground = mod_RGN_UserFunction::GetWorkHeight();
    int32_t px = mod_RGN_UserFunction::PixelToTwipX(1);
    int32_t py = mod_RGN_UserFunction::PixelToTwipY(1);
    // Each performer stands with its feet 4 pixels into the head below, as
    // a landing leaves it; a little to and fro, as throws leave them.
    for (int32_t i = 0; i <= kPerformersUpper; ++i) {
      Form1.Performers[i].X = 600 * px + (i % 3) * px;
      Form1.Performers[i].Y = ground - 27 * py - i * 23 * py;
    }
    Form1.TopIndex = kPerformersUpper;
    Form3.Show();
    Unload();
  }
};

TFullStack FullStack;

}  // namespace

int main(int argc, char** argv) {
  platform::SetAppTitle("シーソー一座");
  return platform::RunProgram(argc, argv, FullStack);
}
