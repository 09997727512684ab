// The printer base: settings and the changed flag, the layout in both orders, the job flow
// through a device that logs every call and answers what the test injects, and the dialogs.
#include "engine_world.h"
#include "file_services.h"
#include "support/call_log_context.h"

#include "controls/player.h"
#include "platform/services/media_control.h"
#include "script/execution_context.h"

#include "runtime/printer.h"
#include "stacks/card.h"
#include "stacks/stack.h"

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One instance is shared by reference between the fixture, the LogPrinter and the LogDevice it
// opens, so printer calls and device calls land in a single log in the order they happen. It has
// to outlive both of them; the fixture holds it by value and deletes its printer in TearDown.
struct DeviceScript {
    std::vector<std::string> log;
    // Answers by operation name ("open", "close", "endPage", "beginArea", "endArea", "anchor",
    // "link", "bookmark", "abort"); each entry answers one call, then 0.
    std::map<std::string, std::vector<int32_t>> answers;
    QKStack *stack = nullptr; // beginArea logs the index of the stack's current card
    // Takes the front answer off the queue for op, so a scripted failure hits one call and later
    // calls fall back to the default. That default is 0 except for "abort", which answers 2 when
    // nothing is scripted; this is why the expected logs read "abort -> 2" in tests that inject
    // nothing.
    int32_t next(const std::string &op) {
        auto it = answers.find(op);
        if (it == answers.end() || it->second.empty())
            return op == "abort" ? 2 : 0;
        int32_t a = it->second.front();
        it->second.erase(it->second.begin());
        return a;
    }
};

// Writes the four edges, not a position and a size: an area at 72,72 that is 10 wide and 10 high
// reads "72,72,82,82".
std::string R(const QKPrinterRectangle &r) {
    std::ostringstream s;
    s << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    return s.str();
}

// Every int32_t operation goes through op(), which fetches the scripted answer and logs the call.
// The device owns the drawing context it hands out, so that context is valid only until
// closeDevice deletes the device.
class LogDevice : public QKPrintJobDevice {
public:
    explicit LogDevice(DeviceScript &s) : m_s(s) {}
    const char *getErrorText() override { return "device error"; }
    int32_t abort() override { return op("abort", "abort"); }
    int32_t endPage() override { return op("endPage", "endPage"); }
    int32_t beginArea(const QKPrinterRectangle &src, const QKPrinterRectangle &dst, QKDrawingContext *&r_context) override {
        std::string line = "beginArea " + R(src) + " " + R(dst);
        // The position of the current card is logged because it shows which card the printer had
        // made current when the area began, which the rectangles alone cannot tell.
        if (m_s.stack != nullptr) {
            int index = 0;
            // Cards form a ring, so the walk has no null end to stop at. It relies on the current
            // card being one of the stack's own cards.
            for (QKCard *c = m_s.stack->getCards(); c != m_s.stack->getCurrentCard(); c = static_cast<QKCard *>(c->next()))
                ++index;
            line += " card " + std::to_string(index);
        }
        // The context is set before the scripted answer is fetched, so the caller receives one
        // even when beginArea reports a failure.
        r_context = &m_context;
        return op("beginArea", line);
    }
    int32_t endArea(QKDrawingContext *context) override {
        // A context other than the one given out by beginArea changes the log text, so a mix-up
        // fails any test that compares the whole line.
        return op("endArea", context == &m_context ? "endArea" : "endArea wrong context");
    }
    int32_t anchor(const char *name, double x, double y) override {
        std::ostringstream s;
        s << "anchor " << name << " " << x << "," << y;
        return op("anchor", s.str());
    }
    int32_t link(const char *target, const QKPrinterRectangle &area, int32_t type) override {
        return op("link", "link " + std::string(target) + " " + R(area) + " " + std::to_string(type));
    }
    int32_t bookmark(const char *title, double x, double y, int32_t level, bool closed) override {
        std::ostringstream s;
        // The closed flag streams as 0 or 1, so a closed bookmark at level 3 ends in "3 1".
        s << "bookmark " << title << " " << x << "," << y << " " << level << " " << closed;
        return op("bookmark", s.str());
    }

private:
    // Appends the answer to the log line only when it is not 0: a successful call logs "endPage",
    // one answering 3 logs "endPage -> 3". The name picks the queue of answers, while the line is
    // what gets logged.
    int32_t op(const std::string &name, const std::string &line) {
        int32_t a = m_s.next(name);
        m_s.log.push_back(a == 0 ? line : line + " -> " + std::to_string(a));
        return a;
    }
    DeviceScript &m_s;
    QKCallLogContext m_context;
};

