// Text lists: delimited text built element by element, type code 7. Every element except
// the first is preceded by the delimiter; whether a delimiter is written depends only on
// whether anything was appended before, not on the text's length.
#pragma once

#include "foundation/string.h"

struct QKTextList : QKValue {
    QKStringRef delimiter; // one reference, never changed
    QKStringRef text;      // null until the first append; then a mutable native string
};
typedef QKTextList *QKTextListRef;

// The constant empty list (delimiter: a line feed), alive between initialise and finalise.
extern QKTextListRef kQKEmptyTextList;

bool QKTextListCreateMutable(char delimiter, QKTextListRef &r_list);
bool QKTextListCreateMutableWithDelimiter(QKStringRef delimiter, QKTextListRef &r_list);
// Booleans as "true" or "false", names as their string, strings as they are, lists as
// their accumulated text; any other value fails.
bool QKTextListAppendValue(QKTextListRef list, QKValueRef value);
bool QKTextListAppendFormat(QKTextListRef list, const char *format, ...);
bool QKTextListAppendNativeChars(QKTextListRef list, const char *chars, uint32_t count);
bool QKTextListAppendSubstring(QKTextListRef list, QKStringRef string, QKStringRange range);
bool QKTextListIsEmpty(QKTextListRef list);
bool QKTextListCopyAsString(QKTextListRef list, QKStringRef &r_string);
bool QKTextListCopyAsStringAndRelease(QKTextListRef list, QKStringRef &r_string);
bool QKTextListCopy(QKTextListRef list, QKTextListRef &r_copy);
bool QKTextListCopyAndRelease(QKTextListRef list, QKTextListRef &r_copy);
bool QKTextListCopyWithRelease(QKTextListRef list, bool release, QKTextListRef &r_copy);
uint32_t QKTextListHash(QKTextListRef list);
bool QKTextListIsEqualTo(QKTextListRef list, QKTextListRef other);
void QKTextListDestroy(QKTextListRef list);

bool QKTextListsInitialize();
void QKTextListsFinalize();

extern const QKValueTypeOperations kQKTextListTypeOperations;
