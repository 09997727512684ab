// The Engine module's UUIDs: name-based ones against Python's uuid.uuid3 and uuid.uuid5 (the
// table below is that peer's output for these namespaces and names), random ones by their
// version and variant bits, and the namespace texts refused with 787.
#include "exec/engine_functions.h"

#include "engine_world.h"
#include "exec/engine_execution.h"
#include "exec/engine_object_refs.h"
#include "exec/legacy.h"
#include "controls/button.h"
#include "objects/object_events.h"
#include "exec_test_support.h"
#include "runtime/globals.h"
#include "objects/message_path.h"
#include "script/debugger.h"
#include "script/handler_list.h"
#include "script/tokenizer.h"

namespace {

// The context lives as long as the test, so a loop that expects errors has to reset its status in
// each pass.
class EngineFunctions : public ExecTest {
protected:
    QKExecutionContext ctx;
};

std::string Take(QKStringRef text) {
    std::string out = text != nullptr ? Native(text) : "<none>";
    if (text != nullptr)
        QKValueRelease(text);
    return out;
}

// The value's text, released; "<none>" without one.
std::string TakeValue(QKExecutionContext &ctx, QKValueRef value) {
    QKStringRef shown = nullptr;
    if (value != nullptr) {
        EXPECT_TRUE(ctx.convertToString(value, shown));
    }
    QKValueReleaseAny(value);
    return Take(shown);
}

// python3: uuid.uuid3(ns, name), uuid.uuid5(ns, name)
const struct {
    // Each row is one namespace and name with the two expected texts. The rows include an empty
    // name, a name with a space and a comma, and a namespace in capitals, which must be accepted
    // while the result is still in small letters. The third group starts with 3 for MD5 and 5 for
    // SHA-1.
    const char *space, *name, *md5, *sha1;
} kPeerUuids[] = {
    {"6ba7b810-9dad-11d1-80b4-00c04fd430c8", "www.example.com", "5df41881-3aed-3515-88a7-2f4a814cf09e",
     "2ed6657d-e927-568b-95e1-2665a8aea6a2"},
    {"6ba7b810-9dad-11d1-80b4-00c04fd430c8", "", "c87ee674-4ddc-3efe-a74e-dfe25da5d7b3",
     "4ebd0208-8328-5d69-8c44-ec50939c0967"},
    {"6ba7b810-9dad-11d1-80b4-00c04fd430c8", "installer", "b98405a9-b19d-3144-b51b-88b99cdd6e2a",
     "0a3f09d7-722d-5697-816f-909b82184962"},
    {"6ba7b811-9dad-11d1-80b4-00c04fd430c8", "A b,c", "e2b97ca2-88c3-3bed-a7c5-9547ed8d7cb0",
     "9b5186d6-1588-5699-91f1-bb81d566ebf0"},
    {"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0", "www.example.com", "5f224ad3-87ca-3c27-b497-e06102e0525c",
     "7a733155-9fa4-540f-b8a3-1c26a9d110df"},
    {"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", "installer", "a169ea21-9ca5-35bc-b98f-c024bbf3bd1d",
     "a8368343-10bf-51dc-bd30-8318ca929b84"},
};

TEST_F(EngineFunctions, NameBasedUuidsAreThePeersOnes) {
    for (const auto &c : kPeerUuids) {
        Held<QKString> space(Str(c.space)), name(Str(c.name));
        QKStringRef md5 = nullptr, sha1 = nullptr;
        QKEngineEvalMD5Uuid(ctx, space.get(), name.get(), md5);
        QKEngineEvalSHA1Uuid(ctx, space.get(), name.get(), sha1);
        EXPECT_EQ(Take(md5), c.md5) << c.space << " " << c.name;
        EXPECT_EQ(Take(sha1), c.sha1) << c.space << " " << c.name;
    }
    // Nothing in the loop resets the status or the errors, so one check at the end covers every
    // row.
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    EXPECT_EQ(QKTestExecutionErrors(), "");
}

TEST_F(EngineFunctions, ANamespaceThatIsNoUuidTextIs787) {
    // In turn: one digit short, one digit too many, a last character that isn't hexadecimal, an x
    // where the first hyphen belongs, and no text at all.
    for (const char *space : {"6ba7b810-9dad-11d1-80b4-00c04fd430c", "6ba7b810-9dad-11d1-80b4-00c04fd430c88",
                              "6ba7b810-9dad-11d1-80b4-00c04fd430cg", "6ba7b810x9dad-11d1-80b4-00c04fd430c8", ""}) {
        // Without the reset, the 787 of the pass before would satisfy this one even if no error
        // were raised.
        QKTestClearExecutionErrors();
        ctx.status = kQKExecutionStatusNormal;
        Held<QKString> s(Str(space)), name(Str("x"));
        QKStringRef out = nullptr;
        QKEngineEvalSHA1Uuid(ctx, s.get(), name.get(), out);
        EXPECT_EQ(out, nullptr) << space;
        EXPECT_EQ(ctx.status, kQKExecutionStatusError) << space;
        EXPECT_EQ(QKTestLastExecutionError(), 787u) << space;
    }
}

// Version 4 in the high nibble of the third group, the RFC's variant (10xx) in the fourth.
TEST_F(EngineFunctions, RandomUuidsCarryVersionFourAndTheVariant) {
    std::string first;
    for (int i = 0; i < 32; i++) {
        QKStringRef out = nullptr;
        QKEngineEvalRandomUuid(ctx, out);
        std::string text = Take(out);
        ASSERT_EQ(text.size(), 36u);
        // Two groups of 8 and 4 digits with their hyphens take up 14 characters, so index 14 is
        // the first digit of the third group. Index 19, five further on, is the first of the
        // fourth, where the bits 10xx allow just 8, 9, a and b.
        EXPECT_EQ(text[14], '4') << text;
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef-"), std::string::npos) << text;
        // The first text is kept and every later one compared with it, which would catch a
        // generator that returns a constant.
        if (i == 0)
            first = text;
        else
            EXPECT_NE(text, first);
    }
}

class EngineFunctionsWorld : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        // Starts each test with no error suppression in force, so errors are recorded, and a count
        // left above zero by an operation can be noticed.
        QKerrorsuppression = 0;
    }
};

