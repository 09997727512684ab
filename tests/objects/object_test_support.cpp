// The object tests' world and script double (see object_test_support.h).
#include "object_test_support.h"

#include "runtime/engine_state.h"
#include "objects/deletion_pool.h"
#include "objects/engine_utilities.h"
#include "script/execution_globals.h"
#include "objects/message_path.h"
#include "objects/object_events.h"
#include "objects/object_handle.h"
#include "objects/script_lists.h"
#include "platform/services/engine_record.h"
#include "platform/services/file_handle.h"
#include "script/error_list.h"
#include "script/parent_script.h"
#include "script/script_state.h"
#include "script/variable.h"

#include <cstring>
#include <map>

namespace {

// Sets up and takes down the engine state that an object test runs in, and takes the place of the
// script compiler. The foundation library is started once through a test environment, while the
// rest is made in ObjectWorld::SetUp and undone in TearDown. A test stores handlers under a script
// text; when the engine compiles that text, the installed compile function builds engine handlers
// that point back to the stored ones. RunDouble follows that pointer to log the call and give the
// answer. The table and the logs are static, so SetUp clears them before each test.
class FoundationEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(QKFoundationInitialize()); }
    void TearDown() override { QKFoundationFinalize(); }
};

QKTestEnvironmentFactory s_foundation([]() -> testing::Environment * { return new FoundationEnvironment; });

// The handlers sit behind unique_ptr so that their addresses hold when the vector grows, because
// compiled handlers keep raw pointers to them. Defining a text again or calling reset frees them,
// after which a handler compiled from the old definition must not run.
std::map<std::string, std::vector<std::unique_ptr<DoubleHandler>>> &Scripts() {
    static std::map<std::string, std::vector<std::unique_ptr<DoubleHandler>>> scripts;
    return scripts;
}

uint32_t RunDouble(QKHandler &handler, QKExecutionContext &ctx, QKParameter *parameters) {
    DoubleHandler *d = static_cast<DoubleHandler *>(handler.getData());
    std::string owner = ctx.object != nullptr ? Text(ctx.object->getName()) : "?";
    // Logged before the body runs, so a handler that sends further messages appears ahead of the
    // calls it causes.
    ScriptDouble::calls.push_back(d->tag.empty() ? owner + "." + d->name : d->tag);
    ScriptDouble::last_parameters.clear();
    for (QKParameter *p = parameters; p != nullptr; p = p->next)
        ScriptDouble::last_parameters.push_back(Text(p->getValue()));
    // A body decides the status by itself; the stored status counts only when there is no body.
    return d->body ? d->body(ctx, parameters) : d->status;
}

// Every entry of a script list, removed or not.
void FreeScriptList(QKScriptListEntry *&x_list) {
    while (x_list != nullptr) {
        QKScriptListEntry *entry = x_list;
        // Removing the entry also moves the head of the list on, as x_list is passed by reference.
        // Without it the loop would come back to an entry it has just deleted.
        entry->remove(x_list);
        delete entry;
    }
}

} // namespace

std::vector<std::string> ScriptDouble::calls;
std::vector<std::string> ScriptDouble::compiled;
std::vector<std::string> ScriptDouble::last_parameters;
int TestObject::destroyed = 0;

void ScriptDouble::define(const std::string &script, std::vector<DoubleHandler> handlers) {
    std::vector<std::unique_ptr<DoubleHandler>> &slot = Scripts()[script];
    slot.clear();
    for (DoubleHandler &h : handlers)
        slot.push_back(std::make_unique<DoubleHandler>(std::move(h)));
}

void ScriptDouble::reset() {
    Scripts().clear();
    calls.clear();
    compiled.clear();
    last_parameters.clear();
}

bool ScriptDouble::compile(QKHandlerList &list, QKObject *object, QKStringRef script) {
    std::string text = Text(script);
    // Recorded before the lookup, so texts that fail to compile are in the log too.
    compiled.push_back(text);
    auto found = Scripts().find(text);
    if (found == Scripts().end()) {
        if (QKparseerrors != nullptr)
            QKparseerrors->addCode(100, 1, 1);
        return false;
    }
    for (const std::unique_ptr<DoubleHandler> &d : found->second) {
        QKNameRef name = Name(d->name.c_str());
        QKHandler *handler;
        bool made = QKHandler::create(d->kind, name, d->is_private, RunDouble, d.get(), handler);
        // The local name reference is given up before the result is checked, so the failing path
        // does not leak it.
        QKValueRelease(name);
        if (!made)
            return false;
        list.addHandler(handler);
    }
    return true;
}

DoubleHandler Answers(uint8_t kind, const std::string &name, uint32_t status, bool is_private) {
    DoubleHandler d;
    d.kind = kind;
    d.name = name;
    d.is_private = is_private;
    d.status = status;
    return d;
}

// The word is kept as a bare pointer, so it must outlive the object; the tests pass string
// literals.
TestObject::TestObject(uint32_t type, const char *word, const char *name) : m_type(type), m_word(word) {
    if (name != nullptr)
        assignNameFromCString(name);
}

TestObject::~TestObject() {
    destroyed++;
}

