// The image's record over memory streams: round trips at 7000, below 2700, at 2000 and 1400
// of run-length data (planes with the image's own colours, index data, true colour with a
// mask), PNG bytes, a referenced file and an empty image; the old blend inks; the 1400
// palette marker; records cut at every byte (2 or 3, nothing made); and writes that fail
// part way, after which the image's own colours, ink and flags are as they were.
#include "objects/object_test_support.h"
#include "stacks/stream_test_support.h"

#include "images/image.h"

#include "formats/stream_primitives.h"
#include "images/formats/image_compressed.h"
#include "images/image_bitmap.h"
#include "objects/object_record.h"
#include "platform/services/file_handle.h"
#include "runtime/globals.h"
#include "stacks/logical_font_table.h"
#include "stacks/record_children.h"

#include "bitmap_test_support.h"

#include <string>
#include <vector>

namespace {

// A memory file that refuses every write past its budget.
class BudgetFile : public QKMemoryFileHandle {
public:
    explicit BudgetFile(uint64_t budget) : m_budget(budget) {}
    bool write(const void *bytes, uint32_t length) override {
        if (length > m_budget)
            return false;
        m_budget -= length;
        return QKMemoryFileHandle::write(bytes, length);
    }

private:
    uint64_t m_budget;
};

std::vector<uint32_t> Palette(uint32_t colors, uint32_t width, uint32_t height) {
    std::vector<uint32_t> p(width * height);
    for (uint32_t i = 0; i < p.size(); i++)
        p[i] = 0xFF000000u | (((i * 7) % colors) * 0x0B1D2Fu + 0x203040u);
    return p;
}

class ImageRecords : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        MakeChain();
        QKLogicalFontTableInit();
        QKStreamSwapBytes = true;
        QKstackfileversion = 7000;
    }
    void TearDown() override {
        for (QKImage *image : images)
            delete image;
        QKstackfileversion = 7000;
        QKLogicalFontTableFinalize();
        ObjectWorld::TearDown();
    }
    QKImage *make(QKRectangle rect) {
        QKImage *image = new QKImage;
        image->setParent(card);
        image->QKObject::setRect(rect);
        images.push_back(image);
        return image;
    }
    // The picture compressed as the engine's run-length record.
    QKImage *runLength(const std::vector<uint32_t> &pixels, uint32_t width, uint32_t height) {
        QKImage *image = make(QKRectangle{10, 20, uint16_t(width), uint16_t(height)});
        QKImageBitmap *bitmap = MakeBitmap(width, height, pixels);
        QKImageCompressed *record = nullptr;
        EXPECT_TRUE(QKImageCompress(bitmap, record));
        EXPECT_TRUE(image->setCompressedData(record));
        QKImageCompressedDestroy(record);
        QKImageBitmapDestroy(bitmap);
        return image;
    }
    std::string save(QKImage *image, uint32_t version) {
        QKstackfileversion = version;
        Writer out;
        QKsaveoffset = {0, 0};
        EXPECT_EQ(QKRecordSaveControl(image, out.get(), 0, false), kQKStreamOk);
        EXPECT_EQ(QKStreamWriteUInt8(kQKRecordTagEnd, out.get()), kQKStreamOk);
        QKstackfileversion = 7000;
        return out.bytes();
    }
    QKImage *load(const std::string &bytes, uint32_t version, uint32_t &r_status) {
        Reader in(bytes);
        uint8_t tag = 0;
        r_status = QKStreamReadUInt8(tag, in.get());
        if (r_status != kQKStreamOk)
            return nullptr;
        QKControl *control = nullptr;
        r_status = QKRecordLoadControl(tag, card, in.get(), version, control);
        if (r_status != kQKStreamOk)
            return nullptr;
        EXPECT_EQ(control->getType(), kQKObjectTypeImage);
        images.push_back(static_cast<QKImage *>(control));
        return static_cast<QKImage *>(control);
    }
    QKImage *roundTrip(QKImage *image, uint32_t version) {
        uint32_t status = 0;
        QKImage *back = load(save(image, version), version, status);
        EXPECT_EQ(status, kQKStreamOk) << "version " << version;
        return back;
    }
    std::vector<uint32_t> pixelsOf(QKImage *image) {
        QKImageBitmap *bitmap = nullptr;
        if (!image->lockBitmap(bitmap, false))
            return {};
        std::vector<uint32_t> out = Pixels(bitmap);
        image->unlockBitmap(bitmap);
        return out;
    }
    // Every prefix of the record fails with 2 or 3 and makes nothing.
    void expectCutsFail(const std::string &bytes, uint32_t version) {
        // The end tag after the record is not the record's.
        for (size_t n = 1; n + 1 < bytes.size(); n++) {
            uint32_t status = 0;
            size_t before = images.size();
            QKImage *image = load(bytes.substr(0, n), version, status);
            EXPECT_EQ(image, nullptr) << "cut at " << n << " of " << bytes.size();
            EXPECT_TRUE(status == kQKStreamError || status == kQKStreamEnd) << "cut at " << n << ": " << status;
            EXPECT_EQ(images.size(), before);
        }
    }
    std::vector<QKImage *> images;
};

