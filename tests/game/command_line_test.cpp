// The command line: the answers to --help and --version, the refusals, and
// an option added by the program with a value of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "game/CommandLine.h"

#ifdef __linux__
#include <unistd.h>
#endif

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
    // The options in one column, their help in the next.
    for (const char* wanted : {"\n  -h, --help              show this help and exit\n",
                               "\n  -V, --version           show the version and exit\n",
                               "seesaw-troupe.ini", "XDG_CONFIG_HOME"})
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
// that says what is wrong with which word, and nothing on stdout.
TEST(CommandLine, RefusesWhatItCannotRead) {
  struct Case {
    std::vector<std::string> line;
    std::string said;
  };
  const Case cases[] = {
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"-x"}, "unrecognized option '-x'"},
      {{"--hel"}, "unrecognized option '--hel'"},
      {{"-"}, "unexpected argument '-'"},
      {{"-hV"}, "unrecognized option '-hV'"},
      {{"record.ini"}, "unexpected argument 'record.ini'"},
      {{"r-"}, "unexpected argument 'r-'"},
      {{"--", "record.ini"}, "unexpected argument 'record.ini'"},
      {{"--", "--help"}, "unexpected argument '--help'"},
      {{"--help=all"}, "option '--help' takes no value"},
      {{"--bogus", "--help"}, "unrecognized option '--bogus'"},  // refused before the help
  };
  for (const Case& c : cases) {
    Outcome o = Read(c.line);
    EXPECT_EQ(o.status, 2) << c.line[0];
    EXPECT_EQ(o.out, "") << c.line[0];
    ASSERT_FALSE(o.err.empty()) << c.line[0];
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "more than one line: " << o.err;
    EXPECT_TRUE(o.err.starts_with("seesaw-troupe: ")) << o.err;
    EXPECT_NE(o.err.find(c.said), std::string::npos) << o.err;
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

  // A name too long for the column keeps two blanks before its help.
  extra.push_back({"screen-of-the-window-manager", 0, nullptr, "the one it says", nullptr});
  Outcome help = Read({"--help"}, extra);
  for (const char* wanted : {"\n      --screen=NAME       play on that screen\n",
                             "\n      --screen-of-the-window-manager  the one it says\n"})
    EXPECT_NE(help.out.find(wanted), std::string::npos) << "no '" << wanted << "' in:\n" << help.out;
}

}  // namespace

// An answer that cannot be written is an error, as GNU programs have it:
// said on standard error, with the status 1, never a silent 0.
TEST(CommandLine, AnAnswerThatCannotBeWrittenEndsWithStatusOne) {
#ifdef __linux__
  struct Place {
    const char* what;
    std::FILE* (*open)();
    const char* cause;
  };
  const Place places[] = {
      {"a full disk", [] { return std::fopen("/dev/full", "w"); }, "write error: No space left on device"},
      // Unbuffered, the write itself fails and there is nothing left to flush.
      {"a full disk, unbuffered",
       [] {
         std::FILE* file = std::fopen("/dev/full", "w");
         if (file) std::setvbuf(file, nullptr, _IONBF, 0);
         return file;
       },
       "write error: No space left on device"},
      {"a closed descriptor",
       [] {
         int fd = dup(2);
         std::FILE* file = fdopen(fd, "w");
         close(fd);
         return file;
       },
       "write error: Bad file descriptor"},
  };
  for (const Place& place : places)
    for (const char* word : {"--help", "--version"}) {
      std::vector<char*> args{const_cast<char*>("seesaw-troupe"), const_cast<char*>(word)};
      std::FILE* err = std::tmpfile();  // first, so that it takes no descriptor just closed
      std::FILE* out = place.open();
      ASSERT_NE(out, nullptr) << place.what;
      EXPECT_EQ(command_line::Handle(args, {}, out, err), 1) << word << " to " << place.what;
      std::fclose(out);
      EXPECT_EQ(ReadBack(err), std::string("seesaw-troupe: ") + place.cause + "\n") << word << " to " << place.what;
    }
#else
  GTEST_SKIP() << "/dev/full is Linux's";
#endif
}
