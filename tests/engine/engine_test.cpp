// Engine initialise, open and close on given argument and environment arrays, read back
// through the script globals, the environment array and the standard-error stream.
#include "test_support.h"

#include <cstring>
#include <string>
#include <vector>

#include "exec/secure_mode.h"
#include "runtime/display.h"
#include "runtime/hooks.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "engine/engine.h"
#include "runtime/globals.h"
#include "formats/image_section.h"
#include "runtime/predefined_names.h"
#include "engine/project_capsule.h"
#include "project_image.h"
#include "stacks/stack.h"
#include "platform/services/file_handle.h"
#include "script/error_list.h"
#include "script/variable.h"
#include "test_services.h"
#include "script/execution_context.h"
#include "util/number_conversion.h"

namespace {

// The platform callbacks below are plain functions without a context argument, so these three
// pointers are how they reach the objects of the current run. The EngineRun constructor sets them,
// which means that one run at a time can be live and that the pointers mean something only while
// that run exists.
QKTestServices *s_services = nullptr;
QKMemoryFileHandle *s_stderr = nullptr;
QKMemoryFileHandle *s_stdout = nullptr;

// Runs when the engine asks its platform for services, so s_services must be set before initialize
// is called. The standard streams go to memory handles, and the version word is fixed so that
// nothing decided from it depends on the host machine.
bool CreateServices() {
    QKSystemSetServices(s_services);
    s_services->initialize();
    QKplatformengine.std_error = s_stderr;
    QKplatformengine.std_output = s_stdout;
    QKplatformengine.system_version = 0x0601;
    return true;
}

// Only unhooks the pointers and frees nothing: the services are a member of the run and the two
// handles are closed by its destructor. That is why a test can still read the streams after close.
void FinalizeServices() {
    QKplatformengine.std_error = nullptr;
    QKplatformengine.std_output = nullptr;
    QKSystemSetServices(nullptr);
}

QKDisplay *CreateDisplay() {
    return new QKDisplay;
}

// The names of the hand-overs asked for; none is taken, so start-up goes on.
std::vector<std::string> s_relaunches;
// Answering false means the hand-over was not taken. The list is static and outlives a run, so a
// test that looks at it clears it first. A name that gives no UTF-8 text is recorded as an empty
// string, which keeps the number of requests right.
bool RelaunchDouble(QKStringRef name) {
    char *c = nullptr;
    QKStringConvertToUTF8String(name, c);
    s_relaunches.push_back(c != nullptr ? c : "");
    QKMemoryDeallocate(c);
    return false;
}

const QKEnginePlatform kPlatform = {
    .create_services = CreateServices,
    .finalize_services = FinalizeServices,
    .create_display = CreateDisplay,
    .relaunch_hand_over = RelaunchDouble,
};

// The project's main stack comes as a script-only stack text in these tests, read as a
// stack file is (the engine's own reader takes binary stack files only from a capsule).
// (A section stream cannot go back to its start, so the text is read into memory first.)
uint32_t ReadTextStack(QKFileHandle *stream, QKStack *&r_stack) {
    // The text is declared before the memory handle that is made over its bytes, so it is still
    // there while loadFile reads. The loop ends on a failed read as well as on a read of zero
    // bytes; a text of 600 bytes could come as 256, 256 and 88.
    std::string text;
    char block[256];
    uint32_t got = 0;
    while (stream->read(block, sizeof block, got) && got > 0)
        text.append(block, got);
    QKMemoryFileHandle memory(text.data(), uint32_t(text.size()));
    return QKdispatcher->loadFile(nullptr, nullptr, &memory, r_stack);
}
// Same reading as above for a caller that wants only the status; the stack pointer that loadFile
// fills in is dropped here.
uint32_t LoadTextStack(QKFileHandle *stream) {
    QKStack *stack = nullptr;
    return ReadTextStack(stream, stack);
}
const QKProjectStackReader kTextStackReader = {ReadTextStack, LoadTextStack};

// The smallest project that starts: a stack name and no handlers, so start-up has no script to
// run.
const char kPlainProject[] = "script \"Project\"\n";

std::string Text(QKValueRef value) {
    if (value == nullptr)
        return "<none>";
    QKStringRef s = nullptr;
    QKExecutionContext context;
    if (!context.convertToString(value, s))
        return "<?>";
    char *c = nullptr;
    QKStringConvertToUTF8String(s, c);
    std::string out = c != nullptr ? c : "";
    QKMemoryDeallocate(c);
    QKValueRelease(s);
    return out;
}

// One start of the engine over text arrays; close runs in the destructor unless a test ran
// it itself.
class EngineRun {
public:
    EngineRun(std::vector<std::string> args, std::vector<std::string> env, const char *project = kPlainProject)
        : m_image(QKTestMappedImage(".project", QKTestProjectSection(QKTestProjectCapsule(project)))) {
        // The engine is given a pointer into m_image's own buffer, so the string has to stay
        // unchanged while the run uses it; setImage hands over the new address for that reason.
        QKModeSetImageBase(m_image.data());
        QKModeSetProjectStackReader(&kTextStackReader);
        s_services = &m_services;
        s_stderr = m_stderr = new QKMemoryFileHandle;
        s_stdout = m_stdout = new QKMemoryFileHandle;
        // The references made here belong to the run and are released in its destructor, after the
        // engine has closed.
        for (const std::string &a : args)
            m_args.push_back(Make(a));
        for (const std::string &e : env)
            m_env.push_back(Make(e));
        // The environment array is passed without a count, so this null marks its end. The
        // argument array needs none because initialize passes its size.
        m_env.push_back(nullptr);
        QKEngineSetPlatform(&kPlatform);
    }
    // Close comes first, while the strings, the image, the stack reader and the platform callbacks
    // are all still in place, because closing calls back into them through FinalizeServices. Only
    // then are the strings released and the hooks taken out, so the next run starts without
    // pointers into this one.
    ~EngineRun() {
        if (!m_closed)
            close();
        for (QKStringRef s : m_args)
            QKValueRelease(s);
        // The last element is the null end mark, so this loop also passes a null reference to
        // QKValueRelease.
        for (QKStringRef s : m_env)
            QKValueRelease(s);
        QKEngineSetPlatform(nullptr);
        QKModeSetImageBase(nullptr);
        QKModeSetProjectStackReader(nullptr);
        m_stderr->close();
        m_stdout->close();
    }