const uint32_t kVersions[] = {7000, 2600, 2000, 1400};

TEST_F(ImageRecords, RunLengthPicturesRoundTripAtEveryVersion) {
    struct Case {
        const char *what;
        uint32_t colors; // 0: true colour with a transparent pixel
    } cases[] = {{"planes", 3}, {"index nibbles", 12}, {"index bytes", 40}, {"true colour", 0}};
    for (const Case &c : cases) {
        std::vector<uint32_t> pixels = c.colors != 0 ? Palette(c.colors, 9, 5) : Palette(300, 9, 5);
        if (c.colors == 0) {
            pixels = Palette(300, 20, 20);
            pixels[3] = 0;
        }
        uint32_t w = c.colors != 0 ? 9 : 20, h = c.colors != 0 ? 5 : 20;
        for (uint32_t version : kVersions) {
            QKImage *image = runLength(pixels, w, h);
            image->setHotSpot(4, 2);
            QKImage *back = roundTrip(image, version);
            ASSERT_NE(back, nullptr) << c.what << " at " << version;
            EXPECT_EQ(pixelsOf(back), pixels) << c.what << " at " << version;
            EXPECT_EQ(back->getCompression(), kQKImageFlagCompressionRLE);
            EXPECT_EQ(back->getStoredCompression(), kQKImageFlagCompressionRLE);
            EXPECT_EQ(back->getFlag(kQKImageFlagTrueColor), c.colors == 0) << c.what;
            EXPECT_EQ(back->getHotX(), 4);
            EXPECT_EQ(back->getHotY(), 2);
            // The palette stood in for the object's colours only for the write.
            EXPECT_EQ(back->getColorCount(), 0) << c.what << " at " << version;
            EXPECT_EQ(image->getColorCount(), 0);
        }
    }
}

// Files before 2700 have no extended block for them: the own colours are not kept there.
TEST_F(ImageRecords, OwnColoursTravelInTheExtendedBlockBesideThePalette) {
    for (uint32_t version : kVersions) {
        QKImage *image = runLength(Palette(3, 6, 4), 6, 4);
        QKStringRef name = Str("red");
        ASSERT_TRUE(image->setColorSlot(0, QKColor{0, 0xFFFF, 0, 0, 0}, name));
        ASSERT_TRUE(image->setColorSlot(3, QKColor{0, 0x1234, 0x5678, 0x9ABC, 0}, nullptr));
        ASSERT_TRUE(image->setPatternSlot(1, 200));
        QKValueRelease(name);
        QKImage *back = roundTrip(image, version);
        ASSERT_NE(back, nullptr) << version;
        EXPECT_EQ(pixelsOf(back), Palette(3, 6, 4)) << version;
        EXPECT_EQ(image->getColorCount(), 2);
        if (version < 2700) {
            EXPECT_EQ(back->getColorCount(), 0) << version;
            continue;
        }
        ASSERT_EQ(back->getColorCount(), 2) << version;
        EXPECT_EQ(back->getPresenceBits(), image->getPresenceBits()) << version;
        EXPECT_EQ(back->getColors()[0].red, 0xFFFF);
        EXPECT_EQ(back->getColors()[1].blue, 0x9ABC);
        ASSERT_EQ(back->getPatternCount(), 1) << version;
        EXPECT_EQ(back->getPatterns()[0].id, 200u);
        // The writer gave the image its own colours back.
        EXPECT_EQ(image->getColors()[0].red, 0xFFFF);
    }
}

