/*
 * Makes nine pictures, one per body shape, and ties each to an image control when the form is
 * constructed. The controls point at pictures that stay unfilled until pPicture loads the form and
 * Form_Load assigns them in place. Six are silhouettes drawn from the rectangle blocks of
 * mod_RGN_Data; the others come from two XPM images, one of which is also used mirrored.
 */
#include "rgn/frm_RGN_Picture.h"

#include "rgn/mod_RGN_Data.h"

#include "assets/seesaw.xpm"
#include "assets/weight.xpm"

using platform::COLORREF;
using platform::Geometry;
using platform::Picture;

Tfrm_RGN_Picture frm_RGN_Picture;

namespace {

constexpr COLORREF kWhite = platform::RGB(255, 255, 255);
constexpr COLORREF kBlack = platform::RGB(0, 0, 0);

// Control sizes in twips: the picture's pixel size times 15.
constexpr Geometry kPlace[Tfrm_RGN_Picture::kPictures] = {
    {0, 0, 180, 405}, {0, 0, 180, 405}, {0, 0, 180, 405}, {0, 0, 180, 495},   {0, 0, 180, 495},
    {0, 0, 1350, 270}, {0, 0, 1350, 270}, {0, 0, 1350, 270}, {0, 0, 210, 240},
};

// A plain silhouette: black on every pixel of the shape, white elsewhere.
Picture Silhouette(int shape) {
  const Geometry& place = kPlace[shape];
  // Twips back to pixels: 180 by 405 gives 12 by 27, enough for shape 0, whose bound ends at 10
  // and 26.
  Picture picture(static_cast<int>(place.width) / 15, static_cast<int>(place.height) / 15, kWhite);
  // A local block, so the result does not depend on LoadRGNData having filled the table.
  int32_t block[mod_RGN_Data::kRGNSlotSize] = {};
  mod_RGN_Data::BuildRGNBlock(shape, block);
  for (int i = 0; i < block[mod_RGN_Data::kNCount]; ++i) {
    const int32_t* r = &block[mod_RGN_Data::kFirstRect + 4 * i];
    // Right and bottom are exclusive: {5, 1, 7, 2} blackens pixels 5 and 6 of row 1.
    for (int y = r[1]; y < r[3]; ++y)
      for (int x = r[0]; x < r[2]; ++x) picture.SetPixelColor(x, y, kBlack);
  }
  return picture;
}

}  // namespace

Tfrm_RGN_Picture::Tfrm_RGN_Picture()
    : Form({.name = "frm_RGN_Picture", .caption = "frm_RGN_Picture"}),
      images_{{{this, "pPicture", kPlace[0], &pictures_[0], 0},
               {this, "pPicture", kPlace[1], &pictures_[1], 1},
               {this, "pPicture", kPlace[2], &pictures_[2], 2},
               {this, "pPicture", kPlace[3], &pictures_[3], 3},
               {this, "pPicture", kPlace[4], &pictures_[4], 4},
               {this, "pPicture", kPlace[5], &pictures_[5], 5},
               {this, "pPicture", kPlace[6], &pictures_[6], 6},
               {this, "pPicture", kPlace[7], &pictures_[7], 7},
               {this, "pPicture", kPlace[8], &pictures_[8], 8}}} {}

platform::Image& Tfrm_RGN_Picture::pPicture(int index) {
  Load();
  return images_.at(index);
}

void Tfrm_RGN_Picture::Form_Load() {
  if (pictures_[5].Width() != 0) return;  // pictures are made once
  for (int shape : {0, 1, 2, 3, 4, 6}) pictures_[shape] = Silhouette(shape);
  pictures_[5] = Picture::FromXpm(seesaw_xpm);
  // Taken from picture 5, so it has to come after it.
  pictures_[7] = pictures_[5].Mirrored();
  pictures_[8] = Picture::FromXpm(weight_xpm);
}
