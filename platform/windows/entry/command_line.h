// The entry point's vectors: the command tail, the argument array and the environment
// array, built from the wide command line, the module path and the environment block.
// Kept apart from WinMain so that they can be tested on given text.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"

// Swaps the separators of a path in place: "/" becomes "\" and "\" becomes "/", so a plain
// Windows path comes out with forward slashes.
void QKCommandLineSwapSeparators(wchar_t *path);

// Every "\" of the text becomes "/".
void QKCommandLineForwardSlashes(wchar_t *text);

// Offset of the command tail in a command line: past the program name (a double-quoted
// word runs to the next quote or the end), one delimiter and the white space after it.
uint32_t QKCommandLineFindTail(const wchar_t *line);

// The vectors of one start. The arrays are the value library's (QKMemoryNewArray); the
// environment array ends with a null element.
struct QKCommandLineVectors {
    QKStringRef tail;        // the command tail of the slash-converted line
    int32_t argument_count;
    QKStringRef *arguments;  // element 0: the module path with its separators swapped
    QKStringRef *environment;
};

// Builds tail and arguments from the wide command line and the module path (as the system
// gives it, before any swap). False when memory runs out; nothing is then left allocated.
bool QKCommandLineBuildArguments(const wchar_t *command_line, const wchar_t *module_path,
                                 QKCommandLineVectors &x_vectors);

// Builds the environment array from a block of NUL-terminated entries ending with an empty
// one; entries are taken as they stand, those beginning with "=" included.
bool QKCommandLineBuildEnvironment(const wchar_t *block, QKCommandLineVectors &x_vectors);

// Frees the two arrays. The strings in them are not released: at exit the value library
// has already been finalised.
void QKCommandLineFreeArrays(QKCommandLineVectors &x_vectors);
