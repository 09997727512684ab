// Copying and pasting a large text, as a user does with a big field: 1 MB of plain text
// (20,000 lines) stored as "text" on the engine's clipboard (the data object offered to the
// system clipboard) and read back through OleGetClipboard as unicode, against the plain
// Win32 loop doing the same: OpenClipboard, SetClipboardData of the UTF-16 block with CR LF
// line ends, GetClipboardData and the copy back. Goal 1.5, aim 1.2.
//
// Styled text of that size (each line with bold, italic and coloured runs) stored as
// "styles" and fetched as "rtf" (the clipboard's round trip and the export through the
// template field), against the RTF export of the same paragraphs alone. Goal 1.2.
#include "win32_bench.h"

#include <ole2.h>

#include "foundation/foundation.h"
#include "platform/windows/system_wrappers.h"
#include "platform/windows/display/windows_display.h"
#include "runtime/globals.h"
#include "runtime/transfer_data.h"
#include "formats/stream_primitives.h"
#include "stacks/logical_font_table.h"
#include "text/field/field.h"
#include "text/formats/styled_text.h"
#include "text_bench_world.h"

namespace {

QKWindowsDisplay *g_display;
QKStringRef g_text;
std::u16string g_crlf;
QKFont *g_font;
QKField *g_field;
QKDataRef g_styles;
QKParagraph *g_paragraphs;

// 20,000 lines of about fifty characters in four runs each.
std::string StyledRTF() {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Tahoma;}}{\\colortbl;\\red200\\green0\\blue0;}\\f0\\fs24 ";
    for (int line = 0; line < 20000; line++) {
        char row[128];
        std::snprintf(row, sizeof row, "line %05d {\\b of the} {\\i copied} {\\cf1 styled} text, forty\\par\n",
                      line);
        rtf += row;
    }
    return rtf + "}";
}

bool OpenStyledText() {
    // Styled text is pickled as stack files are, in the byte order the engine sets at open,
    // naming its fonts through the logical font table.
    QKStreamSwapBytes = true;
    QKLogicalFontTableInit();
    g_field = new QKField;
    QKStringRef name = nullptr;
    if (!QKStringCreateWithCString("Tahoma", name))
        return false;
    g_field->setFontAttributes(name, 12, 0);
    QKValueRelease(name);
    g_field->mapFont();
    QKtemplates[9 - kQKTemplateKindFirst] = g_field;
    QKFieldInstallTransferConversions();
    QKStringRef rtf = nullptr;
    if (!QKStringCreateWithCString(StyledRTF().c_str(), rtf))
        return false;
    bool ok = QKTransferGetConversions()->rtf_to_styles(rtf, g_styles);
    QKValueRelease(rtf);
    if (!ok)
        return false;
    g_paragraphs = QKTransferGetConversions()->styles_to_paragraphs(g_field, g_styles);
    return g_paragraphs != nullptr;
}

bool Initialise() {
    if (!QKBenchOpenTextWorld(12, false, g_font) || FAILED(OleInitialize(nullptr)))
        return false;
    std::string text;
    for (int line = 0; line < 20000; line++) {
        char row[64];
        std::snprintf(row, sizeof row, "line %05d of the copied text, forty-nine chars\n", line);
        text += row;
    }
    for (char c : text) {
        if (c == '\n')
            g_crlf += u'\r';
        g_crlf += char16_t(c);
    }
    g_display = static_cast<QKWindowsDisplay *>(QKdisplay);
    return QKStringCreateWithCString(text.c_str(), g_text) && QKTransferDataCreateAll() && OpenStyledText();
}

void Finalise() {
    QKTransferDataDestroyAll();
    QKValueRelease(g_text);
    QKValueRelease(g_styles);
}

const bool kRegistered = [] {
    QKBenchAddPair(
        "copy and paste 1 MB of text", {"clipboard text 1MB", "Win32 clipboard loop"},
        [](int64_t n) {
            for (int64_t i = 0; i < n; i++) {
                if (!QKclipboarddata->store(kQKTransferTypeText, g_text))
                    std::abort();
                QKPasteboard *read = g_display->getClipboard();
                QKValueRef unicode = nullptr;
                if (read == nullptr || !read->fetch(kQKTransferTypeUnicode, unicode))
                    std::abort();
                QKValueRelease(unicode);
                read->release();
            }
        },
        [](int64_t n) {
            size_t bytes = (g_crlf.size() + 1) * 2;
            for (int64_t i = 0; i < n; i++) {
                HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
                void *target = GlobalLock(block);
                std::memcpy(target, g_crlf.c_str(), bytes);
                GlobalUnlock(block);
                if (!OpenClipboard(nullptr))
                    std::abort();
                EmptyClipboard();
                SetClipboardData(CF_UNICODETEXT, block);
                CloseClipboard();
                if (!OpenClipboard(nullptr))
                    std::abort();
                HANDLE got = GetClipboardData(CF_UNICODETEXT);
                const char16_t *units = static_cast<const char16_t *>(GlobalLock(got));
                std::u16string back;
                for (size_t k = 0; units[k] != 0; k++)
                    if (units[k] != u'\r')
                        back += units[k];
                GlobalUnlock(got);
                CloseClipboard();
                if (back.size() + 20000 != g_crlf.size())
                    std::abort();
            }
        });
    QKBenchAddPair(
        "copy and paste 1 MB of styled text as RTF", {"clipboard styles to rtf 1MB", "RTF export of the paragraphs"},
        [](int64_t n) {
            for (int64_t i = 0; i < n; i++) {
                QKValueRef rtf = nullptr;
                if (!QKclipboarddata->store(kQKTransferTypeStyles, g_styles) ||
                    !QKclipboarddata->fetch(kQKTransferTypeRTF, rtf) || QKDataGetByteCount(QKDataRef(rtf)) < 1000000)
                    std::abort();
                QKValueRelease(rtf);
            }
        },
        [](int64_t n) {
            for (int64_t i = 0; i < n; i++) {
                QKStringRef rtf = nullptr;
                if (!g_field->exportRTF(g_paragraphs, 0, kQKFieldTextEnd, rtf) || QKStringGetLength(rtf) < 1000000)
                    std::abort();
                QKValueRelease(rtf);
            }
        });
    return true;
}();

} // namespace

int main(int argc, char **argv) {
    return QKBenchMain(argc, argv, Initialise, Finalise);
}
