// The exit command's save against faults: the process killed at random
// moments while it writes the record, and folders, paths and disks on which
// the write cannot succeed. The game runs in a helper process of its own
// (exit_helper.cpp), started afresh for every attempt.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const kProfile = "seesaw-troupe.ini";

// A record among other lines, all of which a save must keep.
std::string ProfileWith(int record) {
  return "; the troupe's best\n[window]\nleft=10\n[SAVEDATA]\nMaxPlayer=" + std::to_string(record) +
         "\nnote=kept\n";
}

struct Outcome {
  bool exited = false;  // ended by itself, not by a signal
  int status = -1;      // its exit status when it did
  std::string output;   // what it printed before it ended
};

// One run of the helper. `config_home` becomes XDG_CONFIG_HOME, so no run
// touches the user's own configuration. `in_child` runs between fork and
// exec (async-signal-safe calls only). With `kill_after`, the process is
// killed that long after it reports that it is about to choose the exit
// command, or, with `from_start`, that long after it was started.
class HelperRun {
 public:
  HelperRun(const std::string& folder, int stack, const std::string& config_home,
            std::function<void()> in_child = {}) {
    int out[2], ready[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(ready, O_CLOEXEC) != 0) std::abort();
    std::string stack_text = std::to_string(stack), ready_text = std::to_string(ready[1]);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::fcntl(ready[1], F_SETFD, 0);  // the helper writes to it
      ::setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
      if (in_child) in_child();
      const char* args[] = {SEESAW_EXIT_HELPER, folder.c_str(), stack_text.c_str(), ready_text.c_str(),
                            nullptr};
      ::execv(SEESAW_EXIT_HELPER, const_cast<char* const*>(args));
      ::_exit(127);
    }
    started_ = Clock::now();
    ::close(out[1]);
    ::close(ready[1]);
    out_ = out[0];
    ready_ = ready[0];
  }
  ~HelperRun() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
    ::close(ready_);
  }

  // Kills the process `delay` after it got ready to exit (or after its start).
  void KillAfter(std::chrono::nanoseconds delay, bool from_start) {
    Clock::time_point base = started_;
    if (!from_start) {
      pollfd wait_ready{ready_, POLLIN, 0};
      if (::poll(&wait_ready, 1, 30000) != 1) return;  // ended or hung: Finish tells
      base = Clock::now();
    }
    Clock::time_point at = base + delay;
    // Sleep the long part, spin the last stretch: a sleep overshoots by tens
    // of microseconds, a spin does not.
    if (at - Clock::now() > std::chrono::microseconds(200))
      std::this_thread::sleep_until(at - std::chrono::microseconds(100));
    while (Clock::now() < at) {
    }
    ::kill(pid_, SIGKILL);
  }

  Outcome Finish() {
    Outcome outcome;
    char chunk[256];
    ssize_t got;
    while ((got = ::read(out_, chunk, sizeof chunk)) > 0) outcome.output.append(chunk, size_t(got));
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    outcome.exited = WIFEXITED(status);
    outcome.status = outcome.exited ? WEXITSTATUS(status) : -1;
    return outcome;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1, ready_ = -1;
  Clock::time_point started_;
};

Outcome RunToEnd(const std::string& folder, int stack, const std::string& config_home,
                 std::function<void()> in_child = {}) {
  return HelperRun(folder, stack, config_home, std::move(in_child)).Finish();
}