TEST_F(EngineFunctionsWorld, ValueEvaluatesTheTextOr618) {
    QKExecutionContext ctx;
    // An empty text is a valid one and gives an empty value. "1 +" gives no value at all, and the
    // error carries the whole text as its hint.
    struct Case {
        const char *text, *value;
        uint16_t error;
    } cases[] = {{"", "", 0}, {"1+2", "3", 0}, {"\"a\" & \"b\"", "ab", 0}, {"1 +", "<none>", 618}};
    for (const Case &c : cases) {
        QKTestClearExecutionErrors();
        ctx.status = kQKExecutionStatusNormal;
        Held<QKString> text(Str(c.text));
        QKValueRef value = nullptr;
        QKEngineEvalValue(ctx, text.get(), value);
        EXPECT_EQ(TakeValue(ctx, value), c.value) << c.text;
        std::string hint;
        EXPECT_EQ(QKTestLastExecutionError(&hint), c.error) << c.text;
        if (c.error != 0) {
            EXPECT_EQ(hint, c.text);
        }
    }
}

TEST_F(EngineFunctionsWorld, TheFrontScriptsListTheLiveEntriesAndTheTargetItsName) {
    QKStack *a = mainStack("A", "");
    QKStack *b = mainStack("B", "");
    QKExecutionContext ctx(a);
    QKStringRef text = nullptr;
    QKEngineEvalFrontScripts(ctx, text);
    EXPECT_EQ(Take(text), "");
    QKEngineExecInsertScriptOfObjectInto(ctx, a, true);
    QKEngineExecInsertScriptOfObjectInto(ctx, b, true);
    // A goes in again after B and becomes the newest, so the list names A before B, and A just
    // once.
    QKEngineExecInsertScriptOfObjectInto(ctx, a, true); // the old entry of A is marked removed
    QKEngineEvalFrontScripts(ctx, text);
    EXPECT_EQ(Take(text), "stack \"A\"\nstack \"B\"");
    QKEngineEvalBackScripts(ctx, text);
    EXPECT_EQ(Take(text), "");
    QKEngineExecRemoveAllScriptsFrom(ctx, true);
    QKEngineEvalFrontScripts(ctx, text);
    EXPECT_EQ(Take(text), "");
    // The target is set directly, without a message being sent, and has to be cleared again
    // because the stack it points at goes with the test.
    QKtarget = b;
    QKEngineEvalTarget(ctx, text);
    EXPECT_EQ(Take(text), "stack \"B\"");
    QKtarget = nullptr;
    QKEngineEvalTarget(ctx, text);
    EXPECT_EQ(Take(text), "");
}

