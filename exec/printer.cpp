// The printer's job operations: opening, closing, cancelling and resetting jobs, page breaks,
// anchors, links and bookmarks, card areas and card runs through the layout, and the dialogs.
// Each one-shot operation opens and closes around its work, so that outside an open/close
// pair every print command is a job of its own.
#include "runtime/printer.h"

#include "controls/player.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "script/variable.h"
#include "stacks/card.h"
#include "stacks/stack.h"

namespace {

// Turns origin and size into left, top, right and bottom: 10, 20, 100, 50 becomes 10, 20, 110, 70.
// The sums are made in double, so x 32000 with width 1000 gives 33000, past any int16_t
// coordinate.
QKPrinterRectangle Widen(const QKRectangle &r) {
    return {double(r.x), double(r.y), double(r.x) + r.width, double(r.y) + r.height};
}

// Goes to a card with lockMessages forced on, so that no navigation message is sent.
void GoQuietly(QKStack *stack, QKCard *card) {
    // The earlier value is put back rather than false, so a caller that already holds messages
    // locked keeps its lock.
    bool old = QKlockmessages;
    QKlockmessages = true;
    stack->setCard(card, false, false);
    QKlockmessages = old;
}

} // namespace

// Maps the job status to "the result": empty while the job goes well, "Cancel" after a cancel,
// else the stored error or a general text.
void QKPrinter::reportJobResult() {
    if (QKresult == nullptr)
        return;
    switch (m_job_status) {
    case kQKPrinterJobPrinting:
        QKresult->clear();
        break;
    case kQKPrinterJobCancelled:
        QKresult->setNativeString("Cancel");
        break;
    default:
        QKresult->setNativeString(m_job_error != nullptr ? m_job_error : "printing failed");
        break;
    }
}

void QKPrinter::openJob() {
    if (m_job_depth == 0) {
        // closeJob puts the status back to kQKPrinterJobPrinting after the outermost close, so
        // here it means that nothing has gone wrong yet, not that a page is under way.
        if (m_job_status == kQKPrinterJobPrinting) {
            QKStringRef title = nullptr;
            if (m_job_name != nullptr) {
                if (!QKStringCreateWithCString(m_job_name, title))
                    title = nullptr;
            } else if (QKdefaultstack != nullptr) {
                QKStringRef stack_title = QKdefaultstack->getTitle();
                if (QKStringIsEmpty(stack_title) && QKdefaultstack->getName() != nullptr)
                    stack_title = QKNameGetString(QKdefaultstack->getName());
                // The retain gives this path a reference of its own, so the one release after
                // openDevice serves both ways of finding a title.
                title = static_cast<QKStringRef>(QKValueRetain(stack_title));
            }
            QKPrintJobDevice *device = nullptr;
            int32_t result = openDevice(title != nullptr ? title : kQKEmptyString, device);
            QKValueRelease(title);
            m_job_device = device;
            applyDeviceResult(result);
        }
        resetLayout();
        m_job_page = 1;
    }
    // The depth goes up even when the device failed to open, so each openJob is matched by one
    // closeJob whatever the outcome.
    m_job_depth += 1;
    reportJobResult();
}

void QKPrinter::closeJob() {
    if (m_job_depth == 0)
        return;
    m_job_depth -= 1;
    if (m_job_depth > 0) {
        reportJobResult();
        return;
    }
    if (m_job_status == kQKPrinterJobPrinting) {
        QKPrintJobDevice *device = m_job_device;
        m_job_device = nullptr;
        applyDeviceResult(closeDevice(device));
    }
    // Report first, reset second: with the two swapped, a cancelled or failed job would leave an
    // empty result.
    reportJobResult();
    setJobStatus(kQKPrinterJobPrinting, nullptr);
}

void QKPrinter::cancelJob() {
    if (m_job_depth == 0)
        return;
    // A job that has already failed or been cancelled is not aborted again. The depth is not
    // lowered here, so the closes that belong to the open calls are still due.
    if (m_job_status == kQKPrinterJobPrinting)
        applyDeviceResult(m_job_device != nullptr ? m_job_device->abort() : kQKPrinterDeviceCancelled);
    reportJobResult();
}

void QKPrinter::resetJob() {
    if (m_job_depth > 0) {
        cancelJob();
        // cancelJob lowers no level, so closeJob runs once for each one left, three times at depth
        // 3. finalize and setDefaults follow when no job is open.
        while (m_job_depth > 0)
            closeJob();
    }
    finalize();
    setDefaults();
    reportJobResult();
}

void QKPrinter::breakPage() {
    if (!isPrinting())
        return;
    // A page that isPageInRange turns down gets no endPage, yet the counter below still moves on,
    // so that later pages keep their true numbers.
    if (isPageInRange(m_job_page))
        applyDeviceResult(m_job_device != nullptr ? m_job_device->endPage() : kQKPrinterDeviceFailed);
    m_job_page += 1;
}

