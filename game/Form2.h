// Form2: the next performer, standing on the seesaw or in flight; a
// silhouette filled with the performer's colour.
#pragma once

#include "platform/forms.h"

class TForm2 : public platform::Form {
 public:
  TForm2();
};

extern TForm2 Form2;
