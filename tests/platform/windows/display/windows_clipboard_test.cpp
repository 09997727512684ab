// The clipboard layer through the real COM interfaces: a data object made from an engine
// pasteboard (its formats in order, rendered blocks read byte by byte, the HRESULTs of
// every method), its enumerator, SetData without a self reference; the pasteboard over data
// objects the tests fill with raw blocks (which formats become which types, and damaged
// blocks refused); and the display's clipboard operations over the real OLE clipboard,
// read back with OpenClipboard and GetClipboardData.
#include "platform/windows/display/windows_clipboard.h"

#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display_test_support.h"
#include "images/formats/image_formats.h"
#include "images/image_bitmap.h"

namespace {

QKDataRef Data(const std::string &bytes) {
    QKDataRef data = nullptr;
    // The length is passed explicitly, so zero bytes inside the string are kept. The caller owns
    // the returned reference and ends it with QKValueRelease.
    EXPECT_TRUE(QKDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data));
    return data;
}

std::string Bytes(QKValueRef value) {
    // A null or a value of another type gives a marker text, so the comparison in the test fails
    // readably instead of reading a foreign value as data.
    if (value == nullptr || QKValueGetTypeCode(value) != kQKValueTypeCodeData)
        return "<not data>";
    QKDataRef data = static_cast<QKDataRef>(value);
    return std::string(reinterpret_cast<const char *>(QKDataGetBytePtr(data)), QKDataGetByteCount(data));
}

// Gives UTF-16 in little-endian order and holds for ASCII only: "hi" becomes the four bytes h 0 i
// 0. No terminator is added, so tests that need one append two zero bytes.
std::string Utf16(const std::string &ascii) {
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

std::string BlockBytes(HGLOBAL block) {
    const char *bytes = static_cast<const char *>(GlobalLock(block));
    // GlobalSize may report more than was asked for at allocation, so a caller that knows only the
    // content's length compares a prefix, as the PNG check does.
    std::string out(bytes, GlobalSize(block));
    GlobalUnlock(block);
    return out;
}

// A 3 x 1 image as PNG bytes: opaque red, transparent, half green.
std::string PNGBytes() {
    uint32_t pixels[3] = {0xFFFF0000u, 0x00000000u, 0x8000FF00u};
    QKImageBitmap *bitmap = nullptr;
    // 12 is the row length in bytes, three pixels of four bytes each. The pixels are written as
    // alpha, red, green, blue from the high byte down.
    EXPECT_TRUE(QKImageBitmapCreateWithPixels(pixels, 12, 3, 1, bitmap));
    QKImageBitmapCheckTransparency(bitmap);
    QKMemoryFileHandle stream;
    uint32_t written = 0;
    EXPECT_TRUE(QKImageExportPNG(bitmap, nullptr, &stream, written));
    QKImageBitmapDestroy(bitmap);
    void *buffer = nullptr;
    uint32_t length = 0;
    // The buffer passes from the stream to this function. It is copied into the string before it
    // is freed.
    EXPECT_TRUE(stream.takeBuffer(buffer, length));
    std::string out(static_cast<char *>(buffer), length);
    QKMemoryDeallocate(buffer);
    return out;
}

FORMATETC Format(CLIPFORMAT format, DWORD tymed = TYMED_HGLOBAL) {
    // The usual request: no target device, the content aspect, and index -1 for the whole of the
    // data. The data object test changes these fields one at a time to see each refusal.
    return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, tymed};
}

CLIPFORMAT Registered(QKWindowsRegisteredFormat which) {
    // CLIPFORMAT is 16 bits wide while registration returns a UINT. Registered formats lie between
    // 0xC000 and 0xFFFF, so the cast loses nothing.
    return CLIPFORMAT(QKWindowsClipboardFormat(which));
}

QKWindowsDataObject *NewObject() {
    QKWindowsDataObject *object = new QKWindowsDataObject;
    // This reference belongs to the caller, who ends it with Release when done with the object.
    object->AddRef();
    return object;
}

ULONG References(IUnknown *object) {
    // COM offers no call that only reads the count. Release returns the count after its decrement,
    // which is the value from before this AddRef.
    object->AddRef();
    return object->Release();
}

std::vector<CLIPFORMAT> Formats(IDataObject *object) {
    std::vector<CLIPFORMAT> out;
    IEnumFORMATETC *enumerator = nullptr;
    EXPECT_EQ(object->EnumFormatEtc(DATADIR_GET, &enumerator), S_OK);
    FORMATETC f;
    ULONG fetched = 0;
    // Next answers something other than S_OK once the entries are used up, which ends the loop.
    // The order is kept because the tests compare it, while the other fields of each entry are
    // dropped.
    while (enumerator->Next(1, &f, &fetched) == S_OK)
        out.push_back(f.cfFormat);
    enumerator->Release();
    return out;
}

