// Scripts that print, compiled and run by the engine as the runner sets it up: the print
// command's forms reach the printer as the job operations they name (cards, areas, breaks,
// anchors, links, bookmarks) on a printer that logs its device's calls; printing to a
// destination makes a custom printer current, which close, cancel and reset destroy (a
// replaced one too) while the system printer stays; and, with the PDF driver library, a
// whole job to a PDF file read back by poppler (pages, sizes, pixels against the cards
// drawn on screen, and the text once text marks are glyph runs).
#include "test_support.h"

#include "exec/custom_printer.h"
#include "exec/printing.h"
#include "foundation/foundation.h"
#include "platform/services/file_handle.h"
#include "runtime/globals.h"
#include "runtime/printer.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/variable.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"
#include "support/call_log_context.h"
#include "tools/engine/tool_engine.h"

#ifdef QK_PDF_DRIVER_PATH
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif
#include <chrono>
#include <filesystem>
#include <thread>
#endif

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string UTF8(QKStringRef text) {
    char *chars = nullptr;
    uint32_t count = 0;
    if (text == nullptr || !QKStringConvertToUTF8(text, chars, count))
        return "";
    std::string out(chars, count);
    QKMemoryDeallocate(chars);
    return out;
}

std::string TakeStream(QKFileHandle *handle) {
    void *bytes = nullptr;
    uint32_t length = 0;
    if (!handle->takeBuffer(bytes, length))
        return "";
    std::string out(static_cast<const char *>(bytes), length);
    QKMemoryDeallocate(bytes);
    return out;
}

std::string ListText(QKScriptErrorList *list) {
    QKStringRef text = nullptr;
    if (list == nullptr || !list->copyText(text))
        return "";
    std::string out = UTF8(text);
    QKValueRelease(text);
    return out;
}

std::string ResultText() {
    if (QKresult == nullptr || QKresult->isEmpty())
        return "";
    QKExecutionContext context;
    QKStringRef text = nullptr;
    if (!context.convertToString(QKresult->getValueRef(), text))
        return "";
    std::string out = UTF8(text);
    QKValueRelease(text);
    return out;
}

QKMemoryFileHandle *s_out = nullptr;
QKMemoryFileHandle *s_err = nullptr;

class ScriptEngine : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(QKFoundationInitialize());
        s_out = new QKMemoryFileHandle;
        s_err = new QKMemoryFileHandle;
        ASSERT_TRUE(QKToolEngineSetUp("print_scripts_test", s_out, s_err));
        QKstacktop = __builtin_frame_address(0);
    }
    void TearDown() override {
        QKToolEngineTearDown();
        s_out->close();
        s_err->close();
        QKFoundationFinalize();
    }
};
const QKTestEnvironmentFactory s_factory([]() -> testing::Environment * { return new ScriptEngine; });

std::vector<std::string> s_log;
QKStack *s_stack = nullptr; // the stack whose current card an area logs

std::string R(const QKPrinterRectangle &r) {
    char t[96];
    std::snprintf(t, sizeof t, "%g,%g,%g,%g", r.left, r.top, r.right, r.bottom);
    return t;
}

