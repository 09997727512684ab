// The platform fonts' portable side: the font functions' lists and the dispatcher's font
// list, with no provider and over a fake one that keeps its list as a vector of records.
#include "stacks/platform_fonts.h"

#include "runtime/predefined_names.h"
#include "stacks/dispatcher.h"
#include "stacks/stream_test_support.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// The vector holds unique_ptr, so its growth moves pointers while each record stays at its
// address. Callers keep the address of info between lookups and compare it.
struct FakeFont {
    QKNameRef name;
    uint16_t size;
    uint16_t style;
    bool printer;
    QKPlatformFontInfo info;
};
using FakeList = std::vector<std::unique_ptr<FakeFont>>;

// What the fake saw: the lists it was handed and what it deleted.
struct FakeLog {
    // Each entry is the list pointer as it came in, taken before a new list is made, so a null
    // entry marks a lookup that began a list.
    std::vector<void *> lookups;
    std::vector<void *> deleted;
    std::vector<std::string> asked;
};
FakeLog s_log;

// Creates the list through the reference on the first call, then searches it on name, size, style
// and printer together. A miss appends a record with made-up metrics: size 12 gives ascent 10. The
// name is stored as passed, with no retain, so the test's own reference has to last as long as
// lookups are made.
QKPlatformFontInfo *FakeLookup(void *&list, QKNameRef name, uint16_t size, uint16_t style, bool printer) {
    s_log.lookups.push_back(list);
    if (list == nullptr)
        list = new FakeList;
    FakeList &fonts = *static_cast<FakeList *>(list);
    for (auto &font : fonts)
        if (QKNameIsEqualTo(font->name, name) && font->size == size && font->style == style &&
            font->printer == printer)
            return &font->info;
    auto font = std::make_unique<FakeFont>(FakeFont{name, size, style, printer, {}});
    font->info.size = size;
    font->info.ascent = size - 2;
    font->info.printer = printer ? 1 : 0;
    fonts.push_back(std::move(font));
    // The move above has emptied the local pointer, so the address is taken from the vector's last
    // element.
    return &fonts.back()->info;
}

// The cast back to FakeList is needed for the delete to run the destructors that free the records.
// The pointer is logged first, while it still identifies the list.
void FakeDeleteAll(void *&list) {
    s_log.deleted.push_back(list);
    delete static_cast<FakeList *>(list);
    list = nullptr;
}

bool FakeListNames(QKStringRef which, QKStringRef &r_list) {
    s_log.asked.push_back("names " + Native(which));
    return QKStringCreateWithCString("Alpha\nBeta", r_list);
}

// Fails without touching r_list, which lets a test tell a provider's failure from an empty answer.
bool FakeListSizes(QKStringRef face, QKStringRef &r_list) {
    s_log.asked.push_back("sizes " + Native(face));
    return false;
}

bool FakeListStyles(QKStringRef &r_list) {
    s_log.asked.push_back("styles");
    return QKStringCreateWithCString("plain", r_list);
}

// The two null entries mean that no test here may take a path that calls describe or
// purge_flagged.
const QKPlatformFontProvider kFakeProvider = {
    .lookup = FakeLookup,
    .describe = nullptr,
    .delete_all = FakeDeleteAll,
    .purge_flagged = nullptr,
    .list_names = FakeListNames,
    .list_sizes = FakeListSizes,
    .list_styles = FakeListStyles,
};

class PlatformFonts : public testing::Test {
protected:
    // The log is global, so it is cleared before each test; otherwise counts such as
    // deleted.size() would include the previous test's calls.
    void SetUp() override {
        QKNamesInitialize();
        s_log = FakeLog();
        dispatcher = new QKDispatcher;
    }
    // The dispatcher goes first, because its destructor may still hand a font list to the
    // provider. The provider is global and is reset, since the first test asserts that none is
    // installed.
    void TearDown() override {
        delete dispatcher;
        QKPlatformFontsSetProvider(nullptr);
        QKNamesFinalize();
    }
    QKDispatcher *dispatcher = nullptr;
};

