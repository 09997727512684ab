// Allocation failures, one at a time: each operation runs once to learn what it does, then
// again with its first allocation failing, its second, and so on, until a run no longer
// reaches the failing allocation. A run that met its failure must end as a failure, or as
// the first run did when the failure was absorbed, never as a success with another
// outcome; a script may also stop quietly (the abort flag), having written only the
// beginning of what the first run wrote. The next run without failure must again match the
// first. The sanitizers catch what a failure path crashes on or corrupts; the leak check
// after each operation's loop catches what it forgets to free. The value library's
// allocator and QKOperatorNew share the countdown; plain new-expressions and the C heap
// are not counted.
#include "test_support.h"

#include "foundation/foundation.h"
#include "formats/capsule_builder.h"
#include "stacks/dispatcher.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "formats/payload_archive.h"
#include "engine/project_capsule.h"
#include "formats/zip_builder.h"
#include "platform/services/engine_record.h"
#include "platform/services/file_handle.h"
#include "platform/services/file_streams.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/parameter.h"
#include "script/script_state.h"
#include "script/variable.h"
#include "stacks/card.h"
#include "stacks/logical_font_table.h"
#include "stacks/stack.h"
#include "formats/stream_primitives.h"
#include "tools/engine/tool_engine.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What a run did: whether it succeeded, and what it showed (reports, texts, names).
struct Outcome {
    bool ok = false;
    std::string text;
    std::string output; // a script's standard output, also part of text
};

// The test's own bookkeeping inside an armed run does not count.
class CountdownPaused {
public:
    CountdownPaused() : m_saved(QKMemoryFailureCountdown) { QKMemoryFailureCountdown = 0; }
    ~CountdownPaused() { QKMemoryFailureCountdown = m_saved; }

private:
    uint32_t m_saved;
};

std::string UTF8(QKStringRef text) {
    CountdownPaused paused;
    char *chars = nullptr;
    uint32_t count = 0;
    if (text == nullptr || !QKStringConvertToUTF8(text, chars, count))
        return "";
    std::string out(chars, count);
    QKMemoryDeallocate(chars);
    return out;
}

std::string ReadWholeFile(const std::string &path) {
    std::string bytes;
    FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

// The engine's standard output and error, kept for the report: the harness's own memory.
class CaptureFile : public QKMemoryFileHandle {
public:
    bool write(const void *bytes, uint32_t length) override {
        CountdownPaused paused;
        return QKMemoryFileHandle::write(bytes, length);
    }
};

// The engine as the runner sets it up, once for the program, with the fixture stack's
// bytes read and the first main stack one that the runs never touch.
CaptureFile *s_out = nullptr;
CaptureFile *s_err = nullptr;
QKStack *s_installer = nullptr;
std::string s_fixture;

class EngineEnvironment : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(QKFoundationInitialize());
        s_out = new CaptureFile;
        s_err = new CaptureFile;
        ASSERT_TRUE(QKToolEngineSetUp("allocation_failure_test", s_out, s_err));
        QKstacktop = __builtin_frame_address(0);
        QKStreamSwapBytes = true;
        QKLogicalFontTableInit();
        s_installer = new QKStack;
        s_installer->assignNameFromCString("Installer");
        QKdispatcher->appendStack(s_installer);
        s_fixture = ReadWholeFile(QK_FIXTURE_STACK);
        ASSERT_FALSE(s_fixture.empty()) << QK_FIXTURE_STACK;
    }
    void TearDown() override {
        QKLogicalFontTableFinalize();
        QKToolEngineTearDown();
        s_out->close();
        s_err->close();
        QKFoundationFinalize();
    }
};
const QKTestEnvironmentFactory s_factory([]() -> testing::Environment * { return new EngineEnvironment; });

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

// Every main stack but the first one of the set-up, destroyed; how many there were. (A
// project's main stack goes to the front of the list.)
size_t DestroyExtraStacks() {
    std::vector<QKStack *> extra;
    QKStack *first = s_installer;
    QKdispatcher->forEachStack(
        [](QKStack *stack, void *list) {
            static_cast<std::vector<QKStack *> *>(list)->push_back(stack);
            return true;
        },
        &extra);
    size_t count = 0;
    for (QKStack *stack : extra)
        if (stack != first) {
            QKdispatcher->destroyStack(stack, true);
            count++;
        }
    QKhomestack = QKdefaultstack = first;
    return count;
}