    // The program image as mapped, in place of the one made of the project.
    void setImage(const std::string &image) {
        m_image = image;
        QKModeSetImageBase(m_image.data());
    }

    // A start that fails still needs a close; the destructor runs it whatever the result was.
    bool initialize() {
        m_initialized = QKEngineInitialize(int32_t(m_args.size()), m_args.data(), m_env.data());
        return m_initialized;
    }
    int32_t close() {
        // Set before the engine closes, so the destructor does not close a second time.
        m_closed = true;
        return QKEngineClose();
    }

    // The value of a script global, "<none>" when there is no such global.
    std::string global(const char *name) {
        QKVariable *v = QKVariable::findGlobalWithCString(name);
        return v != nullptr ? Text(v->getValueRef()) : "<none>";
    }
    std::string environment(const char *name) {
        // Left unset on purpose until the fetch succeeds: it is read only when found is true. The
        // && chain also keeps the fetch from running after close, when QKenvironment is null, or
        // when the key could not be made.
        QKValueRef value;
        QKNameRef key = nullptr;
        bool found = QKenvironment != nullptr && QKNameCreateWithNativeChars(name, uint32_t(strlen(name)), key) &&
                     QKArrayFetchValue(QKenvironment, true, key, value);
        QKValueRelease(key);
        return found ? Text(value) : "<none>";
    }
    std::string standardError() { return Contents(*m_stderr); }
    std::string standardOutput() { return Contents(*m_stdout); }

    // Public so that a test can change what the services answer, such as their environment or the
    // executable path. Such changes belong between construction and initialize.
    QKTestServices m_services;

private:
    static QKStringRef Make(const std::string &text) {
        QKStringRef s = nullptr;
        QKStringCreateWithCString(text.c_str(), s);
        return s;
    }
    // What was written so far (the handle starts empty again).
    static std::string Contents(QKMemoryFileHandle &handle) {
        // takeBuffer hands the bytes over to the caller, so they are deallocated here after the
        // copy. Two reads in a row therefore do not give the same text, and a test compares
        // everything it expects in one read. When there is no buffer to take, the result is "".
        void *bytes = nullptr;
        uint32_t length = 0;
        if (!handle.takeBuffer(bytes, length))
            return "";
        std::string out(static_cast<const char *>(bytes), length);
        QKMemoryDeallocate(bytes);
        return out;
    }

