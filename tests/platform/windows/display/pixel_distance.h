// How far apart two pixels' colours are: the largest difference of red, green or blue.
#pragma once

#include <cstdint>
#include <cstdlib>

inline int ChannelDistance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int d = std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF));
        worst = d > worst ? d : worst;
    }
    return worst;
}
