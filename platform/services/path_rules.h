// The text rules of Windows paths, apart from the system calls: engine paths use "/",
// native paths "\"; long native paths carry the "\\?\" prefix.
#pragma once

#include <string>

// Every "/" becomes "\" and every "\" becomes "/".
std::wstring QKWindowsPathSwapSeparators(const std::wstring &path);

// Engine path to native: separators swapped; a result longer than 258 characters gets the
// long-path prefix ("\\?\" for drive paths, "\\?\UNC\" for "\\server" paths); paths that
// begin "\\?" or "\\." are left alone.
std::wstring QKWindowsPathToNative(const std::wstring &engine_path);

// Native path to engine: the long-path prefixes removed, then separators swapped.
std::wstring QKWindowsPathFromNative(const std::wstring &native_path);

// Makes a native path absolute against the current folder: the empty path is the current
// folder; "\\..." and "//..." stay; "\x" gets the current folder's drive (or share);
// "C:..." stays; anything else is joined to the current folder with "\".
std::wstring QKWindowsPathResolveAgainst(const std::wstring &native_path, const std::wstring &current_folder);

// True for paths that name devices or are already in the system's literal form, which
// resolving and canonicalising would spoil: "\\.\..." and "\\?\..." (with either
// separator) and serial ports named "COMn:".
bool QKWindowsPathIsDevice(const std::wstring &path);

// The path that an existence test looks at: one trailing "/" or "\" dropped, except from a
// drive root of three characters ("C:\").
std::wstring QKWindowsPathForExistenceTest(const std::wstring &native_path);
