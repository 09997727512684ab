// Script error lists. Script errors carry no text inside the engine: they are numbers. Each
// failure is one entry of the parse error list (compiling) or the execution error list
// (running), held as text, one line per entry: "code,line,column" or "code,line,column,hint"
// with the hint cut at its first line feed.
#pragma once

#include "foundation/string.h"

#include <cstdint>

class QKObject;
class QKScriptTokenizer;

class QKScriptErrorList {
public:
    // A list beyond this many entries takes no more (it holds at most one more).
    static constexpr uint16_t kEntryLimit = 1024;

    // An empty list; the execution list also forgets the error object when cleared.
    static bool create(bool is_execution_list, QKScriptErrorList *&r_list);
    static void destroy(QKScriptErrorList *list);

    // Appends an entry with a value's text as hint (a missing hint counts as empty);
    // nothing while errors are suppressed or the list is locked.
    void add(uint16_t code, uint16_t line, uint16_t column, QKValueRef hint);
    void append(uint16_t code, uint16_t line, uint16_t column, QKStringRef hint);
    void addCode(uint16_t code, uint16_t line, uint16_t column);
    void addWithCString(uint16_t code, uint16_t line, uint16_t column, const char *hint);
    void addWithNumber(uint16_t code, uint16_t line, uint16_t column, uint32_t hint);
    // A parse error at the tokenizer's position with the current token's text as hint.
    void addAtToken(uint16_t code, QKScriptTokenizer &tokenizer);

    // Empties the list and unlocks it.
    bool clear();
    // Replaces the whole text (a thrown value) and sets the locked flag as given.
    bool setText(QKStringRef text, bool locked);
    // A copy of the text (one reference).
    bool copyText(QKStringRef &r_text) const;
    // The first entry that carried a non-zero line, and its column; 0, 0 while none.
    void getLocation(uint16_t &r_line, uint16_t &r_column) const;

    uint16_t getCount() const { return m_count; }
    bool isLocked() const { return m_locked; }
    bool isEmpty() const { return QKStringIsEmpty(m_text); }

private:
    QKScriptErrorList() = default;
    bool accepts() const;

    QKStringRef m_text = nullptr; // mutable; entries joined by line feeds
    uint16_t m_first_line = 0;
    uint16_t m_first_column = 0;
    uint16_t m_count = 0;
    bool m_locked = false;
    bool m_is_execution_list = false;
};

// The two lists, made by the engine at open and freed at close (absent before, or when
// they could not be made).
extern QKScriptErrorList *QKparseerrors;
extern QKScriptErrorList *QKexecutionerrors;

// While not zero, neither list takes entries; raised around tentative parses whose failure
// is expected and handled.
extern uint16_t QKerrorsuppression;

// The object at which the first execution error since the last clear of the execution list
// arose; set by the handler-call machinery when unset.
extern QKObject *QKerrorobject;

// Makes and frees both lists.
bool QKScriptErrorListsCreate();
void QKScriptErrorListsDestroy();

// Makes "QKresult" and the execution-error list the records behind the engine record's
// result and error list (platform/services/engine_record.h), or takes them away.
void QKEngineStateUseResultVariable();
void QKEngineStateUseResultSlot();
