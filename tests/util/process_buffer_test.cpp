#include "util/process_buffer.h"

#include "util_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int g_made = 0;

char *MakeText() {
    g_made++;
    char *text = new char[16];
    std::strcpy(text, "shared");
    return text;
}
void FreeText(char *text) {
    delete[] text;
}

// The holder as its users write it; the buffer lives until exit (the death test below sees
// it freed there).
char *SharedText() {
    static QKProcessBuffer<char> s_holder(MakeText, FreeText);
    return s_holder.get();
}

TEST(ProcessBuffer, IsMadeOnceAtFirstUseAndKeptUntilExit) {
    int before = g_made;
    char *first = SharedText();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "shared");
    int made = g_made;
    EXPECT_LE(made - before, 1);
    EXPECT_EQ(SharedText(), first);
    EXPECT_EQ(g_made, made) << "made once";
}

char *MakeNothing() {
    return nullptr;
}

TEST(ProcessBuffer, ANeverUsedHolderMakesNothingAndAFailedMakingIsTriedAgain) {
    int before = g_made;
    {
        QKProcessBuffer<char> holder(MakeText, FreeText);
        EXPECT_EQ(holder.peek(), nullptr);
    }
    EXPECT_EQ(g_made, before);
    QKProcessBuffer<char> failing(MakeNothing, FreeText);
    EXPECT_EQ(failing.get(), nullptr);
    failing.replace(MakeText());
    ASSERT_NE(failing.get(), nullptr);
    failing.replace(MakeText()); // the first one is freed here, the second at scope end
    EXPECT_STREQ(failing.get(), "shared");
}

// Holders end at exit in the reverse order of their creation (the second made is freed
// first), after everything the program itself ran. The child runs under LeakSanitizer on
// host, as do the holders that end in the test above.
void FreeFirst(char *text) {
    std::fputs("freed first;", stderr);
    delete[] text;
}
void FreeSecond(char *text) {
    std::fputs("freed second;", stderr);
    delete[] text;
}
char *First() {
    static QKProcessBuffer<char> s_holder(MakeText, FreeFirst);
    return s_holder.get();
}
char *Second() {
    static QKProcessBuffer<char> s_holder(MakeText, FreeSecond);
    return s_holder.get();
}

TEST(ProcessBufferDeathTest, HoldersAreFreedAtExitInReverseOrderOfCreation) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            First();
            Second();
            std::fputs("main done;", stderr);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "main done;freed second;freed first;");
}

} // namespace
