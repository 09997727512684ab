// The object base: what every stack, card, group, control and clip is.
//
// Minimal form: the object core (issue 15 'Object core and message path') is not built
// yet. This base carries only what the kernel's pending messages need: an id and a name,
// the open count, the send (`message`, which finds no handler yet), the timer that a due
// pending message calls, the long id of the message list, and a destructor that cancels
// the object's pending messages so that no entry ever names a destroyed object.
#pragma once

#include "foundation/name.h"
#include "foundation/string.h"

#include <cstdint>

class QKParameter;
class QKParentScript;
class QKParentScriptUse;

// Execution statuses that a send answers.
constexpr uint32_t kQKExecStatusError = 0;
constexpr uint32_t kQKExecStatusHandled = 1;
constexpr uint32_t kQKExecStatusExitToTop = 6;
constexpr uint32_t kQKExecStatusPassed = 8;
constexpr uint32_t kQKExecStatusNotHandled = 10;

// Name and id forms of getNameProperty (property ids).
constexpr uint32_t kQKNameFormLongId = 222;

class QKObject {
public:
    QKObject();
    QKObject(const QKObject &) = delete;
    QKObject &operator=(const QKObject &) = delete;
    virtual ~QKObject();

    // The object type code (41 stack ... 58 field); 0 for the bare base.
    virtual uint32_t getType() const;

    virtual void open();
    virtual void close();

    // Sends the message along the object's message path and answers the status.
    // Minimal form: there are no scripts yet, so nothing handles it (10).
    virtual uint32_t message(QKNameRef name, QKParameter *parameters, bool change_default, bool send, bool force);
    // A due pending message: sends it (as a send on a script's behalf).
    virtual void timer(QKNameRef name, QKParameter *parameters);

    // The name or id text of a form; false for forms it does not know.
    // Minimal form: only the long id, as "object id %u" (no owners yet).
    virtual bool getNameProperty(uint32_t form, QKStringRef &r_text);

    uint32_t getId() const { return m_id; }
    void setId(uint32_t id) { m_id = id; }
    // Borrowed; null while unnamed.
    QKNameRef getName() const { return m_name; }
    // Holds one more reference to the name (null unnames it).
    void setName(QKNameRef name);
    uint16_t getOpenCount() const { return m_opened; }

    // Behaviours. Minimal form: the object core (issue 15) gives objects their owners,
    // stored flags and compiled scripts; until then the behaviour table reaches an object
    // through these, which the bare base answers with none.
    // The stack that holds the object (a stack: itself), and that stack's main stack.
    virtual QKObject *getStack();
    virtual QKObject *getMainStack();
    // The script-local declarations of the object's compiled script, in order: the count,
    // and the name and initial value (null: none) of one; both borrowed.
    virtual uint32_t getScriptLocalCount();
    virtual bool getScriptLocalDeclaration(uint32_t index, QKNameRef &r_name, QKValueRef &r_initial);
    // The behaviour link (the object's use of its behaviour, owned) and its record.
    QKParentScriptUse *getParentScriptUse() const { return m_parent_script; }
    void setParentScriptUse(QKParentScriptUse *use) { m_parent_script = use; }
    QKParentScript *getParentScript() const;
    // A behaviour record resolves to the object; a stack holds objects used as behaviours.
    bool isBehaviorSource() const { return m_behavior_source; }
    void setBehaviorSource(bool on) { m_behavior_source = on; }
    bool holdsBehaviors() const { return m_holds_behaviors; }
    void setHoldsBehaviors(bool on) { m_holds_behaviors = on; }

protected:
    uint32_t m_id = 0;
    QKNameRef m_name = nullptr;
    uint16_t m_opened = 0;
    QKParentScriptUse *m_parent_script = nullptr;
    bool m_behavior_source = false;
    bool m_holds_behaviors = false;
};
