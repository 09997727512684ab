// The stack's object lookups: cards, backgrounds and clips by ordinal, id, number and name,
// objects of any type by id and name through the stack, its family (its main stack and that
// stack's substacks) and then the dispatcher's main stacks, stacks by name, alt id and file,
// and the counting behind "the number of". Every walk is a pass over a circular list from
// its head, so the first match in list order wins.
//
// Card walks honour the stack's filters: a card passes when it is marked or the marked filter
// is off, and when it holds the filter's background (0 none).
#include "stacks/stack.h"

#include "stacks/dispatcher.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "script/execution_context.h"
#include "objects/engine_utilities.h"
#include "stacks/group.h"
#include "stacks/object_number.h"
#include "util/number_conversion.h"
#include "util/random_sort.h"

#include <new>

// Returns the first node that matches, testing each node at most once, from the head on. Callers
// rely on this order, because many of their matchers carry a countdown or a result in their
// captures. The walk ends when it is back at the head, so a matcher must not unlink nodes. An
// empty ring gives null without calling the matcher.
template <typename T, typename F> static T *FindInRing(T *head, F matches) {
    T *node = head;
    if (node == nullptr)
        return nullptr;
    do {
        if (matches(node))
            return node;
        node = static_cast<T *>(node->next());
    } while (node != head);
    return nullptr;
}

// The text made a name for the search; null when the name cannot be made.
template <typename T, typename F> static T *WithName(QKStringRef text, F find) {
    QKNameRef name = nullptr;
    if (!QKNameCreate(text, name))
        return nullptr;
    T *found = find(name);
    // The name lives only for the length of the search, so what the search returns must not depend
    // on it.
    QKValueRelease(name);
    return found;
}

// ---------------------------------------------------------------------------------------
// Cards.

QKCard *QKStack::getCardById(uint32_t id) {
    QKObject *cached = findCachedControl(id);
    // A cached object with this id counts only if it is a card; otherwise the card is looked up
    // and cached for the next call.
    if (cached != nullptr && cached->getType() == kQKObjectTypeCard)
        return static_cast<QKCard *>(cached);
    QKCard *card = lookupCardById(id);
    if (card != nullptr)
        cacheControl(card);
    return card;
}

// Compares the id alone, without alt ids or filters, and neither reads nor fills the cache.
QKCard *QKStack::getCardByIdUncached(uint32_t id) {
    return FindInRing(walkRing(), [id](QKCard *c) { return c->getId() == id; });
}

// A stack without cards gets a first card made from the card template (a plain card
// without one).
QKCard *QKStack::ensureCard() {
    // A lookup that comes through here can therefore change an empty stack: it gains a card, which
    // also becomes the current one. Null means that no card could be made.
    if (m_cards == nullptr) {
        QKCard *card = makeTemplateCard();
        if (card == nullptr)
            return nullptr;
        m_current_card = card;
    }
    return m_cards;
}

// While a background is being edited the stack's own cards are in m_saved_cards, so lookups and
// counts walk that ring instead of m_cards.
QKCard *QKStack::walkRing() const {
    return m_edited_group != nullptr && m_saved_cards != nullptr ? m_saved_cards : m_cards;
}

static bool Passes(const QKStack *stack, const QKCard *card) {
    return card->matchesFilter(stack->backgroundFilter, stack->getStateBits(kQKStackStateMarkedFilter));
}

QKCard *QKStack::nthCardPassing(uint32_t index) {
    // The index counts from 0 and goes down only on cards that pass, since the filter is tested
    // first. With index 1 and cards A (passes), B (filtered out) and C (passes), A takes it to 0,
    // B leaves it alone and C is returned.
    return FindInRing(walkRing(), [&](QKCard *c) { return Passes(this, c) && index-- == 0; });
}

// The key is untyped and has to suit the matcher: CardHasId reads it as a pointer to a uint32_t,
// CardHasName takes it as the QKNameRef itself.
QKCard *QKStack::firstCardPassing(bool (*matches)(QKCard *card, const void *key), const void *key) {
    return FindInRing(walkRing(), [&](QKCard *c) { return matches(c, key) && Passes(this, c); });
}

