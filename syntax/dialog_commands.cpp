// The dialog commands. Both read an optional dialog word first (its code is the type),
// then the operands of that form, then "titled" and "as sheet".

#include "syntax/dialog_commands.h"

#include "exec/dialog.h"
#include "platform/services/resolved_paths.h"
#include "script/execution_context.h"
#include "script/keywords.h"
#include "script/tokenizer.h"


QKStatement *QKNewDialogCommand(uint32_t code) {
    switch (code) {
    case kQKStatementCodeAnswer:
        return new QKAnswer;
    case kQKStatementCodeAsk:
        return new QKAsk;
    default:
        return nullptr;
    }
}

// The list owns its nodes as well as the array holding them. The array is grown with
// QKMemoryReallocate, so it goes back through QKMemoryDeallocate and not through delete.
QKExpressionList::~QKExpressionList() {
    for (uint16_t i = 0; i < count; i++)
        delete items[i];
    QKMemoryDeallocate(items);
}

// Takes over the node whatever the outcome: it is stored on success and deleted on failure, so a
// caller must not use it after false.
bool QKExpressionList::append(QKExpression *node) {
    void *grown = nullptr;
    // Growth stops at 65535 entries, before the 16-bit counters that walk the list would wrap to
    // 0. The separate pointer leaves items and count as they were when the reallocation fails, so
    // the destructor still frees what is there.
    if (count == UINT16_MAX || !QKMemoryReallocate(items, sizeof(QKExpression *) * (count + 1u), grown)) {
        delete node;
        return false;
    }
    items = static_cast<QKExpression **>(grown);
    items[count++] = node;
    return true;
}

// ---------------------------------------------------------------------------------------
// Words.

static bool QKDialogSkipWith(QKScriptTokenizer &tokenizer) {
    return QKCommandSkipWord(tokenizer, kQKKeywordTableRepeatForms, kQKTokenTypePlain, 7);
}
static bool QKDialogSkipFilter(QKScriptTokenizer &tokenizer) {
    return QKCommandSkipWord(tokenizer, kQKKeywordTableStatements, kQKTokenTypeStatement, 40);
}
static bool QKDialogSkipType(QKScriptTokenizer &tokenizer) {
    return QKCommandSkipWord(tokenizer, kQKKeywordTableStatements, kQKTokenTypeStatement, 122);
}
static bool QKDialogSkipDialogWord(QKScriptTokenizer &tokenizer, uint16_t which) {
    return QKCommandSkipWord(tokenizer, kQKKeywordTableDialogs, kQKTokenTypePlain, which);
}

// "with" followed by "filter" or "type": it opens the filter clause, not an initial path.
// The tokenizer is left where it was.
static bool QKDialogWithOpensClause(QKScriptTokenizer &tokenizer) {
    QKParseAttempt attempt(tokenizer);
    bool clause = QKDialogSkipWith(tokenizer) && (QKDialogSkipFilter(tokenizer) || QKDialogSkipType(tokenizer));
    // Rewinds on a match too, because this is only a lookahead: parseFile consumes the "with"
    // again itself before it reads "filter" or "type".
    attempt.finish(false);
    return clause;
}

// "with" and an expression, unless the "with" opens the filter clause.
static int QKDialogParseInitial(QKScriptTokenizer &tokenizer, uint16_t error, QKExpression *&r_node) {
    // The lookahead must come before the skip, which consumes the "with". After a prompt, `with
    // filter "x"` matches the lookahead, so 1 is returned, r_node stays untouched and the clause
    // is left for the caller. With `with "a/b"` the lookahead fails, the skip takes the "with" and
    // "a/b" becomes the initial path. A missing initial path is a success.
    if (QKDialogWithOpensClause(tokenizer) || !QKDialogSkipWith(tokenizer))
        return 1;
    return QKCommandParseOperand(tokenizer, false, error, r_node);
}

// Factors joined by "or" (and "and" when allowed); after each "or" of a type list "type"
// or "types" may repeat.
static int QKDialogParseFactorList(QKScriptTokenizer &tokenizer, bool types, uint16_t error,
                                   QKExpressionList &x_list) {
    for (;;) {
        QKExpression *node = nullptr;
        // Reading a factor instead of a whole expression leaves the joining "or" to this loop;
        // otherwise `"Yes" or "No"` would be taken as one operand.
        if (QKCommandParseOperand(tokenizer, true, error, node) == 0)
            return 0;
        // append has already deleted the node when it fails, so only the error is reported here.
        // Earlier entries stay in x_list and are freed with it.
        if (!x_list.append(node))
            return QKCommandFail(tokenizer, error);
        // In a type list "and" is not consumed; like any other token that is no "or", it ends the
        // list.
        bool joined = QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeBinaryOperator, 26) ||
                      (!types && QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeBinaryOperator, 25));
        if (!joined)
            return 1;
        // The repeated word is optional, so the results are ignored: `"a" or type "b" or "c"`
        // gives three entries.
        if (types && !QKDialogSkipType(tokenizer))
            QKDialogSkipDialogWord(tokenizer, kQKDialogTypeTypes);
    }
}

