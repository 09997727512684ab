// Object resolution over the stack, card and group lookups, stack data, and the text of
// container objects. Every resolution operation answers {object, part}: the part is the id
// of the card a card, control or group was found through (0 for stacks and backgrounds,
// and for controls found anywhere in the stack). A miss adds the operation's error.

#include "controls/player.h"
#include "exec/interface_objects.h"

#include "objects/audio_clip.h"
#include "objects/engine_utilities.h"

#include "exec/engine_execution.h"
#include "exec/graphics.h"
#include "images/image.h"
#include "objects/object_list.h"
#include "objects/selection_list.h"
#include "platform/services/file_streams.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "script/property_ids.h"
#include "script/execution_context.h"
#include "stacks/card.h"
#include "stacks/card_hooks.h"
#include "stacks/dispatcher.h"
#include "stacks/group.h"
#include "stacks/stack.h"
#include "text/field/field.h"
#include "text/field/text_state.h"
#include "text/model/paragraph.h"

#include <algorithm>
#include <cstring>

// The common exit of the lookups. A miss clears the answer and throws the caller's error; a hit
// leaves the context untouched. The part given with a null object is dropped, so callers may pass
// a card's id before they know whether anything was found.
static void Found(QKObject *object, uint32_t part, QKExecutionContext &ctx, uint16_t error, QKObjectPart &r_found) {
    if (object == nullptr) {
        // The answer is cleared before the throw because callers read it after the call: the
        // focused-object lookup tests r_found.object to learn whether the card was there.
        r_found = {nullptr, 0};
        ctx.legacyThrow(error);
        return;
    }
    r_found = {object, part};
}

// With no current object the search starts at the default stack. That may be null as well, so the
// callers test the result before they use it.
static QKStack *StackOf(QKObjectPart current) {
    return current.object != nullptr ? current.object->getStack() : QKdefaultstack;
}

// Null for anything that is not a card, a stack or group included. The card lookups below turn
// that null into a miss and do not go on to the stack's current card.
static QKCard *CardOf(QKObjectPart current) {
    return current.object != nullptr && current.object->getType() == kQKObjectTypeCard
               ? static_cast<QKCard *>(current.object)
               : nullptr;
}

static QKGroup *GroupOf(QKObjectPart current) {
    return current.object != nullptr && current.object->getType() == kQKObjectTypeGroup
               ? static_cast<QKGroup *>(current.object)
               : nullptr;
}

// ---------------------------------------------------------------------------------------
// Stacks.

// A stack's own id, which its long id names, or its alternative id.
static bool StackHasId(QKStack *stack, uint32_t id) {
    // The range test keeps the alternative-id comparison to ids that fit 16 bits; a larger id can
    // match by the stack's own id alone.
    return stack->getId() == id || (id <= UINT16_MAX && stack->getAltId() == id);
}

// The stack or one of its substacks with the id.
static QKStack *InStackAndSubstacks(QKStack *stack, uint32_t id) {
    // The stack itself is tested before its substacks, so it wins when one of them answers to the
    // same number.
    if (StackHasId(stack, id))
        return stack;
    // The substacks form a ring: next() of the last one leads back to the head. The loop therefore
    // tests the head first and compares afterwards; a plain while loop on the same condition would
    // end before its first step.
    QKStack *head = stack->getSubstacks(), *sub = head;
    if (sub == nullptr)
        return nullptr;
    do {
        if (StackHasId(sub, id))
            return sub;
        sub = static_cast<QKStack *>(sub->next());
    } while (sub != head);
    return nullptr;
}

// Carries the id into the dispatcher's walk over the stacks and the hit out of it, since the
// callback has one untyped argument for both.
struct StackIdSearch {
    uint32_t id;
    QKStack *found;
};

// Called for a stack of the dispatcher's walk; it answers true while nothing is found and false at
// the hit. found is overwritten on each call, so the hit is kept only when the walk ends at that
// false.
static bool FindStackWithId(QKStack *stack, void *argument) {
    StackIdSearch *search = static_cast<StackIdSearch *>(argument);
    search->found = InStackAndSubstacks(stack, search->id);
    return search->found == nullptr;
}

// By alternative id through the stack's family and every main stack; else by the id that
// long ids name, in the family and then in every main stack's. Alternative ids are 16-bit:
// a larger id must not match its low bits.
void QKInterfaceEvalStackOfStackById(QKExecutionContext &ctx, QKObjectPart current, uint32_t id, QKObjectPart &r_found) {
    QKStack *stack = StackOf(current);
    // The range is tested before the cast: 65541 cut to 16 bits would be 5 and would find the
    // stack whose alternative id is 5. Id 0 skips all three searches and ends as a miss.
    QKStack *found = stack != nullptr && id != 0 && id <= UINT16_MAX ? stack->findStackByAltIdAll(uint16_t(id)) : nullptr;
    // This search starts at the main stack, not at the current one, so that when the current stack
    // is a substack its siblings and its main stack are reached too.
    if (found == nullptr && stack != nullptr && id != 0)
        found = InStackAndSubstacks(stack->getMainStack(), id);
    // The widest search comes last, so a stack of the current family is preferred to a stranger
    // with the same id. It needs no current stack and so also serves when there is no default
    // stack.
    if (found == nullptr && QKdispatcher != nullptr && id != 0) {
        StackIdSearch search = {id, nullptr};
        QKdispatcher->forEachStack(FindStackWithId, &search);
        found = search.found;
    }
    Found(found, 0, ctx, kQKExecErrorObjectNoStackData, r_found);
}

// With a stack at hand its own lookup is used, which takes a file as well as a name. With neither
// a current object nor a default stack the dispatcher is asked by name alone.
void QKInterfaceEvalStackOfStackByName(QKExecutionContext &ctx, QKObjectPart current, QKNameRef name,
                                       QKObjectPart &r_found) {
    QKStack *stack = StackOf(current);
    QKStack *found = nullptr;
    if (stack != nullptr)
        found = stack->findStackByNameOrFile(name);
    else if (QKdispatcher != nullptr && name != nullptr)
        found = QKdispatcher->findStackByName(QKNameGetString(name));
    Found(found, 0, ctx, kQKExecErrorObjectNoStackData, r_found);
}

// Narrower than the stack lookup by id: it starts at the given stack instead of its main stack and
// never asks the dispatcher. The second step also tests the stack itself, so a stack's own id
// answers that stack.
void QKInterfaceEvalSubstackOfStackById(QKExecutionContext &ctx, QKObjectPart current, uint32_t id,
                                        QKObjectPart &r_found) {
    QKStack *stack = StackOf(current);
    QKStack *found = stack != nullptr && id != 0 && id <= UINT16_MAX ? stack->findStackByAltId(uint16_t(id)) : nullptr;
    if (found == nullptr && stack != nullptr && id != 0)
        found = InStackAndSubstacks(stack, id);
    Found(found, 0, ctx, kQKExecErrorObjectNoStackData, r_found);
}

