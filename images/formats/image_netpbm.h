// The NetPBM family: the loader of the six kinds, the mask reader and the two writers.
//
//   P1 plain bitmap   P2 plain grey   P3 plain colour      samples are decimal tokens
//   P4 bitmap         P5 grey         P6 colour            samples are binary
//
// A header is the kind, the width, the height and (all but the bitmaps) the maximum sample,
// as tokens separated by white space and "#" comments; binary samples start after the one
// white-space character behind the last token. Bitmaps have one bit a pixel, 1 black, rows
// padded to a byte; the others 8-bit samples for a maximum below 256, else 16-bit
// big-endian ones, each scaled to 0-255 as s x 255 / maximum.
#pragma once

#include "platform/services/file_handle.h"

#include <cstdint>

// A look-ahead of up to 256 bytes over a stream, for the header's and the plain kinds'
// tokens; binary samples are read through it too, so that none it holds is lost.
class QKPNMTokenReader {
public:
    static constexpr uint32_t kCapacity = 256;

    explicit QKPNMTokenReader(QKFileHandle *stream) : m_stream(stream) {}

    // Skips tab, line feed, carriage return, space and "#" comments (through their line
    // break). False when the stream ends first or fails.
    bool skipWhiteSpace();
    // The next token: a run of other characters, which a "#" also ends, of at least one
    // character and at most the buffer's; valid until the next call.
    bool readToken(const uint8_t *&r_token, uint32_t &r_length);
    // The next token (a run of other characters, which a "#" also ends) as a whole
    // decimal number below 2^32; false for anything else, a token too long for the buffer
    // included.
    bool readUnsigned(uint32_t &r_value);
    // The single white-space character behind the header; a comment there counts as it.
    bool skipSeparator();
    // Exactly count bytes, those looked ahead first.
    bool readBytes(void *buffer, uint32_t count);
    // The bytes looked ahead plus those after the stream's position.
    uint64_t bytesLeft();

private:
    // At least one byte looked ahead; false at the end of the stream or on an error.
    bool ensure();
    bool skipComment();

    QKFileHandle *m_stream;
    uint8_t m_buffer[kCapacity];
    uint32_t m_position = 0;
    uint32_t m_end = 0;
};
