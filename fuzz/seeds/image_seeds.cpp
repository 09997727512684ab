// Writes image seeds with the engine's own savers: image records for the image record
// fuzzer (a version byte, then the record after its tag) at 7000, 2600, 2000 and 1400, a group
// record holding images for the stack-file fuzzer, and pickles of images for the pickle
// fuzzer. The pictures are the run-length forms (planes with the image's own colours, index
// bytes, true colour with a mask), PNG bytes, a referenced file and an empty image with an
// angle and a centre rectangle.
//
//   image_seeds CORPUS_FOLDER
//
// Each seed is CORPUS_FOLDER/<fuzzer>/engine-<name>.
#include <string>
#include <vector>

#include "control_seeds.h"
#include "images/formats/image_compressed.h"
#include "images/image.h"
#include "images/image_bitmap.h"
#include "runtime/globals.h"

namespace {

std::vector<uint32_t> Pixels(uint32_t colors, uint32_t count) {
    std::vector<uint32_t> p(count);
    for (uint32_t i = 0; i < count; i++)
        p[i] = 0xFF000000u | (((i * 7) % colors) * 0x0B1D2Fu + 0x203040u);
    return p;
}

QKImage *Image(const char *name, uint32_t width, uint32_t height) {
    QKImage *image = new QKImage;
    image->assignNameFromCString(name);
    image->QKObject::setRect({4, 6, uint16_t(width), uint16_t(height)});
    return image;
}

// A picture of that many colours (0: true colour with one transparent pixel), stored as the
// engine's run-length record, or as PNG bytes.
QKImage *Picture(const char *name, uint32_t colors, uint32_t width, uint32_t height, bool png) {
    QKImage *image = Image(name, width, height);
    std::vector<uint32_t> pixels = Pixels(colors == 0 ? 300 : colors, width * height);
    if (colors == 0)
        pixels[1] = 0;
    QKImageBitmap *bitmap = nullptr;
    if (!QKImageBitmapCreateWithPixels(pixels.data(), width * 4, width, height, bitmap))
        return image;
    QKImageBitmapCheckTransparency(bitmap);
    if (png) {
        uint16_t kept = QKpaintcompression;
        QKpaintcompression = 7;
        image->setBitmap(bitmap, 1.0f, false);
        QKpaintcompression = kept;
    } else {
        QKImageCompressed *record = nullptr;
        if (QKImageCompress(bitmap, record))
            image->setCompressedData(record);
        QKImageCompressedDestroy(record);
    }
    QKImageBitmapDestroy(bitmap);
    return image;
}

bool WriteSeeds() {
    static const char *const kNames[] = {"planes", "index", "truecolor", "png", "file", "empty"};
    static const uint32_t kVersions[4] = {7000, 2600, 2000, 1400};
    std::vector<QKImage *> images = {Picture("planes", 3, 6, 4, false), Picture("index", 40, 8, 6, false),
                                     Picture("truecolor", 0, 20, 20, false), Picture("png", 50, 5, 5, true),
                                     Image("file", 10, 10), Image("empty", 30, 20)};
    images[0]->setColorSlot(0, QKColor{0, 0xFFFF, 0, 0, 0}, nullptr);
    images[0]->setPatternSlot(1, 140);
    images[0]->setInk(29);
    images[0]->setOpacityValue(40);
    QKStringRef name = nullptr;
    QKStringCreateWithNativeChars("pictures/one.png", 16, name);
    images[4]->setFileName(name);
    QKValueRelease(name);
    images[5]->setAngleValue(30);
    images[5]->setFlag(true, kQKImageFlagHasAngle);
    images[5]->setCenterRectValue({2, 3, 10, 8});
    images[5]->setResizeQualityValue(kQKImageQualityGood);
    images[3]->setFlag(true, kQKImageFlagHasRepeatCount | kQKImageFlagPalindromeFrames);
    images[3]->setRepeatCountValue(2);
    bool ok = true;
    for (size_t c = 0; c < images.size(); c++)
        for (uint32_t v = 0; v < 4; v++) {
            std::string record = QKSeedRecord(images[c], kVersions[v]);
            if (record.empty()) {
                ok = false;
                continue;
            }
            std::string seed = std::string(kNames[c]) + "-" + std::to_string(kVersions[v]);
            ok = QKSeedWrite("image_record", seed, std::string(1, char(v)) + record.substr(1)) && ok;
        }
    QKGroup *group = new QKGroup;
    group->assignNameFromCString("pictures");
    group->setRect({0, 0, 100, 80});
    QKImage *inside = Picture("inside", 3, 6, 4, false);
    group->addControl(inside, nullptr);
    ok = QKSeedWriteGroupRecords(group, "image") && ok;
    ok = QKSeedWritePickles("images", {images[0], images[3], images[5]}) && ok;
    for (QKImage *image : images)
        delete image;
    delete group;
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    return QKSeedMain(argc, argv, "image_seeds", __builtin_frame_address(0), WriteSeeds);
}
