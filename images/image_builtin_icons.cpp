// The built-in icons (see image_builtin_icons.h).
#include "images/image_builtin_icons.h"

#include "images/image.h"
#include "images/image_builtin_icon_data.h"
#include "runtime/globals.h"
#include "stacks/dispatcher.h"

#include <new>

namespace {

struct IconData {
    const uint8_t *bytes;
    uint32_t length;
};

// Entry i supplies s_icons[i], so the order must follow the kQKBuiltinIcon values. The lengths
// come from sizeof, which needs the data declared as arrays, not pointers.
const IconData kData[kQKBuiltinIconCount] = {
    {kQKBuiltinIconDataCheckOff, sizeof kQKBuiltinIconDataCheckOff},
    {kQKBuiltinIconDataCheckOn, sizeof kQKBuiltinIconDataCheckOn},
    {kQKBuiltinIconDataRadioOff, sizeof kQKBuiltinIconDataRadioOff},
    {kQKBuiltinIconDataRadioOn, sizeof kQKBuiltinIconDataRadioOn},
};

QKImage *s_icons[kQKBuiltinIconCount] = {};

QKImage *MakeIcon(const IconData &data) {
    QKImage *image = new (std::nothrow) QKImage;
    if (image == nullptr)
        return nullptr;
    image->setParent(QKdispatcher);
    image->setFlag(false, kQKObjectFlagVisible);
    image->setFlag(true, kQKImageFlagAlwaysBuffer);
    // The qualified call runs the base class's setRect directly, bypassing any override of it.
    image->QKObject::setRect(QKRectangle{0, 0, 16, 16});
    if (!image->setResidentData(data.bytes, data.length)) {
        delete image;
        return nullptr;
    }
    image->open();
    return image;
}

} // namespace

void QKImageCreateBuiltinIcons() {
    if (QKdispatcher == nullptr)
        return;
    // Filled slots are skipped, so a repeated call keeps the existing images and tries again only
    // those that failed before.
    for (uint32_t i = 0; i < kQKBuiltinIconCount; i++)
        if (s_icons[i] == nullptr)
            s_icons[i] = MakeIcon(kData[i]);
}

QKImage *QKImageGetBuiltinIcon(uint32_t index) {
    return index < kQKBuiltinIconCount ? s_icons[index] : nullptr;
}

void QKImageDestroyBuiltinIcons() {
    for (QKImage *&image : s_icons) {
        delete image; // closes itself and tells its users
        // A cleared slot makes QKImageGetBuiltinIcon return null instead of a deleted image, and
        // lets QKImageCreateBuiltinIcons fill it again.
        image = nullptr;
    }
}