// What one run leaves for the next: no output, no errors, no result.
void ClearEngineState() {
    TakeStream(s_out);
    TakeStream(s_err);
    QKexecutionerrors->clear();
    QKparseerrors->clear();
    QKresult->clear();
    QKPlatformResultClear();
}

// ---------------------------------------------------------------------------------------
// The operations. Each does all of its work, its own clean-up included, while the
// countdown is armed, and reports afterwards.

// A script compiled as a fresh stack's and sent "test", as the runner does.
void RunScript(const char *text, Outcome &r_outcome) {
    QKStringRef script = nullptr;
    bool ok = QKStringCreateWithCString(text, script);
    QKStack *stack = ok ? new QKStack : nullptr;
    if (stack != nullptr) {
        stack->setParent(QKdispatcher);
        stack->assignNameFromCString("alloc");
        stack->setScriptValue(script);
        ok = stack->parseScript(false, true);
        if (ok) {
            QKCard *card = new QKCard;
            card->setId(stack->newId());
            stack->addCard(card);
        }
        QKNameRef message = nullptr;
        if (ok)
            ok = QKNameCreateWithNativeChars("test", 4, message) &&
                 stack->message(message, nullptr, true, true, false) != kQKExecutionStatusError;
        QKValueRelease(message);
        // An exhausted heap may also stop the script through the abort flag, which the
        // main loop clears after each message.
        if (QKabortflag)
            ok = false;
        QKabortflag = false;
        delete stack;
    }
    QKValueRelease(script);
    r_outcome.ok = ok;
}

std::string ScriptReports(std::string &r_output) {
    std::string stdout_text = TakeStream(s_out);
    r_output = stdout_text;
    return "stdout:" + stdout_text + "\nresult:" + ResultText() + "\nexecution errors:" +
           ListText(QKexecutionerrors) + "\nparse errors:" + ListText(QKparseerrors) + "\nstderr:" +
           TakeStream(s_err);
}

// The fixture stack read from memory as the engine opens a stack file.
void ReadStackFile(Outcome &r_outcome) {
    QKFileHandle *file = QKSystemOpenMemoryFile(s_fixture.data(), uint32_t(s_fixture.size()));
    QKStringRef path = nullptr;
    QKStack *stack = nullptr;
    bool ok = file != nullptr && QKStringCreateWithCString("/alloc/Fixture.qk", path) &&
              QKdispatcher->readFile(path, kQKEmptyString, file, stack) == 0 && stack != nullptr;
    if (file != nullptr)
        QKSystemCloseFile(file);
    QKValueRelease(path);
    std::string shown;
    if (ok) {
        // What was read: the main stacks' names and the current card's.
        CountdownPaused paused;
        QKStringRef names = nullptr;
        QKdispatcher->getMainStackNames(names);
        shown = UTF8(names);
        QKValueRelease(names);
        QKCard *card = stack->getCurrentCard();
        shown += "|" + UTF8(card != nullptr && card->getName() != nullptr ? QKNameGetString(card->getName()) : nullptr);
    }
    r_outcome.ok = ok;
    r_outcome.text = shown;
}

std::string s_capsule;

// A project capsule holding the fixture as its main stack, a start-up script and the digest.
void ReadCapsule(Outcome &r_outcome) {
    QKStack *stack = nullptr;
    r_outcome.ok = QKModeReadProjectCapsule(s_capsule.data(), uint32_t(s_capsule.size()), stack);
    if (r_outcome.ok)
        r_outcome.text = UTF8(stack->getName() != nullptr ? QKNameGetString(stack->getName()) : nullptr);
}

std::string s_payload;

struct Gathered {
    std::string names, bytes;
};

bool AddName(void *context, QKStringRef name) {
    static_cast<Gathered *>(context)->names += UTF8(name) + ";";
    return true;
}

bool AddBytes(void *context, const void *bytes, uint32_t count, uint32_t, uint32_t) {
    static_cast<Gathered *>(context)->bytes.append(static_cast<const char *>(bytes), count);
    return true;
}

