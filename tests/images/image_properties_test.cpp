// The pixel-data properties where the control's size gives no pixels or too many: nothing
// is divided by a zero height, and a size past one data value is never allocated.
#include "images/image.h"

#include "foundation/foundation.h"
#include "script/execution_context.h"

#include <gtest/gtest.h>

namespace {

QKDataRef Bytes(uint32_t count) {
    QKDataRef data = nullptr;
    std::vector<uint8_t> bytes(count, 0x80);
    EXPECT_TRUE(QKDataCreateWithBytes(bytes.data(), count, data));
    return data;
}

using Setter = bool (QKImage::*)(QKExecutionContext &, QKDataRef);
using Getter = bool (QKImage::*)(QKExecutionContext &, QKDataRef &);

struct PixelProperty {
    const char *name;
    Getter get;
    Setter set;
};
const PixelProperty kPixelProperties[] = {
    {"imagedata", &QKImage::getImageData, &QKImage::setImageData},
    {"maskdata", &QKImage::getMaskData, &QKImage::setMaskData},
    {"alphadata", &QKImage::getAlphaData, &QKImage::setAlphaData},
};

// A control without width or height has no pixels: each set changes nothing (no picture is
// made) and each read is empty.
TEST(ImageProperties, PixelDataOfAnImageWithoutWidthOrHeight) {
    const QKRectangle rects[] = {{0, 0, 3, 0}, {0, 0, 0, 2}, {5, 5, 0, 0}};
    for (const QKRectangle &rect : rects)
        for (const PixelProperty &p : kPixelProperties) {
            QKImage image;
            image.QKObject::setRect(rect);
            QKExecutionContext ctx(&image);
            QKDataRef data = Bytes(8);
            EXPECT_TRUE((image.*p.set)(ctx, data)) << p.name;
            QKValueRelease(data);
            EXPECT_EQ(image.getRep(), nullptr) << p.name << " " << rect.width << "x" << rect.height;
            QKDataRef read = nullptr;
            EXPECT_TRUE((image.*p.get)(ctx, read)) << p.name;
            EXPECT_EQ(QKDataGetByteCount(read), 0u) << p.name;
            QKValueRelease(read);
        }
}

// 65535 x 65535 pixels of four bytes is past any data value (and wraps in 32 bits): the read
// answers empty data without asking for the memory.
TEST(ImageProperties, ImageDataPastOneDataValueReadsEmpty) {
    QKImage image;
    image.QKObject::setRect({0, 0, 65535, 65535});
    QKExecutionContext ctx(&image);
    QKDataRef read = nullptr;
    EXPECT_TRUE(image.getImageData(ctx, read));
    EXPECT_EQ(QKDataGetByteCount(read), 0u);
    QKValueRelease(read);
}

} // namespace
