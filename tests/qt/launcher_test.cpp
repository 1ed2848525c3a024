// The choice of the desktop program's backend: the entries asked in their
// order, the one SEESAW_BACKEND names, and the reasons given when none can
// play; and the program's own list, on a machine without a compositor.
#include "platform/launcher/launcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::launcher::Backends;
using platform::launcher::Choice;
using platform::launcher::Choose;
using platform::qt::BackendEntry;

// Three stand-in backends whose availability a case sets; each records
// that it was asked, and how.
struct Asked {
  std::string name;
  bool named;
};
// Filled by each probe in the order of the calls. Being global it outlives a case, so it has to be
// emptied before the next one.
std::vector<Asked> g_asked;
bool g_available[3];
bool g_third_says_why = true;

template <int I>
bool Available(bool named, std::string* why) {
  static const char* const names[] = {"first", "second", "third"};
  g_asked.push_back({names[I], named});
  // A reason is written only on a refusal. With g_third_says_why false the third refuses and
  // leaves *why as it found it, and the matching case expects the second's reason to be reported.
  if (!g_available[I] && (I != 2 || g_third_says_why)) *why = std::string(names[I]) + " cannot play here";
  return g_available[I];
}

// The entries are named objects because a case tells the chosen one by its address.
const BackendEntry kFirst{"first", Available<0>, nullptr, nullptr};
const BackendEntry kSecond{"second", Available<1>, nullptr, nullptr};
const BackendEntry kThird{"third", Available<2>, nullptr, nullptr};
const std::vector<const BackendEntry*> kStandIns{&kFirst, &kSecond, &kThird};

// Each case sets the globals the probes read, calls Choose once, then compares the result and the
// list of probes that ran.
TEST(Launcher, AsksTheBackendsInOrderOrOnlyTheOneNamed) {
  struct Case {
    const char* what;
    const char* named;
    bool available[3];
    bool third_says_why;
    const BackendEntry* chosen;
    // Compared whole, so a probe too many fails as well: with {false, true, true} the second
    // accepts, and the third must not be asked.
    std::vector<std::string> asked;  // in order
    std::string error;
    // 0 with a backend chosen, 1 when those asked all refuse, 2 when the name matches no entry,
    // and then none is asked.
    int status;
  } cases[] = {
      {"the first available", "", {false, true, true}, true, &kSecond, {"first", "second"}, "", 0},
      {"the first one, if it can", "", {true, true, true}, true, &kFirst, {"first"}, "", 0},
      {"none available: the last one's reason", "", {false, false, false}, true, nullptr,
       {"first", "second", "third"}, "third cannot play here", 1},
      // As Wayland's says nothing where no session of its own is set.
      {"none available, the last without a reason: the one before it", "", {false, false, false}, false, nullptr,
       {"first", "second", "third"}, "second cannot play here", 1},
      {"the one named, though an earlier one could", "third", {true, true, true}, true, &kThird, {"third"}, "", 0},
      {"the one named cannot: no other is tried", "second", {true, false, true}, true, nullptr, {"second"},
       "second cannot play here", 1},
      {"a name no backend has", "fourth", {true, true, true}, true, nullptr, {},
       "SEESAW_BACKEND is first or second or third, not 'fourth'", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_asked.clear();
    std::copy(std::begin(c.available), std::end(c.available), g_available);
    g_third_says_why = c.third_says_why;
    const Choice choice = Choose(kStandIns, c.named);
    EXPECT_EQ(choice.backend, c.chosen);
    EXPECT_EQ(choice.error, c.error);
    EXPECT_EQ(choice.status, c.status);
    std::vector<std::string> asked;
    for (const Asked& a : g_asked) {
      asked.push_back(a.name);
      // A probe is told it was named exactly when the case gives a name, so an empty one must
      // arrive as false.
      EXPECT_EQ(a.named, *c.named != '\0') << a.name;
    }
    EXPECT_EQ(asked, c.asked);
  }
}

// Sets environment variables for as long as it lives (nullptr: unset).
class Environment {
 public:
  Environment(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (auto [name, value] : values) {
      const char* old = std::getenv(name);
      // Copied before the variable changes, since setenv may invalidate what getenv returned. The
      // optional keeps unset apart from set but empty, so each comes back as it was.
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
      if (value)
        setenv(name, value, 1);
      else
        unsetenv(name);
    }
  }
  // Runs also when a failed ASSERT leaves the test early, so no later test inherits the changed
  // variables.
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Launcher, TheProgramTriesWaylandThenX11) {
  std::vector<std::string> names;
  for (const BackendEntry* backend : Backends()) names.push_back(backend->name);
  // The order counts: with no name given, the first backend that can play is taken.
  EXPECT_EQ(names, (std::vector<std::string>{"wayland", "x11"}));
}

TEST(Launcher, WithoutAWaylandSessionTheProgramPlaysOnX11) {
  // Qt on a platform of the user's: X11's backend asks for no X server then.
  Environment env{{"WAYLAND_DISPLAY", nullptr}, {"QT_QPA_PLATFORM", "offscreen"}};
  const Choice choice = Choose(Backends(), "");
  // An ASSERT, because the next line reads through the pointer.
  ASSERT_NE(choice.backend, nullptr) << choice.error;
  EXPECT_STREQ(choice.backend->name, "x11");
}

TEST(Launcher, WaylandAskedForWithoutACompositorSaysWhy) {
  // A relative display name is looked up under XDG_RUNTIME_DIR, so the socket sought is
  // /nonexistent/seesaw-no-such-compositor.
  Environment env{{"WAYLAND_DISPLAY", "seesaw-no-such-compositor"}, {"XDG_RUNTIME_DIR", "/nonexistent"}};
  // Naming the backend keeps X11 from being tried, so the result is the same on a machine with an
  // X server.
  const Choice choice = Choose(Backends(), "wayland");
  EXPECT_EQ(choice.backend, nullptr);
  EXPECT_EQ(choice.error, "cannot play on Wayland: no Wayland compositor to connect to");
  EXPECT_EQ(choice.status, 1);
}

TEST(Launcher, X11WithoutAnXServerSaysWhy) {
  // QT_QPA_PLATFORM is cleared too: a value inherited from the shell, such as offscreen, would let
  // X11's backend accept without a display, as in the test further up.
  Environment env{{"WAYLAND_DISPLAY", nullptr}, {"QT_QPA_PLATFORM", nullptr}, {"DISPLAY", nullptr}};
  const Choice choice = Choose(Backends(), "");
  EXPECT_EQ(choice.backend, nullptr);
  EXPECT_EQ(choice.error, "no display to play on (DISPLAY is not set)");
  EXPECT_EQ(choice.status, 1);
}

}  // namespace
