// Listings of the current folder as the engine gives them to scripts, built over the
// services' folder enumeration (slot 41) so that both targets format them the same way.
#pragma once

#include "foundation/foundation.h"

// The files (files flag) or folders of the current folder, one entry a line, joined by line
// feeds; a folder listing starts with "..". A detailed line has eleven comma-separated fields:
//
//   name         the name in NFC, URL-encoded as UTF-8
//   size         bytes, decimal
//   (empty)      resource size
//   created      seconds since 1970
//   modified     seconds since 1970
//   accessed     seconds since 1970
//   (empty)      backup time, owner, group: three fields
//   permissions  three octal digits: 555 read-only, 777 otherwise
//   (empty)      file type, after the last comma
//
// ".." stays plain in a detailed folder listing. False when the folder cannot be
// enumerated or memory runs out; r_list is then null.
bool QKSystemListFolderEntries(bool files, bool detailed, QKStringRef &r_list);
