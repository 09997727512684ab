// The engine's global object lists: the open stacks in window order (front first) with the
// accelerators and mnemonics of their buttons, the stacks waiting to be destroyed (a
// second instance of the same class), the cards visited, and the cards the push command
// saved. All are made when the engine opens and freed when it closes; while a list is
// absent (tests that build no engine) its callers do nothing.
//
// A node refers to its object and never owns it: lists are told when their objects go.
#pragma once

#include "objects/list_node.h"
#include "runtime/display.h"

#include <cstdint>

class QKCard;
class QKExecutionContext;
class QKObject;
class QKStack;

class QKObjectListNode : public QKListNode {
public:
    explicit QKObjectListNode(QKObject *object) : m_object(object) {}
    QKObject *getObject() const { return m_object; }
    QKObjectListNode *nextNode() const { return static_cast<QKObjectListNode *>(next()); }
    QKObjectListNode *prevNode() const { return static_cast<QKObjectListNode *>(prev()); }

private:
    QKObject *m_object;
};

// True when the context's status is error (0), not handled (10) or not found (11): a
// multi-step operation stops there.
bool QKExecStatusIsFailure(const QKExecutionContext &ctx);

// Enables or disables the stack's native window; nothing when it has none. The platform
// installs how (null puts back the portable form, which changes nothing).
typedef void (*QKStackWindowEnabler)(QKStack *stack, bool enable);
void QKStackSetWindowEnabler(QKStackWindowEnabler enabler);
void QKStackEnableWindow(QKStack *stack, bool enable);

struct QKStackMnemonicEntry {
    uint32_t key_code;
    QKObject *button;
};

struct QKStackAcceleratorEntry {
    uint32_t key_code;
    uint16_t modifiers;
    QKObject *button;
    QKStack *stack;
};

class QKStackList {
public:
    QKStackList() = default;
    QKStackList(const QKStackList &) = delete;
    QKStackList &operator=(const QKStackList &) = delete;
    // Frees the nodes and tables; the stacks stay.
    ~QKStackList();

    bool isEmpty() const { return m_head == nullptr; }
    QKStack *getFront() const;
    // The stack behind the one given, or null at the back or for a stack not listed.
    QKStack *getNext(const QKStack *stack) const;
    bool contains(const QKStack *stack) const;
    uint32_t getCount() const;

    // Appends a node (none twice); the engine's open-stack list then tops the stack.
    void add(QKStack *stack);
    // Drops the stack's node, recomputes the top stack and marks the list changed.
    void remove(QKStack *stack);
    // Moves the stack to the front (behind the floating stacks that rank above it) and
    // recomputes the top stack; with none, only the recomputation.
    void top(QKStack *stack);
    // Closes the front stack until the list is empty.
    void closeAll();
    // For the stacks waiting to be destroyed: each leaves the list and the dispatcher
    // destroys it, with messages locked.
    void destroyPending();
    // The n-th stack from the front (1-based), or null when there are fewer or it is a
    // button's menu stack or a transient stack.
    QKStack *getNth(uint32_t n) const;
    // A line-feed-delimited list of the name property (a name form) of every open stack
    // but menu and transient stacks; false when a read or an append fails.
    bool listStacks(QKExecutionContext &ctx, uint32_t property, QKStringRef &r_list) const;
    void refreshAll();
    void resetIdle();
    void restackWindows(QKWindowRef window, bool skip);
    QKWindowRef raisePalettes(QKStack *activated);
    void cardChanged(QKCard *card) {}
    void reopenWindows();
    void applyModes();

    void addAccelerator(QKObject *button, QKStack *stack, uint32_t key_code, uint16_t modifiers);
    void removeAccelerator(QKObject *button, QKStack *stack);
    void changeAccelerator(QKObject *button, uint32_t key_code, uint16_t modifiers);
    // True when an accelerator of an open stack took the key.
    bool handleAcceleratorKey(uint32_t key_code);
    uint16_t getAcceleratorCount() const { return m_accelerator_count; }

