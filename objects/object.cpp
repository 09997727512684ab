// Minimal form of the object base (see object.h).
#include "objects/object.h"

#include "kernel/display.h"
#include "script/parent_script.h"
#include "util/cstring.h"

#include <cstdio>

QKObject::QKObject() = default;

QKObject::~QKObject() {
    if (QKdisplay != nullptr)
        QKdisplay->cancelMessages(this, nullptr);
    // No behaviour record may keep the object, nor the object its use.
    QKParentScriptUse::destroy(m_parent_script);
    if (m_behavior_source)
        QKParentScriptClearObject(this);
    QKValueReleaseAny(m_name);
}

uint32_t QKObject::getType() const {
    return 0;
}

void QKObject::open() {
    m_opened++;
}

void QKObject::close() {
    if (m_opened > 0)
        m_opened--;
}

uint32_t QKObject::message(QKNameRef name, QKParameter *parameters, bool change_default, bool send, bool force) {
    return kQKExecStatusNotHandled;
}

void QKObject::timer(QKNameRef name, QKParameter *parameters) {
    message(name, parameters, false, true, false);
}

bool QKObject::getNameProperty(uint32_t form, QKStringRef &r_text) {
    if (form != kQKNameFormLongId)
        return false;
    char text[32];
    std::snprintf(text, sizeof text, "object id %u", unsigned(m_id));
    return QKStringCreateWithCString(text, r_text);
}

void QKObject::setName(QKNameRef name) {
    if (name != nullptr)
        QKValueRetain(name);
    QKValueReleaseAny(m_name);
    m_name = name;
}

QKObject *QKObject::getStack() {
    return nullptr;
}

QKObject *QKObject::getMainStack() {
    return nullptr;
}

uint32_t QKObject::getScriptLocalCount() {
    return 0;
}

bool QKObject::getScriptLocalDeclaration(uint32_t index, QKNameRef &r_name, QKValueRef &r_initial) {
    return false;
}

QKParentScript *QKObject::getParentScript() const {
    return m_parent_script != nullptr ? m_parent_script->getParentScript() : nullptr;
}