// The copy of the context carries the delimiters and settings but the object given; its
// failure is 618 in the running context, whose own settings stay as they were.
TEST_F(EngineFunctionsWorld, ValueWithAnObjectEvaluatesInThatObjectsCopyOfTheContext) {
    QKHandlerListSetCompiler(nullptr); // the real compiler
    QKStack *a = mainStack("A", "");
    QKStack *b = mainStack("B", "");
    QKExecutionContext ctx(b);
    Held<QKString> semicolon(Str(";"));
    // The context owns its delimiter: the old one is released and the new one retained, since both
    // the context and the holder will release theirs.
    QKValueRelease(ctx.itemDelimiter);
    ctx.itemDelimiter = static_cast<QKStringRef>(QKValueRetain(semicolon.get()));
    // "me" must be A although the running context belongs to B. The third text gives ";" followed
    // by item 2 of "x;y", which is "y" only if the copy splits at the semicolon; hence ";y".
    struct Case {
        const char *text, *value;
        uint16_t error;
    } cases[] = {{"", "", 0},
                 {"me", "stack \"A\"", 0},
                 {"the itemDelimiter & item 2 of \"x;y\"", ";y", 0},
                 {"1 +", "<none>", 618}};
    for (const Case &c : cases) {
        QKTestClearExecutionErrors();
        ctx.status = kQKExecutionStatusNormal;
        Held<QKString> text(Str(c.text));
        QKValueRef value = nullptr;
        QKEngineEvalValueWithObject(ctx, text.get(), a, 0, value);
        EXPECT_EQ(TakeValue(ctx, value), c.value) << c.text;
        std::string hint;
        EXPECT_EQ(QKTestLastExecutionError(&hint), c.error) << c.text;
        EXPECT_EQ(ctx.status, c.error != 0 ? kQKExecutionStatusError : kQKExecutionStatusNormal) << c.text;
        if (c.error != 0) {
            EXPECT_EQ(hint, c.text);
        }
    }
    // The same object and the very same delimiter string as before, so the evaluation worked on
    // its copy even in the case that failed.
    EXPECT_EQ(ctx.object, b);
    EXPECT_EQ(ctx.itemDelimiter, semicolon.get());
}

TEST_F(EngineFunctionsWorld, TheOwnerIsTheParentsNameAndAMainStackHasNone) {
    QKStack *a = mainStack("A", "");
    QKExecutionContext ctx;
    QKStringRef text = nullptr;
    QKEngineEvalOwner(ctx, a, 0, text);
    EXPECT_EQ(Take(text), "");
    // A main stack made by the fixture must have a card here, as the next call takes the first one
    // as its object.
    ASSERT_NE(a->getCards(), nullptr);
    QKEngineEvalOwner(ctx, a->getCards(), 0, text);
    EXPECT_EQ(Take(text), "stack \"A\"");
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
}