void QKPrinter::printBreak() {
    openJob();
    breakPage();
    if (isPrinting())
        resetLayout();
    closeJob();
}

void QKPrinter::addAnchor(QKStringRef name, int16_t x, int16_t y) {
    if (!isPrintingPage())
        return;
    // The device is lent a C string that is freed as soon as the call returns. A name that can't
    // be converted counts as a device failure, as it does in addLink and addBookmark.
    char *text = nullptr;
    if (!QKStringConvertToCString(name != nullptr ? name : kQKEmptyString, text)) {
        applyDeviceResult(kQKPrinterDeviceFailed);
        return;
    }
    applyDeviceResult(m_job_device->anchor(text, x, y));
    QKMemoryDeallocate(text);
}

void QKPrinter::addLink(QKStringRef target, const QKRectangle &area, int32_t type) {
    if (!isPrintingPage())
        return;
    char *text = nullptr;
    if (!QKStringConvertToCString(target != nullptr ? target : kQKEmptyString, text)) {
        applyDeviceResult(kQKPrinterDeviceFailed);
        return;
    }
    applyDeviceResult(m_job_device->link(text, Widen(area), type));
    QKMemoryDeallocate(text);
}

void QKPrinter::addBookmark(QKStringRef title, int16_t x, int16_t y, int32_t level, bool closed) {
    if (!isPrintingPage())
        return;
    char *text = nullptr;
    if (!QKStringConvertToCString(title != nullptr ? title : kQKEmptyString, text)) {
        applyDeviceResult(kQKPrinterDeviceFailed);
        return;
    }
    applyDeviceResult(m_job_device->bookmark(text, x, y, level, closed));
    QKMemoryDeallocate(text);
}

void QKPrinter::printAnchor(QKStringRef name, int16_t x, int16_t y) {
    // Within a job opened by the script the depth goes 1, 2, 1 and the device stays open; outside
    // one it goes 0, 1, 0 and the anchor is a whole job.
    openJob();
    addAnchor(name, x, y);
    closeJob();
}

void QKPrinter::printLink(QKStringRef target, const QKRectangle &area, int32_t type) {
    openJob();
    addLink(target, area, type);
    closeJob();
}

void QKPrinter::printBookmark(QKStringRef title, int16_t x, int16_t y, int32_t level, bool closed) {
    openJob();
    addBookmark(title, x, y, level, closed);
    closeJob();
}

void QKPrinter::printCardArea(QKCard *card, const QKRectangle &src, const QKRectangle &dst) {
    if (!isPrintingPage() || card == nullptr || m_job_device == nullptr)
        return;
    QKStack *stack = card->getStack();
    QKCard *current = stack != nullptr ? stack->getCurrentCard() : nullptr;
    // The stack has to stand on the card while it is drawn, so it is moved if it stands elsewhere
    // and moved back at the end.
    bool moved = stack != nullptr && current != card;
    if (moved)
        GoQuietly(stack, card);
    QKDrawingContext *context = nullptr;
    applyDeviceResult(m_job_device->beginArea(Widen(src), Widen(dst), context));
    // The card's open players decide whether they draw through a buffer for this context:
    // one that shows its own window would otherwise leave no pixels in the page.
    if (context != nullptr)
        for (QKPlayer *p = QKPlayerGetOpenPlayers(); p != nullptr; p = p->getNextOpen())
            if (p->getStack() == stack)
                p->syncBuffer(context);
    // beginArea may have failed or yielded no context; then nothing is drawn and endArea is left
    // out too.
    if (m_job_status == kQKPrinterJobPrinting && m_job_device != nullptr && context != nullptr) {
        card->draw(*context, src);
        if (m_show_borders)
            card->drawBorder(*context, src, 1);
        applyDeviceResult(m_job_device->endArea(context));
    }
    if (moved && current != nullptr)
        GoQuietly(stack, current);
}

// The caller must have opened the job. A failure or cancel ends the run early, and a count of 0 or
// less prints nothing.
void QKPrinter::printCardRun(QKCard *first, int32_t count, const QKRectangle &src, bool marked_only) {
    if (!isPrinting() || first == nullptr)
        return;
    QKStack *stack = first->getStack();
    if (stack == nullptr)
        return;
    QKCard *noted = stack->getCurrentCard();
    bool old = QKlockmessages;
    QKlockmessages = true;
    QKCard *card = first;
    for (int32_t i = 0; i < count && card != nullptr && m_job_status == kQKPrinterJobPrinting; ++i) {
        stack->setCard(card, false, false);
        QKRectangle dst;
        // A true answer asks for a new page, so the break must come before the card is drawn at
        // dst.
        if (layoutNextCard(src, dst) && isPrinting())
            breakPage();
        printCardArea(card, src, dst);
        QKCard *next = card;
        // Steps to the next card that passes the filter, going round past the end: of six cards
        // with 2 and 5 marked, 5 is followed by 2. Coming back to the card itself stops the search
        // when no other card matches.
        do
            next = static_cast<QKCard *>(next->next());
        while (next != card && !next->matchesFilter(0, marked_only));
        card = next;
    }
    if (noted != nullptr)
        stack->setCard(noted, false, false);
    QKlockmessages = old;
}