// Uses the lookup by name alone, with no file and no fall back to the dispatcher. A null name is a
// miss like an unknown one.
void QKInterfaceEvalSubstackOfStackByName(QKExecutionContext &ctx, QKObjectPart current, QKNameRef name,
                                          QKObjectPart &r_found) {
    QKStack *stack = StackOf(current);
    Found(stack != nullptr && name != nullptr ? stack->findStackByName(name) : nullptr, 0, ctx,
          kQKExecErrorObjectNoStackData, r_found);
}

void QKInterfaceEvalDefaultStackAsObject(QKExecutionContext &ctx, QKObjectPart &r_found) {
    Found(QKdefaultstack, 0, ctx, kQKExecErrorObjectNoStackData, r_found);
}

void QKInterfaceEvalHomeStackAsObject(QKExecutionContext &ctx, QKObjectPart &r_found) {
    Found(QKhomestack, 0, ctx, kQKExecErrorObjectNone, r_found);
}

// The help stack has no global of its own here: it is looked up by the name "help", starting at
// the default stack. Without a default stack no name is made and the answer is a miss.
void QKInterfaceEvalHelpStackAsObject(QKExecutionContext &ctx, QKObjectPart &r_found) {
    QKStack *found = nullptr;
    QKNameRef help = nullptr;
    if (QKdefaultstack != nullptr && QKNameCreateWithNativeChars("help", 4, help))
        found = QKdefaultstack->findStackByNameOrFile(help);
    // The name is made anew on each call and belongs to this function, so it is released whether
    // or not the lookup found a stack.
    QKValueRelease(help);
    Found(found, 0, ctx, kQKExecErrorObjectNone, r_found);
}

// The text that marks a script held as text. Its 11 characters may stand anywhere in the value;
// the array is 12 long with its terminator, which is why the searches below use sizeof less one.
static const char kTextHeaderMark[] = "# Quenlark ";

// Tells stack data from other bytes by its content: the four letters at the very start, or the
// header mark at any place. The same two tests are made on strings further down, so a change to
// one belongs in both.
static bool BytesAreStackData(const uint8_t *bytes, uint32_t count) {
    // Eight bytes or fewer are never stack data. This also makes certain that the four bytes
    // compared next exist.
    if (count <= 8)
        return false;
    if (memcmp(bytes, "SFLN", 4) == 0)
        return true;
    const uint8_t *end = bytes + count;
    const char *mark_end = kTextHeaderMark + sizeof kTextHeaderMark - 1;
    // std::search answers the end of the range when the mark is not there, and so also for data
    // shorter than the mark, such as 9 or 10 bytes. No length test of its own is needed.
    return std::search(bytes, end, kTextHeaderMark, mark_end) != end;
}

// Dispatches on the type of the value: data is tested as bytes, strings and names as text, the
// rest is refused. Null is accepted and is not stack data.
bool QKInterfaceValueIsStackData(QKExecutionContext &ctx, QKValueRef value) {
    if (value == nullptr)
        return false;
    uint32_t type = QKValueGetTypeCode(value);
    if (type == kQKValueTypeCodeData) {
        QKDataRef data = static_cast<QKDataRef>(value);
        return BytesAreStackData(QKDataGetBytePtr(data), QKDataGetByteCount(data));
    }
    // Numbers, booleans and arrays never hold stack data; a name is tested as its text.
    QKStringRef text = type == kQKValueTypeCodeString ? static_cast<QKStringRef>(value)
                       : type == kQKValueTypeCodeName ? QKNameGetString(static_cast<QKNameRef>(value))
                                                      : nullptr;
    // text is null for the types that are never tested, and the limit of eight is the same as for
    // bytes.
    if (text == nullptr || QKStringGetLength(text) <= 8)
        return false;
    if (QKStringBeginsWithCString(text, "SFLN", kQKStringOptionExact))
        return true;
    // The mark searched unit by unit: no string is made for a test that stack names of
    // every length go through.
    const uint32_t length = QKStringGetLength(text), mark_length = sizeof kTextHeaderMark - 1;
    // The bound is written as a sum because length - mark_length would wrap for a short text. With
    // a length of 9, 0 + 11 <= 9 fails and the loop does not run; with a length of 11 the single
    // start tried is 0.
    for (uint32_t i = 0; i + mark_length <= length; i++) {
        uint32_t k = 0;
        while (k < mark_length && QKStringGetCharAtIndex(text, i + k) == char16_t(kTextHeaderMark[k]))
            k++;
        // k reaches mark_length when all the units matched; at the first difference the inner loop
        // stops short and the search moves on by one unit.
        if (k == mark_length)
            return true;
    }
    return false;
}

// Gives two answers that must be read together. r_is_data false means the value is something else,
// such as a name; r_is_data true with a null stack means it looked like stack data but could not
// be loaded, or there is no dispatcher to load it.
void QKInterfaceStackFromData(QKExecutionContext &ctx, QKValueRef value, QKStack *&r_stack, bool &r_is_data) {
    r_stack = nullptr;
    r_is_data = QKInterfaceValueIsStackData(ctx, value);
    if (!r_is_data || QKdispatcher == nullptr)
        return;
    // The reader takes native bytes: a string is converted, data is read as it is.
    QKDataRef data = nullptr;
    if (!ctx.convertToData(value, data))
        return;
    // The memory file is opened on the bytes that data holds, so data has to live until the file
    // is closed; that is the reason for the order of the two clean-up steps below.
    QKFileHandle *stream = QKSystemOpenMemoryFile(QKDataGetBytePtr(data), QKDataGetByteCount(data));
    QKStack *stack = nullptr;
    // loadFile answers 0 for success. The stack goes to the caller on that result alone; with any
    // other, r_stack keeps the null it got at the top.
    if (stream != nullptr && QKdispatcher->loadFile(kQKEmptyString, kQKEmptyString, stream, stack) == 0)
        r_stack = stack;
    if (stream != nullptr)
        QKSystemCloseFile(stream);
    QKValueRelease(data);
}

// A value that is no stack data and data that fails to load end in the same error, because is_data
// is not looked at here.
void QKInterfaceEvalBinaryStackAsObject(QKExecutionContext &ctx, QKValueRef value, QKObjectPart &r_found) {
    QKStack *stack = nullptr;
    bool is_data = false;
    QKInterfaceStackFromData(ctx, value, stack, is_data);
    Found(stack, 0, ctx, kQKExecErrorObjectNoStackData, r_found);
}

// A stack passes through with its part unchanged; another object is replaced by its stack with
// part 0. Null gives null and no error is thrown, so the caller has to test the answer.
void QKInterfaceStackRefFromObject(QKExecutionContext &, QKObjectPart object, QKObjectPart &r_stack) {
    if (object.object == nullptr) {
        r_stack = {nullptr, 0};
        return;
    }
    if (object.object->getType() == kQKObjectTypeStack) {
        r_stack = object;
        return;
    }
    r_stack = {object.object->getStack(), 0};
}