// Replaces the platform side of the printer with log entries and fixed answers, leaving the
// settings, layout and job logic of QKPrinter as the code under test. It owns the device it opens
// until closeDevice, or the destructor if the job was left open.
class LogPrinter : public QKPrinter {
public:
    explicit LogPrinter(DeviceScript &s) : m_s(s) {}
    ~LogPrinter() override { delete m_open; }
    void resetDevice() override { m_s.log.push_back("resetDevice"); }
    void finalizeDevice() override { m_s.log.push_back("finalizeDevice"); }
    bool selectDeviceByName(QKStringRef name) override {
        m_s.log.push_back("selectByName " + WorldText(name));
        // The empty name is accepted as well as "known", because the printer asks for the default
        // device by selecting an empty name.
        return WorldText(name) == "" || WorldText(name) == "known";
    }
    bool selectDeviceBySettings(QKDataRef) override {
        m_s.log.push_back("selectBySettings");
        return false;
    }
    char *copyDeviceName() override {
        void *copy = nullptr;
        // Six bytes are the five letters and the terminating zero, since the result is used as a C
        // string. The caller owns the copy and frees it with QKMemoryDeallocate.
        return QKMemoryAllocateCopy("known", 6, copy) ? static_cast<char *>(copy) : nullptr;
    }
    bool copyDeviceSettings(void *&r_bytes, size_t &r_length) override {
        // The settings are raw bytes with an explicit length, so no terminator is copied.
        r_length = 3;
        return QKMemoryAllocateCopy("abc", 3, r_bytes);
    }
    // Stands in for asking the device about its capabilities. Clearing m_changed is part of the
    // job of this method: if it stayed set, each later query of the rectangle or features would
    // sync again and the sync counts in the tests would be wrong.
    void syncDevice() override {
        m_s.log.push_back("sync");
        setDeviceRectangle({10, 20, 500, 700});
        setDeviceFeatures(5);
        m_changed = false;
    }
    int32_t runPrinterDialog(bool sheet, QKWindowRecord *) override {
        m_s.log.push_back(std::string("printerDialog") + (sheet ? " sheet" : ""));
        return dialog_answer;
    }
    int32_t runPageSetupDialog(bool, QKWindowRecord *) override {
        m_s.log.push_back("pageSetupDialog");
        return dialog_answer;
    }
    // A device is created and handed over even when the scripted answer is a failure. The printer
    // is then expected to close it, as the "open" failure case checks with its log "open Printed
    // -> 3", "close".
    int32_t openDevice(QKStringRef title, QKPrintJobDevice *&r_device) override {
        int32_t a = m_s.next("open");
        m_s.log.push_back("open " + WorldText(title) + (a == 0 ? "" : " -> " + std::to_string(a)));
        m_open = new LogDevice(m_s);
        r_device = m_open;
        return a;
    }
    int32_t closeDevice(QKPrintJobDevice *device) override {
        int32_t a = m_s.next("close");
        // Logs "close" only for the very device openDevice created; a null or foreign pointer logs
        // "close none", which shows up as a difference in the expected log.
        m_s.log.push_back(std::string(device == m_open && device != nullptr ? "close" : "close none") +
                          (a == 0 ? "" : " -> " + std::to_string(a)));
        if (device == m_open) {
            // Clearing the pointer after the delete keeps the destructor from deleting the same
            // device twice and lets the next job open a new one.
            delete m_open;
            m_open = nullptr;
        }
        return a;
    }
    // Returned by both dialogs; DialogTexts sets it before each call.
    int32_t dialog_answer = 0;

private:
    DeviceScript &m_s;
    LogDevice *m_open = nullptr;
};

class PrinterBase : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        printer = new LogPrinter(script);
        printer->setDefaults();
        // setDefaults has just logged "resetDevice", so the log is emptied to let each test
        // compare it from its own first call.
        script.log.clear();
    }
    void TearDown() override {
        // finalize runs while the object is still a whole LogPrinter; in a base class destructor,
        // virtual calls would no longer reach the overrides here.
        printer->finalize();
        delete printer;
        EngineWorld::TearDown();
    }
    // A stack of n cards of the dispatcher, the first current.
    QKStack *cards(int n) {
        // mainStack already supplies the first card, so the loop adds n - 1 more.
        QKStack *s = mainStack("Printed", "");
        for (int i = 1; i < n; ++i)
            s->addCard(new QKCard);
        s->setCard(s->getCards(), false, false);
        QKdefaultstack = s;
        // From here on beginArea adds the card index to its log line, which is why the expected
        // areas end in "card 0", "card 1" and so on.
        script.stack = s;
        return s;
    }
    // Picks out the log lines that start with prefix; rfind with position 0 can match only at the
    // start. Lines with an injected answer match too, so "endArea" also finds "endArea -> 2".
    std::vector<std::string> lines(const char *prefix) {
        std::vector<std::string> out;
        for (const std::string &l : script.log)
            if (l.rfind(prefix, 0) == 0)
                out.push_back(l);
        return out;
    }
    DeviceScript script;
    LogPrinter *printer = nullptr;
};

