// The Text module over real GDI: measuring in an object's font against GDI's own extent and
// metrics of the same realised font (Tahoma, which Wine ships), the font lists as the
// system enumerates them, and a font file copied to a scratch folder that "fontfilesinuse"
// lists while it is in use.
#include "test_support.h"

#include "exec/global_property_accessors.h"
#include "exec/text_module.h"
#include "graphics/gfx/gfx.h"
#include "objects/deletion_pool.h"
#include "platform/services/resolved_paths.h"
#include "platform/windows/display/gdi_text.h"
#include "platform/windows/display/windows_display.h"
#include "platform/windows/display/windows_fonts.h"
#include "runtime/engine_state.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/error_list.h"
#include "script/property_fetch.h"
#include "script/variable.h"
#include "stacks/dispatcher.h"
#include "stacks/logical_font_table.h"
#include "stacks/platform_fonts.h"
#include "text/field/field.h"
#include "text/fonts/font.h"

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string Utf8(QKStringRef text) {
    char *bytes = nullptr;
    uint32_t count = 0;
    if (text == nullptr || !QKStringConvertToUTF8(text, bytes, count))
        return "<none>";
    std::string out(bytes, count);
    QKMemoryDeallocate(bytes);
    return out;
}

// The length is passed explicitly, so zero bytes inside the text survive; the UTF-16 test depends
// on that. The caller owns the returned reference and releases it.
QKStringRef Make(const std::string &text) {
    QKStringRef string = nullptr;
    EXPECT_TRUE(QKStringCreateWithNativeChars(text.data(), uint32_t(text.size()), string));
    return string;
}

// Splits at newlines and keeps empty lines: "a\n" gives "a" and "", because start then equals the
// size and the loop runs once more. An empty text gives no lines at all, not one empty line.
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// Builds an engine with a real Windows display, font provider and GDI text provider for each test,
// and tears it down again. The field under test and the memory DC use the same realised font, so
// the engine's numbers and GDI's can be compared exactly.
class TextModuleGdi : public testing::Test {
protected:
    // A failed ASSERT here ends the set-up early, and googletest still runs TearDown, which is why
    // display and dc are checked for null there.
    void SetUp() override {
        ASSERT_TRUE(QKEngineResetGlobals());
        QKNamesInitialize();
        ASSERT_TRUE(QKScriptErrorListsCreate());
        ASSERT_TRUE(QKVariable::createWithCString("QKresult", QKresult));
        QKEngineStateUseResultVariable();
        ASSERT_TRUE(QKDeletionPoolCreateRoot());
        ASSERT_TRUE(QKFontCacheInit());
        QKLogicalFontTableInit();
        saved_noui = QKnoui;
        QKnoui = false;
        display = QKWindowsDisplayCreate();
        ASSERT_NE(display, nullptr);
        QKdisplay = display;
        ASSERT_TRUE(display->open());
        QKWindowsInstallFontProvider();
        QKWindowsInstallGdiTextProvider();
        QKGfxInitialize();
        QKdispatcher = new QKDispatcher;
        // With a null argument GDI makes a memory DC compatible with the screen, so no window is
        // needed to measure text.
        dc = CreateCompatibleDC(nullptr);
        ASSERT_NE(dc, nullptr);
    }
    // Users go before what they use: the field before its font and its parent dispatcher, and the
    // providers before the display is closed.
    void TearDown() override {
        dropField();
        if (dc != nullptr)
            DeleteDC(dc);
        // The font is null here when a test never called useFont or has already released it.
        QKFont::release(font);
        delete QKdispatcher;
        QKdispatcher = nullptr;
        QKGfxFinalize();
        QKGfxTextSetProvider(nullptr);
        QKPlatformFontsSetProvider(nullptr);
        if (display != nullptr) {
            display->close(true);
            delete display;
        }
        QKdisplay = nullptr;
        QKnoui = saved_noui;
        QKLogicalFontTableFinalize();
        QKDeletionPoolDestroyRoot();
        QKEngineStateUseResultSlot();
        QKVariable::destroy(QKresult);
        QKresult = nullptr;
        QKScriptErrorListsDestroy();
        QKNamesFinalize();
        QKEngineReleaseGlobalStrings();
    }

