// The command line: the answers to --help and --version, the refusals, and
// an option added by the program with a value of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "game/CommandLine.h"

namespace {

struct Outcome {
  std::optional<int> status;
  std::string out, err;
};

std::string ReadBack(std::FILE* file) {
  std::string text;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  std::fclose(file);
  return text;
}

Outcome Read(std::vector<std::string> words, std::vector<command_line::Option> extra = {}) {
  std::vector<char*> args{const_cast<char*>("seesaw-troupe")};
  for (std::string& word : words) args.push_back(word.data());
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Outcome outcome;
  outcome.status = command_line::Handle(args, extra, out, err);
  outcome.out = ReadBack(out);
  outcome.err = ReadBack(err);
  return outcome;
}

TEST(CommandLine, NoOptionsStartTheGame) {
  for (std::vector<std::string> line : {std::vector<std::string>{}, {"--"}}) {
    Outcome o = Read(line);
    EXPECT_FALSE(o.status) << "with " << line.size() << " words";
    EXPECT_EQ(o.out + o.err, "");
  }
}

TEST(CommandLine, HelpTellsUsageOptionsAndTheRecordsPlace) {
  for (const char* word : {"--help", "-h"}) {
    Outcome o = Read({word});
    EXPECT_EQ(o.status, 0) << word;
    EXPECT_EQ(o.err, "") << word;
    EXPECT_TRUE(o.out.starts_with("Usage: seesaw-troupe [OPTION]\n")) << o.out;
    for (const char* wanted : {"-h, --help", "-V, --version", "seesaw-troupe.ini", "XDG_CONFIG_HOME"})
      EXPECT_NE(o.out.find(wanted), std::string::npos) << "no '" << wanted << "' in:\n" << o.out;
  }
}

TEST(CommandLine, VersionIsTheProjects) {
  for (const char* word : {"--version", "-V"}) {
    Outcome o = Read({word});
    EXPECT_EQ(o.status, 0) << word;
    EXPECT_EQ(o.out, std::string("seesaw-troupe ") + SEESAW_PROJECT_VERSION + "\n");
    EXPECT_EQ(o.err, "");
  }
}

// What cannot be read ends the program with status 2 and one line on stderr
// that names the word, and nothing on stdout.
TEST(CommandLine, RefusesWhatItCannotRead) {
  struct Case {
    std::vector<std::string> line;
    std::string named;
  };
  const Case cases[] = {
      {{"--bogus"}, "'--bogus'"},
      {{"-x"}, "'-x'"},
      {{"-"}, "'-'"},
      {{"record.ini"}, "'record.ini'"},
      {{"--", "record.ini"}, "'record.ini'"},
      {{"--help=all"}, "'--help'"},
      {{"--bogus", "--help"}, "'--bogus'"},  // refused before the help is reached
      {{"--hel"}, "'--hel'"},
  };
  for (const Case& c : cases) {
    Outcome o = Read(c.line);
    EXPECT_EQ(o.status, 2) << c.line[0];
    EXPECT_EQ(o.out, "") << c.line[0];
    ASSERT_FALSE(o.err.empty()) << c.line[0];
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "more than one line: " << o.err;
    EXPECT_TRUE(o.err.starts_with("seesaw-troupe: ")) << o.err;
    EXPECT_NE(o.err.find(c.named), std::string::npos) << o.err;
  }
}

TEST(CommandLine, AnswersTheFirstQuestionAndReadsNoFurther) {
  Outcome o = Read({"--version", "--bogus"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
}

// An option the program adds, with a value, written either way; its help
// line is among the others.
TEST(CommandLine, AnOptionWithAValue) {
  std::vector<std::string> seen;
  std::vector<command_line::Option> extra{
      {"screen", 0, "NAME", "play on that screen", [&seen](std::string_view value) {
         seen.emplace_back(value);
         return std::optional<int>();
       }}};
  EXPECT_FALSE(Read({"--screen=left", "--screen", "right", "--screen="}, extra).status);
  EXPECT_EQ(seen, (std::vector<std::string>{"left", "right", ""}));

  Outcome missing = Read({"--screen"}, extra);
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("requires a value"), std::string::npos) << missing.err;

  Outcome help = Read({"--help"}, extra);
  EXPECT_NE(help.out.find("--screen=NAME"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("play on that screen"), std::string::npos) << help.out;
}

}  // namespace
