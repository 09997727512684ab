// Writes binary patches for tests, fuzz seeds and benchmarks. Header-only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// A patch given part by part; encode() lays it out. The header words default to the
// lengths of the parts; set one to write a header that lies.
struct QKTestPatch {
    std::vector<int32_t> control;  // triples x, y, z (a length not a multiple of 3 is kept)
    std::string diff;
    std::string extra;
    int64_t new_length = 0;
    int64_t control_length = -1;  // -1: 4 x control.size()
    int64_t diff_length = -1;     // -1: diff.size()
    int64_t extra_length = -1;    // -1: extra.size()

    static void put(std::string &s, uint32_t v) {
        s += char(v >> 24);
        s += char((v >> 16) & 0xFF);
        s += char((v >> 8) & 0xFF);
        s += char(v & 0xFF);
    }

    std::string encode() const {
        std::string out;
        put(out, uint32_t(control_length >= 0 ? control_length : int64_t(control.size()) * 4));
        put(out, uint32_t(diff_length >= 0 ? diff_length : int64_t(diff.size())));
        put(out, uint32_t(extra_length >= 0 ? extra_length : int64_t(extra.size())));
        put(out, uint32_t(new_length));
        for (int32_t w : control)
            put(out, uint32_t(w));
        out += diff;
        out += extra;
        return out;
    }
};

// A plain copy-and-add difference from old_bytes to new_bytes: triples of up to `run`
// difference bytes (new minus old at the same offset) followed by up to `extra_run` bytes
// of the new file copied as they are; the old position keeps pace with the new one.
inline std::string QKTestMakePatch(const std::string &old_bytes, const std::string &new_bytes,
                                   size_t run = 4096, size_t extra_run = 0) {
    QKTestPatch patch;
    patch.new_length = int64_t(new_bytes.size());
    size_t at = 0;
    run = std::max<size_t>(run, 1);
    while (at < new_bytes.size()) {
        size_t x = std::min(run, new_bytes.size() - at);
        for (size_t i = 0; i < x; i++) {
            unsigned char old_byte = at + i < old_bytes.size() ? old_bytes[at + i] : 0;
            patch.diff += char((unsigned char)new_bytes[at + i] - old_byte);
        }
        at += x;
        size_t y = std::min(extra_run, new_bytes.size() - at);
        patch.extra.append(new_bytes, at, y);
        at += y;
        patch.control.push_back(int32_t(x));
        patch.control.push_back(int32_t(y));
        patch.control.push_back(int32_t(y));  // skip the old bytes that the extra replaced
    }
    return patch.encode();
}
