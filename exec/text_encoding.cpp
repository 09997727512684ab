// Text-encoding names given by scripts.

#include "exec/text_encoding.h"

// The temporary name is released before returning; a failed conversion gives 0, like an unknown
// name.
uint32_t QKTextEncodingFromValue(QKExecutionContext &context, QKValueRef value) {
    QKNameRef name;
    if (!context.convertToName(value, name))
        return 0;
    uint32_t code = QKTextEncodingFromName(name);
    QKValueRelease(name);
    return code;
}
