/*
 * Builds the version dialog from fixed captions and places in twips, and supplies the icon that
 * serves both its window and its picture. The OK button unloads the form, which ends the modal
 * loop started by Show.
 */
#include "game/frm_Version.h"

#include "assets/icon.xpm"

using platform::Font;
using platform::RGB;

const platform::Picture& GameIcon() {
  // Converted once, on the first call, because the global form below already asks for it while it
  // is being constructed.
  static const platform::Picture icon = platform::Picture::FromXpm(icon_xpm);
  return icon;
}

Tfrm_Version frm_Version;

namespace {
// Negative, so it cannot coincide with a value RGB makes.
constexpr int64_t kWindowText = -1;  // the system's window-text colour
}

Tfrm_Version::Tfrm_Version()
    : Form({.name = "frm_Version",
            .caption = "バージョン情報",
            .width = 3945,
            .height = 1155,  // Label1 ends at 1155: all of its line shows
            .border_style = 3,
            .start_up_position = 2,
            .icon = &GameIcon()}),
      Command1(this, "Command1", "OK", {3075, 120, 795, 345}, [this] { Command1_Click(); }, true),
      Label3(this, "Label3", "シーソー一座", {885, 180, 2220, 285},
             Font{.name = "ＭＳ Ｐ明朝", .size = 11.25f, .bold = true, .charset = 128}),
      Label2(this, "Label2", "Version 1.1.0", {1515, 525, 1515, 285},
             Font{.name = "Times New Roman", .size = 9.75f, .bold = true, .charset = 0}, 1),
      Line1_2(this, "Line1", 2, -135, 870, 10330, 870, RGB(255, 255, 255), 1),
      Line1_3(this, "Line1", 3, -45, 885, 10330, 885, kWindowText, 2),
      Line1_4(this, "Line1", 4, -60, 870, 10330, 870, RGB(255, 255, 255), 1),
      Label1(this, "Label1", "Stack the whole troupe!", {780, 930, 2775, 225}),
      Image1(this, "Image1", {180, 210, 480, 480}, &GameIcon()) {}

void Tfrm_Version::Command1_Click() { Unload(); }
