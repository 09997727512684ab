// The Dialog module and the answer and ask commands without a user interface: real scripts
// run the commands, and the dialog stacks are C++ handlers that record the request they find
// in the dialog data, leave a reply there and close themselves while they open, as a dialog
// stack of a project does.
#include "exec/dialog.h"

#include "exec/secure_mode.h"
#include "platform/services/dialog_provider.h"

#include "engine_world.h"
#include "exec_test_support.h"
#include "runtime/display.h"
#include "script/debugger_state.h"
#include "script/execution_context.h"
#include "script/script_state.h"

namespace {

// What the dialog stacks do: each open records the request and replies with the next
// reply; "stay" leaves the stack open.
struct DialogScript {
    std::vector<std::string> requests;
    std::vector<std::string> replies;
    // Index of the reply to hand out next. Once it reaches the end of the list, further opens are
    // still recorded but leave the dialog data as they found it.
    size_t next = 0;
    bool stay = false;
    // This and the two fields below are overwritten at each open, so after several dialogs they
    // describe the last one.
    bool trace_seen = false;
    uint16_t depth_seen = 0;
    uint32_t mode_seen = 0;
};

// The handler is a plain function with no data pointer of its own, so it and the tests meet in
// this one object. SetUp assigns a fresh one for each test.
DialogScript &Dialogs() {
    static DialogScript s_script;
    return s_script;
}

std::string Text(QKValueRef value) { return WorldText(value); }

uint32_t DialogOpened(QKHandler &, QKExecutionContext &context, QKParameter *) {
    DialogScript &d = Dialogs();
    // The request has to be read before a reply is stored, because both travel in the same
    // variable.
    QKStringRef request = nullptr;
    EXPECT_TRUE(context.convertToString(QKdialogdata->getValueRef(), request));
    d.requests.push_back(Text(request));
    QKValueRelease(request);
    d.trace_seen = QKtraceflag;
    d.depth_seen = QKdebugcontextdepth;
    QKStack *stack = context.object->getStack();
    d.mode_seen = stack->getMode();
    if (d.next < d.replies.size()) {
        QKStringRef reply = nullptr;
        const std::string &text = d.replies[d.next++];
        // The length is passed explicitly so that a reply of a single NUL character survives; the
        // ask commands tell it apart from an empty reply.
        EXPECT_TRUE(QKStringCreateWithBytes(text.data(), uint32_t(text.size()), kQKStringEncodingUTF8, false, reply));
        QKdialogdata->setValue(reply);
        QKValueRelease(reply);
    }
    // Closing while still opening lets the waiting command go on at once, with no user or event
    // needed.
    if (!d.stay)
        stack->close();
    return kQKExecutionStatusNormal;
}

// Scripts that are the word "dialog" get the recording "openStack" handler; every other
// script goes to the script compiler.
bool DialogCompile(QKHandlerList &list, QKObject *owner, QKStringRef script) {
    if (Text(script) != "dialog") {
        // The hook is lifted while the list parses, since parse would otherwise come straight back
        // here without end. It must be set again afterwards, or the next "dialog" script would be
        // compiled as ordinary text.
        QKHandlerListSetCompiler(nullptr);
        bool ok = list.parse(owner, script) != 0;
        QKHandlerListSetCompiler(DialogCompile);
        return ok;
    }
    QKHandler *handler = nullptr;
    if (!QKHandler::create(kQKHandlerKindMessage, QKN_openStack, false, DialogOpened, nullptr, handler))
        return false;
    list.addHandler(handler);
    return true;
}

class Dialog : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        ASSERT_TRUE(QKVariable::createWithCString("QKdialogdata", QKdialogdata));
        QKHandlerListSetCompiler(DialogCompile);
        // Collects what the scripts write with a "put" that names no target; run() reads it back
        // as text.
        out = new QKMemoryFileHandle;
        QKplatformengine.std_output = out;
        QKnoui = true;
        QKVariable *msg = nullptr;
        ASSERT_TRUE(QKVariable::ensureGlobalWithCString("msg", msg));
        msg->setFlags(kQKVariableFlagMessageBox);
        // Drops the requests, replies and "stay" setting of the test before.
        Dialogs() = DialogScript();
    }
    void TearDown() override {
        QKVariable::destroy(QKdialogdata);
        QKdialogdata = nullptr;
        // The global lets go of the handle before it is closed, so nothing can write to a closed
        // one.
        QKplatformengine.std_output = nullptr;
        out->close();
        EngineWorld::TearDown();
    }

    // Runs "on test" of the script (UTF-8) in a stack "Main"; answers its standard output
    // and keeps the message's status.
    std::string run(const std::string &body) {
        // The setr handler only returns its argument, so calling it as a command puts a known
        // value in "the result" before the command under test.
        std::string script = "on test\n" + body + "\nend test\non setr x\n  return x\nend setr\n";
        QKStack *stack = new QKStack;
        stack->assignNameFromCString("Main");
        QKStringRef text = nullptr;
        EXPECT_TRUE(QKStringCreateWithBytes(script.data(), uint32_t(script.size()), kQKStringEncodingUTF8, false,
                                            text));
        stack->setScriptValue(text);
        QKValueRelease(text);
        stack->addCard(new QKCard);
        QKdispatcher->appendStack(stack);
        QKNameRef name = nullptr;
        QKNameCreateWithNativeChars("test", 4, name);
        // Sent to the card although the handler is in the stack's script: the message passes up
        // from the card to its stack.
        status = stack->getCurrentCard()->message(name, nullptr, false, true, false);
        QKValueRelease(name);
        // This is all the output since SetUp, so a second run in the same test also returns the
        // text of the first.
        return std::string(static_cast<const char *>(out->getNative()), size_t(out->getSize()));
    }
    // Makes a stack whose script is the word DialogCompile looks for. The replies replace the
    // earlier list rather than adding to it, so with two stacks the last call decides them.
    void dialogStack(const char *name, std::vector<std::string> replies) {
        mainStack(name, "dialog");
        Dialogs().replies = std::move(replies);
    }
    std::string request(size_t i = 0) {
        return i < Dialogs().requests.size() ? Dialogs().requests[i] : std::string("<none>");
    }

    QKMemoryFileHandle *out = nullptr;
    uint32_t status = 0;
};