TEST_F(PrinterBase, FreshPrinterHoldsTheDefaultsAndResetsItsDevice) {
    LogPrinter fresh(script);
    fresh.setDefaults();
    // An exact match on the whole log: building a printer calls none of the logged device
    // operations, and setDefaults calls just this one. No sync happens either, so the changed flag
    // is still set further down.
    EXPECT_EQ(script.log, std::vector<std::string>{"resetDevice"});
    EXPECT_EQ(fresh.getPageWidth(), 612);
    EXPECT_EQ(fresh.getPageHeight(), 792);
    EXPECT_EQ(fresh.getPageLeftMargin(), 72);
    EXPECT_EQ(fresh.getPageTopMargin(), 72);
    EXPECT_EQ(fresh.getPageRightMargin(), 72);
    EXPECT_EQ(fresh.getPageBottomMargin(), 72);
    EXPECT_EQ(fresh.getLayoutRowSpacing(), 36);
    EXPECT_EQ(fresh.getLayoutColumnSpacing(), 36);
    EXPECT_EQ(fresh.getPageScale(), 1.0);
    EXPECT_EQ(fresh.getLayoutScale(), 1.0);
    EXPECT_EQ(fresh.getPageOrientation(), 0);
    EXPECT_EQ(fresh.getJobCopies(), 1);
    EXPECT_TRUE(fresh.getJobColor());
    EXPECT_FALSE(fresh.getJobCollate());
    EXPECT_EQ(fresh.getJobDuplex(), 0);
    EXPECT_EQ(fresh.getJobRangeCount(), 0);
    EXPECT_TRUE(fresh.getLayoutRowsFirst());
    EXPECT_FALSE(fresh.getLayoutShowBorders());
    EXPECT_EQ(fresh.getDeviceOutputKind(), kQKPrinterOutputDevice);
    EXPECT_TRUE(fresh.getSettingsChanged());
    EXPECT_EQ(fresh.getJobDepth(), 0u);
    fresh.finalize();
}

// Each case starts from the defaults with the flag cleared, applies one setter and looks at the
// flag. Setting a value equal to the current one must leave it clear, and so must margins, colour
// and spacing, which do not call for a new sync.
TEST_F(PrinterBase, SettersMarkChangedOnlyWhereTheDeviceNeedsIt) {
    struct Case {
        const char *name;
        void (*apply)(QKPrinter &);
        bool marks;
    } cases[] = {
        {"page size", [](QKPrinter &p) { p.setPageSize(595, 842); }, true},
        {"same page size", [](QKPrinter &p) { p.setPageSize(612, 792); }, false},
        {"orientation", [](QKPrinter &p) { p.setPageOrientation(2); }, true},
        {"page scale", [](QKPrinter &p) { p.setPageScale(2.0); }, true},
        {"copies", [](QKPrinter &p) { p.setJobCopies(3); }, true},
        {"same copies", [](QKPrinter &p) { p.setJobCopies(1); }, false},
        {"collate", [](QKPrinter &p) { p.setJobCollate(true); }, true},
        {"duplex", [](QKPrinter &p) { p.setJobDuplex(1); }, true},
        {"margins", [](QKPrinter &p) { p.setPageMargins(1, 2, 3, 4); }, false},
        {"colour", [](QKPrinter &p) { p.setJobColor(false); }, false},
        {"spacing", [](QKPrinter &p) { p.setLayoutSpacing(1, 2); }, false},
    };
    for (const Case &c : cases) {
        // Also undoes the setter of the previous case. Without it "same page size" would not be
        // comparing 612 by 792 with the default.
        printer->setDefaults();
        printer->getDeviceRectangle(); // syncs, clearing the flag
        ASSERT_FALSE(printer->getSettingsChanged()) << c.name;
        c.apply(*printer);
        EXPECT_EQ(printer->getSettingsChanged(), c.marks) << c.name;
    }
}

TEST_F(PrinterBase, DeviceRectangleAndFeaturesSyncOnlyWhenChanged) {
    QKRectangle r = printer->getDeviceRectangle();
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.width, 500);
    EXPECT_EQ(printer->getDeviceFeatures(), 5);
    // Two queries cost one sync: the first one cleared the flag, so the features came from the
    // values already stored.
    EXPECT_EQ(lines("sync").size(), 1u);
    printer->setPageOrientation(1);
    printer->getDeviceFeatures();
    EXPECT_EQ(lines("sync").size(), 2u);
}

