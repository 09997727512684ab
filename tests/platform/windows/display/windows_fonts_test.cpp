// Windows fonts over real GDI: realising faces (substitutes, printer metrics, limits), the
// list's lookups and purges, the font functions' lists, font files. GDI is the oracle: the
// test reads the realised font back in a device context of its own and makes the same font
// itself to compare metrics.
#include <windows.h>

#include "platform/windows/display/windows_fonts.h"

#include "runtime/engine_state.h"
#include "runtime/globals.h"
#include "platform/windows/display/windows_display.h"
#include "stacks/dispatcher.h"
#include "test_support.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// UTF-8 test text to the engine's values and back.
QKNameRef MakeName(const std::string &text) {
    QKNameRef name = nullptr;
    EXPECT_TRUE(QKNameCreateWithNativeChars(text.data(), uint32_t(text.size()), name));
    return name;
}

std::string Text(QKStringRef string) {
    char *bytes = nullptr;
    uint32_t count = 0;
    if (string == nullptr || !QKStringConvertToUTF8(string, bytes, count))
        return "<none>";
    std::string out(bytes, count);
    QKMemoryDeallocate(bytes);
    return out;
}

// Each unit is cut to its low byte, so the result is exact for ASCII text only. The faces compared
// in these tests are ASCII.
std::string Narrow(const wchar_t *text) {
    std::string out;
    for (; *text != 0; text++)
        out += char(*text);
    return out;
}