TEST_F(ImageRecords, PngBytesRoundTripAndAMissingRepeatCountReadsForEver) {
    uint16_t kept = QKpaintcompression;
    QKpaintcompression = 7; // png
    QKImage *image = make(QKRectangle{0, 0, 5, 4});
    QKImageBitmap *bitmap = MakeBitmap(5, 4, Palette(400, 5, 4));
    ASSERT_TRUE(image->setBitmap(bitmap, 1.0f, true));
    QKImageBitmapDestroy(bitmap);
    QKpaintcompression = kept;
    ASSERT_EQ(image->getCompression(), kQKImageFlagCompressionPNG);
    QKDataRef bytes = nullptr;
    ASSERT_TRUE(image->copyAsCompressedData(bytes));
    for (uint32_t version : kVersions) {
        QKImage *back = roundTrip(image, version);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->getCompression(), kQKImageFlagCompressionPNG);
        EXPECT_EQ(back->getStoredCompression(), kQKImageFlagCompressionPNG);
        EXPECT_EQ(back->getRepeatCount(), -1) << version;
        QKDataRef again = nullptr;
        ASSERT_TRUE(back->copyAsCompressedData(again));
        EXPECT_TRUE(QKDataIsEqualTo(bytes, again)) << version;
        QKValueRelease(again);
    }
    // A stored repeat count comes back.
    image->setFlag(true, kQKImageFlagHasRepeatCount);
    image->setRepeatCountValue(3);
    EXPECT_EQ(roundTrip(image, 7000)->getRepeatCount(), 3);
    QKValueRelease(bytes);
}

TEST_F(ImageRecords, AReferencedFileKeepsItsNameAndWritesItsCompressionClear) {
    for (uint32_t version : kVersions) {
        QKImage *image = make(QKRectangle{0, 0, 5, 4});
        QKStringRef name = Str("pictures/caf\xe9.png");
        image->setFileName(name);
        QKValueRelease(name);
        // Flags a file reference must not carry into the file.
        image->setFlag(true, kQKImageFlagCompressionGIF | kQKImageFlagTrueColor);
        QKImage *back = roundTrip(image, version);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->hasFileName());
        EXPECT_EQ(back->getStoredCompression(), 0u);
        EXPECT_FALSE(back->getFlag(kQKImageFlagTrueColor));
        EXPECT_EQ(Text(back->getFileName()), Text(image->getFileName())) << version;
        EXPECT_EQ(back->getRep(), nullptr);
        // The image itself keeps its flags.
        EXPECT_EQ(image->getStoredCompression(), kQKImageFlagCompressionGIF);
    }
}

TEST_F(ImageRecords, AnEmptyImageWritesNoDataAndTheAngleCentreAndQualityComeBack) {
    QKImage *image = make(QKRectangle{0, 0, 30, 20});
    image->setAngleValue(45);
    image->setFlag(true, kQKImageFlagHasAngle);
    image->setCenterRectValue(QKRectangle{3, 4, 10, 11});
    image->setResizeQualityValue(kQKImageQualityBest);
    for (uint32_t version : kVersions) {
        QKImage *back = roundTrip(image, version);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->getRep(), nullptr);
        EXPECT_EQ(back->getAngle(), 45);
        // Before 2700 there is no extended block for the quality and the centre.
        if (version < 2700)
            continue;
        EXPECT_EQ(back->getResizeQuality(), kQKImageQualityBest) << version;
        EXPECT_TRUE(back->hasCenterRect());
        EXPECT_EQ(back->getCenterRect().x, 3);
        EXPECT_EQ(back->getCenterRect().height, 11);
    }
    // Without data, the hot spot follows the object record at once: the last bytes are the
    // hot spot, the angle, and the (empty) property sets before the end tag.
    image->setHotSpot(0x0102, 0x0304);
    std::string bytes = save(image, 7000);
    EXPECT_NE(bytes.find(Bytes("01 02 03 04 00 2D")), std::string::npos);
}

TEST_F(ImageRecords, OldFilesKeepBlendSrcOverInTheInkByte) {
    struct Case {
        uint8_t opacity;
        uint8_t ink_back;
        uint8_t opacity_back;
    } cases[] = {{50, 18, 100}, {30, 29, 30}, {100, 29, 100}, {0, 29, 0}};
    for (const Case &c : cases) {
        QKImage *image = runLength(Palette(3, 4, 4), 4, 4);
        image->setInk(29);
        image->setOpacityValue(c.opacity);
        QKImage *back = roundTrip(image, 2600);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->getInk(), c.ink_back) << int(c.opacity);
        EXPECT_EQ(back->getBlendLevel(), c.opacity_back) << int(c.opacity);
        EXPECT_EQ(image->getInk(), 29);
        // From 2700 the ink and the opacity are stored as they are.
        QKImage *now = roundTrip(image, 7000);
        EXPECT_EQ(now->getInk(), 29);
        EXPECT_EQ(now->getBlendLevel(), c.opacity);
    }
}