// The payload: open, list, describe, extract and read whole every entry.
void ReadPayload(Outcome &r_outcome) {
    QKPayloadArchive *archive = nullptr;
    Gathered seen;
    bool ok = QKPayloadArchiveOpen(s_payload.data(), s_payload.size(), archive) &&
              QKPayloadArchiveList(archive, AddName, &seen);
    for (uint32_t i = 0; ok && i < archive->entry_count; i++) {
        QKStringRef name = archive->entries[i].name;
        QKPayloadEntryInfo info;
        ok = QKPayloadArchiveDescribe(archive, name, info) && QKPayloadArchiveExtract(archive, name, AddBytes, &seen);
        void *bytes = nullptr;
        uint32_t size = 0;
        if (ok && QKPayloadArchiveReadEntry(archive, name, bytes, size)) {
            seen.bytes.append(static_cast<const char *>(bytes), size);
            free(bytes);
        } else {
            ok = false;
        }
        seen.bytes += "|" + std::to_string(info.size);
    }
    if (archive != nullptr)
        QKPayloadArchiveFree(archive);
    r_outcome.ok = ok;
    r_outcome.text = seen.names + seen.bytes;
}

// ---------------------------------------------------------------------------------------

const char *const kScripts[] = {
    // Arithmetic, text and chunks.
    "on test\n"
    "  put 3 into x\n"
    "  add 5 to x\n"
    "  put x * 2 & \",\" & word 2 of \"alpha beta gamma\" into y\n"
    "  put item 2 of y & char 1 to 3 of \"abcdef\"\n"
    "  repeat with i = 1 to 3\n"
    "    put i after z\n"
    "  end repeat\n"
    "  put z\n"
    "end test\n",
    // A function handler called with a parameter, and an array.
    "function twice p\n"
    "  return p * 2\n"
    "end twice\n"
    "on test\n"
    "  put 1 into a[1]\n"
    "  put twice(21) into a[2]\n"
    "  put a[1] + a[2]\n"
    "end test\n",
    // Text run by "do", an error caught by try, and a value that is returned.
    "on test\n"
    "  do \"put 1+1 into v\"\n"
    "  try\n"
    "    put 1 / 0 into w\n"
    "  catch e\n"
    "    put \"caught\" && (e is not empty)\n"
    "  end try\n"
    "  replace \"b\" with \"xx\" in v\n"
    "  put v & offset(\"c\", \"abc\")\n"
    "end test\n",
    // Delete of several text chunks of variables at once, of a variable and of a key.
    "on test\n"
    "  put \"one two three four\" into x\n"
    "  put \"a,b,c\" into y\n"
    "  delete word 1 of x and word 3 of x and item 2 of y\n"
    "  put x & \"|\" & y\n"
    "  delete variable y\n"
    "  put \"q\" into z[\"k\"]\n"
    "  put \"r\" into z[\"j\"]\n"
    "  delete local z[\"k\"]\n"
    "  put the keys of z\n"
    "end test\n",
};

enum Kind { kScript0, kScript1, kScript2, kScript3, kStackFile, kCapsule, kPayload };

struct Case {
    const char *name;
    Kind kind;
    bool persistent; // every allocation from the n-th on fails, not the n-th alone
};

std::string PrintCase(const testing::TestParamInfo<Case> &info) {
    return std::string(info.param.name) + (info.param.persistent ? "FromNthOn" : "NthOnly");
}

class AllocationFailure : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        if (s_capsule.empty()) {
            QKTestCapsuleBuilder b;
            b.section(kQKCapsuleSectionPrologue, std::string(1, '\0'))
                .section(kQKCapsuleSectionMainStack, s_fixture)
                .section(kQKCapsuleSectionStartupScript, std::string("put 1 into x") + '\0')
                .digest()
                .section(kQKCapsuleSectionEnd, "");
            s_capsule = b.capsule();
        }
        if (s_payload.empty()) {
            QKTestZip zip;
            // One name too long for a string record's own room, so that reading the names
            // allocates through the countdown.
            zip.entries = {QKTestZipEntry("readme.txt", std::string(300, 'r')),
                           QKTestZipEntry("bin/a-tool-with-a-long-file-name.dat", "stored bytes", 0),
                           QKTestZipEntry("dir/", "", 0)};
            s_payload = zip.build();
        }
        ClearEngineState();
    }

    // One run with the countdown armed at n (0: disarmed); whether it met its failure.
    bool run(uint32_t n, Outcome &r_outcome) {
        r_outcome = Outcome();
        ClearEngineState();
        const Case &c = GetParam();
        QKMemoryArmFailure(n, c.persistent);
        switch (c.kind) {
        case kScript0:
        case kScript1:
        case kScript2:
        case kScript3:
            RunScript(kScripts[c.kind - kScript0], r_outcome);
            break;
        case kStackFile:
            ReadStackFile(r_outcome);
            break;
        case kCapsule:
            ReadCapsule(r_outcome);
            break;
        case kPayload:
            ReadPayload(r_outcome);
            break;
        }
        bool fired = QKMemoryFailureFired();
        QKMemoryArmFailure(0, false);
        if (c.kind <= kScript3)
            r_outcome.text = ScriptReports(r_outcome.output);
        // A stack file that failed keeps nothing; a project that failed keeps what it read
        // (the engine quits), cleared here for the next run.
        size_t left = DestroyExtraStacks();
        if (c.kind == kStackFile) {
            EXPECT_EQ(left, r_outcome.ok ? 1u : 0u) << "stacks left linked at n = " << n;
        }
        ClearEngineState();
        return fired;
    }
};