class LogDevice : public QKPrintJobDevice {
public:
    const char *getErrorText() override { return "device error"; }
    int32_t abort() override { return log("abort", kQKPrinterDeviceCancelled); }
    int32_t endPage() override { return log("page"); }
    int32_t beginArea(const QKPrinterRectangle &src, const QKPrinterRectangle &dst, QKDrawingContext *&r_context) override {
        int index = 0;
        if (s_stack != nullptr)
            for (QKCard *c = s_stack->getCards(); c != s_stack->getCurrentCard(); c = static_cast<QKCard *>(c->next()))
                ++index;
        r_context = &m_context;
        return log("area " + R(src) + " " + R(dst) + " card " + std::to_string(index + 1));
    }
    int32_t endArea(QKDrawingContext *) override { return 0; }
    int32_t anchor(const char *name, double x, double y) override {
        char t[64];
        std::snprintf(t, sizeof t, " %g,%g", x, y);
        return log(std::string("anchor ") + name + t);
    }
    int32_t link(const char *target, const QKPrinterRectangle &area, int32_t type) override {
        return log(std::string("link ") + target + " " + R(area) + " type " + std::to_string(type));
    }
    int32_t bookmark(const char *title, double x, double y, int32_t level, bool closed) override {
        char t[96];
        std::snprintf(t, sizeof t, " %g,%g level %d%s", x, y, level, closed ? " closed" : "");
        return log(std::string("bookmark ") + title + t);
    }

private:
    int32_t log(const std::string &line, int32_t answer = kQKPrinterDeviceSuccess) {
        s_log.push_back(line);
        return answer;
    }
    QKCallLogContext m_context;
};

// The system printer of these tests.
class LogPrinter : public QKPrinter {
public:
    void resetDevice() override {}
    void finalizeDevice() override {}
    bool selectDeviceByName(QKStringRef name) override { return UTF8(name).empty() || UTF8(name) == "Log"; }
    bool selectDeviceBySettings(QKDataRef) override { return false; }
    char *copyDeviceName() override {
        void *copy = nullptr;
        return QKMemoryAllocateCopy("Log", 4, copy) ? static_cast<char *>(copy) : nullptr;
    }
    bool copyDeviceSettings(void *&r_bytes, size_t &r_length) override {
        r_length = 0;
        r_bytes = nullptr;
        return true;
    }
    void syncDevice() override { m_changed = false; }
    int32_t runPrinterDialog(bool sheet, QKWindowRecord *) override {
        s_log.push_back(std::string("printer dialog") + (sheet ? " sheet" : ""));
        return dialog_answer;
    }
    int32_t runPageSetupDialog(bool sheet, QKWindowRecord *) override {
        s_log.push_back(std::string("page setup dialog") + (sheet ? " sheet" : ""));
        return dialog_answer;
    }
    int32_t dialog_answer = kQKPrinterDialogUnavailable;
    int32_t openDevice(QKStringRef title, QKPrintJobDevice *&r_device) override {
        s_log.push_back("open " + UTF8(title));
        r_device = new LogDevice;
        return kQKPrinterDeviceSuccess;
    }
    int32_t closeDevice(QKPrintJobDevice *device) override {
        s_log.push_back("close");
        delete device;
        return kQKPrinterDeviceSuccess;
    }
};

// A custom printer's driver that draws nothing and counts the drivers alive.
int s_drivers_alive = 0;

class NullDriver final : public QKCustomPrinterDriver {
public:
    void destroy() override {
        s_drivers_alive--;
        delete this;
    }
    bool supportsPaint(int32_t, int32_t) override { return true; }
    bool supportsImage(int32_t) override { return true; }
    bool supportsGroup(int32_t, double) override { return true; }
    bool failed() override { return false; }
    bool beginDocument(const QKCustomPrinterDocument &document) override {
        s_log.push_back(std::string("driver begin ") + (document.output_file != nullptr ? document.output_file : ""));
        return true;
    }
    void abortDocument() override { s_log.push_back("driver abort"); }
    bool endDocument() override {
        s_log.push_back("driver end");
        return true;
    }
    bool beginPage(const QKCustomPrinterPage &) override { return true; }
    bool endPage() override { return true; }
    bool beginGroup(const QKCustomPrinterGroup &) override { return true; }
    bool endGroup() override { return true; }
    bool fillPath(const QKCustomPrinterPath &, bool, const QKCustomPrinterPaint &, const QKCustomPrinterTransform &,
                  const QKCustomPrinterRectangle &) override {
        return true;
    }
    bool strokePath(const QKCustomPrinterPath &, const QKCustomPrinterStroke &, const QKCustomPrinterPaint &,
                    const QKCustomPrinterTransform &, const QKCustomPrinterRectangle &) override {
        return true;
    }
    bool drawImage(const QKCustomPrinterImage &, const QKCustomPrinterTransform &,
                   const QKCustomPrinterRectangle &) override {
        return true;
    }
    bool drawGlyphs(const QKCustomPrinterGlyph *, uint32_t, const char *, uint32_t, const uint32_t *,
                    const QKCustomPrinterFont &, const QKCustomPrinterPaint &, const QKCustomPrinterTransform &,
                    const QKCustomPrinterRectangle &) override {
        return true;
    }
    bool anchor(const QKCustomPrinterPoint &, const char *) override { return true; }
    bool link(const QKCustomPrinterRectangle &, const char *, int32_t) override { return true; }
    bool bookmark(const QKCustomPrinterPoint &, const char *, int32_t, int32_t) override { return true; }
};

