// Typing into a field: one character typed into a 200-character paragraph in the middle of
// a 1 MB field (5,000 paragraphs, "Tahoma" 12, wrapped at 400 pixels) through keyDown, and
// the dirtied paragraph drawn into an offscreen graphics context. Each typed character is
// taken out again by Backspace outside the timing.
//
//   against Wine's EDIT control (ES_MULTILINE, same font, width and text, the caret placed
//     by EM_SETSEL) taking the same WM_CHAR and painting with UpdateWindow; goal 1.0 or less
//   the 1 MB field against a 10 KB field (50 paragraphs): goal 1.2 or less (the paragraph's
//     cost, not the field's)
//   Backspace in the widest paragraph, 1 MB against 10 KB (the character typed back outside
//     the timing): goal 1.2 or less
//
//   bench/run.sh win32/field_editing           # under Xvfb and Wine's X11 driver
#include "win32_bench.h"
#include "text_bench_world.h"

#include "graphics/gfx/context.h"
#include "graphics/graphics_context.h"
#include "objects/undo_list.h"
#include "text/field/field.h"
#include "text/model/paragraph.h"

#include <string>
#include <vector>
#include "../bench_texts.h"

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

QKFont *g_font;
std::vector<uint32_t> g_pixels;
QKGfxContextRef g_gfx;
QKGraphicsContext *g_context;
HWND g_frame, g_edit;
HFONT g_edit_font;
QKStringRef g_x, g_empty;

// An open field holding the focus over paragraphs of the texts, laid out; `widest` gets a
// paragraph longer than the others (it alone is the widest when it does not wrap).
struct Field {
    QKField *field = nullptr;
    int32_t middle_offset = 0, widest_offset = 0;
    std::u16string text;

    bool make(int paragraphs) {
        field = new QKField;
        field->setParent(QKdispatcher);
        field->recomputeFonts(g_font);
        field->setFlag(false, kQKObjectFlagShowBorder);
        field->setRect(QKRectangle{0, 0, kWidth, kHeight});
        QKParagraph *ring = nullptr;
        int32_t offset = 0;
        for (int i = 0; i < paragraphs; i++) {
            std::u16string t = QKBenchParagraphText(i);
            QKParagraph *p = new QKParagraph(field);
            QKStringRef s = nullptr;
            QKStringCreateWithChars(t.data(), uint32_t(t.size()), s);
            p->setText(s);
            QKValueRelease(s);
            p->open(g_font);
            p->appendTo(ring);
            if (i == paragraphs / 2)
                middle_offset = offset + 100;
            if (i == paragraphs / 3)
                widest_offset = offset + 150;
            offset += int32_t(t.size()) + 1;
            text += t;
            if (i + 1 < paragraphs)
                text += u"\r\n";
        }
        field->setCurrentParagraphs(ring);
        field->resetLayoutAnchors();
        field->adjustOpenCount(1);
        field->setState(true, kQKObjectStateFocused);
        field->editRelayoutAll();
        return field->getFont() == g_font;
    }
    void place(int32_t offset) { field->editSelectRange(offset, offset); }
    // The band the last edit dirtied: the focus paragraph, drawn at the context's top (the
    // field's own scrolling and clipping are left out, so that both fields draw the same).
    void drawBand() {
        QKParagraph *paragraph = field->getFocusParagraph();
        uint16_t height = paragraph->getHeight(field->getFixedLineHeight());
        paragraph->draw(g_context, 0, 0, field->getFixedLineHeight(), 0, 0, 0, 0, 0, 0, kWidth, height, 0);
    }
    void destroy() {
        QKundolist->freeAll();
        QKParagraph *ring = field->getCurrentParagraphs();
        field->setCurrentParagraphs(nullptr);
        field->resetLayoutAnchors();
        while (ring != nullptr) {
            QKParagraph *p = ring;
            p->remove(ring);
            delete p;
        }
        field->adjustOpenCount(-1);
        field->releaseFont();
        delete field;
    }
};

Field g_large, g_small;

void TypeAt(Field &f, QKBenchClock &clock) {
    f.place(f.middle_offset);
    clock.start();
    f.field->keyDown(g_x, 'x');
    f.drawBand();
    clock.stop();
    f.field->keyDown(g_empty, 0xff08);
}

void BackspaceInWidest(Field &f, QKBenchClock &clock) {
    f.place(f.widest_offset);
    clock.start();
    f.field->keyDown(g_empty, 0xff08);
    f.drawBand();
    clock.stop();
    f.field->keyDown(g_x, 'x');
}