// ["titled" title] ["as" "sheet"]
static int QKDialogParseTail(QKScriptTokenizer &tokenizer, QKExpression *&r_title, bool &r_sheet) {
    // The two suffixes are optional but their order is fixed. After "as sheet" this function
    // returns, so a later "titled" would stay unread.
    if (QKDialogSkipDialogWord(tokenizer, kQKDialogTypeTitled) &&
        QKCommandParseOperand(tokenizer, false, kQKParseErrorAnswerTitle, r_title) == 0)
        return 0;
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypePreposition, 2)) {
        // Once "as" has been consumed, "sheet" is mandatory.
        if (!QKDialogSkipDialogWord(tokenizer, kQKDialogTypeSheet))
            return QKCommandFail(tokenizer, kQKParseErrorAnswerOperand);
        r_sheet = true;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------
// Exec helpers.

namespace {

// Evaluated strings of an expression list, released with the holder.
struct QKStringListHolder {
    QKStringRef *items = nullptr;
    // Counts the strings stored so far, not the slots allocated. If the second of three
    // evaluations fails, count is 1 and the destructor releases just that one string.
    uint16_t count = 0;
    ~QKStringListHolder() {
        for (uint16_t i = 0; i < count; i++)
            QKValueRelease(items[i]);
        QKMemoryDeallocate(items);
    }
};

} // namespace

static bool QKDialogEvalList(QKExecutionContext &ctx, const QKExpressionList &list, uint16_t error,
                             QKStringListHolder &r_strings) {
    // An empty list succeeds with null items and a count of 0, which execFile takes as "no types
    // given" and execMessage passes on as no labels.
    if (list.count == 0)
        return true;
    if (!QKMemoryAllocate(sizeof(QKStringRef) * list.count, r_strings.items)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    for (uint16_t i = 0; i < list.count; i++) {
        QKStringRef text = nullptr;
        // On failure the strings already evaluated stay in r_strings; the caller's holder releases
        // them when it returns.
        if (!ctx.evalOptionalExprAsStringWithDefault(list.items[i], kQKEmptyString, error, text))
            return false;
        r_strings.items[r_strings.count++] = text;
    }
    return true;
}

// A path with "/" is made absolute; one that cannot be is error 1.
static bool QKDialogResolveInitial(QKExecutionContext &ctx, QKStringRef &x_path) {
    uint32_t at = 0;
    // A null path and a bare name such as "notes.txt" pass through unchanged; "docs/notes.txt"
    // contains a slash and is resolved.
    if (x_path == nullptr || !QKStringFirstIndexOfChar(x_path, u'/', 0, kQKStringOptionExact, at))
        return true;
    QKStringRef resolved = nullptr;
    if (!QKSystemResolvePath(x_path, resolved)) {
        ctx.legacyThrow(kQKExecErrorDialogPath);
        return false;
    }
    // The old string is released only after the resolve has succeeded. On either path x_path
    // refers to one valid string, which the caller's holder releases.
    QKValueRelease(x_path);
    x_path = resolved;
    return true;
}

// ---------------------------------------------------------------------------------------
// answer

QKAnswer::~QKAnswer() {
    // The statement owns the expressions parsed into these fields, also when the parse stopped
    // halfway. The labels and types lists are left out because their own destructor frees their
    // nodes.
    delete title;
    delete prompt;
    delete initial;
    delete filter;
}

// prompt ["with" initial] ["with" "filter" x | "of" "type" x | "with" "type" t {"or" ["type"] t}]
int QKAnswer::parseFile(QKScriptTokenizer &tokenizer) {
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorAnswerOperand, prompt) == 0 ||
        QKDialogParseInitial(tokenizer, kQKParseErrorAnswerOperand, initial) == 0)
        return 0;
    // A "with" found here must open a clause, since the initial path has been dealt with above:
    // `with "a" with "b"` stores "a" and then fails at the second "with".
    if (QKDialogSkipWith(tokenizer)) {
        if (QKDialogSkipFilter(tokenizer))
            return QKCommandParseOperand(tokenizer, false, kQKParseErrorAnswerOperand, filter);
        if (QKDialogSkipType(tokenizer))
            return QKDialogParseFactorList(tokenizer, true, kQKParseErrorAnswerOperand, types);
        return QKCommandFail(tokenizer, kQKParseErrorAnswerOperand);
    }
    // "of type" takes a single operand and stores it in filter, so exec handles it like "with
    // filter" and not like the "with type" list.
    if (QKCommandSkipWord(tokenizer, kQKKeywordTableFactors, kQKTokenTypeOf, 8)) {
        if (!QKDialogSkipType(tokenizer))
            return QKCommandFail(tokenizer, kQKParseErrorAnswerOperand);
        return QKCommandParseOperand(tokenizer, false, kQKParseErrorAnswerOperand, filter);
    }
    return 1;
}

