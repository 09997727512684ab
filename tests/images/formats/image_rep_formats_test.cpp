// Representations over what the format layer makes: a compressed record decodes to its
// bitmap, picture data measures its size, and resident data of unknown bytes gives no frame.
#include "../bitmap_test_support.h"
#include "../image_rep_world.h"
#include "format_test_support.h"

#include "foundation/foundation.h"
#include "images/formats/image_compressed.h"
#include "images/formats/image_import.h"

#include <cstring>

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class FormatReps : public RepWorld {};

TEST_F(FormatReps, ACompressedRecordDecodesToItsBitmap) {
    // Two clear pixels make the decoded bitmap report transparency, and the equal neighbours in
    // the second row give the compressor a run beside single pixels.
    const std::vector<uint32_t> pixels = {0xff112233, 0x00000000, 0xff445566, 0xff112233, 0xff112233, 0x00000000};
    QKImageBitmap *bitmap = MakeBitmap(3, 2, pixels);
    QKImageCompressed *record = nullptr;
    ASSERT_TRUE(QKImageCompress(bitmap, record));
    // Destroyed before the record is decoded, so the record can't lean on the source bitmap's
    // pixels.
    QKImageBitmapDestroy(bitmap);
    QKImageRep *rep = nullptr;
    // The representation takes the record over: the test releases only rep and never destroys the
    // record.
    ASSERT_TRUE(QKImageRepCreateCompressed(record, rep));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(rep->getGeometry(width, height));
    EXPECT_EQ(3u, width);
    EXPECT_EQ(2u, height);
    EXPECT_EQ(0u, rep->getDataType());
    QKImageFrame *frame = nullptr;
    ASSERT_TRUE(rep->lockBitmapFrame(0, 1.0f, frame));
    EXPECT_EQ(pixels, Pixels(frame->bitmap));
    EXPECT_TRUE(frame->bitmap->has_transparency);
    // Each successful lock is paired with its unlock before the representation is released.
    rep->unlockBitmapFrame(0, frame);
    QKImageFrame image = {};
    ASSERT_TRUE(rep->lockImageFrame(0, 1.0f, image));
    rep->unlockImageFrame(0, image);
    rep->release();
}

// Damage goes unnoticed when the representation is created and shows only when a frame is locked.
// After the failed lock there is no frame to unlock.
TEST_F(FormatReps, ADamagedRecordGivesNoFrame) {
    QKImageCompressed *record = nullptr;
    ASSERT_TRUE(QKImageCompressedCreate(0, record));
    record->width = 4;
    record->height = 4;
    ASSERT_TRUE(QKMemoryAllocateCopy("\x7f\x01", 2, record->data)); // a literal of 127 pixels, cut
    record->data_size = 2;
    QKImageRep *rep = nullptr;
    ASSERT_TRUE(QKImageRepCreateCompressed(record, rep));
    QKImageFrame *frame = nullptr;
    EXPECT_FALSE(rep->lockBitmapFrame(0, 1.0f, frame));
    rep->release();
}

TEST_F(FormatReps, ImportedPictureDataMeasuresItsSize) {
    Bytes wmf(64, 0);
    // Numbers are low byte first: D0 02 is 0x02D0 = 720, 68 01 is 360 and A0 05 is 1440. In points
    // that makes 720 * 72 / 1440 = 36 by 360 * 72 / 1440 = 18.
    const uint8_t header[16] = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0xD0, 0x02, 0x68, 0x01, 0xA0, 0x05};
    memcpy(wmf.data(), header, sizeof header); // 0..720 x 0..360 at 1440 a inch
    QKFileHandle *stream = QKSystemOpenMemoryFile(wmf.data(), uint32_t(wmf.size()));
    QKPoint hot = {0, 0};
    QKStringRef name = nullptr;
    QKImageCompressed *record = nullptr;
    QKImageBitmap *bitmap = nullptr;
    ASSERT_TRUE(QKImageImportFromStream(stream, nullptr, hot, name, record, bitmap));
    // The record holds its own copy of the data, so the stream can go before the record is used.
    QKSystemCloseFile(stream);
    QKImageRep *rep = nullptr;
    // Only the record's data and size are passed, so the record stays the test's to destroy,
    // unlike in QKImageRepCreateCompressed. It is destroyed after the representation is released,
    // so the bytes outlive their user.
    ASSERT_TRUE(QKImageRepCreateVector(record->data, record->data_size, rep));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(rep->getGeometry(width, height));
    EXPECT_EQ(36u, width);
    EXPECT_EQ(18u, height);
    EXPECT_EQ(record->width, width);
    rep->release();
    QKImageCompressedDestroy(record);
}

TEST_F(FormatReps, ResidentBytesOfNoFormatHaveNoSizeAndNoFrames) {
    const char bytes[] = "certainly not an image at all";
    QKImageRep *rep = nullptr;
    ASSERT_TRUE(QKImageRepCreateResident(bytes, uint32_t(strlen(bytes)), rep));
    // The nines show that getGeometry really writes zeros. Unknown bytes count as a successful
    // answer of no size, so callers must check the size or the frame count and not just the
    // result.
    uint32_t width = 9, height = 9;
    ASSERT_TRUE(rep->getGeometry(width, height));
    EXPECT_EQ(0u, width);
    EXPECT_EQ(0u, height);
    EXPECT_EQ(0u, rep->getFrameCount());
    EXPECT_EQ(0u, rep->getDataType());
    QKImageFrame *frame = nullptr;
    EXPECT_FALSE(rep->lockBitmapFrame(0, 1.0f, frame));
    rep->release();
}

} // namespace
