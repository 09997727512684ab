// Copying and pasting a large text, as a user does with a big field: 1 MB of plain text
// (20,000 lines) stored as "text" on the engine's clipboard (the data object offered to the
// system clipboard) and read back through OleGetClipboard as unicode, against the plain
// Win32 loop doing the same: OpenClipboard, SetClipboardData of the UTF-16 block with CR LF
// line ends, GetClipboardData and the copy back. Goal 1.5, aim 1.2.
#include "win32_bench.h"

#include <ole2.h>

#include "foundation/foundation.h"
#include "platform/windows/system_wrappers.h"
#include "platform/windows/display/windows_display.h"
#include "runtime/globals.h"
#include "runtime/transfer_data.h"

namespace {

QKWindowsDisplay *g_display;
QKStringRef g_text;
std::u16string g_crlf;

bool Initialise() {
    if (!QKFoundationInitialize() || !QKSystemCreateServices() || FAILED(OleInitialize(nullptr)))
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
    g_display = new QKWindowsDisplay;
    QKdisplay = g_display;
    return QKStringCreateWithCString(text.c_str(), g_text) && QKTransferDataCreateAll();
}

void Finalise() {
    QKTransferDataDestroyAll();
    QKValueRelease(g_text);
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
    return true;
}();

} // namespace

int main(int argc, char **argv) {
    return QKBenchMain(argc, argv, Initialise, Finalise);
}
