// The names scripts give the value library's string encodings ("UTF-8", "utf_16le",
// "ISO-8859-1", ...). textEncode and textDecode read them, and so do the binary codec's
// "{...}" directives, which sit below the exec modules; hence the parser lives here.
#pragma once

#include "foundation/foundation.h"

// The name reduced to lowercased ASCII letters and digits (a "0" kept only right after
// another kept digit 1-9; everything else, characters above 128 included, dropped) and
// looked up in the twelve-name table; false when unknown.
bool QKStringsParseTextEncodingName(QKStringRef name, QKStringEncoding &r_encoding);
