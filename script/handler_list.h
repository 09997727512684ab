// Compiled scripts: an object's handler list, six arrays of handlers by kind, and the
// handler with its kind, name and private flag.
//
// Minimal form: the expression parser, handlers and handler lists (issue 18 'Expression
// parser, handlers and handler lists ...') are not built. A handler here runs a C++ body in
// place of statements, and compiling a script is left to a compiler that whoever embeds the
// engine installs (the tests install one that builds handlers from a table); without one,
// no script compiles. The handler arrays are searched in order rather than sorted. The
// handler-list issue replaces these two files whole.
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

class QKObject;
class QKParameter;
class QKExecutionContext;

// Handler kinds, in the order of the handler arrays; 7 names private handlers for the
// message watcher.
constexpr uint8_t kQKHandlerKindUndefined = 0;
constexpr uint8_t kQKHandlerKindMessage = 1;
constexpr uint8_t kQKHandlerKindFunction = 2;
constexpr uint8_t kQKHandlerKindGetProp = 3;
constexpr uint8_t kQKHandlerKindSetProp = 4;
constexpr uint8_t kQKHandlerKindBefore = 5;
constexpr uint8_t kQKHandlerKindAfter = 6;
constexpr uint8_t kQKHandlerKindPrivate = 7;
constexpr uint8_t kQKHandlerKindCount = 6;

class QKHandler {
public:
    // What the handler does in place of its statements; answers the status.
    typedef uint32_t (*Body)(QKHandler &handler, QKExecutionContext &ctx, QKParameter *parameters);

    // False when memory runs out.
    static bool create(uint8_t kind, QKNameRef name, bool is_private, Body body, void *data, QKHandler *&r_handler);
    static void destroy(QKHandler *handler);

    // Runs the body; a pass (8) sets QKmessagepassed (script/script_state.h).
    uint32_t exec(QKExecutionContext &ctx, QKParameter *parameters);

    uint8_t getKind() const { return m_kind; }
    QKNameRef getName() const { return m_name; }
    bool isPrivate() const { return m_private; }
    void *getData() const { return m_data; }

private:
    QKHandler() = default;

    QKNameRef m_name = nullptr;
    Body m_body = nullptr;
    void *m_data = nullptr;
    uint8_t m_kind = 0;
    bool m_private = false;
};

class QKHandlerList {
public:
    QKHandlerList() = default;
    QKHandlerList(const QKHandlerList &) = delete;
    QKHandlerList &operator=(const QKHandlerList &) = delete;
    ~QKHandlerList();

    // 1 when the whole script compiled; anything else is a failure, whose errors are in the
    // parse-error list.
    uint32_t parse(QKObject *object, QKStringRef script);
    // The handler of that kind (1-6) and name (caseless), private ones included: 1 when
    // found, 11 when not.
    uint32_t findHandler(uint8_t kind, QKNameRef name, QKHandler *&r_handler) const;
    // Takes over the handler. The first definition wins: false (and the handler destroyed)
    // when one of that kind and name is there already, or when memory runs out.
    bool addHandler(QKHandler *handler);
    uint32_t getHandlerCount(uint8_t kind) const;

private:
    void clear();

    QKHandler **m_handlers[kQKHandlerKindCount] = {};
    uint32_t m_counts[kQKHandlerKindCount] = {};
};

// Builds the list's handlers from the script text; false when the script does not compile
// (the compiler adds its parse errors).
typedef bool (*QKScriptCompiler)(QKHandlerList &list, QKObject *object, QKStringRef script);
// Null leaves the engine without a compiler.
void QKHandlerListSetCompiler(QKScriptCompiler compiler);
