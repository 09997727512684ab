// Card navigation (see stack.h): the card change with its close and open messages, new and
// removed cards, stepping through the cards and the pointer entering the window.
#include "stacks/stack.h"

#include "objects/object_list.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "runtime/screen_lock.h"
#include "text/field/field.h"
#include "text/field/text_state.h"
#include "script/control_structures.h"
#include "script/error_list.h"
#include "script/script_state.h"
#include "script/visual_effect.h"

#include <new>

namespace {

// Only the error status stops a card change; every other status lets the next phase run.
bool Failed(uint32_t status) {
    return status == kQKExecutionStatusError;
}

// The answer of a phase that stopped: true when the change was overtaken (another card is
// current or the stack closed), false while the stack is still open on the card expected.
bool Overtaken(QKStack *stack, QKCard *expected) {
    return stack->getCurrentCard() != expected || stack->getOpenCount() == 0;
}

} // namespace

// Asked after each message, since a script may go to another card or close the stack while
// handling it.
bool QKStack::stillOn(QKCard *card) const {
    return m_current_card == card && getOpenCount() != 0;
}

// Returns true when the change is done, needs nothing or was overtaken by another one, and false
// when a phase stopped it with the stack still open on the card expected. Callers that need to
// know which card is showing must look at m_current_card, not at the result.
bool QKStack::setCard(QKCard *next, bool add_to_recent, bool set_dynamic_path) {
    if (getStateBits(kQKStackStateClosing) || next == nullptr)
        return true;
    if (m_edited_group != nullptr && next != m_current_card)
        stopEditingGroup();
    QKCard *old = m_current_card;
    // A closed stack only notes the card: nothing is opened and no messages are sent.
    if (getOpenCount() == 0) {
        m_current_card = next;
        return true;
    }
    // Without a window the open and close calls stay paired, but there is no drawing, effect or
    // message.
    if (m_window == nullptr) {
        if (next != old) {
            if (old != nullptr)
                old->close();
            m_current_card = next;
            next->open();
        }
        return true;
    }
    // Queued effects start from the card as it is now.
    if (!QKScreenIsLocked() && QKvisualeffectqueue != nullptr)
        snapshotForEffect(getCardRect());
    // Every way out below must release this lock, the early returns included.
    QKScreenLock();
    bool lock_messages = QKlockmessages;
    bool had_focus = false;
    if (next != old) {
        // Close phase: each message followed by the check that nothing went elsewhere.
        if (old != nullptr) {
            if (QKField *found = QKtextstate.found)
                found->clearFound();
            if (QKmousestack == this)
                old->mouseUnfocus();
            // Remembered before the focus is taken away, so that it can be given back after the
            // open messages.
            if (getStateBits(kQKStackStateKeyFocus)) {
                had_focus = true;
                old->keyUnfocus();
            }
            // The && chain stops at the first failure, so no later close message is sent once a
            // script has failed or moved on. m_current_card is still old throughout this phase.
            bool ok = old->closeGroups() && stillOn(old);
            ok = ok && !Failed(old->message(QKN_closeCard, nullptr, true, false, false)) && stillOn(old);
            ok = ok && old->closeBackgrounds(next) && stillOn(old);
            if (!ok) {
                QKScreenUnlock();
                return Overtaken(this, old);
            }
        }
        // Switch.
        if (set_dynamic_path && getFlag(kQKStackFlagDynamicPaths))
            QKdynamicpath = next;
        // Idle messages still waiting for the old card are dropped, so none reaches it after it
        // has been left.
        if (old != nullptr && QKdisplay != nullptr)
            QKdisplay->cancelMessages(old, QKN_idle);
        int32_t scroll = m_vscroll;
        m_current_card = next;
        next->open();
        if (old != nullptr)
            old->close();
        if (scroll != 0) {
            readWindowGeometry(false);
            updateMenubar();
        }
        // The card covers the scrolled part as well: a height of 300 with a scroll of 20 gives
        // 320. This comes after the geometry is read again above.
        next->setSize(getRect().width, uint16_t(getRect().height + m_vscroll));
        // Pre-open phase.
        bool ok = next->openBackgrounds(true, old) && stillOn(next);
        ok = ok && !Failed(next->message(QKN_preOpenCard, nullptr, true, false, false)) && stillOn(next);
        ok = ok && next->openGroups(true) && stillOn(next);
        // The switch has already happened, so a stop here leaves next as the current card, and the
        // window is redrawn to show it.
        if (!ok) {
            QKScreenUnlock();
            if (m_current_card != next)
                return true;
            dirtyAll();
            invalidateTitle();
            return false;
        }
        // Messages stay locked from here until the saved value is put back, after the lock is
        // released and an effect has played.
        QKlockmessages = true;
        if (m_mode == 1 || m_mode == 2) {
            invalidateTitle();
            if (add_to_recent && QKrecentcards != nullptr)
                QKrecentcards->addCard(next);
        }
        dirtyAll();
    }
    QKScreenUnlock();
    bool open_messages;
    // Under an outer lock the new card takes the focus back, else the stack.
    QKObject *refocus = this;
    // Still locked after our own unlock means that a caller holds a lock too.
    if (QKScreenIsLocked()) {
        // An outer lock: no effect plays, and the open messages go at once.
        QKVisualEffectQueueClear();
        // With next == old the block above was skipped and QKlockmessages never changed, so there
        // is nothing to restore.
        if (next == old)
            return true;
        QKlockmessages = lock_messages;
        open_messages = true;
        refocus = next;
    } else {
        bool cancelled = false;
        effectRect(next->getRect(), cancelled);
        QKlockmessages = lock_messages;
        if (old == nullptr || next == old)
            return true;
        if (cancelled)
            return !stillOn(next);
        open_messages = true;
    }
    if (open_messages) {
        bool ok = next->openBackgrounds(false, old) && stillOn(next);
        ok = ok && !Failed(next->message(QKN_openCard, nullptr, true, false, false)) && stillOn(next);
        ok = ok && next->openGroups(false) && stillOn(next);
        if (!ok)
            return Overtaken(this, next);
        if (had_focus)
            refocus->keyFocus();
    }
    // If the move is not taken, the new card is told of the pointer through mouseEnter.
    if (QKmousestack == this && !mouseMove(QKmouseloc.x, QKmouseloc.y))
        mouseEnter();
    return true;
}

