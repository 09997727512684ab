// Writes a folder as the payload's ZIP archive (single volume, no encryption, no Zip64):
// every file deflated (an empty file stored), every folder as an entry of its own ending in
// "/", names relative to the folder with forward slashes, in the engine's native characters
// (Windows-1252), as the payload reader reads them. Entries come in name order, so the same
// folder makes the same archive apart from the file times.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Writes the archive into the open file (at its current end). False with a message when the
// folder is missing or cannot be read, a name has a character that Windows-1252 lacks, a file
// is too large for an archive without Zip64, or the file cannot be written.
bool QKPackWritePayload(const std::string &folder_utf8, FILE *out, uint32_t &r_entries, std::string &r_error);

// The UTF-8 name in Windows-1252; false when a character has no byte there.
bool QKPackNativeName(const std::string &utf8, std::string &r_native);
