// The image tests' process: the value library.
#include "test_support.h"

namespace {

class FoundationEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(QKFoundationInitialize()); }
    void TearDown() override { QKFoundationFinalize(); }
};

QKTestEnvironmentFactory s_foundation([]() -> testing::Environment * { return new FoundationEnvironment; });

} // namespace
