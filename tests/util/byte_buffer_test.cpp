// The growable byte buffer of the filters.
#include "util/byte_buffer.h"

#include "util_test_support.h"

namespace {

TEST(Arrays, ByteBufferAppendGrowsInSteps) {
    QKByteBuffer buffer;
    uint8_t chunk[70000] = {};
    for (uint32_t i = 0; i < sizeof chunk; i++)
        chunk[i] = uint8_t(i);
    struct Step {
        uint32_t count, elementSize, length, capacity;
    } steps[] = {
        {1, 1, 1, 4096},        {4095, 1, 4096, 4096},   {1, 1, 4097, 8192},
        {2000, 30, 64097, 65536}, {1439, 1, 65536, 65536}, {1, 1, 65537, 131072},
    };
    for (const Step &s : steps) {
        EXPECT_EQ(QKByteBufferAppend(buffer, chunk, s.count, s.elementSize), 0u);
        EXPECT_EQ(buffer.length, s.length);
        EXPECT_EQ(buffer.capacity, s.capacity);
    }
    EXPECT_EQ(buffer.bytes[4096], 0) << "the third step appended chunk[0]";
    EXPECT_EQ(buffer.bytes[4097 + 59999], uint8_t(59999));
}

} // namespace
