// Brings the value library up around the whole test program of this folder.
#include "test_support.h"

#include "foundation/foundation.h"

namespace {
class QKFoundationEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(QKFoundationInitialize()); }
    void TearDown() override { QKFoundationFinalize(); }
};

const QKTestEnvironmentFactory s_factory([]() -> testing::Environment * { return new QKFoundationEnvironment; });
} // namespace