TEST_F(PrinterBase, SettingsTextsAndRanges) {
    QKStringRef empty = nullptr, cmd = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("", empty));
    ASSERT_TRUE(QKStringCreateWithCString("lpr -P x", cmd));
    printer->setDeviceCommand(cmd);
    EXPECT_STREQ(printer->getDeviceCommand(), "lpr -P x");
    // An empty command is stored as null, whereas the empty font table below stays a real, empty
    // string. Callers can therefore test the command for null but must not expect that of the font
    // table.
    printer->setDeviceCommand(empty);
    EXPECT_EQ(printer->getDeviceCommand(), nullptr);
    printer->setDeviceFontTable(empty);
    ASSERT_NE(printer->getDeviceFontTable(), nullptr);
    EXPECT_STREQ(printer->getDeviceFontTable(), "");
    printer->setDeviceOutput(kQKPrinterOutputFile, cmd);
    EXPECT_STREQ(printer->getDeviceOutputPath(), "lpr -P x");
    // Going back to the device output drops the path left by the file output.
    printer->setDeviceOutput(kQKPrinterOutputDevice, nullptr);
    EXPECT_EQ(printer->getDeviceOutputPath(), nullptr);

    QKRange ranges[] = {{2, 3}, {6, 6}};
    ASSERT_TRUE(printer->setJobRanges(2, ranges));
    ranges[0].lo = 1; // the printer keeps its own copy
    struct {
        int32_t page;
        bool in;
    } pages[] = {{1, false}, {2, true}, {3, true}, {4, false}, {6, true}, {7, false}};
    for (auto p : pages)
        EXPECT_EQ(printer->isPageInRange(p.page), p.in) << p.page;
    // Page 4 was outside the ranges set above, so its being accepted now shows that the old list
    // is gone. With any of these three counts no list is kept and no page is filtered out.
    for (int32_t special : {-1, -2, 0}) {
        printer->setJobRanges(special, nullptr);
        EXPECT_TRUE(printer->isPageInRange(4)) << special;
        EXPECT_EQ(printer->getJobRanges(), nullptr);
    }
    QKValueRelease(empty);
    QKValueRelease(cmd);
}

TEST_F(PrinterBase, DeviceNameAndSettingsSelectThroughTheDevice) {
    QKStringRef known = nullptr, unknown = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("known", known));
    ASSERT_TRUE(QKStringCreateWithCString("nowhere", unknown));
    EXPECT_TRUE(printer->setDeviceName(known));
    EXPECT_FALSE(printer->setDeviceName(unknown));
    QKDataRef empty = nullptr, some = nullptr;
    ASSERT_TRUE(QKDataCreateWithBytes(nullptr, 0, empty));
    ASSERT_TRUE(QKDataCreateWithBytes(reinterpret_cast<const uint8_t *>("xy"), 2, some));
    EXPECT_TRUE(printer->setDeviceSettings(empty)); // the default printer
    EXPECT_FALSE(printer->setDeviceSettings(some));
    // An empty settings block turns into a selection by empty name, hence the third entry with
    // nothing after the space; a block with bytes goes to the device's own settings call.
    EXPECT_EQ(script.log, (std::vector<std::string>{"selectByName known", "selectByName nowhere", "selectByName ",
                                                    "selectBySettings"}));
    QKDataRef got = nullptr;
    ASSERT_TRUE(printer->getDeviceSettings(got));
    EXPECT_EQ(WorldText(got), "abc");
    char *name = printer->getDeviceName();
    EXPECT_STREQ(name, "known");
    QKMemoryDeallocate(name);
    QKValueRelease(got);
    QKValueRelease(empty);
    QKValueRelease(some);
    QKValueRelease(known);
    QKValueRelease(unknown);
}

TEST_F(PrinterBase, ScaledPageRectangleAndNegativeLayoutScale) {
    printer->setPageOrientation(2);
    printer->setPageScale(2.0);
    // Orientation 2 swaps the default 612 by 792 page to 792 by 612, and a scale of 2 halves that
    // to 396 by 306: the result is the room a page offers in unscaled units.
    QKRectangle r = printer->getScaledPageRectangle();
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, 396);
    EXPECT_EQ(r.height, 306);
    printer->setPageOrientation(0);
    printer->setPageScale(0.7);
    r = printer->getScaledPageRectangle();
    EXPECT_EQ(r.width, 875); // ceil(874.28...)
    // 792 / 0.7 is 1131.43, rounded up like the width so that the scaled page is covered
    // completely.
    EXPECT_EQ(r.height, 1132);
    printer->setLayoutScale(0.5);
    printer->setLayoutScale(-1);
    // The negative scale is ignored and the earlier 0.5 stays in force.
    EXPECT_EQ(printer->getLayoutScale(), 0.5);
}