extern "C" QKCustomPrinterDriver *CreateNullDriver() {
    s_drivers_alive++;
    return new NullDriver;
}

struct ScriptRun {
    bool ok = false;
    std::string output, result, errors;
};

class PrintScripts : public testing::Test {
protected:
    void SetUp() override {
        m_saved = QKprinter;
        m_system = new LogPrinter;
        m_system->setDefaults();
        QKprinter = m_system;
        s_log.clear();
        s_drivers_alive = 0;
        TakeStream(s_out);
        TakeStream(s_err);
    }
    void TearDown() override {
        QKPrintingRestoreSystemPrinter();
        QKCustomPrinter::setCreateFunctionForTesting(nullptr);
        QKprinter = m_saved;
        m_system->finalize();
        delete m_system;
        s_stack = nullptr;
    }

    // The script compiled as a stack's of three cards (the second marked, 300 by 200), the
    // stack opened, "test" sent to it, the stack closed and destroyed.
    ScriptRun run(const std::string &script, bool open = true) {
        ScriptRun r;
        QKexecutionerrors->clear();
        QKparseerrors->clear();
        QKresult->clear();
        QKStringRef text = nullptr;
        if (!QKStringCreateWithCString(script.c_str(), text))
            return r;
        QKStack *stack = new QKStack;
        stack->assignNameFromCString("Printed");
        QKdispatcher->appendStack(stack);
        stack->setScriptValue(text);
        QKValueRelease(text);
        r.ok = stack->parseScript(false, true);
        for (int i = 0; i < 3; i++) {
            QKCard *card = new QKCard;
            card->setId(stack->newId());
            stack->addCard(card);
            card->setRect({0, 0, 300, 200});
        }
        stack->setRect({0, 0, 300, 200});
        static_cast<QKCard *>(stack->getCards()->next())->setMark(true);
        stack->setCard(stack->getCards(), false, false);
        s_stack = stack;
        if (r.ok && open)
            r.ok = stack->openInMode(stack->getRect(), 1, nullptr, 0);
        QKdefaultstack = stack;
        QKNameRef message = nullptr;
        if (r.ok && QKNameCreateWithNativeChars("test", 4, message))
            r.ok = stack->message(message, nullptr, true, true, false) != kQKExecutionStatusError;
        QKValueRelease(message);
        r.output = TakeStream(s_out);
        r.result = ResultText();
        r.errors = ListText(QKexecutionerrors) + ListText(QKparseerrors);
        bool locked = QKlockmessages;
        QKlockmessages = true;
        if (stack->getOpenCount() != 0)
            stack->close();
        QKlockmessages = locked;
        s_stack = nullptr;
        QKdispatcher->destroyStack(stack, true);
        return r;
    }

    QKPrinter *m_saved = nullptr;
    LogPrinter *m_system = nullptr;
};

// A display that offers the system's printer dialogs (feature 3).
class DialogDisplay : public QKDisplay {
public:
    bool hasFeature(uint32_t feature) override { return feature == 3 || QKDisplay::hasFeature(feature); }
};

std::string Joined(const std::vector<std::string> &lines) {
    std::string out;
    for (const std::string &l : lines)
        out += l + "\n";
    return out;
}