static bool CardHasId(QKCard *card, const void *key) {
    uint32_t id = *static_cast<const uint32_t *>(key);
    // Id and alt id rank equally, so a card whose alt id matches wins over a later card whose id
    // matches.
    return card->getId() == id || card->getAltId() == id;
}

static bool CardHasName(QKCard *card, const void *key) {
    return card->matchesName(kQKObjectTypeCard, static_cast<QKNameRef>(const_cast<void *>(key))) != nullptr;
}

// Last, middle or any: count - 1, count / 2 (the later of two) or a random index; -1 when
// the count is 0.
static int32_t IndexOfOrdinal(uint32_t kind, uint16_t count) {
    // With 5 items last is 4 and middle 2; with 4, middle is also 2, the third item. Callers must
    // test for the negative result before they cast it to an unsigned index.
    if (count == 0)
        return -1;
    if (kind == kQKChunkPartLast)
        return count - 1;
    if (kind == kQKChunkPartMiddle)
        return count / 2;
    return QKRandomInteger(count);
}

QKCard *QKStack::findCardById(uint32_t id) {
    if (ensureCard() == nullptr)
        return nullptr;
    // The current card is tried first and without the filters, so it is found by its id even when
    // a filter would hide it. While a group is edited this shortcut is skipped and the saved ring
    // is searched.
    if (m_edited_group == nullptr && m_current_card != nullptr && CardHasId(m_current_card, &id))
        return m_current_card;
    return firstCardPassing(CardHasId, &id);
}

QKCard *QKStack::findCardByNameOrNumber(QKStringRef text) {
    if (text == nullptr || ensureCard() == nullptr)
        return nullptr;
    uint16_t number = 0;
    // Text that parses as a number is only ever a position among the passing cards: 3 asks for
    // index 2, and 0 is no card. It is not tried as a name afterwards.
    if (QKObjectNumberParse(text, number))
        return number == 0 ? nullptr : nthCardPassing(number - 1u);
    return WithName<QKCard>(text, [this](QKNameRef name) { return firstCardPassing(CardHasName, name); });
}

// Next and previous: the first card after (before) the current one that passes, in ring order.
static QKCard *Step(QKStack *stack, QKCard *from, bool forward) {
    QKCard *card = from;
    for (;;) {
        card = static_cast<QKCard *>(forward ? card->next() : card->prev());
        // Back at the start, no other card passed. The starting card is never its own neighbour,
        // so a lone card gives null, but the walk does wrap: next from the last card can be the
        // first.
        if (card == from)
            return nullptr;
        if (Passes(stack, card))
            return card;
    }
}

QKCard *QKStack::getChild(uint32_t kind, QKStringRef text, uint32_t type) {
    if (type != kQKObjectTypeCard || ensureCard() == nullptr)
        return nullptr;
    // The word "window", in any case, means the current card here. It is changed before the
    // switch, so it never reaches the search by name.
    if (kind == kQKChunkPartByExpression && text != nullptr &&
        QKStringIsEqualToCString(text, "window", kQKStringOptionCaseless))
        kind = kQKChunkPartThis;
    switch (kind) {
    case kQKChunkPartThis:
        return m_current_card != nullptr ? m_current_card : m_cards;
    case kQKChunkPartLast:
    case kQKChunkPartMiddle:
    case kQKChunkPartAny: {
        uint16_t count = 0;
        // The count applies the same filters as nthCardPassing, so an index below it always lands
        // on a card.
        countObjects(kQKObjectTypeCard, 0, nullptr, count);
        int32_t index = IndexOfOrdinal(kind, count);
        return index < 0 ? nullptr : nthCardPassing(uint32_t(index));
    }
    case kQKChunkPartNext:
    case kQKChunkPartPrevious:
        return m_current_card != nullptr ? Step(this, m_current_card, kind == kQKChunkPartNext) : nullptr;
    case kQKChunkPartById: {
        int32_t id = 0;
        return text != nullptr && QKStringToInteger(text, id) ? findCardById(uint32_t(id)) : nullptr;
    }
    case kQKChunkPartByExpression:
        return findCardByNameOrNumber(text);
    default:
        // The ordinals are taken as consecutive values: first gives index 0 and tenth index 9.
        if (kind >= kQKChunkPartFirst && kind <= kQKChunkPartTenth)
            return nthCardPassing(kind - kQKChunkPartFirst);
        return nullptr;
    }
}