// Lays out one card and gives its position, followed by " page" when layoutNextCard says a new
// page must begin before it. Each call moves the printer's layout cursor, so the order of calls
// matters.
std::string Place(QKPrinter &p, QKRectangle src) {
    QKRectangle d;
    bool page = p.layoutNextCard(src, d);
    return std::to_string(d.x) + "," + std::to_string(d.y) + (page ? " page" : "");
}

TEST_F(PrinterBase, LayoutRowsFirstAndColumnsFirst) {
    // With margins of 72 and spacing of 36, columns start at 72 and 72 + 200 + 36 = 308; a third
    // would reach 744, past the right limit of 540. Rows step by 136 from 72 to 616, whose cards
    // end at 716, within the limit of 720. Ten cards fill a page and the eleventh starts a new
    // one.
    QKRectangle card = {0, 0, 200, 100};
    printer->resetLayout();
    std::vector<std::string> rows;
    for (int i = 0; i < 12; ++i)
        rows.push_back(Place(*printer, card));
    EXPECT_EQ(rows, (std::vector<std::string>{"72,72", "308,72", "72,208", "308,208", "72,344", "308,344", "72,480",
                                              "308,480", "72,616", "308,616", "72,72 page", "308,72"}));
    // The same ten places are now filled downwards: five cards at x 72, then five at x 308, and
    // again the eleventh needs a page.
    printer->setLayoutRowsFirst(false);
    printer->resetLayout();
    std::vector<std::string> cols;
    for (int i = 0; i < 11; ++i)
        cols.push_back(Place(*printer, card));
    EXPECT_EQ(cols, (std::vector<std::string>{"72,72", "72,208", "72,344", "72,480", "72,616", "308,72", "308,208",
                                              "308,344", "308,480", "308,616", "72,72 page"}));
}

TEST_F(PrinterBase, LayoutOfOversizedCardsAndHugeScalesSaturates) {
    printer->resetLayout();
    // The first card goes at the margin whatever its size; a wide one then starts a new row.
    EXPECT_EQ(Place(*printer, {0, 0, 1000, 50}), "72,72");
    // The cursor stands at 72 + 1000 + 36 = 1108, where nothing fits, so the card drops to the
    // next row at 72 + 50 + 36 = 158. It is still too wide there but is placed all the same, as no
    // row could hold it.
    EXPECT_EQ(Place(*printer, {0, 0, 1000, 50}), "72,158");
    printer->setLayoutScale(1e12);
    printer->resetLayout();
    QKRectangle d;
    printer->layoutNextCard({0, 0, 200, 100}, d);
    // 200 times 1e12 is far beyond a 32-bit integer, so the size is held at 65535 instead of being
    // converted as it is.
    EXPECT_EQ(d.width, 65535);
    EXPECT_EQ(d.x, 72);
    // The cursor saturated instead of wrapping round to the page's top, so the next card
    // needs a new page.
    EXPECT_TRUE(printer->layoutNextCard({0, 0, 200, 100}, d));
    EXPECT_EQ(d.x, 72);
    EXPECT_EQ(d.y, 72);
}

TEST_F(PrinterBase, NestedOpensStartOneDeviceJob) {
    QKStack *s = cards(1);
    (void)s;
    printer->openJob();
    printer->openJob();
    EXPECT_EQ(printer->getJobDepth(), 2u);
    EXPECT_EQ(printer->getJobPage(), 1);
    // The inner close only lowers the depth; the device is closed when the outermost level ends.
    printer->closeJob();
    EXPECT_EQ(lines("close").size(), 0u);
    printer->closeJob();
    printer->closeJob(); // nothing open: nothing happens
    EXPECT_EQ(script.log, (std::vector<std::string>{"open Printed", "close"}));
    EXPECT_EQ(result(), "");
}

TEST_F(PrinterBase, JobNameIsTheTitleAndRangesSkipPages) {
    cards(4);
    QKStringRef name = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("Report", name));
    printer->setJobName(name);
    // The name can be released before printing, so the printer does not depend on the caller's
    // reference.
    QKValueRelease(name);
    QKRange r = {2, 3};
    printer->setJobRanges(1, &r);
    // Cards as large as the printable area: one a page.
    QKRectangle big = {0, 0, 468, 648};
    // Page n carries the card with index n - 1, so pages 2 and 3 log cards 1 and 2. Cards on pages
    // 1 and 4 are laid out and counted but cause no device call. The endPage for page 3 comes from
    // the break that the fourth card forces.
    printer->printAllCards(script.stack, false, &big);
    EXPECT_EQ(script.log, (std::vector<std::string>{"open Report", "beginArea 0,0,468,648 72,72,540,720 card 1",
                                                    "endArea", "endPage",
                                                    "beginArea 0,0,468,648 72,72,540,720 card 2", "endArea",
                                                    "endPage", "close"}));
    // Printing makes each card current in turn, so the first one has to be put back at the end.
    EXPECT_EQ(script.stack->getCurrentCard(), script.stack->getCards());
}

