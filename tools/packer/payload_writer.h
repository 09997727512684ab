// Writes a folder as the payload's ZIP archive (single volume, no encryption, no Zip64):
// every file deflated (an empty file stored), every folder as an entry of its own ending in
// "/", names relative to the folder with forward slashes, in the engine's native characters
// (Windows-1252), as the payload reader reads them. Entries come in name order, so the same
// folder makes the same archive apart from the file times.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include <vector>

struct QKPackPayloadOptions {
    // Paths inside the folder that are never packed: the packer's own output and scratch
    // files, when the output lies in the payload folder.
    std::vector<std::string> skip_utf8;
    // Entries made in memory, added beside the folder's (a name with "/" separators).
    struct Extra {
        std::string name_utf8;
        std::string bytes;
        std::string comment;  // the directory record's comment (none when empty)
    };
    std::vector<Extra> extra;
};

// Writes the archive into the open file (at its current end). False with a message naming
// the file when the folder is missing or cannot be read, a name could escape the
// target or cannot be held by Windows (QKPackCheckEntryName), two names differ only in case,
// a symbolic link points nowhere, a file is too large for an archive without Zip64, or the
// file cannot be written. An empty folder gives an archive of no entries that opens.
bool QKPackWritePayload(const std::string &folder_utf8, FILE *out, const QKPackPayloadOptions &options,
                        uint32_t &r_entries, std::string &r_error);

// A relative entry name (native, "/" separators, a folder's ending in "/") that Windows can
// hold inside the target: false with the reason when it is empty, absolute, has a drive, an
// empty, "." or ".." step, a backslash, a control character or one of < > : " | ? *, a step
// ending in a dot or a space, or a device name (see QKPackDeviceName).
bool QKPackCheckEntryName(const std::string &native, std::string &r_why);

// The device that Windows opens for one native (Windows-1252) path step instead of a file:
// con, prn, aux, nul, conin$, conout$, com and lpt with 0-9 or a superscript 1, 2 or 3,
// whatever follows the step's first dot, trailing spaces dropped. The answer is the device's
// name in upper case, in UTF-8; empty for an ordinary name.
std::string QKPackDeviceName(const std::string &step);

// The name folded the way Windows compares names (ASCII and the Windows-1252 letters).
std::string QKPackFoldName(const std::string &native);

// The UTF-8 name in Windows-1252; false when a character has no byte there.
bool QKPackNativeName(const std::string &utf8, std::string &r_native);