// A template kind names the engine's template of that kind; a kind outside 7-18, or one
// the engine has not made, is 92.
TEST_F(EngineFunctionsWorld, ATemplateKindNamesTheEnginesTemplateOfThatKind) {
    QKStack *stack = mainStack("T", "");
    // The table is indexed by the kind less the first kind. Only the slot of kind 18 is filled, so
    // 7 is a valid kind without a template, while 6 and 19 lie just outside the range.
    QKtemplates[18 - kQKTemplateKindFirst] = stack;
    struct Case {
        uint32_t kind;
        QKObject *object;
    } cases[] = {{18, stack}, {7, nullptr}, {6, nullptr}, {19, nullptr}};
    for (const Case &c : cases) {
        QKTestClearExecutionErrors();
        QKExecutionContext ctx;
        // Starts out filled, so a failing call passes only if it clears the object itself.
        QKObjectPart found = {stack, 9};
        QKEngineEvalTemplateAsObject(ctx, c.kind, found);
        EXPECT_EQ(found.object, c.object) << c.kind;
        EXPECT_EQ(QKTestLastExecutionError(), c.object != nullptr ? 0u : 92u) << c.kind;
    }
    // The table is global and would otherwise keep pointing at this test's stack.
    QKtemplates[18 - kQKTemplateKindFirst] = nullptr;
}

// A text that is no chunk has not parsed; one that parses but names nothing is 69 as a
// value's object.
TEST_F(EngineFunctionsWorld, AValueThatNamesNoObjectIs69) {
    QKExecutionContext ctx;
    // Extra words after a complete chunk don't count as a parse failure, so the third text has
    // parsed just like the second.
    struct Case {
        const char *text;
        bool parsed;
    } cases[] = {{"+ +", false}, {"stack \"nosuch\"", true}, {"stack \"nosuch\" junk", true}};
    for (const Case &c : cases) {
        QKTestClearExecutionErrors();
        ctx.status = kQKExecutionStatusNormal;
        Held<QKString> text(Str(c.text));
        QKObjectPart found = {nullptr, 0};
        // Starts as the opposite of what is expected, so the check fails if the call doesn't set
        // it.
        bool parsed = !c.parsed;
        EXPECT_FALSE(QKEngineResolveObjectFromText(text.get(), true, found, parsed)) << c.text;
        EXPECT_EQ(parsed, c.parsed) << c.text;
        EXPECT_EQ(found.object, nullptr);
        QKObjectPart object = {nullptr, 0};
        // Here the two kinds of failure are no longer told apart: text that doesn't parse and text
        // that names nothing end in the same error.
        QKEngineEvalValueAsObject(ctx, text.get(), object);
        EXPECT_EQ(object.object, nullptr);
        EXPECT_EQ(QKTestLastExecutionError(), kQKExecErrorValueNamesNoObject) << c.text;
        EXPECT_EQ(ctx.status, kQKExecutionStatusError);
    }
    EXPECT_EQ(QKerrorsuppression, 0u) << "the parse's suppression is undone";
}

// Keeps the script, the tokenizer and the compiled expression together for the length of a test,
// so that the expression can be evaluated after compile() has returned.
class EngineChunkSource : public EngineFunctionsWorld {
protected:
    // Returns an expression that the fixture still owns. It is valid until the next compile() or
    // the end of the test, and the caller must not delete it.
    QKExpression *compile(const char *text) {
        script.out() = Str(text);
        EXPECT_TRUE(tokenizer.initForScript(nullptr, &list, script.get()));
        delete expression;
        // Cleared right after the delete, so a parse that yields nothing can't leave a dangling
        // pointer for the destructor to delete again.
        expression = nullptr;
        EXPECT_EQ(1, tokenizer.parseExpression(false, true, expression)) << text;
        return expression;
    }
    ~EngineChunkSource() override { delete expression; }
    Held<QKString> script;
    QKHandlerList list;
    QKScriptTokenizer tokenizer;
    QKExpression *expression = nullptr;
    QKExecutionContext ctx;
};

