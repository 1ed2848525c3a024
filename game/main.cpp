// The program starts with the seesaw form, unless its command line asks for
// something else.
#include <cstdio>

#include "game/CommandLine.h"
#include "game/Form1.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  if (auto status = command_line::Handle({argv, static_cast<size_t>(argc)}, {}, stdout, stderr))
    return *status;
  platform::SetAppTitle("シーソー一座");
  return platform::RunProgram(argc, argv, Form1);
}