int QKAnswer::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    // Without a dialog word the type keeps the value the node was constructed with, and the switch
    // below runs on that.
    const QKKeywordEntry *entry = QKCommandReadWord(tokenizer, kQKKeywordTableDialogs);
    // "page" is no form by itself: "setup" must follow, and the two words together become one
    // type.
    if (entry != nullptr && entry->which == kQKDialogTypePage) {
        if (!QKDialogSkipDialogWord(tokenizer, kQKDialogTypeSetup))
            return QKCommandFail(tokenizer, kQKParseErrorAnswerPage);
        type = kQKDialogTypePageSetup;
    } else if (entry != nullptr) {
        type = uint8_t(entry->which);
    }
    int ok = 1;
    switch (type) {
    case kQKDialogTypeColor:
        // For this form prompt holds the colour expression, which exec evaluates as a colour and
        // not as text. Without "with" nothing is parsed into it.
        if (QKDialogSkipWith(tokenizer))
            ok = QKCommandParseOperand(tokenizer, false, kQKParseErrorAnswerOperand, prompt);
        break;
    // These forms take no operands, so ok stays 1 and only the common tail is read.
    case kQKDialogTypeEffect:
    case kQKDialogTypePrinter:
    case kQKDialogTypeRecord:
    case kQKDialogTypePageSetup:
        break;
    case kQKDialogTypeFile:
    case kQKDialogTypeFiles:
        ok = parseFile(tokenizer);
        break;
    case kQKDialogTypeFolder:
        ok = QKCommandParseOperand(tokenizer, false, kQKParseErrorAnswerOperand, prompt) &&
             QKDialogParseInitial(tokenizer, kQKParseErrorAnswerOperand, initial);
        break;
    default:
        ok = QKCommandParseOperand(tokenizer, false, kQKParseErrorAnswerOperand, prompt);
        // `answer "Save?" with "Yes" or "No"` stores "Save?" as the prompt and two entries in
        // labels. Without "with" the list stays empty.
        if (ok && QKDialogSkipWith(tokenizer))
            ok = QKDialogParseFactorList(tokenizer, false, kQKParseErrorAnswerOperand, labels);
        break;
    }
    if (ok == 0)
        return 0;
    return QKDialogParseTail(tokenizer, title, as_sheet);
}

void QKAnswer::exec(QKExecutionContext &context) {
    QKValueHolder<QKStringRef> title_text;
    // The title is evaluated before the type is looked at, so a failing title expression stops
    // even the forms that make no use of it, such as effect and record.
    if (!context.evalOptionalExprAsStringWithDefault(title, kQKEmptyString, kQKExecErrorDialogTitle,
                                                     title_text.value))
        return;
    switch (type) {
    case kQKDialogTypeColor: {
        // The colour lives in this stack frame, so the pointer handed to the dialog is good only
        // for the duration of that call.
        QKColor storage;
        QKColor *color = &storage;
        if (!context.evalOptionalExprAsColorWithDefault(prompt, nullptr, kQKExecErrorAnswerOperand, color))
            return;
        QKDialogExecAnswerColor(context, color, title_text.value, as_sheet);
        return;
    }
    case kQKDialogTypeEffect:
        QKMultimediaExecAnswerEffect(context);
        return;
    case kQKDialogTypeRecord:
        QKMultimediaExecAnswerRecord(context);
        return;
    case kQKDialogTypePrinter:
        QKPrintingExecAnswerPrinter(context, as_sheet);
        return;
    case kQKDialogTypePageSetup:
        QKPrintingExecAnswerPageSetup(context, as_sheet);
        return;
    case kQKDialogTypeFile:
    case kQKDialogTypeFiles:
        execFile(context, title_text.value);
        return;
    case kQKDialogTypeFolder:
        execFolder(context, title_text.value);
        return;
    default:
        execMessage(context, title_text.value);
        return;
    }
}

