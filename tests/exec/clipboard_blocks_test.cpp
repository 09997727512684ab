// Other programs' clipboard blocks read as transfer values, and the choice of formats, over
// blocks built here: sound ones read as the format says, damaged ones are refused.
#include "exec/clipboard_blocks.h"

#include "images/formats/image_formats.h"
#include "runtime/transfer_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Adds a zero byte after each character, which is UTF-16LE for ASCII input. No terminator is
// appended, so cases can leave it out or damage it.
std::string Utf16(const std::string &ascii) {
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// Shifting makes the byte order independent of the host; the conversion to char keeps the low
// eight bits. 1033, or 0x409, becomes 09 04 00 00.
std::string LE32(uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// A DROPFILES header with the list at the offset.
std::string DropFiles(uint32_t offset, bool wide) {
    // The header is 4 + 12 + 4 = 20 bytes: offset of the list first, the wide flag last, and the
    // drop point and its flag between them as zeros. An offset of 20 therefore means the list
    // follows at once.
    return LE32(offset) + std::string(12, '\0') + LE32(wide ? 1 : 0);
}

// Copies by count, so zero bytes survive. The value must be a data value, as the cast is
// unchecked, and it remains the caller's to release.
std::string Bytes(QKValueRef value) {
    QKDataRef data = static_cast<QKDataRef>(value);
    return std::string(reinterpret_cast<const char *>(QKDataGetBytePtr(data)), QKDataGetByteCount(data));
}

// Stands for a failed conversion in the expected column; no case may expect these characters as
// real output.
const std::string kRefused = "<refused>";

TEST(ClipboardBlocks, BlocksAreReadAsTheirKindSaysAndDamagedOnesRefused) {
    // Line ends become a single LF: "a\r\nb\rc" gives a, b, c on three lines, and what follows the
    // terminator is dropped. In "ab" plus one zero byte, two zeros do lie side by side, but across
    // two units, so they end nothing. File lists come out as UTF-16 joined by LF, with slashes and
    // backslashes exchanged: "C:\a" gives "C:/a" and "D:/b" gives "D:\b". A list needs a
    // terminator after each path and another after the last.
    struct Case {
        const char *name;
        QKClipboardFormatKind kind;
        std::string block;
        std::string expected;
    } cases[] = {
        {"unicode", kQKClipboardFormatUnicode, Utf16("a\r\nb\rc") + std::string(2, '\0') + "junk", Utf16("a\nb\nc")},
        {"unicode: CR at the end", kQKClipboardFormatUnicode, Utf16("a\r") + std::string(2, '\0'), Utf16("a\n")},
        {"unicode without terminator", kQKClipboardFormatUnicode, Utf16("ab"), kRefused},
        {"unicode: an odd byte is no terminator", kQKClipboardFormatUnicode, Utf16("ab") + std::string(1, '\0'),
         kRefused},
        {"native", kQKClipboardFormatNative, std::string("x\r\ny\0z", 6), "x\ny"},
        {"native, empty", kQKClipboardFormatNative, std::string(1, '\0'), ""},
        {"native without terminator", kQKClipboardFormatNative, "xy", kRefused},
        {"native, no bytes", kQKClipboardFormatNative, "", kRefused},
        {"wide files", kQKClipboardFormatFiles,
         DropFiles(20, true) + Utf16("C:\\a") + std::string(2, '\0') + Utf16("D:/b") + std::string(4, '\0'),
         Utf16("C:/a\nD:\\b")},
        {"ANSI files after a gap", kQKClipboardFormatFiles, DropFiles(24, false) + "gap!" + std::string("C:\\x\0\0", 6),
         Utf16("C:/x")},
        {"no files", kQKClipboardFormatFiles, DropFiles(20, true) + std::string(2, '\0'), ""},
        {"files shorter than the header", kQKClipboardFormatFiles, std::string(19, '\0'), kRefused},
        {"list inside the header", kQKClipboardFormatFiles, DropFiles(19, false) + std::string(4, '\0'), kRefused},
        {"list beyond the block", kQKClipboardFormatFiles, DropFiles(0xffffffffu, true) + std::string(8, '\0'),
         kRefused},
        {"list at the block's end", kQKClipboardFormatFiles, DropFiles(20, true), kRefused},
        {"a path without its end", kQKClipboardFormatFiles, DropFiles(20, true) + Utf16("C:"), kRefused},
        {"a list without its last terminator", kQKClipboardFormatFiles,
         DropFiles(20, false) + std::string("C:\\x\0", 5), kRefused},
        {"a DIB header that does not fit", kQKClipboardFormatDIB, LE32(40) + LE32(1), kRefused},
        {"a DIB header size below the header's", kQKClipboardFormatDIBV5, LE32(12) + std::string(60, '\0'), kRefused},
        {"a DIB too short for its size word", kQKClipboardFormatDIB, "\x28", kRefused},
        {"a DIB header without pixels", kQKClipboardFormatDIB,
         LE32(40) + LE32(4) + LE32(4) + "\x01\0\x20\0" + std::string(24, '\0'), kRefused},
        {"objects as they are", kQKClipboardFormatObjects, std::string("SF\0LN", 5), std::string("SF\0LN", 5)},
        {"an unknown format as it is", kQKClipboardFormatOther, "RIFF", "RIFF"},
        {"a locale is no value", kQKClipboardFormatLocale, LE32(1033), kRefused},
    };
    for (const Case &c : cases) {
        // Starts as null because the release at the end of the loop runs for refused blocks too.
        QKValueRef value = nullptr;
        // The size is passed separately, since many blocks contain zero bytes or lack a
        // terminator, and the converter has to find that out within the given length.
        bool ok = QKClipboardBlockConvert(c.kind, reinterpret_cast<const uint8_t *>(c.block.data()), c.block.size(),
                                          value);
        EXPECT_EQ(ok, c.expected != kRefused) << c.name;
        // The value is read only after success; after a refusal there is nothing to compare.
        if (ok) {
            EXPECT_EQ(Bytes(value), c.expected) << c.name;
        }
        QKValueRelease(value);
    }
}

// A bottom-up 32-bit DIB reads as PNG bytes holding its pixels top row first.
TEST(ClipboardBlocks, ADIBReadsAsPNGWithItsPixels) {
    // Builds the 40-byte header: its own size, width 2, height 2, one plane and 32 bits, then 24
    // zero bytes, which include an uncompressed format. The positive height means the rows are
    // stored bottom-up. The explicit length 4 keeps the zeros inside the literal.
    std::string dib = LE32(40) + LE32(2) + LE32(2) + std::string("\x01\0\x20\0", 4) + std::string(24, '\0');
    // Rows bottom-up, pixels blue, green, red, unused.
    dib += std::string("\x01\x02\x03\x00\x04\x05\x06\x00", 8);
    // Stored second, this is the upper row of the picture.
    dib += std::string("\x07\x08\x09\x00\x0a\x0b\x0c\x00", 8);
    QKValueRef png = nullptr;
    ASSERT_TRUE(QKClipboardBlockConvert(kQKClipboardFormatDIB, reinterpret_cast<const uint8_t *>(dib.data()),
                                        dib.size(), png));
    std::string bytes = Bytes(png);
    QKValueRelease(png);
    // These eight bytes are the PNG signature, checked first so that a wrong format is not
    // reported as a loader failure.
    ASSERT_EQ(bytes.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
    QKMemoryFileHandle stream(bytes.data(), uint32_t(bytes.size()));
    QKImageLoader *loader = nullptr;
    ASSERT_TRUE(QKPNGImageLoaderCreate(&stream, loader));
    QKImageFrame *frames = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(loader->takeFrames(frames, count));
    ASSERT_EQ(count, 1u);
    const QKImageBitmap *b = frames[0].bitmap;
    ASSERT_EQ(b->width, 2u);
    ASSERT_EQ(b->height, 2u);
    // The stride is in bytes and the pixels are 32-bit words, hence the division by 4. The mask
    // drops the top byte, so the unused fourth byte of the DIB does not affect the comparison.
    auto at = [b](uint32_t x, uint32_t y) { return b->pixels[y * (b->stride / 4) + x] & 0xffffffu; };
    // The stored bytes 07 08 09 are blue, green and red, which makes 0x090807 as a word. It must
    // appear at the top left although it came second in the block.
    EXPECT_EQ(at(0, 0), 0x090807u);
    EXPECT_EQ(at(1, 0), 0x0c0b0au);
    EXPECT_EQ(at(0, 1), 0x030201u);
    EXPECT_EQ(at(1, 1), 0x060504u);
    // The frames taken from the loader are destroyed separately from the loader itself.
    QKImageFrameListDestroy(frames, count);
    delete loader;
}

TEST(ClipboardBlocks, TheLocaleWordMustFit) {
    uint32_t locale = 0;
    std::string word = LE32(1049);
    // 1049 is 0x419, stored as 19 04 00 00. The fourth byte is zero, yet a length of 3 must still
    // be refused and not read as the same number.
    EXPECT_TRUE(QKClipboardBlockLocale(reinterpret_cast<const uint8_t *>(word.data()), 4, locale));
    EXPECT_EQ(locale, 1049u);
    EXPECT_FALSE(QKClipboardBlockLocale(reinterpret_cast<const uint8_t *>(word.data()), 3, locale));
}

// The best format of each group, whatever the order it is offered in.
TEST(ClipboardBlocks, TheChoiceTakesTheBestFormatOfEachGroup) {
    using K = QKClipboardFormatKind;
    // The chosen kind need not be among those offered. Native text without a locale, or with one
    // that is not western, is fetched as Unicode, and a bitmap as a DIB; Windows synthesizes both
    // on request. Styled text beats RTF, which beats Unicode. Text hides files and images, except
    // that with objects the image is given as well.
    struct Case {
        const char *name;
        std::vector<K> offered;
        int western; // the locale test's answer; -1: it must not be asked
        // Types and kinds run in parallel: the entry at an index names what is delivered and the
        // clipboard format it is read from.
        std::vector<uint32_t> types;
        std::vector<K> kinds;
    } cases[] = {
        {"western text", {kQKClipboardFormatNative, kQKClipboardFormatLocale}, 1, {kQKTransferTypeText},
         {kQKClipboardFormatNative}},
        {"other code page", {kQKClipboardFormatLocale, kQKClipboardFormatNative}, 0, {kQKTransferTypeUnicode},
         {kQKClipboardFormatUnicode}},
        {"text without locale", {kQKClipboardFormatNative}, -1, {kQKTransferTypeUnicode}, {kQKClipboardFormatUnicode}},
        {"unicode over text", {kQKClipboardFormatUnicode, kQKClipboardFormatNative, kQKClipboardFormatLocale}, -1,
         {kQKTransferTypeUnicode}, {kQKClipboardFormatUnicode}},
        {"rtf over unicode", {kQKClipboardFormatRTF, kQKClipboardFormatUnicode}, -1, {kQKTransferTypeStyles},
         {kQKClipboardFormatRTF}},
        {"styled over rtf", {kQKClipboardFormatStyled, kQKClipboardFormatRTF}, -1, {kQKTransferTypeStyles},
         {kQKClipboardFormatStyled}},
        {"png over the rest",
         {kQKClipboardFormatPNG, kQKClipboardFormatGIF, kQKClipboardFormatEnhMetafile, kQKClipboardFormatDIBV5},
         -1, {kQKTransferTypeImage}, {kQKClipboardFormatPNG}},
        {"metafile over DIBs", {kQKClipboardFormatDIB, kQKClipboardFormatEnhMetafile, kQKClipboardFormatDIBV5}, -1,
         {kQKTransferTypeImage}, {kQKClipboardFormatEnhMetafile}},
        {"a bitmap is read as its DIB", {kQKClipboardFormatBitmap}, -1, {kQKTransferTypeImage},
         {kQKClipboardFormatDIB}},
        {"text hides an image", {kQKClipboardFormatDIB, kQKClipboardFormatUnicode}, -1, {kQKTransferTypeUnicode},
         {kQKClipboardFormatUnicode}},
        {"objects show the image", {kQKClipboardFormatUnicode, kQKClipboardFormatDIB, kQKClipboardFormatObjects}, -1,
         {kQKTransferTypeObjects, kQKTransferTypeImage}, {kQKClipboardFormatObjects, kQKClipboardFormatDIB}},
        {"files alone", {kQKClipboardFormatFiles, kQKClipboardFormatLocale}, -1, {kQKTransferTypeFiles},
         {kQKClipboardFormatFiles}},
        {"text over files", {kQKClipboardFormatFiles, kQKClipboardFormatUnicode}, -1, {kQKTransferTypeUnicode},
         {kQKClipboardFormatUnicode}},
        {"nothing known", {kQKClipboardFormatOther, kQKClipboardFormatLocale}, -1, {}, {}},
    };
    for (const Case &c : cases) {
        // The callback's state travels through its void pointer: the answer to give, and whether
        // it was called.
        struct Asked {
            int western;
            bool asked;
        } asked = {c.western, false};
        QKClipboardChoice choice;
        QKClipboardChooseFormats(
            c.offered.data(), c.offered.size(),
            [](void *d) {
                Asked *a = static_cast<Asked *>(d);
                // Recorded before answering, so that a call made where none is expected shows up
                // even though the answer false could leave the choice unchanged.
                a->asked = true;
                return a->western == 1;
            },
            &asked, choice);
        // The shared count bounds both arrays. When nothing is known it must be 0, which makes
        // both vectors empty.
        EXPECT_EQ(std::vector<uint32_t>(choice.types, choice.types + choice.count), c.types) << c.name;
        EXPECT_EQ(std::vector<K>(choice.kinds, choice.kinds + choice.count), c.kinds) << c.name;
        // The locale matters only when native text is the best on offer; with Unicode present as
        // well, the question must not be asked.
        EXPECT_EQ(asked.asked, c.western != -1) << c.name;
    }
}

} // namespace
