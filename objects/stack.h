// The stack and the card as the object core meets them.
//
// Minimal form: stacks, cards and groups are not built (issue 'Stack, card and group objects
// ...'). This is the least the object base, the message path and the utilities ask of them:
// a stack is an object (type 41) whose id field holds its id counter (1001 at start, raised
// by nextId), with a label, a file name, the HyperCard-addressing flag, the view transform
// reduced to a uniform scale and a device offset, and a ring of cards of which one is the
// current card; its tool is the engine's tool; its handle runs its own handlers (with the
// dynamic path) and passes to its owner; it has no window. Its object lookups search its
// control-id cache, the controls that were cached with it (it has no card controls of its
// own to search), and the dispatcher's main stacks. A card (type 45) is an object owned by
// its stack; it has no controls of its own.
// The stacks issue replaces this file whole.
#pragma once

#include "objects/execution_globals.h"
#include "objects/object.h"

class QKCard;

class QKStack : public QKObject {
public:
    QKStack();
    ~QKStack() override;

    uint32_t getType() const override;
    const char *getTypeString() const override;
    bool visit(uint32_t style, uint32_t part_id, QKObjectVisitor &visitor) override;
    QKStack *getStack() override;
    uint32_t handle(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *pass_up) override;
    void takeMouseFocus(bool flag) override;

    // Before and after an object's script compiles; both do nothing.
    virtual void beginCompile(QKObject *object);
    virtual void endCompile(QKObject *object);

    // Raises the id counter and answers its new value.
    uint32_t nextId();
    // The engine's tool (editing tools are not limited by a window mode here).
    uint32_t getTool() const;
    bool getHCAddressing() const { return m_hc_addressing; }
    void setHCAddressing(bool on) { m_hc_addressing = on; }
    // Borrowed; null while the stack has no file.
    QKStringRef getFileName() const { return m_file_name; }
    void setFileName(QKStringRef path);
    // No window while the stack has none (always, without windows).
    QKWindowRef getWindow() const { return nullptr; }
    uint32_t getMode() const { return 0; }

    // Cards: the stack owns them; the first added becomes the current card.
    void addCard(QKCard *card);
    QKCard *getCurrentCard() const { return m_current_card; }
    void setCurrentCard(QKCard *card) { m_current_card = card; }
    QKCard *lookupCardById(uint32_t card_id);
    // Resolves a card reference; only "this card" (kind 10) is known.
    QKCard *getChild(uint32_t kind, QKNameRef name, uint32_t type);

    // Object lookups. A stack is found among the dispatcher's main stacks by name or file
    // name; a control (type 48 any) in the control-id cache, then in the other main stacks'.
    QKStack *findStackByNameOrFile(QKNameRef name);
    QKObject *getControlById(uint32_t type, uint32_t id, bool search_groups);
    QKObject *getControlByName(uint32_t type, QKNameRef name);
    QKObject *findObjectById(uint32_t type, uint32_t id);
    QKObject *findObjectByName(uint32_t type, QKNameRef name);
    // No button has a mnemonic without buttons.
    QKObject *findMnemonic(uint32_t key_code);
    // Adds the object to the control-id cache (bookkeeping bit 7); false when memory runs
    // out. The object's destructor takes it out again.
    bool cacheControlId(QKObject *object);
    void uncacheControlId(QKObject *object);

    // Cursor and menus: without windows these have nothing to change.
    void resetCursor(bool flag);
    void updateToolCursor();
    void convertPointToStack(QKStack *other, QKPoint &x_point);
    bool getMenuItemText(uint16_t button, QKStringRef &r_text, uint32_t &r_item);
    void menuKeyDown(QKStringRef key_text, uint32_t key_code, QKStringRef &r_picked, uint32_t &r_item);

    // Minimal form: the stack record and substacks (issue 'Stack files ...'), in
    // stacks/stack_record.cpp: a stack without cards, written in the stack record's layout
    // with its always-present fields empty; its substacks; a script-only stack's script.
    uint32_t save(QKFileHandle *stream, uint32_t part, bool force_extended) override;
    uint32_t saveExtendedData(QKObjectOutputStream &stream, uint32_t part) override;
    uint32_t load(QKFileHandle *stream, uint32_t version) override;
    uint32_t loadExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length) override;
    uint32_t loadRecord(QKFileHandle *stream, uint32_t version);
    uint32_t loadSubstacks(QKFileHandle *stream, uint32_t version);
    bool resolveBehaviors();
    // Compiles the text as the stack's script and marks the stack script-only; false when
    // the script is not accepted.
    bool setScriptText(QKStringRef text);
    bool isScriptOnly() const { return m_script_only; }
    void realizeAttributes(bool force);
    QKStack *getSubstacks() const { return m_substacks; }
    void addSubstack(QKStack *stack);
    // This stack or a substack by name (by number when the name is one).
    QKStack *findStackByName(QKNameRef name);
    QKStack *findStackByWindow(QKWindowRef window);
    QKStack *findStackByAltId(uint16_t alt_id);
    QKPoint windowToStackPoint(QKPoint point) const;
    void configureView(bool force);
    void checkDestroy();

    // What the utilities read: the title and the view transform.
    QKStringRef label = nullptr; // owned; empty or null when unset
    double scale = 1.0;
    int32_t deviceOffsetX = 0;
    int32_t deviceOffsetY = 0;
    // The rectangle's corners mapped, then rounded outward to whole device pixels.
    QKRectangle stackToDeviceRect(QKRectangle rect) const;

private:
    QKObject *findCached(uint32_t type, uint32_t id, QKNameRef name) const;

    QKObject **m_id_cache = nullptr;
    uint32_t m_id_cache_count = 0;
    QKListNode *m_cards = nullptr;
    QKCard *m_current_card = nullptr;
    QKStringRef m_file_name = nullptr;
    bool m_hc_addressing = false;
    QKStack *m_substacks = nullptr;
    bool m_script_only = false;
};

class QKCard : public QKObject {
public:
    uint32_t getType() const override;
    const char *getTypeString() const override;
    bool visit(uint32_t style, uint32_t part_id, QKObjectVisitor &visitor) override;
    // The control under the pointer; none without controls.
    QKObject *getMouseControl() const { return nullptr; }
};
