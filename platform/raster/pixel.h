// Pixel arithmetic of the kit: 32-bit words alpha 24-31, red 16-23, green 8-15, blue 0-7.
#pragma once

#include <cstdint>

// x / 255 rounded, for x up to 255 x 255 (and a little beyond): (x + 128 + ((x + 128) >> 8)) >> 8.
inline uint32_t QKRasterDiv255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline uint32_t QKRasterAlpha(uint32_t pixel) { return pixel >> 24; }

// Each of the three colour channels scaled by the word's own alpha (rounded), alpha kept.
// Two channels at a time: red and blue in one word, green in another.
inline uint32_t QKRasterPremultiply(uint32_t pixel) {
    uint32_t a = pixel >> 24;
    uint32_t rb = (pixel & 0x00FF00FF) * a + 0x00800080;
    rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    uint32_t g = (pixel & 0x0000FF00) * a + 0x00008000;
    g = ((g + ((g >> 8) & 0x0000FF00)) >> 8) & 0x0000FF00;
    return (pixel & 0xFF000000) | rb | g;
}

// All four channels scaled by a (0-255), rounded.
inline uint32_t QKRasterScale(uint32_t pixel, uint32_t a) {
    uint32_t rb = (pixel & 0x00FF00FF) * a + 0x00800080;
    rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    uint32_t ag = ((pixel >> 8) & 0x00FF00FF) * a + 0x00800080;
    ag = (ag + ((ag >> 8) & 0x00FF00FF)) & 0xFF00FF00;
    return ag | rb;
}

// div255(k x c + d x (255 - c)) per channel: k where coverage c is 255, d where it is 0.
inline uint32_t QKRasterMix(uint32_t k, uint32_t d, uint32_t c) {
    uint32_t ic = 255 - c;
    uint32_t rb = (k & 0x00FF00FF) * c + (d & 0x00FF00FF) * ic + 0x00800080;
    rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    uint32_t ag = ((k >> 8) & 0x00FF00FF) * c + ((d >> 8) & 0x00FF00FF) * ic + 0x00800080;
    ag = (ag + ((ag >> 8) & 0x00FF00FF)) & 0xFF00FF00;
    return ag | rb;
}

// Premultiplied source over destination: s + d x (255 - alpha of s) / 255 per channel.
inline uint32_t QKRasterSourceOver(uint32_t d, uint32_t s) { return s + QKRasterScale(d, 255 - (s >> 24)); }
