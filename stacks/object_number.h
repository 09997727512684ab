// Object numbers: "card 3", or a control, background, clip or substack whose name given is a
// number. They are read by the 16-bit conversion, but a number that it cannot hold names no
// object (0) instead of wrapping round to another one: card 65538 is not card 2.
#pragma once

#include "util/number_conversion.h"

// False when the text is no number (then it is a name).
inline bool QKObjectNumberParse(QKStringRef text, uint16_t &r_number) {
    if (!QKStringToUInt16(text, r_number))
        return false;
    double real = 0;
    if (QKStringToReal(text, real, false) && !(real > -0.5 && real < 65535.5))
        r_number = 0;
    return true;
}