// The range covers the whole value: code units as text, bytes as data.
TEST_F(EngineChunkSource, TheSourceIsTheWholeValueAsTextOrData) {
    QKTextChunkRange range;
    // Without an expression there is no source: an error is raised and the range has no text. The
    // status is reset afterwards, as the same context is used again.
    QKEngineEvalChunkSource(ctx, nullptr, false, range);
    EXPECT_EQ(QKTestLastExecutionError(), kQKExecErrorChunkNeedsExpression);
    EXPECT_EQ(range.text, nullptr);
    ctx.status = kQKExecutionStatusNormal;
    // The operator joins "ab" and "cde", and the range covers the result from 0 to 5. With the
    // flag set to true, the same call below gives data, where two bytes make an end of 2. The text
    // in the range is the caller's to release each time.
    QKEngineEvalChunkSource(ctx, compile("\"ab\" & \"cde\""), false, range);
    ASSERT_NE(range.text, nullptr);
    EXPECT_EQ(QKValueGetTypeCode(range.text), kQKValueTypeCodeString);
    EXPECT_EQ(range.start, 0u);
    EXPECT_EQ(range.end, 5u);
    QKValueRelease(range.text);
    QKEngineEvalChunkSource(ctx, compile("numToByte(1) & numToByte(200)"), true, range);
    ASSERT_NE(range.text, nullptr);
    EXPECT_EQ(QKValueGetTypeCode(range.text), kQKValueTypeCodeData);
    EXPECT_EQ(range.end, 2u);
    QKValueRelease(range.text);
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
}

} // namespace

// The function and the object form of the menuObject name one object: a button whose own
// menu is open (the tracked button) before the owner of a popped-up menu; with neither the
// function is empty and the object form is 92.
TEST_F(EngineFunctionsWorld, TheMenuObjectIsTheTrackedButtonElseThePopupsOwnerInBothForms) {
    QKStack *owner = mainStack("Popper", "");
    QKButton *button = new QKButton;
    // The button only gets a parent and isn't added to the stack by this test, so the test has to
    // detach and delete it at the end.
    button->setParent(owner);
    QKExecutionContext ctx;
    Held<QKString> name(Str("Pick"));
    ASSERT_TRUE(button->setNameProperty(ctx, name.get()));
    // The second case has both set, and there the button must win over the popup's owner.
    struct Case {
        QKButton *tracked;
        QKObject *popup_owner;
        QKObject *expected;
        const char *text;
    } cases[] = {{button, nullptr, button, "button \"Pick\""},
                 {button, owner, button, "button \"Pick\""},
                 {nullptr, owner, owner, "stack \"Popper\""},
                 {nullptr, nullptr, nullptr, ""}};
    for (const Case &c : cases) {
        QKbuttontracked = c.tracked;
        QKmenuowner = c.popup_owner;
        QKTestClearExecutionErrors();
        ctx.status = kQKExecutionStatusNormal;
        QKStringRef text = nullptr;
        QKLegacyEvalMenuObject(ctx, text);
        EXPECT_EQ(Take(text), c.text);
        QKObjectPart found = {nullptr, 7};
        QKEngineEvalMenuObjectAsObject(ctx, found);
        EXPECT_EQ(found.object, c.expected) << c.text;
        EXPECT_EQ(QKTestLastExecutionError(), c.expected != nullptr ? 0u : 92u) << c.text;
    }
    // Both globals are cleared before the button is deleted, so that neither points at an object
    // that is gone.
    QKbuttontracked = nullptr;
    QKmenuowner = nullptr;
    button->setParent(nullptr);
    delete button;
}
