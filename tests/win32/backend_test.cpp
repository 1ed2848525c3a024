// The Windows backend on the system itself, run under Wine: the two copies
// of a window's image (the record's Raster and its memory DC), the clip and
// the outline handed to the system, the regions the calls keep alive, the
// timers of the message loop, and the record file beside the executable.
#include "platform/win32/backend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/profile.h"
#include "platform/system.h"
#include "platform/win32/gdi_objects.h"
#include "rgn/mod_RGN_UserFunction.h"
#include "tests/platform/probe.h"

// Inside the platform's namespace its names come before the system's of the
// same spelling (HRGN, CreateRectRgn, Sleep ...); the system's carry "::".
namespace platform {
namespace {

using platform_test::PixelDesign;
using platform_test::Probe;

constexpr COLORREF kBlue = RGB(0, 0, 255), kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0),
                   kYellow = RGB(255, 255, 0);

const std::vector<Rect> kWeight = {{6, 1, 8, 2},  {5, 2, 6, 4},   {8, 2, 9, 4},    {4, 4, 10, 5},
                                   {3, 5, 11, 7}, {2, 7, 12, 10}, {1, 10, 13, 14}, {2, 14, 13, 15}};

HRGN Weight() {
  std::vector<int32_t> block = {32, RDH_RECTANGLES, 8, 128, 0, 0, 0, 0};
  for (const Rect& r : kWeight) block.insert(block.end(), {r.left, r.top, r.right, r.bottom});
  return ExtCreateRegion(nullptr, static_cast<uint32_t>(block.size() * 4), block.data());
}

// The memory DC read back pixel by pixel through GDI, against the image the
// shared code sees.
::testing::AssertionResult SurfaceHoldsImage(Window& w) {
  ::HDC dc = win32::NativeOf(w)->surface;
  for (int y = 0; y < w.image.Height(); ++y) {
    for (int x = 0; x < w.image.Width(); ++x) {
      COLORREF seen = ::GetPixel(dc, x, y), wanted = ToColorRef(w.image.At(x, y));
      if (seen != wanted)
        return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << std::hex
                                             << seen << " on the DC, " << wanted << " in the image";
    }
  }
  return ::testing::AssertionSuccess();
}

COLORREF At(Window& w, int x, int y) { return ToColorRef(w.image.At(x, y)); }

TEST(Surfaces, WhatEitherSideDrawsTheOtherHolds) {
  Probe f(PixelDesign("f", 10, 10, 40, 30, kBlue));
  f.Show();
  Window& w = f.NativeWindow();
  EXPECT_TRUE(SurfaceHoldsImage(w)) << "a new window";

  // The shared code's drawing, the clip selected through the system.
  f.Line(0, 7 * 15, 40 * 15, 7 * 15, kYellow);  // row 7
  HRGN clip = CreateRectRgn(2, 2, 6, 6);
  ASSERT_EQ(SelectClipRgn(f.hdc(), clip), SIMPLEREGION);
  f.PaintPicture(Picture(8, 8, kRed), 0, 0);
  EXPECT_EQ(At(w, 3, 3), kRed);
  EXPECT_EQ(At(w, 7, 7), kYellow) << "the picture reached past the clip";
  EXPECT_EQ(At(w, 7, 1), kBlue) << "the picture reached past the clip";
  EXPECT_TRUE(SurfaceHoldsImage(w)) << "after a line and a clipped picture";

  // GDI's drawing keeps to the same clip, and reaches the image.
  LOGBRUSH green{BS_SOLID, kGreen, 0};
  HBRUSH brush = CreateBrushIndirect(&green);
  HRGN square = CreateRectRgn(0, 0, 20, 20);
  ASSERT_TRUE(FillRgn(f.hdc(), square, brush));
  EXPECT_EQ(At(w, 4, 4), kGreen);
  EXPECT_EQ(At(w, 10, 10), kBlue) << "the fill reached past the clip";
  ASSERT_NE(SelectClipRgn(f.hdc(), 0), ERROR);
  ASSERT_TRUE(FillRgn(f.hdc(), square, brush));
  EXPECT_EQ(At(w, 10, 10), kGreen);
  EXPECT_TRUE(SurfaceHoldsImage(w)) << "after the fills";

  // A picture box's image, filled by the shared code, copied by GDI.
  PictureBox& box = f.Controls().AddPictureBox("box");
  box.SetBackColor(kRed);
  ASSERT_TRUE(BitBlt(f.hdc(), 25, 5, 10, 10, box.hdc(), 0, 0, SRCCOPY));
  EXPECT_EQ(At(w, 25, 5), kRed);
  EXPECT_EQ(At(w, 34, 14), kRed);
  EXPECT_EQ(At(w, 35, 15), kBlue);
  EXPECT_TRUE(SurfaceHoldsImage(w)) << "after a copy from a picture box";

  // Text drawn by GDI lands in the image.
  f.SetForeColor(kYellow);
  f.SetCurrentX(0);
  f.SetCurrentY(16 * 15);
  f.Print("Wine");
  int text_pixels = 0;
  for (int y = 16; y < 30; ++y)
    for (int x = 0; x < 25; ++x) text_pixels += At(w, x, y) != kBlue && At(w, x, y) != kGreen;
  EXPECT_GT(text_pixels, 10) << "no text in the image";
  EXPECT_TRUE(SurfaceHoldsImage(w)) << "after text";

  // A new size: the DC takes the image's new size, holding what both share.
  f.SetWidth(60 * 15);
  EXPECT_EQ(w.image.Width(), 60);
  EXPECT_TRUE(SurfaceHoldsImage(w)) << "after a resize";
  for (HGDIOBJ h : {clip, square, brush}) EXPECT_TRUE(DeleteObject(h));
}

TEST(Surfaces, TheClipIsTheSystemsAndTheRecordsAlike) {
  Probe f(PixelDesign("f", 0, 0, 20, 20));
  Window& w = f.NativeWindow();
  ::HDC dc = win32::NativeOf(w)->surface;
  HRGN weight = Weight();
  EXPECT_EQ(SelectClipRgn(f.hdc(), weight), COMPLEXREGION);
  EXPECT_TRUE(w.clipped);
  EXPECT_EQ(w.clip.Rects(), kWeight);
  ::HRGN system = ::CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(::GetClipRgn(dc, system), 1);
  EXPECT_EQ(win32::RegionRects(system), kWeight);
  // A copy: the region may go at once.
  EXPECT_TRUE(DeleteObject(weight));
  EXPECT_EQ(w.clip.Rects(), kWeight);

  EXPECT_NE(SelectClipRgn(f.hdc(), 0), ERROR);
  EXPECT_FALSE(w.clipped);
  EXPECT_EQ(::GetClipRgn(dc, system), 0) << "the system still clips";
  EXPECT_EQ(SelectClipRgn(f.hdc(), weight), ERROR) << "a deleted region";
  EXPECT_EQ(SelectClipRgn(0xDEAD, 0), ERROR) << "an unknown surface";
  ::DeleteObject(system);
}

TEST(Outlines, TheSystemShowsTheOutlineAndTheRecordKeepsIt) {
  Probe f(PixelDesign("f", 0, 0, 20, 20));
  f.Show();
  ::HWND window = win32::SystemWindow(f.NativeWindow());
  const size_t base = LiveRegionCount();

  HRGN weight = Weight();
  ASSERT_NE(SetWindowRgn(f.hwnd(), weight, true), 0);
  EXPECT_EQ(f.NativeWindow().outline, weight);
  EXPECT_EQ(LiveRegionCount(), base + 1) << "the outline is a live region";
  ::HRGN shown = ::CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(::GetWindowRgn(window, shown), COMPLEXREGION);
  EXPECT_EQ(win32::RegionRects(shown), kWeight);
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(f.hwnd(), copy), COMPLEXREGION);
  EXPECT_EQ(GetRegionRects(copy), kWeight);