// Empty text gives no lines at all, not one empty line. A newline at the end does give an empty
// last line: "a\n" becomes "a" and "". The test of the listed names relies on this to notice a
// stray separator.
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (!text.empty()) {
        size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// The engine path of a test file: the drive Wine gives the Unix root.
std::string EnginePath(const std::string &unix_path) {
    // The path must begin with a slash. Without it "Z:fonts" would be taken relative to the
    // current directory of the drive.
    return "Z:" + unix_path;
}

// This Wine does not load the faces of its own data folder (fonts-wine's Tahoma, "MS Sans
// Serif", "Courier", "Small Fonts", ...) into a prefix: the tests add them privately, once a
// process, as the prefix's Fonts folder would hold them.
void AddWineFaces() {
    // The flag is needed because the derived fixture inherits SetUpTestSuite, so this runs again
    // for its suite in the same process.
    static bool added = false;
    if (added)
        return;
    // Set before the search, so a process in which the folder cannot be read does not try again.
    // Nothing fails here in that case; the tests that need those faces show it.
    added = true;
    const std::wstring folder = L"Z:\\usr\\share\\wine\\fonts\\";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        // The directory test also passes over the "." and ".." entries. FR_PRIVATE keeps the faces
        // to this process and lets them go when it ends. The result is not looked at, so a file
        // that is no font is simply not added.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            AddFontResourceExW((folder + found.cFileName).c_str(), FR_PRIVATE, nullptr);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// Gives each test an open display, an empty font list and a device context of its own. Tests reach
// the list through lookup, which adds fonts as a side effect, and check what was realised by
// selecting the record's handle into dc rather than by trusting the record.
class WindowsFonts : public testing::Test {
protected:
    static void SetUpTestSuite() { AddWineFaces(); }
    void SetUp() override {
        // The flag is a global that one test sets. While it is set, lookups give zeroed records
        // and the lists come back empty, so it is cleared for each test and put back in TearDown.
        saved_noui = QKnoui;
        QKnoui = false;
        display = static_cast<QKWindowsDisplay *>(QKWindowsDisplayCreate());
        ASSERT_NE(display, nullptr);
        QKdisplay = display;
        ASSERT_TRUE(display->open());
        ASSERT_NE(display->getSourceDC(), nullptr);
        // A memory context compatible with the screen. Fonts selected here are measured apart from
        // the display's own source context.
        dc = CreateCompatibleDC(nullptr);
        ASSERT_NE(dc, nullptr);
        QKPlatformFontListInit(list);
    }
    void TearDown() override {
        // The fonts go first, while the display and the names they were looked up with still
        // exist.
        QKPlatformFontListDeleteAll(list);
        for (QKNameRef name : names)
            QKValueRelease(name);
        DeleteDC(dc);
        // One test installs the real provider. Clearing it here keeps it from reaching the tests
        // that follow.
        QKPlatformFontsSetProvider(nullptr);
        // The global is cleared before the display is closed and deleted, so it never points at a
        // deleted object.
        QKdisplay = nullptr;
        display->close(true);
        delete display;
        QKDisplaySetPlatform(nullptr);
        QKnoui = saved_noui;
    }

    // The fixture keeps the reference and TearDown releases it, so a test can pass the result
    // straight to a call and must not release it.
    QKNameRef name(const std::string &text) {
        names.push_back(MakeName(text));
        return names.back();
    }
    // A lookup that matches nothing in the list makes a new font at its end, so each call can
    // change what fonts() returns. The defaults ask for a screen font.
    QKPlatformFontInfo *lookup(const std::string &face, uint16_t size, uint16_t style = 0x55, bool printer = false) {
        return QKPlatformFontListLookup(list, name(face), size, style, printer);
    }
    // The face GDI answers for the font in the test's own context.
    std::string faceOf(void *font) {
        // Asks GDI which face it really selected, where logFontOf reads back only what was asked
        // for. The two differ when GDI falls back to another face. The previous object is selected
        // again because a font must not be deleted while a context holds it.
        HGDIOBJ previous = SelectObject(dc, static_cast<HFONT>(font));
        wchar_t face[LF_FACESIZE] = {0};
        GetTextFaceW(dc, LF_FACESIZE, face);
        SelectObject(dc, previous);
        return Narrow(face);
    }
    // GetObjectW returns the number of bytes it stored, so the check also fails for a handle that
    // is not a live font.
    LOGFONTW logFontOf(void *font) {
        LOGFONTW description = {};
        EXPECT_EQ(GetObjectW(static_cast<HFONT>(font), sizeof description, &description), int(sizeof description));
        return description;
    }
    HFONT makeFont(const wchar_t *face, LONG height, LONG weight) {
        LOGFONTW description = {};
        // A positive height asks GDI to match the cell height, internal leading included; a
        // negative one would match the character height and give a larger font. The caller owns
        // the font and deletes it.
        description.lfHeight = height;
        description.lfWeight = weight;
        description.lfCharSet = DEFAULT_CHARSET;
        wcscpy(description.lfFaceName, face);
        return CreateFontIndirectW(&description);
    }
    // What tells two fonts apart: the cell metrics and the extent of a pangram.
    std::vector<LONG> fingerprintOf(HFONT font) {
        // Two faces can share the same cell metrics, so the width of a long text is part of the
        // result. Equal vectors are taken as the same font, which needs both fonts measured in
        // this same context.
        HGDIOBJ previous = SelectObject(dc, font);
        TEXTMETRICW m = {};
        GetTextMetricsW(dc, &m);
        SIZE extent = {};
        const wchar_t text[] = L"Sphinx of black quartz, judge my vow 0123456789";
        GetTextExtentPoint32W(dc, text, int(wcslen(text)), &extent);
        SelectObject(dc, previous);
        return {m.tmHeight, m.tmAscent, m.tmDescent, m.tmAveCharWidth, m.tmMaxCharWidth, m.tmWeight, extent.cx};
    }
    TEXTMETRICW metricsOf(HFONT font) {
        HGDIOBJ previous = SelectObject(dc, font);
        TEXTMETRICW metrics = {};
        EXPECT_TRUE(GetTextMetricsW(dc, &metrics));
        SelectObject(dc, previous);
        return metrics;
    }
    std::vector<std::string> fontNames(const char *which = "") {
        QKStringRef text = nullptr, list_text = nullptr;
        EXPECT_TRUE(QKStringCreateWithCString(which, text));
        EXPECT_TRUE(QKWindowsListFontNames(text, list_text));
        // The engine answers with one string, a face to a line. It is copied into the vector
        // before both values are released.
        std::vector<std::string> lines = Lines(Text(list_text));
        QKValueRelease(text);
        QKValueRelease(list_text);
        return lines;
    }
    size_t countOf(const std::vector<std::string> &lines, const std::string &line) {
        return size_t(std::count(lines.begin(), lines.end(), line));
    }
    std::vector<QKPlatformFont *> fonts() {
        std::vector<QKPlatformFont *> all;
        // The list is a ring: the last font's next is the first again, and an empty list is null.
        // Hence the test before the loop and the comparison with the head after each step.
        if (QKPlatformFont *font = list) {
            do {
                all.push_back(font);
                font = font->nextFont();
            } while (font != list);
        }
        return all;
    }

    QKWindowsDisplay *display = nullptr;
    HDC dc = nullptr;
    // Points at the first font and is null when there is none. The list functions change it
    // themselves, as when the first font is purged or all are deleted.
    QKPlatformFont *list = nullptr;
    std::vector<QKNameRef> names;
    bool saved_noui = false;
};

// ---------------------------------------------------------------------------------------
// Realising.

// Wine names a face of its FontSubstitutes ("Helvetica" is "Arial" there) as asked, so the
// font is the first attempt's; either way it is Arial, which the test makes itself.
TEST_F(WindowsFonts, HelveticaRealisesArialWithTheMetricsOfTheSameFont) {
    QKPlatformFontInfo *record = lookup("Helvetica", 12, 0x55);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->handle, nullptr);
    LOGFONTW made = logFontOf(record->handle);
    EXPECT_EQ(made.lfHeight, 15) << "12 x 7 / 8 rounds to 11, 11 x 96 / 72 to 15";
    EXPECT_EQ(made.lfWeight, 500);
    // The record keeps the size that was asked for, not the 11 it is scaled to on the way to the
    // height.
    EXPECT_EQ(record->size, 12);
    EXPECT_EQ(record->printer, 0);

    HFONT arial = makeFont(L"Arial", 15, 500);
    ASSERT_NE(arial, nullptr);
    EXPECT_EQ(faceOf(arial), "Arial") << "the prefix's Replacements give Arial";
    EXPECT_EQ(fingerprintOf(static_cast<HFONT>(record->handle)), fingerprintOf(arial));
    // Read before the font is deleted; the expectations below use the copy.
    TEXTMETRICW metrics = metricsOf(arial);
    DeleteObject(arial);
    EXPECT_EQ(record->ascent, MulDiv(metrics.tmAscent, 15, 16));
    EXPECT_EQ(record->descent, metrics.tmDescent);
    // This holds for a cell ascent of 9 or more. MulDiv rounds to the nearest: 9 x 15 / 16 is 8.44
    // and gives 8, but 8 x 15 / 16 is 7.5 and rounds back up to 8.
    EXPECT_LT(record->ascent, metrics.tmAscent) << "15 / 16 of the cell ascent";

    // A control: if the fingerprint could not tell Times New Roman from Arial at the same height
    // and weight, the equality above would prove nothing.
    HFONT other = makeFont(L"Times New Roman", 15, 500);
    EXPECT_NE(fingerprintOf(other), fingerprintOf(static_cast<HFONT>(record->handle)))
        << "the fingerprint tells faces apart";
    DeleteObject(other);
}

// The rows cover a face found as asked and a face replaced through the table. A replaced face
// shows in the LOGFONT by its new name, ANSI_CHARSET and TrueType-only precision. In both,
// whatever follows a comma in the name stays out of the face.
TEST_F(WindowsFonts, FacesAndStylesBecomeTheLogFont) {
    struct Case {
        const char *name;
        uint16_t size;
        // In these rows the last hex digit times 100 is the weight: 0x57 gives 700, 0x55 gives 500
        // and 0x50 gives 0. 0x155 and 0x157 add italic, and 0x255 turns the text.
        uint16_t style;
        const char *made_face; // the LOGFONT's face
        const char *face;      // GetTextFaceW of the result; null: not installed here
        // Two roundings, to the nearest each time. Size 24 x 7 / 8 is 21, and 21 x 96 / 72 is 28.
        // Size 9 gives 7.875, so 8, then 10.67, so 11. Size 14 gives 12.25, so 12, then 16.
        LONG height;
        LONG weight;
        BYTE italic;
        // In tenths of a degree, as GDI counts: 3450 is 345 degrees.
        LONG orientation;
        BYTE charset;          // DEFAULT_CHARSET: the asked face was found as it is
    } cases[] = {
        {"Tahoma", 12, 0x57, "Tahoma", "Tahoma", 15, 700, 0, 0, DEFAULT_CHARSET},
        {"tAHOMA", 24, 0x55, "tAHOMA", "Tahoma", 28, 500, 0, 0, DEFAULT_CHARSET},
        {"Tahoma,Arabic", 10, 0x155, "Tahoma", "Tahoma", 12, 500, 1, 0, DEFAULT_CHARSET},
        {"Tahoma", 14, 0x255, "Tahoma", "Tahoma", 16, 500, 0, 3450, DEFAULT_CHARSET},
        {"Tahoma", 9, 0x50, "Tahoma", "Tahoma", 11, 0, 0, 0, DEFAULT_CHARSET},
        // Wine's raster "Courier" is there: the table's row is not reached.
        {"Courier", 10, 0x55, "Courier", "Courier", 12, 500, 0, 0, DEFAULT_CHARSET},
        {"Geneva", 10, 0x55, "MS Sans Serif", "MS Sans Serif", 12, 500, 0, 0, ANSI_CHARSET},
        {"chicago", 12, 0x55, "MS Sans Serif", "MS Sans Serif", 15, 500, 0, 0, ANSI_CHARSET},
        {"Charter", 18, 0x57, "Courier New", "Courier New", 21, 700, 0, 0, ANSI_CHARSET},
        {"New Century Schoolbook", 12, 0x55, "Times New Roman", "Times New Roman", 15, 500, 0, 0, ANSI_CHARSET},
        {"Lucida,Bold", 12, 0x157, "Lucida Console", nullptr, 15, 700, 1, 0, ANSI_CHARSET},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QKPlatformFontInfo *record = lookup(c.name, c.size, c.style);
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->handle, nullptr);
        // Where the face may not be installed, GDI's answer depends on the machine and is left
        // out. What was asked for is still checked through the LOGFONT below.
        if (c.face != nullptr) {
            EXPECT_EQ(faceOf(record->handle), c.face);
        }
        LOGFONTW made = logFontOf(record->handle);
        EXPECT_EQ(Narrow(made.lfFaceName), c.made_face);
        EXPECT_EQ(made.lfHeight, c.height);
        EXPECT_EQ(made.lfWeight, c.weight);
        EXPECT_EQ(made.lfItalic, c.italic);
        EXPECT_EQ(made.lfOrientation, c.orientation);
        EXPECT_EQ(made.lfCharSet, c.charset);
        // The precision goes with the character set: a substitute is limited to TrueType faces,
        // while a face found as asked may be a raster one, such as "Courier" here.
        EXPECT_EQ(made.lfOutPrecision, c.charset == ANSI_CHARSET ? OUT_TT_ONLY_PRECIS : OUT_DEFAULT_PRECIS);
    }
}

