// Object references for code below the chunk syntax: the chunk classes that parse and
// resolve a reference sit above the modules, so they install these operations
// (syntax/chunk_objects.cpp) and the modules take chunks only through them.
#pragma once

#include <cstdint>

class QKChunk;
class QKExecutionContext;
class QKObject;
class QKScriptTokenizer;

struct QKObjectReferenceOperations {
    // Parses one object reference at the tokenizer into a new chunk; none when it does not
    // parse (the parse errors go to the lists as usual).
    QKChunk *(*parse)(QKScriptTokenizer &tokenizer);
    // The chunk's object and part; false when it names none (its sources evaluated when asked).
    bool (*get_object)(QKChunk *chunk, QKExecutionContext &context, bool eval_sources, QKObject *&r_object,
                       uint32_t &r_part);
    void (*destroy)(QKChunk *chunk);
};

// Null until the chunk syntax is linked.
extern const QKObjectReferenceOperations *QKobjectreferences;
