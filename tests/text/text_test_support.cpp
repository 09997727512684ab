/*
 * Builds the runtime that text tests need and takes it down again. The value library is started by
 * an environment outside the fixture, while globals, names, error lists, caches, display and
 * dispatcher are made anew for each test and released largely in reverse order. The helpers turn
 * C++ text into values the caller must release, and values back into UTF-8 for comparison.
 */
#include "text_test_support.h"

#include "engine/engine.h"
#include "objects/deletion_pool.h"
#include "objects/object_list.h"
#include "runtime/engine_state.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/error_list.h"
#include "script/variable.h"
#include "stacks/dispatcher.h"
#include "stacks/logical_font_table.h"
#include "text/fonts/font.h"

namespace {
class TextEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(QKFoundationInitialize()); }
    void TearDown() override { QKFoundationFinalize(); }
};
const QKTestEnvironmentFactory s_factory([]() -> testing::Environment * { return new TextEnvironment; });

} // namespace

// The call is logged before the scripted failure is checked, so refused loads show in the log too.
// A refused load leaves the handle as it was and uses up no number.
bool FontFileDisplay::loadFontFile(QKStringRef path, bool globally, void *&r_handle) {
    calls.push_back(std::string("load ") + Text(path) + (globally ? " globally" : " privately"));
    if (fail_load)
        return false;
    r_handle = reinterpret_cast<void *>(next_handle++);
    return true;
}

bool FontFileDisplay::unloadFontFile(QKStringRef path, bool globally, void *handle) {
    calls.push_back(std::string("unload ") + Text(path) + (globally ? " globally " : " privately ") +
                    std::to_string(reinterpret_cast<uintptr_t>(handle)));
    return !fail_unload;
}

// A failed ASSERT returns from here at once, yet googletest still runs TearDown, which then meets
// a partly built world.
void TextWorld::SetUp() {
    ASSERT_TRUE(QKEngineResetGlobals());
    QKNamesInitialize();
    ASSERT_TRUE(QKScriptErrorListsCreate());
    ASSERT_TRUE(QKVariable::createWithCString("QKresult", QKresult));
    QKEngineStateUseResultVariable();
    ASSERT_TRUE(QKDeletionPoolCreateRoot());
    ASSERT_TRUE(QKFontCacheInit());
    QKLogicalFontTableInit();
    display = new FontFileDisplay;
    QKdisplay = display;
    QKdispatcher = new QKDispatcher;
    QKstacktop = __builtin_frame_address(0);
}

void TextWorld::TearDown() {
    delete QKdispatcher;
    QKdispatcher = nullptr;
    delete QKdisplay;
    QKdisplay = nullptr;
    display = nullptr;
    QKLogicalFontTableFinalize();
    QKDeletionPoolDestroyRoot();
    // The engine state must stop using the result variable before that variable is destroyed.
    QKEngineStateUseResultSlot();
    QKVariable::destroy(QKresult);
    QKresult = nullptr;
    QKScriptErrorListsDestroy();
    QKNamesFinalize();
    QKEngineReleaseGlobalStrings();
}

std::string TextWorld::executionErrors() {
    QKStringRef text = nullptr;
    if (QKexecutionerrors == nullptr || !QKexecutionerrors->copyText(text))
        return "";
    std::string out = Text(text);
    QKValueRelease(text);
    return out;
}

// Takes a name or a string; any other type would be cast to a string wrongly. Null and a failed
// conversion both give empty text. The value stays the caller's, and only the UTF-8 buffer is
// freed here.
std::string Text(QKValueRef value) {
    if (value == nullptr)
        return "";
    QKStringRef s = nullptr;
    if (QKValueGetTypeCode(value) == kQKValueTypeCodeName)
        s = QKNameGetString(static_cast<QKNameRef>(value));
    else
        s = static_cast<QKStringRef>(value);
    char *utf8 = nullptr;
    if (!QKStringConvertToUTF8String(s, utf8))
        return "";
    std::string out = utf8;
    QKMemoryDeallocate(utf8);
    return out;
}

QKStringRef Str(const char *text) {
    QKStringRef s = nullptr;
    QKStringCreateWithCString(text, s);
    return s;
}

// The length is passed explicitly, so a zero unit inside the text is kept, whereas Str ends at the
// first zero byte.
QKStringRef Str16(const std::u16string &text) {
    QKStringRef s = nullptr;
    QKStringCreateWithChars(text.data(), uint32_t(text.size()), s);
    return s;
}

QKNameRef Name(const char *text) {
    QKNameRef n = nullptr;
    QKNameCreateWithNativeChars(text, uint32_t(strlen(text)), n);
    return n;
}