void QKPrinter::printCardIntoRect(QKCard *card, const QKRectangle &src, const QKRectangle &dst) {
    openJob();
    printCardArea(card, src, dst);
    closeJob();
}

void QKPrinter::printAllCards(QKStack *stack, bool marked_only, const QKRectangle *area) {
    openJob();
    if (isPrinting() && stack != nullptr && stack->getCurrentCard() != nullptr) {
        QKCard *start = stack->getCurrentCard();
        uint16_t count = 0;
        if (marked_only) {
            stack->setMarkedFilter();
            stack->countObjects(kQKObjectTypeCard, 0, nullptr, count);
            stack->clearMarkedFilter();
            // With no marked card this loop would never end, hence the test on count; the run
            // below then prints nothing.
            if (count > 0)
                while (!start->matchesFilter(0, true))
                    start = static_cast<QKCard *>(start->next());
        } else {
            stack->countObjects(kQKObjectTypeCard, 0, nullptr, count);
        }
        QKRectangle src = area != nullptr ? *area : start->getRect();
        printCardRun(start, count, src, marked_only);
    }
    closeJob();
}

namespace {

// The card's rectangle less the default stack's vertical scroll at its top. The height is
// held at 0 when the scroll is larger, rather than wrapping.
QKRectangle ScrolledCardRect(QKCard *card) {
    // With y 0, height 400 and scroll 100 the result is y 100 and height 300; with scroll 500 the
    // height is 0.
    QKRectangle rect = card->getRect();
    int32_t scroll = QKdefaultstack != nullptr ? QKdefaultstack->getScroll() : 0;
    int32_t y = int32_t(rect.y) + scroll;
    rect.y = int16_t(y < INT16_MIN ? INT16_MIN : (y > INT16_MAX ? INT16_MAX : y));
    int32_t height = int32_t(rect.height) - scroll;
    rect.height = uint16_t(height < 0 ? 0 : (height > UINT16_MAX ? UINT16_MAX : height));
    return rect;
}

} // namespace

void QKPrinter::printSomeCards(QKStack *stack, int32_t count, const QKRectangle *area) {
    openJob();
    if (isPrinting() && stack != nullptr && stack->getCurrentCard() != nullptr) {
        QKCard *start = stack->getCurrentCard();
        // Without an area the cards are taken as scrolled, where printAllCards takes the full card
        // rectangle. The first card sets the area for the whole run.
        QKRectangle src = area != nullptr ? *area : ScrolledCardRect(start);
        printCardRun(start, count, src, false);
    }
    closeJob();
}

void QKPrinter::printCard(QKCard *card, const QKRectangle *area) {
    openJob();
    if (isPrinting() && card != nullptr) {
        QKRectangle src = area != nullptr ? *area : ScrolledCardRect(card);
        printCardRun(card, 1, src, false);
    }
    closeJob();
}

bool QKPrinter::doDialog(bool page_setup, bool sheet, QKStringRef &r_text) {
    // An empty text means that the dialog was accepted; any other text is the reason it was not. A
    // result outside the three known ones returns false with no text.
    const char *text;
    if (QKsystemprintselector && QKdisplay != nullptr && QKdisplay->hasFeature(3)) {
        QKWindowRecord *owner = nullptr;
        if (QKdefaultstack != nullptr)
            owner = QKdefaultstack->getStackWindow();
        int32_t result = page_setup ? runPageSetupDialog(sheet, owner) : runPrinterDialog(sheet, owner);
        switch (result) {
        case kQKPrinterDialogDone:
            text = "";
            break;
        case kQKPrinterDialogCancelled:
            text = "cancel";
            break;
        case kQKPrinterDialogUnavailable:
            text = "unable to open dialog";
            break;
        default:
            r_text = nullptr;
            return false;
        }
    } else {
        text = "non-system page setup dialogs not supported";
    }
    return QKStringCreateWithCString(text, r_text);
}

bool QKPrinter::doPrinterDialog(bool sheet, QKStringRef &r_text) {
    return doDialog(false, sheet, r_text);
}

bool QKPrinter::doPageSetupDialog(bool sheet, QKStringRef &r_text) {
    return doDialog(true, sheet, r_text);
}
