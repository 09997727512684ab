// The handler table over libraries that live in the test program: order, search, the first
// registration winning, a thousand names, prepare failing once, and the 16-bit index.
#include "externals_test_support.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "exec/externals/externals.h"
#include "runtime/globals.h"
#include "script/parameter.h"
#include "script/variable.h"

namespace {

// A thousand handlers whose names differ from one another, every other one a function.
std::vector<std::string> s_names;
// Each record keeps a bare pointer to its name's characters, and the descriptor points at this
// vector's storage.
std::vector<QKExternalHandler> s_records;
QKExternalDescriptor s_descriptor;
int s_calls_to_describe;
// Describe clears this when it fails, so one setting causes exactly one failure.
bool s_describe_fails_once;
uint32_t s_last_argc;

// Stands in for every generated handler. Returning 1 is what the tests see as a normal status, and
// the saved count lets a test check how many arguments arrived.
uint8_t QK_EXTERNAL_CALL Count(QKExternalVariableRef *, uint32_t argc, QKExternalVariableRef) {
    s_last_argc = argc;
    return 1;
}

const QKExternalDescriptor *QK_EXTERNAL_CALL Describe() {
    s_calls_to_describe++;
    if (s_describe_fails_once) {
        s_describe_fails_once = false;
        return nullptr;
    }
    return &s_descriptor;
}

uint8_t QK_EXTERNAL_CALL Initialize(const QKExternalInterface *) {
    return 1;
}

// Fills the descriptor with count handlers, even indexes as commands and odd ones as functions:
// for 3, h0 and h2 are commands and h1 is a function. The names differ in their digits, so they
// stay distinct when case is ignored. The fixed seed gives the same letter case on every run.
void MakeNames(size_t count) {
    s_names.clear();
    s_records.clear();
    std::mt19937 random(7);
    for (size_t i = 0; i < count; i++) {
        std::string name = "h" + std::to_string(i);
        // Mixed letter case: the table's keys are caseless.
        for (char &c : name)
            if (random() % 2 != 0)
                c = char(std::toupper(static_cast<unsigned char>(c)));
        s_names.push_back(name);
    }
    // A separate loop, because a growing s_names may move its strings and leave pointers taken
    // earlier dangling.
    for (size_t i = 0; i < count; i++)
        s_records.push_back({i % 2 == 0 ? kQKExternalHandlerCommand : kQKExternalHandlerFunction, s_names[i].c_str(), Count});
    // The descriptor carries no count, so this record marks where the handlers stop.
    s_records.push_back({kQKExternalHandlerEnd, nullptr, nullptr});
    s_descriptor = {0, 0, "virtual_many", s_records.data()};
}

// Registers a virtual library under the bare name "virtual_many", the string the tests pass to
// load. The counters are file-wide and outlive a test, so they are reset here.
class HandlerTable : public ExternalsTest {
protected:
    void SetUp() override {
        ExternalsTest::SetUp();
        VirtualLibrary library;
        library.symbols["QKExternalDescribe"] = reinterpret_cast<void *>(Describe);
        library.symbols["QKExternalInitialize"] = reinterpret_cast<void *>(Initialize);
        services.virtuals["virtual_many"] = library;
        s_calls_to_describe = 0;
        s_describe_fails_once = false;
    }
};

// The caller releases the returned name.
QKNameRef MakeName(const std::string &text) {
    QKNameRef name = nullptr;
    EXPECT_TRUE(QKNameCreateWithNativeChars(text.data(), uint32_t(text.size()), name));
    return name;
}

TEST_F(HandlerTable, AThousandNamesAreFoundInAnyCaseAndListedByKind) {
    MakeNames(1000);
    QKExternalHandlerList list;
    QKStringRef name = NewText("virtual_many");
    ASSERT_TRUE(list.load(name));
    QKValueRelease(name);
    EXPECT_EQ(list.getHandlerCount(), 1000u);
    QKStack *s = stack("S", "", "");
    for (size_t i = 0; i < s_names.size(); i++) {
        std::string lower = s_names[i];
        for (char &c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        QKNameRef key = MakeName(lower);
        // Kind 1 stands for commands and 2 for functions, following the even and odd indexes in
        // MakeNames.
        uint8_t kind = i % 2 == 0 ? 1 : 2;
        EXPECT_EQ(list.handle(s, kind, key, nullptr), uint32_t(kQKExecutionStatusNormal)) << lower;
        // The other kind is not handled by the same name.
        EXPECT_EQ(list.handle(s, kind == 1 ? 2 : 1, key, nullptr), uint32_t(kQKExecutionStatusNotHandled));
        QKValueRelease(key);
    }
    // One past the last name, h999, and an extension of the existing h100, so a match on a prefix
    // alone would show up here.
    QKNameRef absent = MakeName("h1000");
    EXPECT_EQ(list.handle(s, 1, absent, nullptr), uint32_t(kQKExecutionStatusNotHandled));
    QKValueRelease(absent);
    // Each kind's list holds exactly its names, once each.
    QKStringRef commands = nullptr, functions = nullptr;
    ASSERT_TRUE(list.listHandlers(1, commands));
    ASSERT_TRUE(list.listHandlers(2, functions));
    std::set<std::string> want_commands, want_functions, got_commands, got_functions;
    // The expected names keep their mixed case, so the lists must report names as registered, not
    // in a folded form.
    for (size_t i = 0; i < s_names.size(); i++)
        (i % 2 == 0 ? want_commands : want_functions).insert(s_names[i]);
    // The piece after the last newline is added as well: "a\nb" gives a and b. A trailing newline
    // would add an empty name and fail the comparison.
    auto split = [](const std::string &text, std::set<std::string> &out) {
        size_t start = 0;
        for (size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1)
            out.insert(text.substr(start, at - start));
        out.insert(text.substr(start));
    };
    split(Utf8(commands), got_commands);
    split(Utf8(functions), got_functions);
    EXPECT_EQ(got_commands, want_commands);
    EXPECT_EQ(got_functions, want_functions);
    QKValueRelease(commands);
    QKValueRelease(functions);
}

TEST_F(HandlerTable, TheFirstRegistrationOfANameWins) {
    MakeNames(3);
    // The library's own duplicate (another case, another kind) is dropped as well.
    s_names.push_back("H0");
    // Goes in ahead of the end record, which has to stay last for the duplicate to be read at all.
    s_records.insert(s_records.end() - 1, {kQKExternalHandlerFunction, s_names.back().c_str(), Count});
    s_records[1].name = s_names[1].c_str();
    // The insertion may have moved the records to new storage, so the descriptor needs the address
    // again.
    s_descriptor.handlers = s_records.data();
    QKExternalHandlerList list;
    QKStringRef name = NewText("virtual_many");
    ASSERT_TRUE(list.load(name));
    EXPECT_EQ(list.getHandlerCount(), 3u);
    QKStack *s = stack("S", "", "");
    QKNameRef h0 = MakeName("H0");
    EXPECT_EQ(list.handle(s, 1, h0, nullptr), uint32_t(kQKExecutionStatusNormal));
    // The duplicate was a function, so H0 answering as a function would mean the later record had
    // been kept.
    EXPECT_EQ(list.handle(s, 2, h0, nullptr), uint32_t(kQKExecutionStatusNotHandled));
    QKValueRelease(h0);
    QKValueRelease(name);
}

// The describe count tells the loads apart: the failed first load and the second each call
// Describe, giving 2, and the third adds no call because the external is already prepared.
TEST_F(HandlerTable, ALibraryWhosePrepareFailedIsPreparedAgain) {
    MakeNames(2);
    s_describe_fails_once = true;
    QKExternalHandlerList list;
    QKStringRef name = NewText("virtual_many");
    EXPECT_FALSE(list.load(name));
    EXPECT_TRUE(list.isEmpty());
    // The external stays listed, unprepared: the next load prepares it and hands it out.
    EXPECT_TRUE(list.load(name));
    EXPECT_EQ(s_calls_to_describe, 2);
    EXPECT_EQ(list.getHandlerCount(), 2u);
    EXPECT_TRUE(list.load(name));
    EXPECT_EQ(s_calls_to_describe, 2);
    QKValueRelease(name);
}

TEST_F(HandlerTable, TheSixtyFiveThousandFiveHundredAndThirtySixthExternalIsRefused) {
    MakeNames(1);
    QKExternalHandlerList list;
    QKStringRef name = NewText("virtual_many");
    uint32_t loaded = 0;
    // The bound is one above the limit, so a list that never refused would end the loop with a
    // count that fails the check below instead of running on.
    while (loaded < kQKExternalListLimit + 1 && list.load(name))
        loaded++;
    EXPECT_EQ(loaded, kQKExternalListLimit);
    EXPECT_EQ(list.getExternalCount(), kQKExternalListLimit);
    QKValueRelease(name);
    // Arguments reach the handler: one parameter list of two.
    QKStack *s = stack("S", "", "");
    QKParameter *first = nullptr, *second = nullptr;
    ASSERT_TRUE(QKParameter::createWithValue(kQKEmptyString, first));
    ASSERT_TRUE(QKParameter::createWithValue(kQKEmptyString, second));
    first->next = second;
    // The same library was loaded many times over, yet its one handler is still found and called.
    QKNameRef h0 = MakeName(s_names[0]);
    EXPECT_EQ(list.handle(s, 1, h0, first), uint32_t(kQKExecutionStatusNormal));
    EXPECT_EQ(s_last_argc, 2u);
    QKValueRelease(h0);
    QKParameter::deleteList(first);
}

// A table destroyed by a handler of its own lives until that handler returns.
QKExternalHandlerList *s_doomed;
// Goes on working after destroying the table it was called through, which only holds if the
// table's release waits for the call to end. The store takes the address of the char pointer, not
// the pointer itself.
uint8_t QK_EXTERNAL_CALL DestroyTable(QKExternalVariableRef *, uint32_t, QKExternalVariableRef result) {
    QKExternalHandlerList::destroy(s_doomed);
    const char *text = "after";
    QKExternalInterfaceTable()->variable_store(result, kQKExternalFormUTF8CString, &text);
    return 1;
}

TEST_F(HandlerTable, ATableDestroyedByItsOwnHandlerGoesAfterTheCall) {
    MakeNames(1);
    // Replaces the generated record in place, so the descriptor's pointer to the records stays
    // valid.
    s_records[0] = {kQKExternalHandlerCommand, "destroyer", DestroyTable};
    // Allocated with new because the handler hands it to destroy; the test must not delete it or
    // use it after the call.
    s_doomed = new QKExternalHandlerList;
    QKStringRef name = NewText("virtual_many");
    ASSERT_TRUE(s_doomed->load(name));
    QKValueRelease(name);
    QKStack *s = stack("S", "", "");
    QKNameRef destroyer = MakeName("destroyer");
    // ASan reports the table's use after free if it went under the call.
    EXPECT_EQ(s_doomed->handle(s, 1, destroyer, nullptr), uint32_t(kQKExecutionStatusNormal));
    // The text was stored after the destroy call, so finding it shows that the handler ran to its
    // end and its result still reached the engine.
    EXPECT_EQ(Utf8(QKresult->getValueRef()), "after");
    QKValueRelease(destroyer);
}

} // namespace
