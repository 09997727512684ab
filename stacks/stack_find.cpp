// The stack-wide card walks: sort, find and mark (see stack.h).
//
// Every walk first takes a weak handle on each card of the ring, starting at the card it
// starts from, and then visits those handles: a card that a handler deleted (or moved to
// another stack) on the way is passed over, and a stack that was closed or deleted ends the
// walk before anything else of it is touched. The real current card is put back before any
// card change with messages.

#include "stacks/stack.h"
#include "stacks/stack_find.h"

#include "foundation/unicode/unicode.h"
#include "objects/object_handle.h"
#include "runtime/globals.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/object_reference.h"
#include "stacks/card_hooks.h"
#include "text/field/field.h"
#include "text/field/text_state.h"

#include <cfloat>
#include <vector>

const QKCardSortOperations *QKcardsorter = nullptr;

namespace {

// The walk's hold on its stack and on the default stack it replaces.
class QKStackWalk {
public:
    explicit QKStackWalk(QKStack *stack)
        : m_stack(stack), m_self(stack->getHandle()), m_was_open(stack->getOpenCount() != 0) {}
    ~QKStackWalk() {
        if (m_self != nullptr)
            m_self->release();
        if (m_default != nullptr)
            m_default->release();
    }
    QKStackWalk(const QKStackWalk &) = delete;
    QKStackWalk &operator=(const QKStackWalk &) = delete;

    bool exists() const { return m_self != nullptr && m_self->exists(); }
    // The stack is gone, or was open and is closed or closing now.
    bool lost() const {
        if (!exists())
            return true;
        return m_was_open && (m_stack->getOpenCount() == 0 || m_stack->getStateBits(kQKStackStateClosing));
    }
    void becomeDefault() {
        m_default = QKdefaultstack != nullptr ? QKdefaultstack->getHandle() : nullptr;
        m_replaced = true;
        QKdefaultstack = m_stack;
    }
    // Only a default stack that still exists comes back (a deleted stack's dispatcher
    // already moved the default elsewhere).
    void restoreDefault() {
        if (!m_replaced)
            return;
        m_replaced = false;
        if (m_default == nullptr)
            return;
        if (m_default->exists())
            QKdefaultstack = static_cast<QKStack *>(m_default->getObject());
    }

private:
    QKStack *m_stack;
    QKObjectHandle *m_self;
    QKObjectHandle *m_default = nullptr;
    bool m_was_open;
    bool m_replaced = false;
};

// Weak handles on the cards of a ring, from a card once round.
class QKCardHandles {
public:
    QKCardHandles(QKCard *ring, QKCard *start) {
        if (ring == nullptr)
            return;
        QKCard *card = start != nullptr ? start : ring;
        do {
            m_handles.push_back(card->getHandle());
            card = static_cast<QKCard *>(card->next());
        } while (card != start && card != nullptr);
    }
    ~QKCardHandles() {
        for (QKObjectHandle *handle : m_handles)
            if (handle != nullptr)
                handle->release();
    }
    QKCardHandles(const QKCardHandles &) = delete;
    QKCardHandles &operator=(const QKCardHandles &) = delete;