// A pasteboard of the engine's stored forms.
QKPasteboard *EnginePasteboard(std::initializer_list<std::pair<uint32_t, std::string>> entries) {
    QKPasteboard *pasteboard = QKPasteboardCreate();
    for (auto &[type, bytes] : entries) {
        QKDataRef value = Data(bytes);
        // The pasteboard is used long after the release below, so add must hold on to the value
        // for itself. The entries go in one by one, and their order decides the order of the
        // offered formats.
        EXPECT_TRUE(pasteboard->add(type, value)) << type;
        QKValueRelease(value);
    }
    return pasteboard;
}

class WindowsClipboard : public testing::Test {
protected:
    // OLE has to be initialised on the thread that uses data objects and the clipboard. SUCCEEDED
    // also accepts S_FALSE, which means it already was, and both results need the matching
    // OleUninitialize in TearDown.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
    void TearDown() override { OleUninitialize(); }
};

TEST_F(WindowsClipboard, FormatsAreRegisteredOnceUnderTheirNames) {
    const char *names[] = {"Rich Text Format", "PNG", "JFIF", "GIF", "com.quobix.starfallen.objects/1",
                           "com.quobix.starfallen.text/styled/1"};
    // The index is cast to the enumeration, so the names above must stand in the order of its
    // values. Registering a known name again returns its existing number, which is how the
    // equality below proves the name.
    for (uint32_t i = 0; i < kQKWindowsFormatCount; i++) {
        UINT format = QKWindowsClipboardFormat(QKWindowsRegisteredFormat(i));
        ASSERT_NE(format, 0u) << names[i];
        EXPECT_EQ(format, RegisterClipboardFormatA(names[i])) << names[i];
        char name[80] = {};
        ASSERT_GT(GetClipboardFormatNameA(format, name, sizeof name), 0);
        EXPECT_STREQ(name, names[i]);
    }
}