  // A new outline replaces the old one, which is deleted; the same one
  // handed over again stays.
  HRGN square = CreateRectRgn(0, 0, 5, 5);
  ASSERT_NE(SetWindowRgn(f.hwnd(), square, true), 0);
  EXPECT_FALSE(DeleteObject(weight)) << "the outline replaced was not deleted";
  ASSERT_NE(SetWindowRgn(f.hwnd(), square, true), 0);
  ASSERT_EQ(::GetWindowRgn(window, shown), SIMPLEREGION);
  EXPECT_EQ(win32::RegionRects(shown), (std::vector<Rect>{{0, 0, 5, 5}}));
  EXPECT_EQ(LiveRegionCount(), base + 2) << "the outline and the copy";

  // Nothing changes hands when the call fails.
  EXPECT_EQ(SetWindowRgn(f.hwnd(), weight, true), 0) << "a deleted region";
  EXPECT_EQ(SetWindowRgn(0xDEAD, copy, true), 0) << "an unknown window";
  EXPECT_TRUE(DeleteObject(copy));
  EXPECT_EQ(f.NativeWindow().outline, square);

  for (int i = 0; i < 300; ++i) SetWindowRgn(f.hwnd(), CreateRectRgn(0, 0, i + 1, 2), true);
  EXPECT_EQ(LiveRegionCount(), base + 1);
  f.Unload();
  EXPECT_EQ(LiveRegionCount(), base) << "the unloaded window's outline lives on";
  ::DeleteObject(shown);
}

