/*
 * Turns engine values into plain text and logs the messages a timer receives, so tests can compare
 * ordinary strings.
 */
#include "display_test_support.h"

#include "script/parameter.h"
#include "util/name_services.h"

#include <gtest/gtest.h>

std::string TestText(QKValueRef value) {
    if (value == nullptr)
        return "<none>";
    QKStringRef text = nullptr;
    // Retained so that the one release at the end balances both this path and the copied
    // description.
    if (QKValueGetTypeCode(value) == kQKValueTypeCodeString)
        text = QKValueRetain(static_cast<QKStringRef>(value));
    else if (!QKValueCopyDescription(value, text))
        return "<?>";
    std::string out;
    uint32_t n = QKStringGetLength(text);
    for (uint32_t i = 0; i < n; i++)
        out += char(QKStringGetCharAtIndex(text, i));
    QKValueRelease(text);
    return out;
}

void RecordingObject::timer(QKNameRef name, QKParameter *parameters) {
    std::string entry = TestText(name);
    if (parameters != nullptr) {
        entry += "(";
        for (QKParameter *p = parameters; p != nullptr; p = p->next)
            entry += TestText(p->getValue()) + (p->next != nullptr ? "," : "");
        entry += ")";
    }
    // Stored before the action runs, so on_timer already finds its own message in the list.
    received.push_back(entry);
    if (on_timer)
        on_timer(name);
}

QKNameRef TestName(const char *text) {
    QKNameRef name = nullptr;
    EXPECT_TRUE(QKNameCreateWithCString(text, name));
    return name;
}
