// URLs: the engine's own file schemes over real files, other schemes through "getURL" and
// "putURL" with messages unlocked, nothing more when no handler takes them, and texts that
// are no URL.
#include "exec/urls.h"

#include "engine_world.h"
#include "script/execution_context.h"
#include "stacks/stack_file_services.h"

#include <fstream>
#include <iterator>

namespace {

class Urls : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        // One folder per case: CTest runs the cases of this suite at the same time.
        folder = std::filesystem::path(QKTestTempDir()) / "urls" /
                 testing::UnitTest::GetInstance()->current_test_info()->name();
        std::error_code e;
        std::filesystem::remove_all(folder, e);
        std::filesystem::create_directories(folder);
        services.current = folder.generic_string();
        QKSystemSetServices(&services);
        stack = mainStack("Net", "on getURL puts fetched\non putURL\non deleteURL\n");
        // A failing handler reports on the standard error stream, not in a dialog.
        QKnoui = true;
        ctx.object = stack->getCurrentCard();
    }
    void TearDown() override {
        QKSystemSetServices(nullptr);
        EngineWorld::TearDown();
        std::error_code e;
        std::filesystem::remove_all(folder, e);
    }
    std::string get(const std::string &url) {
        QKStringRef text = nullptr;
        QKValueRef value = nullptr;
        StackFileServices::Make(url, text);
        QKNetworkEvalUrl(ctx, text, value);
        std::string out = WorldText(value);
        QKValueRelease(value);
        QKValueRelease(text);
        return out;
    }
    void put(const std::string &url, QKValueRef value) {
        QKStringRef text = nullptr;
        StackFileServices::Make(url, text);
        QKNetworkExecPutUrl(ctx, text, value);
        QKValueRelease(text);
    }
    std::string file(const char *leaf) {
        std::ifstream in(folder / leaf, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    StackFileServices services;
    std::filesystem::path folder;
    QKStack *stack = nullptr;
    QKExecutionContext ctx;
};

TEST_F(Urls, TextsThatAreNoUrl) {
    EXPECT_EQ("", get("file:"));
    EXPECT_EQ("invalid URL: file:", result());
    EXPECT_EQ("", get("1x:y"));
    EXPECT_EQ("invalid URL: 1x:y", result());
    QKStringRef value = nullptr;
    StackFileServices::Make("v", value);
    put("a:b", value);
    EXPECT_EQ("invalid URL: a:b", result());
    QKValueRelease(value);
    EXPECT_TRUE(calls().empty());
}

TEST_F(Urls, OtherSchemesGoToTheScripts) {
    QKlockmessages = true;
    EXPECT_EQ("fetched", get("xyz"));
    EXPECT_EQ("fetched", get("http://example.test/a"));
    EXPECT_TRUE(QKlockmessages) << "put back";
    QKlockmessages = false;
    EXPECT_EQ((std::vector<std::string>{"getURL xyz", "getURL http://example.test/a"}), calls());

    QKStringRef value = nullptr;
    StackFileServices::Make("payload", value);
    put("ftp://host/x", value);
    QKValueRelease(value);
    EXPECT_EQ("putURL payload ftp://host/x", calls().back());
}

// Nobody takes the message: nothing more happens, and an earlier URL's content is not
// handed out again.
TEST_F(Urls, UnhandledAndFailedSends) {
    EXPECT_EQ("fetched", get("ab:c"));
    QKStringRef script = nullptr;
    StackFileServices::Make("on other\n", script);
    stack->setScriptValue(script);
    stack->parseScript(false, true);
    EXPECT_EQ("", get("ab:c"));
    EXPECT_EQ(kQKExecutionStatusNormal, ctx.status);
    QKValueRelease(script);

    StackFileServices::Make("on getURL fails\n", script);
    stack->setScriptValue(script);
    stack->parseScript(false, true);
    get("ab:c");
    EXPECT_EQ(kQKExecutionStatusError, ctx.status);
    QKValueRelease(script);
}

TEST_F(Urls, TheEngineReadsAndWritesFiles) {
    QKStringRef text = nullptr;
    StackFileServices::Make("one\ntwo \xC3\xA9", text);
    put("file:" + services.current + "/t.txt", text);
    EXPECT_EQ("one\r\ntwo \xE9", file("t.txt"));
    EXPECT_EQ("one\ntwo \xC3\xA9", get("FILE:" + services.current + "/t.txt"));

    QKDataRef data = nullptr;
    ASSERT_TRUE(QKDataCreateWithBytes(reinterpret_cast<const uint8_t *>("\x00\x01\n\xFF"), 4, data));
    put("binfile:" + services.current + "/b.bin", data);
    EXPECT_EQ(std::string("\x00\x01\n\xFF", 4), file("b.bin"));
    EXPECT_EQ(std::string("\x00\x01\n\xFF", 4), get("binfile:" + services.current + "/b.bin"));

    EXPECT_EQ("", get("file:" + services.current + "/missing.txt"));
    EXPECT_EQ("can't open file", result());
    EXPECT_EQ("", get("resfile:" + services.current + "/b.bin"));
    EXPECT_EQ("not supported", result());
    EXPECT_TRUE(calls().empty()) << "no message for the engine's own schemes";
    QKValueRelease(text);
    QKValueRelease(data);
}

// Delete: the engine's file schemes delete the file (and say so when there is none), the
// resource scheme is not supported, other schemes reach "deleteURL" with messages unlocked
// for the send, and a text that is no URL is invalid.
TEST_F(Urls, DeleteGoesByScheme) {
    auto remove = [&](const std::string &url) {
        QKStringRef text = nullptr;
        StackFileServices::Make(url, text);
        QKNetworkExecDeleteUrl(ctx, text);
        QKValueRelease(text);
    };
    for (const char *scheme : {"file:", "binfile:"}) {
        { std::ofstream(folder / "gone.txt") << "x"; }
        remove(scheme + services.current + "/gone.txt");
        EXPECT_FALSE(std::filesystem::exists(folder / "gone.txt")) << scheme;
        EXPECT_EQ("", result()) << scheme;
        remove(scheme + services.current + "/gone.txt");
        EXPECT_EQ("can't delete that file", result()) << scheme;
    }
    { std::ofstream(folder / "kept.txt") << "x"; }
    remove("resfile:" + services.current + "/kept.txt");
    EXPECT_EQ("not supported", result());
    EXPECT_TRUE(std::filesystem::exists(folder / "kept.txt"));
    EXPECT_TRUE(calls().empty());

    QKlockmessages = true;
    remove("http://example.test/a");
    EXPECT_TRUE(QKlockmessages) << "put back";
    QKlockmessages = false;
    EXPECT_EQ((std::vector<std::string>{"deleteURL http://example.test/a"}), calls());
    EXPECT_EQ(kQKExecutionStatusNormal, ctx.status);

    // A prefix alone names no file, and a colon that ends the text makes no URL.
    remove("file:");
    EXPECT_EQ("invalid URL: file:", result());

    remove("1x:y");
    EXPECT_EQ("invalid URL: 1x:y", result());
    EXPECT_EQ(1u, calls().size());
}

} // namespace
