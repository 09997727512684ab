// The execution context: lifetime, error recording, "it", the run-time variable lookup, the
// secure-mode guards and the comparison options.

#include "script/execution_context.h"
#include "script/script_host.h"

#include "runtime/display.h"
#include "script/error_list.h"
#include "script/secure_mode_checks.h"
#include "script/syntax_node.h"
#include "util/number_conversion.h"

#include <cstddef>

// The record's fields stay in their documented order.
static_assert(offsetof(QKExecutionContext, status) < offsetof(QKExecutionContext, object) &&
                  offsetof(QKExecutionContext, object) < offsetof(QKExecutionContext, behaviourUse) &&
                  offsetof(QKExecutionContext, behaviourUse) < offsetof(QKExecutionContext, handlerList) &&
                  offsetof(QKExecutionContext, handlerList) < offsetof(QKExecutionContext, handler) &&
                  offsetof(QKExecutionContext, handler) < offsetof(QKExecutionContext, numberFormatWidth) &&
                  offsetof(QKExecutionContext, centuryCutoff) < offsetof(QKExecutionContext, line) &&
                  offsetof(QKExecutionContext, column) < offsetof(QKExecutionContext, convertOctals) &&
                  offsetof(QKExecutionContext, numericEvaluation) < offsetof(QKExecutionContext, itemDelimiter) &&
                  offsetof(QKExecutionContext, lineDelimiter) < offsetof(QKExecutionContext, rowDelimiter),
              "execution context field order");

// A context made before the value library starts (a static one) holds no delimiters.
static QKStringRef QKExecRetained(QKStringRef string) {
    // Gives the new holder a reference of its own, or null when there is no string to retain.
    return string != nullptr ? QKValueRetain(string) : nullptr;
}

// The object, behaviour and handler fields are copied as they stand; only the four delimiters gain
// a reference, because each context holds its own. A field added to the context must be added here
// and in the assignment operator too.
QKExecutionContext::QKExecutionContext(const QKExecutionContext &other)
    : status(other.status), object(other.object), behaviourUse(other.behaviourUse), handlerList(other.handlerList),
      handler(other.handler), numberFormatWidth(other.numberFormatWidth),
      numberFormatMaxFraction(other.numberFormatMaxFraction), numberFormatMinFraction(other.numberFormatMinFraction),
      centuryCutoff(other.centuryCutoff), line(other.line), column(other.column), convertOctals(other.convertOctals),
      caseSensitive(other.caseSensitive), formSensitive(other.formSensitive), wholeMatches(other.wholeMatches),
      useSystemDate(other.useSystemDate), useUnicode(other.useUnicode), numericEvaluation(other.numericEvaluation),
      itemDelimiter(QKExecRetained(other.itemDelimiter)), columnDelimiter(QKExecRetained(other.columnDelimiter)),
      lineDelimiter(QKExecRetained(other.lineDelimiter)), rowDelimiter(QKExecRetained(other.rowDelimiter)) {}

QKExecutionContext &QKExecutionContext::operator=(const QKExecutionContext &other) {
    // Nothing needs to change when a context is assigned to itself.
    if (this == &other)
        return *this;
    // The old delimiters are set aside and released only after the new ones are retained. Both
    // contexts often hold the same string, and releasing first could destroy it when this context
    // had the last other reference.
    QKStringRef old[4] = {itemDelimiter, columnDelimiter, lineDelimiter, rowDelimiter};
    status = other.status;
    object = other.object;
    behaviourUse = other.behaviourUse;
    handlerList = other.handlerList;
    handler = other.handler;
    numberFormatWidth = other.numberFormatWidth;
    numberFormatMaxFraction = other.numberFormatMaxFraction;
    numberFormatMinFraction = other.numberFormatMinFraction;
    centuryCutoff = other.centuryCutoff;
    line = other.line;
    column = other.column;
    convertOctals = other.convertOctals;
    caseSensitive = other.caseSensitive;
    formSensitive = other.formSensitive;
    wholeMatches = other.wholeMatches;
    useSystemDate = other.useSystemDate;
    useUnicode = other.useUnicode;
    numericEvaluation = other.numericEvaluation;
    itemDelimiter = QKExecRetained(other.itemDelimiter);
    columnDelimiter = QKExecRetained(other.columnDelimiter);
    lineDelimiter = QKExecRetained(other.lineDelimiter);
    rowDelimiter = QKExecRetained(other.rowDelimiter);
    for (QKStringRef s : old)
        QKValueRelease(s);
    return *this;
}


// ---------------------------------------------------------------------------------------
// Errors.

void QKExecutionContext::legacyThrow(uint16_t error, QKValueRef hint) {
    // The error is recorded at the context's current line and column, so these must be set before
    // the call. Without an error list the record is skipped, but the status still becomes error
    // and the statement fails.
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->add(error, line, column, hint);
    status = kQKExecutionStatusError;
}

