// Descriptors of typed property values: an enumeration lists its names with their values.
// Property records point at them; scripts see the names, the accessors the values.
#pragma once

#include <cstdint>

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