// Joins the parts as a request does, with a NUL between them. The flag, rather than a test for
// empty text, keeps the separator after an empty first part, and the NUL is added as a character
// because a C string literal of it would add nothing.
std::string N(std::initializer_list<std::string> parts) {
    std::string out;
    bool first = true;
    for (const std::string &p : parts) {
        if (!first)
            out += '\0';
        out += p;
        first = false;
    }
    return out;
}

// "it" and "the result" after the command, on one line.
const char *kShow = "\n  put it & \"|\" & the result";

TEST_F(Dialog, AnswerMessageRequestAndReplies) {
    // "OK" is the button chosen, and the empty reply is a cancel. Since setr leaves "x" in the
    // result before the second command, the "Cancel" shown must have been set by that command,
    // which also clears the "OK" left in it.
    dialogStack("Answer Dialog", {"OK", ""});
    std::string body = std::string("  answer \"Go?\" with \"OK\" or \"Cancel\" titled \"T\"") + kShow +
                       "\n  setr \"x\"\n  answer \"Go?\" with \"OK\" or \"Cancel\" titled \"T\"" + kShow;
    EXPECT_EQ("OK|\n|Cancel\n", run(body));
    // The parts are the kind, the title, the prompt, the buttons one to a line, and whether it is
    // a sheet.
    std::string expected = N({"answer plain", "T", "Go?", "OK\nCancel", "false"});
    EXPECT_EQ(expected, request(0));
    EXPECT_EQ(expected, request(1));
    // Modal, with the trace flag off and the context on the debugger's stack while it runs.
    EXPECT_EQ(5u, Dialogs().mode_seen);
    EXPECT_FALSE(Dialogs().trace_seen);
    EXPECT_EQ(1u, Dialogs().depth_seen);
    EXPECT_EQ(0u, QKdebugcontextdepth);
}