    size_t size() const { return m_handles.size(); }
    QKObjectHandle *handle(size_t i) const { return m_handles[i]; }

private:
    std::vector<QKObjectHandle *> m_handles;
};

// A live card of the stack is in its ring when it is the ring's head or linked to other
// cards; a card taken out of the ring is alone. Asked only while no background is edited.
bool InRing(QKCard *ring, QKCard *card) {
    return card == ring || (ring != nullptr && !card->isAlone());
}

// The card of a handle while it is still one of the stack's.
QKCard *LiveCard(QKStack *stack, QKObjectHandle *handle) {
    if (handle == nullptr || !handle->exists())
        return nullptr;
    QKCard *card = static_cast<QKCard *>(handle->getObject());
    return card->getParent() == stack ? card : nullptr;
}

// The found box of a field: cleared (which forgets the found field) and drawn through the
// field itself.
void ClearFoundBox(QKControl *field) {
    if (field != nullptr && field->getType() == kQKObjectTypeField)
        static_cast<QKField *>(field)->clearFound();
}
void DrawFoundBox(QKField *field) {
    field->scrollToFound();
}

// The key of an unmarked card when only the marked ones are sorted: the largest of the
// type (8 binary: empty data; 9 numeric and 11 dateTime: the largest real; the empty text
// otherwise), so that those cards go last in an ascending numeric sort.
QKValueRef LargestKey(uint32_t type) {
    if (type == 8) {
        QKDataRef data = nullptr;
        return QKDataCreateWithBytes(nullptr, 0, data) ? data : nullptr;
    }
    if (type == 9 || type == 11) {
        QKNumberRef number = nullptr;
        return QKNumberCreateWithReal(DBL_MAX, number) ? number : nullptr;
    }
    return QKValueRetain(kQKEmptyString);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Sorting.

bool QKStack::sortCards(QKExecutionContext &ctx, uint32_t direction, uint32_t type, QKExpression *key,
                        bool marked_only) {
    if (key == nullptr || QKcardsorter == nullptr)
        return false;
    stopEditingGroup();
    QKStackWalk walk(this);
    walk.becomeDefault();
    QKCardHandles cards(m_cards, m_current_card);
    QKObjectHandle *current_handle = m_current_card != nullptr ? m_current_card->getHandle() : nullptr;
    std::vector<QKStringsSortRecord> records(cards.size(), QKStringsSortRecord{nullptr, nullptr});
    uint32_t filled = 0;
    bool lost = false;

    QKerrorsuppression++;
    for (size_t i = 0; i < cards.size() && !(lost = walk.lost()); i++) {
        // Whether a card a handler deleted on the way is still the stack's is asked when the
        // ring is rebuilt; here only that it still exists.
        QKObjectHandle *handle = cards.handle(i);
        if (handle == nullptr || !handle->exists())
            continue;
        QKCard *card = static_cast<QKCard *>(handle->getObject());
        m_current_card = card;
        if (marked_only && !card->getMark())
            records[filled++].key = LargestKey(type);
        else
            QKcardsorter->computeKey(ctx, records.data(), filled, type, nullptr, key);
        records[filled - 1].item = cards.handle(i);
    }
    QKerrorsuppression--;
    lost = lost || walk.lost();
    // A key's handler may have started editing a background: the real ring comes back first.
    if (!lost) {
        stopEditingGroup();
        lost = walk.lost();
    }

    if (!lost) {
        if (filled >= 2)
            QKcardsorter->sortItems(records.data(), filled, direction, type, ctx.getStringOptions());
        // The ring in entry order: only cards still in it, each once; a card that a handler
        // added on the way follows them in its ring order.
        QKCard *sorted = nullptr;
        for (uint32_t i = 0; i < filled; i++) {
            QKCard *card = LiveCard(this, static_cast<QKObjectHandle *>(records[i].item));
            if (card == nullptr || !InRing(m_cards, card))
                continue;
            card->remove(m_cards);
            card->appendTo(sorted);
        }
        while (m_cards != nullptr) {
            QKCard *card = m_cards;
            card->remove(m_cards);
            card->appendTo(sorted);
        }
        m_cards = sorted;
        QKCard *back = LiveCard(this, current_handle);
        m_current_card = back != nullptr && InRing(m_cards, back) ? back : m_cards;
    }
    for (uint32_t i = 0; i < filled; i++)
        QKValueRelease(records[i].key);
    if (lost && walk.exists()) {
        QKCard *back = LiveCard(this, current_handle);
        m_current_card = back != nullptr && InRing(m_cards, back) ? back : m_cards;
    }
    if (current_handle != nullptr)
        current_handle->release();
    if (lost) {
        walk.restoreDefault();
        return false;
    }
    setCard(m_cards, true, false);
    if (!walk.lost())
        invalidateTitle();
    walk.restoreDefault();
    ctx.status = kQKExecutionStatusNormal;
    return true;
}

// ---------------------------------------------------------------------------------------
// Finding.

bool QKStack::splitFindText(QKStringRef text, uint32_t mode, QKStringRef *&r_strings, uint32_t &r_count) {
    r_strings = nullptr;
    r_count = 0;
    uint32_t length = QKStringGetLength(text);
    std::vector<QKStringRef> words;
    bool ok = true;
    if (mode == 1 || mode == 3 || mode == 4) {
        uint32_t i = 0;
        while (ok && i < length) {
            while (i < length && QKUnicodeIsWhitespace(QKStringGetCharAtIndex(text, i)))
                i++;
            uint32_t start = i;
            while (i < length && !QKUnicodeIsWhitespace(QKStringGetCharAtIndex(text, i)))
                i++;
            if (i > start) {
                QKStringRef word = nullptr;
                ok = QKStringCopySubstring(text, start, i - start, word);
                if (ok)
                    words.push_back(word);
            }
        }
    }
    if (ok && words.empty())
        words.push_back(QKValueRetain(text));
    QKStringRef *strings = nullptr;
    if (ok && !QKMemoryAllocate(words.size() * sizeof(QKStringRef), strings))
        ok = false;
    if (!ok) {
        for (QKStringRef word : words)
            QKValueRelease(word);
        return false;
    }
    for (size_t i = 0; i < words.size(); i++)
        strings[i] = words[i];
    r_strings = strings;
    r_count = uint32_t(words.size());
    return true;
}

bool QKStack::findInCard(QKExecutionContext &ctx, uint32_t mode, QKStringRef const *strings, uint32_t count,
                         QKChunk *field, bool continuing) {
    QKCard *card = m_current_card;
    if (card == nullptr)
        return false;
    uint32_t card_id = card->getId();
    if (field != nullptr) {
        if (QKobjectreferences == nullptr)
            return false;
        // Resolving the field may run handlers; the field is searched only while it is
        // still there.
        QKerrorsuppression++;
        uint32_t status = ctx.status;
        QKObject *object = nullptr;
        uint32_t part = 0;
        bool found = QKobjectreferences->get_object(field, ctx, true, object, part) && object != nullptr &&
                     object->getType() == kQKObjectTypeField;
        ctx.status = status;
        QKerrorsuppression--;
        if (!found)
            return false;
        QKObjectHandle *held = object->getHandle();
        for (uint32_t i = 0; found && i < count; i++)
            found = held != nullptr && held->exists() &&
                    QKFieldFindTextHook(static_cast<QKControl *>(object), ctx, card_id, mode, strings[i], i == 0);
        if (held != nullptr)
            held->release();
        return found;
    }
    QKObjectHandle *held = count > 1 ? card->getHandle() : nullptr;
    bool found = true;
    for (uint32_t i = 0; found && i < count; i++)
        found = (i == 0 || (held != nullptr && held->exists())) &&
                card->findText(ctx, mode, strings[i], continuing, i == 0);
    if (held != nullptr)
        held->release();
    return found;
}

void QKStack::find(QKExecutionContext &ctx, uint32_t mode, QKStringRef text, QKChunk *field) {
    QKStringRef *strings = nullptr;
    uint32_t count = 0;
    if (!splitFindText(text, mode, strings, count)) {
        ctx.legacyThrow(1);
        return;
    }
    QKStackWalk walk(this);
    QKCardHandles cards(m_cards, m_current_card);
    QKObjectHandle *start = cards.size() != 0 ? cards.handle(0) : nullptr;
    bool continuing = QKtextstate.found != nullptr;
    QKObjectHandle *first_found = QKtextstate.found != nullptr ? QKtextstate.found->getHandle() : nullptr;
    QKCard *found = nullptr;
    QKObjectHandle *found_handle = nullptr;
    bool lost = false;
    for (size_t i = 0; i < cards.size() && !(lost = walk.lost()); i++) {
        QKCard *card = LiveCard(this, cards.handle(i));
        if (card == nullptr)
            continue;
        m_current_card = card;
        if (findInCard(ctx, mode, strings, count, field, continuing)) {
            found = card;
            found_handle = cards.handle(i);
            break;
        }
        ClearFoundBox(QKtextstate.found);
        if (first_found != nullptr && first_found->exists())
            ClearFoundBox(static_cast<QKControl *>(first_found->getObject()));
        continuing = false;
    }
    lost = lost || walk.lost();
    for (uint32_t i = 0; i < count; i++)
        QKValueRelease(strings[i]);
    QKMemoryDeallocate(strings);
    if (first_found != nullptr)
        first_found->release();

    if (lost) {
        if (walk.exists()) {
            QKCard *back = LiveCard(this, start);
            m_current_card = back != nullptr && InRing(m_cards, back) ? back : m_cards;
        }
        ctx.setTheResultToCString("not found");
        return;
    }
    // Found or not, the real current card comes back first (or, when a handler deleted it,
    // the first card).
    QKCard *back = LiveCard(this, start);
    m_current_card = back != nullptr && InRing(m_cards, back) ? back : m_cards;
    found = LiveCard(this, found_handle);
    if (found != nullptr && !InRing(m_cards, found))
        found = nullptr;
    if (found == nullptr) {
        dirtyAll();
        ctx.setTheResultToCString("not found");
        return;
    }
    if (found != m_current_card) {
        // The change of card must not clear what was just found.
        QKField *held = QKtextstate.found;
        QKObjectHandle *held_handle = held != nullptr ? held->getHandle() : nullptr;
        QKtextstate.found = nullptr;
        setCard(found, true, false);
        if (held_handle != nullptr) {
            QKtextstate.found = held_handle->exists() ? held : nullptr;
            held_handle->release();
        }
        if (walk.lost()) {
            ctx.setTheResultToEmpty();
            return;
        }
    }
    if (getOpenCount() != 0 && QKtextstate.found != nullptr)
        DrawFoundBox(QKtextstate.found);
    ctx.setTheResultToEmpty();
}

// ---------------------------------------------------------------------------------------
// Marking.

void QKStack::markCardsWhere(QKExecutionContext &ctx, QKExpression *condition, bool mark) {
    if (condition == nullptr) {
        if (QKCard *card = m_cards)
            do {
                card->setMark(mark);
                card = static_cast<QKCard *>(card->next());
            } while (card != m_cards);
        return;
    }
    QKStackWalk walk(this);
    QKCardHandles cards(m_cards, m_cards);
    QKObjectHandle *current_handle = m_current_card != nullptr ? m_current_card->getHandle() : nullptr;
    QKerrorsuppression++;
    bool lost = false;
    for (size_t i = 0; i < cards.size() && !(lost = walk.lost()); i++) {
        QKCard *card = LiveCard(this, cards.handle(i));
        if (card == nullptr)
            continue;
        m_current_card = card;
        uint32_t status = ctx.status;
        bool holds = false;
        if (!ctx.evalExprAsBool(condition, 298, holds)) {
            holds = false;
            ctx.status = status;
        }
        // The condition may have run a handler that deleted this card.
        if (holds && cards.handle(i)->exists())
            card->setMark(mark);
    }
    QKerrorsuppression--;
    if (walk.exists()) {
        QKCard *back = LiveCard(this, current_handle);
        m_current_card = back != nullptr && InRing(m_cards, back) ? back : m_cards;
    }
    if (current_handle != nullptr)
        current_handle->release();
}

void QKStack::markCardsFinding(QKExecutionContext &ctx, uint32_t mode, QKStringRef text, QKChunk *field, bool mark) {
    QKStringRef *strings = nullptr;
    uint32_t count = 0;
    if (!splitFindText(text, mode, strings, count)) {
        ctx.legacyThrow(1);
        return;
    }
    QKStackWalk walk(this);
    QKCardHandles cards(m_cards, m_cards);
    QKObjectHandle *current_handle = m_current_card != nullptr ? m_current_card->getHandle() : nullptr;
    ClearFoundBox(QKtextstate.found);
    for (size_t i = 0; i < cards.size() && !walk.lost(); i++) {
        QKCard *card = LiveCard(this, cards.handle(i));
        if (card == nullptr)
            continue;
        m_current_card = card;
        bool holds = findInCard(ctx, mode, strings, count, field, false);
        ClearFoundBox(QKtextstate.found);
        if (holds && cards.handle(i)->exists())
            card->setMark(mark);
    }
    if (walk.exists()) {
        QKCard *back = LiveCard(this, current_handle);
        m_current_card = back != nullptr && InRing(m_cards, back) ? back : m_cards;
    }
    if (current_handle != nullptr)
        current_handle->release();
    for (uint32_t i = 0; i < count; i++)
        QKValueRelease(strings[i]);
    QKMemoryDeallocate(strings);
}

void QKStackClearFoundText() {
    ClearFoundBox(QKtextstate.found);
}
