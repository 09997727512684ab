// The Printing module over the current printer (see the header). Each print command checks
// that printing is allowed and, for the card forms, that the stack is open; the printer base
// (runtime/printer.*, exec/printer.cpp) does the job itself and reports through "the
// result".
#include "exec/printing.h"

#include "exec/custom_printer.h"
#include "objects/engine_utilities.h"
#include "objects/object.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/printer.h"
#include "script/execution_context.h"
#include "stacks/card.h"
#include "stacks/stack.h"

#include <string>

namespace {

// Thrown by CanPrint for a stack that is closed or missing, before the printer is touched.
constexpr uint16_t kQKExecErrorPrintStackNotOpen = 411;
// Shared by the device output and page range parsers, which pass the whole refused text along with
// it.
constexpr uint16_t kQKExecErrorPrintBadText = 438;

// The system printer while a custom printer is current.
QKPrinter *s_system_printer = nullptr;

// Besides handing back the current printer, this marks the execution as failed when there is none.
// A caller that gets null therefore only has to return; after any other answer it may use
// QKprinter directly.
QKPrinter *Current(QKExecutionContext &ctx) {
    if (QKprinter == nullptr)
        ctx.status = kQKExecutionStatusError;
    return QKprinter;
}

// A custom printer goes with its job abandoned, so that its driver sees no half-made
// document.
void DestroyCustom(QKPrinter *printer) {
    if (printer == nullptr)
        return;
    if (printer->getJobDepth() > 0) {
        // Cancelling lowers no level of the job, so each open level still has to be closed before
        // the printer can be deleted.
        printer->cancelJob();
        while (printer->getJobDepth() > 0)
            printer->closeJob();
    }
    delete printer;
}

// The stack of the object whose script is running, else the default stack. It can still be null
// when neither exists.
QKStack *RunningStack(QKExecutionContext &ctx) {
    QKStack *stack = ctx.object != nullptr ? ctx.object->getStack() : nullptr;
    return stack != nullptr ? stack : QKdefaultstack;
}

bool IsOpen(const QKStack *stack) {
    return stack != nullptr && stack->getOpenCount() != 0;
}

// Steps 2-3 of the card commands; the watch cursor and the empty result follow.
bool CanPrint(QKExecutionContext &ctx, QKStack *stack) {
    if (!ctx.ensurePrintingIsAllowed())
        return false;
    // A null stack counts as not open, so a command that found no card or no default stack ends
    // here with error 411 instead of reaching the printer.
    if (!IsOpen(stack)) {
        ctx.legacyThrow(kQKExecErrorPrintStackNotOpen);
        return false;
    }
    return Current(ctx) != nullptr;
}

// Shows the watch cursor for as long as the object lives, so it must be a named local that
// outlasts the print call. Every return from the command then hides the cursor again.
class WatchCursor {
public:
    explicit WatchCursor(QKExecutionContext &ctx) : m_stack(RunningStack(ctx)) {
        // The result is emptied before the printing starts; done afterwards, it would wipe out
        // what the printer has reported about the job.
        ctx.setTheResultToEmpty();
        QKWatchCursorShow(m_stack, true);
    }
    ~WatchCursor() { QKWatchCursorHide(m_stack, true); }

private:
    // Kept from the constructor, so that the hide goes to the same stack as the show even if the
    // default stack changes during the printing.
    QKStack *m_stack;
};

// Two corners as a rectangle; a corner left of or above the first gives an empty side
// rather than a wrapped one.
QKRectangle Corners(QKPoint from, QKPoint to) {
    // From 10,20 to 110,70 gives width 100 and height 50; to 5,70 instead, the width would be -5
    // and is held at 0. The largest difference of two 16-bit coordinates, 65535, still fits the
    // unsigned side.
    int32_t width = int32_t(to.x) - from.x;
    int32_t height = int32_t(to.y) - from.y;
    return {from.x, from.y, uint16_t(width < 0 ? 0 : width), uint16_t(height < 0 ? 0 : height)};
}

// Null when no card was given and there is no default stack to supply one; StackOfCard passes that
// null on, and CanPrint turns it into an error.
QKCard *CardOrDefault(QKCard *card) {
    if (card != nullptr)
        return card;
    return QKdefaultstack != nullptr ? QKdefaultstack->getCurrentCard() : nullptr;
}

QKStack *StackOfCard(QKCard *card) {
    return card != nullptr ? card->getStack() : nullptr;
}

void PrintAll(QKExecutionContext &ctx, QKStack *stack, bool marked_only, const QKRectangle *area) {
    // The default stack is filled in before CanPrint, so that the check for an open stack is made
    // on the stack that will be printed.
    if (stack == nullptr)
        stack = QKdefaultstack;
    if (!CanPrint(ctx, stack))
        return;
    WatchCursor cursor(ctx);
    QKprinter->printAllCards(stack, marked_only, area);
}

void PrintOne(QKExecutionContext &ctx, QKCard *card, const QKRectangle *area) {
    // As in PrintAll, a null area goes through to the printer, which then chooses the source
    // rectangle itself.
    card = CardOrDefault(card);
    if (!CanPrint(ctx, StackOfCard(card)))
        return;
    WatchCursor cursor(ctx);
    QKprinter->printCard(card, area);
}

void PrintSome(QKExecutionContext &ctx, int32_t count, const QKRectangle *area) {
    // The count runs from the current card of the default stack; there is no way to name another
    // stack here.
    QKStack *stack = QKdefaultstack;
    if (!CanPrint(ctx, stack))
        return;
    WatchCursor cursor(ctx);
    QKprinter->printSomeCards(stack, count, area);
}

void PrintInto(QKExecutionContext &ctx, QKCard *card, const QKRectangle *area, const QKRectangle &destination) {
    card = CardOrDefault(card);
    if (!CanPrint(ctx, StackOfCard(card)))
        return;
    WatchCursor cursor(ctx);
    // CanPrint has refused a card without an open stack, so the card can be used here without a
    // test. With no area the source is the full card rectangle, with no allowance for the scroll.
    QKprinter->printCardIntoRect(card, area != nullptr ? *area : card->getRect(), destination);
}

// The check for commands that print no card: it asks for permission and a printer but, unlike
// CanPrint, for no open stack.
bool Allowed(QKExecutionContext &ctx) {
    return ctx.ensurePrintingIsAllowed() && Current(ctx) != nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Device output.

bool QKPrintDeviceOutputParse(QKExecutionContext &ctx, QKStringRef text, QKPrintDeviceOutput &r_output) {
    // Set before any return, so that a refused text leaves an output with no path, which can be
    // freed like any other.
    r_output = {0, nullptr};
    if (QKStringIsEqualToCString(text, "preview", kQKStringOptionCaseless)) {
        r_output.kind = kQKPrinterOutputPreview;
        return true;
    }
    if (QKStringIsEqualToCString(text, "device", kQKStringOptionCaseless)) {
        r_output.kind = kQKPrinterOutputDevice;
        return true;
    }
    // For "file:/tmp/a.pdf" the colon is at 4, the head is "file" and the path starts at 5. Only
    // the first colon divides the text, so a path may hold more of them, and "file:" alone gives
    // an empty path.
    uint32_t colon = 0;
    if (text != nullptr && QKStringFirstIndexOfChar(text, ':', 0, kQKStringOptionExact, colon)) {
        QKStringRef head = nullptr;
        bool file = QKStringCopySubstring(text, 0, colon, head) &&
                    QKStringIsEqualToCString(head, "file", kQKStringOptionCaseless);
        QKValueRelease(head);
        if (file) {
            QKStringRef path = nullptr;
            if (!QKStringCopySubstring(text, colon + 1, QKStringGetLength(text) - colon - 1, path)) {
                ctx.status = kQKExecutionStatusError;
                return false;
            }
            // The new path string now belongs to r_output and is let go by
            // QKPrintDeviceOutputFree.
            r_output = {kQKPrinterOutputFile, path};
            return true;
        }
    }
    ctx.legacyThrow(kQKExecErrorPrintBadText, text);
    return false;
}

bool QKPrintDeviceOutputFormat(QKExecutionContext &, const QKPrintDeviceOutput &output, QKStringRef &r_text) {
    switch (output.kind) {
    case kQKPrinterOutputPreview: return QKStringCreateWithCString("preview", r_text);
    case kQKPrinterOutputDevice: return QKStringCreateWithCString("device", r_text);
    case kQKPrinterOutputFile:
        return QKStringFormat(r_text, "file:%@", output.path != nullptr ? output.path : kQKEmptyString);
    // This word is only written: QKPrintDeviceOutputParse does not accept it as an output.
    case kQKPrinterOutputSystem: return QKStringCreateWithCString("system", r_text);
    default: return false;
    }
}

void QKPrintDeviceOutputFree(QKExecutionContext &, QKPrintDeviceOutput &x_output) {
    QKValueRelease(x_output.path);
    // With the path emptied, freeing the same output again has no string left to release.
    x_output.path = nullptr;
}

// ---------------------------------------------------------------------------------------
// Page ranges.

namespace {

// A bound of an item: its text converted by the context as any integer operand is. A page
// number is never negative, and one past the 32-bit range would wrap round to another
// page, so both are refused; that also keeps every formatted list readable again.
bool ParseBound(QKExecutionContext &ctx, QKStringRef text, uint32_t start, uint32_t count, int32_t &r_bound) {
    QKStringRef part = nullptr;
    if (!QKStringCopySubstring(text, start, count, part))
        return false;
    double real = 0;
    // The real value is tested first, because the limits lie beyond what an int32_t can show:
    // 4294967298 cut to 32 bits would pass as page 2. The bounds of -0.5 and 2147483647.5 take in
    // just the numbers that round to 0 up to the largest int32_t. An empty part is refused, so
    // "1-", "-3" and "1,,3" all fail.
    bool ok = !QKStringIsEmpty(part) && ctx.convertToReal(part, real) && real > -0.5 && real < 2147483647.5 &&
              ctx.convertToInteger(part, r_bound) && r_bound >= 0;
    QKValueRelease(part);
    return ok;
}

} // namespace

// The count carries the kind: 0 is all, -1 current, -2 the selection, and a positive count is the
// number of ranges in the list. Only the last has a list; an empty text means all.
bool QKPrinterPageRangeParse(QKExecutionContext &ctx, QKStringRef text, QKPrinterPageRange &r_range) {
    r_range = {0, nullptr};
    if (QKStringIsEmpty(text) || QKStringIsEqualToCString(text, "all", kQKStringOptionCaseless))
        return true;
    if (QKStringIsEqualToCString(text, "current", kQKStringOptionCaseless)) {
        r_range.count = -1;
        return true;
    }
    if (QKStringIsEqualToCString(text, "selection", kQKStringOptionCaseless)) {
        r_range.count = -2;
        return true;
    }
    uint32_t length = QKStringGetLength(text);
    uint32_t start = 0;
    QKRange *list = nullptr;
    int32_t count = 0;
    bool ok = true;
    // The test is <= so that a comma at the end is noticed: "1," has length 2, and the pass with
    // start 2 finds an empty item and refuses the text. "2,4-6" has items at 0 and 2, and the
    // start then becomes 6, past its length of 5.
    while (ok && start <= length) {
        uint32_t end = length;
        QKStringFirstIndexOfChar(text, ',', start, kQKStringOptionExact, end);
        uint32_t dash = end;
        // The search stays within the item, so in "1,3-5" the dash of the second item is not taken
        // for one of the first. A dash equal to end marks an item without one.
        if (!QKStringFirstIndexOfCharInRange(text, '-', start, end - start, kQKStringOptionExact, dash))
            dash = end;
        int32_t first = 0, last = 0;
        // A single page becomes a range with equal ends: "4" is 4 to 4, while "4-6" has both
        // bounds parsed on their own.
        ok = ParseBound(ctx, text, start, dash - start, first) &&
             (dash == end ? (last = first, true) : ParseBound(ctx, text, dash + 1, end - dash - 1, last));
        // A range written backwards is accepted and turned round, so "7-3" is read as 3 to 7.
        if (ok && first > last) {
            int32_t swap = first;
            first = last;
            last = swap;
        }
        // Both list and count are updated by this call. Its failure is not the fault of the text,
        // so it sets the error status instead of throwing the bad text error.
        if (ok && !QKRangeListInclude(list, count, first, last)) {
            QKMemoryDeallocate(list);
            ctx.status = kQKExecutionStatusError;
            return false;
        }
        start = end + 1;
    }
    if (!ok) {
        // An earlier item may already have built a list before a later one was refused, and nobody
        // else would free it.
        QKMemoryDeallocate(list);
        ctx.legacyThrow(kQKExecErrorPrintBadText, text);
        return false;
    }
    // The list passes to the caller here and is given back through QKPrinterPageRangeFree.
    r_range = {count, list};
    return true;
}

bool QKPrinterPageRangeFormat(QKExecutionContext &, const QKPrinterPageRange &range, QKStringRef &r_text) {
    switch (range.count) {
    case -2: return QKStringCreateWithCString("selection", r_text);
    case -1: return QKStringCreateWithCString("current", r_text);
    case 0: return QKStringCreateWithCString("all", r_text);
    default: break;
    }
    // Any other negative count, or a positive one without its list, has no text form and is
    // reported as a failure.
    if (range.count < 0 || range.ranges == nullptr)
        return false;
    // The ranges 2 to 2 and 4 to 6 come out as "2,4-6", a form that QKPrinterPageRangeParse reads
    // back.
    std::string text;
    for (int32_t i = 0; i < range.count; i++) {
        const QKRange &r = range.ranges[i];
        if (i > 0)
            text += ',';
        text += std::to_string(r.lo);
        if (r.hi != r.lo)
            text += '-' + std::to_string(r.hi);
    }
    return QKStringCreateWithCString(text.c_str(), r_text);
}

void QKPrinterPageRangeFree(QKExecutionContext &, QKPrinterPageRange &x_range) {
    QKMemoryDeallocate(x_range.ranges);
    // The count is reset along with the pointer, so that no positive count is left standing over a
    // freed list.
    x_range = {0, nullptr};
}

namespace {

// These six functions fit the typed parse, format and free calls to the untyped pointers of
// QKExecCustomTypeInfo. Each cast must name the same struct as the size in the table that uses the
// function.
bool ParseOutput(QKExecutionContext &ctx, QKStringRef text, void *r_value) {
    return QKPrintDeviceOutputParse(ctx, text, *static_cast<QKPrintDeviceOutput *>(r_value));
}
bool FormatOutput(QKExecutionContext &ctx, const void *value, QKStringRef &r_text) {
    return QKPrintDeviceOutputFormat(ctx, *static_cast<const QKPrintDeviceOutput *>(value), r_text);
}
void FreeOutput(QKExecutionContext &ctx, void *value) {
    QKPrintDeviceOutputFree(ctx, *static_cast<QKPrintDeviceOutput *>(value));
}
bool ParseRange(QKExecutionContext &ctx, QKStringRef text, void *r_value) {
    return QKPrinterPageRangeParse(ctx, text, *static_cast<QKPrinterPageRange *>(r_value));
}
bool FormatRange(QKExecutionContext &ctx, const void *value, QKStringRef &r_text) {
    return QKPrinterPageRangeFormat(ctx, *static_cast<const QKPrinterPageRange *>(value), r_text);
}
void FreeRange(QKExecutionContext &ctx, void *value) {
    QKPrinterPageRangeFree(ctx, *static_cast<QKPrinterPageRange *>(value));
}

} // namespace

// Describes the values that QKPrintingGetPrinterOutput and QKPrintingSetPrinterOutput pass as
// untyped pointers; a change of struct has to be made in all of these places together.
const QKExecCustomTypeInfo kQKPrinterPrintDeviceOutputTypeInfo = {
    .name = "Printer.PrintDeviceOutput", .size = sizeof(QKPrintDeviceOutput), .parse = ParseOutput,
    .format = FormatOutput, .free = FreeOutput};
// The same for the print ranges, whose getter and setter cast their pointers to
// QKPrinterPageRange.
const QKExecCustomTypeInfo kQKPrintingPrinterPageRangeTypeInfo = {
    .name = "Printing.PrinterPageRange", .size = sizeof(QKPrinterPageRange), .parse = ParseRange,
    .format = FormatRange, .free = FreeRange};

// ---------------------------------------------------------------------------------------
// The current and the system printer.

QKPrinter *QKPrintingGetSystemPrinter() {
    // Null as long as no custom printer has taken over; QKprinter is then the system printer
    // itself.
    return s_system_printer;
}

void QKPrintingRestoreSystemPrinter() {
    // Nothing was replaced, so there is nothing to undo. This lets close, cancel and reset call
    // the function without asking which kind of printer is current.
    if (s_system_printer == nullptr)
        return;
    // The system printer is put back before the custom one is destroyed, so that code run by the
    // destruction finds a valid printer in QKprinter.
    QKPrinter *custom = QKprinter;
    QKprinter = s_system_printer;
    s_system_printer = nullptr;
    // Guards against deleting the system printer when it is already the current one.
    if (custom != QKprinter)
        DestroyCustom(custom);
}

// ---------------------------------------------------------------------------------------
// Print commands.

void QKPrintingExecPrintAllCards(QKExecutionContext &ctx, QKStack *stack, bool marked_only) {
    // The null area leaves the printer to use the full card rectangle.
    PrintAll(ctx, stack, marked_only, nullptr);
}

void QKPrintingExecPrintRectOfAllCards(QKExecutionContext &ctx, QKStack *stack, bool marked_only, QKPoint from,
                                       QKPoint to) {
    // The rectangle lives on this function's stack; that is enough because the printing is
    // finished when PrintAll returns.
    QKRectangle area = Corners(from, to);
    PrintAll(ctx, stack, marked_only, &area);
}

void QKPrintingExecPrintCard(QKExecutionContext &ctx, QKCard *card) {
    // A null card stands for the current card of the default stack, which PrintOne fills in.
    PrintOne(ctx, card, nullptr);
}

void QKPrintingExecPrintRectOfCard(QKExecutionContext &ctx, QKCard *card, QKPoint from, QKPoint to) {
    QKRectangle area = Corners(from, to);
    PrintOne(ctx, card, &area);
}

void QKPrintingExecPrintSomeCards(QKExecutionContext &ctx, int32_t count) {
    PrintSome(ctx, count, nullptr);
}

void QKPrintingExecPrintRectOfSomeCards(QKExecutionContext &ctx, int32_t count, QKPoint from, QKPoint to) {
    QKRectangle area = Corners(from, to);
    PrintSome(ctx, count, &area);
}

void QKPrintingExecPrintCardIntoRect(QKExecutionContext &ctx, QKCard *card, QKRectangle destination) {
    // Here the script gives the place on the page, so the printer draws straight into it and the
    // layout is not asked.
    PrintInto(ctx, card, nullptr, destination);
}

void QKPrintingExecPrintRectOfCardIntoRect(QKExecutionContext &ctx, QKCard *card, QKPoint from, QKPoint to,
                                           QKRectangle destination) {
    QKRectangle area = Corners(from, to);
    PrintInto(ctx, card, &area, destination);
}

void QKPrintingExecPrintBreak(QKExecutionContext &ctx) {
    // The default stack must be open even though no card is drawn, as for the commands that do
    // print cards.
    if (!CanPrint(ctx, QKdefaultstack))
        return;
    WatchCursor cursor(ctx);
    QKprinter->printBreak();
}

void QKPrintingExecPrintAnchor(QKExecutionContext &ctx, QKStringRef name, QKPoint location) {
    // The printer opens and closes the job itself, so this works both inside an open job and
    // alone. The links and bookmarks below do the same.
    if (Allowed(ctx))
        QKprinter->printAnchor(name, location.x, location.y);
}

void QKPrintingExecPrintLink(QKExecutionContext &ctx, int32_t type, QKStringRef target, QKRectangle area) {
    if (Allowed(ctx))
        QKprinter->printLink(target, area, type);
}

void QKPrintingExecPrintNativeBookmark(QKExecutionContext &ctx, QKStringRef title, QKPoint location, uint32_t level,
                                       bool closed) {
    if (Allowed(ctx))
        QKprinter->printBookmark(title, location.x, location.y, int32_t(level > INT32_MAX ? INT32_MAX : level),
                                 closed);
}

void QKPrintingExecPrintUnicodeBookmark(QKExecutionContext &ctx, QKDataRef title, QKPoint location, uint32_t level,
                                        bool closed) {
    QKStringRef text = nullptr;
    // Null data gives no bytes and so an empty title. Of 7 bytes only 6 are decoded, that is three
    // UTF-16 units.
    uint32_t bytes = title != nullptr ? QKDataGetByteCount(title) : 0;
    // An odd last byte is no whole unit.
    if (!QKStringCreateWithBytes(bytes != 0 ? QKDataGetBytePtr(title) : nullptr, bytes & ~1u,
                                 kQKStringEncodingUTF16, false, text)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    // The permission and printer checks are left to this call; the string is released afterwards
    // whether or not anything was printed.
    QKPrintingExecPrintNativeBookmark(ctx, text, location, level, closed);
    QKValueRelease(text);
}

// ---------------------------------------------------------------------------------------
// Printing control.

void QKPrintingExecOpenPrinting(QKExecutionContext &ctx) {
    if (Allowed(ctx))
        QKprinter->openJob();
}

void QKPrintingExecOpenPrintingWithDialog(QKExecutionContext &ctx, bool sheet) {
    if (Current(ctx) == nullptr)
        return;
    QKStringRef answer = nullptr;
    if (!QKprinter->doPrinterDialog(sheet, answer)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    // Only an empty answer lets the printing go on. Every other one, including that the dialog
    // could not be opened, is reported to the script as "Cancel".
    bool cancelled = !QKStringIsEmpty(answer);
    QKValueRelease(answer);
    if (cancelled) {
        ctx.setTheResultToCString("Cancel");
        return;
    }
    // Emptied before the open and not after it, as openJob writes its own outcome there.
    ctx.setTheResultToEmpty();
    QKPrintingExecOpenPrinting(ctx);
}

namespace {

// The options array's texts by key; false when a value is no text.
bool CollectOptions(QKExecutionContext &ctx, QKArrayRef options, QKCustomPrinterOptions &r_options) {
    // The iterator keeps its place in this variable, which has to begin at 0 and be left alone in
    // the loop.
    uint32_t position = 0;
    QKNameRef key = nullptr;
    QKValueRef value = nullptr;
    while (QKArrayIterate(options, position, key, value)) {
        QKStringRef text = nullptr;
        if (!ctx.convertToString(value, text))
            return false;
        char *k = nullptr, *v = nullptr;
        bool ok = QKStringConvertToCString(QKNameGetString(key), k) && QKStringConvertToCString(text, v);
        QKValueRelease(text);
        // The list needs copies of its own, because both buffers are freed just below.
        if (ok)
            r_options.emplace_back(k, v);
        // Both buffers are freed on either outcome: the key may have been converted when its value
        // could not be.
        QKMemoryDeallocate(k);
        QKMemoryDeallocate(v);
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

void QKPrintingExecOpenPrintingToDestination(QKExecutionContext &ctx, QKStringRef destination, QKStringRef path,
                                             QKArrayRef options) {
    QKCustomPrinterOptions list;
    // The options are read and the printer is made before anything global changes, so a failure up
    // to that point leaves the current printer in place.
    if (options != nullptr && !CollectOptions(ctx, options, list)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    // A null list says that no options were given, which create can tell apart from an empty
    // array.
    QKCustomPrinter *custom = QKCustomPrinter::create(destination, path, options != nullptr ? &list : nullptr);
    if (custom == nullptr) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    // A custom printer already current is replaced: it goes, the system printer stays.
    if (s_system_printer == nullptr) {
        // The first custom printer sets the system printer aside. A second one finds it already
        // saved and destroys the first custom printer instead; saving again would lose the system
        // printer.
        s_system_printer = QKprinter;
    } else {
        DestroyCustom(QKprinter);
    }
    QKprinter = custom;
    if (ctx.ensurePrintingIsAllowed())
        QKprinter->openJob();
}

void QKPrintingExecClosePrinting(QKExecutionContext &ctx) {
    if (Current(ctx) == nullptr)
        return;
    QKprinter->closeJob();
    // A nested close leaves the custom printer current until its job is done.
    if (QKprinter->getJobDepth() == 0)
        QKPrintingRestoreSystemPrinter();
}

void QKPrintingExecCancelPrinting(QKExecutionContext &ctx) {
    if (Current(ctx) == nullptr)
        return;
    // The cancel lowers no depth. A custom printer has its levels closed as it is destroyed, while
    // a job on the system printer still waits for its own closes.
    QKprinter->cancelJob();
    QKPrintingRestoreSystemPrinter();
}

void QKPrintingExecResetPrinting(QKExecutionContext &ctx) {
    if (Current(ctx) == nullptr)
        return;
    // The reset has to come first, while the printer whose job is open is still current; after the
    // restore it would act on the system printer.
    QKprinter->resetJob();
    QKPrintingRestoreSystemPrinter();
}

// ---------------------------------------------------------------------------------------
// Global properties.

namespace {

bool TextOf(QKExecutionContext &ctx, const char *text, QKStringRef &r_value) {
    // A null C string is a property that was never set and reads as empty text. False means that
    // the string could not be made, with the error status already set.
    if (!QKStringCreateWithCString(text != nullptr ? text : "", r_value)) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    return true;
}

} // namespace

void QKPrintingGetAvailablePrinters(QKExecutionContext &ctx, QKStringRef &r_value) {
    // The list comes from the display, not from a printer, so no current printer is needed, but
    // permission is.
    if (!ctx.ensurePrintingIsAllowed())
        return;
    if (QKdisplay == nullptr || !QKdisplay->listPrinters(r_value))
        ctx.status = kQKExecutionStatusError;
}

void QKPrintingGetPrinterFeatures(QKExecutionContext &ctx, uint32_t &r_value) {
    // Without a printer the value is left untouched and the error status set by Current is the
    // only sign. The getters below keep to the same rule.
    if (Current(ctx) != nullptr)
        r_value = uint32_t(QKprinter->getDeviceFeatures());
}

void QKPrintingGetPrinterOutput(QKExecutionContext &ctx, void *r_value) {
    if (Current(ctx) == nullptr)
        return;
    QKPrintDeviceOutput &output = *static_cast<QKPrintDeviceOutput *>(r_value);
    output.kind = QKprinter->getDeviceOutputKind();
    // Cleared first, because only a file output has a path. The string made for it belongs to the
    // receiver of the value.
    output.path = nullptr;
    if (output.kind == kQKPrinterOutputFile)
        TextOf(ctx, QKprinter->getDeviceOutputPath(), output.path);
}

void QKPrintingSetPrinterOutput(QKExecutionContext &ctx, void *value) {
    if (Current(ctx) == nullptr)
        return;
    const QKPrintDeviceOutput &output = *static_cast<const QKPrintDeviceOutput *>(value);
    QKprinter->setDeviceOutput(output.kind, output.path);
}

void QKPrintingGetPrinterName(QKExecutionContext &ctx, QKStringRef &r_value) {
    if (Current(ctx) == nullptr)
        return;
    // The name comes as a buffer that this function must free, unlike the job name, command and
    // font table, which are only read.
    char *name = QKprinter->getDeviceName();
    bool ok = name != nullptr && QKStringCreateWithCString(name, r_value);
    QKMemoryDeallocate(name);
    if (!ok) {
        ctx.status = kQKExecutionStatusError;
        r_value = nullptr;
    }
}

void QKPrintingSetPrinterName(QKExecutionContext &ctx, QKStringRef value) {
    // A name that the printer turns down is no script error: the script goes on and finds the
    // reason in the result. The settings below are handled alike.
    if (Current(ctx) != nullptr && !QKprinter->setDeviceName(value))
        ctx.setTheResultToCString("unknown printer");
}

void QKPrintingGetPrinterSettings(QKExecutionContext &ctx, QKDataRef &r_value) {
    if (Current(ctx) != nullptr && !QKprinter->getDeviceSettings(r_value)) {
        ctx.status = kQKExecutionStatusError;
        r_value = nullptr;
    }
}

void QKPrintingSetPrinterSettings(QKExecutionContext &ctx, QKDataRef value) {
    if (Current(ctx) != nullptr && !QKprinter->setDeviceSettings(value))
        ctx.setTheResultToCString("unknown printer");
}

void QKPrintingGetPrintRectangle(QKExecutionContext &ctx, QKRectangle &r_value) {
    if (Current(ctx) != nullptr)
        r_value = QKprinter->getDeviceRectangle();
}

void QKPrintingGetPrintPaperRectangle(QKExecutionContext &ctx, QKRectangle &r_value) {
    // Both properties give the same device rectangle.
    QKPrintingGetPrintRectangle(ctx, r_value);
}

void QKPrintingGetPrintPaperSize(QKExecutionContext &ctx, int32_t *r_value) {
    if (Current(ctx) == nullptr)
        return;
    // The caller's array must have room for two numbers, the width first; the setter reads them in
    // the same order.
    r_value[0] = QKprinter->getPageWidth();
    r_value[1] = QKprinter->getPageHeight();
}

void QKPrintingSetPrintPaperSize(QKExecutionContext &ctx, int32_t *value) {
    if (Current(ctx) != nullptr)
        QKprinter->setPageSize(value[0], value[1]);
}

void QKPrintingGetPrintPaperOrientation(QKExecutionContext &ctx, int32_t &r_value) {
    if (Current(ctx) != nullptr)
        r_value = QKprinter->getPageOrientation();
}

void QKPrintingSetPrintPaperOrientation(QKExecutionContext &ctx, int32_t value) {
    if (Current(ctx) != nullptr)
        QKprinter->setPageOrientation(value);
}

void QKPrintingGetPrintRotated(QKExecutionContext &ctx, bool &r_value) {
    if (Current(ctx) == nullptr)
        return;
    int32_t orientation = QKprinter->getPageOrientation();
    // Two orientations read as rotated, but the setter writes only 2 or 0. Reading the property
    // and writing it back thus turns 3 into 2 and 1 into 0.
    r_value = orientation == 2 || orientation == 3;
}

void QKPrintingSetPrintRotated(QKExecutionContext &ctx, bool value) {
    if (Current(ctx) != nullptr)
        QKprinter->setPageOrientation(value ? 2 : 0);
}

void QKPrintingGetPrintPaperScale(QKExecutionContext &ctx, double &r_value) {
    // This is the scale of the page; QKPrintingGetPrintScale reads the separate scale of the card
    // layout.
    if (Current(ctx) != nullptr)
        r_value = QKprinter->getPageScale();
}

void QKPrintingSetPrintPaperScale(QKExecutionContext &ctx, double value) {
    if (Current(ctx) != nullptr)
        QKprinter->setPageScale(value);
}

void QKPrintingGetPrintTitle(QKExecutionContext &ctx, QKStringRef &r_value) {
    if (Current(ctx) != nullptr)
        TextOf(ctx, QKprinter->getJobName(), r_value);
}

void QKPrintingSetPrintTitle(QKExecutionContext &ctx, QKStringRef value) {
    if (Current(ctx) != nullptr && !QKprinter->setJobName(value))
        ctx.status = kQKExecutionStatusError;
}

void QKPrintingGetPrintCopies(QKExecutionContext &ctx, int32_t &r_value) {
    if (Current(ctx) != nullptr)
        r_value = QKprinter->getJobCopies();
}

void QKPrintingSetPrintCopies(QKExecutionContext &ctx, int32_t value) {
    if (Current(ctx) != nullptr)
        QKprinter->setJobCopies(value);
}

void QKPrintingGetPrintCollate(QKExecutionContext &ctx, bool &r_value) {
    if (Current(ctx) != nullptr)
        r_value = QKprinter->getJobCollate();
}

void QKPrintingSetPrintCollate(QKExecutionContext &ctx, bool value) {
    if (Current(ctx) != nullptr)
        QKprinter->setJobCollate(value);
}

void QKPrintingGetPrintColors(QKExecutionContext &ctx, bool &r_value) {
    if (Current(ctx) != nullptr)
        r_value = QKprinter->getJobColor();
}

void QKPrintingSetPrintColors(QKExecutionContext &ctx, bool value) {
    if (Current(ctx) != nullptr)
        QKprinter->setJobColor(value);
}

void QKPrintingGetPrintDuplex(QKExecutionContext &ctx, int32_t &r_value) {
    if (Current(ctx) != nullptr)
        r_value = QKprinter->getJobDuplex();
}

void QKPrintingSetPrintDuplex(QKExecutionContext &ctx, int32_t value) {
    if (Current(ctx) != nullptr)
        QKprinter->setJobDuplex(value);
}

void QKPrintingGetPrintRanges(QKExecutionContext &ctx, void *r_value) {
    if (Current(ctx) == nullptr)
        return;
    QKPrinterPageRange &range = *static_cast<QKPrinterPageRange *>(r_value);
    range = {QKprinter->getJobRangeCount(), nullptr};
    // For all, current and selection the count says everything, so no list is copied.
    if (range.count <= 0)
        return;
    void *copy = nullptr;
    // The receiver gets a list of its own, which it can free while the printer keeps the original;
    // three ranges take three times the size of QKRange.
    if (QKprinter->getJobRanges() == nullptr ||
        !QKMemoryAllocateCopy(QKprinter->getJobRanges(), size_t(range.count) * sizeof(QKRange), copy)) {
        // A count without a list would mislead whoever reads the value, so the count is dropped
        // with the error.
        range.count = 0;
        ctx.status = kQKExecutionStatusError;
        return;
    }
    range.ranges = static_cast<QKRange *>(copy);
}

void QKPrintingSetPrintRanges(QKExecutionContext &ctx, void *value) {
    if (Current(ctx) == nullptr)
        return;
    const QKPrinterPageRange &range = *static_cast<const QKPrinterPageRange *>(value);
    if (!QKprinter->setJobRanges(range.count, range.ranges))
        ctx.status = kQKExecutionStatusError;
}

void QKPrintingGetPrintPageNumber(QKExecutionContext &ctx, int32_t *&r_value) {
    if (Current(ctx) == nullptr)
        return;
    // Outside a job there is no page, which is shown by setting the pointer itself to null. Within
    // one the number goes to where the pointer leads, beginning with 1.
    if (QKprinter->getJobDepth() == 0)
        r_value = nullptr;
    else
        *r_value = QKprinter->getJobPage();
}

void QKPrintingGetPrintCardBorders(QKExecutionContext &ctx, bool &r_value) {
    if (Current(ctx) != nullptr)
        r_value = QKprinter->getLayoutShowBorders();
}

void QKPrintingSetPrintCardBorders(QKExecutionContext &ctx, bool value) {
    if (Current(ctx) != nullptr)
        QKprinter->setLayoutShowBorders(value);
}

void QKPrintingGetPrintGutters(QKExecutionContext &ctx, int32_t *r_value) {
    if (Current(ctx) == nullptr)
        return;
    // Row spacing comes before column spacing, and the setter hands the pair on in the same order.
    r_value[0] = QKprinter->getLayoutRowSpacing();
    r_value[1] = QKprinter->getLayoutColumnSpacing();
}

void QKPrintingSetPrintGutters(QKExecutionContext &ctx, int32_t *value) {
    if (Current(ctx) != nullptr)
        QKprinter->setLayoutSpacing(value[0], value[1]);
}

void QKPrintingGetPrintMargins(QKExecutionContext &ctx, int32_t *r_value) {
    if (Current(ctx) == nullptr)
        return;
    // The order is left, top, right, bottom. The setter takes the four in this order too, so the
    // two must be changed together.
    r_value[0] = QKprinter->getPageLeftMargin();
    r_value[1] = QKprinter->getPageTopMargin();
    r_value[2] = QKprinter->getPageRightMargin();
    r_value[3] = QKprinter->getPageBottomMargin();
}

void QKPrintingSetPrintMargins(QKExecutionContext &ctx, int32_t *value) {
    if (Current(ctx) != nullptr)
        QKprinter->setPageMargins(value[0], value[1], value[2], value[3]);
}

void QKPrintingGetPrintRowsFirst(QKExecutionContext &ctx, bool &r_value) {
    if (Current(ctx) != nullptr)
        r_value = QKprinter->getLayoutRowsFirst();
}

void QKPrintingSetPrintRowsFirst(QKExecutionContext &ctx, bool value) {
    if (Current(ctx) != nullptr)
        QKprinter->setLayoutRowsFirst(value);
}

void QKPrintingGetPrintScale(QKExecutionContext &ctx, double &r_value) {
    if (Current(ctx) != nullptr)
        r_value = QKprinter->getLayoutScale();
}

void QKPrintingSetPrintScale(QKExecutionContext &ctx, double value) {
    // The base ignores a negative scale.
    if (Current(ctx) != nullptr)
        QKprinter->setLayoutScale(value);
}

void QKPrintingGetPrintCommand(QKExecutionContext &ctx, QKStringRef &r_value) {
    if (Current(ctx) != nullptr)
        TextOf(ctx, QKprinter->getDeviceCommand(), r_value);
}

void QKPrintingSetPrintCommand(QKExecutionContext &ctx, QKStringRef value) {
    // Unlike an unknown printer name, a refused command is a real execution error, and so is a
    // refused font table.
    if (Current(ctx) != nullptr && !QKprinter->setDeviceCommand(value))
        ctx.status = kQKExecutionStatusError;
}

void QKPrintingGetPrintFontTable(QKExecutionContext &ctx, QKStringRef &r_value) {
    if (Current(ctx) != nullptr)
        TextOf(ctx, QKprinter->getDeviceFontTable(), r_value);
}

void QKPrintingSetPrintFontTable(QKExecutionContext &ctx, QKStringRef value) {
    if (Current(ctx) != nullptr && !QKprinter->setDeviceFontTable(value))
        ctx.status = kQKExecutionStatusError;
}
