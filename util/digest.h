// The engine's own MD5 (RFC 1321) and SHA-1 (FIPS 180-1), incremental. Neither depends on
// the security library: the filters, the project capsule check and name-based UUIDs use them.
#pragma once

#include <cstdint>

struct QKMD5Context {
    uint32_t bitCount[2]; // low word first
    uint32_t state[4];
    uint8_t buffer[64];   // partial block
};

struct QKSHA1Context {
    uint32_t state[5];
    uint32_t bitCount[2]; // low word first
    uint8_t buffer[64];
};

void QKMD5Init(QKMD5Context &context);
// Nothing happens for n <= 0.
void QKMD5Update(QKMD5Context &context, const void *bytes, int64_t n);
void QKMD5Final(QKMD5Context &context, uint8_t r_digest[16]);
// Finalises a copy, so that the context can take more data afterwards.
void QKMD5FinalCopy(const QKMD5Context &context, uint8_t r_digest[16]);
void QKMD5Digest(const void *bytes, int64_t n, uint8_t r_digest[16]);

void QKSHA1Init(QKSHA1Context &context);
void QKSHA1Update(QKSHA1Context &context, const void *bytes, int64_t n);
void QKSHA1Final(QKSHA1Context &context, uint8_t r_digest[20]);
void QKSHA1Digest(const void *bytes, int64_t n, uint8_t r_digest[20]);
