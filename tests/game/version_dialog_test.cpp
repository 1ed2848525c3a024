// The version dialog's design: the window, and every control back to front
// with its place, size, colour and font, as the form declares them.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "game/frm_Version.h"
#include "platform/forms.h"

namespace {

using namespace platform;

// The %g format keeps six significant digits and drops trailing zeros, so a float of 3075 reads
// "3075" and 11.25 reads "11.25". That lets the expected table hold plain text instead of
// comparing floats.
std::string Number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

std::string Place(const Geometry& g) {
  return "at " + Number(g.left) + "," + Number(g.top) + " size " + Number(g.width) + "x" +
         Number(g.height);
}

// A null font means the control sets none of its own. It has to be tested before the fields are
// read, and it gets its own wording so that an inherited font can't pass for an explicit one.
std::string FontText(const Font* font) {
  if (font == nullptr) return "the dialog's font";
  return "font " + font->name + " " + Number(font->size) + "pt" + (font->bold ? " bold" : "") +
         " charset " + std::to_string(font->charset);
}

std::string Colour(int64_t colour) {
  // The value -1 stands for the window-text colour and must be caught before the cast below. As an
  // unsigned 64-bit number it would print as sixteen F digits, one more than the buffer holds
  // beside its terminator.
  if (colour == -1) return "window-text";
  char text[16];
  std::snprintf(text, sizeof text, "%06llX", static_cast<unsigned long long>(colour));
  return text;
}

// One line per control, in the words of the table below.
std::string Describe(const Control& c) {
  // A negative index means the control belongs to no array, so its name stands alone, as in
  // "Label1". Index 0 or above is appended, as in "Label2(1)".
  std::string name = c.Name() + (c.Index() >= 0 ? "(" + std::to_string(c.Index()) + ")" : "");
  if (auto* b = dynamic_cast<const CommandButton*>(&c))
    return name + " button \"" + b->Caption() + "\" " + Place(b->Place()) +
           (b->IsDefault() ? " default" : "") + (b->IsCancel() ? " cancel" : "");
  if (auto* l = dynamic_cast<const Label*>(&c))
    return name + " label \"" + l->Caption() + "\" " + Place(l->Place()) + " " + FontText(l->OwnFont());
  if (auto* line = dynamic_cast<const LineControl*>(&c))
    return name + " line " + Number(line->X1()) + "," + Number(line->Y1()) + " to " +
           Number(line->X2()) + "," + Number(line->Y2()) + " colour " + Colour(line->Color()) +
           " width " + std::to_string(line->WidthPixels());
  // The picture is compared by address, so a different object with the same pixels would still
  // read "another picture".
  if (auto* image = dynamic_cast<const Image*>(&c))
    return name + " image " + Place(image->Place()) +
           (image->GetPicture() == &GameIcon() ? " the icon" : " another picture");
  // A control of a further kind ends up here with text that equals no row of the table, so it
  // fails the comparison instead of being skipped.
  return name + " of an unexpected kind";
}

TEST(VersionDialog, TheControlsBackToFront) {
  // Rows are compared by position, so a control that is missing, added or restacked fails just as
  // a changed property does. The Label2(1) row is two adjacent literals joined into one string; a
  // comma between them would make nine rows of eight.
  const std::vector<std::string> expected = {
      "Command1 button \"OK\" at 3075,120 size 795x345 default",
      "Label3 label \"シーソー一座\" at 885,180 size 2220x285 font ＭＳ Ｐ明朝 11.25pt bold charset 128",
      "Label2(1) label \"Version 1.1.0\" at 1515,525 size 1515x285 font Times New Roman 9.75pt bold "
      "charset 0",
      "Line1(2) line -135,870 to 10330,870 colour FFFFFF width 1",
      "Line1(3) line -45,885 to 10330,885 colour window-text width 2",
      "Line1(4) line -60,870 to 10330,870 colour FFFFFF width 1",
      "Label1 label \"Stack the whole troupe!\" at 780,930 size 2775x225 the dialog's font",
      "Image1 image at 180,210 size 480x480 the icon",
  };
  std::vector<std::string> seen;
  for (const Control* c : frm_Version.DesignedControls()) seen.push_back(Describe(*c));
  EXPECT_EQ(seen, expected);
}

TEST(VersionDialog, TheWindow) {
  const FormDesign& design = frm_Version.Design();
  EXPECT_EQ(design.caption, "バージョン情報");
  EXPECT_EQ(design.border_style, 3) << "a fixed dialog frame";
  EXPECT_TRUE(design.control_box);
  EXPECT_FALSE(design.show_in_taskbar);
  EXPECT_EQ(design.start_up_position, 2) << "centred on the screen";
  EXPECT_EQ(design.width, 3945);
  EXPECT_EQ(design.height, 1155);
  // The icon: 32 x 32 pixels in at most 16 colours.
  ASSERT_EQ(design.icon, &GameIcon());
  // Both sizes are asserted rather than expected, because the loops below read pixels up to 31,31
  // and must not run on a smaller picture.
  ASSERT_EQ(GameIcon().Width(), 32);
  ASSERT_EQ(GameIcon().Height(), 32);
  std::set<COLORREF> colours;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) colours.insert(GameIcon().PixelColor(x, y));
  EXPECT_LE(colours.size(), 16u);
}

TEST(VersionDialog, EveryBoxedControlLiesWhollyInsideAndTheLinesCrossIt) {
  const float width = frm_Version.Design().width, height = frm_Version.Design().height;
  for (const Control* c : frm_Version.DesignedControls()) {
    SCOPED_TRACE(Describe(*c));
    // Stays null unless one of the three casts below matches. The assertion after the line branch
    // then ends the test before a null place is read.
    const Geometry* g = nullptr;
    if (auto* b = dynamic_cast<const CommandButton*>(c)) g = &b->Place();
    if (auto* l = dynamic_cast<const Label*>(c)) g = &l->Place();
    if (auto* i = dynamic_cast<const Image*>(c)) g = &i->Place();
    // A line has end points instead of a box and is meant to overrun both sides: one runs from
    // -135 to 10330 across a width of 3945. The continue is needed because g is still null here.
    if (auto* line = dynamic_cast<const LineControl*>(c)) {
      EXPECT_LT(line->X1(), 0);
      EXPECT_GT(line->X2(), width);
      EXPECT_GT(line->Y1(), 0);
      EXPECT_LT(line->Y1(), height);
      continue;
    }
    ASSERT_NE(g, nullptr);
    EXPECT_GE(g->left, 0);
    EXPECT_GE(g->top, 0);
    EXPECT_LE(g->left + g->width, width);
    // Touching the bottom edge is allowed: Label1 starts at 930 and is 225 high, which ends
    // exactly at the dialog's height of 1155.
    EXPECT_LE(g->top + g->height, height) << "its last line would be cut";
  }
}

}  // namespace
