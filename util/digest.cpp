/*
 * Computes MD5 and SHA-1 digests, of one block of bytes or of a message that arrives in pieces.
 * Both share one feeder and one padding routine, templates that take the block transform as a
 * parameter. A context carries the chaining state, the running bit count and up to 63 bytes that
 * don't yet fill a block. Init comes first, then any number of updates, then a final call that
 * pads, writes the digest and zeroes the context, which needs Init again before another message.
 */
#include "util/digest.h"

#include <cstring>

namespace {

// n must lie between 1 and 31: for n = 0 the right shift would be by 32, which is undefined for a
// 32-bit value.
inline uint32_t RotateLeft(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// Built byte by byte, so neither the machine's byte order nor the alignment of p matters. Without
// the casts a byte would be promoted to int, and shifting it by 24 could reach the sign bit.
inline uint32_t LoadLE32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint32_t LoadBE32(const uint8_t *p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline void StoreLE32(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void StoreBE32(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Both digests keep a 64-bit bit count in two words, low first.
inline void AddBits(uint32_t count[2], uint32_t bytes) {
    // A sum below the old low word means it wrapped: 0xFFFFFFF8 plus one byte (8 bits) gives 0, so
    // one is carried. The three bits that the shift drops are added to the high word by bytes >>
    // 29.
    uint32_t low = count[0] + (bytes << 3);
    if (low < count[0])
        count[1]++;
    count[0] = low;
    count[1] += bytes >> 29;
}

// ---------------------------------------------------------------------------------------
// MD5

#define QK_MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// Bitwise choice without a branch: where a bit of z is set the result takes x, elsewhere y.
// QK_MD5_F lets x choose between y and z in the same way.
#define QK_MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define QK_MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define QK_MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Only the first variable changes. The calls rotate the names, so the word just written serves as
// b in the next step and no values are moved.
#define QK_MD5_STEP(f, a, b, c, d, w, k, s) (a) = (b) + RotateLeft((a) + f((b), (c), (d)) + (w) + (k), (s))

// Mixes one 64-byte block into the state in four rounds of sixteen steps. Each step uses the
// result of the one before, so their order is fixed.
void MD5Transform(uint32_t state[4], const uint8_t *block) {
    uint32_t w[16];
    for (int i = 0; i < 16; i++)
        w[i] = LoadLE32(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    QK_MD5_STEP(QK_MD5_F, a, b, c, d, w[0], 0xd76aa478, 7);
    QK_MD5_STEP(QK_MD5_F, d, a, b, c, w[1], 0xe8c7b756, 12);
    QK_MD5_STEP(QK_MD5_F, c, d, a, b, w[2], 0x242070db, 17);
    QK_MD5_STEP(QK_MD5_F, b, c, d, a, w[3], 0xc1bdceee, 22);
    QK_MD5_STEP(QK_MD5_F, a, b, c, d, w[4], 0xf57c0faf, 7);
    QK_MD5_STEP(QK_MD5_F, d, a, b, c, w[5], 0x4787c62a, 12);
    QK_MD5_STEP(QK_MD5_F, c, d, a, b, w[6], 0xa8304613, 17);
    QK_MD5_STEP(QK_MD5_F, b, c, d, a, w[7], 0xfd469501, 22);
    QK_MD5_STEP(QK_MD5_F, a, b, c, d, w[8], 0x698098d8, 7);
    QK_MD5_STEP(QK_MD5_F, d, a, b, c, w[9], 0x8b44f7af, 12);
    QK_MD5_STEP(QK_MD5_F, c, d, a, b, w[10], 0xffff5bb1, 17);
    QK_MD5_STEP(QK_MD5_F, b, c, d, a, w[11], 0x895cd7be, 22);
    QK_MD5_STEP(QK_MD5_F, a, b, c, d, w[12], 0x6b901122, 7);
    QK_MD5_STEP(QK_MD5_F, d, a, b, c, w[13], 0xfd987193, 12);
    QK_MD5_STEP(QK_MD5_F, c, d, a, b, w[14], 0xa679438e, 17);
    QK_MD5_STEP(QK_MD5_F, b, c, d, a, w[15], 0x49b40821, 22);

    // Step i of this round reads word (5i + 1) mod 16: 1, 6, 11, 0 and so on.
    QK_MD5_STEP(QK_MD5_G, a, b, c, d, w[1], 0xf61e2562, 5);
    QK_MD5_STEP(QK_MD5_G, d, a, b, c, w[6], 0xc040b340, 9);
    QK_MD5_STEP(QK_MD5_G, c, d, a, b, w[11], 0x265e5a51, 14);
    QK_MD5_STEP(QK_MD5_G, b, c, d, a, w[0], 0xe9b6c7aa, 20);
    QK_MD5_STEP(QK_MD5_G, a, b, c, d, w[5], 0xd62f105d, 5);
    QK_MD5_STEP(QK_MD5_G, d, a, b, c, w[10], 0x02441453, 9);
    QK_MD5_STEP(QK_MD5_G, c, d, a, b, w[15], 0xd8a1e681, 14);
    QK_MD5_STEP(QK_MD5_G, b, c, d, a, w[4], 0xe7d3fbc8, 20);
    QK_MD5_STEP(QK_MD5_G, a, b, c, d, w[9], 0x21e1cde6, 5);
    QK_MD5_STEP(QK_MD5_G, d, a, b, c, w[14], 0xc33707d6, 9);
    QK_MD5_STEP(QK_MD5_G, c, d, a, b, w[3], 0xf4d50d87, 14);
    QK_MD5_STEP(QK_MD5_G, b, c, d, a, w[8], 0x455a14ed, 20);
    QK_MD5_STEP(QK_MD5_G, a, b, c, d, w[13], 0xa9e3e905, 5);
    QK_MD5_STEP(QK_MD5_G, d, a, b, c, w[2], 0xfcefa3f8, 9);
    QK_MD5_STEP(QK_MD5_G, c, d, a, b, w[7], 0x676f02d9, 14);
    QK_MD5_STEP(QK_MD5_G, b, c, d, a, w[12], 0x8d2a4c8a, 20);

    // Here the word is (3i + 5) mod 16: 5, 8, 11, 14, 1.
    QK_MD5_STEP(QK_MD5_H, a, b, c, d, w[5], 0xfffa3942, 4);
    QK_MD5_STEP(QK_MD5_H, d, a, b, c, w[8], 0x8771f681, 11);
    QK_MD5_STEP(QK_MD5_H, c, d, a, b, w[11], 0x6d9d6122, 16);
    QK_MD5_STEP(QK_MD5_H, b, c, d, a, w[14], 0xfde5380c, 23);
    QK_MD5_STEP(QK_MD5_H, a, b, c, d, w[1], 0xa4beea44, 4);
    QK_MD5_STEP(QK_MD5_H, d, a, b, c, w[4], 0x4bdecfa9, 11);
    QK_MD5_STEP(QK_MD5_H, c, d, a, b, w[7], 0xf6bb4b60, 16);
    QK_MD5_STEP(QK_MD5_H, b, c, d, a, w[10], 0xbebfbc70, 23);
    QK_MD5_STEP(QK_MD5_H, a, b, c, d, w[13], 0x289b7ec6, 4);
    QK_MD5_STEP(QK_MD5_H, d, a, b, c, w[0], 0xeaa127fa, 11);
    QK_MD5_STEP(QK_MD5_H, c, d, a, b, w[3], 0xd4ef3085, 16);
    QK_MD5_STEP(QK_MD5_H, b, c, d, a, w[6], 0x04881d05, 23);
    QK_MD5_STEP(QK_MD5_H, a, b, c, d, w[9], 0xd9d4d039, 4);
    QK_MD5_STEP(QK_MD5_H, d, a, b, c, w[12], 0xe6db99e5, 11);
    QK_MD5_STEP(QK_MD5_H, c, d, a, b, w[15], 0x1fa27cf8, 16);
    QK_MD5_STEP(QK_MD5_H, b, c, d, a, w[2], 0xc4ac5665, 23);

    // Here the word is 7i mod 16: 0, 7, 14, 5, 12.
    QK_MD5_STEP(QK_MD5_I, a, b, c, d, w[0], 0xf4292244, 6);
    QK_MD5_STEP(QK_MD5_I, d, a, b, c, w[7], 0x432aff97, 10);
    QK_MD5_STEP(QK_MD5_I, c, d, a, b, w[14], 0xab9423a7, 15);
    QK_MD5_STEP(QK_MD5_I, b, c, d, a, w[5], 0xfc93a039, 21);
    QK_MD5_STEP(QK_MD5_I, a, b, c, d, w[12], 0x655b59c3, 6);
    QK_MD5_STEP(QK_MD5_I, d, a, b, c, w[3], 0x8f0ccc92, 10);
    QK_MD5_STEP(QK_MD5_I, c, d, a, b, w[10], 0xffeff47d, 15);
    QK_MD5_STEP(QK_MD5_I, b, c, d, a, w[1], 0x85845dd1, 21);
    QK_MD5_STEP(QK_MD5_I, a, b, c, d, w[8], 0x6fa87e4f, 6);
    QK_MD5_STEP(QK_MD5_I, d, a, b, c, w[15], 0xfe2ce6e0, 10);
    QK_MD5_STEP(QK_MD5_I, c, d, a, b, w[6], 0xa3014314, 15);
    QK_MD5_STEP(QK_MD5_I, b, c, d, a, w[13], 0x4e0811a1, 21);
    QK_MD5_STEP(QK_MD5_I, a, b, c, d, w[4], 0xf7537e82, 6);
    QK_MD5_STEP(QK_MD5_I, d, a, b, c, w[11], 0xbd3af235, 10);
    QK_MD5_STEP(QK_MD5_I, c, d, a, b, w[2], 0x2ad7d2bb, 15);
    QK_MD5_STEP(QK_MD5_I, b, c, d, a, w[9], 0xeb86d391, 21);

    // Adding the previous state back keeps the transform from being undone by running the steps in
    // reverse.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

#undef QK_MD5_F
#undef QK_MD5_G
#undef QK_MD5_H
#undef QK_MD5_I
#undef QK_MD5_STEP

// ---------------------------------------------------------------------------------------
// SHA-1

// Rounds unrolled over a 16-word circular schedule: the variables rotate roles instead of
// moving, which keeps the whole block in registers.
#define QK_SHA1_W(i) (w[(i) & 15] = RotateLeft(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^ w[(i) & 15], 1))
// The sum must come before the rotation, because f is an expression that still reads the old b. wi
// may appear only once in the body, since QK_SHA1_W writes to the schedule whenever it is
// evaluated.
#define QK_SHA1_ROUND(a, b, c, d, e, f, k, wi)                                                                        \
    do {                                                                                                               \
        (e) += RotateLeft((a), 5) + (f) + (k) + (wi);                                                                  \
        (b) = RotateLeft((b), 30);                                                                                     \
    } while (0)
#define QK_SHA1_F1(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
#define QK_SHA1_F2(b, c, d) ((b) ^ (c) ^ (d))
// Majority: each result bit is the value held by at least two of b, c and d.
#define QK_SHA1_F3(b, c, d) (((b) & (c)) | ((d) & ((b) | (c))))
// After five rounds the names are back in their first places, so uses can follow one another
// unchanged. W is the name of a macro, either QK_SHA1_LOAD or QK_SHA1_W.
#define QK_SHA1_FIVE(i, F, K, W)                                                                                       \
    QK_SHA1_ROUND(a, b, c, d, e, F(b, c, d), K, W(i));                                                                 \
    QK_SHA1_ROUND(e, a, b, c, d, F(a, b, c), K, W(i + 1));                                                             \
    QK_SHA1_ROUND(d, e, a, b, c, F(e, a, b), K, W(i + 2));                                                             \
    QK_SHA1_ROUND(c, d, e, a, b, F(d, e, a), K, W(i + 3));                                                             \
    QK_SHA1_ROUND(b, c, d, e, a, F(c, d, e), K, W(i + 4))
#define QK_SHA1_LOAD(i) (w[i])

// Mixes one 64-byte block into the state in 80 rounds. They must run in order, as each expanded
// word overwrites the one sixteen places back, which no later round needs.
void SHA1Transform(uint32_t state[5], const uint8_t *block) {
    uint32_t w[16];
    for (int i = 0; i < 16; i++)
        w[i] = LoadBE32(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    QK_SHA1_FIVE(0, QK_SHA1_F1, 0x5A827999, QK_SHA1_LOAD);
    QK_SHA1_FIVE(5, QK_SHA1_F1, 0x5A827999, QK_SHA1_LOAD);
    QK_SHA1_FIVE(10, QK_SHA1_F1, 0x5A827999, QK_SHA1_LOAD);
    // Rounds 15 to 19 are written out because they cross from loaded words to expanded ones, and
    // QK_SHA1_FIVE takes a single source for all five.
    QK_SHA1_ROUND(a, b, c, d, e, QK_SHA1_F1(b, c, d), 0x5A827999, w[15]);
    // Index 16 reads w[13], w[8], w[2] and w[0], the words 3, 8, 14 and 16 rounds back, and stores
    // the rotated result in w[0].
    QK_SHA1_ROUND(e, a, b, c, d, QK_SHA1_F1(a, b, c), 0x5A827999, QK_SHA1_W(16));
    QK_SHA1_ROUND(d, e, a, b, c, QK_SHA1_F1(e, a, b), 0x5A827999, QK_SHA1_W(17));
    QK_SHA1_ROUND(c, d, e, a, b, QK_SHA1_F1(d, e, a), 0x5A827999, QK_SHA1_W(18));
    QK_SHA1_ROUND(b, c, d, e, a, QK_SHA1_F1(c, d, e), 0x5A827999, QK_SHA1_W(19));
    QK_SHA1_FIVE(20, QK_SHA1_F2, 0x6ED9EBA1, QK_SHA1_W);
    QK_SHA1_FIVE(25, QK_SHA1_F2, 0x6ED9EBA1, QK_SHA1_W);
    QK_SHA1_FIVE(30, QK_SHA1_F2, 0x6ED9EBA1, QK_SHA1_W);
    QK_SHA1_FIVE(35, QK_SHA1_F2, 0x6ED9EBA1, QK_SHA1_W);
    QK_SHA1_FIVE(40, QK_SHA1_F3, 0x8F1BBCDC, QK_SHA1_W);
    QK_SHA1_FIVE(45, QK_SHA1_F3, 0x8F1BBCDC, QK_SHA1_W);
    QK_SHA1_FIVE(50, QK_SHA1_F3, 0x8F1BBCDC, QK_SHA1_W);
    QK_SHA1_FIVE(55, QK_SHA1_F3, 0x8F1BBCDC, QK_SHA1_W);
    QK_SHA1_FIVE(60, QK_SHA1_F2, 0xCA62C1D6, QK_SHA1_W);
    QK_SHA1_FIVE(65, QK_SHA1_F2, 0xCA62C1D6, QK_SHA1_W);
    QK_SHA1_FIVE(70, QK_SHA1_F2, 0xCA62C1D6, QK_SHA1_W);
    QK_SHA1_FIVE(75, QK_SHA1_F2, 0xCA62C1D6, QK_SHA1_W);
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

#undef QK_SHA1_W
#undef QK_SHA1_ROUND
#undef QK_SHA1_F1
#undef QK_SHA1_F2
#undef QK_SHA1_F3
#undef QK_SHA1_FIVE
#undef QK_SHA1_LOAD

// The shared block feeder: the bit count says how many bytes of the buffer are in use.
template <void (*Transform)(uint32_t *, const uint8_t *)>
void FeedBlocks(uint32_t *state, uint32_t count[2], uint8_t buffer[64], const void *bytes, int64_t n) {
    if (n <= 0)
        return;
    const uint8_t *p = static_cast<const uint8_t *>(bytes);
    // Read before AddBits moves the count on. The low word is enough, since 2^32 bits are 2^29
    // bytes, a multiple of 64. After 100 bytes the count is 800, and 100 & 63 leaves 36 bytes
    // waiting.
    uint32_t used = (count[0] >> 3) & 63;
    while (n > 0) {
        // Bit counts are kept for chunks below 2^29 bytes so the 32-bit shift cannot drop bits.
        uint32_t chunk = n > 0x10000000 ? 0x10000000u : uint32_t(n);
        AddBits(count, chunk);
        n -= chunk;
        uint32_t left = chunk;
        if (used != 0) {
            // Completes the waiting block first. With 36 bytes waiting and 50 new ones, take is
            // 28, and the other 22 end up in the buffer.
            uint32_t take = 64 - used;
            if (take > left) {
                // Too few bytes to complete the block. left is below 64, so this was the last
                // chunk: n is already 0 and continue ends the loop.
                memcpy(buffer + used, p, left);
                used += left;
                p += left;
                continue;
            }
            memcpy(buffer + used, p, take);
            Transform(state, buffer);
            p += take;
            left -= take;
            used = 0;
        }
        while (left >= 64) {
            Transform(state, p);
            p += 64;
            left -= 64;
        }
        // At most 63 bytes remain, so the buffer is never left full, and FinishBlocks has room for
        // its 0x80 byte.
        memcpy(buffer, p, left);
        used = left;
        p += left;
    }
}

// Padding shared by both: 0x80, zeros up to 56 modulo 64, then the length in eight bytes.
template <void (*Transform)(uint32_t *, const uint8_t *)>
void FinishBlocks(uint32_t *state, const uint32_t count[2], uint8_t buffer[64], bool bigEndianLength) {
    uint32_t used = (count[0] >> 3) & 63;
    buffer[used++] = 0x80;
    // The length needs the last eight bytes. With 55 bytes waiting the marker makes 56 and one
    // block is enough; with 56 it makes 57, so this block is filled with zeros and hashed, and the
    // length goes into a second one.
    if (used > 56) {
        memset(buffer + used, 0, 64 - used);
        Transform(state, buffer);
        used = 0;
    }
    memset(buffer + used, 0, 56 - used);
    if (bigEndianLength) {
        // The padding was never added to the count, so this is the length of the message alone.
        // SHA-1 takes the high word first, MD5 the low word first.
        StoreBE32(buffer + 56, count[1]);
        StoreBE32(buffer + 60, count[0]);
    } else {
        StoreLE32(buffer + 56, count[0]);
        StoreLE32(buffer + 60, count[1]);
    }
    Transform(state, buffer);
}

} // namespace

void QKMD5Init(QKMD5Context &context) {
    context.bitCount[0] = context.bitCount[1] = 0;
    context.state[0] = 0x67452301;
    context.state[1] = 0xEFCDAB89;
    context.state[2] = 0x98BADCFE;
    context.state[3] = 0x10325476;
    memset(context.buffer, 0, sizeof context.buffer);
}

void QKMD5Update(QKMD5Context &context, const void *bytes, int64_t n) {
    FeedBlocks<MD5Transform>(context.state, context.bitCount, context.buffer, bytes, n);
}

void QKMD5Final(QKMD5Context &context, uint8_t r_digest[16]) {
    FinishBlocks<MD5Transform>(context.state, context.bitCount, context.buffer, false);
    for (int i = 0; i < 4; i++)
        StoreLE32(r_digest + 4 * i, context.state[i]);
    // Leave nothing of the message behind.
    memset(&context, 0, sizeof context);
}

void QKMD5FinalCopy(const QKMD5Context &context, uint8_t r_digest[16]) {
    // The context holds its state and buffer as arrays, so this copies all of it, and the padding
    // and zeroing touch only the copy.
    QKMD5Context copy = context;
    QKMD5Final(copy, r_digest);
}

void QKMD5Digest(const void *bytes, int64_t n, uint8_t r_digest[16]) {
    QKMD5Context context;
    QKMD5Init(context);
    QKMD5Update(context, bytes, n);
    QKMD5Final(context, r_digest);
}

void QKSHA1Init(QKSHA1Context &context) {
    context.state[0] = 0x67452301;
    context.state[1] = 0xEFCDAB89;
    context.state[2] = 0x98BADCFE;
    context.state[3] = 0x10325476;
    context.state[4] = 0xC3D2E1F0;
    context.bitCount[0] = context.bitCount[1] = 0;
    memset(context.buffer, 0, sizeof context.buffer);
}

void QKSHA1Update(QKSHA1Context &context, const void *bytes, int64_t n) {
    FeedBlocks<SHA1Transform>(context.state, context.bitCount, context.buffer, bytes, n);
}

void QKSHA1Final(QKSHA1Context &context, uint8_t r_digest[20]) {
    FinishBlocks<SHA1Transform>(context.state, context.bitCount, context.buffer, true);
    for (int i = 0; i < 5; i++)
        StoreBE32(r_digest + 4 * i, context.state[i]);
    memset(&context, 0, sizeof context);
}

void QKSHA1Digest(const void *bytes, int64_t n, uint8_t r_digest[20]) {
    QKSHA1Context context;
    QKSHA1Init(context);
    QKSHA1Update(context, bytes, n);
    QKSHA1Final(context, r_digest);
}
