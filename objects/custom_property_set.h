// One custom property set of an object: a name (the empty name is the default set) and a
// mutable array of its properties. An object owns a chain of them; the first is the active
// set (objects/object.h, object_custom_properties.cpp).
#pragma once

#include "foundation/foundation.h"

class QKExecutionContext;

struct QKCustomPropertySet {
    QKCustomPropertySet *next;
    QKNameRef name;
    QKArrayRef array;

    // The keys, one per line.
    bool copyKeys(QKStringRef &r_text) const;
    // A new empty array in place of the old.
    bool clear();
    // An immutable copy.
    bool copyArray(QKArrayRef &r_array) const;
    // A mutable copy of the given array in place of the old.
    bool setArray(QKArrayRef array);
    // Each line of the text becomes a key (exactly as written) holding its old value, looked
    // up caselessly, or the empty string; keys not listed go.
    bool setKeys(QKStringRef text);
    // With the context's caseSensitive setting. The fetched value is borrowed.
    bool fetchValue(QKExecutionContext &ctx, QKNameRef key, QKValueRef &r_value) const;
    bool storeValue(QKExecutionContext &ctx, QKNameRef key, QKValueRef value);

    // Releases the name and array and frees the set (not the rest of the chain).
    void destroy();
};

// A set with a new empty array; the name gets one more reference. False when memory runs out.
bool QKCustomPropertySetCreate(QKNameRef name, QKCustomPropertySet *&r_set);
// A set over the name and array given, taking both references over (released on failure).
bool QKCustomPropertySetCreateWith(QKNameRef name, QKArrayRef array, QKCustomPropertySet *&r_set);
