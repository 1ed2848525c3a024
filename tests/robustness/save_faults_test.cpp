// The exit command's save with real processes: copies of the game exiting at
// the same moment, saves killed at random moments, and profiles of every
// shape the record may meet, in folders and on disks that refuse it. The game
// runs in a helper process of its own (exit_helper.cpp), started afresh for
// every attempt.
//
// Root ignores file permissions, so a test run as root starts the helper as
// a user without an account (a bare user id; the kernel's checks need no
// more) wherever permissions matter; a test run as another user runs it as
// itself and skips what needs a second user. That user may not reach the
// build folder (a clone in /root): the helper is then started through a
// link or copy in a temporary folder, and a test that it cannot run says
// why and is skipped.
//
// Nothing outlives a test, even one that a timeout kills: the helper is
// killed with the test (the parent-death signal), mounts are made in a
// mount namespace of the test's own, which goes with its last process, and
// the temporary folders go through cleanup.h.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sched.h>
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
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/profile.h"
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

// The profile as the game creates it.
std::string NewProfile(int record) { return "[SAVEDATA]\nMaxPlayer=" + std::to_string(record) + "\n"; }

// ---- Who runs the game --------------------------------------------------------

struct User {
  uid_t uid;
  gid_t gid;
};

bool AsRoot() { return ::geteuid() == 0; }

// The player: an unused user id when the test runs as root, else the test's
// own user. The other user owns what a stranger leaves in a shared folder.
User Gamer() { return AsRoot() ? User{47011, 47011} : User{::geteuid(), ::getegid()}; }
User Stranger() { return {47012, 47012}; }

// Whether the gamer may reach (search, or run) `path`: asked of the kernel
// by a child that becomes the gamer.
bool GamerReaches(const std::string& path) {
  if (!AsRoot()) return true;
  const User gamer = Gamer();
  pid_t child = ::fork();
  if (child == 0) {
    bool reached = ::setgroups(0, nullptr) == 0 && ::setresgid(gamer.gid, gamer.gid, gamer.gid) == 0 &&
                   ::setresuid(gamer.uid, gamer.uid, gamer.uid) == 0 && ::access(path.c_str(), X_OK) == 0;
    ::_exit(reached ? 0 : 1);
  }
  int status = 1;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The helper as the gamer can start it; `why` says why it cannot, when not.
struct Helper {
  std::string path, why;
};

const Helper& ReachableHelper() {
  static const Helper helper = [] {
    const std::string temp = fs::temp_directory_path().string();
    if (!GamerReaches(temp))
      return Helper{"", "user " + std::to_string(Gamer().uid) + " cannot enter the temporary folder " + temp +
                            "; set TMPDIR to a folder that every user may enter"};
    if (GamerReaches(SEESAW_EXIT_HELPER)) return Helper{SEESAW_EXIT_HELPER, ""};
    // A folder of this run's that everyone may enter, the helper in it.
    static TempDir beside;
    ::chmod(beside.Path().c_str(), 0755);
    const std::string path = beside.File("seesaw-exit-helper");
    std::error_code error;
    if (::link(SEESAW_EXIT_HELPER, path.c_str()) != 0) fs::copy_file(SEESAW_EXIT_HELPER, path, error);
    ::chmod(path.c_str(), 0755);
    if (!GamerReaches(path))
      return Helper{"", "user " + std::to_string(Gamer().uid) + " can run the helper neither in the build folder (" +
                            SEESAW_EXIT_HELPER + ") nor in " + beside.Path()};
    return Helper{path, ""};
  }();
  return helper;
}

// Skips a test that runs the game as the gamer where the gamer cannot.
#define SKIP_UNLESS_THE_GAMER_CAN_PLAY()                                  \
  do {                                                                    \
    if (!ReachableHelper().why.empty()) GTEST_SKIP() << ReachableHelper().why; \
  } while (false)

void Own(const std::string& path, User user) {
  if (AsRoot()) {
    ASSERT_EQ(::lchown(path.c_str(), user.uid, user.gid), 0) << path;
  }
}

// A folder the gamer owns (made readable for everyone on the way to it).
void MakeFolder(const std::string& path, mode_t mode = 0755) {
  fs::create_directories(path);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  Own(path, Gamer());
}

void PutFile(const std::string& path, const std::string& bytes, mode_t mode = 0644, User owner = Gamer()) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  Own(path, owner);
}

// ---- One run of the game --------------------------------------------------------

struct Outcome {
  bool exited = false;  // ended by itself, not by a signal
  int status = -1;      // its exit status when it did
  std::string output;   // what it printed before it ended
};

struct RunOptions {
  bool as_gamer = false;              // as the gamer rather than as the test's user
  int go_fd = -1;                     // waits until this can be read before the exit
  std::function<void()> in_child;     // between fork and exec: async-signal-safe calls only
};

