// The program's own sections (the project capsule, the payload) as the loader mapped them:
// read from memory, never from the file on disk.
#pragma once

#include <cstdint>

// In a PE image mapped at base: the first section whose name begins with the asked name's
// first min(length, 8) bytes gives base + its virtual address; null when none does.
//
//   DOS header   +60  32-bit offset of the PE header
//   PE header    +6   16-bit section count
//                +20  16-bit optional-header size
//                +24  optional header, then the section table
//   section      +0   8-byte name (NUL-padded), +12 32-bit virtual address; 40 bytes each
const void *QKImageFindSection(const void *image_base, const char *name);

// The running image's base; the platform layer gives it at start (null: no image, as on the
// host, where every lookup finds nothing).
void QKModeSetImageBase(const void *image_base);
const void *QKModeFindSection(const char *name);
