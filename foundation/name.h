// Names: immutable, uniqued strings used as keys, type code 3. Equal text always gives the
// same record, so exact comparison is identity; names equal caselessly (option 2) form one
// group whose first member, the key, stands for the group, so caseless comparison is a
// comparison of keys.
#pragma once

#include "foundation/string.h"

struct QKName : QKValue {
    QKName *next;       // the following name in the same bucket chain
    QKName *key;        // the group key (a key points to itself)
    QKStringRef string; // immutable, one reference
    uint32_t hash;      // QKStringHash(text, option 2), shared by the whole group
};
typedef QKName *QKNameRef;

// The name of the empty string, alive between initialise and finalise.
extern QKNameRef kQKEmptyName;

bool QKNameCreate(QKStringRef string, QKNameRef &r_name);
bool QKNameCreateAndRelease(QKStringRef string, QKNameRef &r_name);
bool QKNameCreateWithNativeChars(const char *chars, uint32_t count, QKNameRef &r_name);
// The same, the text's caseless hash (QKNativeCharsHash, option 2) given by a caller that
// has it already.
bool QKNameCreateWithHashedNativeChars(const char *chars, uint32_t count, uint32_t hash, QKNameRef &r_name);
// Starts the load of the table's bucket for a caseless hash, for a caller that is about to
// create a name of it and has another load to wait for first.
void QKNamePrefetchBucket(uint32_t hash);
bool QKNameCreateWithChars(const char16_t *chars, uint32_t count, QKNameRef &r_name);
// A name for the whole run: its reference is never released. Null only when memory runs out.
QKNameRef QKNameMakeConstant(const char *cstring);
// The key of the group caselessly equal to the string, or null; creates nothing and adds
// no reference.
QKNameRef QKNameLookupCaseless(QKStringRef string);

inline QKNameRef QKNameGetKey(QKNameRef name) { return name->key; }
inline QKStringRef QKNameGetString(QKNameRef name) { return name->string; }
inline bool QKNameIsEmpty(QKNameRef name) { return name == kQKEmptyName; }
// Caseless equality: the same record or the same key.
inline bool QKNameIsEqualTo(QKNameRef name, QKNameRef other) { return name == other || name->key == other->key; }
inline uint32_t QKNameHash(QKNameRef name) { return name->hash; }
bool QKNameValueIsEqual(QKNameRef name, QKNameRef other);
bool QKNameCopyDescription(QKNameRef name, QKStringRef &r_description);
void QKNameDestroy(QKNameRef name);
// The destroy of a name or a string whose record shares its block with the other (a name
// made from short native text): frees the block once both are gone.
void QKNameDestroySharedBlockRecord(QKValueRef value);
// Starts the loads that releasing this reference would wait for when it is the name's last
// (its bucket and its string), for callers that release many names in turn.
void QKNamePrefetchRelease(QKNameRef name);
// Around the release of many names in a row (nested calls pair up): the table's halvings
// are made once, at the outermost resume, to the bucket count they would have reached one
// at a time. A name made meanwhile finds the table as the halvings so far have left it.
void QKNameTableDeferShrinking();
void QKNameTableResumeShrinking();

bool QKNameTableInitialize();
void QKNameTableFinalize();

// Table internals, exposed for the library's own use and tests.
void QKNameTableRehash(uint32_t first, uint32_t end, uint32_t new_count);
void QKNameTableGrow();
void QKNameTableShrink();
uint32_t QKNameTableGetBucketCount();
int32_t QKNameTableGetGroupCount();

extern const QKValueTypeOperations kQKNameTypeOperations;