// ---------------------------------------------------------------------------------------
// Backgrounds: the groups of the control ring.

QKControl *QKStack::controlRing() const {
    // The counterpart of walkRing for controls: the saved ring stands in for m_controls while a
    // group is edited.
    return m_edited_group != nullptr && m_saved_controls != nullptr ? m_saved_controls : m_controls;
}

// Each control in turn counts down the groups it holds.
QKGroup *QKStack::nthGroup(uint32_t index) {
    uint32_t countdown = index;
    QKControl *found = nullptr;
    // The group is kept in a captured variable because the walk itself returns the ring's control,
    // while the match may be a group inside that control. The countdown is shared by the whole
    // walk, so numbering runs on from one control to the next.
    FindInRing(controlRing(), [&](QKControl *c) { return (found = c->findByNumber(kQKObjectTypeGroup, countdown)) != nullptr; });
    return static_cast<QKGroup *>(found);
}

QKGroup *QKStack::findGroupIn(uint32_t id, QKNameRef name) {
    QKControl *found = nullptr;
    FindInRing(controlRing(), [&](QKControl *c) {
        // A name, when given, decides alone; the id is used only with a null name.
        found = name != nullptr ? c->findByName(kQKObjectTypeGroup, name) : c->findById(kQKObjectTypeGroup, id, true);
        return found != nullptr;
    });
    return static_cast<QKGroup *>(found);
}

QKGroup *QKStack::findBackgroundById(uint32_t id) {
    return findGroupIn(id, nullptr);
}

QKGroup *QKStack::findBackgroundByName(QKStringRef text) {
    if (text == nullptr)
        return nullptr;
    uint16_t number = 0;
    // As with cards, a number is a position counted from 1 and does not fall back to a name.
    if (QKObjectNumberParse(text, number))
        return number == 0 ? nullptr : nthGroup(number - 1u);
    return WithName<QKGroup>(text, [this](QKNameRef name) { return findGroupIn(0, name); });
}

// The current card's first background, through the card's own numbering of groups.
static QKGroup *FirstBackground(QKStack *stack) {
    QKCard *card = stack->getCurrentCard();
    return card != nullptr ? static_cast<QKGroup *>(card->getNumberedControl(1, kQKObjectTypeGroup, kQKScopeBackground))
                           : nullptr;
}

// The next (previous) group of the control ring after the current card's first background;
// the same group when it is the only one.
static QKGroup *StepGroup(QKStack *stack, bool forward) {
    QKGroup *from = FirstBackground(stack);
    if (from == nullptr)
        return nullptr;
    QKControl *c = from;
    // Steps before it tests, so the starting group is returned only after a full round without
    // another group. Either way the result is a group, which makes the cast below valid.
    do
        c = static_cast<QKControl *>(forward ? c->next() : c->prev());
    while (c != from && c->getType() != kQKObjectTypeGroup);
    return static_cast<QKGroup *>(c);
}

QKGroup *QKStack::getBackground(uint32_t kind) {
    if (controlRing() == nullptr)
        return nullptr;
    switch (kind) {
    case kQKChunkPartThis:
        // During background editing "this" is the group being edited, whatever the current card
        // holds.
        return m_edited_group != nullptr ? static_cast<QKGroup *>(m_edited_group) : FirstBackground(this);
    case kQKChunkPartLast:
    case kQKChunkPartMiddle:
    case kQKChunkPartAny: {
        uint16_t count = 0;
        if (m_current_card != nullptr)
            m_current_card->countControls(kQKObjectTypeGroup, kQKScopeNone, nullptr, count, false);
        int32_t index = IndexOfOrdinal(kind, count);
        return index < 0 ? nullptr : nthGroup(uint32_t(index));
    }
    case kQKChunkPartNext:
    case kQKChunkPartPrevious:
        return StepGroup(this, kind == kQKChunkPartNext);
    default:
        return nullptr;
    }
}

