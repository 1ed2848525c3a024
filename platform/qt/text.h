// Text in the forms' fonts: the fonts the game names, resolved to installed
// ones, measured and drawn on window images, for both backends on Qt.
#pragma once

#include <QFont>
#include <string_view>

#include "platform/driver.h"

namespace platform::qt {

// The font of a form or control as Qt draws it on the screen: the family the
// game names, or the installed font that stands in for it, its size in
// points at the screen's logical DPI, bold when asked. What the desktop's
// own pieces show (menus, the message box) is in it.
QFont ToQFont(const Font& font);

// The same font sized for the program's pixels, as on a screen of 96 dots
// per inch, whatever the desktop's DPI: the size the text of a form laid out
// in twips must have to fit it. For widgets on the screen.
QFont SceneFont(const Font& font);

int TextWidthPixels(const Font& font, std::string_view text);

// Draws one line of text on the window's image, the top of the line at y,
// within the window's clip region while it is clipped. Returns the box of
// image pixels that may have changed, cut to the image.
Rect DrawText(Window& w, const Font& font, std::string_view text, int x, int y, uint32_t pixel);

}  // namespace platform::qt
