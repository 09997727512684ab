// The paragraph texts the field and layout benchmarks share: about 200 characters of words,
// different for each paragraph number and the same from run to run.
#pragma once

#include <cstdint>
#include <string>

inline std::u16string QKBenchParagraphText(int n) {
    static const char16_t *const kWords[] = {
        u"the",     u"quick",  u"brown",  u"fox",     u"jumps",   u"over",    u"lazy",    u"dog",    u"Install",
        u"version", u"folder", u"Cancel", u"licence", u"agree",   u"setup",   u"files",   u"space",  u"needed",
        u"choose",  u"Finish", u"window", u"options", u"about",   u"handler", u"message", u"system", u"reboot",
    };
    constexpr int kCount = int(sizeof kWords / sizeof kWords[0]);
    std::u16string text;
    uint32_t state = uint32_t(n) * 2654435761u + 1;
    while (text.size() < 200) {
        state = state * 1103515245u + 12345u;
        text += kWords[(state >> 16) % kCount];
        text += u' ';
    }
    text.resize(200);
    return text;
}