// title_text is borrowed: the holder in exec releases it after this method returns. The same goes
// for execFolder and execMessage.
void QKAnswer::execFile(QKExecutionContext &context, QKStringRef title_text) {
    QKValueHolder<QKStringRef> prompt_text, initial_text, filter_text;
    QKStringListHolder type_texts;
    // Each step runs only if the one before it succeeded, and any failure ends the command before
    // a dialog is opened. The initial path has to be evaluated before it can be resolved.
    if (!context.evalOptionalExprAsStringWithDefault(prompt, kQKEmptyString, kQKExecErrorAnswerOperand,
                                                     prompt_text.value) ||
        !context.evalOptionalExprAsString(initial, kQKExecErrorAnswerOperand, initial_text.value) ||
        !context.evalOptionalExprAsStringWithDefault(filter, kQKEmptyString, kQKExecErrorAnswerOperand,
                                                     filter_text.value) ||
        !QKDialogResolveInitial(context, initial_text.value) ||
        !QKDialogEvalList(context, types, kQKExecErrorAnswerOperand, type_texts))
        return;
    // "file" and "files" share the whole path from parse to here and differ only in this flag.
    bool multiple = type == kQKDialogTypeFiles;
    // parseFile fills either types or filter, never both. With neither clause the filter call is
    // used, with the default text as its filter.
    if (type_texts.count != 0)
        QKDialogExecAnswerFileWithTypes(context, multiple, prompt_text.value, initial_text.value, type_texts.items,
                                        type_texts.count, title_text, as_sheet);
    else
        QKDialogExecAnswerFileWithFilter(context, multiple, prompt_text.value, initial_text.value,
                                         filter_text.value, title_text, as_sheet);
}

void QKAnswer::execFolder(QKExecutionContext &context, QKStringRef title_text) {
    QKValueHolder<QKStringRef> prompt_text, initial_text;
    // Unlike execFile, no default text is supplied for a missing prompt.
    if (!context.evalOptionalExprAsString(prompt, kQKExecErrorAnswerOperand, prompt_text.value) ||
        !context.evalOptionalExprAsString(initial, kQKExecErrorAnswerOperand, initial_text.value) ||
        !QKDialogResolveInitial(context, initial_text.value))
        return;
    QKDialogExecAnswerFolder(context, false, prompt_text.value, initial_text.value, title_text, as_sheet);
}

void QKAnswer::execMessage(QKExecutionContext &context, QKStringRef title_text) {
    QKValueHolder<QKStringRef> prompt_text;
    QKStringListHolder label_texts;
    if (!context.evalOptionalExprAsString(prompt, kQKExecErrorAnswerMessage, prompt_text.value) ||
        !QKDialogEvalList(context, labels, kQKExecErrorAnswerMessage, label_texts))
        return;
    // The type goes along because all forms without a case of their own in exec end up here, and
    // the code is what tells them apart.
    QKDialogExecAnswerNotify(context, type, prompt_text.value, label_texts.items, label_texts.count, title_text,
                             as_sheet);
}

// ---------------------------------------------------------------------------------------
// ask

QKAsk::~QKAsk() {
    delete title;
    delete prompt;
    delete answer;
    delete filter;
}

// prompt ["with" initial] ["with" "filter" x | "with" "type" t {"or" ["type"] t}]
int QKAsk::parseFile(QKScriptTokenizer &tokenizer) {
    // The ask node has no separate field for the initial path: it is kept in answer, which holds
    // the default reply in the question forms.
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorAskPrompt, prompt) == 0 ||
        QKDialogParseInitial(tokenizer, kQKParseErrorAskOperand, answer) == 0)
        return 0;
    // parseInitial leaves the "with" of a clause unread, so it is still there to be taken here.
    if (!QKDialogSkipWith(tokenizer))
        return 1;
    if (QKDialogSkipFilter(tokenizer))
        return QKCommandParseOperand(tokenizer, false, kQKParseErrorAskOperand, filter);
    if (QKDialogSkipType(tokenizer))
        return QKDialogParseFactorList(tokenizer, true, kQKParseErrorAskOperand, types);
    return QKCommandFail(tokenizer, kQKParseErrorAskOperand);
}