    // A field whose font is the face at the size, as an object with a font of its own.
    void useFont(const char *face, uint16_t size) {
        QKNameRef name = nullptr;
        ASSERT_TRUE(QKNameCreateWithNativeChars(face, uint32_t(std::strlen(face)), name));
        ASSERT_TRUE(QKFontCreate(name, 0, size, font));
        QKValueRelease(name);
        // handle() dereferences the result of QKFontGetHandle and casts its handle to an HFONT
        // unchecked, so both pointers are verified here first.
        ASSERT_NE(QKFontGetHandle(font), nullptr);
        ASSERT_NE(QKFontGetHandle(font)->handle, nullptr);
        field = new QKField;
        field->setParent(QKdispatcher);
        field->recomputeFonts(font);
        // The comparisons mean something only if the field measures with the very font object that
        // handle() selects into the DC.
        ASSERT_EQ(field->getFont(), font);
    }
    // Does nothing without a field and nulls the pointer afterwards, so a test may call it between
    // fonts and TearDown may call it again.
    void dropField() {
        if (field == nullptr)
            return;
        field->releaseFont();
        delete field;
        field = nullptr;
    }
    HFONT handle() const {
        return static_cast<HFONT>(QKFontGetHandle(font)->handle);
    }
    // Selects the font only for the one call and puts the previous object back: a GDI font must
    // not be deleted while it is still selected into a DC.
    int32_t gdiWidth(const wchar_t *text) {
        HGDIOBJ previous = SelectObject(dc, handle());
        SIZE size = {};
        EXPECT_TRUE(GetTextExtentPoint32W(dc, text, int(wcslen(text)), &size));
        SelectObject(dc, previous);
        return size.cx;
    }
    TEXTMETRICW gdiMetrics() {
        HGDIOBJ previous = SelectObject(dc, handle());
        TEXTMETRICW metrics = {};
        EXPECT_TRUE(GetTextMetricsW(dc, &metrics));
        SelectObject(dc, previous);
        return metrics;
    }
    // The answer of the measuring operation, or "<failed>".
    std::string measure(const std::string &text, const char *mode, bool utf16 = false) {
        QKExecutionContext ctx(field);
        // A null mode is handed on as a null string, which exercises the operation's default.
        QKStringRef string = Make(text), how = mode != nullptr ? Make(mode) : nullptr, answer = nullptr;
        QKTextEvalMeasureText(ctx, field, string, how, utf16, answer);
        QKValueRelease(string);
        QKValueRelease(how);
        bool failed = QKExecutionStatusIsFailure(ctx.status);
        // Failure and a null answer must go together: an error that still produces a string, or a
        // success without one, fails the calling test.
        EXPECT_EQ(failed, answer == nullptr);
        std::string out = failed ? "<failed>" : Utf8(answer);
        QKValueRelease(answer);
        return out;
    }
    std::string theResult() {
        QKValueRef value = nullptr;
        EXPECT_TRUE(QKresult->copyValueRef(value));
        QKStringRef text = nullptr;
        QKExecutionContext ctx;
        EXPECT_TRUE(ctx.convertToString(value, text));
        std::string out = Utf8(text);
        QKValueRelease(text);
        QKValueRelease(value);
        return out;
    }
    std::vector<std::string> fontFilesInUse() {
        QKExecutionContext ctx;
        uint32_t count = 0;
        QKStringRef *paths = nullptr;
        QKEngineGetFontfilesInUse(ctx, count, paths);
        EXPECT_FALSE(QKExecutionStatusIsFailure(ctx.status));
        std::vector<std::string> out;
        for (uint32_t i = 0; i < count; i++)
            out.push_back(Utf8(paths[i]));
        QKFreeStringList(paths, count);
        return out;
    }
    std::vector<std::string> fontNames(const char *kind) {
        QKExecutionContext ctx;
        QKStringRef which = Make(kind), names = nullptr;
        QKTextEvalFontNames(ctx, which, names);
        QKValueRelease(which);
        EXPECT_FALSE(QKExecutionStatusIsFailure(ctx.status));
        std::vector<std::string> out = Lines(Utf8(names));
        QKValueRelease(names);
        return out;
    }
    // Compares whole lines, so a longer name that merely starts with the wanted one is not
    // counted, and an expected count of 1 also catches duplicates.
    static size_t countOf(const std::vector<std::string> &lines, const std::string &line) {
        size_t n = 0;
        for (const std::string &l : lines)
            n += l == line;
        return n;
    }

