// The predefined names: made in table order, uniqued with the engine's other names, and all
// released by finalise.
#include "runtime/predefined_names.h"

#include "util/name_services.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks the table that ties each predefined text to a global, and the initialise and finalise
// calls that fill and clear those globals. The first test reads only the table; the others
// initialise first and finalise last, because the globals and the name table outlive a test.
TEST(PredefinedNames, TableHoldsEachTextOnceButWin32Twice) {
    int win32 = 0;
    for (uint32_t i = 0; i < kQKPredefinedNameCount; i++) {
        if (std::strcmp(kQKPredefinedNames[i].text, "Win32") == 0)
            win32++;
        // Starting at i + 1 compares each pair once. Globals must differ in every pair, while a
        // repeated text is accepted only for "Win32".
        for (uint32_t j = i + 1; j < kQKPredefinedNameCount; j++) {
            EXPECT_NE(kQKPredefinedNames[i].global, kQKPredefinedNames[j].global);
            if (std::strcmp(kQKPredefinedNames[i].text, "Win32") != 0) {
                EXPECT_STRNE(kQKPredefinedNames[i].text, kQKPredefinedNames[j].text);
            }
        }
    }
    EXPECT_EQ(win32, 2);
    EXPECT_STREQ(kQKPredefinedNames[0].text, "msg");
    EXPECT_STREQ(kQKPredefinedNames[kQKPredefinedNameCount - 1].text, "updateVariable");
}

TEST(PredefinedNames, AfterFinaliseNoNameIsHeld) {
    // Baseline before initialising; finalise must return to exactly this count.
    int32_t groups = QKNameTableGetGroupCount();
    QKNamesInitialize();
    for (const QKPredefinedName &n : kQKPredefinedNames) {
        ASSERT_NE(*n.global, nullptr) << n.text;
        EXPECT_TRUE(QKNameIsEqualToCString(*n.global, n.text, kQKStringOptionExact)) << n.text;
    }
    EXPECT_EQ(QKN_Win32, QKN_Win32_system); // one uniqued name, two globals
    EXPECT_GT(QKNameTableGetGroupCount(), groups);

    QKNamesFinalize();
    for (const QKPredefinedName &n : kQKPredefinedNames) {
        EXPECT_EQ(*n.global, nullptr) << n.text;
        // The name itself must be gone from the name table, not just its global cleared.
        EXPECT_EQ(QKNameLookupWithCString(n.text), nullptr) << n.text;
    }
    EXPECT_EQ(QKNameTableGetGroupCount(), groups);
}

TEST(PredefinedNames, AMessageNameInOtherCaseMatchesCaselessly) {
    QKNamesInitialize();
    QKNameRef typed = nullptr;
    ASSERT_TRUE(QKNameCreateWithCString("MOUSEup", typed));
    // Spelling in another case makes a separate name, so handlers must compare with
    // QKNameIsEqualTo, not by pointer.
    EXPECT_NE(typed, QKN_mouseUp);
    EXPECT_TRUE(QKNameIsEqualTo(typed, QKN_mouseUp));
    EXPECT_FALSE(QKNameIsEqualTo(typed, QKN_mouseDown));
    QKValueRelease(typed);
    QKNamesFinalize();
}

} // namespace