std::string Text(QKValueRef value) {
    if (value == nullptr)
        return "";
    // Each way through the switch that goes on leaves exactly one reference in text, retained or
    // newly made, so the single release at the end fits them all.
    QKStringRef text = nullptr;
    switch (QKValueGetTypeCode(value)) {
    case kQKValueTypeCodeString: text = QKValueRetain(static_cast<QKStringRef>(value)); break;
    case kQKValueTypeCodeName: text = QKValueRetain(QKNameGetString(static_cast<QKNameRef>(value))); break;
    default:
        if (!QKValueCopyDescription(value, text))
            return "?";
        break;
    }
    char *utf8 = nullptr;
    std::string out;
    // A failed conversion gives an empty string, and a text with a zero character inside is cut
    // off there.
    if (QKStringConvertToUTF8String(text, utf8))
        out = utf8;
    QKMemoryDeallocate(utf8);
    QKValueRelease(text);
    return out;
}

QKStringRef Str(const char *text) {
    QKStringRef s = nullptr;
    QKStringCreateWithCString(text, s);
    return s;
}

QKNameRef Name(const char *text) {
    QKNameRef n = nullptr;
    QKNameCreateWithNativeChars(text, uint32_t(std::strlen(text)), n);
    return n;
}

std::string NameForm(QKObject *object, uint32_t form) {
    QKStringRef text = nullptr;
    if (!object->getNameProperty(form, text))
        return "<fails>";
    std::string out = Text(text);
    QKValueRelease(text);
    return out;
}

void SetScript(QKObject *object, const std::string &script) {
    QKStringRef s = Str(script.c_str());
    object->setScriptValue(s);
    QKValueRelease(s);
}

void ObjectWorld::SetUp() {
    ASSERT_TRUE(QKEngineResetGlobals());
    QKNamesInitialize();
    ASSERT_TRUE(QKScriptErrorListsCreate());
    ASSERT_TRUE(QKVariable::createWithCString("QKresult", QKresult));
    QKEngineStateUseResultVariable();
    QKVariable *msg = nullptr;
    ASSERT_TRUE(QKVariable::ensureGlobalWithCString("msg", msg));
    // The root pool has to exist before an object is built, since the constructor takes a
    // reference on the current pool.
    ASSERT_TRUE(QKDeletionPoolCreateRoot());
    QKdisplay = new QKDisplay;
    QKdispatcher = new QKDispatcher;
    // Standard error goes to memory, where standardError() can read it back.
    error_stream = new QKMemoryFileHandle;
    QKplatformengine.std_error = error_stream;
    QKstacktop = __builtin_frame_address(0);
    QKHandlerListSetCompiler(ScriptDouble::compile);
    ScriptDouble::reset();
    TestObject::destroyed = 0;
    // The object core's own state, as a fresh process has it.
    QKExecutionGlobalsReset(false);
    QKerrorobject = nullptr;
    QKtarget = nullptr;
    QKtrydepth = 0;
    QKmessagemessages = false;
    QKdragsource = nullptr;
    QKshownmenu = nullptr;
    QKmenuowner = nullptr;
    QKopenmenucount = 0;
    QKmodifierstate = 0;
    QKplayingaudioclip = nullptr;
    QKaudioclipnotifystack = nullptr;
    QKmessagepassed = false;
}

void ObjectWorld::TearDown() {
    // The button is deleted while the stack, the display and the script lists still exist, because
    // its destructor reaches them. A test that deletes it itself must set the pointer to null.
    if (button != nullptr)
        delete button;
    delete QKdispatcher;
    QKdispatcher = nullptr;
    // Freed after the objects are gone, since a dying object looks through these lists to mark its
    // entries.
    FreeScriptList(QKfrontscripts);
    FreeScriptList(QKbackscripts);
    QKDeletionPoolDestroyRoot();
    delete QKdisplay;
    QKdisplay = nullptr;
    QKParentScriptTableFree();
    // The engine is switched away from the result variable before that variable is destroyed.
    QKEngineStateUseResultSlot();
    QKVariable::destroy(QKresult);
    QKresult = nullptr;
    QKVariableDestroyGlobals();
    QKScriptErrorListsDestroy();
    QKHandlerListSetCompiler(nullptr);
    // Detached before the stream is closed, so the engine is not left with a closed stream.
    QKplatformengine.std_error = nullptr;
    error_stream->close();
    QKNamesFinalize();
    QKEngineReleaseGlobalStrings();
}

void ObjectWorld::MakeChain() {
    stack = new QKStack;
    stack->assignNameFromCString("S");
    QKdispatcher->appendStack(stack);
    card = new QKCard;
    card->assignNameFromCString("C");
    stack->addCard(card);
    button = new TestObject(kQKObjectTypeButton, "button", "B");
    button->setParent(card);
    stack->open(); // opens its current card
    // The button only names the card as its parent and is not added to it, so it is opened
    // separately. This leaves its open count at 1, which tests that count closes rely on.
    button->open();
}

std::string ObjectWorld::standardError() {
    // The length is passed along because the memory stream need not end in a zero byte.
    return std::string(static_cast<const char *>(error_stream->getNative()), size_t(error_stream->getSize()));
}

static std::string ListText(QKScriptErrorList *list) {
    QKStringRef text = nullptr;
    // A missing list and one whose text cannot be copied both read as empty, just like a list
    // without errors.
    if (list == nullptr || !list->copyText(text))
        return "";
    std::string out = Text(text);
    QKValueRelease(text);
    return out;
}

std::string ObjectWorld::executionErrors() {
    return ListText(QKexecutionerrors);
}

std::string ObjectWorld::parseErrors() {
    return ListText(QKparseerrors);
}

std::string ObjectWorld::theResult() {
    return QKresult->isEmpty() ? std::string() : Text(QKresult->getValueRef());
}

void ObjectWorld::setTheResult(const char *text) {
    QKStringRef s = Str(text);
    QKresult->setValue(s);
    QKValueRelease(s);
}
