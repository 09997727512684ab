// Descriptors of typed property values: an enumeration lists its names with their values.
// Property records point at them; scripts see the names, the accessors the values.
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

class QKExecutionContext;

struct QKExecEnumTypeElement {
    const char *name;
    int32_t value;
    bool input_excluded; // shown when the property has the value, never accepted as input
};

struct QKExecEnumTypeInfo {
    const char *name; // dotted, such as "Interface.NamedColor"
    uint32_t count;
    const QKExecEnumTypeElement *elements;
};

// Execution error: the text names no element of the enumeration.
constexpr uint16_t kQKExecErrorBadEnumName = 855;

// A set type: each element names one bit of a mask; scripts see the set as the names of
// its members.
struct QKExecSetTypeElement {
    const char *name;
    uint32_t bit;
};

struct QKExecSetTypeInfo {
    const char *name; // dotted, such as "Engine.SecurityCategories"
    uint32_t count;
    const QKExecSetTypeElement *elements;
};

// A custom type: the stored value's size and its conversions from and to script text.
struct QKExecCustomTypeInfo {
    const char *name;
    uint32_t size;
    bool (*parse)(QKExecutionContext &ctx, QKStringRef text, void *r_value);
    bool (*format)(QKExecutionContext &ctx, const void *value, QKStringRef &r_text);
    void (*free)(QKExecutionContext &ctx, void *value);
};