QKGroup *QKStack::getBackgroundChild(uint32_t kind, QKStringRef text, uint32_t type) {
    if (type != kQKObjectTypeGroup || controlRing() == nullptr)
        return nullptr;
    if (kind >= kQKChunkPartFirst && kind <= kQKChunkPartTenth)
        return nthGroup(kind - kQKChunkPartFirst);
    if (kind == kQKChunkPartById) {
        int32_t id = 0;
        return text != nullptr && QKStringToInteger(text, id) ? findBackgroundById(uint32_t(id)) : nullptr;
    }
    if (kind == kQKChunkPartByExpression)
        return findBackgroundByName(text);
    // Ordinals, ids and expressions are handled above; getBackground takes the relative kinds and
    // returns null for any other.
    return getBackground(kind);
}

// ---------------------------------------------------------------------------------------
// Clips.

void QKStack::removeAudioClip(QKObject *clip) {
    // The list head itself is passed, so that taking out the first clip can move it.
    clip->remove(m_audio_clips);
}

void QKStack::removeVideoClip(QKObject *clip) {
    clip->remove(m_video_clips);
}

QKObject *QKStack::findClipById(uint32_t type, uint32_t id) {
    QKObject *ring = type == kQKObjectTypeAudioClip ? m_audio_clips : m_video_clips;
    return FindInRing(ring, [id](QKObject *c) { return c->getId() == id; });
}

// A number n is the n-th clip; any other name the first clip it designates.
bool QKStack::findClipByNameOrNumber(uint32_t type, QKNameRef name, QKObject *&r_clip) {
    QKObject *ring = type == kQKObjectTypeAudioClip ? m_audio_clips : m_video_clips;
    QKStringRef text = QKNameGetString(name);
    uint16_t number = 0;
    if (QKObjectNumberParse(text, number)) {
        uint32_t countdown = number;
        // Counts down before testing, so the number is 1-based: 3 becomes 2, 1, then 0 at the
        // third clip. Zero is ruled out first because decrementing it would wrap round.
        r_clip = number == 0 ? nullptr : FindInRing(ring, [&](QKObject *) { return --countdown == 0; });
    } else
        r_clip = FindInRing(ring, [&](QKObject *c) { return QKObjectNameMatches(text, type, c->getName()); });
    return r_clip != nullptr;
}

QKObject *QKStack::getClip(uint32_t kind, QKStringRef text, uint32_t type) {
    // Any type other than audio clip is treated as video clip from here on.
    if (type != kQKObjectTypeAudioClip)
        type = kQKObjectTypeVideoClip;
    QKObject *ring = type == kQKObjectTypeAudioClip ? m_audio_clips : m_video_clips;
    // Stays -1 for kinds that no branch below handles, such as next and previous, and these then
    // give null.
    int32_t index = -1;
    if (kind >= kQKChunkPartFirst && kind <= kQKChunkPartTenth)
        index = int32_t(kind - kQKChunkPartFirst);
    else if (kind == kQKChunkPartLast || kind == kQKChunkPartMiddle || kind == kQKChunkPartAny) {
        uint16_t count = 0;
        countObjects(type, 0, nullptr, count);
        index = IndexOfOrdinal(kind, count);
    } else if (kind == kQKChunkPartById) {
        int32_t id = 0;
        return text != nullptr && QKStringToInteger(text, id) ? findClipById(type, uint32_t(id)) : nullptr;
    } else if (kind == kQKChunkPartByExpression && text != nullptr) {
        uint16_t number = 0;
        // The number 0 becomes index -1 and so finds nothing.
        if (QKObjectNumberParse(text, number))
            index = int32_t(number) - 1;
        else
            return WithName<QKObject>(text, [&](QKNameRef name) {
                QKObject *clip = nullptr;
                findClipByNameOrNumber(type, name, clip);
                return clip;
            });
    }
    if (index < 0)
        return nullptr;
    // Tests before it counts down, since the index is 0-based here, unlike the number in
    // findClipByNameOrNumber.
    return FindInRing(ring, [&](QKObject *) { return index-- == 0; });
}

// ---------------------------------------------------------------------------------------
// Counting.