TEST_F(PrinterBase, PageNumbersCountPagesOutOfRange) {
    cards(1);
    QKRange r = {5, 5};
    printer->setJobRanges(1, &r);
    printer->openJob();
    for (int i = 0; i < 4; ++i)
        printer->printBreak();
    // The job starts on page 1 and four breaks lead to page 5. Pages 1 to 4 lie outside the range,
    // so none of those breaks reaches the device; the next one ends page 5 and does.
    EXPECT_EQ(printer->getJobPage(), 5);
    EXPECT_EQ(lines("endPage").size(), 0u);
    printer->printBreak();
    EXPECT_EQ(lines("endPage").size(), 1u);
    printer->closeJob();
}

TEST_F(PrinterBase, MarkedCardsFromTheFirstMarkedOne) {
    QKStack *s = cards(4);
    QKCard *second = static_cast<QKCard *>(s->getCards()->next());
    QKCard *fourth = static_cast<QKCard *>(second->next()->next());
    second->setMark(true);
    fourth->setMark(true);
    QKRectangle small = {0, 0, 100, 50};
    printer->printAllCards(s, true, &small);
    // The unmarked third card takes no place in the layout: the fourth follows directly at 72 +
    // 100 + 36 = 208. The first card is current and unmarked, so printing also has to skip ahead
    // before it starts.
    EXPECT_EQ(lines("beginArea"), (std::vector<std::string>{"beginArea 0,0,100,50 72,72,172,122 card 1",
                                                            "beginArea 0,0,100,50 208,72,308,122 card 3"}));
}

// Each case makes one device operation fail. An answer of 3 ends as "printing failed" and 2 as
// "Cancel"; whichever step fails, no further card is printed, the device is closed once, and the
// printer returns to the state a new job needs.
TEST_F(PrinterBase, DeviceFailuresAndCancelsStopTheJob) {
    struct Case {
        const char *op;
        int32_t answer;
        const char *result;
        std::vector<std::string> log;
    } cases[] = {
        {"open", 3, "printing failed", {"open Printed -> 3", "close"}},
        {"beginArea", 3, "printing failed", {"open Printed", "beginArea 0,0,10,10 72,72,82,82 card 0 -> 3", "close"}},
        {"endArea", 2, "Cancel", {"open Printed", "beginArea 0,0,10,10 72,72,82,82 card 0", "endArea -> 2", "close"}},
        {"close", 3, "printing failed",
         {"open Printed", "beginArea 0,0,10,10 72,72,82,82 card 0", "endArea", "beginArea 0,0,10,10 118,72,128,82 card 1",
          "endArea", "close -> 3"}},
    };
    for (Case &c : cases) {
        script.log.clear();
        // Drops answers the previous case may have left unused, so that only the operation under
        // test fails.
        script.answers.clear();
        script.answers[c.op] = {c.answer};
        if (script.stack == nullptr)
            cards(2);
        QKRectangle small = {0, 0, 10, 10};
        printer->printAllCards(script.stack, false, &small);
        EXPECT_EQ(script.log, c.log) << c.op;
        EXPECT_EQ(result(), c.result) << c.op;
        EXPECT_EQ(printer->getJobDepth(), 0u);
        // The failure is passed on through the result; the status itself goes back to printing,
        // otherwise the next case could not start a job on the same printer.
        EXPECT_EQ(printer->getJobStatus(), kQKPrinterJobPrinting) << c.op;
        EXPECT_EQ(printer->getJobDevice(), nullptr);
    }
}

TEST_F(PrinterBase, CancelReportsAtOnceAndAtTheCloseThenANewJobStarts) {
    cards(1);
    printer->openJob();
    printer->cancelJob();
    EXPECT_EQ(result(), "Cancel");
    // Once cancelled, the job swallows print calls: neither this anchor nor the break appears in
    // the log below, and the result stays "Cancel".
    printer->printAnchor(nullptr, 1, 2);
    printer->printBreak();
    EXPECT_EQ(result(), "Cancel");
    printer->closeJob();
    EXPECT_EQ(result(), "Cancel");
    EXPECT_EQ(script.log, (std::vector<std::string>{"open Printed", "abort -> 2", "close"}));
    script.log.clear();
    // With no job open, a single print call opens one for itself and closes it again. Its empty
    // result shows that the cancel did not carry over.
    printer->printBreak();
    EXPECT_EQ(result(), "");
    EXPECT_EQ(script.log, (std::vector<std::string>{"open Printed", "endPage", "close"}));
}