TEST_F(WindowsFonts, APrinterFontOfAnUnknownFaceIsArialWithPrinterMetrics) {
    // Both lookups differ in the printer flag alone, so they give two separate records.
    QKPlatformFontInfo *screen = lookup("QK Invented Face", 12, 0x55, false);
    QKPlatformFontInfo *printer = lookup("QK Invented Face", 12, 0x55, true);
    ASSERT_NE(printer, nullptr);
    ASSERT_NE(printer->handle, nullptr);
    EXPECT_EQ(faceOf(printer->handle), "Arial");
    // Printer metrics come from the size and not from the cell: the ascent is the size less one,
    // 11 for 12 here and 39 for 40 below. The descent is twice the size over 14, cut to a whole
    // number, plus one: 24 / 14 + 1 is 2 and 80 / 14 + 1 is 6.
    EXPECT_EQ(printer->ascent, 11);
    EXPECT_EQ(printer->descent, 24 / 14 + 1);
    EXPECT_EQ(printer->printer, 1);
    // A screen font of the same face keeps it and takes what GDI falls back to.
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->handle, nullptr);
    EXPECT_EQ(Narrow(logFontOf(screen->handle).lfFaceName), "QK Invented Face");
    // Which face GDI falls back to is its own choice, so the test says only that it is not the
    // invented one.
    EXPECT_NE(faceOf(screen->handle), "QK Invented Face");

    QKPlatformFontInfo *large = lookup("Tahoma", 40, 0x55, true);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(faceOf(large->handle), "Tahoma") << "a face that is there stays";
    EXPECT_EQ(large->ascent, 39);
    EXPECT_EQ(large->descent, 80 / 14 + 1);
}