template <typename T> static uint32_t CountRing(T *head, const QKObject *stop, bool (*counts)(T *)) {
    uint32_t count = 0;
    FindInRing(head, [&](T *node) {
        if (counts(node))
            count++;
        // The stop node is counted before the walk ends, so the result is its 1-based position:
        // the third of five gives 3 if all count. A null stop equals no node and the whole ring is
        // counted.
        return node == stop;
    });
    return count;
}

bool QKStack::countObjects(uint32_t type, uint32_t addressing, QKObject *stop, uint16_t &r_count) {
    uint32_t count = 0;
    switch (type) {
    case kQKObjectTypeStack:
        count = CountRing<QKStack>(m_substacks, stop, [](QKStack *) { return true; });
        break;
    case kQKObjectTypeAudioClip:
        count = CountRing<QKObject>(m_audio_clips, nullptr, [](QKObject *) { return true; });
        break;
    case kQKObjectTypeVideoClip:
        count = CountRing<QKObject>(m_video_clips, nullptr, [](QKObject *) { return true; });
        break;
    case kQKObjectTypeCard:
        // Cards do not go through CountRing: it takes a plain function pointer, and the filter
        // test needs a lambda that captures the stack.
        FindInRing(walkRing(), [&](QKCard *c) {
            if (Passes(this, c))
                count++;
            return c == stop;
        });
        break;
    case kQKObjectTypeBackground:
        count = CountRing<QKControl>(controlRing(), stop, [](QKControl *c) { return c->getType() == kQKObjectTypeGroup; });
        break;
    default:
        // Other types are counted on the current card; without one the count is 0.
        if (m_current_card != nullptr) {
            uint16_t n = 0;
            m_current_card->countControls(type, addressing, stop, n, true);
            count = n;
        }
        break;
    }
    r_count = uint16_t(count);
    return true;
}

bool QKStack::cardContainsControl(uint32_t card_id, QKControl *control) {
    QKCard *card = lookupCardById(card_id);
    // An unknown card id falls back to the current card instead of failing.
    if (card == nullptr)
        card = m_current_card;
    return card != nullptr && control != nullptr && card->findEntry(control) != nullptr;
}

// ---------------------------------------------------------------------------------------
// Objects anywhere: this stack, its family, then every main stack.

QKObject *QKStack::findControlByName(uint32_t type, QKNameRef name) {
    QKControl *found = nullptr;
    FindInRing(m_controls, [&](QKControl *c) { return (found = c->findByName(type, name)) != nullptr; });
    return found;
}

QKStack *QKStack::getMainStack() {
    QKObject *parent = getParent();
    // A stack is its own main stack when its parent is not a stack or when the dispatcher lists it
    // as a main stack. Only otherwise is the parent taken, so the result is never null.
    if (parent == nullptr || parent->getType() != kQKObjectTypeStack || (QKdispatcher != nullptr && QKdispatcher->isMainStack(this)))
        return this;
    return static_cast<QKStack *>(parent);
}

// Clips are kept in lists of their own, apart from the controls, and need a separate search; this
// holds for OwnByName too.
static QKObject *OwnById(QKStack *stack, uint32_t type, uint32_t id) {
    if (type == kQKObjectTypeAudioClip || type == kQKObjectTypeVideoClip)
        return stack->findClipById(type, id);
    return stack->getControlById(type, id, false);
}

static QKObject *OwnByName(QKStack *stack, uint32_t type, QKNameRef name) {
    if (type == kQKObjectTypeAudioClip || type == kQKObjectTypeVideoClip) {
        QKObject *clip = nullptr;
        stack->findClipByNameOrNumber(type, name, clip);
        return clip;
    }
    return stack->findControlByName(type, name);
}

// The stack, then its main stack and each of the main stack's substacks.
template <typename F> static QKObject *InFamily(QKStack *stack, F find) {
    if (QKObject *found = find(stack))
        return found;
    QKStack *main = stack->getMainStack();
    if (main != stack)
        if (QKObject *found = find(main))
            return found;
    QKObject *found = nullptr;
    // The starting stack is skipped here because it was searched first. The order decides between
    // duplicates: the stack's own object wins, then the main stack's, then the first substack's in
    // ring order.
    FindInRing(main->getSubstacks(), [&](QKStack *s) { return s != stack && (found = find(s)) != nullptr; });
    return found;
}