// Prepares a search for cards of a background. For a group the filter is set on its stack and
// stays on after the return; CardOfBackground, the step that follows, takes it off again. A card
// becomes its stack with no filter set, and objects of other types pass through as they are.
void QKInterfaceStackRefWithBackgroundFilter(QKExecutionContext &, QKObjectPart object, QKObjectPart &r_found) {
    r_found = object;
    if (object.object == nullptr)
        return;
    uint32_t type = object.object->getType();
    if (type == kQKObjectTypeGroup) {
        QKStack *stack = object.object->getStack();
        if (stack != nullptr)
            stack->setBackgroundFilter(object.object);
        r_found = {stack, 0};
    } else if (type == kQKObjectTypeCard) {
        r_found = {object.object->getStack(), 0};
    }
}

// True means that the text was resolved and that an object came out of it; a resolver that
// succeeds with no object still counts as false. No error is added here, and r_found is cleared
// first so that a null text leaves nothing behind.
bool QKInterfaceObjectFromString(QKExecutionContext &ctx, QKStringRef text, QKObjectPart &r_found) {
    r_found = {nullptr, 0};
    return text != nullptr && QKInterfaceResolveObjectReference(ctx, text, r_found) && r_found.object != nullptr;
}

// ---------------------------------------------------------------------------------------
// Clips.

static void ClipByOrdinal(QKExecutionContext &ctx, QKObjectPart current, uint32_t type, uint32_t ordinal,
                          QKObjectPart &r_found) {
    QKStack *stack = StackOf(current);
    Found(stack != nullptr ? stack->getClip(ordinal, nullptr, type) : nullptr, 0, ctx,
          kQKExecErrorObjectControlOfCard, r_found);
}

// The stack's own clip, else one of that id anywhere the stack's lookups reach.
static void ClipById(QKExecutionContext &ctx, QKObjectPart current, uint32_t type, uint32_t id, QKObjectPart &r_found) {
    // The stack's own clips are asked first, so that with the same id in two places the nearer
    // clip is the one found.
    QKStack *stack = StackOf(current);
    QKObject *clip = stack != nullptr ? stack->findClipById(type, id) : nullptr;
    if (clip == nullptr && stack != nullptr)
        clip = stack->findObjectById(type, id);
    Found(clip, 0, ctx, kQKExecErrorObjectControlOfCard, r_found);
}

// A name that no clip of the stack has may be the playing clip's (a sound file plays in a
// clip of no stack), or for a video clip an open video-clip player's.
static void ClipByName(QKExecutionContext &ctx, QKObjectPart current, uint32_t type, QKNameRef name,
                       QKObjectPart &r_found) {
    QKStack *stack = StackOf(current);
    QKObject *clip = nullptr;
    if (stack != nullptr && name != nullptr)
        stack->findClipByNameOrNumber(type, name, clip);
    // Both fallbacks run only when the stack gave nothing, so a clip of the stack hides a playing
    // clip or a player of the same name.
    if (clip == nullptr && name != nullptr && type == kQKObjectTypeAudioClip && QKplayingaudioclip != nullptr &&
        QKplayingaudioclip->hasName(name))
        clip = QKplayingaudioclip;
    if (clip == nullptr && name != nullptr && type == kQKObjectTypeVideoClip)
        for (QKPlayer *p = QKPlayerGetOpenPlayers(); p != nullptr && clip == nullptr; p = p->getNextOpen())
            if (p->isTemporary() && p->hasName(name))
                clip = p;
    Found(clip, 0, ctx, kQKExecErrorObjectControlOfCard, r_found);
}

void QKInterfaceEvalAudioClipOfStackByOrdinal(QKExecutionContext &ctx, QKObjectPart current, uint32_t ordinal,
                                              QKObjectPart &r_found) {
    ClipByOrdinal(ctx, current, kQKObjectTypeAudioClip, ordinal, r_found);
}

void QKInterfaceEvalAudioClipOfStackById(QKExecutionContext &ctx, QKObjectPart current, uint32_t id,
                                         QKObjectPart &r_found) {
    ClipById(ctx, current, kQKObjectTypeAudioClip, id, r_found);
}

void QKInterfaceEvalAudioClipOfStackByName(QKExecutionContext &ctx, QKObjectPart current, QKNameRef name,
                                           QKObjectPart &r_found) {
    ClipByName(ctx, current, kQKObjectTypeAudioClip, name, r_found);
}

void QKInterfaceEvalVideoClipOfStackByOrdinal(QKExecutionContext &ctx, QKObjectPart current, uint32_t ordinal,
                                              QKObjectPart &r_found) {
    ClipByOrdinal(ctx, current, kQKObjectTypeVideoClip, ordinal, r_found);
}

void QKInterfaceEvalVideoClipOfStackById(QKExecutionContext &ctx, QKObjectPart current, uint32_t id,
                                         QKObjectPart &r_found) {
    ClipById(ctx, current, kQKObjectTypeVideoClip, id, r_found);
}

void QKInterfaceEvalVideoClipOfStackByName(QKExecutionContext &ctx, QKObjectPart current, QKNameRef name,
                                           QKObjectPart &r_found) {
    ClipByName(ctx, current, kQKObjectTypeVideoClip, name, r_found);
}

// ---------------------------------------------------------------------------------------
// Backgrounds.

static QKGroup *BackgroundByOrdinal(QKStack *stack, uint32_t ordinal) {
    // This and the two lookups after it accept a null stack and answer null, so the callers can
    // pass on StackOf's result untested.
    return stack != nullptr ? stack->getBackgroundChild(ordinal, nullptr, kQKObjectTypeGroup) : nullptr;
}

static QKGroup *BackgroundById(QKStack *stack, uint32_t id) {
    return stack != nullptr ? stack->findBackgroundById(id) : nullptr;
}

static QKGroup *BackgroundByName(QKStack *stack, QKNameRef name) {
    return stack != nullptr && name != nullptr ? stack->findBackgroundByName(QKNameGetString(name)) : nullptr;
}

void QKInterfaceEvalBackgroundOfStackByOrdinal(QKExecutionContext &ctx, QKObjectPart current, uint32_t ordinal,
                                               QKObjectPart &r_found) {
    // The background lookups answer part 0, because a background is reached through the stack and
    // not through one card.
    Found(BackgroundByOrdinal(StackOf(current), ordinal), 0, ctx, kQKExecErrorObjectGroupOfCard, r_found);
}

void QKInterfaceEvalBackgroundOfStackById(QKExecutionContext &ctx, QKObjectPart current, uint32_t id,
                                          QKObjectPart &r_found) {
    Found(BackgroundById(StackOf(current), id), 0, ctx, kQKExecErrorObjectGroupOfCard, r_found);
}

void QKInterfaceEvalBackgroundOfStackByName(QKExecutionContext &ctx, QKObjectPart current, QKNameRef name,
                                            QKObjectPart &r_found) {
    Found(BackgroundByName(StackOf(current), name), 0, ctx, kQKExecErrorObjectGroupOfCard, r_found);
}

// The stack with the background as its filter; optional: none when there is no background.
static void WithBackground(QKStack *stack, QKGroup *background, bool optional, QKObjectPart &r_found) {
    // Sets state on the stack that outlives this call. The card lookup that follows relies on the
    // filter being on and clears it when its search is done.
    if (stack != nullptr && background != nullptr)
        stack->setBackgroundFilter(background);
    // No error is thrown in either case; the next step decides. When stack S lacks the background,
    // the plain form answers {S, 0} and the card search goes on in S, while the optional form
    // answers {null, 0}, which CardOfBackground turns into a missing card.
    r_found = {optional && background == nullptr ? nullptr : stack, 0};
}