bool MakeEdit(const std::u16string &text) {
    WNDCLASSW frame_class = {};
    frame_class.lpfnWndProc = DefWindowProcW;
    frame_class.hInstance = GetModuleHandleW(nullptr);
    frame_class.lpszClassName = L"QKBenchFieldFrame";
    RegisterClassW(&frame_class);
    g_frame = CreateWindowExW(0, L"QKBenchFieldFrame", L"bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, kWidth + 40,
                              kHeight + 60, nullptr, nullptr, frame_class.hInstance, nullptr);
    if (g_frame == nullptr)
        return false;
    g_edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, 0, 0, kWidth,
                             kHeight, g_frame, nullptr, frame_class.hInstance, nullptr);
    if (g_edit == nullptr)
        return false;
    g_edit_font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    SendMessageW(g_edit, WM_SETFONT, WPARAM(g_edit_font), TRUE);
    SendMessageW(g_edit, EM_SETLIMITTEXT, 0, 0);
    SetWindowTextW(g_edit, reinterpret_cast<const wchar_t *>(text.c_str()));
    UpdateWindow(g_frame);
    return GetWindowTextLengthW(g_edit) == int(text.size());
}

// The EDIT control's middle: the same paragraph and column as the large field's caret, in
// its CR LF text.
int32_t EditMiddle() { return int32_t(2500 * 202 + 100); }

void TypeInEdit(QKBenchClock &clock) {
    SendMessageW(g_edit, EM_SETSEL, EditMiddle(), EditMiddle());
    clock.start();
    SendMessageW(g_edit, WM_CHAR, 'x', 1);
    UpdateWindow(g_edit);
    clock.stop();
    SendMessageW(g_edit, WM_CHAR, VK_BACK, 1);
    UpdateWindow(g_edit);
}

bool Initialise() {
    if (!QKBenchOpenTextWorld(12, false, g_font))
        return false;
    QKundolist = new QKUndoList;
    g_x = QKStringMakeConstant("x");
    g_empty = QKStringMakeConstant("");
    if (!g_large.make(5000) || !g_small.make(50))
        return false;
    g_pixels.assign(size_t(kWidth) * kHeight, 0xffffffff);
    if (!QKGfxContextCreateWithPixels(kWidth, kHeight, kWidth * 4, g_pixels.data(), true, g_gfx))
        return false;
    g_context = new QKGraphicsContext(g_gfx);
    return MakeEdit(g_large.text);
}

void Finalise() {
    g_large.destroy();
    g_small.destroy();
    delete g_context;
    QKGfxContextRelease(g_gfx);
    DestroyWindow(g_frame);
    DeleteObject(g_edit_font);
    QKFont::release(g_font);
    delete QKundolist;
    QKundolist = nullptr;
    delete QKdispatcher;
    QKdispatcher = nullptr;
    QKGfxFinalize();
}

const bool s_rows = [] {
    QKBenchAddPair(
        "field_editing_type_vs_edit",
        {"a character typed into the middle of a 1 MB field, its band drawn",
         "Wine's EDIT control with the same text taking WM_CHAR and painting", 1},
        [](int64_t n, QKBenchClock &clock) {
            for (int64_t i = 0; i < n; i++)
                TypeAt(g_large, clock);
        },
        [](int64_t n, QKBenchClock &clock) {
            for (int64_t i = 0; i < n; i++)
                TypeInEdit(clock);
        });
    QKBenchAddPair(
        "field_editing_type_1mb_vs_10kb",
        {"a character typed into the middle of a 1 MB field, its band drawn", "the same in a 10 KB field", 1},
        [](int64_t n, QKBenchClock &clock) {
            for (int64_t i = 0; i < n; i++)
                TypeAt(g_large, clock);
        },
        [](int64_t n, QKBenchClock &clock) {
            for (int64_t i = 0; i < n; i++)
                TypeAt(g_small, clock);
        });
    QKBenchAddPair(
        "field_editing_backspace_widest_1mb_vs_10kb",
        {"Backspace in the widest paragraph of a 1 MB field, its band drawn", "the same in a 10 KB field", 1},
        [](int64_t n, QKBenchClock &clock) {
            for (int64_t i = 0; i < n; i++)
                BackspaceInWidest(g_large, clock);
        },
        [](int64_t n, QKBenchClock &clock) {
            for (int64_t i = 0; i < n; i++)
                BackspaceInWidest(g_small, clock);
        });
    return true;
}();

} // namespace

int main(int argc, char **argv) { return QKBenchMain(argc, argv, Initialise, Finalise); }