TEST_F(WindowsFonts, AFaceOfThirtyTwoUnitsRealisesNoFont) {
    // LF_FACESIZE is 32 units with the terminating zero, so 31 is the longest face that fits in a
    // LOGFONT.
    std::string longest(31, 'q'), too_long(32, 'q');
    QKPlatformFontInfo *fits = lookup(longest, 12);
    ASSERT_NE(fits, nullptr);
    EXPECT_NE(fits->handle, nullptr);
    EXPECT_EQ(Narrow(logFontOf(fits->handle).lfFaceName), longest);

    // The second name shows that cutting at the comma comes before the length check: what is left
    // is still 32 units and is refused too.
    for (const std::string &name : {too_long, too_long + ",Western"}) {
        QKPlatformFontInfo *record = lookup(name, 12);
        ASSERT_NE(record, nullptr) << "the node is made, its record zeroed";
        EXPECT_EQ(record->handle, nullptr);
        EXPECT_EQ(record->size, 0);
        EXPECT_EQ(record->ascent, 0);
        EXPECT_EQ(record->descent, 0);
    }
    // A comma ends the face even when the whole name is longer.
    QKPlatformFontInfo *short_face = lookup("Tahoma," + too_long, 12);
    ASSERT_NE(short_face, nullptr);
    EXPECT_EQ(faceOf(short_face->handle), "Tahoma");
}

TEST_F(WindowsFonts, WithoutAUserInterfaceRecordsAreZeroedAndListsEmpty) {
    // Set after SetUp has opened the display as usual. TearDown puts the saved value back.
    QKnoui = true;
    QKPlatformFontInfo *record = lookup("Tahoma", 12);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->handle, nullptr);
    EXPECT_EQ(record->ascent, 0);
    EXPECT_EQ(record->size, 0);
    QKStringRef face = nullptr, result = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("Tahoma", face));
    // The list functions succeed with an empty string here instead of failing. The result is
    // released after each call because the next one writes over the variable.
    ASSERT_TRUE(QKWindowsListFontNames(face, result));
    EXPECT_TRUE(QKStringIsEmpty(result));
    QKValueRelease(result);
    ASSERT_TRUE(QKWindowsListFontSizes(face, result));
    EXPECT_TRUE(QKStringIsEmpty(result));
    QKValueRelease(result);
    ASSERT_TRUE(QKWindowsListFontStyles(result));
    EXPECT_TRUE(QKStringIsEmpty(result));
    QKValueRelease(result);
    QKValueRelease(face);
}