    QKDisplay *display = nullptr;
    bool saved_noui = false;
    // Holds the reference made by useFont. A test that releases it must null it too, or TearDown
    // releases it a second time.
    QKFont *font = nullptr;
    QKField *field = nullptr;
    HDC dc = nullptr;
};

// The engine's screen ascent is 15/16 of GDI's (the font layer realises it so), its
// descent GDI's; the width is GDI's extent of the whole text.
TEST_F(TextModuleGdi, MeasuringAgreesWithGdisExtentAndMetrics) {
    for (uint16_t size : {9, 12, 24}) {
        useFont("Tahoma", size);
        TEXTMETRICW metrics = gdiMetrics();
        // MulDiv rounds to the nearest integer: an ascent of 20 gives 300 / 16 = 18.75, so 19, and
        // with a descent of 4 the height is 23.
        int32_t ascent = MulDiv(metrics.tmAscent, 15, 16), height = ascent + metrics.tmDescent;
        ASSERT_GT(ascent, 0);
        for (const wchar_t *wide : {L"Wagon", L"iiiiMMMM", L"A"}) {
            std::string text;
            // Narrowing each character loses nothing because the samples are plain ASCII.
            for (const wchar_t *c = wide; *c != 0; c++)
                text += char(*c);
            int32_t width = gdiWidth(wide);
            ASSERT_GT(width, 0) << text;
            std::string at = text + " at " + std::to_string(size);
            EXPECT_EQ(measure(text, nullptr), std::to_string(width)) << at;
            EXPECT_EQ(measure(text, "WIDTH"), std::to_string(width)) << at;
            EXPECT_EQ(measure(text, "size"), std::to_string(width) + "," + std::to_string(height)) << at;
            // Left, top, right, bottom with the baseline at 0, so the top is negative and the
            // bottom is the descent: ascent 19, descent 4 and width 40 give "0,-19,40,4". The
            // mixed case of the modes shows that case is ignored.
            EXPECT_EQ(measure(text, "Bounds"), "0," + std::to_string(-ascent) + "," + std::to_string(width) + "," +
                                                   std::to_string(height - ascent))
                << at;
        }
        // An empty text has no width but the font's height.
        EXPECT_EQ(measure("", "size"), "0," + std::to_string(height));
        EXPECT_EQ(measure("Wagon", "height"), "<failed>");
        dropField();
        QKFont::release(font);
        font = nullptr;
    }
}

// measureUnicodeText reads the text's bytes as UTF-16 units: the same width as the text
// itself; an odd last byte is not measured.
TEST_F(TextModuleGdi, UnicodeMeasuringReadsUtf16Units) {
    useFont("Tahoma", 12);
    // The count of 10 is needed: built from the literal alone, the string would end at the first
    // zero byte. Each unit has its low byte first.
    std::string units = std::string("W\0a\0g\0o\0n\0", 10);
    std::string plain = measure("Wagon", "size");
    EXPECT_EQ(measure(units, "size", true), plain);
    // Eleven bytes hold five whole units and one byte over.
    EXPECT_EQ(measure(units + "x", "size", true), plain);
    EXPECT_NE(measure(units, "size", false), plain) << "read as native text the zero bytes are characters";
}

