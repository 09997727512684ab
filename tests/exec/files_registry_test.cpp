// The Files module's registry operations over the real registry (Windows only): a value
// set, read back by the system's own call and by the module, and its key deleted.
#include "exec/files.h"

#ifdef _WIN32

#include "engine_world.h"
#include "platform/windows/system_wrappers.h"
#include "script/execution_context.h"

#include <windows.h>

#include <string>
#include <vector>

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

// A dword or qword given as a number is its integer in the type's width and byte order, read
// back by the system as that number and by the module as those bytes; bytes already laid
// out stay as they are, and a number the type cannot hold sets nothing.
TEST_F(FilesRegistry, DwordAndQwordNumbersAreTheirIntegersBytes) {
    const struct {
        std::string value;
        const char *type;
        DWORD kind;
        std::vector<uint8_t> bytes; // empty: refused
    } cases[] = {
        {"7", "dword", REG_DWORD, {7, 0, 0, 0}},
        {"7", "DWORDLittleEndian", REG_DWORD, {7, 0, 0, 0}},
        {"7", "dwordbigendian", REG_DWORD_BIG_ENDIAN, {0, 0, 0, 7}},
        {"4294967295", "dword", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"-2", "dword", REG_DWORD, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"258", "qword", REG_QWORD, {2, 1, 0, 0, 0, 0, 0, 0}},
        {std::string("\x07\0\0\0", 4), "dword", REG_DWORD, {7, 0, 0, 0}}, // the bytes themselves
        {"4294967296", "dword", REG_DWORD, {}},
        {"7.5", "dword", REG_DWORD, {}},
    };
    QKStringRef key = Text("HKEY_CURRENT_USER\\Software\\QKFilesTest\\n");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value + " as " + c.type);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\QKFilesTest");
        QKStringRef value = nullptr, type = Text(c.type);
        ASSERT_TRUE(QKStringCreateWithNativeChars(c.value.data(), uint32_t(c.value.size()), value));
        ctx.status = kQKExecutionStatusNormal;
        bool done = false;
        QKFilesEvalSetRegistryWithType(ctx, key, value, type, done);
        QKValueRelease(value);
        QKValueRelease(type);
        BYTE raw[16] = {};
        DWORD size = sizeof raw, kind = 0;
        HKEY handle = nullptr;
        LONG status = RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\QKFilesTest", 0, KEY_READ, &handle);
        if (status == ERROR_SUCCESS) {
            status = RegQueryValueExW(handle, L"n", nullptr, &kind, raw, &size);
            RegCloseKey(handle);
        }
        if (c.bytes.empty()) {
            EXPECT_FALSE(done);
            EXPECT_EQ(ctx.status, kQKExecutionStatusError);
            EXPECT_NE(ERROR_SUCCESS, status) << "nothing is written";
            continue;
        }
        EXPECT_TRUE(done);
        ASSERT_EQ(ERROR_SUCCESS, status);
        EXPECT_EQ(c.kind, kind);
        EXPECT_EQ(std::vector<uint8_t>(raw, raw + size), c.bytes);

        QKValueRef read = nullptr;
        QKFilesEvalQueryRegistry(ctx, key, read);
        ASSERT_EQ(kQKValueTypeCodeData, QKValueGetTypeCode(read));
        QKDataRef data = static_cast<QKDataRef>(read);
        EXPECT_EQ(std::vector<uint8_t>(QKDataGetBytePtr(data), QKDataGetBytePtr(data) + QKDataGetByteCount(data)),
                  c.bytes);
        QKValueRelease(read);
    }
    QKValueRelease(key);
}

} // namespace

#endif