TEST_P(AllocationFailure, EveryAllocationFailsCleanly) {
    Outcome first;
    ASSERT_FALSE(run(0, first));
    ASSERT_TRUE(first.ok) << first.text;
    uint32_t failed = 0;
    for (uint32_t n = 1;; n++) {
        Outcome outcome;
        if (!run(n, outcome)) {
            // Past the last allocation: the run is the first one again.
            EXPECT_TRUE(outcome.ok);
            EXPECT_EQ(outcome.text, first.text);
            break;
        }
        failed++;
        if (outcome.ok && GetParam().kind <= kScript3) {
            // The abort flag stops a script quietly; what it wrote until then is what the
            // first run wrote first. Output that goes on past a lost statement is not.
            EXPECT_TRUE(first.output.compare(0, outcome.output.size(), outcome.output) == 0 &&
                        (outcome.output.empty() || outcome.output.back() == '\n'))
                << "the script ran on past allocation " << n << " failing: " << outcome.output;
        } else if (outcome.ok) {
            EXPECT_EQ(outcome.text, first.text) << "a success that differs, allocation " << n << " failing";
        }
        Outcome again;
        run(0, again);
        EXPECT_TRUE(again.ok) << "allocation " << n << " failing left the engine unable to repeat: " << again.text;
        EXPECT_EQ(again.text, first.text) << "after allocation " << n << " failed";
        if (HasFailure()) {
            ADD_FAILURE() << "stopped at allocation " << n;
            break;
        }
    }
    EXPECT_GT(failed, 0u) << "the operation allocates nothing through the countdown";
    std::printf("%u allocations failed in turn\n", failed);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "a failure path leaked (see the report above)";
#endif
}

INSTANTIATE_TEST_SUITE_P(, AllocationFailure,
                         testing::Values(Case{"Script", kScript0, false}, Case{"ScriptHandlers", kScript1, false},
                                         Case{"ScriptDoTry", kScript2, false}, Case{"ScriptDelete", kScript3, false},
                                         Case{"ScriptDelete", kScript3, true}, Case{"StackFile", kStackFile, false},
                                         Case{"Capsule", kCapsule, false}, Case{"Payload", kPayload, false},
                                         Case{"Script", kScript0, true}, Case{"ScriptDoTry", kScript2, true},
                                         Case{"StackFile", kStackFile, true}, Case{"Capsule", kCapsule, true},
                                         Case{"Payload", kPayload, true}),
                         PrintCase);

// The countdown itself: the n-th allocation fails with the library's error, the others do
// not, and persistent failure holds until disarmed.
TEST(AllocationCountdown, FailsTheNthAllocationOnly) {
    for (bool persistent : {false, true}) {
        SCOPED_TRACE(persistent);
        QKMemoryArmFailure(3, persistent);
        void *blocks[5] = {};
        bool made[5];
        for (int i = 0; i < 5; i++)
            made[i] = QKMemoryNew(8, blocks[i]);
        void *object = QKOperatorNew(8);
        bool fired = QKMemoryFailureFired();
        QKMemoryArmFailure(0, false);
        EXPECT_TRUE(fired);
        EXPECT_TRUE(made[0] && made[1]);
        EXPECT_FALSE(made[2]);
        EXPECT_EQ(made[3], !persistent);
        EXPECT_EQ(made[4], !persistent);
        EXPECT_EQ(object == nullptr, persistent);
        for (void *b : blocks)
            QKMemoryDelete(b);
        QKOperatorDelete(object);
    }
    void *b = nullptr;
    EXPECT_TRUE(QKMemoryNew(8, b));
    EXPECT_FALSE(QKMemoryFailureFired());
    QKMemoryDelete(b);
}

} // namespace

