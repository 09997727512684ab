// Secure mode: the mask only gains bits, each query and check reads its own category, a
// refusing check records its error where it is told, and the guards of the execution
// context and of the platform's whole-file operations refuse before touching the disk.
#include "exec/secure_mode.h"

#include "exec_test_support.h"
#include "platform/services/engine_record.h"
#include "platform/services/file_contents.h"
#include "script/environment_services.h"

namespace {

// Counts every file-system call that reaches the services.
class CountingServices : public EnvironmentServices {
public:
    int calls = 0;
    QKFileHandle *openFile(QKStringRef, uint32_t) override { return calls++, nullptr; }
    QKFileHandle *openFileOrDevice(QKStringRef, uint32_t, bool) override { return calls++, nullptr; }
    bool resolvePath(QKStringRef, QKStringRef &) override { return calls++, false; }
    bool pathToNative(QKStringRef, QKStringRef &) override { return calls++, false; }
    bool fileExists(QKStringRef) override { return calls++, false; }
};

class SecureMode : public ExecTest {
protected:
    void SetUp() override {
        ExecTest::SetUp();
        QKPlatformResetForbiddenCategories();
    }
    void TearDown() override { QKPlatformResetForbiddenCategories(); }
};

TEST_F(SecureMode, TheMaskOnlyGainsBits) {
    struct Step {
        uint32_t forbid;
        uint32_t mask;
    } steps[] = {
        {0, 0},          {1u << kQKSecureCategoryNetwork, 0x002}, {0x001, 0x003},
        {0x002, 0x003},  {~0x3FFu, 0x003}, // bits beyond the ten are no categories
        {0x300, 0x303},  {0, 0x303},       {0x3FF, 0x3FF},
    };
    for (const Step &s : steps) {
        QKSecureModeForbidCategories(s.forbid);
        EXPECT_EQ(QKSecureModeGetForbiddenCategories(), s.mask) << s.forbid;
        EXPECT_EQ(QKPlatformCanAccessDisk(), (s.mask & 1) == 0);
    }
    // Forbidding everything again, or a part again, takes nothing away.
    QKSecureModeForbidAll();
    QKSecureModeForbidCategories(0x001);
    EXPECT_EQ(QKSecureModeGetForbiddenCategories(), kQKSecureModeAllCategories);
}

TEST_F(SecureMode, SecureModeProperForbidsAllTen) {
    QKSecureModeForbidAll();
    EXPECT_EQ(QKSecureModeGetForbiddenCategories(), 1023u);
    for (uint32_t category = 0; category < kQKSecureCategoryCount; category++)
        EXPECT_FALSE(QKSecureModeAllows(category)) << category;
    EXPECT_FALSE(QKSecureModeAllows(kQKSecureCategoryCount)); // no such category
}

TEST_F(SecureMode, TheSetTypeNamesEveryBit) {
    const QKExecSetTypeInfo &info = kQKSecurityCategoriesTypeInfo;
    EXPECT_STREQ(info.name, "Engine.SecurityCategories");
    ASSERT_EQ(info.count, 10u);
    const char *names[] = {"disk",     "network", "process",     "registryRead", "registryWrite",
                           "printing", "privacy", "applescript", "doalternate",  "external"};
    for (uint32_t i = 0; i < info.count; i++) {
        EXPECT_STREQ(info.elements[i].name, names[i]);
        EXPECT_EQ(info.elements[i].bit, i);
    }
}

TEST_F(SecureMode, EachQueryReadsItsOwnCategory) {
    struct Query {
        bool (*query)();
        uint32_t category;
    } queries[] = {
        {QKSecureModeCanAccessDisk, kQKSecureCategoryDisk},
        {QKSecureModeCanAccessNetwork, kQKSecureCategoryNetwork},
        {QKSecureModeCanPrint, kQKSecureCategoryPrinting},
        {QKSecureModeCanUseAppleScript, kQKSecureCategoryAppleScript},
        {QKSecureModeCanDoAlternate, kQKSecureCategoryDoAlternate},
        {QKSecureModeCanLoadExternals, kQKSecureCategoryExternal},
    };
    for (const Query &q : queries)
        EXPECT_TRUE(q.query()) << q.category;
    // Everything but the query's own category forbidden: still allowed.
    for (const Query &q : queries) {
        QKPlatformResetForbiddenCategories();
        QKSecureModeForbidCategories(kQKSecureModeAllCategories & ~(1u << q.category));
        EXPECT_TRUE(q.query()) << q.category;
        QKSecureModeForbidCategories(1u << q.category);
        EXPECT_FALSE(q.query()) << q.category;
    }
}

TEST_F(SecureMode, ARefusingCheckRecordsItsErrorWhereItIsTold) {
    struct Check {
        bool (*check)(uint16_t, uint16_t);
        uint32_t category;
        const char *entry;
    } checks[] = {
        {QKSecureModeCheckDisk, kQKSecureCategoryDisk, "679,12,3"},
        {QKSecureModeCheckNetwork, kQKSecureCategoryNetwork, "680,12,3"},
        {QKSecureModeCheckProcess, kQKSecureCategoryProcess, "681,12,3"},
        {QKSecureModeCheckPrinting, kQKSecureCategoryPrinting, "684,12,3"},
        {QKSecureModeCheckPrivacy, kQKSecureCategoryPrivacy, "685,12,3"},
        {QKSecureModeCheckAppleScript, kQKSecureCategoryAppleScript, "696,12,3"},
        {QKSecureModeCheckDoAlternate, kQKSecureCategoryDoAlternate, "697,12,3"},
    };
    for (const Check &c : checks) {
        QKPlatformResetForbiddenCategories();
        QKTestClearExecutionErrors();
        QKSecureModeForbidCategories(kQKSecureModeAllCategories & ~(1u << c.category));
        EXPECT_TRUE(c.check(12, 3)) << c.entry;
        EXPECT_EQ(QKTestExecutionErrors(), "") << c.entry;
        QKSecureModeForbidCategories(1u << c.category);
        EXPECT_FALSE(c.check(12, 3)) << c.entry;
        EXPECT_EQ(QKTestExecutionErrors(), c.entry);
    }
    // Under error suppression a check still refuses, without an entry.
    QKTestClearExecutionErrors();
    QKerrorsuppression++;
    EXPECT_FALSE(QKSecureModeCheckDisk(1, 1));
    QKerrorsuppression--;
    EXPECT_EQ(QKTestExecutionErrors(), "");
}

TEST_F(SecureMode, TheContextGuardsReportAtLineZero) {
    struct Guard {
        bool (QKExecutionContext::*guard)();
        bool (*free_guard)(uint32_t *);
        uint32_t category;
        const char *entries;
    } guards[] = {
        {&QKExecutionContext::ensureDiskAccessIsAllowed, QKExecEnsureDiskAccessIsAllowed, kQKSecureCategoryDisk,
         "679,0,0\n679,0,0"},
        {&QKExecutionContext::ensureNetworkIsAllowed, QKExecEnsureNetworkIsAllowed, kQKSecureCategoryNetwork,
         "680,0,0\n680,0,0"},
        {&QKExecutionContext::ensureProcessIsAllowed, QKExecEnsureProcessIsAllowed, kQKSecureCategoryProcess,
         "681,0,0\n681,0,0"},
        {&QKExecutionContext::ensurePrintingIsAllowed, QKExecEnsurePrintingIsAllowed, kQKSecureCategoryPrinting,
         "684,0,0\n684,0,0"},
        {&QKExecutionContext::ensurePrivacyIsAllowed, QKExecEnsurePrivacyIsAllowed, kQKSecureCategoryPrivacy,
         "685,0,0\n685,0,0"},
    };
    for (const Guard &g : guards) {
        QKPlatformResetForbiddenCategories();
        QKTestClearExecutionErrors();
        QKExecutionContext ctx;
        ctx.line = 7;
        ctx.column = 9;
        QKSecureModeForbidCategories(kQKSecureModeAllCategories & ~(1u << g.category));
        EXPECT_TRUE((ctx.*g.guard)()) << g.entries;
        EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
        QKSecureModeForbidCategories(1u << g.category);
        EXPECT_FALSE((ctx.*g.guard)()) << g.entries;
        EXPECT_EQ(ctx.status, kQKExecutionStatusError);
        uint32_t status = kQKExecutionStatusNormal;
        EXPECT_FALSE(g.free_guard(&status));
        EXPECT_EQ(status, kQKExecutionStatusError);
        EXPECT_EQ(QKTestExecutionErrors(), g.entries);
    }
}

TEST_F(SecureMode, AForbiddenDiskKeepsTheWholeFileOperationsOffTheDisk) {
    CountingServices services;
    QKSystemSetServices(&services);
    Held<QKString> path(Str("/tmp/any.txt")), text(Str("t"));
    QKDataRef data = nullptr;
    ASSERT_TRUE(QKDataCreateWithBytes("d", 1, data));
    Held<QKData> held_data(data);
    QKStringRef loaded = nullptr;
    QKDataRef loaded_data = nullptr;

    // Allowed, the operations reach the services (which fail them).
    EXPECT_FALSE(QKSystemLoadTextFile(path.get(), loaded));
    EXPECT_GT(services.calls, 0);

    services.calls = 0;
    QKSecureModeForbidCategories(1u << kQKSecureCategoryDisk);
    EXPECT_FALSE(QKSystemLoadTextFile(path.get(), loaded));
    EXPECT_TRUE(QKPlatformResultIsCString("can't open file"));
    EXPECT_FALSE(QKSystemLoadBinaryFile(path.get(), loaded_data));
    EXPECT_FALSE(QKSystemSaveTextFile(path.get(), text.get()));
    EXPECT_FALSE(QKSystemSaveBinaryFile(path.get(), data));
    EXPECT_TRUE(QKPlatformResultIsCString("can't open file"));
    EXPECT_EQ(services.calls, 0);
    QKSystemSetServices(nullptr);
}

} // namespace
