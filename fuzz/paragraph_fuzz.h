// What the fuzzers over paragraphs share: a field in the test faces' "Prop" 12 (with "Mono"
// as a second face) as the paragraphs' owner, walks over a ring, a paragraph's text as UTF-16
// and the check that its blocks tile it.
#pragma once

#include <cstdlib>
#include <string>

#include "fuzz_check.h"

#include "tests/support/fake_platform_fonts.h"
#include "tests/support/gfx_text_test_provider.h"
#include "text/field/field.h"
#include "text/model/block.h"
#include "text/model/paragraph.h"

// A field of the test faces, its font mapped; made once by a fuzzer's initialisation.
inline QKField *QKFuzzMakeField() {
    static QKGfxTestTextProvider text;
    static FakePlatformFonts fonts;
    fonts.add("Prop", QKGfxTestFace::proportional(12));
    fonts.add("Mono", QKGfxTestFace::monospaced(7, 12));
    QKField *field = new QKField;
    QKStringRef name = nullptr;
    if (!QKStringCreateWithCString("Prop", name))
        abort();
    field->setFontAttributes(name, 12, 0);
    QKValueRelease(name);
    field->mapFont();
    return field;
}

template <typename Visit> void QKFuzzForEachParagraph(QKParagraph *head, Visit visit) {
    if (QKParagraph *p = head)
        do {
            visit(p);
            p = p->nextParagraph();
        } while (p != head);
}

inline std::u16string QKFuzzParagraphUnits(QKParagraph *p) {
    std::u16string text;
    for (uint32_t i = 0; i < p->getLength(); i++)
        text.push_back(QKStringGetCharAtIndex(p->getText(), i));
    return text;
}

// Blocks cover the text in order, without gaps or overlaps, and belong to the paragraph.
inline void QKFuzzCheckTiling(QKParagraph *p) {
    QKBlock *head = p->getBlocks();
    CHECK(head != nullptr);
    int32_t at = 0;
    QKBlock *b = head;
    do {
        CHECK(b->getParagraph() == p);
        CHECK(b->getIndex() == at);
        CHECK(b->getLength() >= 0);
        at = b->getEnd();
        b = b->nextBlock();
    } while (b != head);
    CHECK(uint32_t(at) == p->getLength());
}

// Frees every paragraph of a ring.
inline void QKFuzzDeleteRing(QKParagraph *head) {
    while (head != nullptr) {
        QKParagraph *p = head;
        p->remove(head);
        delete p;
    }
}

// A ring an import made: every paragraph is the field's, and those with text tile it (an
// empty paragraph may have no block yet: opening makes its one).
inline void QKFuzzCheckImportedRing(QKField *field, QKParagraph *ring) {
    CHECK(ring != nullptr);
    QKFuzzForEachParagraph(ring, [field](QKParagraph *p) {
        CHECK(p->getOwner() == field);
        if (p->getBlocks() != nullptr || p->getLength() != 0)
            QKFuzzCheckTiling(p);
    });
}