void QKInterfaceEvalStackWithBackgroundByOrdinal(QKExecutionContext &, QKObjectPart current, uint32_t ordinal,
                                                 QKObjectPart &r_found) {
    QKStack *stack = StackOf(current);
    WithBackground(stack, BackgroundByOrdinal(stack, ordinal), false, r_found);
}

void QKInterfaceEvalStackWithBackgroundById(QKExecutionContext &, QKObjectPart current, uint32_t id,
                                            QKObjectPart &r_found) {
    QKStack *stack = StackOf(current);
    WithBackground(stack, BackgroundById(stack, id), false, r_found);
}

void QKInterfaceEvalStackWithBackgroundByName(QKExecutionContext &, QKObjectPart current, QKNameRef name,
                                              QKObjectPart &r_found) {
    QKStack *stack = StackOf(current);
    WithBackground(stack, BackgroundByName(stack, name), false, r_found);
}

// The optional forms differ from the three above in the flag alone: a missing background gives no
// stack at all.
void QKInterfaceEvalOptionalStackWithBackgroundByOrdinal(QKExecutionContext &, QKObjectPart current,
                                                         uint32_t ordinal, QKObjectPart &r_found) {
    QKStack *stack = StackOf(current);
    WithBackground(stack, BackgroundByOrdinal(stack, ordinal), true, r_found);
}

void QKInterfaceEvalOptionalStackWithBackgroundById(QKExecutionContext &, QKObjectPart current, uint32_t id,
                                                    QKObjectPart &r_found) {
    QKStack *stack = StackOf(current);
    WithBackground(stack, BackgroundById(stack, id), true, r_found);
}

void QKInterfaceEvalOptionalStackWithBackgroundByName(QKExecutionContext &, QKObjectPart current,
                                                      QKNameRef name, QKObjectPart &r_found) {
    QKStack *stack = StackOf(current);
    WithBackground(stack, BackgroundByName(stack, name), true, r_found);
}

// ---------------------------------------------------------------------------------------
// Cards: the stack's lookups with the marked filter on for the one search when asked; it
// is put back as it was, found or not.

enum CardChoice { kCardByOrdinal, kCardById, kCardByName };

// FindCard answers this ordinal from QKrecentcards and never hands it to the stack's getChild.
static const uint32_t kOrdinalRecent = 9;

// The one search behind the six card operations. The two special cases return before the marked
// filter is touched; past that point there is a single way out, which puts the filter back. number
// is an ordinal or an id depending on choice, and name counts for kCardByName alone.
static QKCard *FindCard(QKStack *stack, bool marked, CardChoice choice, uint32_t number, QKNameRef name) {
    if (stack == nullptr)
        return nullptr;
    // Beyond having to exist, the stack plays no part here, nor does the marked flag: the card
    // comes from the list of recent cards and can belong to another stack. No list is a miss.
    if (choice == kCardByOrdinal && number == kOrdinalRecent)
        return QKrecentcards != nullptr ? QKrecentcards->getNth(-1) : nullptr;
    // The exact name "window" means the stack's current card. It is taken before the lookup by
    // name, so a card that bears this name is not reached by it, and marked is ignored.
    if (choice == kCardByName && name != nullptr &&
        QKStringIsEqualToCString(QKNameGetString(name), "window", kQKStringOptionExact))
        return stack->getChild(kQKChunkPartThis, nullptr, kQKObjectTypeCard);
    // The old state is kept because the filter may already be on. marked being false does not
    // switch it off: a stack that is filtered on entry is searched filtered and left so.
    bool was_marked = stack->getStateBits(kQKStackStateMarkedFilter);
    if (marked)
        stack->setMarkedFilter();
    // A null name falls through to null here instead of returning early, so that the filter is
    // still put back below.
    QKCard *card = choice == kCardByOrdinal ? stack->getChild(number, nullptr, kQKObjectTypeCard)
                   : choice == kCardById    ? stack->findCardById(number)
                   : name != nullptr        ? stack->findCardByNameOrNumber(QKNameGetString(name))
                                            : nullptr;
    // Writes the saved value and not plain false, which would switch off a filter that was on
    // before the call. A return added between the save and this line would leave the stack
    // filtered for later lookups.
    stack->setState(was_marked, kQKStackStateMarkedFilter);
    return card;
}

// A card's part is its own id. The id is read before Found gets to test for null, hence the test
// in the argument.
static void CardAnswer(QKExecutionContext &ctx, QKCard *card, QKObjectPart &r_found) {
    Found(card, card != nullptr ? card->getId() : 0, ctx, kQKExecErrorObjectNoCard, r_found);
}

static void CardOfStack(QKExecutionContext &ctx, QKObjectPart current, bool marked, CardChoice choice, uint32_t number,
                        QKNameRef name, QKObjectPart &r_found) {
    CardAnswer(ctx, FindCard(StackOf(current), marked, choice, number, name), r_found);
}

// The stack comes filtered from the step before; a null stack (no such background) misses.
static void CardOfBackground(QKExecutionContext &ctx, QKObjectPart current, bool marked, CardChoice choice,
                             uint32_t number, QKNameRef name, QKObjectPart &r_found) {
    // StackOf is not used here on purpose of meaning: a null object says that the background does
    // not exist, and falling back to the default stack would answer a card from the wrong place.
    QKStack *stack = current.object != nullptr ? current.object->getStack() : nullptr;
    QKCard *card = FindCard(stack, marked, choice, number, name);
    // The filter has served its one search and is cleared for a hit and a miss alike; otherwise
    // later card lookups in this stack would still be limited to the background's cards.
    if (stack != nullptr)
        stack->clearBackgroundFilter();
    CardAnswer(ctx, card, r_found);
}

void QKInterfaceEvalCardOfStackByOrdinal(QKExecutionContext &ctx, QKObjectPart current, bool marked,
                                         uint32_t ordinal, QKObjectPart &r_found) {
    CardOfStack(ctx, current, marked, kCardByOrdinal, ordinal, nullptr, r_found);
}

void QKInterfaceEvalCardOfStackById(QKExecutionContext &ctx, QKObjectPart current, bool marked, uint32_t id,
                                    QKObjectPart &r_found) {
    CardOfStack(ctx, current, marked, kCardById, id, nullptr, r_found);
}

void QKInterfaceEvalCardOfStackByName(QKExecutionContext &ctx, QKObjectPart current, bool marked, QKNameRef name,
                                      QKObjectPart &r_found) {
    CardOfStack(ctx, current, marked, kCardByName, 0, name, r_found);
}

void QKInterfaceEvalCardOfBackgroundByOrdinal(QKExecutionContext &ctx, QKObjectPart current, bool marked,
                                              uint32_t ordinal, QKObjectPart &r_found) {
    CardOfBackground(ctx, current, marked, kCardByOrdinal, ordinal, nullptr, r_found);
}