TEST_F(PrinterBase, ResetAbandonsEveryLevelAndRestoresDefaults) {
    cards(1);
    printer->setPageSize(100, 100);
    printer->openJob();
    printer->openJob();
    // Two levels are open, yet there is one abort and one close, as both belong to the same device
    // job. The abort answers 2 here too, but a reset leaves the result empty instead of reporting
    // "Cancel".
    printer->resetJob();
    EXPECT_EQ(printer->getJobDepth(), 0u);
    EXPECT_EQ(printer->getPageWidth(), 612);
    EXPECT_EQ(result(), "");
    EXPECT_EQ(script.log, (std::vector<std::string>{"open Printed", "abort -> 2", "close", "finalizeDevice",
                                                    "resetDevice"}));
}

TEST_F(PrinterBase, AnchorsLinksAndBookmarksReachTheDevice) {
    cards(1);
    QKStringRef text = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("top", text));
    printer->openJob();
    printer->printAnchor(text, 10, -20);
    // The area is given as position and size but reaches the device as edges: 5 + 10 = 15 and 6 +
    // 20 = 26.
    printer->printLink(text, {5, 6, 10, 20}, kQKPrinterLinkURL);
    printer->printBookmark(text, 1, 2, 3, true);
    printer->closeJob();
    QKValueRelease(text);
    EXPECT_EQ(script.log, (std::vector<std::string>{"open Printed", "anchor top 10,-20", "link top 5,6,15,26 2",
                                                    "bookmark top 1,2 3 1", "close"}));
}

TEST_F(PrinterBase, CardAreaOfAnotherCardLeavesTheCurrentCard) {
    QKStack *s = cards(3);
    // In the ring of cards, the one before the first is the last, here the third.
    QKCard *third = static_cast<QKCard *>(s->getCards()->prev());
    printer->printCardIntoRect(third, {0, 0, 50, 40}, {100, 200, 25, 20});
    // The log says "card 2", so the third card was current while its area was drawn; the checks
    // below make sure that this switch is undone and that messages are not left locked.
    EXPECT_EQ(lines("beginArea"), std::vector<std::string>{"beginArea 0,0,50,40 100,200,125,220 card 2"});
    EXPECT_EQ(s->getCurrentCard(), s->getCards());
    EXPECT_FALSE(QKlockmessages);
    EXPECT_EQ(lines("endPage").size(), 0u); // no layout, no page break
}

// Paths are their own native form; the media device opens anything and answers zeros.
class PlayerPaths : public QKTestFileServices {
public:
    // The path methods hand back a retained reference to the string they were given, so the caller
    // can release the input and the output independently.
    bool pathToNative(QKStringRef path, QKStringRef &r_native) override {
        r_native = QKValueRetain(path);
        return true;
    }
    bool pathFromNative(QKStringRef native, QKStringRef &r_path) override {
        r_path = QKValueRetain(native);
        return true;
    }
    bool resolvePath(QKStringRef path, QKStringRef &r_path) override {
        r_path = QKValueRetain(path);
        return true;
    }
};

// The entries are matched to the provider's members by position, so their order must follow the
// struct.
const QKMediaControlProvider kOpenDevice = {
    [](uint32_t, uint32_t command, uint32_t, QKMciParameters &params) {
        // Only the open command fills in a device; the others succeed and leave the parameters as
        // they came.
        if (command == kQKMciOpen)
            params.device = 9;
        return true;
    },
    [](QKWindowRef, const QKRectangle &, uintptr_t &r_window) {
        r_window = 1;
        return true;
    },
    [](uintptr_t, const QKRectangle &) {},
    [](uintptr_t, bool) {},
    [](uintptr_t, QKWindowRef) {},
    [](uintptr_t) {},
    [](uintptr_t) -> uintptr_t { return 0; },
    [](uintptr_t, uintptr_t) {},
};

// Notes each context it is told to buffer for.
class BufferProbe : public QKPlayer {
public:
    // Records the call in place of the player's own buffering, so the test can count the calls and
    // see the context.
    void syncBuffer(QKDrawingContext *context) override { synced.push_back(context); }
    std::vector<QKDrawingContext *> synced;
};