TEST(Outlines, AStackDrawnOverAndOverKeepsTheRegionCountFlat) {
  Probe stack(PixelDesign("stack", 0, 0, 10, 10));
  mod_RGN_UserFunction::InitRGNCanvas(stack, 2);
  const size_t base = LiveRegionCount();
  for (int draw = 0; draw < 200; ++draw) {
    for (int i = 0; i < 5; ++i)
      mod_RGN_UserFunction::AddRGNCanvas(0, stack, 1500 + 15 * (draw % 3), 6000 - 405 * i, kRed);
    mod_RGN_UserFunction::DrawRGNCanvas(stack);
  }
  EXPECT_EQ(LiveRegionCount(), base + 1) << "more than the stack's outline is alive";
  // The last draw put the top performer (shape 0) at (101, 292); (4, 16) is
  // inside its body.
  Window& w = stack.NativeWindow();
  EXPECT_EQ(At(w, 101 + 4, 292 + 16), kRed);
  EXPECT_TRUE(SurfaceHoldsImage(w));
}

class TickingForm : public Form {
 public:
  TickingForm() : Form(PixelDesign("ticking", 0, 0, 10, 10)) {}
  int ticks = 0;
  Timer clock{this, "clock", [this] { ++ticks; }, 10};
};

TEST(Events, TimersTickInThePumpOnlyWhileEnabled) {
  TickingForm form;
  form.Load();
  Sleep(60);
  DoEvents();
  EXPECT_GE(form.ticks, 1) << "a due timer did not tick in DoEvents";
  Sleep(60);
  DoEvents();
  const int ticked = form.ticks;
  EXPECT_GE(ticked, 2);
  form.clock.SetEnabled(false);
  Sleep(60);
  DoEvents();
  EXPECT_EQ(form.ticks, ticked) << "a stopped timer ticked";
  form.clock.SetEnabled(true);
  form.Unload();
  Sleep(60);
  DoEvents();
  EXPECT_EQ(form.ticks, ticked) << "the timer of an unloaded form ticked";
}

// The pixels a text leaves on a white form, as a picture to compare.
std::vector<std::pair<int, int>> Ink(Probe& f, std::string_view text) {
  f.Cls();
  f.Print(text);
  Window& w = f.NativeWindow();
  std::vector<std::pair<int, int>> ink;
  for (int y = 0; y < w.image.Height(); ++y)
    for (int x = 0; x < w.image.Width(); ++x)
      if (At(w, x, y) != RGB(255, 255, 255)) ink.emplace_back(x, y);
  return ink;
}

// Latin text in the game's Japanese face, as the balloon draws its count and
// a dialog's button shows "OK": each character its own glyph, never the box
// of a missing one, whether the face is installed or the system stands in
// for it with a font that has no Latin letters. The box is one picture for
// every character it replaces, so characters drawn alike are boxes.
TEST(Text, LatinLettersAndDigitsShowTheirGlyphsInTheJapaneseFace) {
  Probe f(PixelDesign("f", 10, 10, 60, 30, RGB(255, 255, 255)));
  f.Show();
  f.SetFontName("ＭＳ Ｐゴシック");
  f.SetFontSize(8.25f);
  f.SetForeColor(RGB(0, 0, 0));
  std::vector<std::string> characters;
  std::vector<std::vector<std::pair<int, int>>> pictures;
  for (char c : std::string_view("0123456789OK!")) {
    characters.emplace_back(1, c);
    pictures.push_back(Ink(f, characters.back()));
    EXPECT_FALSE(pictures.back().empty()) << "'" << c << "' leaves no ink";
  }
  for (size_t i = 0; i < pictures.size(); ++i)
    for (size_t j = i + 1; j < pictures.size(); ++j)
      EXPECT_NE(pictures[i], pictures[j]) << "'" << characters[i] << "' and '" << characters[j]
                                          << "' are drawn alike: boxes of missing glyphs";
  // A button's caption is shown by the system in one font, which has every
  // glyph of it.
  ::HDC screen = ::GetDC(nullptr);
  ::HGDIOBJ previous = ::SelectObject(screen, win32::FontForText(screen, Font{}, L"OK"));
  WORD glyphs[2];
  ::GetGlyphIndicesW(screen, L"OK", 2, glyphs, GGI_MARK_NONEXISTING_GLYPHS);
  ::SelectObject(screen, previous);
  ::ReleaseDC(nullptr, screen);
  EXPECT_NE(glyphs[0], 0xFFFF) << "the button's font has no 'O'";
  EXPECT_NE(glyphs[1], 0xFFFF) << "the button's font has no 'K'";
}

