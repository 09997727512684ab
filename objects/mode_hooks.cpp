// The installer mode's object streams: the plain input and output streams of the stack
// files.

#include "runtime/mode_hooks.h"

#include "objects/object_stream.h"

#include <new>

bool QKModeCreateObjectInputStream(QKFileHandle *stream, uint32_t length, bool version_7000, QKObjectInputStream *&r_stream) {
    r_stream = new (std::nothrow) QKObjectInputStream(stream, length, version_7000);
    return r_stream != nullptr;
}

bool QKModeCreateObjectOutputStream(QKFileHandle *stream, QKObjectOutputStream *&r_stream) {
    QKObjectOutputStream *out = new (std::nothrow) QKObjectOutputStream(stream);
    if (out != nullptr && !out->hasBuffer()) {
        delete out;
        out = nullptr;
    }
    r_stream = out;
    return out != nullptr;
}