TEST_F(PrinterBase, OpenPlayersOfThePrintedStackSyncTheirBufferingForTheContext) {
    PlayerPaths paths;
    QKSystemServices *saved = QKSystemGetServices();
    QKSystemSetServices(&paths);
    QKMediaControlInstall(&kOpenDevice);
    QKStack *printed = cards(1);
    QKStack *other = mainStack("Other", "");
    other->setCard(other->getCards(), false, false);
    BufferProbe *here = new BufferProbe, *there = new BufferProbe, *closed = new BufferProbe;
    // Three players separate the two conditions: one meets both, one is open but belongs to
    // another stack, and one is on the printed stack without its movie opened.
    struct {
        BufferProbe *player;
        QKStack *stack;
        bool open;
    } players[] = {{here, printed, true}, {there, other, true}, {closed, printed, false}};
    for (auto &p : players) {
        p.player->setParent(p.stack->getCards());
        p.player->setFlag(false, kQKObjectFlagVisible);
        QKExecutionContext ctx;
        QKStringRef file = nullptr;
        QKStringCreateWithCString("/movies/m.avi", file);
        p.player->setFileNameProperty(ctx, file);
        QKValueRelease(file);
        p.player->open();
        if (p.open) {
            ASSERT_TRUE(p.player->openMovie(&ctx));
        }
        // Discards whatever was recorded while the player was being set up, leaving only calls
        // made by printing to be counted.
        p.player->synced.clear();
    }
    ASSERT_NE(QKPlayerGetOpenPlayers(), nullptr);
    printer->printCardIntoRect(printed->getCards(), {0, 0, 50, 40}, {0, 0, 50, 40});
    ASSERT_EQ(lines("endArea"), std::vector<std::string>{"endArea"});
    // The device's context, once, and only to the open player of the printed stack.
    ASSERT_EQ(here->synced.size(), 1u);
    EXPECT_NE(here->synced[0], nullptr);
    EXPECT_EQ(there->synced.size(), 0u);
    EXPECT_EQ(closed->synced.size(), 0u);
    // The players go while the media provider and the path services they were opened with are
    // still installed. The services must then be put back, because paths is a local object.
    for (auto &p : players)
        delete p.player;
    QKMediaControlInstall(nullptr);
    QKSystemSetServices(saved);
}

TEST_F(PrinterBase, DefaultStackScrollMovesTheSourceAndHoldsItsHeightAtZero) {
    // cards() also makes this the default stack, whose scroll is the one that counts here.
    QKStack *s = cards(1);
    s->getCards()->setRect({0, 0, 300, 200});
    // Scrolling moves the top edge while the bottom stays at 200: a scroll of 50 leaves 50 to 200.
    // At 250 the top has passed the bottom, so the bottom follows it and the height is 0, not -50.
    struct {
        int32_t scroll;
        const char *area;
    } cases[] = {{0, "beginArea 0,0,300,200"}, {50, "beginArea 0,50,300,200"}, {250, "beginArea 0,250,300,250"}};
    for (auto c : cases) {
        script.log.clear();
        s->setScroll(c.scroll);
        printer->printCard(s->getCards(), nullptr);
        std::vector<std::string> areas = lines("beginArea");
        ASSERT_EQ(areas.size(), 1u) << c.scroll;
        // Compares just the source part of the line; where the card lands on the page is not of
        // interest here.
        EXPECT_EQ(areas[0].substr(0, std::strlen(c.area)), c.area) << c.scroll;
    }
    s->setScroll(0);
}

// Both dialogs turn the device's answer into a text the same way. Answers 0, 1 and 2 count as
// handled and return true with their text, while an unknown one such as 7 returns false with no
// text.
TEST_F(PrinterBase, DialogTexts) {
    struct Case {
        bool system;
        int32_t answer;
        bool ok;
        const char *text;
    } cases[] = {
        {false, 0, true, "non-system page setup dialogs not supported"},
        {true, 0, true, ""},
        {true, 1, true, "cancel"},
        {true, 2, true, "unable to open dialog"},
        {true, 7, false, ""},
    };
    class FeatureDisplay : public QKDisplay {
    public:
        bool hasFeature(uint32_t feature) override { return feature == 3; }
    };
    QKDisplay *old = QKdisplay;
    FeatureDisplay display;
    QKdisplay = &display;
    for (const Case &c : cases) {
        // With the selector off, an answer of 0 still yields the "not supported" text, so the text
        // is decided by the selector and not by the dialog's answer.
        QKsystemprintselector = c.system;
        printer->dialog_answer = c.answer;
        for (bool setup : {false, true}) {
            QKStringRef text = nullptr;
            bool ok = setup ? printer->doPageSetupDialog(false, text) : printer->doPrinterDialog(true, text);
            EXPECT_EQ(ok, c.ok) << c.answer;
            EXPECT_EQ(WorldText(text), c.text) << c.answer;
            QKValueRelease(text);
        }
    }
    QKsystemprintselector = false;
    // The display is a local object, so the global must not keep pointing to it after the test.
    QKdisplay = old;
}

} // namespace