QKObject *QKStack::findObjectById(uint32_t type, uint32_t id) {
    // Id 0 designates no object, which also lets findObjectByName go on to the name when its text
    // is "0".
    if (id == 0)
        return nullptr;
    QKObject *found = InFamily(this, [&](QKStack *s) { return OwnById(s, type, id); });
    if (found == nullptr && QKdispatcher != nullptr)
        found = QKdispatcher->findObjectInStacks(type, id);
    return found;
}

QKObject *QKStack::findObjectByName(uint32_t type, QKNameRef name) {
    if (name == nullptr)
        return nullptr;
    int32_t number = 0;
    // A name that reads as an integer is tried as an id first: "1005" finds the object with id
    // 1005 before one named "1005". If no object has that id, the search by name still follows.
    if (QKStringToInteger(QKNameGetString(name), number))
        if (QKObject *found = findObjectById(type, uint32_t(number)))
            return found;
    QKObject *found = InFamily(this, [&](QKStack *s) { return OwnByName(s, type, name); });
    if (found == nullptr && QKdispatcher != nullptr)
        found = QKdispatcher->findControlByName(type, name);
    return found;
}

// ---------------------------------------------------------------------------------------
// Stacks.

QKStack *QKStack::findStackByAltIdAll(uint16_t key) {
    // Without this test 0 would match the first stack whose alt id is 0.
    if (key == 0)
        return nullptr;
    QKStack *main = getMainStack();
    if (getAltId() == key)
        return this;
    // The substacks come before the main stack here, the reverse of InFamily, so with a shared alt
    // id the substack is returned. The dispatcher is asked only when the whole family has no
    // match.
    QKStack *found = FindInRing(main->getSubstacks(), [key](QKStack *s) { return s->getAltId() == key; });
    if (found == nullptr && main->getAltId() == key)
        found = main;
    return found != nullptr || QKdispatcher == nullptr ? found : QKdispatcher->findStackByAltId(key);
}

QKStack *QKStack::findStackByNameString(QKValueRef value) {
    QKNameRef name = nullptr;
    QKExecutionContext ctx;
    if (!ctx.convertToName(value, name))
        return nullptr;
    QKStack *found = findStackByNameOrFile(name);
    // The converted name is owned here and is released whether or not a stack was found.
    QKValueRelease(name);
    return found;
}

QKStack *QKStack::findStackInStackFiles(QKNameRef name) {
    QKStringRef path = nullptr;
    if (!findStackFile(name, path) || QKStringIsEmpty(path) || QKdispatcher == nullptr) {
        // A path may have been handed back even though the lookup cannot go on, for instance an
        // empty one, so it is released on this way out too.
        if (path != nullptr)
            QKValueRelease(path);
        return nullptr;
    }
    QKWatchCursorShow(this, true);
    QKStack *opened = nullptr;
    uint32_t status = QKdispatcher->openStackFile(path, opened);
    // The cursor is hidden before the status is looked at, so a failed open also undoes the show
    // above.
    QKWatchCursorHide(this, true);
    QKValueRelease(path);
    if (status != 0 || opened == nullptr)
        return nullptr;
    // The wanted stack may be a different one from the stack the file opened as, so it is searched
    // for by name from there; failing that, the opened stack itself is the answer.
    QKStack *found = opened->findStackByName(name);
    return found != nullptr ? found : opened;
}

// Window coordinates of this stack to the other's, through the screen.
void QKStack::convertPointToStack(QKStack *other, QKPoint &x_point) {
    // Adds this view's origin and subtracts the other's, in 32 bits, narrowing only the result.
    // With x 10, this view at 300 and the other at 120, the point becomes 190.
    int32_t x = int32_t(x_point.x) + m_view.view_rect.x - other->m_view.view_rect.x;
    int32_t y = int32_t(x_point.y) + m_view.view_rect.y - other->m_view.view_rect.y;
    x_point = QKPoint{int16_t(x), int16_t(y)};
}

void QKStack::raise() {
    // Does nothing for a stack without a window or when there is no display.
    if (m_window != nullptr && QKdisplay != nullptr)
        QKdisplay->raiseWindow(m_window);
}
