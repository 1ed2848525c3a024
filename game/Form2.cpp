/*
 * Defines the one Form2 object and its designed place and size.
 */
#include "game/Form2.h"

TForm2 Form2;

TForm2::TForm2()
    : Form({.name = "Form2", .caption = "Form2", .left = 495, .top = 4935, .width = 1575, .height = 795}) {}
