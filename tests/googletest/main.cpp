// Test entry: GoogleTest's main plus the value library's lifetime around every program,
// when that library is part of the program.
#include <gtest/gtest.h>

#include "test_support.h"

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    for (QKTestEnvironmentFactory *f = QKTestEnvironmentFactory::first(); f != nullptr; f = f->next)
        testing::AddGlobalTestEnvironment(f->make());
    return RUN_ALL_TESTS();
}
