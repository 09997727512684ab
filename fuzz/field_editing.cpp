// Keys into an open field, under both key tables and every modifier, with clicks, pastes,
// drops, ranges deleted with undo and undos; after each step the field's text is checked
// against a model string: typing, new lines, pastes, drops and range deletions are
// predicted exactly; deletion keys must remove one range at the caret (or the selection);
// moves, copies and refused keys leave the text alone; two undos in a row give back the
// text before the first. The caret and selection always lie inside the text.
//
// Input: pairs of bytes {operation, argument}; the operation's low nibble picks the step,
// its high bits the modifiers (bit 4 shift, 5 control, 6 option) and bit 7 the binding.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_check.h"
#include "fuzz_engine.h"
#include "paragraph_fuzz.h"

#include "objects/object_events.h"
#include "objects/undo_list.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "tests/support/fake_platform_fonts.h"
#include "tests/support/gfx_text_test_provider.h"
#include "text/field/field.h"
#include "text/field/field_key_tables.h"
#include "text/fonts/font.h"
#include "text/model/paragraph.h"

namespace {

QKField *g_field;

const char kTyped[] = "abc xyz.,-'AZ9";
const uint32_t kMoves[] = {kQKKeyLeft, kQKKeyRight, kQKKeyUp,     kQKKeyDown,     kQKKeyHome,  kQKKeyEnd,
                           kQKKeyPageUp, kQKKeyPageDown, kQKKeySelect, kQKKeyWheelDown, kQKKeyWheelUp, kQKKeyInsert};
const char kLetters[] = "abdefhklnpvyzcx[]q";

std::u16string TextOf() {
    QKStringRef text = nullptr;
    CHECK(g_field->editCopyText(text));
    uint32_t length = QKStringGetLength(text);
    std::u16string out(length, u'\0');
    QKStringGetChars(text, 0, length, out.data());
    QKValueRelease(text);
    return out;
}

QKStringRef Make(const std::u16string &text) {
    QKStringRef s = nullptr;
    CHECK(QKStringCreateWithChars(text.data(), uint32_t(text.size()), s));
    return s;
}

// A ring of closed paragraphs, one for each line of the text.
QKParagraph *Ring(const std::u16string &text) {
    QKParagraph *ring = nullptr;
    size_t from = 0;
    for (;;) {
        size_t at = text.find(u'\n', from);
        QKParagraph *p = new QKParagraph(g_field);
        QKStringRef s = Make(text.substr(from, at == std::u16string::npos ? std::u16string::npos : at - from));
        p->setText(s);
        QKValueRelease(s);
        p->appendTo(ring);
        if (at == std::u16string::npos)
            return ring;
        from = at + 1;
    }
}

void Selection(const std::u16string &model, int32_t &r_start, int32_t &r_end) {
    CHECK(g_field->editGetSelection(r_start, r_end));
    CHECK(0 <= r_start && r_start <= r_end && size_t(r_end) <= model.size());
    int32_t caret = g_field->editCaretOffset();
    CHECK(0 <= caret && size_t(caret) <= model.size());
}

bool Key(uint32_t code, const std::u16string &text) {
    QKStringRef s = Make(text);
    bool used = g_field->keyDown(s, code);
    QKValueRelease(s);
    return used;
}

// What an action does to the text, given the text and selection before it.
enum Effect { kKeeps, kTypes, kDeletesBack, kDeletesForward, kUndoes, kUnknown };

Effect EffectOf(uint8_t action, bool used) {
    if (!used)
        return kKeeps;
    switch (action) {
    case 0:
        return kTypes;
    case 1:
    case 3:
        return kDeletesBack;
    case 4:
    case 5:
        return kDeletesForward;
    case 11:
        return kUndoes;
    case 16:
        return kUnknown; // a tab: typed or a focus move
    case 21:
    case 22:
        return kTypes; // a line feed
    default:
        return kKeeps;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    int top = 0;
    QKFuzzEngineInitialize(&top);
    g_field = QKFuzzMakeField();
    g_field->setRect(QKRectangle{0, 0, 120, 80});
    QKundolist = new QKUndoList;
    QKtextarrows = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096)
        return 0;
    QKParagraph *ring = Ring(u"");
    ring->open(g_field->getFont());
    g_field->setCurrentParagraphs(ring);
    g_field->resetLayoutAnchors();
    g_field->adjustOpenCount(1);
    g_field->setState(true, kQKObjectStateFocused);
    g_field->setTabStops(nullptr, 0);
    g_field->editRelayoutAll();
    g_field->editSelectRange(0, 0);
    std::u16string model;
    std::u16string before_undo;
    bool last_was_undo = false;
    for (size_t i = 0; i + 1 < size; i += 2) {
        uint8_t op = data[i], arg = data[i + 1];
        QKmodifierstate = uint16_t(((op >> 4) & 1 ? kQKModifierShift : 0) | ((op >> 5) & 1 ? kQKModifierControl : 0) |
                                   ((op >> 6) & 1 ? kQKModifierAlt : 0));
        QKemacskeybindings = (op & 0x80) != 0;
        int32_t start = 0, end = 0;
        Selection(model, start, end);
        std::u16string before = model;
        uint32_t key = 0;
        std::u16string key_text;
        bool is_undo_step = false;
        switch (op & 15) {
        case 0:
        case 1:
        case 2:
        case 3:
            key = uint8_t(kTyped[arg % (sizeof kTyped - 1)]);
            key_text = std::u16string(1, char16_t(key));
            break;
        case 4:
            key = arg & 1 ? kQKKeyDelete : kQKKeyBackspace;
            break;
        case 5:
            key = arg & 1 ? kQKKeyPadEnter : kQKKeyReturn;
            break;
        case 6:
            key = kMoves[arg % (sizeof kMoves / sizeof kMoves[0])];
            break;
        case 7:
            key = uint8_t(kLetters[arg % (sizeof kLetters - 1)]);
            key_text = std::u16string(1, char16_t(key));
            break;
        case 8:
            key = arg & 1 ? kQKKeyUndo : kQKKeyEscape;
            break;
        case 9: {
            // A paste of one or two lines.
            std::u16string piece = arg & 1 ? u"p\nq" : u"pq";
            g_field->pasteParagraphs(Ring(piece), true);
            model = before.substr(0, size_t(start)) + piece + before.substr(size_t(end));
            break;
        }
        case 10: {
            // A drop of the selection's text at an offset.
            std::u16string moved = before.substr(size_t(start), size_t(end - start));
            if (moved.empty())
                moved = u"d";
            int32_t drop = int32_t(arg % (before.size() + 1));
            g_field->replaceSelectionWithParagraphs(Ring(moved), drop);
            std::u16string rest = before.substr(0, size_t(start)) + before.substr(size_t(end));
            if (drop >= end)
                drop -= end - start;
            else if (drop > start)
                drop = start;
            model = rest.substr(0, size_t(drop)) + moved + rest.substr(size_t(drop));
            break;
        }
        case 11: {
            int32_t a = int32_t(arg % (before.size() + 1)), b = int32_t((arg / 7) % (before.size() + 1));
            g_field->deleteRangeWithUndo(std::min(a, b), std::max(a, b));
            model = before.substr(0, size_t(std::min(a, b))) + before.substr(size_t(std::max(a, b)));
            break;
        }
        case 12: {
            // A click, or a drag over a range.
            int32_t a = int32_t(arg % (before.size() + 1)), b = arg & 0x80 ? a : int32_t((arg / 5) % (before.size() + 1));
            g_field->editSelectRange(std::min(a, b), std::max(a, b));
            break;
        }
        case 13:
            key = kQKKeyTab;
            break;
        default:
            key = arg & 1 ? kQKKeyCut : kQKKeyCopy;
            break;
        }
        if (key != 0) {
            bool used = Key(key, key_text);
            uint8_t action = key == kQKKeyInsert && (QKmodifierstate & kQKModifierShift) != 0
                                 ? uint8_t(15)
                                 : QKFieldLookupKeyAction(QKFieldCurrentKeyTable(), key, QKmodifierstate);
            std::u16string now = TextOf();
            switch (EffectOf(action, used)) {
            case kKeeps:
                CHECK(now == before);
                break;
            case kTypes: {
                std::u16string typed = action == 0 ? key_text : u"\n";
                CHECK(now == before.substr(0, size_t(start)) + typed + before.substr(size_t(end)));
                break;
            }
            case kDeletesBack:
            case kDeletesForward: {
                CHECK(now.size() <= before.size());
                size_t removed = before.size() - now.size();
                if (start != end) {
                    CHECK(now == before.substr(0, size_t(start)) + before.substr(size_t(end)));
                } else if (EffectOf(action, used) == kDeletesBack) {
                    CHECK(removed <= size_t(start));
                    CHECK(now == before.substr(0, size_t(start) - removed) + before.substr(size_t(start)));
                } else {
                    CHECK(now == before.substr(0, size_t(start)) + before.substr(size_t(start) + removed));
                }
                break;
            }
            case kUndoes:
                is_undo_step = true;
                break;
            case kUnknown:
                break;
            }
            model = now;
        }
        CHECK(TextOf() == model);
        if (is_undo_step) {
            // Undo reverses itself.
            if (last_was_undo)
                CHECK(model == before_undo);
            before_undo = before;
        }
        last_was_undo = is_undo_step;
        Selection(model, start, end);
    }
    QKmodifierstate = 0;
    QKemacskeybindings = false;
    QKundolist->freeAll();
    QKField::composition() = QKField::Composition{false, 0, 0, 0};
    ring = g_field->getCurrentParagraphs();
    g_field->setCurrentParagraphs(nullptr);
    g_field->resetLayoutAnchors();
    QKFuzzDeleteRing(ring);
    g_field->adjustOpenCount(-1);
    return 0;
}