// ---------------------------------------------------------------------------------------
// The list.

TEST_F(WindowsFonts, LookupsAnswerTheFirstMatchingFont) {
    QKPlatformFontInfo *tahoma12 = lookup("Tahoma", 12, 0x55);
    QKPlatformFontInfo *tahoma14 = lookup("Tahoma", 14, 0x55);
    ASSERT_NE(tahoma12, nullptr);
    ASSERT_NE(tahoma14, nullptr);
    EXPECT_NE(tahoma12, tahoma14);
    EXPECT_EQ(lookup("TAHOMA", 12, 0x55), tahoma12) << "names compare caselessly";
    // The Tahoma of size 12 and style 0x55 answers although 0x57 is asked, and it comes before
    // size 14 because it was added first.
    EXPECT_EQ(lookup("Tahoma", 0, 0x57), tahoma12) << "size 0: any size and style of the face";
    EXPECT_NE(lookup("Tahoma", 12, 0x57), tahoma12) << "another style";
    EXPECT_NE(lookup("Tahoma", 12, 0x55, true), tahoma12) << "the printer flag counts";
    // Sizes 12 and 14, the other style and the printer font make four. The lookups in capitals and
    // with size 0 found a font and added none.
    EXPECT_EQ(fonts().size(), 4u);
    // Size 0 still heeds the printer flag; otherwise the first screen font would answer.
    EXPECT_EQ(lookup("Tahoma", 0, 0, true), lookup("Tahoma", 12, 0x55, true));

    QKPlatformFontInfo *any = lookup("Geneva", 0, 0x55);
    ASSERT_NE(any, nullptr) << "size 0 with none cached makes one";
    EXPECT_EQ(fonts().size(), 5u);
    EXPECT_EQ(fonts().back()->getInfo(), any) << "new fonts go to the end";
}

TEST_F(WindowsFonts, DescribeNamesTheFontThatHoldsTheRecord) {
    // The realised face is Arial, but the list must give back the name, size and style that were
    // asked for.
    QKPlatformFontInfo *screen = lookup("Helvetica", 12, 0x57);
    QKPlatformFontInfo *printer = lookup("Times", 10, 0x155, true);
    struct Case {
        QKPlatformFontInfo *record;
        const char *name;
        uint16_t size;
        uint16_t style;
        bool printer;
    } cases[] = {{screen, "Helvetica", 12, 0x57, false}, {printer, "Times", 10, 0x155, true}};
    for (const Case &c : cases) {
        QKNameRef described = nullptr;
        uint16_t size = 0, style = 0;
        bool is_printer = false;
        ASSERT_TRUE(QKPlatformFontListDescribe(list, c.record, described, size, style, is_printer)) << c.name;
        EXPECT_EQ(Text(QKNameGetString(described)), c.name);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(style, c.style);
        EXPECT_EQ(is_printer, c.printer);
    }
    // A record that no font of the list holds, a null record and an empty list are all answered
    // with false.
    QKPlatformFontInfo stranger;
    QKNameRef described = nullptr;
    uint16_t size = 0, style = 0;
    bool is_printer = false;
    EXPECT_FALSE(QKPlatformFontListDescribe(list, &stranger, described, size, style, is_printer));
    EXPECT_FALSE(QKPlatformFontListDescribe(list, nullptr, described, size, style, is_printer));
    QKPlatformFont *empty = nullptr;
    EXPECT_FALSE(QKPlatformFontListDescribe(empty, screen, described, size, style, is_printer));
}

