// The BMP loader over inputs that begin "BM", the DIB loader over every other input (a
// packed DIB begins with its header size); what loads is written back as BMP and read
// again (see image_bmp_roundtrip.h).
#include "image_bmp_roundtrip.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    QKFuzzImageInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    bool file = size >= 2 && data[0] == 'B' && data[1] == 'M';
    QKFuzzImageRun(data, size, [file](QKFileHandle *stream, QKImageLoader *&r_loader) {
        return file ? QKBMPImageLoaderCreate(stream, r_loader) : QKDIBImageLoaderCreate(stream, r_loader);
    });
    return 0;
}
