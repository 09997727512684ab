// The object tests' world: the engine state a message needs (names, error lists, "the
// result", a root deletion pool, a display without windows, the dispatcher, the stack
// base), a double of the script core, and small object classes.
//
// The script double: a script text is a key under which a test defines handlers as C++
// functions (kind, name, private flag, body). Compiling an object's script builds those
// handlers; an undefined text fails to compile with parse error 100. Each handler that runs
// records a tag ("owner.name" unless given) in the call log, in order.
#pragma once

#include "test_support.h"

#include "stacks/dispatcher.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "objects/object.h"
#include "stacks/stack.h"
#include "script/execution_context.h"
#include "script/handler_list.h"
#include "script/parameter.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// One handler of the double.
struct DoubleHandler {
    uint8_t kind;
    std::string name;
    bool is_private = false;
    // Answers the status; null answers the status below.
    std::function<uint32_t(QKExecutionContext &ctx, QKParameter *parameters)> body;
    uint32_t status = kQKExecutionStatusNormal;
    std::string tag; // what the call log records; "<object name>.<handler name>" when empty
};

class ScriptDouble {
public:
    // The handlers that the script text compiles into.
    static void define(const std::string &script, std::vector<DoubleHandler> handlers);
    static void reset();
    static bool compile(QKHandlerList &list, QKObject *object, QKStringRef script);

    static std::vector<std::string> calls;
    // The texts that were compiled, in order.
    static std::vector<std::string> compiled;
    // The parameter values of the last call, as text.
    static std::vector<std::string> last_parameters;
};

// Handlers answering a status.
DoubleHandler Answers(uint8_t kind, const std::string &name, uint32_t status, bool is_private = false);
inline DoubleHandler On(const std::string &name, uint32_t status = kQKExecutionStatusNormal) {
    return Answers(kQKHandlerKindMessage, name, status);
}

// An object of a chosen type with a name; counts its destructions.
class TestObject : public QKObject {
public:
    TestObject(uint32_t type, const char *word, const char *name = nullptr);
    ~TestObject() override;
    uint32_t getType() const override { return m_type; }
    const char *getTypeString() const override { return m_word; }

    static int destroyed;

private:
    uint32_t m_type;
    const char *m_word;
};

// The text of a value (strings, names, numbers); "" for none.
std::string Text(QKValueRef value);
// A string or a name (one reference), released by the test.
QKStringRef Str(const char *text);
QKNameRef Name(const char *text);
// The texts of an object's name forms.
std::string NameForm(QKObject *object, uint32_t form);
// A script text as a string value (one reference) set on the object.
void SetScript(QKObject *object, const std::string &script);

class ObjectWorld : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Main stack "S" of the dispatcher with one card, and a button on the card, opened.
    void MakeChain();
    // What the engine wrote to its standard error stream so far.
    std::string standardError();
    std::string executionErrors();
    std::string parseErrors();
    std::string theResult();
    void setTheResult(const char *text);

    QKStack *stack = nullptr;
    QKCard *card = nullptr;
    TestObject *button = nullptr;
    QKFileHandle *error_stream = nullptr;
};
