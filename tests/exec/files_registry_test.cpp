// The Files module's registry operations over the real registry (Windows only): a value
// set, read back by the system's own call and by the module, and its key deleted.
#include "exec/files.h"

#ifdef _WIN32

#include "engine_world.h"
#include "platform/windows/system_wrappers.h"
#include "script/execution_context.h"

#include <windows.h>

namespace {

class FilesRegistry : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        ASSERT_TRUE(QKSystemCreateServices());
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\QKFilesTest");
        QKSystemFinalize();
        EngineWorld::TearDown();
    }
    static QKStringRef Text(const char *text) {
        QKStringRef s = nullptr;
        EXPECT_TRUE(QKStringCreateWithCString(text, s));
        return s;
    }
    QKExecutionContext ctx;
};

TEST_F(FilesRegistry, ValuesGoToTheRegistryAndBack) {
    QKStringRef key = Text("HKEY_CURRENT_USER\\Software\\QKFilesTest\\v");
    QKStringRef value = Text("hello");
    bool done = false;
    QKFilesEvalSetRegistry(ctx, key, value, done);
    EXPECT_TRUE(done);
    EXPECT_EQ("", result());

    wchar_t stored[32] = {};
    DWORD size = sizeof stored;
    ASSERT_EQ(ERROR_SUCCESS,
              RegGetValueW(HKEY_CURRENT_USER, L"Software\\QKFilesTest", L"v", RRF_RT_REG_SZ, nullptr, stored, &size));
    EXPECT_EQ(std::wstring(L"hello"), stored);

    QKValueRef read = nullptr;
    QKStringRef type = nullptr;
    QKFilesEvalQueryRegistryWithType(ctx, key, read, type);
    EXPECT_EQ("hello", WorldText(read));
    EXPECT_EQ("string", WorldText(type));
    QKValueRelease(read);
    QKValueRelease(type);

    // A type name in capitals still makes the value binary data.
    QKStringRef binary = Text("BINARY"), bytes = Text("ab");
    QKFilesEvalSetRegistryWithType(ctx, key, bytes, binary, done);
    EXPECT_TRUE(done);
    BYTE raw[8] = {};
    size = sizeof raw;
    DWORD kind = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, L"Software\\QKFilesTest", L"v", RRF_RT_ANY, &kind,
                                          raw, &size));
    EXPECT_EQ(DWORD(REG_BINARY), kind);
    EXPECT_EQ(2u, size);

    QKStringRef tree = Text("HKEY_CURRENT_USER\\Software\\QKFilesTest");
    QKFilesEvalDeleteRegistry(ctx, tree, done);
    EXPECT_TRUE(done);
    HKEY gone = nullptr;
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\QKFilesTest", 0, KEY_READ, &gone));

    // Reading it now answers the registry's error text and an empty value.
    QKFilesEvalQueryRegistry(ctx, key, read);
    EXPECT_EQ("", WorldText(read));
    EXPECT_NE("", result());
    QKValueRelease(read);
    for (QKStringRef s : {key, value, binary, bytes, tree})
        QKValueRelease(s);
}

} // namespace

#endif
