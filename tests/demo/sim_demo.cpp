// A short game on the simulated desktop, for a machine without a display:
// a few throws build a stack, and PNG snapshots show how it went.
//   seesaw-sim-demo <folder for the snapshots>
#include <cstdio>
#include <filesystem>
#include <string>

#include "game/Form1.h"
#include "game/Form3.h"
#include "platform/sim/desktop.h"
#include "platform/system.h"
#include "tests/support/player.h"

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : "snapshots";
  std::filesystem::create_directories(folder);
  platform::SetAppTitle("シーソー一座");
  platform::sim::Desktop desk({.app_path = folder, .random_seed = 2026});
  Player player(desk);
  auto snapshot = [&](const std::string& name) {
    std::string path = folder + "/" + name + ".png";
    if (desk.SavePng(path)) std::printf("  %s\n", path.c_str());
  };

  if (!desk.Start(Form1)) return 1;
  std::printf("Snapshots of a short game on a simulated desktop:\n");
  snapshot("1-start");

  constexpr int kOverTheRaisedEnd = 60;
  player.Throw(kOverTheRaisedEnd, player.Ground() - 300);
  player.RunUntil([&] { return !desk.InputPending(); });
  desk.RunFor(40 * Player::kTick);
  snapshot("2-flight");
  player.RunUntil([&] { return Form1.Flying == platform::vbFalse; });

  for (int i = 0; i < 4 && player.StackOne(kOverTheRaisedEnd) > 0; ++i) {
  }
  desk.RunFor(8 * Player::kTick);
  snapshot("3-stack");

  const Performer& top = Form1.Performers[Form1.TopIndex];
  desk.MoveTo(static_cast<int>(top.X + top.Sway) / 15 + 4, static_cast<int>(top.Y) / 15 + 12);
  desk.Press(platform::vbLeftButton);
  desk.RunFor(100);
  snapshot("4-balloon");
  desk.Release(platform::vbLeftButton);
  desk.RunFor(100);
  std::printf("%d performers stacked.\n", Form1.TopIndex + 1);
  return 0;
}
