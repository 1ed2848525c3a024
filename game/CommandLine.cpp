/*
 * Matches each argument against a table of options built afresh on every call, with help and
 * version first and the caller's own after them. For each argument it finds the entry, settles
 * whether there is a value, then runs the entry's action. The first action to return a status, or
 * the first argument refused, ends the reading. The status goes back to the caller, and text goes
 * only to the two streams passed in.
 */
#include "game/CommandLine.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace command_line {

namespace {

constexpr std::string_view kProgram = "seesaw-troupe";

// Where the record lies, as the help and the manual page tell it.
#ifdef _WIN32
constexpr std::string_view kRecordPlace =
    "The best record is kept in seesaw-troupe.ini beside seesaw-troupe.exe;\n"
    "where that folder cannot be written (Program Files), in\n"
    "%APPDATA%\\seesaw-troupe.ini.\n";
#else
constexpr std::string_view kRecordPlace =
    "The best record is kept in seesaw-troupe.ini. An installed copy (one in a\n"
    "folder named bin, games or sbin) keeps it in $XDG_CONFIG_HOME (~/.config\n"
    "when XDG_CONFIG_HOME is not set); any other copy beside itself, and in\n"
    "$XDG_CONFIG_HOME where it cannot write there. Both places are read, and\n"
    "the larger record counts.\n";
#endif

void Print(std::FILE* to, std::string_view text) { std::fwrite(text.data(), 1, text.size(), to); }

// An answer is written out whole before the program ends on it: one that
// could not be (a full disk, a closed pipe, standard output closed) is an
// error, said on `err`, and the status is 1.
std::optional<int> Answer(std::FILE* out, std::FILE* err, std::string_view text) {
  // Cleared so that an error left by an earlier call is not reported as the cause.
  errno = 0;
  Print(out, text);
  // Print drops fwrite's count, so failures are caught here: buffered text may fail only at the
  // flush, and ferror remembers a write that failed before it.
  if (std::fflush(out) == 0 && !std::ferror(out)) return 0;
  // Copied first, since building and printing the message may change errno.
  const int cause = errno;
  Print(err, std::string(kProgram) + ": write error" + (cause ? std::string(": ") + std::strerror(cause) : "") +
                 "\n");
  return 1;
}

std::string Usage(std::span<const Option> options) {
  std::string text = "Usage: " + std::string(kProgram) + " [OPTION]\n";
  text +=
      "A seesaw on the task bar and a troupe of performers to stack on your desktop:\n"
      "drag the weight, let it fall on the raised end of the seesaw.\n"
      "Right-click the seesaw for the best record, the version and the exit.\n\n";
  for (const Option& option : options) {
    // "  -h, --help" or "      --name=VALUE", then the help in a column.
    size_t start = text.size();
    // Six spaces are as wide as "  -h, ", so the long names line up with or without a letter.
    text.append(option.letter ? "  -" : "      ");
    if (option.letter) text.append(1, option.letter).append(", ");
    text.append("--").append(option.name);
    if (option.value) text.append("=").append(option.value);
    // Help starts at column 26, or two spaces after a longer left part: 12 characters are padded
    // to 26, 25 to 27.
    text.resize(std::max(text.size() + 2, start + 26), ' ');
    text.append(option.help).append("\n");
  }
  text.append("\n").append(kRecordPlace);
  return text;
}

std::vector<Option> Everything(std::span<const Option> extra, std::FILE* out, std::FILE* err) {
  std::vector<Option> options;
  options.push_back({"help", 'h', nullptr, "show this help and exit", nullptr});
  options.push_back({"version", 'V', nullptr, "show the version and exit", [out, err](std::string_view) {
                       return Answer(out, err, std::string(kProgram) + " " + SEESAW_VERSION + "\n");
                     }});
  options.insert(options.end(), extra.begin(), extra.end());
  // Set after the insert so that the copied list includes the caller's options. The copy keeps the
  // lambda independent of this local vector.
  options[0].act = [out, err, all = options](std::string_view) { return Answer(out, err, Usage(all)); };
  return options;
}

int Refuse(std::FILE* err, const std::string& what) {
  Print(err, std::string(kProgram) + ": " + what + " (try '" + std::string(kProgram) + " --help')\n");
  return 2;
}

}  // namespace

std::optional<int> Handle(std::span<char* const> args, std::span<const Option> extra, std::FILE* out,
                          std::FILE* err) {
  std::vector<Option> options = Everything(extra, out, err);
  for (size_t i = 1; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == "--") {  // the end of the options; the game takes no operands
      if (i + 1 < args.size()) return Refuse(err, "unexpected argument '" + std::string(args[i + 1]) + "'");
      break;
    }
    const Option* found = nullptr;
    // Tells "--name=", an empty value, from "--name", no value.
    std::optional<std::string_view> value;
    if (arg.starts_with("--")) {
      std::string_view name = arg.substr(2);
      if (size_t equals = name.find('='); equals != std::string_view::npos) {
        value = name.substr(equals + 1);
        name = name.substr(0, equals);
      }
      // The scan does not stop at a match, so the later of two equal names wins.
      for (const Option& option : options)
        if (option.name == name) found = &option;
    } else if (arg.size() >= 2 && arg[0] == '-') {  // letters are not bundled: -hV is refused
      for (const Option& option : options)
        if (arg.size() == 2 && option.letter == arg[1]) found = &option;
    } else {  // "-" too, which stands for standard input elsewhere
      return Refuse(err, "unexpected argument '" + std::string(arg) + "'");
    }
    if (!found) return Refuse(err, "unrecognized option '" + std::string(arg) + "'");
    if (found->value && !value) {
      if (i + 1 == args.size())
        return Refuse(err, "option '" + std::string(arg) + "' requires a value");
      // The next argument is taken whatever it looks like, even with a leading dash, and the loop
      // then skips it.
      value = args[++i];
    }
    if (!found->value && value)
      return Refuse(err, "option '--" + std::string(found->name) + "' takes no value");
    // An action that returns nothing lets the loop go on; "--version --bogus" ends at the first,
    // the second never looked at.
    if (std::optional<int> status = found->act(value.value_or(""))) return status;
  }
  return std::nullopt;
}

}  // namespace command_line