// One run of the helper. `config_home` becomes XDG_CONFIG_HOME, so no run
// touches the user's own configuration. With `kill_after`, the process is
// killed that long after it reports that it is about to choose the exit
// command, or, with `from_start`, that long after it was started.
class HelperRun {
 public:
  HelperRun(const std::string& folder, int stack, const std::string& config_home, RunOptions options = {}) {
    int out[2], ready[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(ready, O_CLOEXEC) != 0) std::abort();
    std::string stack_text = std::to_string(stack), ready_text = std::to_string(ready[1]);
    std::string go_text = std::to_string(options.go_fd);
    const User gamer = Gamer();
    const bool as_gamer = options.as_gamer && AsRoot();
    const std::string program = as_gamer ? ReachableHelper().path : SEESAW_EXIT_HELPER;
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::fcntl(ready[1], F_SETFD, 0);  // the helper writes to it
      if (options.go_fd >= 0) ::fcntl(options.go_fd, F_SETFD, 0);
      ::setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
      if (as_gamer) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gamer.gid, gamer.gid, gamer.gid) != 0 ||
            ::setresuid(gamer.uid, gamer.uid, gamer.uid) != 0)
          ::_exit(126);
      }
      if (!cleanup::EndWithParent(parent)) ::_exit(125);  // after the change of user, which clears it
      if (options.in_child) options.in_child();
      const char* args[] = {program.c_str(), folder.c_str(), stack_text.c_str(), ready_text.c_str(),
                            go_text.c_str(), nullptr};
      ::execv(program.c_str(), const_cast<char* const*>(args));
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
  HelperRun(const HelperRun&) = delete;
  HelperRun& operator=(const HelperRun&) = delete;

  // Until the helper is about to choose the exit command; false when it
  // ended or hung before.
  bool WaitReady() {
    pollfd wait_ready{ready_, POLLIN, 0};
    char byte;
    return ::poll(&wait_ready, 1, 30000) == 1 && ::read(ready_, &byte, 1) == 1;
  }

  // Kills the process `delay` after it got ready to exit (or after its start).
  void KillAfter(std::chrono::nanoseconds delay, bool from_start) {
    Clock::time_point base = started_;
    if (!from_start) {
      if (!WaitReady()) return;  // Finish tells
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

  // Stops (SIGSTOP) or resumes (SIGCONT) the copy, as a debugger or a
  // suspended session would.
  void Signal(int signal) { ::kill(pid_, signal); }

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

Outcome RunToEnd(const std::string& folder, int stack, const std::string& config_home, RunOptions options = {}) {
  return HelperRun(folder, stack, config_home, std::move(options)).Finish();
}

// The bytes of a regular file; one that a situation made unreadable is read
// all the same (root reads it anyway; another owner lets itself read it).
std::optional<std::string> ReadFile(const std::string& path) {
  if (!fs::is_regular_file(fs::symlink_status(path))) return std::nullopt;
  struct stat info {};
  const bool unreadable = ::access(path.c_str(), R_OK) != 0 && ::stat(path.c_str(), &info) == 0 &&
                          info.st_uid == ::geteuid() && ::chmod(path.c_str(), info.st_mode | S_IRUSR) == 0;
  std::ifstream in(path, std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  if (unreadable) ::chmod(path.c_str(), info.st_mode & 07777);
  return bytes;
}

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The record a profile holds, -1 when it holds none.
int RecordIn(const std::string& path) {
  std::optional<std::string> bytes = ReadFile(path);
  size_t at = bytes ? bytes->find("MaxPlayer=") : std::string::npos;
  return at == std::string::npos ? -1 : std::atoi(bytes->c_str() + at + 10);
}

// What a killed save may leave beside the profile: its temporary files, its
// lock, and the probe that tests whether the folder can be written.
bool IsLeftOver(const std::string& name) {
  const std::string own = std::string(".") + kProfile + ".";
  return (name.starts_with(own) && (name.ends_with(".tmp") || name.ends_with(".lock"))) ||
         name.starts_with(".seesaw-probe-");
}

uint32_t Seed() {
  const char* given = std::getenv("ROBUSTNESS_SEED");
  return given ? uint32_t(std::strtoul(given, nullptr, 10)) : 20260611u;
}

// A fresh folder that the gamer may pass through.
struct Base : TempDir {
  Base() { ::chmod(Path().c_str(), 0755); }
};

// ---- Copies exiting together ----------------------------------------------------

// Each copy read the record at its start; the one with the best stack must
// leave it in the file, whichever order their saves run in.
enum class Sharing { folder, link, user_folder };

TEST(CopiesExitingTogether, TheBestStackIsKept) {
  SKIP_UNLESS_THE_GAMER_CAN_PLAY();
  const uint32_t seed = Seed();
  std::cout << "seed " << seed << " (ROBUSTNESS_SEED repeats a run)\n";
  std::mt19937 random(seed);
  struct Layout {
    const char* what;
    Sharing sharing;
  };
  const Layout layouts[] = {
      {"one folder", Sharing::folder},
      {"each its own folder, the profile a link to one file", Sharing::link},
      {"installed copies sharing the user's folder", Sharing::user_folder},
  };
  struct Race {
    int copies, trials;
  };
  int total_lowered = 0;
  for (const Layout& layout : layouts) {
    for (Race race : {Race{2, 40}, Race{3, 30}, Race{10, 15}}) {
      int lowered = 0;
      for (int trial = 0; trial < race.trials; ++trial) {
        Base base;
        const std::string config = base.File("config"), shared = base.File("shared");
        MakeFolder(config);
        MakeFolder(shared);
        std::vector<std::string> folders;
        std::string record_file;
        for (int copy = 0; copy < race.copies; ++copy) {
          std::string folder = base.File(layout.sharing == Sharing::folder ? "app" : "app" + std::to_string(copy));
          folders.push_back(folder);
          if (copy > 0 && layout.sharing == Sharing::folder) continue;
          MakeFolder(folder);
          if (layout.sharing == Sharing::link) {
            fs::create_symlink("../shared/record.ini", folder + "/" + kProfile);
            Own(folder + "/" + kProfile, Gamer());
          } else if (layout.sharing == Sharing::user_folder) {
            ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);  // installed where the gamer cannot write
          }
        }
        record_file = layout.sharing == Sharing::folder ? folders[0] + "/" + kProfile
                      : layout.sharing == Sharing::link ? shared + "/record.ini"
                                                        : config + "/" + kProfile;
        const int record = int(random() % 40);
        PutFile(record_file, ProfileWith(record));

        int go[2];
        ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
        std::vector<std::unique_ptr<HelperRun>> runs;
        int best = record;
        for (int copy = 0; copy < race.copies; ++copy) {
          const int stack = 1 + int(random() % 100);
          best = std::max(best, stack);
          runs.push_back(std::make_unique<HelperRun>(
              folders[copy], stack, config, RunOptions{.as_gamer = true, .go_fd = go[0]}));
        }
        ::close(go[0]);
        for (auto& run : runs) ASSERT_TRUE(run->WaitReady()) << run->Finish().output;
        ::close(go[1]);  // every copy exits now
        for (auto& run : runs) {
          Outcome outcome = run->Finish();
          ASSERT_TRUE(outcome.exited && outcome.status == 0) << outcome.status << " " << outcome.output;
        }
        const int stored = RecordIn(record_file);
        EXPECT_EQ(ReadFile(record_file), ProfileWith(stored)) << layout.what << ": the file was damaged";
        if (stored < best) ++lowered;
        if (layout.sharing == Sharing::user_folder) {
          for (const std::string& folder : folders) EXPECT_EQ(Listing(folder), std::vector<std::string>{});
        }
        EXPECT_EQ(Listing(fs::path(record_file).parent_path()),
                  std::vector<std::string>{fs::path(record_file).filename().string()})
            << layout.what << ": something was left beside the record";
      }
      std::cout << "race, " << layout.what << ", " << race.copies << " copies: " << race.trials
                << " trials, " << lowered << " lost the best stack\n";
      total_lowered += lowered;
    }
  }
  EXPECT_EQ(total_lowered, 0) << "a copy wrote a smaller record over a larger one";
}

// ---- A frozen copy ----------------------------------------------------------------

// Whether another process holds the flock on the lock file at `path`.
bool LockedByAnother(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // lets go at once where it got the lock
  return held;
}

// A copy stopped while it holds the turn beside the program (a debugger, a
// suspended session) costs the copies that exit after it only their wait
// there: they still save at the next place, in the user's folder, the best
// stack winning; and the frozen copy, resumed, writes no smaller record over
// it. The trials run side by side, each waiting out the frozen copy once.
TEST(AFrozenCopy, CostsTheOthersOnlyTheirWaitAtItsPlace) {
  SKIP_UNLESS_THE_GAMER_CAN_PLAY();
  constexpr int kTrials = 20;
  struct Trial {
    Base base;
    std::string app = base.File("app"), config = base.File("config");
    std::unique_ptr<platform::ProfileLock> users_turn;
    std::unique_ptr<HelperRun> frozen, best, other;
    int go[2] = {-1, -1};
  };
  std::vector<std::unique_ptr<Trial>> trials;
  for (int i = 0; i < kTrials; ++i) {
    auto& t = *trials.emplace_back(std::make_unique<Trial>());
    MakeFolder(t.app);
    MakeFolder(t.config);
    ASSERT_EQ(::pipe2(t.go, O_CLOEXEC), 0);
    // The copies that exit together read the record (none yet) first.
    t.best = std::make_unique<HelperRun>(t.app, 100, t.config, RunOptions{.as_gamer = true, .go_fd = t.go[0]});
    t.other = std::make_unique<HelperRun>(t.app, 1, t.config, RunOptions{.as_gamer = true, .go_fd = t.go[0]});
    ::close(t.go[0]);
    // The frozen copy takes the turn beside the program and finds the
    // user's folder busy: it is stopped there.
    t.users_turn = std::make_unique<platform::ProfileLock>(std::vector<std::string>{t.config + "/" + kProfile});
    ASSERT_TRUE(t.users_turn->Holds(0)) << t.users_turn->Why(0);
    t.frozen = std::make_unique<HelperRun>(t.app, 50, t.config, RunOptions{.as_gamer = true});
  }
  for (auto& t : trials) {
    ASSERT_TRUE(t->best->WaitReady() && t->other->WaitReady());
    const std::string beside_lock = t->app + "/." + kProfile + ".lock";
    const Clock::time_point give_up = Clock::now() + std::chrono::seconds(30);
    while (!LockedByAnother(beside_lock) && Clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(LockedByAnother(beside_lock)) << "the copy to freeze never took the turn beside the program";
    t->frozen->Signal(SIGSTOP);
    t->users_turn.reset();
  }
  for (auto& t : trials) ::close(t->go[1]);  // the two copies exit now
  int lost = 0, trial = 0;
  for (auto& t : trials) {
    SCOPED_TRACE("trial " + std::to_string(++trial));
    Outcome best = t->best->Finish(), other = t->other->Finish();
    EXPECT_TRUE(best.exited && best.status == 0) << best.output;
    EXPECT_TRUE(other.exited && other.status == 0) << other.output;
    const int saved = RecordIn(t->config + "/" + kProfile);
    t->frozen->Signal(SIGCONT);
    Outcome frozen = t->frozen->Finish();
    EXPECT_TRUE(frozen.exited && frozen.status == 0) << frozen.output;
    if (saved != 100) {
      ++lost;
      ADD_FAILURE() << "the record is " << saved << "; the best stack's copy said: " << best.output;
      continue;
    }
    EXPECT_EQ(frozen.output, "record 0\n") << "the resumed copy said why it could not store";
    EXPECT_EQ(RecordIn(t->config + "/" + kProfile), 100) << "the resumed copy wrote its smaller record";
    EXPECT_FALSE(fs::exists(t->app + "/" + kProfile)) << "the resumed copy wrote its smaller record";
  }
  std::cout << kTrials << " trials with a frozen copy: " << lost << " lost the best stack\n";
}

// ---- Killed while saving ------------------------------------------------------

TEST(KilledWhileSaving, TheProfileIsAlwaysTheOldOrTheNewFileAndTheNextSaveLeavesNothing) {
  const uint32_t seed = Seed();
  std::cout << "seed " << seed << " (ROBUSTNESS_SEED repeats a run)\n";
  std::mt19937 random(seed);
  TempDir app, config;
  const std::string profile = app.File(kProfile);

  constexpr int kKills = 1000;
  int rounds = 0, kept_old = 0, wrote_new = 0, killed = 0, left_after_kill = 0, left_after_next = 0;
  while (killed < kKills && rounds < 4 * kKills) {
    ++rounds;
    // Every few rounds the save has to create the file.
    const bool fresh = rounds % 8 == 0;
    const int record = 3 + rounds % 60;
    const int stack = record + 1 + rounds % 7;
    std::optional<std::string> old_bytes;
    if (fresh) {
      fs::remove(profile);
    } else {
      old_bytes = ProfileWith(record);
      app.Write(kProfile, *old_bytes);
    }
    const std::string new_bytes = fresh ? NewProfile(stack) : ProfileWith(stack);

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
    SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(rounds) + " delay " +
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
    std::vector<std::string> left = Listing(app.Path());
    std::erase(left, std::string(kProfile));
    for (const std::string& name : left) ASSERT_TRUE(IsLeftOver(name)) << name;
    left_after_kill += !left.empty();

    // The next save, run to its end, leaves the profile alone in its folder.
    const int stored = RecordIn(profile);
    Outcome next = RunToEnd(app.Path(), std::max(stored, stack) + 1, config.Path());
    ASSERT_TRUE(next.exited && next.status == 0) << next.output;
    ASSERT_EQ(RecordIn(profile), std::max(stored, stack) + 1) << "the next save did not save";
    left = Listing(app.Path());
    std::erase(left, std::string(kProfile));
    left_after_next += !left.empty();
    for (const std::string& name : left) ADD_FAILURE() << "after the next save: " << name;
    for (const std::string& name : left) fs::remove(app.File(name));
  }
  std::cout << rounds << " rounds: " << killed << " killed, " << kept_old << " kept the old file, "
            << wrote_new << " wrote the new one; files left by " << left_after_kill
            << " rounds, still there after the next save in " << left_after_next << "\n";
  EXPECT_EQ(killed, kKills);
  // Both outcomes must have happened, or the kills missed the save.
  EXPECT_GT(kept_old, 0);
  EXPECT_GT(wrote_new, 0);
  EXPECT_EQ(left_after_next, 0);
  EXPECT_TRUE(fs::is_empty(config.Path())) << "a save went elsewhere";
}

// ---- Profiles of every shape ----------------------------------------------------

// The folders of one situation: the executable's, the user's configuration
// folder and the folder around both, which may hold other files.
struct Places {
  std::string base, app, config;
  std::string Profile() const { return app + "/" + kProfile; }
  std::string UserProfile() const { return config + "/" + kProfile; }
};

// Mounts made by a situation, taken down when it ends, failed or not.
struct Mounts {
  ~Mounts() {
    for (auto it = made.rbegin(); it != made.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
  }
  // A fresh tmpfs at `folder`, owned by the gamer; false when this machine
  // refuses the mount. The first mount moves the test into a mount
  // namespace of its own (only its processes see its mounts, and they go
  // with the last of them).
  bool Tmpfs(const std::string& folder, const std::string& size) {
    static const bool own_namespace =
        ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    if (!own_namespace) return false;
    User gamer = Gamer();
    std::string options = "size=" + size + ",mode=0755,uid=" + std::to_string(gamer.uid) +
                          ",gid=" + std::to_string(gamer.gid);
    if (::mount("seesaw-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) return false;
    made.push_back(folder);
    return true;
  }
  // Makes a mount of Tmpfs read-only.
  bool ReadOnly(const std::string& folder) {
    return ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
  }
  std::vector<std::string> made;
};

struct Stage {
  Places& places;
  Mounts& mounts;
  std::function<void()>& in_child;
  std::unique_ptr<platform::ProfileLock>& held;  // another copy's turn, for as long as the game runs
  std::string& skip;                             // why this machine cannot lay it out
};

// Both folders of the game on small file systems of their own; false, and
// the situation skipped, where this machine refuses the mounts.
bool OnDisksOfTheirOwn(Stage& s) {
  for (const std::string& folder : {s.places.app, s.places.config}) {
    if (!s.mounts.Tmpfs(folder, "64k")) {
      s.skip = "mounting a file system needs a test run as root";
      return false;
    }
  }
  return true;
}

// Fills the file system that holds `folder`.
void FillDisk(const std::string& folder) {
  int filler = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(filler, 0);
  std::vector<char> block(4096, 'f');
  while (::write(filler, block.data(), block.size()) > 0) {
  }
  ::close(filler);
}

// ASCII text in UTF-16 units of either byte order.
std::string Utf16(std::string_view text, bool big_endian) {
  std::string bytes;
  for (char c : text) {
    bytes += big_endian ? '\0' : c;
    bytes += big_endian ? c : '\0';
  }
  return bytes;
}

// A profile that another program saved in UTF-16 with a byte order mark, a
// comment in Japanese (U+8A18 U+9332, "record") among its lines.
std::string Utf16Profile(int record, bool big_endian) {
  return std::string(big_endian ? "\xFE\xFF" : "\xFF\xFE") + Utf16("; ", big_endian) +
         (big_endian ? "\x8A\x18\x93\x32" : "\x18\x8A\x32\x93") +
         Utf16("\r\n[SAVEDATA]\r\nMaxPlayer=" + std::to_string(record) + "\r\nnote=kept\r\n", big_endian);
}

struct Situation {
  const char* name;
  std::function<void(Stage&)> lay_out;  // run as the test's user, before the game
  int stack;                            // performers stacked at the exit
  int shown;                            // the record read at start-up
  std::optional<std::string> beside;    // the regular file beside the executable afterwards
  std::optional<std::string> user;      // the one in the user's folder afterwards
  int shown_next;                       // the record the next start reads
  std::vector<std::string> causes = {}; // when a message shows: why each place refused it
  std::function<void(const Places&)> also_check = {};
  bool needs_stranger = false;          // a second user, so the test must run as root
};

void PrintTo(const Situation& s, std::ostream* out) { *out << s.name; }

std::vector<Situation> Situations() {
  const auto none = std::nullopt;
  const auto profile_5 = [](Stage& s) { PutFile(s.places.Profile(), ProfileWith(5)); };
  return {
      {"no_profile_yet", [](Stage&) {}, 3, 0, NewProfile(3), none, 3},
      {"record_not_beaten", profile_5, 5, 5, ProfileWith(5), none, 5},
      {"record_beaten", profile_5, 7, 5, ProfileWith(7), none, 7},
      {"folder_read_only",
       [](Stage& s) {
         PutFile(s.places.Profile(), ProfileWith(5));
         ASSERT_EQ(::chmod(s.places.app.c_str(), 0555), 0);
       },
       9, 5, ProfileWith(5), NewProfile(9), 9},
      // The folder could not be written at the last exit, and can again.
      {"folder_writable_again",
       [](Stage& s) {
         PutFile(s.places.Profile(), ProfileWith(5));
         PutFile(s.places.UserProfile(), NewProfile(9));
       },
       12, 9, ProfileWith(12), NewProfile(9), 12},
      {"users_file_holds_less",
       [](Stage& s) {
         PutFile(s.places.Profile(), ProfileWith(9));
         PutFile(s.places.UserProfile(), NewProfile(5));
       },
       7, 9, ProfileWith(9), NewProfile(5), 9},
      {"profile_is_a_folder",
       [](Stage& s) {
         MakeFolder(s.places.Profile());
         PutFile(s.places.Profile() + "/inside", "x");
       },
       3, 0, none, NewProfile(3), 3, {},
       [](const Places& p) {
         EXPECT_TRUE(fs::is_directory(p.Profile()));
         EXPECT_EQ(Listing(p.Profile()), std::vector<std::string>{"inside"});
       }},
      {"profile_is_a_fifo",
       [](Stage& s) {
         ASSERT_EQ(::mkfifo(s.places.Profile().c_str(), 0644), 0);
         Own(s.places.Profile(), Gamer());
       },
       3, 0, none, NewProfile(3), 3, {}, [](const Places& p) { EXPECT_TRUE(fs::is_fifo(p.Profile())); }},
      {"profile_unreadable", [](Stage& s) { PutFile(s.places.Profile(), ProfileWith(5), 0200); }, 3, 0,
       ProfileWith(5), NewProfile(3), 3},
      {"profile_read_only", [](Stage& s) { PutFile(s.places.Profile(), ProfileWith(5), 0444); }, 9, 5,
       ProfileWith(5), NewProfile(9), 9},
      {"disk_full",
       [](Stage& s) {
         std::ofstream(s.places.Profile()) << ProfileWith(5);
         if (!s.mounts.Tmpfs(s.places.app, "64k")) {
           // No mount here: much the same failure from a file size limit,
           // which makes a write of the profile beside the program (with
           // its other lines) fail with EFBIG, and leaves room for the new
           // one in the user's folder.
           static_assert(sizeof("[SAVEDATA]\nMaxPlayer=9\n") < 40);
           std::cout << "tmpfs refused; limiting the file size instead\n";
           s.in_child = [] {
             ::signal(SIGXFSZ, SIG_IGN);
             rlimit tiny{40, 40};
             ::setrlimit(RLIMIT_FSIZE, &tiny);
           };
           return;
         }
         PutFile(s.places.Profile(), ProfileWith(5));
         FillDisk(s.places.app);
       },
       9, 5, ProfileWith(5), NewProfile(9), 9},
      // A link that another user left in a shared folder the game runs from,
      // to a file of a third user's that anyone may write.
      {"strangers_link_in_a_shared_folder",
       [](Stage& s) {
         ASSERT_EQ(::chmod(s.places.app.c_str(), 01777), 0);
         Own(s.places.app, {0, 0});
         fs::create_directory(s.places.base + "/victim");
         PutFile(s.places.base + "/victim/record.ini", ProfileWith(50), 0666, {0, 0});
         fs::create_symlink(s.places.base + "/victim/record.ini", s.places.Profile());
         Own(s.places.Profile(), Stranger());
       },
       3, 0, none, NewProfile(3), 3, {},
       [](const Places& p) {
         EXPECT_EQ(ReadFile(p.base + "/victim/record.ini"), ProfileWith(50));
         EXPECT_TRUE(fs::is_symlink(p.Profile()));
       },
       true},
      {"own_link_in_a_shared_folder",
       [](Stage& s) {
         ASSERT_EQ(::chmod(s.places.app.c_str(), 01777), 0);
         Own(s.places.app, {0, 0});
         MakeFolder(s.places.base + "/mine");
         PutFile(s.places.base + "/mine/record.ini", ProfileWith(5));
         fs::create_symlink(s.places.base + "/mine/record.ini", s.places.Profile());
         Own(s.places.Profile(), Gamer());
       },
       9, 5, none, none, 9, {},
       [](const Places& p) { EXPECT_EQ(ReadFile(p.base + "/mine/record.ini"), ProfileWith(9)); }},
      {"dangling_link",
       [](Stage& s) {
         MakeFolder(s.places.base + "/store");
         fs::create_symlink("../store/record.ini", s.places.Profile());
         Own(s.places.Profile(), Gamer());
       },
       3, 0, none, none, 3, {},
       [](const Places& p) {
         EXPECT_TRUE(fs::is_symlink(p.Profile()));
         EXPECT_EQ(ReadFile(p.base + "/store/record.ini"), NewProfile(3));
       }},
      {"link_into_a_missing_folder",
       [](Stage& s) {
         fs::create_symlink("missing/record.ini", s.places.Profile());
         Own(s.places.Profile(), Gamer());
       },
       3, 0, none, NewProfile(3), 3, {},
       [](const Places& p) {
         EXPECT_TRUE(fs::is_symlink(p.Profile()));
         EXPECT_FALSE(fs::exists(p.app + "/missing"));
       }},
      // Both folders lie below a regular file.
      {"nowhere_to_save",
       [](Stage& s) {
         PutFile(s.places.base + "/plain", "not a folder\n");
         s.places.app = s.places.base + "/plain/app";
         s.places.config = s.places.base + "/plain/config";
       },
       9, 0, none, none, 0, {"Not a directory", "Not a directory"},
       [](const Places& p) { EXPECT_EQ(ReadFile(p.base + "/plain"), "not a folder\n"); }},
      {"read_only_here_and_in_the_users_folder",
       [](Stage& s) {
         PutFile(s.places.Profile(), ProfileWith(5), 0444);
         PutFile(s.places.UserProfile(), NewProfile(2), 0444);
       },
       9, 5, ProfileWith(5), NewProfile(2), 5, {"Read-only file", "Read-only file"}},
      // Each place refuses for a cause of its own, which the message names.
      {"no_permission_in_either_folder",
       [](Stage& s) {
         PutFile(s.places.Profile(), ProfileWith(5));
         ASSERT_EQ(::chmod(s.places.app.c_str(), 0555), 0);
         ASSERT_EQ(::chmod(s.places.config.c_str(), 0555), 0);
       },
       9, 5, ProfileWith(5), none, 5, {"Permission denied", "Permission denied"}},
      {"users_folder_cannot_be_made",
       [](Stage& s) {
         PutFile(s.places.Profile(), ProfileWith(5));
         ASSERT_EQ(::chmod(s.places.app.c_str(), 0555), 0);
         MakeFolder(s.places.base + "/closed", 0555);
         s.places.config = s.places.base + "/closed/config";
       },
       9, 5, ProfileWith(5), none, 5, {"Permission denied", "Permission denied"},
       [](const Places& p) { EXPECT_FALSE(fs::exists(p.config)); }},
      {"read_only_file_systems",
       [](Stage& s) {
         if (!OnDisksOfTheirOwn(s)) return;
         PutFile(s.places.Profile(), ProfileWith(5));
         ASSERT_TRUE(s.mounts.ReadOnly(s.places.app) && s.mounts.ReadOnly(s.places.config));
       },
       9, 5, ProfileWith(5), none, 5, {"Read-only file system", "Read-only file system"}},
      {"full_disks",
       [](Stage& s) {
         if (!OnDisksOfTheirOwn(s)) return;
         PutFile(s.places.Profile(), ProfileWith(5));
         FillDisk(s.places.app);
         FillDisk(s.places.config);
       },
       9, 5, ProfileWith(5), none, 5, {"No space left on device", "No space left on device"}},
      // Another copy holds the turn at both places all the while: the game
      // waits its patience at each, then says so.
      {"busy_in_both_places",
       [](Stage& s) {
         PutFile(s.places.Profile(), ProfileWith(5));
         s.held = std::make_unique<platform::ProfileLock>(
             std::vector<std::string>{s.places.Profile(), s.places.UserProfile()});
         ASSERT_TRUE(s.held->Holds(0) && s.held->Holds(1));
       },
       9, 5, ProfileWith(5), none, 5,
       {"Another copy of the game kept it busy", "Another copy of the game kept it busy"}},
      {"no_regular_file_in_either_place",
       [](Stage& s) {
         ASSERT_EQ(::mkfifo(s.places.Profile().c_str(), 0644), 0);
         Own(s.places.Profile(), Gamer());
         MakeFolder(s.places.UserProfile());
       },
       9, 0, none, none, 0, {"Not a regular file", "Is a folder"}},
      {"lock_files_that_are_no_regular_files",
       [](Stage& s) {
         PutFile(s.places.Profile(), ProfileWith(5));
         MakeFolder(s.places.app + "/." + kProfile + ".lock");
         MakeFolder(s.places.config + "/." + kProfile + ".lock");
       },
       9, 5, ProfileWith(5), none, 5,
       {"Its lock file is not a regular file", "Its lock file is not a regular file"},
       [](const Places& p) {
         EXPECT_TRUE(fs::is_directory(p.app + "/." + kProfile + ".lock"));
         EXPECT_TRUE(fs::is_directory(p.config + "/." + kProfile + ".lock"));
       }},
      {"utf16_little_endian", [](Stage& s) { PutFile(s.places.Profile(), Utf16Profile(5, false)); }, 9, 5,
       Utf16Profile(9, false), none, 9},
      {"utf16_big_endian", [](Stage& s) { PutFile(s.places.Profile(), Utf16Profile(5, true)); }, 9, 5,
       Utf16Profile(9, true), none, 9},
      // What killed saves left: a temporary file (named as the store names
      // them) and the lock file.
      {"left_by_killed_saves",
       [](Stage& s) {
         PutFile(s.places.Profile(), ProfileWith(5));
         PutFile(s.places.app + "/.seesaw-troupe.ini.123456.tmp", ProfileWith(6));
         PutFile(s.places.app + "/.seesaw-troupe.ini.lock", "");
       },
       9, 5, ProfileWith(9), none, 9, {},
       [](const Places& p) { EXPECT_EQ(Listing(p.app), std::vector<std::string>{kProfile}); }},
  };
}

class ProfileSituation : public ::testing::TestWithParam<Situation> {};

// What a file system entry is, so that a situation can see that nothing but
// the profile changed in the executable's folder.
std::string KindOf(const std::string& path) {
  fs::file_status status = fs::symlink_status(path);
  if (!fs::exists(status)) return "nothing";
  if (fs::is_symlink(status)) return "link to " + fs::read_symlink(path).string();
  if (fs::is_directory(status)) return "folder";
  if (fs::is_fifo(status)) return "fifo";
  std::optional<std::string> bytes = ReadFile(path);
  return bytes ? "file of " + std::to_string(bytes->size()) + " bytes" : "other";
}

// Everything in a folder but the profile and what killed saves left.
std::vector<std::string> Others(const std::string& folder) {
  std::vector<std::string> others;
  std::error_code error;
  for (const auto& item : fs::directory_iterator(folder, error)) {
    std::string name = item.path().filename().string();
    if (name != kProfile && !IsLeftOver(name)) others.push_back(name + ": " + KindOf(item.path().string()));
  }
  std::sort(others.begin(), others.end());
  return others;
}

TEST_P(ProfileSituation, ShowsAndStoresTheBestRecord) {
  const Situation& situation = GetParam();
  if (situation.needs_stranger && !AsRoot()) GTEST_SKIP() << "a second user needs a test run as root";
  SKIP_UNLESS_THE_GAMER_CAN_PLAY();
  Base base;
  Places places{base.Path(), base.File("app"), base.File("config")};
  MakeFolder(places.app);
  MakeFolder(places.config, 0700);
  Mounts mounts;
  std::function<void()> in_child;
  std::unique_ptr<platform::ProfileLock> held;
  std::string skip;
  Stage stage{places, mounts, in_child, held, skip};
  situation.lay_out(stage);
  if (HasFatalFailure()) return;
  if (!skip.empty()) GTEST_SKIP() << skip;
  const std::string profile_before = KindOf(places.Profile());
  const std::vector<std::string> others = Others(places.app);

  // SEESAW_TEST_HOLD_AT_EXIT holds the game at its exit until the test is
  // stopped from outside, everything laid out: timeout_leaves_nothing.sh
  // sees that way what a test that its timeout stops leaves behind.
  int hold[2] = {-1, -1};
  if (std::getenv("SEESAW_TEST_HOLD_AT_EXIT") != nullptr) {
    ASSERT_EQ(::pipe2(hold, O_CLOEXEC), 0);
  }
  Outcome exit = RunToEnd(places.app, situation.stack, places.config,
                          {.as_gamer = true, .go_fd = hold[0], .in_child = in_child});
  held.reset();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 0) << exit.output;
  std::string said = "record " + std::to_string(situation.shown) + "\n";
  if (!situation.causes.empty()) {
    said += "message The record could not be saved. / " + places.Profile() + ": " + situation.causes[0] + " / " +
            places.UserProfile() + ": " + situation.causes[1] + "\n";
  }
  EXPECT_EQ(exit.output, said);
  EXPECT_EQ(ReadFile(places.Profile()), situation.beside);
  EXPECT_EQ(ReadFile(places.UserProfile()), situation.user);
  // Nothing else came or went beside the executable, and a profile that is
  // no regular file stays what it was (as does a folder in a lock file's
  // place, which is not the game's to remove).
  std::error_code error;
  for (const auto& item : fs::directory_iterator(places.app, error)) {
    const std::string name = item.path().filename().string();
    EXPECT_FALSE(IsLeftOver(name) && !item.is_directory()) << name << " was left";
  }
  EXPECT_EQ(Others(places.app), others);
  if (profile_before != "nothing" && !profile_before.starts_with("file")) {
    EXPECT_EQ(KindOf(places.Profile()), profile_before);
  }
  if (situation.also_check) situation.also_check(places);

  Outcome next = RunToEnd(places.app, 0, places.config, {.as_gamer = true});
  EXPECT_EQ(next.output, "record " + std::to_string(situation.shown_next) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Exit, ProfileSituation, ::testing::ValuesIn(Situations()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
