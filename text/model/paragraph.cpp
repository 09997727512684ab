/*
 * Keeps a paragraph's text in one mutable string and its styling in a ring of blocks whose ranges,
 * counted in UTF-16 units, are meant to cover that string end to end. An edit changes the string
 * and the block ranges together, then marks the lines out of date and the paragraph as needing
 * layout. Layout first gives the blocks their bidi levels, splitting them where a level changes,
 * then merges equal neighbours and builds lines from them. Selection and visual caret movement
 * work on those lines and segments, so they check or refresh the layout first. Loading and saving
 * turn the same text and blocks into tagged stream records, with one form from version 7000 on and
 * a byte-based form before it.
 */
#include "text/model/paragraph.h"

#include "text/model/card_data.h"

#include "foundation/bidi.h"
#include "foundation/locale.h"
#include "foundation/unicode/unicode.h"
#include "objects/object_colors.h"
#include "objects/object_visitor.h"
#include "runtime/globals.h"
#include "text/field/field.h"
#include "text/model/block.h"
#include "text/model/line.h"
#include "text/model/paragraph_attributes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

uint16_t QKcaretwidth = 1;

bool QKTextIsWhiteSpace(uint32_t codepoint) {
    return QKUnicodeIsWhitespace(codepoint);
}

bool QKTextIsPunctuation(uint32_t codepoint) {
    return QKUnicodeIsPunctuation(codepoint);
}

// Vertical tab and U+2028 break a line within a paragraph. They are kept apart from the units in
// IsParagraphBreak, at which inserted text is split into paragraphs; splitAt can drop one of these
// when the cut falls on it.
bool QKTextIsLineSeparator(uint32_t codepoint) {
    return codepoint == 11 || codepoint == 0x2028;
}

