// The program's command line, read as GNU programs read theirs: --help and
// --version answer and end the program; anything else on the line is
// refused; an empty line starts the game.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace command_line {

// One option: its long name (without "--"), its letter (0 for none), the
// name of its value in the help text (nullptr when it takes none), one line
// of help, and what it does. An action returns an exit status to end the
// program with, or nothing to go on reading the line.
struct Option {
  std::string_view name;
  char letter = 0;
  const char* value = nullptr;
  std::string_view help;
  std::function<std::optional<int>(std::string_view value)> act;
};

// Reads the line against `options`, the program's own ones first; answers on
// `out`, complains on `err`. Returns the exit status when the program is to
// end now (0 after --help or --version, 1 when their answer could not be
// written, 2 for a line it cannot read).
std::optional<int> Handle(std::span<char* const> args, std::span<const Option> options,
                          std::FILE* out, std::FILE* err);

}  // namespace command_line