// Handles are noted in list order as kept or purged, then checked with GDI itself: GetObjectType
// gives 0 once a font is deleted. The cases cover a purged first font, which moves the head, a
// purge that leaves nothing, and a list that was null from the start.
TEST_F(WindowsFonts, PurgingDeletesThePrinterFontsAndTheirGdiFonts) {
    struct Case {
        const char *what;
        std::vector<bool> printer; // the list's fonts in order
    } cases[] = {
        {"mixed, printer first and last", {true, false, true, false, true}},
        {"printer fonts only", {true, true, true}},
        {"screen fonts only", {false, false}},
        {"empty", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<void *> kept, purged;
        for (size_t i = 0; i < c.printer.size(); i++) {
            // The size differs for each font. With one size the second printer font would match
            // the first in the cache, and the list would be shorter than the case says.
            QKPlatformFontInfo *record = lookup("Tahoma", uint16_t(10 + i), 0x55, c.printer[i]);
            ASSERT_NE(record, nullptr);
            ASSERT_NE(record->handle, nullptr);
            (c.printer[i] ? purged : kept).push_back(record->handle);
        }
        QKPlatformFontListPurgeFlagged(list);
        std::vector<void *> left;
        for (QKPlatformFont *font : fonts())
            left.push_back(font->getInfo()->handle);
        EXPECT_EQ(left, kept) << "the screen fonts stay, in order";
        for (void *handle : purged)
            EXPECT_EQ(GetObjectType(static_cast<HGDIOBJ>(handle)), 0u) << "the GDI font is deleted";
        for (void *handle : kept)
            EXPECT_EQ(GetObjectType(static_cast<HGDIOBJ>(handle)), DWORD(OBJ_FONT));
        // Empties the list for the next case as well, whose sizes start at 10 again and would
        // otherwise find these fonts. It must accept a list that the purge has already emptied.
        QKPlatformFontListDeleteAll(list);
        EXPECT_EQ(list, nullptr);
        for (void *handle : kept)
            EXPECT_EQ(GetObjectType(static_cast<HGDIOBJ>(handle)), 0u);
    }
}

TEST_F(WindowsFonts, TheDispatcherRealisesThroughTheInstalledProvider) {
    QKWindowsInstallFontProvider();
    // The dispatcher keeps its fonts itself; the fixture's list stays empty in this test.
    QKDispatcher *dispatcher = new QKDispatcher;
    QKPlatformFontInfo *record = dispatcher->loadFont(name("Helvetica"), 12, 0x55, false);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->handle, nullptr);
    EXPECT_EQ(logFontOf(record->handle).lfHeight, 15);
    EXPECT_EQ(dispatcher->loadFont(name("helvetica"), 0, 0, false), record);
    // Copied out because the record is not to be read once the fonts are flushed.
    void *handle = record->handle;
    dispatcher->flushFonts();
    EXPECT_EQ(GetObjectType(static_cast<HGDIOBJ>(handle)), 0u);
    // The flush left nothing cached, so a new font is made to give the destructor something to
    // delete.
    record = dispatcher->loadFont(name("Tahoma"), 12, 0x55, false);
    ASSERT_NE(record, nullptr);
    handle = record->handle;
    delete dispatcher;
    EXPECT_EQ(GetObjectType(static_cast<HGDIOBJ>(handle)), 0u) << "the dispatcher's fonts go with it";
}

// ---------------------------------------------------------------------------------------
// The font functions' lists.

TEST_F(WindowsFonts, NamesListEveryFaceOnce) {
    std::vector<std::string> names = fontNames();
    EXPECT_EQ(countOf(names, "Tahoma"), 1u) << "Tahoma is enumerated once per character set";
    EXPECT_EQ(countOf(names, "MS Sans Serif"), 1u);
    // The test font is added and removed again by other tests. Finding it here would mean one of
    // them left it registered.
    EXPECT_EQ(countOf(names, "QK Test Mono"), 0u);
    std::vector<std::string> folded;
    // Taken by value, so folding the case leaves the list itself as it was for the comparison at
    // the end.
    for (std::string name : names) {
        ASSERT_FALSE(name.empty());
        std::transform(name.begin(), name.end(), name.begin(), [](char c) { return char(tolower(c)); });
        folded.push_back(name);
    }
    // Sorting puts equal names side by side, which adjacent_find needs to see a repeat.
    std::sort(folded.begin(), folded.end());
    EXPECT_EQ(std::adjacent_find(folded.begin(), folded.end()), folded.end()) << "no face twice, caselessly";
    EXPECT_EQ(fontNames("PRINTER"), names) << "the display's faces stand in for the printer's";
}