void QKStack::insertCard(QKCard *card) {
    card->setParent(this);
    if (m_cards == nullptr) {
        // The first card becomes current directly, without close or open messages.
        card->appendTo(m_cards);
        m_current_card = card;
    } else {
        // The list is a ring, so the first card's prev() is the last card.
        QKCard *anchor = m_current_card != nullptr ? m_current_card : static_cast<QKCard *>(m_cards->prev());
        anchor->append(card);
        setCard(card, true, false);
    }
    card->message(QKN_newCard, nullptr, true, false, false);
}

// A fresh card from the card template (a plain card without one), the stack's last.
QKCard *QKStack::makeTemplateCard() {
    QKObject *model = QKtemplates[8 - kQKTemplateKindFirst];
    QKCard *card = model != nullptr && model->getType() == kQKObjectTypeCard
                       ? new (std::nothrow) QKCard(*static_cast<QKCard *>(model))
                       : new (std::nothrow) QKCard;
    if (card == nullptr)
        return nullptr;
    // A copy of the template gets an id of its own.
    card->setId(newId());
    card->setParent(this);
    card->appendTo(m_cards);
    return card;
}

void QKStack::removeCard(QKCard *card) {
    // A lone card is its own next, which gives null here. For the last of several, next() wraps
    // round to the first.
    QKCard *after = card->next() != card ? static_cast<QKCard *>(card->next()) : nullptr;
    // While closing, setCard returns at once, so the current card is set by hand.
    if (getStateBits(kQKStackStateClosing)) {
        if (m_current_card == card)
            m_current_card = after;
        card->remove(m_cards);
        if (m_cards == nullptr)
            m_current_card = makeTemplateCard();
    } else {
        // The change comes before the card is unlinked, so its close messages run while it is
        // still in the stack.
        if (m_current_card == card) {
            if (after != nullptr)
                setCard(after, true, false);
            // Still current means there was no other card or the change to it did not go through.
            if (m_current_card == card) {
                QKCard *fresh = makeTemplateCard();
                if (fresh != nullptr)
                    setCard(fresh, true, false);
            }
        }
        if (m_current_card == card)
            m_current_card = nullptr; // no card could be made
        card->remove(m_cards);
        invalidateTitle();
    }
    QKObjectListsForgetCard(card);
}

void QKStack::stepCards(int16_t count) {
    if (count == 0 || m_cards == nullptr)
        return;
    // The filter is put aside while stepping and restored at the end, also after an interruption;
    // matchesFilter gets it as an argument instead.
    bool marked_only = getStateBits(kQKStackStateMarkedFilter);
    setState(false, kQKStackStateMarkedFilter);
    // Widened before negating: -32768 becomes 32768, which int16_t cannot hold.
    int32_t left = count < 0 ? -int32_t(count) : count;
    // One pass round the ring without a passing card means none passes.
    QKCard *card = m_current_card != nullptr ? m_current_card : m_cards;
    uint32_t since_shown = 0, total = 0;
    for (QKCard *c = m_cards;;) {
        total++;
        c = static_cast<QKCard *>(c->next());
        if (c == m_cards)
            break;
    }
    // With five cards the fifth step is back at the start, so a start card that is the only match
    // is still found; the search gives up after a sixth step without one.
    while (left > 0 && since_shown <= total) {
        card = static_cast<QKCard *>(card->next());
        since_shown++;
        if (!card->matchesFilter(0, marked_only))
            continue;
        setCard(card, true, false);
        since_shown = 0;
        left--;
        // Checked after each card shown, so a long run of steps can be broken off between cards.
        if (QKScriptInterruptRequested()) {
            if (QKexecutionerrors != nullptr)
                QKexecutionerrors->addCode(kQKExecErrorRepeatInterrupted, 0, 0);
            break;
        }
    }
    setState(marked_only, kQKStackStateMarkedFilter);
}

void QKStack::mouseEnter() {
    updateToolCursor();
    if (m_current_card != nullptr)
        m_current_card->message(QKN_mouseEnter, nullptr, true, false, false);
}
