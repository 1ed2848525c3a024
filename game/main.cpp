// The program starts with the seesaw form.
#include "game/Form1.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  platform::SetAppTitle("シーソー一座");
  return platform::RunProgram(argc, argv, Form1);
}