// As legacyThrow, with a plain number as the hint, so the caller needs no value for it.
void QKExecutionContext::legacyThrowWithNumber(uint16_t error, uint32_t number) {
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->addWithNumber(error, line, column, number);
    status = kQKExecutionStatusError;
}

void QKExecutionContext::userThrow(QKValueRef value) {
    QKStringRef text = nullptr;
    // A value that has no text form still throws, with the empty text. The retain gives that
    // constant a reference to match the release below, so both paths end alike.
    if (!convertToString(value, text))
        text = QKValueRetain(kQKEmptyString);
    // The script's own text is set on the error list, with no error number, line or column passed
    // from here.
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->setText(text, true);
    QKValueRelease(text);
    status = kQKExecutionStatusError;
}

// "It" and the run-time variable lookup are the handlers' (handler_call.cpp).

// The object a plug-in's handler serves is the context's: its weak handle, with one more
// reference for the caller. False when there is no object or no handle can be made.
bool QKExecutionContext::getExternalContextObjectHandle(QKObjectHandle *&r_handle) {
    // Cleared first, so that each failing return leaves the caller with null and not an old
    // handle.
    r_handle = nullptr;
    // The host table and its get_handle entry are both optional, so each is tested before the
    // call. This method sets no status itself; a caller has to act on false.
    if (object == nullptr || QKscripthost == nullptr || QKscripthost->get_handle == nullptr)
        return false;
    r_handle = QKscripthost->get_handle(object);
    return r_handle != nullptr;
}

// ---------------------------------------------------------------------------------------
// Secure mode.

static bool QKExecGuard(bool allowed, uint32_t &x_status) {
    // A refusal sets the status, but permission does not clear it, so an earlier error survives a
    // later successful check. No error number is recorded here.
    if (!allowed)
        x_status = kQKExecutionStatusError;
    return allowed;
}

// This guard and the four after it pair one secure-mode check with the context's own status. A
// caller should stop when the result is false, since the guard only reports and does not end the
// statement.
bool QKExecutionContext::ensureDiskAccessIsAllowed() {
    return QKExecGuard(QKSecureModeCheckDisk(0, 0), status);
}
bool QKExecutionContext::ensureNetworkIsAllowed() {
    return QKExecGuard(QKSecureModeCheckNetwork(0, 0), status);
}
bool QKExecutionContext::ensureProcessIsAllowed() {
    return QKExecGuard(QKSecureModeCheckProcess(0, 0), status);
}
bool QKExecutionContext::ensurePrintingIsAllowed() {
    return QKExecGuard(QKSecureModeCheckPrinting(0, 0), status);
}
bool QKExecutionContext::ensurePrivacyIsAllowed() {
    return QKExecGuard(QKSecureModeCheckPrivacy(0, 0), status);
}

// The same five guards for callers that have a status word but no context. The pointer is
// dereferenced without a test, so it must not be null.
bool QKExecEnsureDiskAccessIsAllowed(uint32_t *x_status) {
    return QKExecGuard(QKSecureModeCheckDisk(0, 0), *x_status);
}
bool QKExecEnsureNetworkIsAllowed(uint32_t *x_status) {
    return QKExecGuard(QKSecureModeCheckNetwork(0, 0), *x_status);
}
bool QKExecEnsureProcessIsAllowed(uint32_t *x_status) {
    return QKExecGuard(QKSecureModeCheckProcess(0, 0), *x_status);
}
bool QKExecEnsurePrintingIsAllowed(uint32_t *x_status) {
    return QKExecGuard(QKSecureModeCheckPrinting(0, 0), *x_status);
}
bool QKExecEnsurePrivacyIsAllowed(uint32_t *x_status) {
    return QKExecGuard(QKSecureModeCheckPrivacy(0, 0), *x_status);
}

// ---------------------------------------------------------------------------------------

QKStringOptions QKExecutionContext::getStringOptions() const {
    // The two flags are independent and give four options: with both off the comparison is
    // caseless, with only caseSensitive on it is normalized, with only formSensitive on it is
    // folded, and with both on it is exact.
    if (caseSensitive)
        return formSensitive ? kQKStringOptionExact : kQKStringOptionNormalized;
    return formSensitive ? kQKStringOptionFolded : kQKStringOptionCaseless;
}

// Deletes a whole chain linked through next; a null list does nothing. The caller gives up the
// chain, so no pointer to one of its statements may be used afterwards.
void QKStatementListDestroy(QKStatement *first) {
    while (first != nullptr) {
        // The link is read before the delete, because the node's memory is gone after it.
        QKStatement *next = first->next;
        delete first;
        first = next;
    }
}

// Passes the lookup on to the display, so script code can resolve a colour text without including
// the display header. The result is the display's own, and no status is set here.
bool QKExecLookupColor(QKStringRef text, QKColor &r_color) {
    return QKDisplay::lookupColor(text, r_color);
}