// Each form, printed alone, is a job of its own: opened with the stack's name as title,
// its areas and marks, closed. Cards lay out from the page's top left inside the margins.
TEST_F(PrintScripts, EachFormReachesTheJobOperationItNames) {
    struct Case {
        const char *command;
        const char *log; // between "open Printed" and "close"
    } cases[] = {
        {"print card", "area 0,0,300,200 72,72,372,272 card 1\n"},
        {"print card 3", "area 0,0,300,200 72,72,372,272 card 3\n"},
        {"print this card from 10,20 to 110,70", "area 10,20,110,70 72,72,172,122 card 1\n"},
        {"print card 2 into 0,0,150,100", "area 0,0,300,200 0,0,150,100 card 2\n"},
        {"print card 2 from 10,20 to 110,70 into rect 5,5,205,105", "area 10,20,110,70 5,5,205,105 card 2\n"},
        {"print 2 cards", "area 0,0,300,200 72,72,372,272 card 1\narea 0,0,300,200 72,308,372,508 card 2\n"},
        {"print all cards",
         "area 0,0,300,200 72,72,372,272 card 1\narea 0,0,300,200 72,308,372,508 card 2\npage\n"
         "area 0,0,300,200 72,72,372,272 card 3\n"},
        {"print marked cards", "area 0,0,300,200 72,72,372,272 card 2\n"},
        {"print this stack", "area 0,0,300,200 72,72,372,272 card 1\narea 0,0,300,200 72,308,372,508 card 2\npage\n"
                             "area 0,0,300,200 72,72,372,272 card 3\n"},
        {"print break", "page\n"},
        {"print page break", "page\n"},
        {"print anchor \"top\" at 3,4", "anchor top 3,4\n"},
        {"print link to \"top\" with rect 1,2,30,40", "link top 1,2,30,40 type 0\n"},
        {"print link to anchor \"top\" with rect 1,2,30,40", "link top 1,2,30,40 type 1\n"},
        {"print link to url \"https://example.com/\" with rectangle 1,2,30,40",
         "link https://example.com/ 1,2,30,40 type 2\n"},
        {"print bookmark \"Intro\"", "bookmark Intro 0,0 level 0\n"},
        {"print bookmark \"Intro\" with level 2 at 5,6 initially closed", "bookmark Intro 5,6 level 2 closed\n"},
        {"print bookmark \"Intro\" initially \"open\"", "bookmark Intro 0,0 level 0\n"},
        {"print unicode bookmark textEncode(\"Ünï\", \"UTF-16\") at 1,1", "bookmark Ünï 1,1 level 0\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        s_log.clear();
        ScriptRun r = run(std::string("on test\n  ") + c.command + "\nend test\n");
        EXPECT_TRUE(r.ok) << r.errors;
        EXPECT_EQ(r.result, "");
        EXPECT_EQ(Joined(s_log), std::string("open Printed\n") + c.log + "close\n");
    }
}

// Inside one open and close every command joins the one job; the page number counts pages
// and reads empty once the job is over; a card of a stack that is not open prints nothing.
TEST_F(PrintScripts, OpenPrintingGathersCommandsIntoOneJob) {
    ScriptRun r = run("on test\n  set the printtitle to \"Job\"\n  open printing\n  print card 1\n  print break\n"
                "  put the printpagenumber\n  print card 3\n  close printing\n"
                "  put \"[\" & the printpagenumber & \"]\"\nend test\n");
    EXPECT_TRUE(r.ok) << r.errors;
    EXPECT_EQ(r.output, "2\n[]\n");
    EXPECT_EQ(Joined(s_log), "open Job\narea 0,0,300,200 72,72,372,272 card 1\npage\n"
                             "area 0,0,300,200 72,72,372,272 card 3\nclose\n");
    s_log.clear();
    r = run("on test\n  print card 2\nend test\n", false);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errors.substr(0, 4), "411,");
    EXPECT_TRUE(s_log.empty()) << Joined(s_log);
}