TEST_F(TextModuleGdi, TheFontListsComeFromTheSystem) {
    EXPECT_EQ(countOf(fontNames(""), "Tahoma"), 1u);
    EXPECT_EQ(countOf(fontNames("screen"), "Tahoma"), 1u);
    QKExecutionContext ctx;
    QKStringRef face = Make("Tahoma,12"), answer = nullptr;
    QKTextEvalFontSizes(ctx, face, answer);
    EXPECT_EQ(Utf8(answer), "0") << "a scalable family, the size after the comma ignored";
    // Released before the next call writes a new reference into the same variable.
    QKValueRelease(answer);
    QKTextEvalFontStyles(ctx, face, 12, answer);
    EXPECT_EQ(Utf8(answer), "plain\nbold\nitalic\nbold-italic");
    QKValueRelease(answer);
    QKNameRef language = nullptr;
    QKTextEvalFontLanguage(ctx, face, language);
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(Utf8(QKNameGetString(language)), "ansi");
    QKValueRelease(language);
    QKValueRelease(face);
    // The three queries share one context, so a single check covers them all.
    EXPECT_FALSE(QKExecutionStatusIsFailure(ctx.status));
}

// A font file in a scratch folder: listed by "fontfilesinuse" and among the font names
// while in use, gone from both after stopping; stopping again and loading a missing file
// give their result texts, and nothing raises an error.
TEST_F(TextModuleGdi, AFontFileInUseIsListedUntilStopped) {
    std::filesystem::path folder = std::filesystem::path(QKTestTempDir()) / "text_module_fonts";
    std::filesystem::create_directories(folder);
    std::filesystem::path copy = folder / "copied mono.ttf";
    std::error_code error;
    std::filesystem::copy_file(QKTestDataPath("fonts/qk_test_mono.ttf"), copy,
                               std::filesystem::copy_options::overwrite_existing, error);
    ASSERT_FALSE(error) << error.message();
    QKStringRef path = Make(copy.generic_string()), resolved = nullptr;
    // The listing shows resolved paths, so the expected text comes from the same resolver instead
    // of the path as typed.
    ASSERT_TRUE(QKSystemResolvePath(path, resolved));
    std::string listed = Utf8(resolved);
    QKValueRelease(resolved);

    QKExecutionContext ctx;
    // A non-empty result is planted first, so the empty one seen after loading must have been set
    // by the call.
    QKStringRef earlier = Make("not yet");
    ASSERT_TRUE(QKresult->setValue(earlier));
    QKValueRelease(earlier);
    QKTextExecStartUsingFont(ctx, path, false);
    EXPECT_EQ(theResult(), "");
    EXPECT_EQ(fontFilesInUse(), std::vector<std::string>{listed});
    EXPECT_EQ(countOf(fontNames(""), "QK Test Mono"), 1u);

    QKTextExecStopUsingFont(ctx, path);
    EXPECT_EQ(theResult(), "");
    EXPECT_TRUE(fontFilesInUse().empty());
    EXPECT_EQ(countOf(fontNames(""), "QK Test Mono"), 0u);

    QKTextExecStopUsingFont(ctx, path);
    EXPECT_EQ(theResult(), "can't unload font file");
    QKStringRef missing = Make((folder / "missing.ttf").generic_string());
    QKTextExecStartUsingFont(ctx, missing, false);
    EXPECT_EQ(theResult(), "can't load font file");
    EXPECT_TRUE(fontFilesInUse().empty());
    // The same context went through every start and stop, including the two that were refused, so
    // refusals show only in the result.
    EXPECT_FALSE(QKExecutionStatusIsFailure(ctx.status));
    EXPECT_TRUE(QKexecutionerrors == nullptr || QKexecutionerrors->isEmpty());
    QKValueRelease(missing);
    QKValueRelease(path);
    // Runs after the font is out of use; the error code keeps a failed clean-up from throwing.
    std::filesystem::remove_all(folder, error);
}

} // namespace
