// The common dialogs' text rules, apart from the dialogs: filters from a filter text or a
// type list, the initial folder and file name, the classic dialog's result paths, the
// chosen type's name, and the custom colours the colour dialog keeps.
//
// A filter is NUL-separated fields, pairs of (display name, patterns), patterns separated
// by ";", the last field ended by a NUL (the string's own terminator makes the double NUL
// the system wants). Texts are UTF-16 code units; paths are engine paths ("/").
#pragma once

#include "util/color.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The dialog flags: 2 multiple selection, 4 the caller wants the chosen type's name, 8 save
// (else open), 0x10 pick a folder. Bit 1 (sheet) is accepted and not used.
constexpr uint32_t kQKDialogFlagMultiple = 2;
constexpr uint32_t kQKDialogFlagTypes = 4;
constexpr uint32_t kQKDialogFlagSave = 8;
constexpr uint32_t kQKDialogFlagFolder = 0x10;

// An empty text gives "All Files (*.*)" and "*.*"; a text with neither a line feed nor a
// comma is doubled (name and pattern); line feeds and commas divide the fields.
std::u16string QKDialogFilterFromText(const std::u16string &text);
// Each type is "name|ext,ext,...": "*.ext" patterns joined by ";", "*.*" without any; empty
// types are skipped; no usable type gives "All Files" and "*.*".
std::u16string QKDialogFilterFromTypes(const std::vector<std::u16string> &types);
// The (name, patterns) pairs up to the first empty field, as the dialogs read them; an
// odd last field is dropped.
std::vector<std::pair<std::u16string, std::u16string>> QKDialogFilterPairs(const std::u16string &filter);
// The name of the chosen type k (1-based): field 2k - 1; empty for 0 or past the filter.
std::u16string QKDialogTypeName(const std::u16string &filter, uint32_t index);

// Where a file dialog opens: the initial path's backslashes made slashes and canonicalised;
// an existing folder opens with no file name; otherwise an open dialog opens in the folder
// before the last "/" if it exists, and a save dialog also takes the part after it (or the
// whole text without "/") as the file name. The folder may stay empty.
struct QKDialogInitialPlace {
    std::u16string folder;
    std::u16string file;
};
typedef bool (*QKDialogFolderExists)(const std::u16string &engine_path);
QKDialogInitialPlace QKDialogInitialPlaceFor(const std::u16string &initial, bool save, QKDialogFolderExists exists);

// The classic dialog's result from the folder and the specification its hook kept (both in
// engine form): joined by "/" (none added after a folder ending in "/"); the specification
// alone when it is absolute ("C:..." or "//...") or the folder is empty. With multiple
// selection a specification of quoted names ("a" "b") gives one path for each, in order.
std::u16string QKDialogClassicJoin(const std::u16string &folder, const std::u16string &specification);
std::vector<std::u16string> QKDialogClassicPaths(const std::u16string &folder, const std::u16string &specification,
                                                 bool multiple);
// Paths one a line.
std::u16string QKDialogJoinLines(const std::vector<std::u16string> &lines);

// The 16 custom colours as COLORREFs (0x00BBGGRR, 0 unset). Setting takes the high bytes of
// each record's channels, or 0 for a record whose flags are 0; reading gives the bytes
// times 257 with flags 7, or flags 0 for a zero entry.
constexpr uint32_t kQKDialogCustomColorSlots = 16;
void QKDialogSetCustomColors(const QKColor colors[kQKDialogCustomColorSlots]);
void QKDialogGetCustomColors(QKColor r_colors[kQKDialogCustomColorSlots]);
// The slots themselves, which the colour dialog reads and updates.
uint32_t *QKDialogCustomColorRefs();
uint32_t QKDialogColorRefFromColor(const QKColor &color);
QKColor QKDialogColorFromColorRef(uint32_t color_ref);