// The formats of each type in the pasteboard's order; private data never leaves.
TEST_F(WindowsClipboard, ADataObjectOffersTheFormatsOfEachTypeInOrder) {
    std::string png = PNGBytes();
    QKPasteboard *pasteboard = EnginePasteboard(
        {{kQKTransferTypeUnicode, Utf16("hi")}, {kQKTransferTypePrivate, "mine"}, {kQKTransferTypeImage, png},
         {kQKTransferTypeObjects, "OBJ"}});
    QKStringRef files = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("C:/a.txt\nC:/b c/d", files));
    ASSERT_TRUE(pasteboard->add(kQKTransferTypeFiles, files));
    QKValueRelease(files);
    QKWindowsDataObject *object = NewObject();
    ASSERT_TRUE(object->fillFromPasteboard(pasteboard));
    // The object is asked for its data only after this release, so it has to keep what it needs
    // for rendering by itself.
    pasteboard->release();
    // One type can give several formats: the text gives one, the image five (PNG, two metafiles,
    // two DIBs), the objects and the files one each, and the private entry none, eight in all.
    EXPECT_EQ(Formats(object),
              (std::vector<CLIPFORMAT>{CF_UNICODETEXT, Registered(kQKWindowsFormatPNG), CF_METAFILEPICT,
                                       CF_ENHMETAFILE, CF_DIB, CF_DIBV5, Registered(kQKWindowsFormatObjects),
                                       CF_HDROP}));

    // The unicode text gets CR LF and a terminator; a second request hands out the same
    // block, and releasing a medium releases the data object, not the block.
    ULONG before = References(object);
    FORMATETC text = Format(CF_UNICODETEXT);
    STGMEDIUM first = {}, second = {};
    ASSERT_EQ(object->GetData(&text, &first), S_OK);
    EXPECT_EQ(References(object), before + 1) << "the medium holds the data object";
    ASSERT_EQ(object->GetData(&text, &second), S_OK);
    EXPECT_EQ(first.hGlobal, second.hGlobal) << "rendered once";
    EXPECT_EQ(BlockBytes(first.hGlobal), Utf16("hi") + std::string(2, '\0'));
    ReleaseStgMedium(&first);
    ReleaseStgMedium(&second);
    EXPECT_EQ(References(object), before);

    // The image's own bytes, and a 24-bit DIB of 3 pixels: 40-byte header, one 12-byte row.
    FORMATETC png_format = Format(Registered(kQKWindowsFormatPNG));
    // One medium serves the remaining requests. It is released before each new GetData, which
    // would otherwise overwrite the only record of the block and of the reference it holds.
    STGMEDIUM medium = {};
    ASSERT_EQ(object->GetData(&png_format, &medium), S_OK);
    EXPECT_EQ(BlockBytes(medium.hGlobal).substr(0, png.size()), png);
    ReleaseStgMedium(&medium);
    FORMATETC dib = Format(CF_DIB);
    ASSERT_EQ(object->GetData(&dib, &medium), S_OK);
    std::string dib_bytes = BlockBytes(medium.hGlobal);
    // A 24-bit row of 3 pixels has 9 bytes and is padded to a multiple of four, 12; with the
    // 40-byte header that makes 52.
    ASSERT_GE(dib_bytes.size(), 52u);
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib_bytes.data(), sizeof header);
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, 3);
    EXPECT_EQ(header.biBitCount, 24);
    // DIB pixels are stored blue, green, red. Half green has alpha 0x80, so white adds 127 to each
    // channel: blue and red become 7F, and green 128 + 127 = FF.
    EXPECT_EQ(std::string(dib_bytes.data() + 40, 9), std::string("\x00\x00\xff\xff\xff\xff\x7f\xff\x7f", 9))
        << "red, the transparent pixel over white, half green over white";
    ReleaseStgMedium(&medium);
    FORMATETC enh = Format(CF_ENHMETAFILE, TYMED_ENHMF);
    ASSERT_EQ(object->GetData(&enh, &medium), S_OK);
    EXPECT_EQ(medium.tymed, DWORD(TYMED_ENHMF));
    EXPECT_NE(medium.hEnhMetaFile, nullptr);
    ReleaseStgMedium(&medium);

    // The file list: DROPFILES with the wide flag, each path ended, one more zero at the end.
    FORMATETC drop = Format(CF_HDROP);
    ASSERT_EQ(object->GetData(&drop, &medium), S_OK);
    std::string block = BlockBytes(medium.hGlobal);
    ASSERT_GE(block.size(), 20u);
    DWORD offset = 0, wide = 0;
    // In DROPFILES the offset of the first path is the first field and the wide flag the last, at
    // byte 16. The header has 20 bytes, so the paths start right behind it.
    std::memcpy(&offset, block.data(), 4);
    std::memcpy(&wide, block.data() + 16, 4);
    EXPECT_EQ(offset, 20u);
    EXPECT_EQ(wide, 1u);
    EXPECT_EQ(block.substr(20, 40),
              Utf16("C:\\a.txt") + std::string(2, '\0') + Utf16("C:\\b c\\d") + std::string(4, '\0'))
        << "the paths in the system's form";
    wchar_t path[64] = {};
    // The index 0xFFFFFFFF asks for the number of files instead of a name. Index 1 then reads the
    // second path, which shows that the space in it does not split the entry.
    EXPECT_EQ(DragQueryFileW(HDROP(medium.hGlobal), 0xFFFFFFFF, nullptr, 0), 2u) << "the shell reads the list";
    DragQueryFileW(HDROP(medium.hGlobal), 1, path, 64);
    EXPECT_EQ(std::wstring(path), L"C:\\b c\\d");
    ReleaseStgMedium(&medium);
    object->Release();
}

