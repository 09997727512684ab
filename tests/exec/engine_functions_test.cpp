// The Engine module's UUIDs: name-based ones against Python's uuid.uuid3 and uuid.uuid5 (the
// table below is that peer's output for these namespaces and names), random ones by their
// version and variant bits, and the namespace texts refused with 787.
#include "exec/engine_functions.h"

#include "engine_world.h"
#include "exec/engine_execution.h"
#include "exec_test_support.h"
#include "objects/message_path.h"

namespace {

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

// python3: uuid.uuid3(ns, name), uuid.uuid5(ns, name)
const struct {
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
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    EXPECT_EQ(QKTestExecutionErrors(), "");
}

TEST_F(EngineFunctions, ANamespaceThatIsNoUuidTextIs787) {
    for (const char *space : {"6ba7b810-9dad-11d1-80b4-00c04fd430c", "6ba7b810-9dad-11d1-80b4-00c04fd430c88",
                              "6ba7b810-9dad-11d1-80b4-00c04fd430cg", "6ba7b810x9dad-11d1-80b4-00c04fd430c8", ""}) {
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
        EXPECT_EQ(text[14], '4') << text;
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef-"), std::string::npos) << text;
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
        QKerrorsuppression = 0;
    }
};

TEST_F(EngineFunctionsWorld, ValueEvaluatesTheTextOr618) {
    QKExecutionContext ctx;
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
        QKStringRef shown = nullptr;
        if (value != nullptr) {
            EXPECT_TRUE(ctx.convertToString(value, shown));
        }
        QKValueReleaseAny(value);
        EXPECT_EQ(Take(shown), c.value) << c.text;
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
    QKEngineExecInsertScriptOfObjectInto(ctx, a, true); // the old entry of A is marked removed
    QKEngineEvalFrontScripts(ctx, text);
    EXPECT_EQ(Take(text), "stack \"A\"\nstack \"B\"");
    QKEngineEvalBackScripts(ctx, text);
    EXPECT_EQ(Take(text), "");
    QKEngineExecRemoveAllScriptsFrom(ctx, true);
    QKEngineEvalFrontScripts(ctx, text);
    EXPECT_EQ(Take(text), "");
    QKtarget = b;
    QKEngineEvalTarget(ctx, text);
    EXPECT_EQ(Take(text), "stack \"B\"");
    QKtarget = nullptr;
    QKEngineEvalTarget(ctx, text);
    EXPECT_EQ(Take(text), "");
}

} // namespace