TEST_F(PlatformFonts, WithoutAProviderNoFontIsRealisedAndEveryListIsEmpty) {
    ASSERT_EQ(QKPlatformFontsGetProvider(), nullptr);
    Held<QKName> face(MakeName("Tahoma"));
    EXPECT_EQ(dispatcher->loadFont(face.get(), 12, 0x55, false), nullptr);
    dispatcher->flushFonts();

    Held<QKString> which(NativeString("printer"));
    // Having no provider is a success with an empty string, not a failure, and the caller owns
    // each returned string.
    QKStringRef names = nullptr, sizes = nullptr, styles = nullptr;
    ASSERT_TRUE(QKFontListNames(which.get(), names));
    ASSERT_TRUE(QKFontListSizes(which.get(), sizes));
    ASSERT_TRUE(QKFontListStyles(styles));
    for (QKStringRef list : {names, sizes, styles}) {
        EXPECT_TRUE(QKStringIsEmpty(list));
        QKValueRelease(list);
    }
}

TEST_F(PlatformFonts, TheListsAreTheProvidersAnswers) {
    QKPlatformFontsSetProvider(&kFakeProvider);
    Held<QKString> which(NativeString("printer")), face(NativeString("Geneva"));
    QKStringRef names = nullptr, sizes = nullptr, styles = nullptr;
    ASSERT_TRUE(QKFontListNames(which.get(), names));
    EXPECT_EQ("Alpha\nBeta", Native(names));
    // The failed call leaves sizes null, so only names and styles are released at the end.
    EXPECT_FALSE(QKFontListSizes(face.get(), sizes)) << "a failure stays one";
    ASSERT_TRUE(QKFontListStyles(styles));
    EXPECT_EQ("plain", Native(styles));
    EXPECT_EQ((std::vector<std::string>{"names printer", "sizes Geneva", "styles"}), s_log.asked);
    QKValueRelease(names);
    QKValueRelease(styles);
}

TEST_F(PlatformFonts, TheDispatcherKeepsOneListUntilItIsFlushed) {
    QKPlatformFontsSetProvider(&kFakeProvider);
    Held<QKName> tahoma(MakeName("Tahoma")), other_case(MakeName("TAHOMA"));
    QKPlatformFontInfo *first = dispatcher->loadFont(tahoma.get(), 12, 0x55, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->ascent, 10);
    EXPECT_EQ(dispatcher->loadFont(other_case.get(), 12, 0x55, false), first) << "the list made at first use is kept";
    // Only the printer flag differs, which is enough for a second record in the same list.
    QKPlatformFontInfo *printer = dispatcher->loadFont(tahoma.get(), 12, 0x55, true);
    EXPECT_NE(printer, first);
    EXPECT_EQ(printer->printer, 1);
    ASSERT_EQ(s_log.lookups.size(), 3u);
    EXPECT_EQ(s_log.lookups[0], nullptr);
    void *list = s_log.lookups[1];
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(s_log.lookups[2], list);

    dispatcher->flushFonts();
    EXPECT_EQ(s_log.deleted, std::vector<void *>{list});
    dispatcher->flushFonts();
    EXPECT_EQ(s_log.deleted.size(), 1u) << "an empty list is not handed over";
    ASSERT_NE(dispatcher->loadFont(tahoma.get(), 12, 0x55, false), nullptr);
    EXPECT_EQ(s_log.lookups.back(), nullptr) << "after a flush the list starts again";
}

// A provider installed since (or none) never sees nodes it did not make.
TEST_F(PlatformFonts, TheProviderThatBeganTheListKeepsIt) {
    QKPlatformFontsSetProvider(&kFakeProvider);
    Held<QKName> face(MakeName("Geneva"));
    QKPlatformFontInfo *record = dispatcher->loadFont(face.get(), 9, 0x55, false);
    ASSERT_NE(record, nullptr);
    QKPlatformFontsSetProvider(nullptr);
    // The record still comes back although no provider is installed, so the lookup went to the one
    // that began the list.
    EXPECT_EQ(dispatcher->loadFont(face.get(), 9, 0x55, false), record);
    dispatcher->flushFonts();
    EXPECT_EQ(s_log.deleted.size(), 1u);
    EXPECT_EQ(dispatcher->loadFont(face.get(), 9, 0x55, false), nullptr) << "a new list takes the current provider";
}

TEST_F(PlatformFonts, DeletingTheDispatcherDeletesItsFonts) {
    QKPlatformFontsSetProvider(&kFakeProvider);
    Held<QKName> face(MakeName("Geneva"));
    ASSERT_NE(dispatcher->loadFont(face.get(), 9, 0x55, false), nullptr);
    delete dispatcher;
    // TearDown deletes this pointer again; null makes that a no-op.
    dispatcher = nullptr;
    ASSERT_EQ(s_log.deleted.size(), 1u);
    EXPECT_NE(s_log.deleted[0], nullptr);
}

} // namespace
