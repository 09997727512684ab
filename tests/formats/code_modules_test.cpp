// Code modules by name: the platform's search for bare names, the library mapping, and the
// retry beside the engine.
#include "formats/code_modules.h"

#include "engine_world.h"
#include "stacks/stack_file_services.h"

namespace {

// Gives the tests a fixed working folder and engine path, so that the expected module paths can be
// written out in full.
class CodeModules : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        services.current = "C:/work";
        QKSystemSetServices(&services);
        StackFileServices::Make("C:/Program Files/App/engine.exe", engine);
        QKenginepath = engine;
    }
    void TearDown() override {
        // QKenginepath was given the pointer without a retain, so it is cleared before the
        // release; in the other order it would dangle for a moment.
        QKenginepath = nullptr;
        QKValueRelease(engine);
        QKSystemSetServices(nullptr);
        EngineWorld::TearDown();
    }
    void *load(const char *name) {
        // Emptied first, so that a test reads the names asked for by this one call and not those
        // of earlier loads.
        services.modules_asked.clear();
        return QKModuleLoad(name);
    }
    StackFileServices services;
    QKStringRef engine = nullptr;
};

TEST_F(CodeModules, ABareNameGoesToThePlatformThenBesideTheEngine) {
    EXPECT_EQ(nullptr, load("ext.dll"));
    EXPECT_EQ((std::vector<std::string>{"ext.dll", "C:\\Program Files\\App\\ext.dll"}), services.modules_asked);

    services.modules_present = {"C:\\Program Files\\App\\ext.dll"};
    EXPECT_NE(nullptr, load("ext.dll"));
    services.modules_present = {"ext.dll"};
    EXPECT_NE(nullptr, load("ext.dll"));
    EXPECT_EQ(1u, services.modules_asked.size()) << "found by the platform: no retry";
}

TEST_F(CodeModules, PathsAndTheLibraryMapping) {
    EXPECT_EQ(nullptr, load("/opt/x.dll"));
    EXPECT_EQ((std::vector<std::string>{"\\opt\\x.dll", "\\opt\\x.dll"}), services.modules_asked)
        << "a name from the root is tried once more as it is";
    // A relative name with a folder is not handed over as it is: it is resolved against the
    // current folder C:/work, then against the engine's folder.
    EXPECT_EQ(nullptr, load("lib/y.dll"));
    EXPECT_EQ((std::vector<std::string>{"C:\\work\\lib\\y.dll", "C:\\Program Files\\App\\lib\\y.dll"}),
              services.modules_asked);

    QKStringRef mapping = nullptr;
    StackFileServices::Make("Crypto:C:/libs/crypto.dll", mapping);
    ASSERT_TRUE(QKdispatcher->addLibraryMapping(mapping));
    QKValueRelease(mapping);
    EXPECT_EQ(nullptr, load("CRYPTO"));
    EXPECT_EQ("C:\\libs\\crypto.dll", services.modules_asked.front()) << "the mapping, caselessly";

    // An engine path without a folder is the folder itself.
    QKStringRef bare = nullptr;
    StackFileServices::Make("engine", bare);
    QKenginepath = bare;
    EXPECT_EQ(nullptr, load("z.dll"));
    EXPECT_EQ((std::vector<std::string>{"z.dll", "C:\\work\\engine\\z.dll"}), services.modules_asked);
    // The global goes back to the fixture's string before bare is released, since it holds no
    // reference that would keep bare alive.
    QKenginepath = engine;
    QKValueRelease(bare);

    // Null is a permitted argument to all three calls: load and resolve answer null, and unload
    // just has to return.
    EXPECT_EQ(nullptr, QKModuleLoad(nullptr));
    EXPECT_EQ(nullptr, QKModuleResolveSymbol(nullptr, "f"));
    QKModuleUnload(nullptr);
}

} // namespace