// Every method's answers: the searches, the canonical form, the advise family, interfaces.
TEST_F(WindowsClipboard, TheDataObjectAnswersEachRequestWithItsResult) {
    QKPasteboard *pasteboard = EnginePasteboard({{kQKTransferTypeUnicode, Utf16("x")}});
    QKWindowsDataObject *object = NewObject();
    ASSERT_TRUE(object->fillFromPasteboard(pasteboard));
    pasteboard->release();
    FORMATETC text = Format(CF_UNICODETEXT);
    EXPECT_EQ(object->QueryGetData(&text), S_OK);
    DVTARGETDEVICE device = {};
    FORMATETC targeted = text;
    // A request for a particular target device is refused whatever the device says, so an empty
    // structure is enough here.
    targeted.ptd = &device;
    STGMEDIUM medium = {};
    EXPECT_EQ(object->GetData(&targeted, &medium), DV_E_DVTARGETDEVICE);
    // The format is known but not on this medium, which gives DV_E_TYMED. An unknown format, or
    // the known one with index 0 instead of -1, gives DV_E_FORMATETC. CF_TEXT is unknown too: the
    // object does not derive it from the Unicode text.
    FORMATETC as_stream = Format(CF_UNICODETEXT, TYMED_ISTREAM);
    EXPECT_EQ(object->QueryGetData(&as_stream), DV_E_TYMED);
    FORMATETC other = Format(CF_TEXT);
    EXPECT_EQ(object->QueryGetData(&other), DV_E_FORMATETC);
    FORMATETC other_index = text;
    other_index.lindex = 0;
    EXPECT_EQ(object->QueryGetData(&other_index), DV_E_FORMATETC);
    EXPECT_EQ(object->GetDataHere(&text, &medium), E_NOTIMPL);
    FORMATETC canonical = {};
    // The rendering does not depend on a device, so the canonical form is the same request with
    // the device pointer removed. The answer DATA_S_SAMEFORMATETC tells the caller exactly that.
    EXPECT_EQ(object->GetCanonicalFormatEtc(&targeted, &canonical), DATA_S_SAMEFORMATETC);
    EXPECT_EQ(canonical.ptd, nullptr);
    EXPECT_EQ(canonical.lindex, -1);
    EXPECT_EQ(canonical.cfFormat, CF_UNICODETEXT);
    DWORD connection = 0;
    EXPECT_EQ(object->DAdvise(&text, 0, nullptr, &connection), OLE_E_ADVISENOTSUPPORTED);
    EXPECT_EQ(object->DUnadvise(0), OLE_E_ADVISENOTSUPPORTED);
    EXPECT_EQ(object->EnumDAdvise(nullptr), OLE_E_ADVISENOTSUPPORTED);
    // Starts as a non-null value so that the check below proves the failed query wrote a null, as
    // COM requires. A caller may test the pointer alone.
    void *out = reinterpret_cast<void *>(1);
    EXPECT_EQ(object->QueryInterface(IID_IEnumFORMATETC, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    IDataObject *same = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IDataObject, reinterpret_cast<void **>(&same)), S_OK);
    EXPECT_EQ(same, static_cast<IDataObject *>(object));
    same->Release();
    IEnumFORMATETC *setters = nullptr;
    // The direction for setting succeeds with an enumerator that holds nothing. Since fetched
    // starts at 9, the zero read below must have been written by Next.
    ASSERT_EQ(object->EnumFormatEtc(DATADIR_SET, &setters), S_OK);
    FORMATETC f;
    ULONG fetched = 9;
    EXPECT_EQ(setters->Next(1, &f, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    setters->Release();
    object->Release();
}

TEST_F(WindowsClipboard, TheEnumeratorCountsItsCursor) {
    FORMATETC formats[3] = {Format(CF_TEXT), Format(CF_UNICODETEXT), Format(CF_DIB)};
    QKWindowsFormatEnumerator *enumerator = QKWindowsFormatEnumerator::create(formats, 3, 0);
    FORMATETC out[3];
    ULONG fetched = 0;
    EXPECT_EQ(enumerator->Next(2, out, nullptr), E_POINTER) << "no count pointer for more than one";
    // A null count is allowed when one entry is asked for. The failed call above did not move the
    // cursor, as this one still gets the first format.
    EXPECT_EQ(enumerator->Next(1, out, nullptr), S_OK);
    EXPECT_EQ(out[0].cfFormat, CF_TEXT);
    IEnumFORMATETC *clone = nullptr;
    // The clone takes over the cursor, now 1, and moves independently from here on.
    ASSERT_EQ(enumerator->Clone(&clone), S_OK);
    EXPECT_EQ(enumerator->Next(3, out, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u) << "two were left";
    EXPECT_EQ(out[1].cfFormat, CF_DIB);
    EXPECT_EQ(enumerator->Next(3, out, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(enumerator->Next(1, nullptr, &fetched), S_FALSE);
    // The clone still stands at 1, whatever the original has read. Skip(2) would bring it to 3,
    // the number of entries, so it stays; Skip(1) takes it to 2, and Next returns CF_DIB.
    EXPECT_EQ(clone->Skip(2), S_FALSE) << "reaching the end does not move";
    EXPECT_EQ(clone->Skip(1), S_OK);
    EXPECT_EQ(clone->Next(1, out, &fetched), S_OK);
    EXPECT_EQ(out[0].cfFormat, CF_DIB);
    EXPECT_EQ(clone->Reset(), S_OK);
    EXPECT_EQ(clone->Next(1, out, &fetched), S_OK);
    EXPECT_EQ(out[0].cfFormat, CF_TEXT);
    clone->Release();
    enumerator->Release();
}

// A caller that keeps its block gets a copy stored; a medium released through the object
// itself leaves no self reference.
TEST_F(WindowsClipboard, SetDataCopiesKeptBlocksAndNeverHoldsItself) {
    QKWindowsDataObject *object = NewObject();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(block), "abc", 4);
    GlobalUnlock(block);
    FORMATETC format = Format(CF_TEXT);
    STGMEDIUM medium = {};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = block;
    // FALSE means that the caller keeps the block. The object must store a copy, so changing the
    // caller's block afterwards has no effect on what GetData returns, and the test frees its own
    // block.
    ASSERT_EQ(object->SetData(&format, &medium, FALSE), S_OK);
    std::memcpy(GlobalLock(block), "xyz", 4);
    GlobalUnlock(block);
    STGMEDIUM got = {};
    ASSERT_EQ(object->GetData(&format, &got), S_OK);
    EXPECT_NE(got.hGlobal, block);
    EXPECT_EQ(BlockBytes(got.hGlobal).substr(0, 4), std::string("abc", 4));
    ReleaseStgMedium(&got);
    GlobalFree(block);

    STGMEDIUM metafile = {};
    metafile.tymed = TYMED_ENHMF;
    FORMATETC enh = Format(CF_ENHMETAFILE, TYMED_ENHMF);
    // With FALSE the object would have to copy the metafile, and it refuses this medium. The
    // metafile test further down hands its medium over with TRUE, which is accepted.
    EXPECT_EQ(object->SetData(&enh, &metafile, FALSE), DV_E_TYMED);

    ULONG before = References(object);
    HGLOBAL owned = GlobalAlloc(GMEM_MOVEABLE, 2);
    STGMEDIUM self = {};
    self.tymed = TYMED_HGLOBAL;
    self.hGlobal = owned;
    // The reference that travels in the medium. If the object kept it as the block's owner, it
    // would hold itself and its count could never reach zero; the count was taken before this
    // line, so equality proves it was dropped.
    object->AddRef();
    self.pUnkForRelease = static_cast<IDataObject *>(object);
    FORMATETC unicode = Format(CF_UNICODETEXT);
    ASSERT_EQ(object->SetData(&unicode, &self, TRUE), S_OK);
    EXPECT_EQ(References(object), before) << "the reference the medium carried was dropped";
    EXPECT_EQ(Formats(object), (std::vector<CLIPFORMAT>{CF_TEXT, CF_UNICODETEXT}));
    // The same format again replaces the entry.
    HGLOBAL again = GlobalAlloc(GMEM_MOVEABLE, 2);
    STGMEDIUM replace = {};
    replace.tymed = TYMED_HGLOBAL;
    replace.hGlobal = again;
    // TRUE passes the block to the object, so the test frees neither the replaced block nor this
    // one. An entry with an equal format is overwritten, and the list stays at two.
    ASSERT_EQ(object->SetData(&unicode, &replace, TRUE), S_OK);
    EXPECT_EQ(Formats(object).size(), 2u);
    object->Release();
}

// A data object holding raw blocks of the formats, as another program would offer them.
QKWindowsDataObject *Foreign(const std::vector<std::pair<CLIPFORMAT, std::string>> &blocks) {
    QKWindowsDataObject *object = NewObject();
    for (auto &[format, bytes] : blocks) {
        FORMATETC f = Format(format);
        STGMEDIUM medium = {};
        medium.tymed = TYMED_HGLOBAL;
        medium.hGlobal = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(medium.hGlobal), bytes.data(), bytes.size());
        GlobalUnlock(medium.hGlobal);
        // Each block now belongs to the object and is not freed here. The blocks are added in the
        // order given, so a row of the test table also decides the order in which the source
        // offers its formats.
        EXPECT_EQ(object->SetData(&f, &medium, TRUE), S_OK);
    }
    return object;
}

std::string Locale(DWORD id) {
    // CF_LOCALE holds a 32-bit locale identifier, so the block is the four bytes of the number as
    // they lie in memory.
    return std::string(reinterpret_cast<const char *>(&id), 4);
}

std::vector<uint32_t> Types(QKPasteboard *pasteboard) {
    const uint32_t *types = nullptr;
    uint32_t count = 0;
    pasteboard->getTypes(types, count);
    // getTypes only points at its own array, so the types are copied out and stay usable after the
    // pasteboard is released.
    return std::vector<uint32_t>(types, types + count);
}

TEST_F(WindowsClipboard, AForeignDataObjectOffersItsBestFormats) {
    const CLIPFORMAT rtf = Registered(kQKWindowsFormatRTF), png = Registered(kQKWindowsFormatPNG);
    const CLIPFORMAT objects = Registered(kQKWindowsFormatObjects);
    // The lengths are given because these literals contain zero bytes; built from the bare
    // literal, the string would end at the first one. A DIB of zeros is enough, as this test asks
    // for types and converts no picture.
    const std::string text("t\0", 2), wide("t\0\0\0", 4), dib(40, '\0');
    struct Case {
        const char *name;
        std::vector<std::pair<CLIPFORMAT, std::string>> blocks;
        // Plain text stays native text only beside a complete western locale such as 1033. With
        // the Russian 1049, a locale of two bytes or none at all it is offered as Unicode. Styled
        // text goes before Unicode, any text hides images and files, and only the engine's objects
        // let an image through beside them.
        std::vector<uint32_t> types;
    } cases[] = {
        {"western text", {{CF_TEXT, text}, {CF_LOCALE, Locale(1033)}}, {kQKTransferTypeText}},
        {"Russian text", {{CF_TEXT, text}, {CF_LOCALE, Locale(1049)}}, {kQKTransferTypeUnicode}},
        {"a short locale", {{CF_TEXT, text}, {CF_LOCALE, "\x09\x04"}}, {kQKTransferTypeUnicode}},
        {"text alone", {{CF_TEXT, text}}, {kQKTransferTypeUnicode}},
        {"unicode over text", {{CF_TEXT, text}, {CF_UNICODETEXT, wide}}, {kQKTransferTypeUnicode}},
        {"rtf over unicode", {{CF_UNICODETEXT, wide}, {rtf, "{\\rtf1 x}"}}, {kQKTransferTypeStyles}},
        {"png over dib", {{CF_DIB, dib}, {png, "\x89PNG"}}, {kQKTransferTypeImage}},
        {"text hides an image", {{CF_DIB, dib}, {CF_UNICODETEXT, wide}}, {kQKTransferTypeUnicode}},
        {"objects show the image", {{CF_UNICODETEXT, wide}, {CF_DIB, dib}, {objects, "O"}},
         {kQKTransferTypeObjects, kQKTransferTypeImage}},
        {"files", {{CF_HDROP, std::string(22, '\0')}}, {kQKTransferTypeFiles}},
        {"text over files", {{CF_HDROP, std::string(22, '\0')}, {CF_UNICODETEXT, wide}}, {kQKTransferTypeUnicode}},
        {"nothing known", {{CF_WAVE, "RIFF"}}, {}},
    };
    for (const Case &c : cases) {
        QKWindowsDataObject *object = Foreign(c.blocks);
        QKWindowsPasteboard *pasteboard = new QKWindowsPasteboard(object);
        EXPECT_TRUE(pasteboard->isValid()) << c.name;
        EXPECT_EQ(Types(pasteboard), c.types) << c.name;
        // The pasteboard goes first, while the object it reads from is still held by the test.
        pasteboard->release();
        object->Release();
    }
}

// The blocks read back: line ends become line feeds; blocks that do not hold what their
// format says are refused.
TEST_F(WindowsClipboard, ForeignBlocksAreConvertedAndDamagedOnesRefused) {
    struct Case {
        const char *name;
        CLIPFORMAT format;
        // The bytes as they would lie in the global block. Text has to end with a terminator
        // inside the block, and what follows it is ignored: "junk" and the z after the zero do not
        // appear in the result.
        std::string block;
        // Text and paths come back without a terminator. Paths are joined by line feeds with
        // forward slashes, in UTF-16 even when the list's wide flag is 0 and its paths are single
        // bytes. The offset FF in a block of 22 bytes points past the end and is refused.
        std::string expected; // "<refused>" when the conversion fails
    } cases[] = {
        {"unicode", CF_UNICODETEXT, Utf16("a\r\nb\rc") + std::string(2, '\0') + "junk", Utf16("a\nb\nc")},
        {"unicode without terminator", CF_UNICODETEXT, Utf16("ab"), "<refused>"},
        {"native", CF_TEXT, std::string("x\r\ny\0z", 6), "x\ny"},
        {"native without terminator", CF_TEXT, "xy", "<refused>"},
        {"files", CF_HDROP,
         std::string("\x14\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x01\0\0\0", 20) + Utf16("C:\\a") + std::string(2, '\0') +
             Utf16("D:\\b") + std::string(4, '\0'),
         Utf16("C:/a\nD:/b")},
        {"ANSI files", CF_HDROP, std::string("\x14\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0C:\\x\0\0", 26), Utf16("C:/x")},
        {"files shorter than the header", CF_HDROP, std::string(19, '\0'), "<refused>"},
        {"files beyond the block", CF_HDROP, std::string("\xff\0\0\0", 4) + std::string(18, '\0'), "<refused>"},
        {"a path without its end", CF_HDROP,
         std::string("\x14\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x01\0\0\0", 20) + Utf16("C:"), "<refused>"},
        {"a DIB header that does not fit", CF_DIB, std::string("\x28\0\0\0\x01\0\0\0", 8), "<refused>"},
        {"a DIB too short for its size word", CF_DIB, "\x28", "<refused>"},
        {"objects", Registered(kQKWindowsFormatObjects), "SFLN", "SFLN"},
    };
    for (const Case &c : cases) {
        QKValueRef value = nullptr;
        bool ok = QKWindowsConvertClipboardBlock(c.format, reinterpret_cast<const uint8_t *>(c.block.data()),
                                                 c.block.size(), value);
        EXPECT_EQ(ok, c.expected != "<refused>") << c.name;
        if (ok) {
            EXPECT_EQ(Bytes(value), c.expected) << c.name;
        }
        QKValueRelease(value);
    }
    // A DIB read as PNG bytes.
    std::string dib(40 + 4, '\0');
    // One pixel of 32 bits, uncompressed: 40 bytes of header and 4 of pixel data, so the block has
    // exactly the size its header calls for. The same header size in a block of 8 bytes was
    // refused above.
    BITMAPINFOHEADER header = {40, 1, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(&dib[0], &header, 40);
    std::memcpy(&dib[40], "\x10\x20\x30\x00", 4);
    QKValueRef png = nullptr;
    ASSERT_TRUE(QKWindowsConvertClipboardBlock(CF_DIB, reinterpret_cast<const uint8_t *>(dib.data()), dib.size(), png));
    // Only the first four bytes of the PNG signature are compared; this shows that the conversion
    // encoded a new file and did not pass the DIB through.
    EXPECT_EQ(Bytes(png).substr(0, 4), "\x89PNG");
    QKValueRelease(png);
}

// An enhanced metafile that GDI made with an alpha-blended 32-bit DIB keeps its alpha when
// another program's metafile is read as an image: opaque, half and clear pixels, and the
// area the picture leaves uncovered, read back from the PNG.
HENHMETAFILE AlphaMetafile(uint32_t width, uint32_t height, const uint32_t *premultiplied) {
    HDC screen = GetDC(nullptr);
    HDC metafile = CreateEnhMetaFileW(screen, nullptr, nullptr, nullptr);
    HDC source = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    BITMAPINFO info = {};
    // The negative height makes the rows run from top to bottom, so the pixel array can be copied
    // in as it stands. Rows of 32-bit pixels need no padding.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), LONG(width), -LONG(height), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void *bits = nullptr;
    HBITMAP section = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (metafile == nullptr || section == nullptr)
        return nullptr;
    std::memcpy(bits, premultiplied, size_t(width) * height * 4);
    HGDIOBJ old = SelectObject(source, section);
    // The constant alpha of 255 leaves the opacity to each pixel's own alpha. GdiAlphaBlend
    // expects colours already multiplied by it, hence the parameter's form.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    EXPECT_TRUE(GdiAlphaBlend(metafile, 0, 0, int(width), int(height), source, 0, 0, int(width), int(height), blend));
    // A bitmap cannot be deleted while it is selected into a device context, so the old one is put
    // back first.
    SelectObject(source, old);
    DeleteObject(section);
    DeleteDC(source);
    // Closing ends the recording and returns the finished metafile, which the caller then owns.
    return CloseEnhMetaFile(metafile);
}

TEST_F(WindowsClipboard, AForeignMetafileIsReadWithItsAlpha) {
    // Premultiplied: opaque red, half red, clear, opaque blue; half white, half blue, a
    // quarter green, opaque black.
    const uint32_t pixels[8] = {0xFFFF0000u, 0x80800000u, 0x00000000u, 0xFF0000FFu,
                                0x80808080u, 0x80000080u, 0x40004000u, 0xFF000000u};
    HENHMETAFILE metafile = AlphaMetafile(4, 2, pixels);
    ASSERT_NE(metafile, nullptr);
    ENHMETAHEADER header = {};
    // The header is read now because SetData with TRUE gives the metafile away, and the handle is
    // no longer the test's to use after that.
    ASSERT_NE(GetEnhMetaFileHeader(metafile, sizeof header, &header), 0u);

    // Through a data object as another program would offer it.
    QKWindowsDataObject *object = NewObject();
    FORMATETC f = Format(CF_ENHMETAFILE, TYMED_ENHMF);
    STGMEDIUM medium = {};
    medium.tymed = TYMED_ENHMF;
    medium.hEnhMetaFile = metafile;
    ASSERT_EQ(object->SetData(&f, &medium, TRUE), S_OK);
    QKWindowsPasteboard *pasteboard = new QKWindowsPasteboard(object);
    EXPECT_EQ(Types(pasteboard), std::vector<uint32_t>{kQKTransferTypeImage});
    QKValueRef png = nullptr;
    ASSERT_TRUE(pasteboard->fetch(kQKTransferTypeImage, png));
    pasteboard->release();
    object->Release();
    // The bytes are copied into a local string, so the value can be released while the stream
    // below goes on reading from the copy.
    std::string bytes = Bytes(png);
    QKValueRelease(png);

    QKMemoryFileHandle stream(bytes.data(), uint32_t(bytes.size()));
    QKImageLoader *loader = nullptr;
    ASSERT_TRUE(QKPNGImageLoaderCreate(&stream, loader));
    QKImageFrame *frames = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(loader->takeFrames(frames, count));
    ASSERT_EQ(count, 1u);
    // Borrowed from the frame list, so it is valid only until QKImageFrameListDestroy at the end
    // of the test.
    const QKImageBitmap *b = frames[0].bitmap;
    // The bounds are inclusive: the picture keeps its 4 x 2 pixels.
    EXPECT_EQ(header.rclBounds.right - header.rclBounds.left, 3);
    ASSERT_EQ(b->width, 4u);
    ASSERT_EQ(b->height, 2u);
    EXPECT_TRUE(b->has_alpha);
    // Straight colours, alpha within 2 of the source's (premultiplying rounds).
    const uint32_t straight[8] = {0xFFFF0000u, 0x80FF0000u, 0x00000000u, 0xFF0000FFu,
                                  0x80FFFFFFu, 0x800000FFu, 0x4000FF00u, 0xFF000000u};
    for (uint32_t i = 0; i < 8; i++) {
        // The stride counts bytes, so it is divided by four to step in pixels. For i = 6 this is
        // row 1, column 2, whatever padding a row may have.
        uint32_t got = b->pixels[(i / 4) * (b->stride / 4) + i % 4], want = straight[i];
        for (int shift : {24, 16, 8, 0}) {
            if ((want >> 24) == 0 && shift != 24)
                continue; // a clear pixel has no colour
            EXPECT_NEAR(int(got >> shift & 0xFF), int(want >> shift & 0xFF), 2)
                << "pixel " << i % 4 << "," << i / 4 << " channel " << shift;
        }
    }
    QKImageFrameListDestroy(frames, count);
    delete loader;
}

// The real clipboard: the engine's data object is put there, read back by Win32 as CR LF
// text, read by the engine through OleGetClipboard, and forgotten once another owner
// empties the clipboard.
TEST_F(WindowsClipboard, TheDisplayPutsItsDataOnTheSystemClipboard) {
    QKWindowsDisplay *display = OpenTestDisplay();
    ASSERT_NE(display, nullptr);
    QKStringRef text = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("one\ntwo \xe9", text));
    QKPasteboard *pasteboard = QKPasteboardCreate();
    ASSERT_TRUE(pasteboard->add(kQKTransferTypeText, text));
    QKValueRelease(text);
    EXPECT_FALSE(display->ownsClipboard());
    ASSERT_TRUE(display->setClipboard(pasteboard));
    EXPECT_TRUE(display->ownsClipboard());
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The engine's object is still the source here, so this call makes OLE ask it for the text.
    // The handle stays the clipboard's property: it is unlocked but not freed.
    HANDLE handle = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t *>(GlobalLock(handle))), L"one\r\ntwo \u00e9");
    GlobalUnlock(handle);
    // Only one opener can have the clipboard at a time, so it must be closed before the display
    // reads it.
    CloseClipboard();

    QKPasteboard *read = display->getClipboard();
    ASSERT_NE(read, nullptr);
    QKValueRef unicode = nullptr;
    // The text was added as native text but is read back as Unicode, the form in which the
    // clipboard offers it. The line feed has gone out as CR LF and comes back as a single one.
    ASSERT_TRUE(read->fetch(kQKTransferTypeUnicode, unicode));
    EXPECT_EQ(Bytes(unicode), Utf16("one\ntwo ") + std::string("\xe9\0", 2));
    QKValueRelease(unicode);
    read->release();

    // Another owner takes the clipboard.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_FALSE(display->ownsClipboard());
    // A copy flushed at close stays readable without the data object.
    ASSERT_TRUE(display->setClipboard(pasteboard));
    // Flushing renders the formats into the clipboard itself and lets go of the data object. The
    // display therefore no longer owns the clipboard, yet the text below is still there.
    display->flushClipboard();
    EXPECT_FALSE(display->ownsClipboard());
    ASSERT_TRUE(OpenClipboard(nullptr));
    handle = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t *>(GlobalLock(handle))), L"one\r\ntwo \u00e9");
    GlobalUnlock(handle);
    CloseClipboard();
    // The test's own reference covers both calls of setClipboard, so it is given up only after the
    // second use.
    pasteboard->release();
    CloseTestDisplay(display);
}

} // namespace