    std::string m_image;
    std::vector<QKStringRef> m_args;
    std::vector<QKStringRef> m_env;
    QKMemoryFileHandle *m_stderr;
    QKMemoryFileHandle *m_stdout;
    bool m_initialized = false;
    bool m_closed = false;
};

// Element 0 of the argument array. It comes back as "$0", as the command name and as the prefix of
// the option error lines.
const char kProgram[] = "C:/Program Files/Test/engine.exe";

// Three ways for a value to be bad: it is missing because the option is last, it starts with "-"
// where a display name is wanted, or it is not wholly a non-negative number, so "12x" fails
// although it starts with digits. The line is the program path, a colon, a space, the text and one
// newline, and nothing else may be written.
TEST(EngineOptions, BadValuesWriteTheExactLineAndFailInitialise) {
    struct Case {
        std::vector<std::string> args;
        const char *line;
    };
    const Case cases[] = {
        {{kProgram, "-d"}, "bad display name"},
        {{kProgram, "-display", "-x"}, "bad display name"},
        {{kProgram, "-v", "abc"}, "bad visual id"},
        {{kProgram, "-visualid", "-3"}, "bad visual id"},
        {{kProgram, "-v", "12x"}, "bad visual id"},
        {{kProgram, "-g"}, "bad geometry"},
        {{kProgram, "one", "-geometry"}, "bad geometry"},
    };
    for (const Case &c : cases) {
        // The run lives for one pass, so its destructor closes the failed start before the next
        // case sets the shared pointers again.
        EngineRun run(c.args, {});
        EXPECT_FALSE(run.initialize()) << c.line;
        EXPECT_EQ(std::string(kProgram) + ": " + c.line + "\n", run.standardError());
    }
}

TEST(EngineOptions, ValuesAreConsumedAndFlagsSet) {
    // "-g" takes "-x", "-d" takes "host:0" and "-v" takes "33"; the next four are flags without a
    // value. Only the program path and "word" are left, which makes "$#" 2. Geometry accepts a
    // value that starts with "-", unlike the display name in the test above.
    EngineRun run({kProgram, "-g", "-x", "-d", "host:0", "-v", "33", "-m", "-n", "-s", "+sharedon", "word"}, {});
    ASSERT_TRUE(run.initialize());
    EXPECT_EQ("", run.standardError());
    // "-x" was the geometry's value, so the anti-aliased fonts stay on.
    EXPECT_TRUE(QKantialiasedfonts);
    EXPECT_EQ("host:0", Text(QKdisplayname));
    EXPECT_EQ(33, QKvisualid);
    EXPECT_FALSE(QKmemorymapfiles);
    EXPECT_TRUE(QKnopixmaps);
    // The two shared-memory flags are separate: the later "+sharedon" does not clear what "-s"
    // set.
    EXPECT_TRUE(QKsharedmemoryoff);
    EXPECT_TRUE(QKsharedmemoryon);
    EXPECT_FALSE(QKnoui);
    EXPECT_EQ("word", run.global("$1"));
    EXPECT_EQ("2", run.global("$#"));
}

TEST(EngineOptions, PlainWordsAroundNoUiBecomeArguments) {
    EngineRun run({kProgram, "first", "-u", "second"}, {});
    ASSERT_TRUE(run.initialize());
    EXPECT_TRUE(QKnoui);
    EXPECT_EQ(kProgram, run.global("$0"));
    EXPECT_EQ("first", run.global("$1"));
    EXPECT_EQ("second", run.global("$2"));
    // The count includes "$0": the path, "first" and "second" make 3, so the highest numbered
    // global is "$2" and "$3" must not exist.
    EXPECT_EQ("3", run.global("$#"));
    EXPECT_EQ("<none>", run.global("$3"));
    // An ASSERT rather than an EXPECT, because the next line reads element 2 of the array.
    ASSERT_EQ(3, QKargumentcount);
    EXPECT_EQ("second", Text(QKarguments[2]));
    // The command arguments hold every element after the first, options included.
    EXPECT_EQ(kProgram, Text(QKcommandname));
    // Four elements less the first give 3. The indexes start at 1, so "first" is 1 and "-u" is 2.
    EXPECT_EQ(3u, QKArrayGetCount(QKcommandarguments));
    QKValueRef second;
    ASSERT_TRUE(QKArrayFetchValueAtIndex(QKcommandarguments, 2, second));
    EXPECT_EQ("-u", Text(second));
}

// With this option the start neither stops nor prints a help text; "-h" is kept as a plain word
// and becomes "$1".
TEST(EngineOptions, HelpIsAnOrdinaryArgumentOnceProgramPathIsZero) {
    EngineRun run({kProgram, "-h", "-ui"}, {});
    ASSERT_TRUE(run.initialize());
    EXPECT_EQ("-h", run.global("$1"));
    EXPECT_EQ("", run.standardError());
}

// The option alone closes every category, without any environment entry, and the platform's disk
// check has to agree with the mask.
TEST(EngineOptions, FilesOptionForbidsEveryCategory) {
    EngineRun run({kProgram, "-files", "-u"}, {});
    ASSERT_TRUE(run.initialize());
    EXPECT_EQ(kQKSecureModeAllCategories, QKSecureModeGetForbiddenCategories());
    EXPECT_FALSE(QKPlatformCanAccessDisk());
}

TEST(EngineEnvironment, FirstOccurrenceWinsAndKeysAreCaseSensitive) {
    // The array ends up with two keys, "Path" holding the first entry's value and "PATH" holding
    // the second's, because the third entry finds its key already there. The last entry starts
    // with "=", so it has no name before the sign; the start has to get past it.
    EngineRun run({kProgram, "-u"}, {"Path=C:\\one", "PATH=C:\\two", "Path=C:\\three", "EMPTY=", "=C:=C:\\"});
    ASSERT_TRUE(run.initialize());
    EXPECT_EQ("C:\\one", run.environment("Path"));
    EXPECT_EQ("C:\\two", run.environment("PATH"));
    EXPECT_EQ("", run.environment("EMPTY"));
    // Globals are caseless: "$PATH" finds "$Path" and sets it; the third entry is skipped.
    EXPECT_EQ("C:\\two", run.global("$Path"));
    EXPECT_EQ("", run.global("$EMPTY"));
}

// Every entry goes into the environment array whatever its name looks like, but a global is made
// only when the name reads as a single token. A leading digit, a "#" or a space rules that out, so
// of the first four entries only PLAIN gets one.
TEST(EngineEnvironment, OnlyNamesThatAreOneTokenBecomeGlobals) {
    EngineRun run({kProgram, "-u"}, {"9LIVES=cat", "#HASH=x", "TWO WORDS=y", "PLAIN=z", "BARE"});
    ASSERT_TRUE(run.initialize());
    EXPECT_EQ("cat", run.environment("9LIVES"));
    EXPECT_EQ("x", run.environment("#HASH"));
    EXPECT_EQ("y", run.environment("TWO WORDS"));
    EXPECT_EQ("<none>", run.global("$9LIVES"));
    EXPECT_EQ("<none>", run.global("$#HASH"));
    EXPECT_EQ("<none>", run.global("$TWO WORDS"));
    EXPECT_EQ("z", run.global("$PLAIN"));
    // An entry without "=" is a key with the empty value and makes no global.
    EXPECT_EQ("", run.environment("BARE"));
    EXPECT_EQ("<none>", run.global("$BARE"));
}

TEST(EngineEnvironment, EntryWithoutEqualsComesAfterEveryEntryWithOne) {
    // The bare entry is met first but a later "NAME=value" still sets the key.
    EngineRun run({kProgram, "-u"}, {"NAME", "NAME=later"});
    ASSERT_TRUE(run.initialize());
    EXPECT_EQ("later", run.environment("NAME"));
}

// The entry's presence switches secure mode on unless its value starts with "0": "0" and "0no"
// leave it off, while an empty value turns it on. The lower-case name is a different key and has
// no effect. That last case follows two that forbid everything, so it also shows that a new start
// begins with an empty mask.
TEST(EngineEnvironment, NoFilesValueDecidesSecureMode) {
    struct Case {
        const char *entry;
        bool forbidden;
    };
    const Case cases[] = {
        {"QKNOFILES=0", false}, {"QKNOFILES=0no", false}, {"QKNOFILES=", true},
        {"QKNOFILES=1", true},  {"QKNOFILES=yes", true},  {"qknofiles=1", false},
    };
    for (const Case &c : cases) {
        EngineRun run({kProgram, "-u"}, {c.entry});
        ASSERT_TRUE(run.initialize()) << c.entry;
        EXPECT_EQ(c.forbidden ? kQKSecureModeAllCategories : 0u, QKSecureModeGetForbiddenCategories()) << c.entry;
        EXPECT_EQ(!c.forbidden, QKPlatformCanAccessDisk()) << c.entry;
    }
}

TEST(EngineEnvironment, DollarGlobalOfAnArgumentIsFirstFilledFromTheServices) {
    // The environment array is empty and the only argument besides the path is "-u", which is
    // consumed. So "$1" does not exist after the start, and its value can come only from the
    // services' environment set on the next line.
    EngineRun run({kProgram, "-u"}, {});
    run.m_services.environment = {{"1", "from-the-environment"}};
    ASSERT_TRUE(run.initialize());
    QKVariable *global = nullptr;
    // ensureGlobal makes the variable when it is missing, and that is the moment it is filled and
    // flagged; the plain lookup used by global() would find nothing here.
    ASSERT_TRUE(QKVariable::ensureGlobalWithCString("$1", global));
    EXPECT_EQ("from-the-environment", Text(global->getValueRef()));
    EXPECT_TRUE(global->hasFlag(kQKVariableFlagEnvironment));
}

TEST(EngineOpen, MakesResultVariablesListsDisplayAndDispatcher) {
    EngineRun run({kProgram, "-u"}, {});
    ASSERT_TRUE(run.initialize());
    ASSERT_NE(nullptr, QKresult);
    ASSERT_NE(nullptr, QKurlresult);
    ASSERT_NE(nullptr, QKdialogdata);
    EXPECT_TRUE(QKresult->isEmpty());
    EXPECT_NE(nullptr, QKexecutionerrors);
    EXPECT_NE(nullptr, QKparseerrors);
    ASSERT_NE(nullptr, QKdisplay);
    ASSERT_NE(nullptr, QKdispatcher);
    // The engine has opened the dispatcher once itself, even though no user interface was asked
    // for.
    EXPECT_EQ(1u, QKdispatcher->getOpenCount());
    // The result variables are not script globals; "msg" and "each" are.
    EXPECT_EQ(nullptr, QKVariable::findGlobalWithCString("QKresult"));
    EXPECT_EQ("", run.global("msg"));
    EXPECT_EQ("", run.global("each"));
    EXPECT_EQ("SflnRSTK", Text(QKstackfiletype));
    EXPECT_EQ("ttxtTEXT", Text(QKfiletype));
    EXPECT_EQ("baud=9600 parity=N data=8 stop=1", Text(QKserialcontrolstring));
    EXPECT_EQ(kProgram, Text(QKenginepath));
    EXPECT_NE(nullptr, QKbasiclocale);
    EXPECT_NE(nullptr, QKsystemlocale);
}

TEST(EngineOpen, PlatformResultAndErrorsReachTheScriptCore) {
    EngineRun run({kProgram, "-u"}, {});
    ASSERT_TRUE(run.initialize());
    // While the engine is open, the platform layer's setter writes through to QKresult, so text
    // set on one side is read and cleared on the other. Errors added through the platform reach
    // QKexecutionerrors in the same way.
    ASSERT_TRUE(QKPlatformResultSetCString("can't open file"));
    EXPECT_EQ("can't open file", Text(QKresult->getValueRef()));
    QKPlatformResultClear();
    EXPECT_TRUE(QKresult->isEmpty());
    QKPlatformAddExecutionError(219, nullptr);
    EXPECT_EQ(1u, QKexecutionerrors->getCount());
    run.close();
    // After close the record's own slot stands in again.
    ASSERT_TRUE(QKPlatformResultSetCString("after"));
    EXPECT_TRUE(QKPlatformResultIsCString("after"));
    // Leaves the slot empty, so the text does not carry over into a later test.
    QKPlatformResultClear();
}

// Only the file name after the last slash counts, it has to start with "sfl", and case matters.
// "Sflsetup.exe" fails on its capital, "setup-sfl.exe" has the letters in the wrong place and its
// "sfl" directory does not help. A path without a slash is all file name.
TEST(EngineOpen, StackFileTypeFollowsTheExecutableName) {
    struct Case {
        const char *path;
        const char *type;
    };
    const Case cases[] = {
        {"C:/apps/sflsetup.exe", "QKRDMSTK"},
        {"C:/apps/Sflsetup.exe", "SflnRSTK"},
        {"C:/sfl/setup-sfl.exe", "SflnRSTK"},
        {"sfl.exe", "QKRDMSTK"},
    };
    for (const Case &c : cases) {
        EngineRun run({c.path, "-u"}, {});
        // Has to be set before initialize, since the type is settled during the start.
        run.m_services.executable_path = c.path;
        ASSERT_TRUE(run.initialize()) << c.path;
        EXPECT_EQ(c.type, Text(QKstackfiletype)) << c.path;
    }
}

// Needs no engine start: the function works on the dispatcher it is given. The second call
// replaces the font set by the first, and the change-over lies above 0x0501 and no higher than
// 0x0600.
TEST(EngineOpen, DispatcherFontFollowsTheVersionWord) {
    QKDispatcher dispatcher;
    QKDispatcherSetDefaultFont(&dispatcher, 0x0501);
    EXPECT_EQ("Tahoma", Text(dispatcher.getTextFont()));
    EXPECT_EQ(11, dispatcher.getTextSize());
    QKDispatcherSetDefaultFont(&dispatcher, 0x0600);
    EXPECT_EQ("Segoe UI", Text(dispatcher.getTextFont()));
    EXPECT_EQ(12, dispatcher.getTextSize());
    EXPECT_EQ(0x55, dispatcher.getTextStyle());
}

TEST(EngineOpen, WithUserInterfaceOpensThePlatformDisplay) {
    // No "-u" here, so this start takes the way with a user interface and uses the display made by
    // CreateDisplay.
    EngineRun run({kProgram}, {});
    ASSERT_TRUE(run.initialize());
    EXPECT_FALSE(QKnoui);
    ASSERT_NE(nullptr, QKdisplay);
    // The link colours' pixel words are made only when a display with windows opens.
    EXPECT_EQ(0xFF0000EFu, QKlinkcolor.pixel);
    EXPECT_EQ(0xFFFF0000u, QKlinkhilitecolor.pixel);
}

TEST(EngineClose, ReleasesEverythingAndAnswersTheExitCode) {
    // The word and the "A=1" entry make sure there are arguments, globals and environment entries
    // to release, so the null checks below do not pass on things that never held anything.
    EngineRun run({kProgram, "-u", "word"}, {"A=1"});
    ASSERT_TRUE(run.initialize());
    QKexitcode = 7;
    EXPECT_EQ(7, run.close());
    EXPECT_EQ(nullptr, QKglobals);
    EXPECT_EQ(nullptr, QKresult);
    EXPECT_EQ(nullptr, QKdisplay);
    EXPECT_EQ(nullptr, QKdispatcher);
    EXPECT_EQ(nullptr, QKenvironment);
    EXPECT_EQ(nullptr, QKarguments);
    EXPECT_EQ(nullptr, QKexecutionerrors);
    EXPECT_EQ(nullptr, QKenginepath);
    EXPECT_EQ(nullptr, QKbasiclocale);
    // Walks the table instead of naming the globals, so a name added to the table is checked
    // without a change here.
    for (const QKPredefinedName &name : kQKPredefinedNames)
        EXPECT_EQ(nullptr, *name.global) << name.text;
}

TEST(EngineClose, SkipsWhatOpenNeverMade) {
    // Initialise stops at the option error: no display, dispatcher or result variables.
    EngineRun run({kProgram, "-d"}, {});
    ASSERT_FALSE(run.initialize());
    EXPECT_EQ(nullptr, QKdisplay);
    // Close has to cope with each of these still being null. No exit code was set, so it answers
    // 0.
    EXPECT_EQ(0, run.close());
}

TEST(EngineVariables, MessageBoxVariableWritesEachValueToStandardOutput) {
    EngineRun run({kProgram, "-u"}, {});
    ASSERT_TRUE(run.initialize());
    QKVariable *msg = QKVariable::findGlobalWithCString("msg");
    ASSERT_NE(nullptr, msg);
    QKExecutionContext context;
    QKStringRef hello = nullptr, more = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("hello", hello));
    ASSERT_TRUE(QKStringCreateWithCString(" world", more));
    ASSERT_TRUE(msg->set(context, hello));
    // Setting with "after" appends, and what is written is the whole new value rather than the
    // added part: first "hello", then "hello world", each with a newline.
    ASSERT_TRUE(msg->set(context, more, kQKVariableSetAfter));
    QKValueRelease(hello);
    QKValueRelease(more);
    EXPECT_EQ("hello\nhello world\n", run.standardOutput());
}