TEST_F(Dialog, AnswerKindsLabelsAndDirection) {
    // One reply for each of the five commands, none of them empty, so no command ends as a cancel.
    dialogStack("Answer Dialog", {"a", "b", "c", "d", "e"});
    run("  answer warning \"x\"\n"
        "  answer \"p\" with \"A\" or \"B\" and \"C\"\n"
        "  answer \"\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d abc\" as sheet\n"
        "  answer information \"i\" with \"Y\"\n"
        "  answer sheet \"s\"");
    EXPECT_EQ(N({"answer warning", "", "x", "", "false"}), request(0));
    EXPECT_EQ(N({"answer plain", "", "p", "A\nB\nC", "false"}), request(1));
    // The bytes beyond ASCII must arrive unchanged and in the same order. The space before "abc"
    // also ends the last escape in C++, which would otherwise take the letters as further hex
    // digits.
    EXPECT_EQ(N({"answer plain", "", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d abc", "", "true"}), request(2));
    EXPECT_EQ(N({"answer information", "", "i", "Y", "false"}), request(3));
    // A dialog word without a kind of its own is a plain message.
    EXPECT_EQ(N({"answer plain", "", "s", "", "false"}), request(4));
}

TEST_F(Dialog, SheetOpensInModeSix) {
    dialogStack("Answer Dialog", {"a"});
    run("  answer \"x\" as sheet");
    // Mode 6 is what "as sheet" leads to, against 5 for the same command without it.
    EXPECT_EQ(6u, Dialogs().mode_seen);
}

TEST_F(Dialog, MissingStackFailsAndKeepsItAndResult) {
    // No dialog stack is made here, so the command finds nothing to open. The script fills it and
    // the result first and prints them after the catch, which shows both untouched and e empty.
    std::string out = run("  put \"before\" into it\n  setr \"r0\"\n  try\n    answer \"Go?\"\n"
                          "  catch e\n  end try\n  put it & \"|\" & the result & \"|\" & e");
    EXPECT_EQ("before|r0|\n", out);
    EXPECT_EQ("<none>", request(0));
    // Outside a try the statement reports the failure itself: no number of the dialog's.
    QKTestClearExecutionErrors();
    run("  answer \"Go?\"");
    EXPECT_EQ(kQKExecutionStatusError, status);
    // Twelve characters reach just to the end of the handler's name, so whatever follows in the
    // error text is not compared.
    EXPECT_EQ("241,2,1,test", QKTestExecutionErrors().substr(0, 12));
}

TEST_F(Dialog, DialogThatNeverClosesFails) {
    dialogStack("Ask Dialog", {"typed"});
    // The handler still stores "typed" in the dialog data but leaves the stack open. The command
    // must then fail without taking that reply into it.
    Dialogs().stay = true;
    std::string out = run("  put \"before\" into it\n  try\n    ask \"q\"\n  catch e\n  end try\n  put it");
    EXPECT_EQ("before\n", out);
    EXPECT_EQ(1u, Dialogs().requests.size());
    // Closed again, so that a later dialog can open it.
    QKStack *dialog = QKdispatcher->getStacks();
    ASSERT_EQ("Ask Dialog", Text(dialog->getName()));
    EXPECT_EQ(0u, dialog->getMode());
}

TEST_F(Dialog, AskQuestionPasswordAndCancel) {
    // For ask, a lone NUL is the cancel and an empty reply is an empty answer, the reverse of what
    // answer makes of an empty reply. It is built with a count because a literal "\0" would become
    // an empty string.
    dialogStack("Ask Dialog", {"typed", std::string(1, '\0'), "", "pw", "pw2"});
    std::string out = run(std::string("  ask \"Name?\" with \"Bob\" titled \"T\"") + kShow +
                          "\n  ask question \"q\" with hint \"h\"" + kShow + "\n  ask \"e\"" + kShow +
                          "\n  ask password \"p\"\n  ask password clear \"c\" with \"d\"" + kShow);
    // Five commands give four lines, as the first password command is not followed by a "put"; its
    // reply "pw" is used up all the same.
    EXPECT_EQ("typed|\n|Cancel\n|\npw2|\n", out);
    EXPECT_EQ(N({"ask plain", "T", "Name?", "Bob", "false"}), request(0));
    // The hint flag is not passed on; an absent title and answer leave nothing after NUL.
    EXPECT_EQ(N({"ask question", "", "q", "h", "false"}), request(1));
    EXPECT_EQ(N({"ask plain", "", "e", "", "false"}), request(2));
    // The password forms send four parts, without the sheet flag that ends the plain and question
    // requests. With "clear" the kind becomes "ask clear".
    EXPECT_EQ(N({"ask password", "", "p", ""}), request(3));
    EXPECT_EQ(N({"ask clear", "", "c", "d"}), request(4));
}

TEST_F(Dialog, FileAndFolderRequests) {
    QKsystemfileselector = true; // the display has no file dialogs: the stack still runs
    // Both empty replies are on purpose: the second command, an answer, reports "Cancel" for its
    // own, while the fifth, an ask, gives an empty it and an empty result.
    dialogStack("File Selector", {"C:/a.txt", "", "C:/b", "C:/d", "", "C:/s"});
    std::string out = run(std::string("  answer file \"f\" of type \"t\"") + kShow +
                          "\n  answer files \"f\" with type \"A\" or type \"B\" titled \"T\"" + kShow +
                          "\n  answer file \"f\"" + kShow + "\n  answer folder \"d\"" + kShow +
                          "\n  ask file \"s\"" + kShow + "\n  ask file \"s\" with filter \"x\"" + kShow);
    EXPECT_EQ("C:/a.txt|\n|Cancel\nC:/b|\nC:/d|\n|\nC:/s|\n", out);
    // The text after "of type" goes in the fourth part, where the last request has its filter. The
    // types after "with type" go in the fifth, one to a line.
    EXPECT_EQ(N({"answer file", "", "f", "t", ""}), request(0));
    EXPECT_EQ(N({"answer files", "T", "f", "", "A\nB"}), request(1));
    EXPECT_EQ(N({"answer file", "", "f", "", ""}), request(2));
    EXPECT_EQ(N({"answer folder", "", "d", ""}), request(3));
    EXPECT_EQ(N({"ask file", "", "s", "", ""}), request(4));
    EXPECT_EQ(N({"ask file", "", "s", "x", ""}), request(5));
}

TEST_F(Dialog, AskFileCancelAndTypesSplitAtLineFeeds) {
    dialogStack("File Selector", {std::string(1, '\0')});
    std::string out = run(std::string("  ask file \"s\" with type (\"A\" & lf & \"B\") or \"C\"") + kShow);
    EXPECT_EQ("|Cancel\n", out);
    // The first type expression holds a line feed itself, so it counts as two types and the list
    // comes out flat with three lines.
    EXPECT_EQ(N({"ask file", "", "s", "", "A\nB\nC"}), request(0));
}

TEST_F(Dialog, ColorChooser) {
    dialogStack("Color Chooser", {"10,20,30", ""});
    std::string out =
        run(std::string("  answer color with \"1,2,3\" titled \"C\"") + kShow + "\n  answer color" + kShow);
    EXPECT_EQ("10,20,30|\n|Cancel\n", out);
    EXPECT_EQ(N({"answer color", "C", "1,2,3"}), request(0));
    // Title and starting colour keep their places when absent, so the request ends in two NULs.
    EXPECT_EQ(N({"answer color", "", ""}), request(1));
}

TEST_F(Dialog, PrinterPageSetupEffectAndRecord) {
    // The replies are shared by the stacks, in the order they open.
    dialogStack("Print Dialog", {});
    // This call must come second: the empty list given with the print dialog would otherwise wipe
    // these replies.
    dialogStack("Page Setup Dialog", {"printed", "", "set"});
    std::string out = run(std::string("  answer printer") + kShow + "\n  answer printer as sheet" + kShow +
                          "\n  answer page setup" + kShow + "\n  answer effect" + kShow +
                          "\n  answer record" + kShow);
    // An empty reply is the cancel, as for every other dialog stack.
    EXPECT_EQ("printed|\n|Cancel\nset|\n" "set|could not initialize quicktime\nset|could not initialize quicktime\n", out);
    EXPECT_EQ("answer printer", request(0));
    EXPECT_EQ("answer pagesetup", request(2));
    EXPECT_EQ(5u, Dialogs().mode_seen); // the page setup, modal
}

TEST_F(Dialog, DiskAccessIsCheckedFirst) {
    dialogStack("File Selector", {"C:/x"});
    QKExecutionContext ctx(QKdispatcher->getStacks());
    QKSecureModeForbidCategories(1); // the disk category
    QKDialogExecAnswerFolder(ctx, false, nullptr, nullptr, nullptr, false);
    // Lifted before anything else runs, because the second call below needs disk access. The
    // refused call opened no stack, so its reply is still there for that one.
    QKPlatformResetForbiddenCategories();
    EXPECT_EQ(kQKExecutionStatusError, ctx.status);
    EXPECT_EQ(679u, QKTestLastExecutionError());
    EXPECT_EQ("<none>", request(0));
    // Allowed, the same call reaches the stack.
    ctx.status = kQKExecutionStatusNormal;
    QKDialogExecAnswerFolder(ctx, false, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(kQKExecutionStatusNormal, ctx.status);
    EXPECT_EQ(N({"answer folder", "", "", ""}), request(0));
}

// The caller owns what it gets back: each string is released and then the array that held them is
// freed.
std::vector<std::string> GetColors() {
    QKExecutionContext ctx;
    QKStringRef *list = nullptr;
    uint32_t count = 0;
    QKDialogGetColorDialogColors(ctx, list, count);
    std::vector<std::string> out;
    for (uint32_t i = 0; i < count; i++) {
        out.push_back(Text(list[i]));
        QKValueRelease(list[i]);
    }
    QKMemoryDeallocate(list);
    return out;
}

// The strings belong to this function, which releases them once the call is over.
void SetColors(std::vector<const char *> texts) {
    std::vector<QKStringRef> list;
    for (const char *t : texts) {
        QKStringRef s = nullptr;
        QKStringCreateWithCString(t, s);
        list.push_back(s);
    }
    QKExecutionContext ctx;
    QKDialogSetColorDialogColors(ctx, list.data(), uint32_t(list.size()));
    for (QKStringRef s : list)
        QKValueRelease(s);
}

TEST(DialogColors, SlotsNotFilledFromAColourAreUnset) {
    // Filling all 16 slots first makes a leftover visible: a slot that was not reset would still
    // read "1,2,3".
    std::vector<const char *> full(16, "1,2,3");
    SetColors(full);
    SetColors({"red", "0,128,255", "10,20,30"});
    std::vector<std::string> colors = GetColors();
    ASSERT_EQ(16u, colors.size());
    // Colours come back as numbers whatever form they were given in, so "red" reads as 255,0,0.
    EXPECT_EQ("255,0,0", colors[0]);
    EXPECT_EQ("0,128,255", colors[1]);
    EXPECT_EQ("10,20,30", colors[2]);
    for (size_t i = 3; i < 16; i++)
        EXPECT_EQ("", colors[i]) << i;

    // A string that is no colour leaves its slot and every later one unset, never stale.
    SetColors(full);
    SetColors({"red", "nonsense", "blue"});
    colors = GetColors();
    EXPECT_EQ("255,0,0", colors[0]);
    EXPECT_EQ("", colors[1]);
    // The bad name empties slot 1 alone: "blue" after it still lands in slot 2. Slots 3 to 15 are
    // unset because the list had three entries.
    EXPECT_EQ("0,0,255", colors[2]);
    for (size_t i = 3; i < 16; i++)
        EXPECT_EQ("", colors[i]) << i;
}

TEST(DialogKinds, NamesInCodeOrderAndPlainBeyond) {
    // The position in this table is the kind's code, from 0 for "plain" to 14 for "warning". Codes
    // 15 and 22, past its end, fall back to "plain".
    const char *expected[] = {"plain",    "clear",   "color",   "effect",   "error",  "file",   "folder",
                              "information", "password", "printer", "program", "question", "record", "titled",
                              "warning"};
    for (uint32_t i = 0; i < 15; i++)
        EXPECT_STREQ(expected[i], QKDialogKindName(i));
    EXPECT_STREQ("plain", QKDialogKindName(15));
    EXPECT_STREQ("plain", QKDialogKindName(22));
}


// ---------------------------------------------------------------------------------------
// The platform's dialogs through the provider table, on a display that reports them. (The
// initial paths stay empty: without file-system services they do not resolve.)

struct ProviderCall {
    std::string kind, prompt, initial, filter;
    uint32_t flags;
    QKColor color;
};
// The lambdas of the provider table capture nothing, so the calls they record and the answers they
// give pass through these globals.
std::vector<ProviderCall> s_provider_calls;
// What the provider hands back next: paths (null: none) and type (null: none).
const char *s_give_paths = nullptr;
const char *s_give_type = nullptr;

// Null stays null, so that "no path" and "no type" differ from an empty string.
QKStringRef Make(const char *text) {
    QKStringRef s = nullptr;
    if (text != nullptr)
        QKStringCreateWithCString(text, s);
    return s;
}

// Shared by all the file and folder entries: it records the call under the label of the entry used
// and hands back new strings made from the two globals.
uint32_t Give(const char *kind, QKStringRef prompt, QKStringRef initial, std::string filter, uint32_t flags,
              QKStringRef &r_paths, QKStringRef &r_type) {
    s_provider_calls.push_back({kind, Text(prompt), Text(initial), filter, flags, {}});
    r_paths = Make(s_give_paths);
    r_type = Make(s_give_type);
    return 0;
}

// Turns a type list into one comparable text: "A|a" and "B" become "A|a;B".
std::string Joined(QKStringRef const *types, uint32_t count) {
    std::string text;
    for (uint32_t i = 0; i < count; i++)
        text += (i == 0 ? "" : ";") + Text(types[i]);
    return text;
}

// Each entry has its own label, so a test can tell whether a command chose the filter form or the
// types form.
const QKDialogProvider kFakeProvider = {
    .answerFileWithFilter = [](QKStringRef, QKStringRef prompt, QKStringRef filter, QKStringRef initial,
                               uint32_t flags, QKStringRef &r_paths, QKStringRef &r_type) {
        return Give("answer", prompt, initial, Text(filter), flags, r_paths, r_type);
    },
    .answerFileWithTypes = [](QKStringRef, QKStringRef prompt, QKStringRef const *types, uint32_t count,
                              QKStringRef initial, uint32_t flags, QKStringRef &r_paths, QKStringRef &r_type) {
        return Give("answer types", prompt, initial, Joined(types, count), flags, r_paths, r_type);
    },
    .askFileWithFilter = [](QKStringRef, QKStringRef prompt, QKStringRef filter, QKStringRef initial,
                            uint32_t flags, QKStringRef &r_path, QKStringRef &r_type) {
        return Give("ask", prompt, initial, Text(filter), flags, r_path, r_type);
    },
    .askFileWithTypes = [](QKStringRef, QKStringRef prompt, QKStringRef const *types, uint32_t count,
                           QKStringRef initial, uint32_t flags, QKStringRef &r_path, QKStringRef &r_type) {
        return Give("ask types", prompt, initial, Joined(types, count), flags, r_path, r_type);
    },
    .answerFolder = [](QKStringRef, QKStringRef prompt, QKStringRef initial, uint32_t flags, QKStringRef &r_folder,
                       QKStringRef &r_type) {
        return Give("folder", prompt, initial, "", flags, r_folder, r_type);
    },
    .answerColor = [](QKStringRef, const QKColor &initial, bool &r_chosen, QKColor &r_color) {
        s_provider_calls.push_back({"color", "", "", "", 0, initial});
        // For colours the path text counts only as a yes or no: any text means a colour was
        // chosen, null means a cancel.
        r_chosen = s_give_paths != nullptr;
        // Channels are 16 bits wide and 257 scales up from 8 bits, as 255 * 257 is 65535. Here 10
        // becomes 2570, which the script sees as 10 again.
        r_color = {0, 10 * 257, 20 * 257, 30 * 257, 7};
        return true;
    },
};

class SelectorDisplay : public QKDisplay {
public:
    bool hasFeature(uint32_t feature) override { return feature == 1 || feature == 2; }
};

class NativeDialog : public Dialog {
protected:
    void SetUp() override {
        Dialog::SetUp();
        // The old display is kept because the global will point at a member of this fixture, which
        // is gone after the test. TearDown puts it back before the base fixture is taken down.
        held = QKdisplay;
        QKdisplay = &display;
        QKsystemfileselector = true;
        QKsystemcolorselector = true;
        s_provider_calls.clear();
        QKDialogProviderInstall(&kFakeProvider);
    }
    void TearDown() override {
        QKDialogProviderInstall(nullptr);
        QKsystemfileselector = false;
        QKsystemcolorselector = false;
        QKdisplay = held;
        Dialog::TearDown();
    }
    std::string once(const char *paths, const char *type, const std::string &command) {
        s_give_paths = paths;
        s_give_type = type;
        // The output grows over the whole test, so only what this command adds is returned. If the
        // first printed "C:/a\nC:/b|\n", which is 11 bytes, the text of the second starts at 11.
        size_t before = size_t(out->getSize());
        return run("  " + command + kShow).substr(before);
    }
    SelectorDisplay display;
    QKDisplay *held = nullptr;
};

TEST_F(NativeDialog, FileFormsReachTheProviderWithTheirFlagsAndGiveItsAnswers) {
    struct Case {
        const char *paths, *type;
        // The shown text is it, a bar and the result: a chosen type comes back in the result, so
        // path "C:/a" with type "A" prints "C:/a|A".
        std::string command, shown, kind, prompt, initial, filter;
        // Only "answer files", which can return several paths, is expected to pass 2; the single
        // file and folder forms pass 0.
        uint32_t flags;
    } cases[] = {
        {"C:/a\nC:/b", nullptr, "answer files \"f\"", "C:/a\nC:/b|\n", "answer", "f", "", "", 2},
        {"C:/a", nullptr, "answer file \"f\" with filter \"T,*.t\"", "C:/a|\n", "answer", "f", "", "T,*.t", 0},
        {"C:/a", "A", "answer file \"f\" with type \"A|a\" or \"B\"", "C:/a|A\n", "answer types", "f", "", "A|a;B", 0},
        {"C:/s", "A", "ask file \"s\" with type \"A|a\"", "C:/s|A\n", "ask types", "s", "", "A|a", 0},
        {"C:/s", nullptr, "ask file \"s\" with filter \"T,*.t\"", "C:/s|\n", "ask", "s", "", "T,*.t", 0},
        {"C:/d", nullptr, "answer folder \"d\"", "C:/d|\n", "folder", "d", "", "", 0},
        // Cancelled or failed: "Cancel", and whatever path came with it is dropped.
        {nullptr, "Cancel", "answer folder \"d\"", "|Cancel\n", "folder", "d", "", "", 0},
        {"C:/stale", "Cancel", "ask file \"s\"", "|Cancel\n", "ask", "s", "", "", 0},
        {nullptr, nullptr, "answer file \"f\"", "|Cancel\n", "answer", "f", "", "", 0},
    };
    for (const Case &c : cases) {
        s_provider_calls.clear();
        EXPECT_EQ(once(c.paths, c.type, c.command), c.shown) << c.command;
        // Stops the test if the count is wrong, so that the first element is not read from an
        // empty list.
        ASSERT_EQ(s_provider_calls.size(), 1u) << c.command;
        const ProviderCall &call = s_provider_calls[0];
        EXPECT_EQ(call.kind, c.kind) << c.command;
        EXPECT_EQ(call.prompt, c.prompt) << c.command;
        EXPECT_EQ(call.initial, c.initial) << c.command;
        EXPECT_EQ(call.filter, c.filter) << c.command;
        EXPECT_EQ(call.flags, c.flags) << c.command;
    }
    EXPECT_EQ("<none>", request(0)) << "no dialog stack ran";
}

TEST_F(NativeDialog, ColorGoesThroughTheProviderAndWithoutOneFails) {
    EXPECT_EQ(once("chosen", nullptr, "answer color with \"1,2,3\""), "10,20,30|\n");
    ASSERT_EQ(s_provider_calls.size(), 1u);
    // The script's "1,2,3" reaches the provider scaled in the same way: 1 becomes 257 and 3
    // becomes 771.
    EXPECT_EQ(s_provider_calls[0].color.red, 257);
    EXPECT_EQ(s_provider_calls[0].color.blue, 3 * 257);
    EXPECT_EQ(once(nullptr, nullptr, "answer color"), "|Cancel\n");
    // With both selectors still on and no provider, the commands must end in an error status
    // rather than look like a cancel, so the text once() returns is ignored.
    QKDialogProviderInstall(nullptr);
    once("x", nullptr, "answer file \"f\"");
    EXPECT_EQ(status, kQKExecutionStatusError);
    once("x", nullptr, "answer color");
    EXPECT_EQ(status, kQKExecutionStatusError);
}

} // namespace
