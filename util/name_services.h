// The C-string helpers over names: uniqued caseless strings used as keys.
#pragma once

#include "foundation/string.h"
#include "util/cstring.h"

#include <cstdint>

// Opaque here: the value library's names.
struct QKName;
typedef QKName *QKNameRef;

// The uniqued name of the characters (one more reference).
bool QKNameCreateWithCString(const char *s, QKNameRef &r_name);
bool QKNameCreateWithCharSpan(const QKCharSpan &span, QKNameRef &r_name);
// The existing name that matches caselessly (its group's key), or null; creates nothing
// and adds no reference.
QKNameRef QKNameLookupWithCString(const char *s);
QKNameRef QKNameLookupWithCharSpan(const QKCharSpan &span);
// The name's string made native in place, as a borrowed C string.
const char *QKNameGetCString(QKNameRef name);
// The native character at a code-unit index ('?' when it has no native form).
char QKNameGetCharAt(QKNameRef name, uint32_t index);
// The same name; with the caseless option (2) only, also a caselessly equal one.
bool QKNameMatches(QKNameRef name, QKNameRef other, QKStringOptions options);
bool QKNameIsEqualToCharSpan(QKNameRef name, const QKCharSpan &span, QKStringOptions options);
bool QKNameIsEqualToCString(QKNameRef name, const char *s, QKStringOptions options);
bool QKCharSpanFromName(QKCharSpan &r_span, QKNameRef name);

// The null value, an empty name, string or data value (and, once they exist, an empty
// array or text list); any other value is not empty.
bool QKValueIsEmpty(QKValueRef value);