// Printing to a destination makes a custom printer current with the system printer's page
// settings; close gives the system printer back and destroys the custom one, whose driver
// finished its document. A second destination replaces the first, which goes with its
// document abandoned; cancel and reset give the system printer back as close does.
TEST_F(PrintScripts, DestinationsReplaceAndCloseDestroysTheCustomPrinter) {
    QKCustomPrinter::setCreateFunctionForTesting(CreateNullDriver);
    struct Case {
        const char *ending;
        const char *log;
    } cases[] = {
        {"close printing", "driver begin first.pdf\ndriver end\n"},
        {"cancel printing", "driver begin first.pdf\ndriver abort\n"},
        {"reset printing", "driver begin first.pdf\ndriver abort\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ending);
        s_log.clear();
        ScriptRun r = run(std::string("on test\n  set the printmargins to 9,8,7,6\n  open printing to pdf \"first.pdf\"\n"
                                "  put the printmargins && the printername\n  print card 1\n  ") +
                    c.ending + "\n  put the printername\nend test\n");
        EXPECT_TRUE(r.ok) << r.errors;
        EXPECT_EQ(r.output, "9,8,7,6 pdf\nLog\n");
        EXPECT_EQ(QKprinter, m_system);
        EXPECT_EQ(QKPrintingGetSystemPrinter(), nullptr);
        EXPECT_EQ(s_drivers_alive, 0);
        EXPECT_EQ(Joined(s_log), c.log);
    }
    s_log.clear();
    ScriptRun r = run("on test\n  open printing to pdf \"first.pdf\"\n  open printing to pdf \"second.pdf\"\n"
                "  put the printername\nend test\n");
    EXPECT_TRUE(r.ok) << r.errors;
    // The replaced printer went at once; the second stays current until printing closes.
    EXPECT_EQ(s_drivers_alive, 1);
    EXPECT_NE(QKprinter, m_system);
    EXPECT_EQ(QKPrintingGetSystemPrinter(), m_system);
    EXPECT_EQ(Joined(s_log), "driver begin first.pdf\ndriver abort\ndriver begin second.pdf\n");
    r = run("on test\n  close printing\nend test\n");
    EXPECT_EQ(QKprinter, m_system);
    EXPECT_EQ(s_drivers_alive, 0);
    // A destination the custom printer does not know makes nothing and changes nothing.
    r = run("on test\n  open printing to xps \"out.xps\"\nend test\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errors.substr(0, 4), "709,");
    EXPECT_EQ(QKprinter, m_system);
}

// With the system's dialogs the printer's own dialog runs: confirmed, "it" and the result
// are empty and the dialog form of open opens the job; cancelled or unavailable, "it" holds
// the printer's answer, the result is "Cancel" and no job opens.
TEST_F(PrintScripts, SystemDialogsAnswerThroughItAndTheResult) {
    DialogDisplay display;
    QKDisplay *saved = QKdisplay;
    QKdisplay = &display;
    struct Case {
        int32_t answer;
        const char *output;
        const char *log;
    } cases[] = {
        {kQKPrinterDialogDone, "[]\n[]\n\n", "printer dialog\npage setup dialog sheet\nprinter dialog\nopen Printed\nclose\n"},
        {kQKPrinterDialogCancelled, "[cancel]Cancel\n[cancel]Cancel\nCancel\n",
         "printer dialog\npage setup dialog sheet\nprinter dialog\n"},
        {kQKPrinterDialogUnavailable, "[unable to open dialog]Cancel\n[unable to open dialog]Cancel\nCancel\n",
         "printer dialog\npage setup dialog sheet\nprinter dialog\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        s_log.clear();
        m_system->dialog_answer = c.answer;
        ScriptRun r = run("on test\n  set the systemprintselector to true\n  answer printer\n"
                          "  put \"[\" & it & \"]\" & the result\n  answer page setup as sheet\n"
                          "  put \"[\" & it & \"]\" & the result\n  open printing with dialog\n"
                          "  put the result\n  close printing\n  set the systemprintselector to false\nend test\n");
        EXPECT_TRUE(r.ok) << r.errors;
        EXPECT_EQ(r.output, c.output);
        EXPECT_EQ(Joined(s_log), c.log);
    }
    QKdisplay = saved;
}

#ifdef QK_PDF_DRIVER_PATH

} // namespace
#include "support/host_tools.h"
namespace {
using namespace qk_host_tools;

// One page of pdftoppm's PPM output.
struct Page {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    bool read(const std::string &path) {
        FILE *f = std::fopen(path.c_str(), "rb");
        if (f == nullptr)
            return false;
        int max = 0;
        bool ok = std::fscanf(f, "P6 %d %d %d", &width, &height, &max) == 3 && max == 255;
        std::fgetc(f);
        rgb.resize(size_t(width) * height * 3);
        ok = ok && std::fread(rgb.data(), 1, rgb.size(), f) == rgb.size();
        std::fclose(f);
        return ok;
    }
    std::string at(int x, int y) const {
        const unsigned char *p = &rgb[(size_t(y) * width + x) * 3];
        char t[16];
        std::snprintf(t, sizeof t, "%02x%02x%02x", p[0], p[1], p[2]);
        return t;
    }
    // The pixel within 3 a channel of the colour (the rasterisers round colours apart by
    // a unit or two); the pixel's own text otherwise.
    std::string matches(int x, int y, uint32_t rgb_value) const {
        const unsigned char *p = &rgb[(size_t(y) * width + x) * 3];
        for (int c = 0; c < 3; c++) {
            int want = int(rgb_value >> (16 - 8 * c)) & 0xFF;
            if (p[c] > want + 3 || p[c] + 3 < want)
                return at(x, y);
        }
        return "matches";
    }
};

class PrintToPDF : public PrintScripts {
protected:
    void SetUp() override {
        PrintScripts::SetUp();
#ifdef _WIN32
        m_module = LoadLibraryA((std::string("Z:") + QK_PDF_DRIVER_PATH).c_str());
        ASSERT_NE(m_module, nullptr) << GetLastError();
        auto create = reinterpret_cast<QKCustomPrinterCreateFunction>(
            reinterpret_cast<void *>(GetProcAddress(m_module, "QKCustomPrinterCreate")));
#else
        m_module = dlopen(QK_PDF_DRIVER_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_module, nullptr) << dlerror();
        auto create = reinterpret_cast<QKCustomPrinterCreateFunction>(dlsym(m_module, "QKCustomPrinterCreate"));
#endif
        ASSERT_NE(create, nullptr);
        QKCustomPrinter::setCreateFunctionForTesting(create);
        m_dir = kTmp + "/print_scripts";
        std::error_code e;
        std::filesystem::remove_all(m_dir, e);
        std::filesystem::create_directories(m_dir, e);
        if (!HaveTool("pdfinfo") || !HaveTool("pdftoppm") || !HaveTool("pdftotext") || !HaveTool("pdffonts"))
            GTEST_SKIP() << "poppler-utils are not installed (deps/install-tools.sh host)";
    }
    void TearDown() override {
        PrintScripts::TearDown();
        // A failure keeps the files for a look.
        std::error_code e;
        if (!HasFailure())
            std::filesystem::remove_all(m_dir, e);
    }
    // pdftoppm's pages of the file at one pixel a point, PREFIX-1.ppm and on.
    void render(const std::string &file, const std::string &prefix) {
        Shell("pdftoppm -r 72 '" + ToolPath(file) + "' '" + ToolPath(prefix) + "'");
    }
    std::string pdfinfo(const std::string &options, const std::string &file) {
        return Shell("pdfinfo " + options + " '" + ToolPath(file) + "'");
    }
#ifdef _WIN32
    HMODULE m_module = nullptr;
#else
    void *m_module = nullptr;
#endif
    std::string m_dir;
};

// A whole job to a file: two cards of their own colours, a card scaled into a rectangle,
// a page break, an anchor, a link and a bookmark; poppler reads back the pages, their size
// (landscape swapped), the colours where the layout puts the cards, the link and the
// outline. The fields' and buttons' texts come back through pdftotext once the driver gets
// them as glyph runs (pdffonts then lists the runs' fonts).
TEST_F(PrintToPDF, AJobOfCardsAnchorsLinksAndBookmarksReadsBack) {
    std::string file = m_dir + "/cards.pdf";
    ScriptRun r = run("on test\n"
                      "  set the backgroundColor of card 1 to 255,0,0\n"
                      "  set the backgroundColor of card 2 to 0,0,255\n"
                      "  set the backgroundColor of card 3 to 0,160,0\n"
                      "  create field \"Note\"\n"
                      "  set the rect of field \"Note\" to 10,10,290,60\n"
                      "  put \"Printed words\" into field \"Note\" of card 1\n"
                      "  open printing to pdf \"" + file + "\"\n"
                      "  print card 1\n"
                      "  print anchor \"first\" at 10,10\n"
                      "  print bookmark \"Chapter\" at 10,10\n"
                      "  print card 2 into 72,400,222,500\n"
                      "  print link to url \"https://example.com/\" with rect 72,400,222,500\n"
                      "  put the printpagenumber\n"
                      "  print break\n"
                      "  put the printpagenumber\n"
                      "  print card 3\n"
                      "  close printing\n"
                      "  put the result & \"|\" & the printername\n"
                      "end test\n");
    ASSERT_TRUE(r.ok) << r.errors;
    EXPECT_EQ(r.output, "1\n2\n|Log\n");
    EXPECT_EQ(QKprinter, m_system);
    std::string info = pdfinfo("", file);
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       612 x 792 pts"), std::string::npos) << info;
    std::string base = m_dir + "/page";
    render(file, base);
    Page one, two;
    ASSERT_TRUE(one.read(base + "-1.ppm"));
    ASSERT_TRUE(two.read(base + "-2.ppm"));
    ASSERT_EQ(one.width, 612);
    ASSERT_EQ(one.height, 792);
    // Card 1 at the top-left margin, 300 by 200; card 2 scaled into 150 by 100 at 72,400.
    EXPECT_EQ(one.matches(72 + 150, 72 + 150, 0xff0000), "matches");
    EXPECT_EQ(one.matches(72 + 295, 72 + 195, 0xff0000), "matches");
    EXPECT_EQ(one.matches(72 + 305, 72 + 100, 0xffffff), "matches");
    EXPECT_EQ(one.matches(72 + 75, 400 + 50, 0x0000ff), "matches");
    EXPECT_EQ(one.matches(72 + 155, 400 + 50, 0xffffff), "matches");
    EXPECT_EQ(one.matches(40, 40, 0xffffff), "matches");
    // Card 3 begins the second page at the margin.
    EXPECT_EQ(two.matches(72 + 150, 72 + 100, 0x00a000), "matches");
    EXPECT_EQ(two.matches(72 + 150, 72 + 210, 0xffffff), "matches");
    std::string links = pdfinfo("-url", file);
    EXPECT_NE(links.find("https://example.com/"), std::string::npos) << links;
    std::string outline = pdfinfo("-dests", file);
    EXPECT_NE(outline.find("first"), std::string::npos) << outline;
    // Text: fonts in the file mean glyph runs, and then the words must come back. Under
    // Windows the platform lays text out and the driver's cairo takes its fonts, so the runs
    // must be there; the host has neither, and its text goes as pixels.
    std::string fonts = Shell("pdffonts '" + ToolPath(file) + "'");
    size_t rule = fonts.find("----");
    bool has_fonts = rule != std::string::npos && fonts.find('\n', rule) + 1 < fonts.size();
#ifdef _WIN32
    EXPECT_TRUE(has_fonts) << "the driver got no glyph runs: " << fonts;
#endif
    if (has_fonts) {
        std::string text = Shell("pdftotext '" + ToolPath(file) + "' -");
        EXPECT_NE(text.find("Printed words"), std::string::npos) << text;
    }
}

// Landscape swaps the page; the settings of the system printer reach the custom one.
TEST_F(PrintToPDF, LandscapeAndCopiedSettingsReachTheFile) {
    std::string file = m_dir + "/landscape.pdf";
    ScriptRun r = run("on test\n"
                      "  set the backgroundColor of card 1 to 255,0,0\n"
                      "  set the printpaperorientation to landscape\n"
                      "  set the printmargins to 0,0,0,0\n"
                      "  open printing to pdf \"" + file + "\"\n"
                      "  print card 1\n"
                      "  close printing\n"
                      "end test\n");
    ASSERT_TRUE(r.ok) << r.errors;
    std::string info = pdfinfo("", file);
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       792 x 612 pts"), std::string::npos) << info;
    std::string base = m_dir + "/land";
    render(file, base);
    Page page;
    ASSERT_TRUE(page.read(base + "-1.ppm"));
    EXPECT_EQ(page.width, 792);
    EXPECT_EQ(page.matches(150, 100, 0xff0000), "matches");
    EXPECT_EQ(page.matches(150, 205, 0xffffff), "matches");
}

// The card as the printer puts it on the page is the card as the screen draws it: the
// card's snapshot against the page rendered at one pixel a point, the margins at 0. The
// buttons show no names: the tool engine realises no fonts, so its screen draws no text,
// while the printer's layout makes fonts of its own and prints it.
TEST_F(PrintToPDF, ThePrintedCardIsTheCardDrawnOnScreen) {
    if (Shell("/usr/bin/python3 -c 'import PIL, numpy; print(1)'") != "1\n")
        GTEST_SKIP() << "PIL and numpy are not installed for /usr/bin/python3";
    std::string file = m_dir + "/screen.pdf";
    ScriptRun r = run("on test\n"
                      "  set the backgroundColor of this card to 255,255,0\n"
                      "  create button \"Blue\"\n"
                      "  set the rect of button \"Blue\" to 20,20,120,60\n"
                      "  set the backgroundColor of button \"Blue\" to 0,0,255\n"
                      "  set the opaque of button \"Blue\" to true\n"
                      "  set the showBorder of button \"Blue\" to false\n"
                      "  set the showName of button \"Blue\" to false\n"
                      "  create button \"Red\"\n"
                      "  set the rect of button \"Red\" to 150,90,280,180\n"
                      "  set the backgroundColor of button \"Red\" to 200,0,0\n"
                      "  set the opaque of button \"Red\" to true\n"
                      "  set the showName of button \"Red\" to false\n"
                      "  export snapshot from this card to tImage as PNG\n"
                      "  put base64Encode(tImage)\n"
                      "  set the printmargins to 0,0,0,0\n"
                      "  open printing to pdf \"" + file + "\"\n"
                      "  print this card\n"
                      "  close printing\n"
                      "end test\n");
    ASSERT_TRUE(r.ok) << r.errors;
    std::string encoded = m_dir + "/screen.b64", screen = m_dir + "/screen.png";
    FILE *f = std::fopen(encoded.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(r.output.data(), 1, r.output.size(), f);
    std::fclose(f);
    Shell("(base64 -d '" + ToolPath(encoded) + "' > '" + ToolPath(screen) + "')");
    std::string base = m_dir + "/screen-page";
    render(file, base);
    std::string compare = std::string(QK_PRINT_SCRIPTS_DIR) + "/compare_with_screen.py";
    std::string answer =
        Shell("/usr/bin/python3 '" + compare + "' '" + ToolPath(screen) + "' '" + ToolPath(base) + "-1.ppm' 0 0");
    EXPECT_EQ(answer, "same\n");
}

#endif

} // namespace
