// The C-string helpers over the value library's names, and the small value helpers that
// sit with them: emptiness of any value and appending C text or numbers to a text list.
#pragma once

#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/text_list.h"
#include "util/cstring.h"

#include <cstdint>

// The uniqued name of the characters (one more reference); null is the empty name.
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

// The null value, the empty name, or an empty array, string, data value or text list
// (nothing appended yet); any other value is not empty.
bool QKValueIsEmpty(QKValueRef value);

// One element of a text list each; a null C string appends an empty element.
bool QKListAppendCString(QKTextListRef list, const char *s);
bool QKListAppendCharSpan(QKTextListRef list, const QKCharSpan &span);
bool QKListAppendInteger(QKTextListRef list, int32_t value);        // "%d"
bool QKListAppendUnsignedInteger(QKTextListRef list, uint32_t value); // "%u"