// "0" is the answer for a scalable face. A bitmap face gives one line for each cell height,
// however many character sets repeat it. A face that does not exist is a success with no sizes,
// while a name of 32 units fails.
TEST_F(WindowsFonts, SizesOfABitmapFaceAndOfAScalableOne) {
    struct Case {
        const char *face;
        bool ok;
        const char *sizes;
    } cases[] = {
        // fonts-wine's strikes: cells of 13, 16 and 20 pixels, enumerated once for each
        // character set; "Small Fonts" has one of 11.
        {"MS Sans Serif", true, "10\n13\n17"},
        {"small fonts", true, "9"},
        {"Tahoma", true, "0"},
        {"Liberation Sans", true, "0"},
        {"QK Invented Face", true, ""},
        {"qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.face);
        QKStringRef face = nullptr, sizes = nullptr;
        ASSERT_TRUE(QKStringCreateWithCString(c.face, face));
        EXPECT_EQ(QKWindowsListFontSizes(face, sizes), c.ok);
        if (c.ok) {
            EXPECT_EQ(Text(sizes), c.sizes);
        }
        QKValueRelease(sizes);
        QKValueRelease(face);
    }
}

TEST_F(WindowsFonts, StylesAreFourLines) {
    QKStringRef styles = nullptr;
    ASSERT_TRUE(QKWindowsListFontStyles(styles));
    EXPECT_EQ(Text(styles), "plain\nbold\nitalic\nbold-italic");
    QKValueRelease(styles);
}

// A bitmap face's cell height gives back a points size in integer steps: 72 / 96 first,
// then 8 / 7.
TEST(WindowsFontSizes, CellHeightsGiveSizes) {
    // Both steps drop the fraction. 13 x 72 / 96 is 9.75, so 9, and 9 x 8 / 7 is 10.3, so 10. 19
    // gives 14.25, so 14, then exactly 16. This does not always undo the way from size to height:
    // size 14 makes a height of 16, which comes back as 13.
    struct Case {
        int32_t height;
        uint16_t size;
    } cases[] = {{13, 10}, {16, 13}, {19, 16}, {15, 12}, {11, 9}, {0, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(QKWindowsFontSizeFromCellHeight(c.height), c.size) << c.height;
}

TEST(WindowsFontSubstitutes, TheTableFirstThenThePrinterFallback) {
    ASSERT_TRUE(QKFoundationInitialize());
    // The table compares whole names caselessly: "Times" has a row, "Times New" has none. The
    // printer flag matters only where no row matches, so "Charcoal" for a printer is still "MS
    // Sans Serif", while "Tahoma" becomes "Arial". A real lookup tries the asked face first, which
    // is why an installed Tahoma stays Tahoma for the printer.
    struct Case {
        const wchar_t *face;
        bool printer;
        const wchar_t *used; // null: the face itself
    } cases[] = {
        {L"Charter", false, L"Courier New"},        {L"CHICAGO", false, L"MS Sans Serif"},
        {L"Charcoal", true, L"MS Sans Serif"},      {L"clean", false, L"Courier New"},
        {L"Courier", false, L"Courier New"},        {L"Fixed", false, L"MS Sans Serif"},
        {L"geneva", false, L"MS Sans Serif"},       {L"Helvetica", true, L"Arial"},
        {L"Lucida", false, L"Lucida Console"},      {L"LucidaBright", false, L"Lucida Console"},
        {L"lucidatypewriter", false, L"Lucida Console"},
        {L"New Century Schoolbook", false, L"Times New Roman"},
        {L"Terminal", false, L"Courier New"},       {L"Times", false, L"Times New Roman"},
        {L"Times New", false, nullptr},             {L"Lucida Console", false, nullptr},
        {L"Tahoma", false, nullptr},                {L"Tahoma", true, L"Arial"},
        {L"", false, nullptr},
    };
    for (const Case &c : cases) {
        const wchar_t *used = QKSubstituteFaceName(c.face, c.printer);
        if (c.used == nullptr) {
            // Compares the pointers, not the text: without a substitute the very argument must
            // come back. The other branch builds a string in order to compare the characters.
            EXPECT_EQ(used, c.face) << Narrow(c.face);
        } else {
            EXPECT_EQ(std::wstring(used), c.used) << Narrow(c.face);
        }
    }
    QKFoundationFinalize();
}

// ---------------------------------------------------------------------------------------
// Font files.

class WindowsFontFiles : public WindowsFonts {
protected:
    // The test framework calls only the most derived SetUp and TearDown, so each calls the base
    // one itself, in opposite order.
    void SetUp() override {
        WindowsFonts::SetUp();
        ASSERT_TRUE(QKStringCreateWithCString(EnginePath(QKTestDataPath("fonts/qk_test_mono.ttf")).c_str(), path));
    }
    void TearDown() override {
        QKValueRelease(path);
        WindowsFonts::TearDown();
    }
    QKStringRef path = nullptr;
};

TEST_F(WindowsFontFiles, AFileAddedPrivatelyIsListedAndRealisesUntilRemoved) {
    void *handle = reinterpret_cast<void *>(1);
    ASSERT_TRUE(display->loadFontFile(path, false, handle));
    EXPECT_EQ(countOf(fontNames(), "QK Test Mono"), 1u);
    QKPlatformFontInfo *record = lookup("QK Test Mono", 12);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->handle, nullptr);
    EXPECT_EQ(faceOf(record->handle), "QK Test Mono");
    EXPECT_EQ(logFontOf(record->handle).lfCharSet, DEFAULT_CHARSET) << "found as asked";
    // The generated font's numbers: a 15-pixel cell is the 1000-unit em, 800 above the base
    // line, every glyph (the space too) 600 wide.
    TEXTMETRICW metrics = metricsOf(static_cast<HFONT>(record->handle));
    EXPECT_EQ(metrics.tmHeight, 15);
    EXPECT_EQ(metrics.tmAscent, 12);
    EXPECT_EQ(metrics.tmDescent, 3);
    // 12 x 15 / 16 is 11.25, so the record says 11 where GDI says 12. The descent is taken over
    // unchanged.
    EXPECT_EQ(record->ascent, MulDiv(12, 15, 16));
    EXPECT_EQ(record->descent, 3);
    EXPECT_EQ(metrics.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << "GDI clears the bit for a fixed pitch";
    HGDIOBJ previous = SelectObject(dc, static_cast<HFONT>(record->handle));
    for (const wchar_t *text : {L"iiii", L"MMMM", L"W. ~"}) {
        SIZE extent = {};
        GetTextExtentPoint32W(dc, text, 4, &extent);
        // 600 units of a 1000-unit em at 15 pixels are 9, so four characters are 36 wide whatever
        // they are. A fallback face with proportional widths would fail on "iiii" or "MMMM".
        EXPECT_EQ(extent.cx, 4 * 9) << Narrow(text);
    }
    // The context must let go of the font before the list deletes it below.
    SelectObject(dc, previous);
    QKStringRef face = nullptr, sizes = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("QK Test Mono", face));
    ASSERT_TRUE(QKWindowsListFontSizes(face, sizes));
    EXPECT_EQ(Text(sizes), "0");
    QKValueRelease(sizes);
    QKValueRelease(face);
    // Done before the file is removed, so that no font made from it is still alive when GDI is
    // asked to unregister it.
    QKPlatformFontListDeleteAll(list);

    ASSERT_TRUE(display->unloadFontFile(path, false, handle));
    EXPECT_EQ(countOf(fontNames(), "QK Test Mono"), 0u);
    // Another size: Wine answers a font made before from the same LOGFONT out of its cache.
    record = lookup("QK Test Mono", 20);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(faceOf(record->handle), "QK Test Mono");
    EXPECT_FALSE(display->unloadFontFile(path, false, handle)) << "no longer registered";
}

TEST_F(WindowsFontFiles, AMissingFileIsNotAdded) {
    QKStringRef missing = nullptr, folder = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString(EnginePath(QKTestDataPath("fonts/no_such_font.ttf")).c_str(), missing));
    ASSERT_TRUE(QKStringCreateWithCString(EnginePath(QKTestDataPath("fonts")).c_str(), folder));
    void *handle = nullptr;
    EXPECT_FALSE(display->loadFontFile(missing, false, handle));
    // Tried both ways, since a private and a global load must each report the failure.
    EXPECT_FALSE(display->loadFontFile(missing, true, handle));
    EXPECT_FALSE(display->loadFontFile(folder, false, handle)) << "a folder is no font file";
    EXPECT_FALSE(display->loadFontFile(kQKEmptyString, false, handle));
    EXPECT_FALSE(display->unloadFontFile(missing, false, handle));
    QKValueRelease(missing);
    QKValueRelease(folder);
}

// Top-level windows hear of a font added or removed for everyone, not of a private one.
LRESULT CALLBACK CountFontChanges(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The window's user data holds the address of the test's counter, so the procedure needs no
    // global.
    if (message == WM_FONTCHANGE)
        ++*reinterpret_cast<int *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return DefWindowProcW(window, message, wparam, lparam);
}

TEST_F(WindowsFontFiles, OnlyAFileAddedGloballyIsAnnounced) {
    WNDCLASSW info = {};
    info.lpfnWndProc = CountFontChanges;
    info.hInstance = GetModuleHandleW(nullptr);
    info.lpszClassName = L"QKFontChangeListener";
    RegisterClassW(&info);
    // A top-level popup that is never shown. A message-only window would not do, because it
    // receives no broadcasts.
    HWND listener = CreateWindowExW(0, info.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                    info.hInstance, nullptr);
    ASSERT_NE(listener, nullptr);
    int changes = 0;
    SetWindowLongPtrW(listener, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&changes));
    // Takes what waits for the listener without blocking: PeekMessageW also lets messages sent
    // from other threads through, and returns false once the queue is empty.
    auto deliver = [&] {
        MSG message;
        while (PeekMessageW(&message, listener, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    };
    // Runs off anything that came before the first step, so that it is not counted.
    deliver();
    changes = 0;

    // The order matters: each unload undoes the load just before it, with the same scope, so every
    // step starts from a known state. The face is listed after either kind of load; only the
    // announcement differs.
    struct Step {
        bool load;
        bool globally;
        int announced;
    } steps[] = {{true, false, 0}, {false, false, 0}, {true, true, 1}, {false, true, 1}};
    void *handle = nullptr;
    for (const Step &step : steps) {
        SCOPED_TRACE(std::string(step.load ? "load" : "unload") + (step.globally ? " globally" : " privately"));
        changes = 0;
        EXPECT_TRUE(step.load ? display->loadFontFile(path, step.globally, handle)
                              : display->unloadFontFile(path, step.globally, handle));
        deliver();
        EXPECT_EQ(changes, step.announced);
        EXPECT_EQ(countOf(fontNames(), "QK Test Mono"), step.load ? 1u : 0u);
    }
    // Goes before the counter it points to leaves scope, and before the class, which cannot be
    // unregistered while a window of it exists.
    DestroyWindow(listener);
    UnregisterClassW(info.lpszClassName, info.hInstance);
}

} // namespace
