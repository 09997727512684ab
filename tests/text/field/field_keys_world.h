// The editing tests' world: the text model's world with an open field holding the focus,
// its paragraphs made from a text (line feeds between them), the caret at an offset, and
// the engine's undo list.
#pragma once

#include "../model/block_world.h"

#include "objects/object_events.h"
#include "objects/undo_list.h"
#include "runtime/event_queue.h"

#include <initializer_list>
#include <string>
#include <utility>

// Opens a field on a given text without a window or a card, sends it keys, and hands its state
// back as plain values to compare. Open begins with Close, so one test may open several texts in
// turn. Close uses the field and the global undo list, so both must still exist when it runs.
// Paragraphs put in the field are deleted by Close, while strings from Text16 live until TearDown.
class FieldKeysWorld : public TextModelWorld {
protected:
    void SetUp() override {
        TextModelWorld::SetUp();
        QKundolist = new QKUndoList;
        QKmodifierstate = 0;
        saved_arrows = QKtextarrows;
    }
    void TearDown() override {
        // Close comes first because it needs the undo list deleted next and the field that the
        // base class set up.
        Close();
        delete QKundolist;
        QKundolist = nullptr;
        QKmodifierstate = 0;
        QKtextarrows = saved_arrows;
        QKemacskeybindings = false;
        for (QKStringRef s : strings)
            QKValueRelease(s);
        TextModelWorld::TearDown();
    }

    static void DeleteRing(QKParagraph *head) {
        while (head != nullptr) {
            QKParagraph *p = head;
            // Unlinking must come before the delete. The loop relies on remove moving head to a
            // remaining paragraph and leaving it null after the last.
            p->remove(head);
            delete p;
        }
    }
    void Close() {
        // The composition is reached through the class and not through one field, so one left
        // running would carry over into the next test.
        QKField::composition() = QKField::Composition{false, 0, 0, 0};
        if (QKundolist != nullptr)
            QKundolist->freeAll();
        QKParagraph *ring = field->getCurrentParagraphs();
        // The ring is detached before it is deleted, so the field never points at freed
        // paragraphs.
        field->setCurrentParagraphs(nullptr);
        field->resetLayoutAnchors();
        DeleteRing(ring);
        while (field->getOpenCount() != 0)
            field->adjustOpenCount(-1);
        field->setState(false, kQKObjectStateFocused);
    }
    // A ring of closed paragraphs over the texts.
    QKParagraph *Ring(std::initializer_list<std::u16string> texts) {
        // An empty list returns null. The field does not take the ring as its current paragraphs,
        // so Close will not delete it; DeleteRing can.
        QKParagraph *ring = nullptr;
        for (const std::u16string &t : texts) {
            QKParagraph *p = new QKParagraph(field);
            QKStringRef s = Str16(t);
            p->setText(s);
            QKValueRelease(s);
            p->appendTo(ring);
        }
        return ring;
    }
    // The field open over the text with the focus and the caret at the offset; the undo
    // list empty.
    void Open(const std::u16string &text, int32_t caret) {
        Close();
        QKParagraph *ring = nullptr;
        size_t from = 0;
        // For "ab\ncd" the first pass takes "ab" and moves from to 3, and the second finds no line
        // feed, takes "cd" and stops. An empty text still makes one empty paragraph, and so does a
        // line feed at the end, so the ring is never null.
        for (;;) {
            size_t at = text.find(u'\n', from);
            QKParagraph *p = new QKParagraph(field);
            QKStringRef s = Str16(text.substr(from, at == std::u16string::npos ? std::u16string::npos : at - from));
            p->setText(s);
            QKValueRelease(s);
            // Paragraphs are opened one by one here because the field's own open is not called;
            // only its count is raised below.
            p->open(field->getFont());
            p->appendTo(ring);
            if (at == std::u16string::npos)
                break;
            from = at + 1;
        }
        field->setCurrentParagraphs(ring);
        field->resetLayoutAnchors();
        field->adjustOpenCount(1);
        field->setState(true, kQKObjectStateFocused);
        field->editRelayoutAll();
        // Equal ends make a caret, placed once the new paragraphs are laid out.
        field->editSelectRange(caret, caret);
    }
    std::u16string TextOf() {
        QKStringRef text = nullptr;
        EXPECT_TRUE(field->editCopyText(text));
        uint32_t length = QKStringGetLength(text);
        std::u16string out(length, u'\0');
        QKStringGetChars(text, 0, length, out.data());
        QKValueRelease(text);
        return out;
    }
    static std::string Utf8(const std::u16string &text) {
        std::string out;
        for (char16_t c : text)
            out += c < 128 ? char(c) : '?';
        return out;
    }
    uint32_t Paragraphs() {
        uint32_t count = 0;
        QKParagraph *head = field->getCurrentParagraphs(), *p = head;
        // The ring has no null end, so the walk stops on coming back to head. It needs at least
        // one paragraph, which Open guarantees.
        do {
            count++;
            p = p->nextParagraph();
        } while (p != head);
        return count;
    }
    int32_t Caret() { return field->editCaretOffset(); }
    std::pair<int32_t, int32_t> Selection() {
        int32_t start = -1, end = -1;
        EXPECT_TRUE(field->editGetSelection(start, end));
        return {start, end};
    }
    QKField::EditRecord *Edit() {
        QKUndoRecord *record = QKundolist->getRecord();
        // The cast is unchecked: call this only when the record comes from an edit of the field.
        return record != nullptr ? static_cast<QKField::EditRecord *>(record->owned) : nullptr;
    }
    QKStringRef Text16(const std::u16string &text) {
        QKStringRef s = Str16(text);
        strings.push_back(s);
        return s;
    }
    // One key through keyDown, with its text.
    bool Key(uint32_t code, const char *text = "") {
        QKStringRef s = Str(text);
        bool used = field->keyDown(s, code);
        QKValueRelease(s);
        return used;
    }
    // Each character as a key.
    void Type(const char *text) {
        for (const char *c = text; *c != '\0'; c++) {
            char one[2] = {*c, '\0'};
            // Going through uint8_t keeps a char above 127 from being sign-extended: byte 0xE9
            // gives code 0xE9 and not 0xFFFFFFE9.
            EXPECT_TRUE(Key(uint32_t(uint8_t(*c)), one)) << one;
        }
    }

    std::vector<QKStringRef> strings;
    bool saved_arrows = false;
};