std::optional<std::string> ReadFile(const std::string& path) {
  if (!fs::is_regular_file(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What a killed save may leave: the profile's own temporary files and the
// probe that tests whether the folder can be written.
bool IsLeftOver(const std::string& name) {
  return (name.starts_with(std::string(".") + kProfile + ".") && name.ends_with(".tmp")) ||
         name.starts_with(".seesaw-probe-");
}

uint32_t Seed() {
  const char* given = std::getenv("ROBUSTNESS_SEED");
  return given ? uint32_t(std::strtoul(given, nullptr, 10)) : 20260611u;
}

// ---- Killed while saving ----------------------------------------------------

TEST(KilledWhileSaving, TheProfileIsAlwaysTheOldOrTheNewFile) {
  const uint32_t seed = Seed();
  std::cout << "seed " << seed << " (ROBUSTNESS_SEED repeats a run)\n";
  std::mt19937 random(seed);
  TempDir app, config;
  const std::string profile = app.File(kProfile);

  constexpr int kRounds = 240;
  int kept_old = 0, wrote_new = 0, killed = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Every few rounds the save has to create the file.
    const bool fresh = round % 8 == 0;
    const int record = 3 + round % 60;
    const int stack = record + 1 + round % 7;
    std::optional<std::string> old_bytes;
    if (fresh) {
      fs::remove(profile);
    } else {
      old_bytes = ProfileWith(record);
      app.Write(kProfile, *old_bytes);
    }
    const std::string new_bytes =
        fresh ? "[SAVEDATA]\nMaxPlayer=" + std::to_string(stack) + "\n" : ProfileWith(stack);

    // Mostly aimed at the save: from 2 us to 4 ms after the helper is about
    // to choose the exit command, evenly on a log scale; now and then from
    // the start, to land anywhere in start-up.
    const bool from_start = random() % 6 == 0;
    const double low = std::log(2e3), high = std::log(from_start ? 4e8 : 4e6);
    const auto delay = std::chrono::nanoseconds(
        int64_t(std::exp(std::uniform_real_distribution<double>(low, high)(random))));
    HelperRun run(app.Path(), stack, config.Path());
    run.KillAfter(delay, from_start);
    Outcome outcome = run.Finish();
    SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round) + " delay " +
                 std::to_string(delay.count()) + " ns" + (from_start ? " from start" : ""));
    if (outcome.exited) {
      ASSERT_EQ(outcome.status, 0) << outcome.output;
    }
    killed += !outcome.exited;

    std::optional<std::string> now = ReadFile(profile);
    if (now == new_bytes) {
      ++wrote_new;
    } else {
      ASSERT_EQ(now, old_bytes) << "the profile is neither the old nor the new file";
      ++kept_old;
    }
    for (const std::string& name : Listing(app.Path())) {
      if (name != kProfile) {
        ASSERT_TRUE(IsLeftOver(name)) << name;
      }
    }
  }
  std::vector<std::string> left_over = Listing(app.Path());
  std::erase(left_over, std::string(kProfile));
  std::cout << kRounds << " rounds: " << killed << " killed, " << kept_old << " kept the old file, "
            << wrote_new << " wrote the new one, " << left_over.size() << " files left over\n";
  for (const std::string& name : left_over) std::cout << "  " << name << "\n";
  // Both outcomes must have happened, or the kills missed the save.
  EXPECT_GT(kept_old, 0);
  EXPECT_GT(wrote_new, 0);

  // What the kills left behind breaks no later run: the record reads as
  // stored and a save still goes through.
  app.Write(kProfile, ProfileWith(40));
  Outcome later = RunToEnd(app.Path(), 41, config.Path());
  ASSERT_TRUE(later.exited);
  EXPECT_EQ(later.status, 0);
  EXPECT_EQ(later.output, "record 40\n");
  EXPECT_EQ(ReadFile(profile), ProfileWith(41));
  EXPECT_TRUE(fs::is_empty(config.Path())) << "the save went elsewhere";
}

// ---- Folders, paths and disks that refuse the write -------------------------

// Mounts made by a case, taken down when it ends, failed or not.
class SaveFaults : public ::testing::Test {
 protected:
  void TearDown() override {
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
  }

  // A fresh tmpfs at `folder`; false when this machine refuses the mount.
  bool MountTmpfs(const std::string& folder, const char* options) {
    if (::mount("seesaw-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options) != 0) return false;
    mounts_.push_back(folder);
    return true;
  }

  bool RemountReadOnly(const std::string& folder) {
    return ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                   nullptr) == 0;
  }

  TempDir base, config;
  std::vector<std::string> mounts_;
};

TEST_F(SaveFaults, ReadOnlyFolderKeepsTheOldRecordAndSavesToTheUsersFolder) {
  const std::string app = base.File("app");
  fs::create_directory(app);
  bool mounted = MountTmpfs(app, "size=64k");
  std::ofstream(app + "/" + kProfile) << ProfileWith(5);
  if (mounted) {
    ASSERT_TRUE(RemountReadOnly(app));
  } else if (::geteuid() != 0) {
    fs::permissions(app, fs::perms::owner_read | fs::perms::owner_exec);
  } else {
    GTEST_SKIP() << "no mount allowed, and as root permissions cannot make a folder read-only";
  }

  Outcome exit = RunToEnd(app, 9, config.Path());
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 0);
  EXPECT_EQ(exit.output, "record 5\n");
  EXPECT_EQ(ReadFile(app + "/" + kProfile), ProfileWith(5));
  EXPECT_EQ(ReadFile(config.File(kProfile)), "[SAVEDATA]\nMaxPlayer=9\n");
  // The next start reads the record where it went.
  EXPECT_EQ(RunToEnd(app, 0, config.Path()).output, "record 9\n");
  if (!mounted) fs::permissions(app, fs::perms::owner_all);
}