    void addMnemonic(QKObject *button, uint32_t key_code);
    void removeMnemonic(QKObject *button);
    QKObject *findMnemonic(uint32_t key_code) const;

    void setTopLock(bool on) { m_top_lock = on ? 1 : 0; }
    bool isChanged() const { return m_changed != 0; }
    void clearChanged() { m_changed = 0; }
    bool isActive() const { return m_active != 0; }
    void setActive(bool on) { m_active = on ? 1 : 0; }

private:
    QKObjectListNode *findNode(const QKStack *stack) const;
    void recomputeTop();
    bool isFloatingAbove(QKStack *candidate, QKStack *stack) const;
    const QKStackAcceleratorEntry *matchAccelerator(uint32_t key_code, uint16_t modifiers) const;
    void removeAcceleratorAt(uint16_t index);

    QKObjectListNode *m_head = nullptr;
    QKStackMnemonicEntry *m_mnemonics = nullptr;
    uint16_t m_mnemonic_count = 0;
    QKStackAcceleratorEntry *m_accelerators = nullptr;
    uint16_t m_accelerator_count = 0;
    uint8_t m_top_lock = 0;
    uint8_t m_changed = 0;
    uint8_t m_active = 1;
};

// A stack's mode for stacking: its window mode, or modal (5) when its owner is modal.
uint32_t QKStackListEffectiveMode(QKStack *stack);

constexpr uint16_t kQKRecentCardLimit = 32;

// The cards visited: a ring whose head is the current entry, newer entries in front of
// older ones.
class QKRecentCardList {
public:
    QKRecentCardList() = default;
    QKRecentCardList(const QKRecentCardList &) = delete;
    QKRecentCardList &operator=(const QKRecentCardList &) = delete;
    ~QKRecentCardList() { clear(); }

    void addCard(QKCard *card);
    void removeCard(QKCard *card);
    void removeStack(QKStack *stack);
    void clear();
    void goRelative(int32_t n);
    void goEnd(bool at_start);
    // The short names (property 216) or long ids of the entries from the current one, of
    // the stack's cards only when a stack is given; false when a read fails.
    bool getCards(QKExecutionContext &ctx, QKStringRef &r_list, QKStack *stack, uint32_t property);
    // The card n entries away from the current one (n > 0 newer, n < 0 older), or null.
    QKCard *getNth(int32_t n) const;
    uint16_t getCount() const { return m_count; }
    QKCard *getStart() const;

private:
    QKObjectListNode *step(QKObjectListNode *node, int32_t n) const;
    void drop(QKObjectListNode *node);
    void trim();

    QKObjectListNode *m_head = nullptr;
    QKObjectListNode *m_start = nullptr;
    uint16_t m_count = 0;
};

// The cards saved by push, newest first.
class QKPushedCardList {
public:
    QKPushedCardList() = default;
    QKPushedCardList(const QKPushedCardList &) = delete;
    QKPushedCardList &operator=(const QKPushedCardList &) = delete;
    ~QKPushedCardList();

    void push(QKCard *card);
    // The newest card, taken off the list; with none the home stack's current card.
    QKCard *pop();
    // A card or a stack that goes takes its entries with it.
    void removeCard(QKCard *card);
    void removeStack(QKStack *stack);
    bool isEmpty() const { return m_head == nullptr; }

private:
    QKObjectListNode *m_head = nullptr;
};

// Goes to the card in its stack and opens the stack in its default mode; it becomes the
// default stack (the pop command and recent-card travel).
void QKObjectListsShowCard(QKCard *card);

// The engine's lists; null outside an open engine.
extern QKStackList *QKstacks;
extern QKStackList *QKstackstodestroy;
extern QKRecentCardList *QKrecentcards;
extern QKPushedCardList *QKpushedcards;

// Makes the four lists (false when one cannot be made, with none left); frees them.
bool QKObjectListsCreate();
// Destroys what waits for destruction, then frees the lists.
void QKObjectListsDestroy();
// A stack that goes leaves every list.
void QKObjectListsForgetStack(QKStack *stack);
void QKObjectListsForgetCard(QKCard *card);