TEST(EngineTokenizer, ContinuingWithoutPositionSetsTheServicesErrorNumber) {
    EngineRun run({kProgram, "-u"}, {});
    ASSERT_TRUE(run.initialize());
    // Cleared first, so the 22 below can come only from the calls that follow. The text holds a
    // single token, so it is used up by the third call, which then has no position to continue
    // from.
    run.m_services.error_number = 0;
    char text[] = "a";
    QKCStringNextToken(text, ",");
    QKCStringNextToken(nullptr, ",");
    EXPECT_EQ(nullptr, QKCStringNextToken(nullptr, ","));
    EXPECT_EQ(22, run.m_services.error_number);
}

// Start-up reads the project from the program's own ".project" section.
std::string ResultText() {
    return QKresult != nullptr ? Text(QKresult->getValueRef()) : "<none>";
}

// Puts the given size word, in the machine's byte order, in front of the bytes without checking
// that it fits them, so a test can state a wrong size.
std::string SizeWordSection(uint32_t word, const std::string &rest) {
    std::string out(4, '\0');
    std::memcpy(&out[0], &word, 4);
    return out + rest;
}

TEST(InstallerStartup, AMissingOrTooShortProjectIsACorruptedInstaller) {
    std::string capsule = QKTestProjectCapsule(kPlainProject);
    struct Case {
        const char *what;
        std::string image;
        bool corrupted;
    } cases[] = {
        {"no .project section", QKTestMappedImage(".payload", QKTestProjectSection(capsule)), true},
        {"size word 16", QKTestMappedImage(".project", SizeWordSection(16, capsule)), true},
        {"size word 0", QKTestMappedImage(".project", SizeWordSection(0, capsule)), true},
        // 17 is accepted as a size, and then 13 bytes make no capsule.
        {"size word 17", QKTestMappedImage(".project", SizeWordSection(17, capsule)), false},
    };
    for (const Case &c : cases) {
        EngineRun run({kProgram, "-u"}, {});
        run.setImage(c.image);
        EXPECT_FALSE(run.initialize()) << c.what;
        // Compares two booleans, so the last case also checks that its reason is not "installer
        // corrupted": a size of 17 passes the size check and fails later for another reason.
        EXPECT_EQ(c.corrupted, ResultText() == "installer corrupted") << c.what << ": " << ResultText();
    }
}

