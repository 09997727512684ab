// X pixmaps, in the C form and the older definition form:
//
//   /* XPM */                              #define foo_width 3
//   static char *foo[] = {                 #define foo_height 1
//   "3 1 2 1",                             #define foo_ncolors 2
//   "a c #FF0000",                         static char *foo_colors[] = {
//   "b c None s mask",                     "a", "#FF0000",
//   "aba"                                  "b", "None",
//   };                                     };
//                                          static char *foo_pixels[] = {
//                                          "aba"
//                                          };
//
// A colour line is its key (the first characters-per-pixel characters inside its quotes)
// and words: a key word "s", "m", "g4", "g" or "c" and its value. The value of the highest
// ranking key word (c above g above g4 above m above s) that parses is the colour. The
// definition form's lines name the colour without a key word: it counts as a "c" value.
#pragma once

#include "images/formats/image_loader.h"

#include <cstdint>

// "#" and six hexadecimal digits; else a colour name or "#" form of the display's parser;
// else a prefix of "none" (caseless, at least one character), which is transparent (0).
// False when the text is none of those or memory runs out.
bool QKXPMParseColor(const char *chars, uint32_t length, uint32_t &r_pixel);
