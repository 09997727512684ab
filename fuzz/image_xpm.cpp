// The X pixmap loader (both forms) over arbitrary bytes: no crash, leak or allocation
// beyond what the input accounts for, and what loads writes to PPM and a PBM mask and reads
// back equal (image_text_formats_fuzz.h).
#include "image_text_formats_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    QKFuzzImageTextFormatsInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QKFuzzImageTextFormat(data, size, QKXPMImageLoaderCreate, kQKImageFormatXPM);
    return 0;
}