void QKInterfaceEvalCardOfBackgroundById(QKExecutionContext &ctx, QKObjectPart current, bool marked, uint32_t id,
                                         QKObjectPart &r_found) {
    CardOfBackground(ctx, current, marked, kCardById, id, nullptr, r_found);
}

void QKInterfaceEvalCardOfBackgroundByName(QKExecutionContext &ctx, QKObjectPart current, bool marked,
                                           QKNameRef name, QKObjectPart &r_found) {
    CardOfBackground(ctx, current, marked, kCardByName, 0, name, r_found);
}

void QKInterfaceEvalThisCardOfStack(QKExecutionContext &ctx, QKObjectPart current, QKObjectPart &r_found) {
    // A card or group already at hand is the answer, with its part kept. For other objects, a
    // button for instance, the current card of their stack is taken.
    if (CardOf(current) != nullptr || GroupOf(current) != nullptr) {
        r_found = current;
        return;
    }
    QKStack *stack = StackOf(current);
    CardAnswer(ctx, stack != nullptr ? stack->getChild(kQKChunkPartThis, nullptr, kQKObjectTypeCard) : nullptr,
               r_found);
}

// ---------------------------------------------------------------------------------------
// Groups and controls. A card's controls answer with the card's id as their part.

static void OnCard(QKExecutionContext &ctx, QKCard *card, QKObject *control, uint16_t error, QKObjectPart &r_found) {
    // The part records the card through which a control was found. Callers pass a null control
    // whenever the card is null, so part 0 from a null card never goes with an object.
    Found(control, card != nullptr ? card->getId() : 0, ctx, error, r_found);
}

// A miss for a group has an error of its own; the other types share one.
static uint16_t MissError(uint32_t type) {
    return type == kQKObjectTypeGroup ? kQKExecErrorObjectGroupOfCard : kQKExecErrorObjectControlOfCard;
}

void QKInterfaceEvalObjectOfCardByOrdinal(QKExecutionContext &ctx, QKObjectPart current, uint32_t type,
                                          uint32_t scope, uint32_t ordinal, QKObjectPart &r_found) {
    // The current object must be a card. Anything else gives a null card and so a miss with the
    // type's error; the default stack is not tried.
    QKCard *card = CardOf(current);
    OnCard(ctx, card, card != nullptr ? card->getControlByOrdinal(ordinal, type, scope) : nullptr, MissError(type),
           r_found);
}

void QKInterfaceEvalObjectOfCardById(QKExecutionContext &ctx, QKObjectPart current, uint32_t type, uint32_t scope,
                                     uint32_t id, QKObjectPart &r_found) {
    QKCard *card = CardOf(current);
    OnCard(ctx, card, card != nullptr ? card->findControlById(id, type, scope) : nullptr, MissError(type), r_found);
}

// On the card with the card's id; else among all the stack's controls, groups' children
// included, with part 0.
void QKInterfaceEvalObjectOfCardOrStackById(QKExecutionContext &ctx, QKObjectPart current, uint32_t type,
                                            uint32_t scope, uint32_t id, QKObjectPart &r_found) {
    QKCard *card = CardOf(current);
    QKObject *found = card != nullptr ? card->findControlById(id, type, scope) : nullptr;
    if (found != nullptr) {
        OnCard(ctx, card, found, MissError(type), r_found);
        return;
    }
    // The wider search stays in the card's own stack. With no card to start from there is no stack
    // either, and the lookup misses.
    QKStack *stack = card != nullptr ? card->getStack() : nullptr;
    Found(stack != nullptr ? stack->getControlById(type, id, true) : nullptr, 0, ctx, MissError(type), r_found);
}

void QKInterfaceEvalObjectOfCardByName(QKExecutionContext &ctx, QKObjectPart current, uint32_t type, uint32_t scope,
                                       QKNameRef name, QKObjectPart &r_found) {
    QKCard *card = CardOf(current);
    OnCard(ctx, card, card != nullptr && name != nullptr ? card->getControlByName(name, type, scope) : nullptr,
           MissError(type), r_found);
}

void QKInterfaceEvalObjectOfGroupByOrdinal(QKExecutionContext &ctx, QKObjectPart current, uint32_t type,
                                           uint32_t ordinal, QKObjectPart &r_found) {
    QKGroup *group = GroupOf(current);
    // A child takes over the part of its group. For a group found through card 1005 the child
    // answers with part 1005; for a background, whose part is 0, the child has 0 too. The lookups
    // by id and by name below do the same.
    Found(group != nullptr ? group->findChildByOrdinal(ordinal, type) : nullptr, current.part, ctx, MissError(type),
          r_found);
}

void QKInterfaceEvalObjectOfGroupById(QKExecutionContext &ctx, QKObjectPart current, uint32_t type, uint32_t id,
                                      QKObjectPart &r_found) {
    QKGroup *group = GroupOf(current);
    Found(group != nullptr ? group->findChildById(id, type) : nullptr, current.part, ctx, MissError(type), r_found);
}

void QKInterfaceEvalObjectOfGroupByName(QKExecutionContext &ctx, QKObjectPart current, uint32_t type, QKNameRef name,
                                        QKObjectPart &r_found) {
    QKGroup *group = GroupOf(current);
    Found(group != nullptr && name != nullptr ? group->findChildByName(name, type) : nullptr, current.part, ctx,
          MissError(type), r_found);
}

// This and the other group operations below fix the type to group and leave the rest to the
// general lookups, so a miss gives the group error and not the control one.
void QKInterfaceEvalGroupOfCardByOrdinal(QKExecutionContext &ctx, QKObjectPart current, uint32_t scope,
                                         uint32_t ordinal, QKObjectPart &r_found) {
    QKInterfaceEvalObjectOfCardByOrdinal(ctx, current, kQKObjectTypeGroup, scope, ordinal, r_found);
}

void QKInterfaceEvalGroupOfCardById(QKExecutionContext &ctx, QKObjectPart current, uint32_t scope, uint32_t id,
                                    QKObjectPart &r_found) {
    QKInterfaceEvalObjectOfCardById(ctx, current, kQKObjectTypeGroup, scope, id, r_found);
}

void QKInterfaceEvalGroupOfCardOrStackById(QKExecutionContext &ctx, QKObjectPart current, uint32_t scope,
                                           uint32_t id, QKObjectPart &r_found) {
    QKInterfaceEvalObjectOfCardOrStackById(ctx, current, kQKObjectTypeGroup, scope, id, r_found);
}

void QKInterfaceEvalGroupOfCardByName(QKExecutionContext &ctx, QKObjectPart current, uint32_t scope,
                                      QKNameRef name, QKObjectPart &r_found) {
    QKInterfaceEvalObjectOfCardByName(ctx, current, kQKObjectTypeGroup, scope, name, r_found);
}

void QKInterfaceEvalGroupOfGroupByOrdinal(QKExecutionContext &ctx, QKObjectPart current, uint32_t ordinal,
                                          QKObjectPart &r_found) {
    QKInterfaceEvalObjectOfGroupByOrdinal(ctx, current, kQKObjectTypeGroup, ordinal, r_found);
}