TEST_F(SaveFaults, FolderBelowARegularFileWithNowhereElseToSave) {
  base.Write("plain", "not a folder\n");
  const std::string app = base.File("plain/app"), nowhere = base.File("plain/config");
  Outcome exit = RunToEnd(app, 9, nowhere);
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 0);
  EXPECT_EQ(exit.output, "record 0\n");
  EXPECT_EQ(ReadFile(base.File("plain")), "not a folder\n");
  EXPECT_EQ(Listing(base.Path()), std::vector<std::string>{"plain"});
}

TEST_F(SaveFaults, ProfileThatIsAFolderIsLeftAlone) {
  fs::create_directory(base.File(kProfile));
  base.Write(std::string(kProfile) + "/inside", "x");
  Outcome exit = RunToEnd(base.Path(), 3, config.Path());
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 0);
  EXPECT_EQ(exit.output, "record 0\n");
  EXPECT_TRUE(fs::is_directory(base.File(kProfile)));
  EXPECT_EQ(Listing(base.File(kProfile)), std::vector<std::string>{"inside"});
  EXPECT_EQ(Listing(base.Path()), std::vector<std::string>{kProfile});
}

TEST_F(SaveFaults, DanglingLinkGetsItsTargetWritten) {
  fs::create_directory(base.File("app"));
  fs::create_directory(base.File("store"));
  const std::string link = base.File("app/" + std::string(kProfile));
  fs::create_symlink("../store/record.ini", link);

  Outcome exit = RunToEnd(base.File("app"), 3, config.Path());
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 0);
  EXPECT_EQ(exit.output, "record 0\n");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(base.File("store/record.ini")), "[SAVEDATA]\nMaxPlayer=3\n");
  EXPECT_EQ(RunToEnd(base.File("app"), 0, config.Path()).output, "record 3\n");
}

TEST_F(SaveFaults, LinkIntoAMissingFolderIsSurvived) {
  const std::string link = base.File(kProfile);
  fs::create_symlink("missing/record.ini", link);
  Outcome exit = RunToEnd(base.Path(), 3, config.Path());
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_FALSE(fs::exists(base.File("missing")));
  EXPECT_EQ(RunToEnd(base.Path(), 0, config.Path()).output, "record 0\n");
}

TEST_F(SaveFaults, FullDiskKeepsTheOldRecord) {
  const std::string app = base.File("app");
  fs::create_directory(app);
  const std::string profile = app + "/" + kProfile;
  std::function<void()> limit_file_size;
  if (MountTmpfs(app, "size=64k")) {
    std::ofstream(profile) << ProfileWith(5);
    // Fill what is left.
    int filler = ::open((app + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(filler, 0);
    std::vector<char> block(4096, 'f');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    ::close(filler);
  } else {
    // No mount here: the same failure from a file size limit, which makes
    // any write past a few bytes fail with EFBIG.
    std::cout << "tmpfs refused; limiting the file size instead\n";
    std::ofstream(profile) << ProfileWith(5);
    limit_file_size = [] {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit tiny{16, 16};
      ::setrlimit(RLIMIT_FSIZE, &tiny);
    };
  }
  std::vector<std::string> before = Listing(app);

  Outcome exit = RunToEnd(app, 9, config.Path(), limit_file_size);
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 0);
  EXPECT_EQ(exit.output, "record 5\n");
  EXPECT_EQ(ReadFile(profile), ProfileWith(5));
  EXPECT_EQ(Listing(app), before) << "a temporary file was left on the full disk";

  // Once there is room again, the next exit saves.
  fs::remove(app + "/filler");
  EXPECT_EQ(RunToEnd(app, 9, config.Path()).output, "record 5\n");
  EXPECT_EQ(ReadFile(profile), ProfileWith(9));
}

}  // namespace
