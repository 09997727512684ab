// The project's sections in the capsule: its main stack, auxiliary stacks and a start-up
// script (the reader is formats/capsule.h). Failures put their text into "QKresult".
#pragma once

#include <cstdint>

#include "foundation/foundation.h"
#include "platform/services/file_handle.h"

class QKStack;

// Section types of the project.
enum : uint32_t {
    kQKCapsuleSectionEnd = 0,
    kQKCapsuleSectionPrologue = 1,       // 1 byte, not used
    kQKCapsuleSectionDigest = 2,         // 16 bytes: MD5 of every inflated byte before it
    kQKCapsuleSectionMainStack = 3,      // a binary stack file
    kQKCapsuleSectionAuxiliaryStack = 6, // a binary stack file, a further main stack
    kQKCapsuleSectionStartupScript = 8,  // native text ended by a NUL that the length counts
};

struct QKProjectCapsuleContext {
    QKStack *main_stack;
    bool ended;
};

// How the two stack sections are read; each answers a stream code (0 ok). By default the
// dispatcher reads them as stack files are read (readStackFromStream, and loadFile with no
// name and no path); tests put a double in its place, and null brings the default back.
struct QKProjectStackReader {
    // The stack belongs to the dispatcher's main stacks, as a stack file's does.
    uint32_t (*read_stack)(QKFileHandle *stream, QKStack *&r_stack);
    // Adds the stack as a further main stack of the dispatcher.
    uint32_t (*load_file)(QKFileHandle *stream);
};
void QKModeSetProjectStackReader(const QKProjectStackReader *reader);

// The section handler of the project (context: a QKProjectCapsuleContext).
bool QKModeCapsuleSection(void *context, const uint8_t digest[16], uint32_t type, uint32_t length,
                          QKFileHandle *stream);

// Reads a whole capsule (bytes in memory, or a side file from its first byte) with the
// project handler: true with the main stack, which is then the home and the default stack.
// A capsule without a main stack fails with "project stack missing".
bool QKModeReadProjectCapsule(const void *bytes, uint32_t count, QKStack *&r_main_stack);
bool QKModeReadProjectCapsuleFile(QKStringRef native_path, QKStack *&r_main_stack);