TEST(InstallerStartup, TheCapsulesFailureTextIsTheReason) {
    QKTestCapsuleBuilder builder;
    // Sixteen "x" bytes stand in section 2, where they do not match the contents, so the capsule
    // is read and then refused. The text in the result must be the capsule's own and not the
    // general one for a corrupted installer.
    builder.section(1, std::string(1, '\0')).section(3, kPlainProject).section(2, std::string(16, 'x')).section(0, "");
    EngineRun run({kProgram, "-u"}, {});
    run.setImage(QKTestMappedImage(".project", QKTestProjectSection(builder.capsule())));
    EXPECT_FALSE(run.initialize());
    EXPECT_EQ("project checksum mismatch", ResultText());
}

TEST(InstallerStartup, TheMainStackBecomesHomeAndDefaultAndGetsStartUp) {
    s_relaunches.clear();
    // A "put" without a destination goes to the message box variable, which writes to standard
    // output. That makes the output a record of the handlers that ran.
    EngineRun run({kProgram, "-u"}, {}, "script \"Project\"\non startUp\n  put \"started\"\nend startUp\n");
    ASSERT_TRUE(run.initialize()) << ResultText();
    ASSERT_NE(nullptr, QKdefaultstack);
    EXPECT_EQ(QKhomestack, QKdefaultstack);
    EXPECT_EQ("Project", Text(QKNameGetString(QKdefaultstack->getName())));
    EXPECT_EQ("started\n", run.standardOutput());
    // Without a "relaunch" handler no hand-over is asked for.
    EXPECT_TRUE(s_relaunches.empty());
}