TEST(Profile, TheRecordLiesBesideTheExecutable) {
  char module[MAX_PATH];
  std::string exe(module, ::GetModuleFileNameA(nullptr, module, sizeof module));
  std::string beside = exe.substr(0, exe.size() - 4) + ".ini";  // backend_test.ini
  ::DeleteFileA(beside.c_str());
  EXPECT_EQ(mod_RGN_UserFunction::ReadIni("SAVEDATA", "MaxPlayer"), "");
  mod_RGN_UserFunction::WriteIni("SAVEDATA", "MaxPlayer", "12");
  std::ifstream file(beside, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "[SAVEDATA]\r\nMaxPlayer=12\r\n");
  EXPECT_EQ(mod_RGN_UserFunction::ReadIni("SAVEDATA", "MaxPlayer"), "12");
  file.close();
  ::DeleteFileA(beside.c_str());
}

// Another spelling of a path under Wine: its Unix path through drive Z:,
// which maps the Unix root; empty on Windows itself.
std::string ThroughDriveZ(const std::string& path) {
  using UnixName = char*(__cdecl*)(const wchar_t*);
  auto unix_name = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32"), "wine_get_unix_file_name")));
  if (unix_name == nullptr) return {};
  std::wstring wide(path.begin(), path.end());
  char* name = unix_name(wide.c_str());
  if (name == nullptr) return {};
  std::string spelled = std::string("Z:") + name;
  ::HeapFree(::GetProcessHeap(), 0, name);
  for (char& c : spelled) c = c == '/' ? '\\' : c;
  return spelled;
}

// Holds the turn at a profile in a thread of its own (a mutex is its
// owning thread's), until it is let go.
class TurnInAnotherThread {
 public:
  explicit TurnInAnotherThread(std::string path) : path_(std::move(path)) {
    taken_ = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    let_go_ = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = ::CreateThread(nullptr, 0, &Run, this, 0, nullptr);
    ::WaitForSingleObject(taken_, 10000);
  }
  ~TurnInAnotherThread() {
    ::SetEvent(let_go_);
    ::WaitForSingleObject(thread_, 10000);
    for (::HANDLE h : {thread_, taken_, let_go_}) ::CloseHandle(h);
  }
  bool held = false;

 private:
  static DWORD WINAPI Run(void* self) {
    auto* turn = static_cast<TurnInAnotherThread*>(self);
    ProfileLock lock({turn->path_});
    turn->held = lock.Holds(0);
    ::SetEvent(turn->taken_);
    ::WaitForSingleObject(turn->let_go_, INFINITE);
    return 0;
  }
  std::string path_;
  ::HANDLE taken_, let_go_, thread_;
};

// The turn is the file's, not the path's: while one copy holds it, a copy
// that names the same file another way waits (and here gives up, busy),
// whether the file is there yet or not; another file's turn is free.
TEST(Profile, OneTurnPerFileWhateverPathNamesIt) {
  char temp[MAX_PATH];
  std::string folder(temp, ::GetTempPathA(sizeof temp, temp));
  folder += "seesaw turn folder";
  ::CreateDirectoryA(folder.c_str(), nullptr);
  const std::string file = folder + "\\seesaw-troupe.ini", missing = folder + "\\not-yet.ini";
  std::ofstream(file) << "[SAVEDATA]\r\nMaxPlayer=3\r\n";

  auto upper = [](std::string text) {
    ::CharUpperBuffA(text.data(), static_cast<DWORD>(text.size()));
    return text;
  };
  char short_name[MAX_PATH];
  DWORD short_length = ::GetShortPathNameA(file.c_str(), short_name, sizeof short_name);
  char short_folder[MAX_PATH];
  DWORD short_folder_length = ::GetShortPathNameA(folder.c_str(), short_folder, sizeof short_folder);
  ASSERT_GT(short_length, 0u);
  ASSERT_GT(short_folder_length, 0u);
  struct Case {
    std::string what, held, asked;
  };
  std::vector<Case> cases = {
      {"letter case", file, upper(file)},
      {"a short name", file, std::string(short_name, short_length)},
      {"a short folder name, the file not there yet", missing,
       std::string(short_folder, short_folder_length) + "\\not-yet.ini"},
      {"a dot in the path", file, folder + "\\.\\seesaw-troupe.ini"},
  };
  if (std::string z = ThroughDriveZ(file); !z.empty()) {
    cases.push_back({"drive Z:", file, z});
    cases.push_back({"drive Z:, the file not there yet", missing, ThroughDriveZ(folder) + "\\not-yet.ini"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what + ": " + c.asked);
    TurnInAnotherThread holder(c.held);
    ASSERT_TRUE(holder.held);
    ProfileLock asked({c.asked}, std::chrono::milliseconds(100));
    EXPECT_FALSE(asked.Holds(0));
    EXPECT_EQ(asked.Why(0), "Another copy of the game kept it busy");
    ProfileLock other({folder + "\\other.ini"}, std::chrono::milliseconds(100));
    EXPECT_TRUE(other.Holds(0)) << other.Why(0);
  }
  ::DeleteFileA(file.c_str());
  ::RemoveDirectoryA(folder.c_str());
}

}  // namespace
}  // namespace platform