void QKInterfaceEvalGroupOfGroupById(QKExecutionContext &ctx, QKObjectPart current, uint32_t id,
                                     QKObjectPart &r_found) {
    QKInterfaceEvalObjectOfGroupById(ctx, current, kQKObjectTypeGroup, id, r_found);
}

void QKInterfaceEvalGroupOfGroupByName(QKExecutionContext &ctx, QKObjectPart current, QKNameRef name,
                                       QKObjectPart &r_found) {
    QKInterfaceEvalObjectOfGroupByName(ctx, current, kQKObjectTypeGroup, name, r_found);
}

void QKInterfaceEvalMenubarAsObject(QKExecutionContext &ctx, QKObjectPart current, QKObjectPart &r_found) {
    // Three sources in order: the global menu bar group, the background that the stack's menubar
    // property names, and the default group. A stack with no menubar, or one naming a background
    // it does not have, falls through to the default; the error comes when that is null as well.
    QKObject *group = QKmenubargroup;
    if (group == nullptr) {
        QKStack *stack = StackOf(current);
        QKNameRef menubar = stack != nullptr ? stack->getMenubar() : nullptr;
        if (menubar != nullptr && !QKNameIsEmpty(menubar))
            group = stack->findBackgroundByName(QKNameGetString(menubar));
    }
    if (group == nullptr)
        group = QKdefaultmenubargroup;
    Found(group, 0, ctx, kQKExecErrorObjectGroupOfCard, r_found);
}

// ---------------------------------------------------------------------------------------
// Current objects.

static void Special(QKExecutionContext &ctx, QKObject *object, QKObjectPart &r_found) {
    // For objects that the engine keeps in globals: part 0, and one shared error when the global
    // is null.
    Found(object, 0, ctx, kQKExecErrorObjectNone, r_found);
}

void QKInterfaceEvalSelectedObjectAsObject(QKExecutionContext &ctx, QKObjectPart &r_found) {
    Special(ctx, QKselectionlist != nullptr ? QKselectionlist->getFirst() : nullptr, r_found);
}

void QKInterfaceEvalTopStackAsObject(QKExecutionContext &ctx, QKObjectPart &r_found) {
    Special(ctx, QKtopstack, r_found);
}

void QKInterfaceEvalClickStackAsObject(QKExecutionContext &ctx, QKObjectPart &r_found) {
    Special(ctx, QKclickstack, r_found);
}

void QKInterfaceEvalMouseStackAsObject(QKExecutionContext &ctx, QKObjectPart &r_found) {
    Special(ctx, QKmousestack, r_found);
}

void QKInterfaceEvalMouseControlAsObject(QKExecutionContext &ctx, QKObjectPart &r_found) {
    if (QKmousestack == nullptr) {
        Special(ctx, nullptr, r_found);
        return;
    }
    QKControl *control = QKCard::getMouseControlOfMouseStack();
    QKCard *card = QKmousestack->getCurrentCard();
    // Found is bypassed here: with the pointer over a stack but over no control the answer is a
    // null object without an error. An error is thrown just when there is no mouse stack, so
    // callers have to test the object.
    r_found = {control, control != nullptr && card != nullptr ? card->getId() : 0};
}

void QKInterfaceEvalFocusedObjectAsObject(QKExecutionContext &ctx, QKObjectPart &r_found) {
    QKCard *card = QKdefaultstack != nullptr ? QKdefaultstack->getCurrentCard() : nullptr;
    QKObject *focused = card != nullptr ? card->getFocusedControl() : nullptr;
    if (focused == nullptr) {
        // With no focused control the current card is the answer. When there is no card either,
        // CardAnswer has thrown by now and the function returns with the cleared answer.
        CardAnswer(ctx, card, r_found);
        if (r_found.object == nullptr)
            return;
        // CardAnswer put the card's own id in the part; here the card stands for itself as the
        // focused object, and its part is set back to 0.
        r_found.part = 0;
        return;
    }
    OnCard(ctx, card, focused, kQKExecErrorObjectNone, r_found);
}

// The found, clicked and active fields are the fields' text state.
void QKInterfaceEvalFoundFieldAsObject(QKExecutionContext &ctx, QKObjectPart &r_found) {
    Special(ctx, QKtextstate.found, r_found);
}

void QKInterfaceEvalClickFieldAsObject(QKExecutionContext &ctx, QKObjectPart &r_found) {
    Special(ctx, QKtextstate.clicked, r_found);
}

void QKInterfaceEvalSelectedFieldAsObject(QKExecutionContext &ctx, QKObjectPart &r_found) {
    Special(ctx, QKactivefield, r_found);
}

void QKInterfaceEvalSelectedImageAsObject(QKExecutionContext &ctx, QKObjectPart &r_found) {
    Special(ctx, QKeditingimage, r_found);
}

// ---------------------------------------------------------------------------------------
// Container text.

static bool HoldsText(uint32_t type) {
    // The types whose text can serve as a container. The fetch below refuses the others with an
    // error before it tries to read them.
    return type == kQKObjectTypeAudioClip || type == kQKObjectTypeVideoClip || type == kQKObjectTypeImage ||
           type == kQKObjectTypeButton || type == kQKObjectTypeField;
}