TEST(InstallerStartup, AProjectThatHandlesRelaunchAsksForTheHandOverByItsName) {
    s_relaunches.clear();
    // The handler is empty because having it is enough to cause the request. The double refuses
    // the hand-over, so the start goes on and still succeeds.
    EngineRun run({kProgram, "-u"}, {}, "script \"Setup Wizard\"\non relaunch\nend relaunch\n");
    ASSERT_TRUE(run.initialize()) << ResultText();
    ASSERT_EQ(1u, s_relaunches.size());
    EXPECT_EQ("Setup Wizard", s_relaunches[0]);
}

// A native command of the start-up tests: makes a new main stack "Other" the default stack.
QKStack *s_other = nullptr;
bool ClaimsMakeOtherDefault(QKNameRef name) {
    return Text(QKNameGetString(name)) == "makeOtherDefault";
}
// Answers false for a name that is not its own, which leaves that command to others. The new stack
// is linked into the dispatcher's list and not deleted by the test; s_other only remembers it for
// the checks.
bool MakeOtherDefault(QKNameRef name, QKParameter *, uint32_t &r_status) {
    if (!ClaimsMakeOtherDefault(name))
        return false;
    s_other = new QKStack;
    s_other->assignNameFromCString("Other");
    s_other->addCard(new QKCard);
    s_other->setParent(QKdispatcher->getStacks());
    QKdispatcher->appendStack(s_other);
    QKdefaultstack = s_other;
    r_status = kQKExecutionStatusNormal;
    return true;
}
const QKNativeHandlerHook kMakeOtherDefault = {ClaimsMakeOtherDefault, MakeOtherDefault};