namespace {

// One break-iterator handle per kind and locale, made on first use and kept: setting a new
// text on it is all a boundary query costs.
struct IteratorCache {
    QKLocaleRef locale = nullptr;
    QKBreakIteratorRef iterators[kQKBreakIteratorTypeCount] = {};
};
// Slot 0 serves the basic locale and slot 1 the system locale, or the basic one while no system
// locale is set. All paragraphs share these iterators.
IteratorCache s_iterator_caches[2];

// The iterator returned stays in the cache and must not be destroyed by the caller. It holds the
// text of the latest request, so finish with it before asking again for the same kind and slot.
// Null means that no locale, iterator or text could be set up, and the callers then fall back to
// steps of one unit.
QKBreakIteratorRef IteratorFor(bool engine_locale, uint32_t kind, QKStringRef text) {
    QKLocaleRef locale = engine_locale && QKsystemlocale != nullptr ? QKsystemlocale : QKLocaleGetBasic();
    if (locale == nullptr)
        return nullptr;
    IteratorCache &cache = s_iterator_caches[engine_locale ? 1 : 0];
    // Iterators belong to the locale they were made with, so a different locale reference empties
    // the whole slot before any of them is used again.
    if (cache.locale != locale) {
        for (QKBreakIteratorRef &iterator : cache.iterators) {
            if (iterator != nullptr)
                QKBreakIteratorDestroy(iterator);
            iterator = nullptr;
        }
        cache.locale = locale;
    }
    QKBreakIteratorRef &iterator = cache.iterators[kind];
    if (iterator == nullptr && !QKLocaleBreakIteratorCreate(locale, kind, iterator)) {
        // A failed creation leaves the entry null, so the next request tries again instead of
        // using a half-made handle.
        iterator = nullptr;
        return nullptr;
    }
    if (!QKBreakIteratorSetText(iterator, text))
        return nullptr;
    return iterator;
}

// Gives the next boundary after the index, never beyond the length. A negative index counts as 0,
// and when the iterator reports no further boundary the answer is the length. Without an iterator
// it steps one unit: index 3 in a text of 10 gives 4.
int32_t Following(QKStringRef text, bool engine_locale, uint32_t kind, int32_t index) {
    int32_t length = int32_t(QKStringGetLength(text));
    if (index >= length)
        return length;
    QKBreakIteratorRef iterator = IteratorFor(engine_locale, kind, text);
    if (iterator == nullptr)
        return std::min(index + 1, length);
    int32_t next = QKBreakIteratorFollowing(iterator, std::max(index, 0));
    return next == kQKBreakIteratorDone ? length : next;
}

// The mirror of Following: an index beyond the text is pulled back to the length, and running out
// of boundaries gives 0.
int32_t Preceding(QKStringRef text, bool engine_locale, uint32_t kind, int32_t index) {
    if (index <= 0)
        return 0;
    int32_t length = int32_t(QKStringGetLength(text));
    QKBreakIteratorRef iterator = IteratorFor(engine_locale, kind, text);
    if (iterator == nullptr)
        return std::max(index - 1, 0);
    int32_t previous = QKBreakIteratorPreceding(iterator, std::min(index, length));
    return previous == kQKBreakIteratorDone ? 0 : previous;
}

// Both ends of the text, and anything outside it, count as boundaries. With no iterator each index
// is one, which agrees with the one-unit steps that Following and Preceding then take.
bool IsBoundary(QKStringRef text, bool engine_locale, uint32_t kind, int32_t index) {
    int32_t length = int32_t(QKStringGetLength(text));
    if (index <= 0 || index >= length)
        return true;
    QKBreakIteratorRef iterator = IteratorFor(engine_locale, kind, text);
    return iterator == nullptr || QKBreakIteratorIsBoundary(iterator, index);
}

// Empties a ring and leaves its head null. The loop relies on remove moving the head on to another
// node, or to null after the last one, so the node has to be unhooked before it is deleted.
template <typename T> void DeleteRing(T *&x_head) {
    while (x_head != nullptr) {
        T *node = x_head;
        node->remove(x_head);
        delete node;
    }
}

// Whether a unit can make a level odd in a left-to-right paragraph: right-to-left letters
// (Hebrew to N'Ko and the presentation forms, their planes through surrogates) and the
// explicit embeddings, overrides, isolates and marks.
bool MayBeRightToLeft(char16_t unit) {
    // High surrogates match whatever they encode, so an emoji such as U+1F600, which begins with
    // 0xD83D, also counts. That costs a full bidi computation but cannot give a wrong level.
    return (unit >= 0x0590 && unit <= 0x08ff) || (unit >= 0xfb1d && unit <= 0xfdff) ||
           (unit >= 0xfe70 && unit <= 0xfeff) || (unit >= 0xd800 && unit <= 0xdbff) || unit == 0x200f ||
           (unit >= 0x202a && unit <= 0x202e) || (unit >= 0x2066 && unit <= 0x2069) || unit == 0x061c;
}

bool IsParagraphBreak(char16_t unit) {
    return unit == 10 || unit == 0x2029;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Life

QKParagraph::QKParagraph(QKField *owner) : m_owner(owner) {
    QKStringCreateMutableUnicode(0, m_text);
}

// Makes a deep copy of text, attributes and blocks, and points each copied block at the new
// paragraph. Lines, segments, caret, selection and the open count are not taken over, so the copy
// needs its own open and layout.
QKParagraph::QKParagraph(const QKParagraph &source)
    : QKListNode(source), m_owner(source.m_owner), m_direction(source.m_direction) {
    if (!QKStringMutableCopy(source.m_text, m_text))
        QKStringCreateMutableUnicode(0, m_text);
    copyAttributes(&source);
    if (source.m_blocks != nullptr) {
        QKBlock *block = source.m_blocks;
        do {
            QKBlock *copy = new QKBlock(*block);
            copy->setParagraph(this);
            copy->appendTo(m_blocks);
            block = block->nextBlock();
        } while (block != source.m_blocks);
    }
}

QKParagraph::~QKParagraph() {
    // Every outstanding open is undone first, because the last close still walks the blocks to
    // merge and close them. The rings can be deleted only after that.
    while (m_opens != 0)
        close();
    DeleteRing(m_lines);
    DeleteRing(m_segments);
    DeleteRing(m_blocks);
    freeAttributes();
    QKValueRelease(m_text);
}

void QKParagraph::setNeedsLayout() {
    // Bit 0 means layout is needed. It is separate from the lines-out-of-date mark in m_state,
    // which says that the present lines must not be asked for their ranges. layoutIfNeeded clears
    // both.
    m_layout |= 1;
    if (m_owner != nullptr)
        m_owner->forgetLayoutTally();
}

void QKParagraph::setOwner(QKField *owner) {
    m_owner = owner;
}

// Opens nest: only the first one reaches the blocks, and later ones just raise the count. Each
// needs its own close.
void QKParagraph::open(QKFont *field_font) {
    if (m_opens++ != 0)
        return;
    // Starts with no selection marks and no out-of-date mark.
    m_state = 0;
    if (m_blocks == nullptr) {
        // The count is already raised here, so ensureBlocks opens the block it makes.
        ensureBlocks();
        return;
    }
    QKBlock *block = m_blocks;
    do {
        block->open(field_font);
        block = block->nextBlock();
    } while (block != m_blocks);
}

// Surplus calls are ignored. The last close merges equal blocks, drops the lines and the selection
// range and closes the blocks, while the text, the blocks and the caret remain.
void QKParagraph::close() {
    if (m_opens == 0 || --m_opens != 0)
        return;
    mergeEqualBlocks();
    deleteLines();
    m_start = m_end = m_anchor = kQKParagraphNone;
    if (m_blocks == nullptr)
        return;
    QKBlock *block = m_blocks;
    do {
        block->close();
        block = block->nextBlock();
    } while (block != m_blocks);
}

bool QKParagraph::refont(QKFont *field_font) {
    bool changed = false;
    if (m_blocks != nullptr) {
        QKBlock *block = m_blocks;
        do {
            // The call stands to the left of the "or" so that every block gets its new font. The
            // other way round, blocks after the first changed one would be skipped.
            changed = block->refont(field_font) || changed;
            block = block->nextBlock();
        } while (block != m_blocks);
    }
    if (changed)
        setNeedsLayout();
    return changed;
}

// Depending on the order asked for, the paragraph is reported before its blocks or after them. A
// false from any visitor call ends the walk at once and is passed up.
bool QKParagraph::visit(QKObjectVisitor *visitor, uint32_t order) {
    if (order == kQKVisitParagraphFirst && !visitor->onParagraph(this))
        return false;
    if (m_blocks != nullptr) {
        QKBlock *block = m_blocks;
        do {
            if (!block->visit(*visitor))
                return false;
            block = block->nextBlock();
        } while (block != m_blocks);
    }
    if (order != kQKVisitParagraphFirst && !visitor->onParagraph(this))
        return false;
    return true;
}

QKFont *QKParagraph::fieldFont() const {
    return m_owner != nullptr ? m_owner->getFont() : nullptr;
}

void QKParagraph::restoreFieldColor(QKDrawingContext &context) const {
    if (m_owner != nullptr)
        m_owner->setDrawingColor(context, kQKColorSlotFore, false, false);
}

// ---------------------------------------------------------------------------------------
// Text

bool QKParagraph::copyText(QKStringRef &r_text) const {
    return QKStringCopy(m_text, r_text);
}

// A null text, or one that cannot be copied, leaves the paragraph empty. Afterwards a single new
// block covers everything, so the earlier styling is gone. The caret and the selection are not
// adjusted here; the caret is clamped when it is next used for a move or an edit.
void QKParagraph::setText(QKStringRef text) {
    deleteLines();
    DeleteRing(m_blocks);
    markLinesOutOfDate();
    setNeedsLayout();
    QKStringRef copy = nullptr;
    // The copy is made before the old string is released, so the paragraph's own text may be
    // passed in.
    if (text != nullptr && QKStringMutableCopy(text, copy)) {
        QKValueRelease(m_text);
        m_text = copy;
    } else
        QKStringRemove(m_text, 0, QKStringGetLength(m_text));
    QKBlock *block = new QKBlock(this);
    block->setRange(0, int32_t(getLength()));
    block->appendTo(m_blocks);
}

// Adds the run in a block of its own and returns that block for the caller to style. With 5 units
// present, a run of 3 gets index 5 and length 3. A run that would pass kQKParagraphMaxLength is
// cut short.
QKBlock *QKParagraph::appendRun(QKStringRef run) {
    QKBlock *last = getLastBlock();
    int32_t start = int32_t(getLength());
    // A last block that is still empty takes the run itself, so a fresh paragraph does not keep an
    // empty block in front of its first run.
    if (last == nullptr || last->getLength() != 0) {
        QKBlock *block = new QKBlock(this);
        block->setRange(start, 0);
        block->appendTo(m_blocks);
        if (isOpen())
            block->open(fieldFont());
        last = block;
    }
    uint32_t count = QKStringGetLength(run);
    count = std::min<uint32_t>(count, kQKParagraphMaxLength - uint32_t(start));
    if (count != 0) {
        std::vector<char16_t> units(count);
        QKStringGetChars(run, 0, count, units.data());
        QKStringAppendChars(m_text, units.data(), count);
    }
    last->setRange(last->getIndex(), last->getLength() + int32_t(count));
    markLinesOutOfDate();
    setNeedsLayout();
    return last;
}

// Joins a surrogate pair that starts at the index: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 =
// 0x1F600. An unpaired surrogate comes back as it is, and an index outside the text gives 0, which
// looks the same as a stored zero unit.
uint32_t QKParagraph::codePointAt(int32_t index) const {
    uint32_t length = getLength();
    if (index < 0 || uint32_t(index) >= length)
        return 0;
    char16_t unit = QKStringGetCharAtIndex(m_text, uint32_t(index));
    if (unit >= 0xD800 && unit < 0xDC00 && uint32_t(index) + 1 < length) {
        char16_t low = QKStringGetCharAtIndex(m_text, uint32_t(index) + 1);
        if (low >= 0xDC00 && low < 0xE000)
            return 0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (uint32_t(low) - 0xDC00);
    }
    return unit;
}

int32_t QKParagraph::nextIndex(int32_t index) const {
    int32_t length = int32_t(getLength());
    if (index >= length)
        return length;
    return index + (codePointAt(index) > 0xffff ? 2 : 1);
}

// Steps over a whole surrogate pair, but only when both halves are there in the right order. An
// index between the two halves moves back by one unit.
int32_t QKParagraph::previousIndex(int32_t index) const {
    if (index <= 0)
        return 0;
    if (index >= 2) {
        char16_t low = QKStringGetCharAtIndex(m_text, uint32_t(index - 1));
        char16_t high = QKStringGetCharAtIndex(m_text, uint32_t(index - 2));
        if (low >= 0xDC00 && low < 0xE000 && high >= 0xD800 && high < 0xDC00)
            return index - 2;
    }
    return index - 1;
}

// Counts one extra for the paragraph break, so an empty paragraph has length 1. An "e" followed by
// a combining accent gives 3 in units and 2 in characters. If the mapping to graphemes fails, the
// count in units is used.
uint32_t QKParagraph::lengthWithBreak(bool in_characters) const {
    uint32_t length = getLength();
    if (in_characters && length != 0) {
        QKStringRange range = {0, 0};
        if (QKStringUnmapIndices(m_text, kQKCharUnitGrapheme, 0, length, range))
            length = range.count;
    }
    return length + 1;
}

int32_t QKParagraph::nextCluster(int32_t index) const {
    return Following(m_text, false, kQKBreakIteratorTypeCharacter, index);
}

int32_t QKParagraph::previousCluster(int32_t index) const {
    return Preceding(m_text, false, kQKBreakIteratorTypeCharacter, index);
}

int32_t QKParagraph::nextWordBoundary(int32_t index, bool engine_locale) const {
    return Following(m_text, engine_locale, kQKBreakIteratorTypeWord, index);
}

int32_t QKParagraph::previousWordBoundary(int32_t index, bool engine_locale) const {
    return Preceding(m_text, engine_locale, kQKBreakIteratorTypeWord, index);
}

// An index already on a word boundary stays where it is. Without this test Preceding would go back
// a whole word from the start of one.
int32_t QKParagraph::wordStartAtOrBefore(int32_t index) const {
    if (IsBoundary(m_text, false, kQKBreakIteratorTypeWord, index))
        return index;
    return previousWordBoundary(index);
}

int32_t QKParagraph::wordEndAtOrAfter(int32_t index) const {
    if (IsBoundary(m_text, false, kQKBreakIteratorTypeWord, index))
        return index;
    return nextWordBoundary(index);
}

// Back one cluster, back over white space, then to the start of the word there.
int32_t QKParagraph::wordBackFrom(int32_t index) const {
    int32_t p = previousCluster(index);
    // In "foo bar", index 4 first goes to 3, a space, then to 2, and the word there starts at 0.
    // Index 7 goes to 6, which is no white space, and ends at 4.
    while (p > 0 && QKTextIsWhiteSpace(codePointAt(p)))
        p = previousCluster(p);
    return wordStartAtOrBefore(p);
}

// Forward one cluster, on over the white space passed, then to the end of the word there.
int32_t QKParagraph::wordForwardFrom(int32_t index) const {
    int32_t length = int32_t(getLength());
    int32_t previous = index;
    int32_t p = nextCluster(index);
    // The test looks at the cluster just passed, not at the one ahead. In "foo bar", index 0
    // passes "f" and goes on to the word end at 3; index 3 passes the space, then "b", and ends at
    // 7.
    while (p < length && QKTextIsWhiteSpace(codePointAt(previous))) {
        previous = p;
        p = nextCluster(p);
    }
    return wordEndAtOrAfter(p);
}

// ---------------------------------------------------------------------------------------
// Blocks

QKBlock *QKParagraph::getLastBlock() const {
    return m_blocks != nullptr ? m_blocks->previousBlock() : nullptr;
}

// Replaces whatever blocks there are with one that covers the whole text, so it is meant for a
// paragraph without blocks. Lines and segments go first because they are built on the blocks.
void QKParagraph::ensureBlocks() {
    deleteLines();
    DeleteRing(m_blocks);
    QKBlock *block = new QKBlock(this);
    block->setRange(0, int32_t(getLength()));
    block->appendTo(m_blocks);
    markLinesOutOfDate();
    setNeedsLayout();
    if (isOpen())
        block->open(fieldFont());
}

// Finds the block for an index, making one if the paragraph has none. The choice matters where two
// blocks meet, say 0 to 3 and 3 to 6 with index 3. An insertion goes to the earlier block, unless
// the later one is empty and waiting for text. Otherwise the later one is taken, unless the caller
// prefers the earlier and the last caret move went forward (affinity 1). An index beyond the text
// gives the last block.
QKBlock *QKParagraph::blockAt(int32_t index, bool for_insertion, bool prefer_earlier) {
    if (m_blocks == nullptr)
        ensureBlocks();
    if (index == kQKParagraphNone)
        index = 0;
    QKBlock *last = getLastBlock();
    QKBlock *chosen = last;
    for (QKBlock *block = m_blocks;; block = block->nextBlock()) {
        if (index < block->getEnd()) {
            chosen = block;
            break;
        }
        if (index == block->getEnd()) {
            if (block == last)
                chosen = block;
            else if (for_insertion)
                chosen = block->nextBlock()->getLength() == 0 ? block->nextBlock() : block;
            else
                chosen = prefer_earlier && m_affinity == 1 ? block : block->nextBlock();
            break;
        }
        if (block == last)
            break;
    }
    if (!for_insertion || !chosen->isImage())
        return chosen;
    // Text never goes into an image block.
    if (index != chosen->getIndex()) {
        if (chosen != last)
            return chosen->nextBlock();
        // The image block is the last one, so an empty copy of it is put behind it to take the
        // text. Its references are cleared so that it does not hold the image as well.
        QKBlock *empty = new QKBlock(*chosen);
        empty->clearReferences();
        empty->setRange(chosen->getEnd(), 0);
        chosen->append(empty);
        if (isOpen())
            empty->open(fieldFont());
        return empty;
    }
    // The index is at the start of the image, so the block before it takes the text. If the image
    // comes first, an empty block is put ahead of it and becomes the new head of the ring.
    if (chosen != m_blocks)
        return chosen->previousBlock();
    QKBlock *empty = new QKBlock(*chosen);
    empty->clearReferences();
    empty->setRange(chosen->getIndex(), 0);
    empty->insertTo(m_blocks);
    if (isOpen())
        empty->open(fieldFont());
    return empty;
}

// Deletes blocks of length 0 but keeps the last one left, so that an empty paragraph still has a
// block to carry its style. Pointers to blocks held across this call may dangle.
bool QKParagraph::removeEmptyBlocks() {
    if (m_blocks == nullptr)
        return false;
    bool removed = false;
    QKBlock *block = m_blocks;
    for (;;) {
        // The successor and the end test are read before the deletion, since the block may be
        // freed and the head may move when the first block goes.
        QKBlock *following = block->nextBlock();
        bool at_end = following == m_blocks;
        if (block->getLength() == 0 && !block->isAlone()) {
            block->remove(m_blocks);
            delete block;
            removed = true;
        }
        if (at_end || m_blocks == nullptr)
            break;
        block = following;
    }
    if (removed)
        markLinesOutOfDate();
    return removed;
}

// Joins neighbours with the same attributes. The last block is not compared with the first,
// although the ring links them. Deleted blocks may still be known to the lines, which is why a
// merge marks these out of date.
void QKParagraph::mergeEqualBlocks() {
    if (m_blocks == nullptr)
        return;
    bool merged = false;
    QKBlock *block = m_blocks;
    while (block->nextBlock() != m_blocks) {
        QKBlock *following = block->nextBlock();
        // After a merge the same block is compared again with its new neighbour, so a chain
        // collapses in one pass: 0 to 2, 2 to 5 and 5 to 6 become 0 to 5 and then 0 to 6.
        if (block->sameAttributes(*following, false)) {
            block->setRange(block->getIndex(), block->getLength() + following->getLength());
            following->remove(m_blocks);
            delete following;
            merged = true;
        } else
            block = following;
    }
    if (merged) {
        markLinesOutOfDate();
        setNeedsLayout();
    }
}

void QKParagraph::deleteLines() {
    DeleteRing(m_lines);
    DeleteRing(m_segments);
    if (m_blocks != nullptr) {
        QKBlock *block = m_blocks;
        do {
            // The segments were just deleted, so a pointer left in a block would dangle.
            block->setSegment(nullptr);
            block = block->nextBlock();
        } while (block != m_blocks);
    }
    setNeedsLayout();
}

// Gives one level to the text from start up to, but not including, end, and splits blocks that
// reach over either edge. An empty block takes the level only when it sits exactly at start, which
// is how an empty paragraph gets its base level.
void QKParagraph::setBidiLevels(int32_t start, int32_t end, uint8_t level) {
    if (m_blocks == nullptr)
        ensureBlocks();
    QKFont *font = fieldFont();
    for (QKBlock *block = m_blocks;;) {
        // Each pass makes one cut and the rest of the block is met on the next. For a block 0 to
        // 10 and the range 3 to 6, the first pass cuts at 3, the second cuts the part 3 to 10 at 6
        // and sets the level on 3 to 6, and the walk ends at the block starting at 6.
        if (block->getIndex() < start && start < block->getEnd()) {
            block->split(start);
        } else if (block->getIndex() < end && end < block->getEnd()) {
            block->split(end);
        }
        if (block->getIndex() >= start && block->getEnd() <= end && block->getBidiLevel() != level &&
            !(block->getLength() == 0 && block->getIndex() != start)) {
            block->setBidiLevel(level);
            if (isOpen()) {
                // Measurements depend on the direction.
                block->close();
                block->open(font);
            }
        }
        block = block->nextBlock();
        if (block == m_blocks || block->getIndex() >= end)
            break;
    }
}

// The paragraph's own direction wins if it is set, then the field's. A result of -1 leaves the
// choice to the text, which resolveBidi looks at.
int32_t QKParagraph::getEffectiveDirection() const {
    if (m_direction >= 0)
        return m_direction;
    return m_owner != nullptr ? m_owner->getTextDirection() : -1;
}

// Sets the levels on the blocks and must run before lines are built, since it may split blocks. An
// explicit direction of 0 or 1 is the base level; any other value has it worked out from the text.
void QKParagraph::resolveBidi() {
    if (m_blocks == nullptr)
        ensureBlocks();
    int32_t direction = getEffectiveDirection();
    int32_t base = direction == 0 || direction == 1 ? direction : int32_t(QKStringResolveDirection(m_text, 0));
    uint32_t length = getLength();
    // Most of the cost lies in computing levels unit by unit, so a left-to-right paragraph skips
    // that when its text is native or a scan finds no unit that could raise a level.
    bool plain = base == 0 && QKStringIsNative(m_text);
    if (base == 0 && !plain) {
        plain = true;
        for (uint32_t i = 0; i < length && plain; i++)
            plain = !MayBeRightToLeft(QKStringGetCharAtIndex(m_text, i));
    }
    if (length == 0 || plain) {
        setBidiLevels(0, int32_t(length), uint8_t(base));
        return;
    }
    uint8_t *levels = nullptr;
    uint32_t count = 0;
    if (!QKStringComputeBidiLevels(m_text, base, levels, count)) {
        // Without computed levels the whole paragraph takes the base level, so layout can still go
        // on.
        setBidiLevels(0, int32_t(length), uint8_t(base));
        return;
    }
    uint32_t i = 0;
    while (i < count) {
        uint32_t j = i + 1;
        // Gathers units of equal level into runs: levels 0 0 1 1 0 give three calls, for 0 to 2, 2
        // to 4 and 4 to 5.
        while (j < count && levels[j] == levels[i])
            j++;
        setBidiLevels(int32_t(i), int32_t(j), levels[i]);
        i = j;
    }
    QKMemoryDeallocate(levels);
}

// Tells whether any block shows this image. The blocks let go of it only when forget is set, so
// the same walk also serves as a plain query.
bool QKParagraph::forgetImage(const void *image, bool forget) {
    bool found = false;
    if (m_blocks == nullptr)
        return false;
    QKBlock *block = m_blocks;
    do {
        const QKBlockAttributes *attributes = block->getAttributes();
        if (block->isImage() && attributes != nullptr && attributes->image == image) {
            found = true;
            if (forget)
                block->clearReferences();
        }
        block = block->nextBlock();
    } while (block != m_blocks);
    return found;
}

// ---------------------------------------------------------------------------------------
// Layout

bool QKParagraph::layoutIfNeeded(bool force, bool count_lines) {
    if (!needsLayout() && !force)
        return false;
    uint32_t before = 0;
    if (count_lines && m_lines != nullptr) {
        QKLine *line = m_lines;
        do {
            before++;
            line = line->nextLine();
        } while (line != m_lines);
    }
    if (m_blocks == nullptr)
        ensureBlocks();
    resolveBidi();
    if (isNoWrap())
        layoutSingleLine();
    else
        layoutWrapped();
    // The marks are cleared last, because ensureBlocks, mergeEqualBlocks and deleteLines set them
    // again during the layout itself.
    m_layout &= uint8_t(~1u);
    m_state &= uint8_t(~kQKParagraphLinesOutOfDate);
    if (!count_lines)
        return false;
    uint32_t after = 0;
    QKLine *line = m_lines;
    do {
        after++;
        line = line->nextLine();
    } while (line != m_lines);
    return after != before;
}

// Puts all blocks on one line whatever its length. A positive grid width then replaces the width
// that the fit worked out.
void QKParagraph::layoutSingleLine() {
    mergeEqualBlocks();
    deleteLines();
    QKLine *line = new QKLine(this);
    line->appendTo(m_lines);
    line->setBlocks(m_blocks, true);
    line->fit(false, 0);
    int32_t grid_width = getGridWidth();
    if (grid_width > 0)
        line->setWidth(uint16_t(grid_width));
}

// Breaks the blocks into lines of the given widths, where the first line may have a width of its
// own. Equal blocks are merged first, as resolveBidi and earlier edits may have left splits that
// are no longer needed.
void QKParagraph::layoutWrapped() {
    mergeEqualBlocks();
    int32_t first_width = 1, other_width = 1;
    getWrapWidths(first_width, other_width);
    // The old lines are set aside, not deleted, so that the new ones can take over their repaint
    // state. deleteLines would destroy them, so just the segments are dropped here.
    QKLine *old_lines = m_lines;
    m_lines = nullptr;
    DeleteRing(m_segments);
    QKLine *line = new QKLine(this);
    line->setBlocks(m_blocks, false);
    // The same for every line: the transform asked of the stack once, the units copied once.
    QKBlockFitContext context;
    context.transform = QKBlockMeasureTransform(m_owner);
    char16_t local[256];
    std::vector<char16_t> heap;
    uint32_t length = QKStringGetLength(m_text);
    // Texts of up to 256 units use the stack buffer and longer ones the vector. The context only
    // points at the units, so both buffers have to live until the last line is fitted.
    char16_t *units = local;
    if (length > sizeof local / sizeof local[0]) {
        heap.resize(length);
        units = heap.data();
    }
    context.text = m_text;
    context.units = units;
    context.length = QKStringGetChars(m_text, 0, length, units);
    bool first = true;
    while (line != nullptr) {
        line->appendTo(m_lines);
        // Each fit returns a further line for what did not go into this one, or null at the end,
        // which stops the loop.
        QKLine *next_line = line->fit(true, float(first ? first_width : other_width), &context);
        first = false;
        if (old_lines != nullptr) {
            // Lines are paired by position: the first new line takes the state of the first old
            // one, and so on. Old lines left over when the paragraph got shorter are deleted after
            // the loop.
            QKLine *old_line = old_lines;
            old_line->remove(old_lines);
            line->takeDirtyFrom(old_line);
            delete old_line;
        }
        line = next_line;
    }
    DeleteRing(old_lines);
}

// ---------------------------------------------------------------------------------------
// Selection state

void QKParagraph::markLinesDirty(int32_t first, int32_t last) {
    if (first == kQKParagraphNone || last == kQKParagraphNone || linesOutOfDate() || m_lines == nullptr)
        return;
    if (first > last)
        std::swap(first, last);
    QKLine *line = m_lines;
    bool marking = false;
    do {
        int32_t start = 0, length = 0;
        line->getRange(start, length);
        bool is_last = line->nextLine() == m_lines;
        if (!marking && (first < start + length || is_last))
            marking = true;
        if (marking)
            line->markDirty();
        if (last < start + length)
            break;
        line = line->nextLine();
    } while (line != m_lines);
}

void QKParagraph::markAllLinesDirty() {
    if (m_lines == nullptr)
        return;
    QKLine *line = m_lines;
    do {
        line->markDirty();
        line = line->nextLine();
    } while (line != m_lines);
}

void QKParagraph::noteSelection() {
    if (m_owner != nullptr)
        m_owner->noteSelectionMarks();
}

// Marks the lines of the old range before the change and those of the new one after it, so that
// both are repainted. The anchor goes to start and the caret to end, unless end is unset. Start
// may be larger than end.
void QKParagraph::setSelection(int32_t start, int32_t end, bool from_start, bool to_end) {
    noteSelection();
    markLinesDirty(m_start, m_end);
    m_start = start;
    m_anchor = start;
    m_end = end;
    if (end != kQKParagraphNone)
        m_caret = end;
    m_state &= uint8_t(~(kQKParagraphSelectedFromStart | kQKParagraphSelectedToEnd));
    if (from_start)
        m_state |= kQKParagraphSelectedFromStart;
    if (to_end)
        m_state |= kQKParagraphSelectedToEnd;
    markLinesDirty(m_start, m_end);
}

// With both marks set the whole text is selected, whatever range is stored. With no marks and no
// real range, both results are the caret. The two ends are not sorted, so a caller that needs them
// in order has to sort them, as copySelection does.
void QKParagraph::getSelection(int32_t &r_start, int32_t &r_end) const {
    bool from_start = (m_state & kQKParagraphSelectedFromStart) != 0;
    bool to_end = (m_state & kQKParagraphSelectedToEnd) != 0;
    if (from_start && to_end) {
        r_start = 0;
        r_end = int32_t(getLength());
    } else if ((m_start != m_end && m_start != kQKParagraphNone && m_end != kQKParagraphNone) || from_start ||
               to_end) {
        r_start = m_start;
        r_end = m_end;
    } else {
        r_start = m_caret;
        r_end = m_caret;
    }
}

bool QKParagraph::hasSelection() const {
    return m_start != m_end || isPartOfSelection();
}

bool QKParagraph::isPartOfSelection() const {
    return (m_state & (kQKParagraphSelectedFromStart | kQKParagraphSelectedToEnd)) != 0;
}

// Moves the anchor to the other end of the range. An anchor that matches neither end goes to the
// start.
void QKParagraph::swapAnchor() {
    m_anchor = m_anchor == m_start ? m_end : m_start;
}

void QKParagraph::setWholeSelected(bool selected) {
    noteSelection();
    uint8_t marks = kQKParagraphSelectedFromStart | kQKParagraphSelectedToEnd;
    uint8_t old = m_state & marks;
    if (selected)
        m_state |= marks;
    else
        m_state &= uint8_t(~marks);
    // The marks alone now describe the selection, and getSelection works out the range from them.
    m_start = m_end = kQKParagraphNone;
    if ((m_state & marks) != old && m_lines != nullptr && !linesOutOfDate())
        m_lines->markDirty();
}

// Leaves the caret where it is and marks no line for repainting.
void QKParagraph::clearSelection() {
    m_state &= uint8_t(~(kQKParagraphSelectedFromStart | kQKParagraphSelectedToEnd));
    m_start = m_end = m_anchor = kQKParagraphNone;
}

// ---------------------------------------------------------------------------------------
// Caret movement

int32_t QKParagraph::moveCaret(int32_t action, bool logical_only) {
    bool visual = !logical_only && m_owner != nullptr && m_owner->usesVisualMovement();
    switch (action) {
    case kQKCaretLeftChar:
    case kQKCaretLeftWord:
    case kQKCaretRightChar:
    case kQKCaretRightWord:
        if (visual)
            return moveCaretVisually(action);
        action = action == kQKCaretLeftChar    ? kQKCaretBackChar
                 : action == kQKCaretLeftWord  ? kQKCaretBackWord
                 : action == kQKCaretRightChar ? kQKCaretForwardChar
                                               : kQKCaretForwardWord;
        break;
    default:
        break;
    }
    int32_t length = int32_t(getLength());
    // The text may have been replaced since the caret was last set, so it is brought into range
    // before any comparison with the length.
    m_caret = std::clamp(m_caret, 0, length);
    switch (action) {
    case kQKCaretBackChar:
        if (m_caret == 0)
            return kQKCaretBackChar;
        m_caret = previousCluster(m_caret);
        m_affinity = 0;
        return 0;
    case kQKCaretBackWord:
        // At the edge a word move reports the character code, so callers see the same result for
        // both. The forward word move does likewise.
        if (m_caret == 0)
            return kQKCaretBackChar;
        m_caret = wordBackFrom(m_caret);
        m_affinity = 0;
        return 0;
    case kQKCaretParagraphStart:
        if (m_caret == 0)
            return kQKCaretParagraphStart;
        m_caret = 0;
        return 0;
    case kQKCaretForwardChar:
        if (m_caret == length)
            return kQKCaretForwardChar;
        m_caret = nextCluster(m_caret);
        m_affinity = 1;
        return 0;
    case kQKCaretForwardWord:
        if (m_caret == length)
            return kQKCaretForwardChar;
        m_caret = wordForwardFrom(m_caret);
        m_affinity = 1;
        return 0;
    case kQKCaretParagraphEnd:
        if (m_caret == length)
            return kQKCaretParagraphEnd;
        m_caret = length;
        return 0;
    case kQKCaretBackSentence: {
        // Back to the start of the sentence before the caret, past its leading white space.
        int32_t p = previousIndex(m_caret);
        while (p > 0 && QKTextIsWhiteSpace(codePointAt(p)))
            p = previousIndex(p);
        if (!IsBoundary(m_text, false, kQKBreakIteratorTypeSentence, p))
            p = Preceding(m_text, false, kQKBreakIteratorTypeSentence, p);
        // The boundary may lie ahead of white space, which is skipped so that the caret lands on
        // the first letter. In "One. Two.", caret 5 goes back over the space to 3 and then to 0.
        while (p < m_caret && QKTextIsWhiteSpace(codePointAt(p)))
            p = nextIndex(p);
        // Nothing but white space lies before the caret, as with two spaces and the caret at 2, so
        // there is no sentence to go to.
        if (p == m_caret)
            return kQKCaretBackSentence;
        m_caret = p;
        m_affinity = 0;
        return 0;
    }
    case kQKCaretStart:
        m_caret = 0;
        return 0;
    case kQKCaretForwardSentence: {
        int32_t p = Following(m_text, false, kQKBreakIteratorTypeSentence, m_caret);
        // Following gives a later boundary or, at the end, the length, so an unchanged position
        // means the caret was already at the end.
        if (p == m_caret)
            return kQKCaretForwardSentence;
        m_caret = p;
        m_affinity = 1;
        return 0;
    }
    case kQKCaretEnd:
        m_caret = length;
        return 0;
    default:
        return 0;
    }
}

// Moves in display order. Inside a block this is a logical move in the block's direction; at its
// visual edge the caret goes on into the block shown next to it, which may be far away in the
// text.
int32_t QKParagraph::moveCaretVisually(int32_t action) {
    QKBlock *block = blockAt(m_caret, false, true);
    bool rtl = block->isRightToLeft();
    bool left = action == kQKCaretLeftChar || action == kQKCaretLeftWord;
    bool character = action == kQKCaretLeftChar || action == kQKCaretRightChar;
    // The segments are needed for display order.
    if (needsLayout() || linesOutOfDate())
        layoutIfNeeded(true);
    // Layout may split, merge or delete blocks, so the block found before it can no longer be used
    // and is looked up again.
    block = blockAt(m_caret, false, true);
    rtl = block->isRightToLeft();
    QKBlock *neighbour = nullptr;
    bool at_edge;
    if (left) {
        // The left edge of a left-to-right block is its start, and that of a right-to-left block
        // is its end. The right edge is the other way round.
        at_edge = rtl ? m_caret == block->getEnd() : m_caret == block->getIndex();
        if (at_edge && block->getSegment() != nullptr)
            neighbour = block->previousVisual();
    } else {
        at_edge = rtl ? m_caret == block->getIndex() : m_caret == block->getEnd();
        if (at_edge && block->getSegment() != nullptr)
            neighbour = block->nextVisual();
    }
    if (neighbour != nullptr) {
        if (character) {
            // Moving left enters a left-to-right neighbour at its end, and moving right does so
            // for a right-to-left one. The caret goes one cluster in, since the edge itself is the
            // place it comes from: entering a neighbour 0 to 3 from its end gives 2 when its
            // clusters are single units.
            bool end_side = left ? !neighbour->isRightToLeft() : neighbour->isRightToLeft();
            if (end_side) {
                m_caret = std::max(previousCluster(neighbour->getEnd()), neighbour->getIndex());
                m_affinity = 1;
            } else {
                m_caret = std::min(nextCluster(neighbour->getIndex()), neighbour->getEnd());
                m_affinity = 0;
            }
            return 0;
        }
        // Word moves across an edge keep to the direction of the block being left. Passing true
        // here and below keeps moveCaret from calling back into this method.
        return moveCaret(left ? (rtl ? kQKCaretForwardWord : kQKCaretBackWord)
                              : (rtl ? kQKCaretBackWord : kQKCaretForwardWord),
                         true);
    }
    int32_t logical;
    // Left in right-to-left text and right in left-to-right text both go forward; the two other
    // pairings go back.
    if (character)
        logical = left == rtl ? kQKCaretForwardChar : kQKCaretBackChar;
    else
        logical = left == rtl ? kQKCaretForwardWord : kQKCaretBackWord;
    return moveCaret(logical, true);
}

// ---------------------------------------------------------------------------------------
// Editing

void QKParagraph::moveBlocksAfter(QKBlock *block, int32_t delta) {
    for (QKBlock *following = block->nextBlock(); following != m_blocks; following = following->nextBlock())
        following->moveRange(delta, 0);
}

// Inserts as much as kQKParagraphMaxLength leaves room for and moves the caret behind it. It does
// not look for breaks in the string; insertText cuts the text at them beforehand.
void QKParagraph::insertAtCaret(QKStringRef string, uint32_t start, uint32_t count) {
    uint32_t length = getLength();
    count = std::min(count, kQKParagraphMaxLength - std::min(length, kQKParagraphMaxLength));
    if (count == 0)
        return;
    m_caret = std::clamp(m_caret, 0, int32_t(length));
    // The block is chosen while its ranges still match the old text. It grows only after the
    // insertion succeeded: 2 units at index 3 turn the blocks 0 to 3 and 3 to 6 into 0 to 5 and 5
    // to 8.
    QKBlock *block = blockAt(m_caret, true);
    std::vector<char16_t> units(count);
    count = QKStringGetChars(string, start, count, units.data());
    if (!QKStringInsertChars(m_text, uint32_t(m_caret), units.data(), count))
        return;
    block->moveRange(0, int32_t(count));
    moveBlocksAfter(block, int32_t(count));
    m_caret += int32_t(count);
    markLinesOutOfDate();
    setNeedsLayout();
}

// Inserts at the caret and starts a new paragraph at each break, dropping the break unit itself.
// True means that paragraphs were added after this one. "a", line feed, "b" put "a" here and "b"
// in a new paragraph, and a break at the very end still makes one.
bool QKParagraph::insertText(QKStringRef string) {
    uint32_t length = QKStringGetLength(string);
    uint32_t piece_start = 0;
    uint32_t i = 0;
    while (i < length && !IsParagraphBreak(QKStringGetCharAtIndex(string, i)))
        i++;
    int32_t first_caret = m_caret;
    // Lines out of date may hold blocks an earlier edit freed (a delete before this insert):
    // they are never read, and every one of them repaints in full.
    bool stale = linesOutOfDate();
    insertAtCaret(string, 0, i);
    // Lines touching the insertion repaint in full at the next layout.
    if (m_lines != nullptr) {
        QKLine *line = m_lines;
        do {
            int32_t line_start = 0, line_length = 0;
            if (!stale)
                line->getRange(line_start, line_length);
            if (stale || (line_start <= first_caret + int32_t(i) && line_start + line_length >= first_caret))
                line->setWidth(0);
            line = line->nextLine();
        } while (line != m_lines);
    }
    QKParagraph *current = this;
    bool made = false;
    while (i < length) {
        piece_start = i + 1;
        i = piece_start;
        while (i < length && !IsParagraphBreak(QKStringGetCharAtIndex(string, i)))
            i++;
        // What followed the caret moves into the new paragraph, and the next piece goes in front
        // of it at index 0. After the last piece the old tail therefore follows the inserted text.
        QKParagraph *following = current->split(current->m_caret);
        if (following == nullptr)
            break;
        made = true;
        current = following;
        current->m_caret = 0;
        current->insertAtCaret(string, piece_start, i - piece_start);
    }
    current->m_start = current->m_end = current->m_anchor = current->m_caret;
    // Caret and selection now belong to the last paragraph made, so they are reset here.
    if (made) {
        m_start = m_end = m_anchor = kQKParagraphNone;
        m_caret = 0;
    }
    // insertAtCaret sets the mark although it frees no block. Taking it back when the lines were
    // current on entry keeps the mark for edits that may have freed some; the need for layout is
    // recorded separately and stays.
    if (!stale)
        m_state &= uint8_t(~kQKParagraphLinesOutOfDate);
    return made;
}

// The result tells whether blocks were removed, not whether text was. An end beyond the text or
// before the start changes nothing, while a negative start counts as 0.
bool QKParagraph::deleteRange(int32_t start, int32_t end) {
    int32_t length = int32_t(getLength());
    if (end > length)
        return false;
    start = std::max(start, 0);
    if (start > end)
        return false;
    int32_t count = end - start;
    if (count != 0) {
        if (m_blocks == nullptr)
            ensureBlocks();
        // Every block's range is mapped through the removal; blocks emptied by it go below.
        QKBlock *block = m_blocks;
        do {
            // Positions inside the removed part fall onto its start. Deleting 2 to 5 turns the
            // blocks 0 to 3, 3 to 4 and 4 to 8 into 0 to 2, an empty one at 2, and 2 to 5.
            auto map = [&](int32_t p) { return p <= start ? p : (p < end ? start : p - count); };
            int32_t s = map(block->getIndex());
            int32_t e = map(block->getEnd());
            if (s != block->getIndex() || e - s != block->getLength())
                block->setRange(s, e - s);
            block = block->nextBlock();
        } while (block != m_blocks);
        QKStringRemove(m_text, uint32_t(start), uint32_t(count));
    }
    // A caret behind the removed text moves back by its length, and one inside it goes to its
    // start. For 2 to 5, caret 7 becomes 4 and caret 4 becomes 2.
    if (m_caret >= end)
        m_caret -= count;
    else if (m_caret > start)
        m_caret = start;
    m_start = m_end = m_anchor = m_caret;
    bool removed = count != 0 && removeEmptyBlocks();
    markLinesOutOfDate();
    setNeedsLayout();
    return removed;
}

// Removes the stored range, in whichever order its ends are. A selection held by the marks alone,
// as setWholeSelected leaves it, loses its marks but no text.
void QKParagraph::deleteSelection() {
    if (m_start != m_end && m_start != kQKParagraphNone && m_end != kQKParagraphNone) {
        m_caret = m_start;
        deleteRange(std::min(m_start, m_end), std::max(m_start, m_end));
    }
    clearSelection();
}

// Moves the text from the index on into a new paragraph, links that in after this one and returns
// it. When asked, a line separator right at the index is dropped: "ab", vertical tab, "cd" cut at
// 2 leaves "ab" and "cd", with cut at 3.
QKParagraph *QKParagraph::splitAt(int32_t index, bool drop_separator) {
    int32_t length = int32_t(getLength());
    index = std::clamp(index, 0, length);
    if (m_blocks == nullptr)
        ensureBlocks();
    int32_t dropped = 0;
    if (drop_separator && index < length &&
        QKTextIsLineSeparator(QKStringGetCharAtIndex(m_text, uint32_t(index))))
        dropped = 1;
    int32_t cut = index + dropped;
    QKParagraph *following = new QKParagraph(m_owner);
    following->copyAttributes(this);
    QKParagraphSetListIndex(*following, 0);
    following->m_direction = m_direction;
    if (cut < length) {
        std::vector<char16_t> units(size_t(length - cut));
        QKStringGetChars(m_text, uint32_t(cut), uint32_t(length - cut), units.data());
        QKStringAppendChars(following->m_text, units.data(), uint32_t(length - cut));
    }
    QKStringRemove(m_text, uint32_t(index), uint32_t(length - index));
    // The block at the index is cut; it and every later block are mapped into the new text.
    QKBlock *at = m_blocks;
    // A block that ends exactly at the index is taken too. Its copy is then empty in the new
    // paragraph, which thus has a block with this style even when no text follows.
    while (at->getEnd() < index && at->nextBlock() != m_blocks)
        at = at->nextBlock();
    auto map = [&](int32_t p) { return p < cut ? 0 : p - cut; };
    QKBlock *rest = new QKBlock(*at);
    rest->setParagraph(following);
    rest->setRange(0, map(at->getEnd()));
    at->setRange(at->getIndex(), std::max(index - at->getIndex(), 0));
    rest->appendTo(following->m_blocks);
    QKBlock *first_later = at->nextBlock();
    if (first_later != m_blocks) {
        // Unhook the later blocks into a ring of their own and hand them over.
        m_blocks->splitAt(first_later);
        QKBlock *block = first_later;
        do {
            int32_t s = map(block->getIndex());
            block->setRange(s, map(block->getEnd()) - s);
            block->setParagraph(following);
            // deleteLines below reaches only the blocks that stay here, so the ones handed over
            // have to lose their segment pointers now.
            block->setSegment(nullptr);
            block = block->nextBlock();
        } while (block != first_later);
        rest->append(first_later);
    }
    // A caret at or behind the cut goes along with its text. In the example above, caret 4 becomes
    // 4 - 2 - 1 = 1, between "c" and "d".
    if (m_caret >= index) {
        following->m_caret = std::min(std::max(m_caret - index - dropped, 0), int32_t(following->getLength()));
        m_caret = 0;
    }
    if (isOpen())
        following->open(fieldFont());
    append(following);
    deleteLines();
    markLinesOutOfDate();
    return following;
}

QKParagraph *QKParagraph::split(int32_t index) {
    return splitAt(index, true);
}

// Appends the next paragraph's text and blocks to this one and deletes it; a paragraph alone in
// its ring stays as it is. The caret ends up at the seam. An empty paragraph takes on the
// attributes of the next one unless told to keep its own.
void QKParagraph::joinNext(bool keep_attributes) {
    QKParagraph *following = nextParagraph();
    if (following == this)
        return;
    if (!keep_attributes && getLength() == 0)
        copyAttributes(following);
    uint64_t total = uint64_t(getLength()) + following->getLength() + 1;
    if (total > kQKParagraphMaxJoinLength) {
        delete following;
        return;
    }
    int32_t old_length = int32_t(getLength());
    m_caret = old_length;
    QKStringAppend(m_text, following->m_text);
    if (following->m_blocks != nullptr) {
        following->deleteLines();
        QKBlock *moved = following->m_blocks;
        // The blocks change owner here. Were they left in the other paragraph, deleting it would
        // free them as well.
        following->m_blocks = nullptr;
        bool was_open = following->isOpen();
        QKBlock *block = moved;
        do {
            block->moveRange(old_length, 0);
            block->setParagraph(this);
            // The moved blocks are brought to this paragraph's open state, since a later close or
            // open reaches all its blocks alike.
            if (was_open && !isOpen())
                block->close();
            else if (!was_open && isOpen())
                block->open(fieldFont());
            block = block->nextBlock();
        } while (block != moved);
        moved->appendTo(m_blocks);
    }
    delete following;
    removeEmptyBlocks();
    deleteLines();
    markLinesOutOfDate();
}

// Returns a new paragraph that the caller owns, with the text, styles and attributes of the range.
// Limits outside the text are clamped, and a start beyond the end gives an empty one. This
// paragraph is not changed, as the cutting is done on a full copy.
QKParagraph *QKParagraph::copyRange(int32_t start, int32_t end) const {
    int32_t length = int32_t(getLength());
    end = std::clamp(end, 0, length);
    start = std::clamp(start, 0, end);
    QKParagraph *copy = new QKParagraph(*this);
    // The tail is cut off first because a cut at the start would shift the end index. Separators
    // are kept in both cuts so that the copy matches the range unit for unit.
    if (end < length)
        delete copy->splitAt(end, false);
    if (start > 0) {
        QKParagraph *rest = copy->splitAt(start, false);
        // splitAt sets the list index of the new paragraph to 0, so the attributes are copied
        // again from the part that still has the original ones.
        rest->copyAttributes(copy);
        delete copy;
        copy = rest;
    }
    copy->m_caret = 0;
    return copy;
}

QKParagraph *QKParagraph::copySelection() const {
    int32_t start = 0, end = 0;
    getSelection(start, end);
    return copyRange(std::min(start, end), std::max(start, end));
}

// Deletes what the action covers, counted from the caret, and hands a copy of it to the caller,
// who then owns it. At the start of the paragraph it returns -1, at the end 1, with nothing
// deleted and no copy made; otherwise it returns 0.
int32_t QKParagraph::deleteByAction(int32_t action, QKParagraph *&r_removed) {
    r_removed = nullptr;
    int32_t length = int32_t(getLength());
    m_caret = std::clamp(m_caret, 0, length);
    int32_t start = m_caret, end = m_caret;
    switch (action) {
    case kQKDeleteBackChar:
        if (m_caret == 0)
            return -1;
        start = previousCluster(m_caret);
        break;
    case kQKDeleteBackCodePoint: {
        if (m_caret == 0)
            return -1;
        int32_t cluster = previousCluster(m_caret);
        QKStringRef piece = nullptr, decomposed = nullptr;
        if (QKStringCopySubstring(m_text, uint32_t(cluster), uint32_t(m_caret - cluster), piece) &&
            QKStringNormalizedToNFD(piece, decomposed)) {
            // The cluster is replaced by its decomposed form so that just its last code point is
            // deleted. With U+00E9 and the caret at 1, the text becomes "e" and U+0301, delta is
            // 1, the caret moves to 2 and the accent goes, leaving "e".
            int32_t delta = int32_t(QKStringGetLength(decomposed)) - (m_caret - cluster);
            if (delta != 0 || !QKStringValueIsEqual(piece, decomposed)) {
                uint32_t count = QKStringGetLength(decomposed);
                std::vector<char16_t> units(count);
                QKStringGetChars(decomposed, 0, count, units.data());
                if (QKStringReplaceWithChars(m_text, uint32_t(cluster), uint32_t(m_caret - cluster), units.data(),
                                             count) &&
                    delta != 0) {
                    QKBlock *block = blockAt(cluster);
                    block->moveRange(0, delta);
                    moveBlocksAfter(block, delta);
                    auto shift = [&](int32_t &x_index) {
                        if (x_index != kQKParagraphNone && x_index >= m_caret)
                            x_index += delta;
                    };
                    shift(m_start);
                    shift(m_end);
                    shift(m_anchor);
                    // The caret is updated last, because shift compares each index with its old
                    // value.
                    m_caret += delta;
                    markLinesOutOfDate();
                    setNeedsLayout();
                }
            }
        }
        QKValueRelease(piece);
        QKValueRelease(decomposed);
        start = previousIndex(m_caret);
        end = m_caret;
        break;
    }
    case kQKDeleteBackWord:
        if (m_caret == 0)
            return -1;
        start = wordBackFrom(m_caret);
        break;
    case kQKDeleteForwardChar:
        if (m_caret == length)
            return 1;
        end = nextCluster(m_caret);
        break;
    case kQKDeleteForwardWord:
        if (m_caret == length)
            return 1;
        end = wordForwardFrom(m_caret);
        break;
    case kQKDeleteToLineStart: {
        // The start of the line comes from the lines, so the layout has to be current before it is
        // asked for.
        layoutIfNeeded();
        int32_t line_start = 0, line_end = 0;
        getLineRangeAt(m_caret, line_start, line_end);
        start = std::min(line_start, m_caret);
        break;
    }
    case kQKDeleteToEnd:
        end = length;
        break;
    default:
        break;
    }
    // The copy has to be taken before the text is deleted.
    r_removed = copyRange(start, end);
    deleteRange(start, end);
    m_caret = start;
    if (!linesOutOfDate()) {
        QKLine *line = getLineAt(m_caret);
        if (line != nullptr)
            line->markDirty();
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// Stack file

namespace {

constexpr uint8_t kParagraphTag = 12;
// With this tag the attributes follow the text, ahead of the block records.
constexpr uint8_t kParagraphTagWithAttributes = 26;

// The next tag byte when it starts a block record; any other byte is pushed back for the
// caller (the end of the stream ends the paragraph too).
QKStreamStatus ReadBlockTag(QKFileHandle *stream, bool &r_block, bool &r_extended) {
    uint8_t tag = 0;
    r_block = false;
    if (QKSystemIsAtEndOfFile(stream))
        return kQKStreamOk;
    QKStreamStatus status = QKStreamReadUInt8(tag, stream);
    if (status == kQKStreamEnd)
        return kQKStreamOk;
    if (status != kQKStreamOk)
        return status;
    if (tag == kQKBlockTag || tag == kQKBlockTagExtended) {
        r_block = true;
        r_extended = tag == kQKBlockTagExtended;
        return kQKStreamOk;
    }
    return QKSystemPutBackChar(tag, stream) == kQKStreamOk ? kQKStreamOk : kQKStreamError;
}

// Appends a file's native bytes (none for an empty text), converted from Mac Roman first when
// asked and the file being read was written on a Mac.
bool AppendNative(QKStringRef text, const char *bytes, uint32_t count, bool translate) {
    if (count == 0)
        return true;
    if (!translate || !QKStreamTranslateChars)
        return QKStringAppendNativeChars(text, bytes, count);
    // The bytes are converted in a copy, since they belong to the caller and another block may
    // read the same ones in a different way.
    std::unique_ptr<char[]> copy(new (std::nothrow) char[count]);
    if (copy == nullptr)
        return false;
    std::memcpy(copy.get(), bytes, count);
    QKCharsMacRomanToNative(copy.get(), count);
    return QKStringAppendNativeChars(text, copy.get(), count);
}

} // namespace

// Makes the loaded blocks cover the text without gaps or overlaps, in the order they were read.
// For 10 units and the blocks 2 to 4, 3 to 6 and 8 to 12 the result is a filler 0 to 2, then 2 to
// 4, 4 to 6, a filler 6 to 8, and 8 to 10.
void QKParagraph::tileBlocks() {
    int32_t length = int32_t(getLength());
    QKBlock *old = m_blocks;
    m_blocks = nullptr;
    int32_t position = 0;
    auto gap = [&](int32_t end) {
        QKBlock *filler = new QKBlock(this);
        filler->setRange(position, end - position);
        filler->appendTo(m_blocks);
        position = end;
    };
    while (old != nullptr) {
        QKBlock *block = old;
        block->remove(old);
        int32_t start = block->getIndex();
        int32_t end = std::min(block->getEnd(), length);
        if (start < position)
            start = position;
        // Drops blocks that begin beyond the text or lie wholly under earlier ones. A block that
        // was empty in the file is kept where it still fits, so an empty paragraph keeps its
        // style.
        if (start > length || end < start || (end == start && block->getLength() != 0)) {
            delete block;
            continue;
        }
        if (start > position)
            gap(start);
        block->setRange(start, end - start);
        block->appendTo(m_blocks);
        position = end;
    }
    if (position < length || m_blocks == nullptr)
        gap(length);
}

// Reads a record whose tag byte the caller has already taken. From version 7000 on, the text is
// stored whole and the blocks refer to it; before that, the blocks tell how the bytes are to be
// decoded, so the text is built while they are read. After an error the paragraph may be half
// filled, and loadRing deletes it.
QKStreamStatus QKParagraph::load(QKFileHandle *stream, uint32_t version, bool has_attributes) {
    deleteLines();
    DeleteRing(m_blocks);
    markLinesOutOfDate();
    setNeedsLayout();
    QKStreamStatus status;
    if (version >= kQKTextVersion7000) {
        QKStringRef text = nullptr, copy = nullptr;
        status = QKStreamReadStringValue(text, stream, true, 2);
        if (status != kQKStreamOk)
            return status;
        bool ok = QKStringMutableCopy(text, copy);
        QKValueRelease(text);
        if (!ok)
            return kQKStreamError;
        QKValueRelease(m_text);
        m_text = copy;
        if (has_attributes && (status = loadAttributes(stream, version)) != kQKStreamOk)
            return status;
        for (;;) {
            bool is_block = false, extended = false;
            if ((status = ReadBlockTag(stream, is_block, extended)) != kQKStreamOk)
                return status;
            if (!is_block)
                break;
            QKBlock *block = new QKBlock(this);
            status = block->load(stream, version, extended);
            if (status != kQKStreamOk) {
                delete block;
                return status;
            }
            // Stored as byte offsets into the UTF-16 text.
            block->setRange(int32_t(uint32_t(block->getIndex()) / 2), int32_t(uint32_t(block->getLength()) / 2));
            block->appendTo(m_blocks);
        }
    } else {
        char *bytes = nullptr;
        uint32_t byte_count = 0;
        status = QKStreamReadCStringOfWidth(bytes, byte_count, stream, 2, true, false);
        if (status != kQKStreamOk)
            return status;
        QKStringRemove(m_text, 0, QKStringGetLength(m_text));
        if (has_attributes && (status = loadAttributes(stream, version)) != kQKStreamOk) {
            QKMemoryDeallocate(bytes);
            return status;
        }
        status = loadLegacyBlocks(stream, version, bytes, byte_count);
        QKMemoryDeallocate(bytes);
        if (status != kQKStreamOk)
            return status;
    }
    // Stored ranges may leave gaps, as save omits some blocks, while the editing code counts on
    // full cover.
    tileBlocks();
    return kQKStreamOk;
}

// Reads paragraphs until the stream ends or another kind of record begins. That record's tag is
// given back by a seek of one byte for the caller to read. On an error, the paragraphs read so far
// stay in the ring and are the caller's to delete.
QKStreamStatus QKParagraph::loadRing(QKFileHandle *stream, uint32_t version, QKField *field,
                                     QKParagraph *&r_ring) {
    r_ring = nullptr;
    while (QKStreamGetBytesLeft(stream) != 0) {
        uint8_t tag = 0;
        QKStreamStatus status = QKStreamReadUInt8(tag, stream);
        if (status != kQKStreamOk)
            return status;
        if (tag != kParagraphTag && tag != kParagraphTagWithAttributes)
            return QKSystemSeekCurrent(stream, -1) == kQKSystemStreamOk ? kQKStreamOk : kQKStreamError;
        QKParagraph *paragraph = new (std::nothrow) QKParagraph(field);
        if (paragraph == nullptr)
            return kQKStreamError;
        status = paragraph->load(stream, version, tag == kParagraphTagWithAttributes);
        if (status != kQKStreamOk) {
            delete paragraph;
            return status;
        }
        paragraph->removeEmptyBlocks();
        paragraph->appendTo(r_ring);
    }
    return kQKStreamOk;
}

// Decodes the byte range of each block and appends it, so the text follows the order of the
// blocks. An index beyond the bytes is an error, while a range that runs past their end is cut.
QKStreamStatus QKParagraph::loadLegacyBlocks(QKFileHandle *stream, uint32_t version, const char *bytes,
                                              uint32_t byte_count) {
    bool any_block = false;
    uint32_t last_end = 0;
    for (;;) {
        bool is_block = false, extended = false;
        QKStreamStatus status = ReadBlockTag(stream, is_block, extended);
        if (status != kQKStreamOk)
            return status;
        if (!is_block)
            break;
        QKBlock *block = new QKBlock(this);
        status = block->load(stream, version, extended);
        if (status != kQKStreamOk) {
            delete block;
            return status;
        }
        uint32_t index = uint32_t(block->getIndex());
        uint32_t count = uint32_t(block->getLength());
        if (index > byte_count) {
            delete block;
            return kQKStreamError;
        }
        // An empty text has no bytes at all; a block over none of them appends nothing.
        count = std::min(count, byte_count - index);
        int32_t at = int32_t(getLength());
        bool ok;
        if (block->getFlag(kQKBlockFlagUnicode)) {
            // Rounded up, so an odd last byte still makes a unit, with that byte as its value. The
            // other units are stored high byte first: 0x00 0x41 gives 0x0041.
            uint32_t units = (count + 1) / 2;
            std::vector<char16_t> chars(units);
            for (uint32_t i = 0; i < units; i++) {
                uint8_t high = uint8_t(bytes[index + 2 * i]);
                chars[i] = 2 * i + 1 < count ? char16_t((high << 8) | uint8_t(bytes[index + 2 * i + 1])) : char16_t(high);
            }
            ok = units == 0 || QKStringAppendChars(m_text, chars.data(), units);
        } else
            ok = AppendNative(m_text, bytes + index, count, true);
        if (!ok) {
            delete block;
            return kQKStreamError;
        }
        // The range from the file counts bytes, so it is replaced by the units actually appended.
        // Four Unicode bytes become a block of length 2 at the former end of the text.
        block->setRange(at, int32_t(getLength()) - at);
        block->appendTo(m_blocks);
        any_block = true;
        last_end = index + count;
    }
    // With no blocks, or a last block that ends at byte 0, the bytes are taken whole as native
    // text. Conversion from Mac Roman is then asked for only if there were no blocks at all.
    if (!any_block || last_end == 0) {
        QKStringRemove(m_text, 0, QKStringGetLength(m_text));
        if (!AppendNative(m_text, bytes, byte_count, !any_block))
            return kQKStreamError;
    }
    return kQKStreamOk;
}

// Writes the tag, the text, the attributes if there are any, and then the block records, the order
// in which load reads them. Merging equal blocks first avoids needless records, so saving may
// change the ring and put the lines out of date.
QKStreamStatus QKParagraph::save(QKFileHandle *stream, uint32_t card_id) {
    (void)card_id;
    uint32_t version = QKstackfileversion;
    mergeEqualBlocks();
    if (m_blocks == nullptr)
        ensureBlocks();
    bool native = QKStringIsNative(m_text);
    uint32_t length = getLength();
    std::vector<char> legacy;
    if (version < kQKTextVersion7000) {
        // The legacy reader takes a 2-byte length that counts the terminator: a longer text
        // would be cut or shift every later record.
        uint64_t byte_count = native ? length : uint64_t(length) * 2;
        // One byte is kept for the terminator, so the limit is 65534 native characters or 32767
        // UTF-16 units. The check comes before anything is written, so a refusal leaves no partial
        // record in the stream.
        if (byte_count + 1 > 0xffff)
            return kQKStreamError;
        legacy.resize(size_t(byte_count));
        if (native && length != 0)
            QKStringGetNativeChars(m_text, 0, length, legacy.data());
        else {
            for (uint32_t i = 0; i < length; i++) {
                char16_t unit = QKStringGetCharAtIndex(m_text, i);
                // High byte first, the order in which loadLegacyBlocks puts the units together
                // again.
                legacy[2 * i] = char(unit >> 8);
                legacy[2 * i + 1] = char(unit & 0xff);
            }
        }
    }
    // Attributes are written only from version 5500 on. For an older version the plain tag is
    // used, so that the reader does not look for them.
    bool with_attributes = version >= kQKTextVersion5500 && m_attributes != nullptr;
    QKStreamStatus status =
        QKStreamWriteUInt8(with_attributes ? kParagraphTagWithAttributes : kParagraphTag, stream);
    if (status != kQKStreamOk)
        return status;
    if (version >= kQKTextVersion7000)
        status = QKStreamWriteStringValue(m_text, stream, true, 2);
    else {
        QKCharSpan span;
        span.chars = legacy.data();
        span.length = uint32_t(legacy.size());
        status = QKStreamWriteCStringOfWidth(span, stream, 2, true);
    }
    if (status != kQKStreamOk)
        return status;
    if (with_attributes && (status = saveAttributes(stream)) != kQKStreamOk)
        return status;
    bool linked = m_segments != nullptr && !m_segments->isAlone();
    QKBlock *block = m_blocks;
    do {
        // A range that 16 bits cannot hold is left out: its text reads back unstyled. An
        // empty block of a paragraph with text is left out too: the reader drops it, so
        // writing it would make a record that saves differently once read back.
        bool empty = block->getLength() == 0 && length != 0;
        if (!empty && block->fitsRecord(version, native)) {
            status = block->save(stream, native, linked);
            if (status != kQKStreamOk)
                return status;
        }
        block = block->nextBlock();
    } while (block != m_blocks);
    return kQKStreamOk;
}