// The object's "text" as a string; false with the context at error when it cannot be read.
// A field's is its plain text on the part's card.
static bool ReadText(QKExecutionContext &ctx, QKObjectPart object, QKStringRef &r_text) {
    r_text = nullptr;
    // The object must not be null; the callers test it first. Fields leave the property path here,
    // as their text is taken directly as a range from 0 to the end marker on the part's card.
    if (object.object->getType() == kQKObjectTypeField) {
        if (static_cast<QKField *>(object.object)->exportPlainText(object.part, 0, kQKFieldTextEnd, r_text))
            return true;
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    QKExecValue value = kQKExecValueNone;
    if (!object.object->getProperty(ctx, object.part, kQKPropertyText, nullptr, false, value)) {
        QKExecValueClear(value);
        // A property read may fail without marking the context. The status is then set here, but a
        // failure already recorded is kept, so the original reason is not lost.
        if (!QKExecutionStatusIsFailure(ctx.status))
            ctx.status = kQKExecutionStatusError;
        return false;
    }
    QKValueRef text = nullptr;
    if (!QKExecValueToValue(ctx, value.kind, &value, text))
        return false;
    // The value is released whether or not it converts. On success r_text is a reference of its
    // own that the caller has to release.
    bool ok = ctx.convertToString(text, r_text);
    QKValueRelease(text);
    if (!ok)
        ctx.status = kQKExecutionStatusError;
    return ok;
}

void QKInterfaceFetchContainerText(QKExecutionContext &ctx, QKObjectPart object, QKTextChunkRange &r_text) {
    // Cleared first, so that a failed read leaves a null text. Callers can thus tell three cases
    // apart: null text for a failed read, an empty string with the no-text error for an object
    // that is no container, and the full text otherwise.
    r_text = {nullptr, 0, 0, 0};
    QKStringRef text = nullptr;
    if (object.object == nullptr || !HoldsText(object.object->getType())) {
        r_text.text = QKValueRetain(kQKEmptyString);
        ctx.legacyThrow(kQKExecErrorObjectNoText);
        return;
    }
    if (!ReadText(ctx, object, text))
        return;
    // The range covers the whole text, and the reference from ReadText passes to r_text; that is
    // why nothing is released here.
    r_text = {text, 0, QKStringGetLength(text), 0};
}

// Has to list the same functions as the switch in FieldFunctionRange. One that is missing here
// marks the whole text of the field; one that is listed here but has no case there marks an empty
// range.
static bool NamesFieldRange(int32_t function) {
    switch (function) {
    case kQKInterfaceFunctionClickCharChunk:
    case kQKInterfaceFunctionClickChunk:
    case kQKInterfaceFunctionClickLine:
    case kQKInterfaceFunctionClickText:
    case kQKInterfaceFunctionFoundChunk:
    case kQKInterfaceFunctionFoundLine:
    case kQKInterfaceFunctionFoundText:
    case kQKInterfaceFunctionMouseCharChunk:
    case kQKInterfaceFunctionMouseChunk:
    case kQKInterfaceFunctionMouseLine:
    case kQKInterfaceFunctionMouseText:
    case kQKInterfaceFunctionSelectedChunk:
    case kQKInterfaceFunctionSelectedLine:
    case kQKInterfaceFunctionSelectedText:
        return true;
    default:
        return false;
    }
}

// The range a function names in the field: the character, word or line under the click or
// the pointer, the found text or its line, the selection or its lines.
static bool FieldFunctionRange(QKObject *object, int32_t function, uint32_t &r_start, uint32_t &r_end) {
    // The cast is unchecked; the caller has already made sure that the object is a field.
    QKField *field = static_cast<QKField *>(object);
    int32_t start = 0, end = 0;
    bool ok = false;
    switch (function) {
    case kQKInterfaceFunctionClickCharChunk:
    case kQKInterfaceFunctionMouseCharChunk:
        // Read together, the cases show the flags: the first asks for the line, the second for the
        // word, neither for the character. The third tells the click from the pointer. The chunk
        // and text functions share a case because they differ in what is made of the range, not in
        // the range itself.
        ok = field->locateMouseChar(false, false, function == kQKInterfaceFunctionClickCharChunk, true, false, start,
                                    end);
        break;
    case kQKInterfaceFunctionClickChunk:
    case kQKInterfaceFunctionClickText:
    case kQKInterfaceFunctionMouseChunk:
    case kQKInterfaceFunctionMouseText:
        ok = field->locateMouseChar(false, true,
                                    function == kQKInterfaceFunctionClickChunk || function == kQKInterfaceFunctionClickText,
                                    true, false, start, end);
        break;
    case kQKInterfaceFunctionClickLine:
    case kQKInterfaceFunctionMouseLine:
        ok = field->locateMouseChar(true, false, function == kQKInterfaceFunctionClickLine, true, false, start, end);
        break;
    case kQKInterfaceFunctionFoundChunk:
    case kQKInterfaceFunctionFoundText: ok = field->getFoundRange(false, false, start, end); break;
    case kQKInterfaceFunctionFoundLine: ok = field->getFoundRange(true, false, start, end); break;
    case kQKInterfaceFunctionSelectedChunk:
    case kQKInterfaceFunctionSelectedText: ok = field->getSelectedRange(false, start, end, false, false); break;
    case kQKInterfaceFunctionSelectedLine: ok = field->getSelectedRange(true, start, end, false, false); break;
    default: break;
    }
    // The field answers signed positions, which are forced into order here: 5 and 3 become 5 and
    // 5. A negative end can still come out as a very large unsigned number, as -1 and -1 become 0
    // and 4294967295; the caller's test against the text's end turns that into an empty range.
    r_start = uint32_t(start < 0 ? 0 : start);
    r_end = uint32_t(end < start ? start : end);
    return ok;
}

void QKInterfaceMarkFunctionText(QKExecutionContext &ctx, QKObjectPart field, int32_t function,
                                 QKTextChunkRange &r_text) {
    r_text = {nullptr, 0, 0, 0};
    // Unlike the fetch below, an object that is no field gives an empty text without an error.
    if (field.object == nullptr || field.object->getType() != kQKObjectTypeField) {
        r_text.text = QKValueRetain(kQKEmptyString);
        return;
    }
    QKInterfaceFetchContainerText(ctx, field, r_text);
    if (r_text.text == nullptr)
        return;
    // A function that names no range leaves the mark on the whole text, as the fetch set it.
    if (!NamesFieldRange(function))
        return;
    uint32_t start = 0, end = 0;
    // A range that was not found or that runs past the text becomes the empty range at 0. The text
    // itself stays in r_text, so the caller gets an empty piece and not an error.
    if (!FieldFunctionRange(field.object, function, start, end) || end > r_text.end || start > end)
        start = end = 0;
    r_text.start = start;
    r_text.end = end;
}

// ---------------------------------------------------------------------------------------
// Put.

static bool WriteText(QKExecutionContext &ctx, QKObjectPart object, QKExecValue &x_value) {
    // A refused write clears the value here and makes sure that the context is at a failure,
    // keeping one that is already recorded. The change is announced after a successful write
    // alone.
    if (!object.object->setProperty(ctx, object.part, kQKPropertyText, nullptr, false, x_value)) {
        QKExecValueClear(x_value);
        if (!QKExecutionStatusIsFailure(ctx.status))
            ctx.status = kQKExecutionStatusError;
        return false;
    }
    object.object->markChanged(kQKPropertyText);
    return true;
}

static bool WriteString(QKExecutionContext &ctx, QKObjectPart object, QKStringRef text) {
    QKExecValue value = kQKExecValueNone;
    // The retain gives the exec value a reference of its own, so the caller keeps and releases its
    // own one, as the object put below does with its changed text.
    QKExecValueFromValue(value, QKValueRetain(text));
    return WriteText(ctx, object, value);
}

// Only a put into an object without a chunk replaces everything. Before and after without a chunk
// also have a null mark.text, but they must keep the old text and so take the longer path.
static bool IsWhole(uint32_t mode, const QKInterfaceTextMark &mark) {
    return mode == kQKPutInto && mark.text == nullptr;
}

// The range the mode replaces: into start..end, after at end, before at start.
static void ModeRange(uint32_t mode, uint32_t start, uint32_t end, uint32_t &r_at, uint32_t &r_count) {
    // For a chunk from 4 to 9, into gives position 4 and count 5, after gives 9 and 0, before
    // gives 4 and 0. A count of 0 makes the replacement a pure insertion.
    r_at = mode == kQKPutAfter ? end : start;
    r_count = mode == kQKPutInto ? end - start : 0;
}

// A range of the field's text on the part's card, in units of its plain text.
static bool FieldReplaceRange(QKObject *field, uint32_t part, uint32_t start, uint32_t end, QKStringRef text) {
    // Tested before the casts to signed, which larger numbers would not survive. The end marker
    // itself passes, because a put after the whole text uses it as its position.
    if (start > uint32_t(kQKFieldTextEnd) || end > uint32_t(kQKFieldTextEnd))
        return false;
    return static_cast<QKField *>(field)->replaceTextRange(part, int32_t(start), int32_t(end), text, false);
}

// The whole text of the field on the part's card.
static void FieldSetText(QKObjectPart field, QKStringRef text) {
    // This goes straight to the field and not through setProperty and WriteText, so the change has
    // to be announced here.
    static_cast<QKField *>(field.object)->setText(field.part, text, false);
    field.object->markChanged(kQKPropertyText);
}

// A field is edited in place by range instead of having its whole text written back. Three ways
// lead through it: the whole text, a chunk with the delimiters it lacked, and the start or end of
// a text without a chunk. A null object is ignored without an error.
void QKInterfacePutIntoField(QKExecutionContext &ctx, QKStringRef text, uint32_t mode, const QKInterfaceTextMark &mark) {
    QKObjectPart field = {mark.object, mark.part};
    if (field.object == nullptr)
        return;
    if (IsWhole(mode, mark)) {
        FieldSetText(field, text);
        return;
    }
    // The delimiters marking added at the end of the text go in first, at the field's end:
    // the added characters end just before the chunk, so they start at start - added.
    if (mark.added > 0 && mark.text != nullptr && uint32_t(mark.added) <= mark.start) {
        // If the field holds "a" and item 3 is meant, marking makes "a,," with start 3 and added
        // 2. The delimiters then begin at 3 - 2 = 1, which is the end of the field's real text.
        uint32_t at = mark.start - uint32_t(mark.added);
        QKStringRef delimiters = nullptr;
        // The field itself does not have the added delimiters yet; they exist in the marked copy.
        // Once they are inserted, the mark's start and end fit the field as well. Without this
        // step the chunk's position would lie past the end of its text.
        bool ok = QKStringCopySubstring(static_cast<QKStringRef>(mark.text), at, uint32_t(mark.added), delimiters) &&
                  FieldReplaceRange(field.object, field.part, at, at, delimiters);
        QKValueRelease(delimiters);
        // When the delimiters cannot go in, the put stops, since the chunk's offsets would not fit
        // the field.
        if (!ok) {
            ctx.legacyThrow(kQKExecErrorObjectPutField);
            return;
        }
    }
    uint32_t at = 0, count = 0;
    ModeRange(mode, mark.start, mark.end, at, count);
    // Without a chunk, before and after name the ends of the whole text.
    if (mark.text == nullptr)
        at = mode == kQKPutAfter ? uint32_t(kQKFieldTextEnd) : 0, count = 0;
    // Without a chunk both ends are the same position, 0 or the end marker, so the text is
    // inserted and nothing is replaced.
    if (!FieldReplaceRange(field.object, field.part, at, mark.text == nullptr ? at : at + count, text))
        ctx.legacyThrow(kQKExecErrorObjectPutField);
}

void QKInterfacePutDataIntoField(QKExecutionContext &ctx, QKDataRef data, uint32_t mode,
                                 const QKInterfaceTextMark &mark) {
    QKObjectPart field = {mark.object, mark.part};
    if (field.object == nullptr)
        return;
    QKStringRef text = nullptr;
    // The bytes are read as little-endian UTF-16. Clearing the lowest bit of the count drops an
    // odd last byte: 7 bytes are read as 6, which make 3 units.
    if (!QKStringCreateWithBytes(QKDataGetBytePtr(data), QKDataGetByteCount(data) & ~1u, kQKStringEncodingUTF16LE,
                                 false, text)) {
        ctx.legacyThrow(kQKExecErrorObjectPutField);
        return;
    }
    // From here the data is an ordinary text, and the rules for chunks, modes and delimiters are
    // those of the string put.
    QKInterfacePutIntoField(ctx, text, mode, mark);
    QKValueRelease(text);
}

// For objects without an in-place edit: the old text is copied, changed at the range and written
// back whole through the text property.
void QKInterfacePutIntoObject(QKExecutionContext &ctx, QKStringRef text, uint32_t mode,
                              const QKInterfaceTextMark &mark) {
    QKObjectPart object = {mark.object, mark.part};
    if (object.object == nullptr)
        return;
    if (IsWhole(mode, mark)) {
        WriteString(ctx, object, text);
        return;
    }
    // The marked text already holds the delimiters marking added; without a chunk the
    // object's own text is changed at its start or end.
    QKStringRef old = nullptr;
    uint32_t start = mark.start, end = mark.end;
    if (mark.text != nullptr) {
        // The marked value becomes a string reference of its own, which is released below together
        // with the one that ReadText gives on the other path.
        if (!ctx.convertToString(mark.text, old)) {
            ctx.status = kQKExecutionStatusError;
            return;
        }
    } else {
        if (!ReadText(ctx, object, old))
            return;
        // Into cannot come here without a chunk, as IsWhole has taken it. The whole length as the
        // range therefore puts the new text at 0 for before and at the old length for after.
        start = 0;
        end = QKStringGetLength(old);
    }
    uint32_t at = 0, count = 0;
    ModeRange(mode, start, end, at, count);
    QKStringRef changed = nullptr;
    // The change is made on a copy, so other holders of the old string do not see it. With
    // "one,two", a chunk from 4 to 7 and "six" put into it, position 4 and count 3 pass the bound
    // of 7 and give "one,six". A range past the end fails before the replacement.
    bool ok = QKStringMutableCopy(old, changed) && at + count <= QKStringGetLength(changed) &&
              QKStringReplace(changed, at, count, text);
    QKValueRelease(old);
    if (ok)
        WriteString(ctx, object, changed);
    else
        ctx.status = kQKExecutionStatusError;
    // Runs on success and failure alike; WriteString took a reference of its own, so this one
    // still belongs here.
    QKValueRelease(changed);
}

// Takes the value over from the caller. Each way out either clears it, hands it to the write or
// converts it, so the caller must not use it afterwards.
void QKInterfacePutExecValueIntoObject(QKExecutionContext &ctx, QKExecValue &x_value, uint32_t mode,
                                       const QKInterfaceTextMark &mark) {
    QKObjectPart object = {mark.object, mark.part};
    if (object.object == nullptr) {
        QKExecValueClear(x_value);
        return;
    }
    if (IsWhole(mode, mark)) {
        // A whole put hands the value over in its own kind, with no conversion to a string; what
        // becomes of it is up to the object's text property.
        WriteText(ctx, object, x_value);
        return;
    }
    QKValueRef value = nullptr;
    QKStringRef text = nullptr;
    bool made = QKExecValueToValue(ctx, x_value.kind, &x_value, value);
    // The conversion has taken the content over, whether it succeeded or not. Resetting the kind
    // keeps a later clear by the caller from releasing the same content again.
    x_value = kQKExecValueNone;
    if (!made || !ctx.convertToString(value, text)) {
        QKValueRelease(value);
        ctx.status = kQKExecutionStatusError;
        return;
    }
    QKValueRelease(value);
    // A chunk, or a put before or after, works on characters, so from here the value is treated as
    // the string it converted to.
    QKInterfacePutIntoObject(ctx, text, mode, mark);
    QKValueRelease(text);
}