TEST(InstallerStartup, OnlyTheMainStackOpensWhenStartUpChangesTheDefaultStack) {
    s_relaunches.clear();
    s_other = nullptr;
    // Registered before initialize, because the startUp handler that uses the command runs inside
    // it.
    ASSERT_TRUE(QKHookRegister(kQKHookKindNativeHandler, &kMakeOtherDefault));
    EngineRun run({kProgram, "-u"}, {},
                  "script \"Project\"\non startUp\n  makeOtherDefault\nend startUp\n"
                  "on openStack\n  put \"openStack\"\nend openStack\n");
    bool started = run.initialize();
    // Comes before the first ASSERT after the start, since a failing ASSERT leaves the test at
    // once and would leave the hook registered for later tests.
    QKHookUnregister(kQKHookKindNativeHandler, &kMakeOtherDefault);
    ASSERT_TRUE(started) << ResultText();
    ASSERT_NE(nullptr, s_other) << "startUp ran the command";
    EXPECT_EQ(s_other, QKdefaultstack);
    EXPECT_EQ(0u, s_other->getOpenCount()) << "the new default stack is not opened";
    ASSERT_NE(nullptr, QKhomestack);
    EXPECT_EQ("Project", Text(QKNameGetString(QKhomestack->getName())));
    EXPECT_EQ(1u, QKhomestack->getOpenCount());
    EXPECT_EQ(1u, QKhomestack->getMode()) << "its default mode";
    // One line of output means that openStack reached the main stack exactly once, although it was
    // no longer the default stack by then.
    EXPECT_EQ("openStack\n", run.standardOutput());
}

TEST(InstallerStartup, AQuitDuringStartUpOpensNothing) {
    s_relaunches.clear();
    EngineRun run({kProgram, "-u"}, {},
                  "script \"Project\"\non startUp\n  quit\nend startUp\n"
                  "on openStack\n  put \"openStack\"\nend openStack\n");
    // Quitting in startUp does not count as a failed start: the main stack is loaded and is the
    // default, but it is never opened and so gets no openStack.
    ASSERT_TRUE(run.initialize()) << ResultText();
    ASSERT_NE(nullptr, QKdefaultstack);
    EXPECT_EQ(0u, QKdefaultstack->getOpenCount());
    EXPECT_EQ("", run.standardOutput());
}

} // namespace
