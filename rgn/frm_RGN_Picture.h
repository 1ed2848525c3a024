// The hidden form that holds the pictures of the body shapes 0 to 8, one
// image control each. Pictures are only ever painted clipped to their shape,
// so their background never shows.
#pragma once

#include <array>

#include "platform/forms.h"

class Tfrm_RGN_Picture : public platform::Form {
 public:
  static constexpr int kPictures = 9;

  Tfrm_RGN_Picture();
  // Image control `index` (0 to 8) of the array pPicture; loads the form.
  platform::Image& pPicture(int index);

  void Form_Load() override;

 private:
  std::array<platform::Picture, kPictures> pictures_;
  std::array<platform::Image, kPictures> images_;
};

extern Tfrm_RGN_Picture frm_RGN_Picture;