TEST_F(ImageRecords, A1400PaletteWithoutBlackIsMarkedAndGainsItsBlack) {
    QKImage *image = runLength(Palette(16, 8, 4), 8, 4);
    QKImage *back = roundTrip(image, 1400);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->getFlag(kQKImageFlagLegacyPalette));
    EXPECT_EQ(pixelsOf(back), Palette(16, 8, 4));
    // The byte form gains its black as a colour past the others: the pixels stay.
    QKImage *bytes = runLength(Palette(256, 16, 16), 16, 16);
    QKImage *bytes_back = roundTrip(bytes, 1400);
    ASSERT_NE(bytes_back, nullptr);
    EXPECT_TRUE(bytes_back->getFlag(kQKImageFlagLegacyPalette));
    EXPECT_EQ(pixelsOf(bytes_back), Palette(256, 16, 16));
    // Any other version, or a palette with black, is not marked.
    EXPECT_FALSE(roundTrip(image, 2000)->getFlag(kQKImageFlagLegacyPalette));
    std::vector<uint32_t> with_black = Palette(16, 8, 4);
    with_black[0] = 0xFF000000u;
    QKImage *black = runLength(with_black, 8, 4);
    EXPECT_FALSE(roundTrip(black, 1400)->getFlag(kQKImageFlagLegacyPalette));
}

TEST_F(ImageRecords, ARecordCutAnywhereFailsAndMakesNothing) {
    QKImage *planes = runLength(Palette(3, 6, 4), 6, 4);
    ASSERT_TRUE(planes->setColorSlot(2, QKColor{0, 1, 2, 3, 0}, nullptr));
    QKImage *index = runLength(Palette(40, 6, 4), 6, 4);
    index->setCenterRectValue(QKRectangle{1, 1, 2, 2});
    std::vector<uint32_t> alpha = Palette(300, 6, 4);
    alpha[0] = 0;
    QKImage *true_color = runLength(alpha, 6, 4);
    true_color->setAngleValue(90);
    true_color->setFlag(true, kQKImageFlagHasAngle);
    for (uint32_t version : {7000u, 2000u})
        for (QKImage *image : {planes, index, true_color})
            expectCutsFail(save(image, version), version);
}

TEST_F(ImageRecords, AWriteThatFailsPartWayGivesTheImageBackItsOwnColoursInkAndFlags) {
    QKImage *image = runLength(Palette(3, 6, 4), 6, 4);
    QKStringRef name = Str("blue");
    ASSERT_TRUE(image->setColorSlot(1, QKColor{0, 0, 0, 0xFFFF, 0}, name));
    QKValueRelease(name);
    image->setInk(29);
    image->setOpacityValue(40);
    uint32_t flags = image->getFlags();
    for (uint32_t version : {7000u, 2600u}) {
        size_t full = save(image, version).size() - 1;
        for (uint64_t budget = 0; budget < full; budget++) {
            QKstackfileversion = version;
            QKsaveoffset = {0, 0};
            BudgetFile *file = new BudgetFile(budget);
            EXPECT_NE(QKRecordSaveControl(image, file, 0, false), kQKStreamOk) << budget;
            QKSystemCloseFile(file);
            QKstackfileversion = 7000;
            ASSERT_EQ(image->getColorCount(), 1) << "budget " << budget << " at " << version;
            EXPECT_EQ(image->getColors()[0].blue, 0xFFFF);
            EXPECT_EQ(image->getInk(), 29) << budget;
            EXPECT_EQ(image->getFlags() & ~kQKImageFlagHasNaturalSize, flags & ~kQKImageFlagHasNaturalSize)
                << budget;
        }
    }
}

TEST_F(ImageRecords, DamagedSizesFailBeforeAnythingIsAllocated) {
    // Every 32-bit field in turn made huge: a size among them that passes the end of the
    // file fails with 2 before the block is allocated (2 GB would not be).
    std::string bytes = save(runLength(Palette(40, 6, 4), 6, 4), 7000);
    for (size_t at = 0; at + 4 <= bytes.size(); at++) {
        std::string damaged = bytes;
        damaged.replace(at, 4, Bytes("7F FF FF FF"));
        uint32_t status = 0;
        size_t before = images.size();
        QKImage *back = load(damaged, 7000, status);
        if (back == nullptr) {
            EXPECT_TRUE(status == kQKStreamError || status == kQKStreamEnd) << at;
            EXPECT_EQ(images.size(), before);
        }
    }
}

} // namespace
