// The X window dump loader; what loads is written back as BMP and read again (see
// image_bmp_roundtrip.h).
#include "image_bmp_roundtrip.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    QKFuzzImageInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QKFuzzImageRun(data, size, [](QKFileHandle *stream, QKImageLoader *&r_loader) {
        return QKXWDImageLoaderCreate(stream, r_loader);
    });
    return 0;
}
