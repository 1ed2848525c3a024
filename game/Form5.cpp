/*
 * Defines the one Form5 object and the design that each load starts from.
 */
#include "game/Form5.h"

TForm5 Form5;

TForm5::TForm5()
    : Form({.name = "Form5",
            .caption = "Form5",
            .left = 0,
            .top = 0,
            .width = 4680,
            .height = 3195,
            .start_up_position = 3}) {}