// prompt ["with" ["hint"] answer]
int QKAsk::parseQuestion(QKScriptTokenizer &tokenizer) {
    if (QKCommandParseOperand(tokenizer, false, kQKParseErrorAskPrompt, prompt) == 0)
        return 0;
    if (!QKDialogSkipWith(tokenizer))
        return 1;
    // "hint" only sets a flag; the text after it is still the answer operand. `with hint "Name"`
    // gives hint true and answer "Name", while `with "Name"` gives the same answer with hint
    // false. An operand is required in both cases.
    hint = QKDialogSkipDialogWord(tokenizer, kQKDialogTypeHint);
    return QKCommandParseOperand(tokenizer, false, kQKParseErrorAskOperand, answer);
}

int QKAsk::parse(QKScriptTokenizer &tokenizer) {
    recordPosition(tokenizer);
    const QKKeywordEntry *entry = QKCommandReadWord(tokenizer, kQKKeywordTableDialogs);
    if (entry != nullptr)
        type = uint8_t(entry->which);
    int ok;
    switch (type) {
    case kQKDialogTypeFile:
        ok = parseFile(tokenizer);
        break;
    case kQKDialogTypePassword:
        // "clear" replaces the password type instead of setting a flag of its own. The switch has
        // already branched, so the question is parsed the same way, and exec turns the type back
        // into a boolean.
        if (QKDialogSkipDialogWord(tokenizer, kQKDialogTypeClear))
            type = kQKDialogTypeClear;
        ok = parseQuestion(tokenizer);
        break;
    case kQKDialogTypePlain:
    case kQKDialogTypeError:
    case kQKDialogTypeInformation:
    case kQKDialogTypeQuestion:
    case kQKDialogTypeWarning:
        ok = parseQuestion(tokenizer);
        break;
    default:
        // Any other dialog word begins the prompt; the type keeps its code.
        tokenizer.backup();
        ok = parseQuestion(tokenizer);
        break;
    }
    if (ok == 0)
        return 0;
    return QKDialogParseTail(tokenizer, title, as_sheet);
}

void QKAsk::exec(QKExecutionContext &context) {
    QKValueHolder<QKStringRef> title_text;
    // As in the answer command, the title comes first and a failure in it ends the command before
    // any other operand is evaluated.
    if (!context.evalOptionalExprAsString(title, kQKExecErrorDialogTitle, title_text.value))
        return;
    // Only this type uses the file operands. All others, including those kept by the default
    // branch of parse, go on as a question or password.
    if (type == kQKDialogTypeFile) {
        execFile(context, title_text.value);
        return;
    }
    QKValueHolder<QKStringRef> prompt_text, answer_text;
    // The prompt is evaluated before the answer, and the answer is not evaluated at all if the
    // prompt fails.
    if (!context.evalOptionalExprAsString(prompt, kQKExecErrorAskText, prompt_text.value) ||
        !context.evalOptionalExprAsString(answer, kQKExecErrorAskText, answer_text.value))
        return;
    if (type == kQKDialogTypePassword || type == kQKDialogTypeClear)
        QKDialogExecAskPassword(context, type == kQKDialogTypeClear, prompt_text.value, answer_text.value, hint,
                                title_text.value, as_sheet);
    else
        QKDialogExecAskQuestion(context, type, prompt_text.value, answer_text.value, hint, title_text.value,
                                as_sheet);
}

void QKAsk::execFile(QKExecutionContext &context, QKStringRef title_text) {
    QKValueHolder<QKStringRef> prompt_text, initial_text, filter_text;
    QKStringListHolder type_texts;
    if (!context.evalOptionalExprAsString(prompt, kQKExecErrorAnswerOperand, prompt_text.value) ||
        !context.evalOptionalExprAsString(answer, kQKExecErrorAnswerOperand, initial_text.value) ||
        !context.evalOptionalExprAsString(filter, kQKExecErrorAnswerOperand, filter_text.value) ||
        !QKDialogResolveInitial(context, initial_text.value) ||
        !QKDialogEvalList(context, types, kQKExecErrorAnswerOperand, type_texts))
        return;
    // Three outcomes are possible: a type list, a filter, or neither. The filter test looks at the
    // parsed expression and not at its evaluated text, so a filter clause that yields an empty
    // string still selects the filter dialog.
    if (type_texts.count != 0)
        QKDialogExecAskFileWithTypes(context, prompt_text.value, initial_text.value, type_texts.items,
                                     type_texts.count, title_text, as_sheet);
    else if (filter != nullptr)
        QKDialogExecAskFileWithFilter(context, prompt_text.value, initial_text.value, filter_text.value, title_text,
                                      as_sheet);
    else
        QKDialogExecAskFile(context, prompt_text.value, initial_text.value, title_text, as_sheet);
}
