// Transfer data over a system double: locks and store levels, the normalisation of stored
// values, and which entry and which conversion a fetch takes. The conversions through styles
// are a double too, each tagging its result with its name, so that a fetch shows the path it
// took; the real conversions are the text layer's (tests/text/formats).
#include "runtime/transfer_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Renders a value so that tests can compare it as text. Data comes out byte for byte and a string
// gets the prefix "str:", so a fetch that gives data where a string is wanted fails the comparison
// even when the characters agree.
std::string Bytes(QKValueRef value) {
    if (value == nullptr)
        return "<none>";
    if (QKValueGetTypeCode(value) == kQKValueTypeCodeData) {
        QKDataRef data = static_cast<QKDataRef>(value);
        // The byte count is passed on because the UTF-16 test data holds zero bytes, at which a
        // plain C string would end.
        return std::string(reinterpret_cast<const char *>(QKDataGetBytePtr(data)), QKDataGetByteCount(data));
    }
    if (QKValueGetTypeCode(value) == kQKValueTypeCodeString) {
        char *chars = nullptr;
        uint32_t count = 0;
        if (!QKStringConvertToUTF8(static_cast<QKStringRef>(value), chars, count))
            return "<bad>";
        std::string text = "str:" + std::string(chars, count);
        // The conversion hands over an array that the caller must delete, so it is copied into the
        // result first.
        QKMemoryDeleteArray(chars);
        return text;
    }
    return "<kind " + std::to_string(QKValueGetTypeCode(value)) + ">";
}

// The caller owns the returned reference and must release it. The check is an EXPECT because a
// gtest ASSERT can't be used in a function that returns a value.
QKDataRef Data(const std::string &bytes) {
    QKDataRef data = nullptr;
    EXPECT_TRUE(QKDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data));
    return data;
}

QKStringRef Str(const char *text) {
    QKStringRef string = nullptr;
    EXPECT_TRUE(QKStringCreateWithCString(text, string));
    return string;
}

// Puts a zero byte after each character, which is UTF-16 with the low byte first: "ab" becomes the
// four bytes 'a', 0, 'b', 0. This holds for ASCII input only.
std::string Utf16(const std::string &ascii) {
    std::string bytes;
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// Styles are "S<" + the tag of where they came from + ">"; each export wraps them again.
bool Tag(const std::string &tag, const std::string &inner, QKDataRef &r) {
    // The caller owns r. Tags nest, so the path of a fetch reads from the inside out:
    // "R<S<rtf:x>>" was imported from rtf and then exported as rtf.
    r = Data(tag + "<" + inner + ">");
    return r != nullptr;
}
// Takes the "str:" prefix off again, so that an import's tag holds just the content. Searching
// backwards from position 0 can match only at the start, which makes it a prefix test.
std::string Text(QKValueRef v) {
    std::string b = Bytes(v);
    return b.rfind("str:", 0) == 0 ? b.substr(4) : b;
}
// Read by the export conversions of the double, while the imports ignore it. It sits at namespace
// scope because those lambdas capture nothing.
bool g_fail_exports = false;

// S marks an import to styles, and T, U, R and H mark the exports to text, unicode, rtf and html.
// The designated initialisers have to stay in the order in which the struct declares its members.
const QKTransferConversions kDouble = {
    .text_to_styles = [](QKStringRef t, QKDataRef &r) { return Tag("S", "text:" + Text(t), r); },
    .unicode_to_styles = [](QKDataRef u, QKDataRef &r) { return Tag("S", "unicode:" + Bytes(u), r); },
    .rtf_to_styles = [](QKStringRef t, QKDataRef &r) { return Tag("S", "rtf:" + Text(t), r); },
    .html_to_styles = [](QKValueRef h, QKDataRef &r) { return Tag("S", "html:" + Text(h), r); },
    .styled_text_to_styles = [](QKValueRef, QKDataRef &r) { return Tag("S", "array", r); },
    .styles_to_text =
        [](QKDataRef s, QKStringRef &r) {
            // With the flag set, the test stops before the string is created and r is left as it
            // was.
            return !g_fail_exports && QKStringCreateWithCString(("T<" + Bytes(s) + ">").c_str(), r);
        },
    .styles_to_unicode =
        [](QKDataRef s, QKDataRef &r) { return !g_fail_exports && Tag("U", Bytes(s), r); },
    .styles_to_styled_text = [](QKDataRef, QKArrayRef &r) {
        r = static_cast<QKArrayRef>(QKValueRetain(kQKEmptyArray));
        return !g_fail_exports;
    },
    .styles_to_rtf = [](QKDataRef s, QKDataRef &r) { return !g_fail_exports && Tag("R", Bytes(s), r); },
    .styles_to_html = [](QKDataRef s, QKDataRef &r) { return !g_fail_exports && Tag("H", Bytes(s), r); },
    .styles_to_paragraphs = [](QKField *, QKDataRef) -> QKParagraph * { return nullptr; },
    .unicode_to_paragraphs = [](QKField *, QKDataRef) -> QKParagraph * { return nullptr; },
};

// The system side: pull hands out the system's pasteboard (or none), push keeps what it got.
class SystemDouble : public QKTransferData {
public:
    // Gives back the double's own references: the one in system, which a test hands over by
    // assigning it, and one for each pasteboard kept by push.
    ~SystemDouble() override {
        if (system != nullptr)
            system->release();
        for (QKPasteboard *p : pushed)
            p->release();
    }
    // Counts the call even when there is nothing to hand out, so that failed locks show in pulls
    // too. The caller gets a reference of its own, separate from the one in system.
    QKPasteboard *pull() override {
        pulls++;
        if (system != nullptr)
            system->retain();
        return system;
    }
    // Keeps a reference so that a test can look at the pasteboard after the store level has
    // closed. It is recorded even when the answer is false.
    bool push(QKPasteboard *pasteboard) override {
        pasteboard->retain();
        pushed.push_back(pasteboard);
        return push_succeeds;
    }
    QKPasteboard *system = nullptr;
    std::vector<QKPasteboard *> pushed;
    bool push_succeeds = true;
    uint32_t pulls = 0;
};

// Copies the types out, because getTypes only lends a pointer. Count starts at 0, so a pasteboard
// without entries gives an empty vector.
std::vector<uint32_t> TypesOf(QKPasteboard *pasteboard) {
    const uint32_t *types = nullptr;
    uint32_t count = 0;
    pasteboard->getTypes(types, count);
    return std::vector<uint32_t>(types, types + count);
}

class TransferData : public testing::Test {
protected:
    void SetUp() override {
        // The conversion table is global to the process, so the one in place is kept here and put
        // back by TearDown for the tests that follow.
        saved = QKTransferGetConversions();
        QKTransferSetConversions(&kDouble);
        // A test may end with the flag still set, as the fetch test does, so it is cleared before
        // each one.
        g_fail_exports = false;
    }
    void TearDown() override { QKTransferSetConversions(saved); }
    // A system pasteboard of the given raw entries (bypassing normalisation, as another
    // program's data would).
    QKPasteboard *System(std::initializer_list<std::pair<uint32_t, std::string>> entries) {
        // The caller owns the returned pasteboard. Assigning it to a SystemDouble's system passes
        // that ownership on.
        QKPasteboard *p = QKPasteboardCreate();
        for (auto &[type, bytes] : entries) {
            QKDataRef data = Data(bytes);
            // A text entry goes in under the unicode type, since add takes only a string for text
            // and the entries here are raw data.
            EXPECT_TRUE(p->add(type == kQKTransferTypeText ? kQKTransferTypeUnicode : type, data));
            QKValueRelease(data);
        }
        return p;
    }
    const QKTransferConversions *saved = nullptr;
};

TEST_F(TransferData, TypeNamesAreCaselessAndConvertibilityIsTheTextGroup) {
    // The order is the numbering: names[i] is type i + 1, so text is 1, rtf is 5 and objects is
    // 10. The bare numbers in the fetch cases below follow it.
    const char *names[] = {"text", "UNICODE", "styles", "styledtext", "RTF", "html",
                           "image", "files", "private", "objects"};
    for (uint32_t i = 0; i < 10; i++) {
        QKNameRef name = nullptr;
        ASSERT_TRUE(QKNameCreateWithNativeChars(names[i], uint32_t(strlen(names[i])), name));
        EXPECT_EQ(QKTransferTypeFromName(name), i + 1) << names[i];
        QKValueRelease(name);
        EXPECT_TRUE(QKNameIsEqualTo(QKTransferTypeToName(i + 1), QKNameMakeConstant(names[i])));
    }
    EXPECT_EQ(QKTransferTypeFromName(QKNameMakeConstant("picture")), 0u);
    EXPECT_TRUE(QKNameIsEmpty(QKTransferTypeToName(11)));
    EXPECT_TRUE(QKNameIsEmpty(QKTransferTypeToName(0)));
    for (uint32_t a = 1; a <= 10; a++)
        for (uint32_t w = 1; w <= 10; w++) {
            // The text group is types 1 to 6 and 8, files. So files convert to rtf (8 to 5), while
            // an image (7) converts only to itself, through the equality in the next line.
            bool text_a = a <= 6 || a == 8, text_w = w <= 6 || w == 8;
            EXPECT_EQ(QKTransferTypesAreConvertible(a, w), a == w || (text_a && text_w)) << a << " " << w;
        }
}

// What each given type is stored as; rtf, html and styledText all become the one styles
// entry, text the one unicode entry.
TEST_F(TransferData, StoredValuesAreNormalisedAndReplaceTheirStoredType) {
    QKPasteboard *p = QKPasteboardCreate();
    QKStringRef text = Str("ab");
    QKDataRef rtf = Data("{\\rtf1}"), html = Data("<p>"), png = Data("\x89PNG");
    // Data given as unicode is taken as it stands, whatever it holds. These bytes only need to
    // differ from the text that replaces them next.
    ASSERT_TRUE(p->add(kQKTransferTypeUnicode, rtf));
    ASSERT_TRUE(p->add(kQKTransferTypeText, text));
    ASSERT_TRUE(p->add(kQKTransferTypeRTF, rtf));
    ASSERT_TRUE(p->add(kQKTransferTypeImage, png));
    ASSERT_TRUE(p->add(kQKTransferTypeHTML, html));
    ASSERT_TRUE(p->add(kQKTransferTypeFiles, text));
    EXPECT_FALSE(p->add(kQKTransferTypeText, png)) << "text must be a string";
    EXPECT_FALSE(p->add(0, png));
    EXPECT_FALSE(p->add(11, png));
    // Six successful adds leave four entries, and a replaced entry keeps its place: the text goes
    // into the first slot and the html into the slot the rtf had opened. The three refused adds
    // leave no trace.
    EXPECT_EQ(TypesOf(p), (std::vector<uint32_t>{kQKTransferTypeUnicode, kQKTransferTypeStyles,
                                                 kQKTransferTypeImage, kQKTransferTypeFiles}));
    QKValueRef value = nullptr;
    ASSERT_TRUE(p->fetch(kQKTransferTypeUnicode, value));
    EXPECT_EQ(Bytes(value), Utf16("ab")) << "text after unicode replaced it";
    QKValueRelease(value);
    ASSERT_TRUE(p->fetch(kQKTransferTypeStyles, value));
    EXPECT_EQ(Bytes(value), "S<html:<p>>") << "the html replaced the rtf";
    QKValueRelease(value);
    ASSERT_TRUE(p->fetch(kQKTransferTypeFiles, value));
    EXPECT_EQ(Bytes(value), Utf16("ab"));
    QKValueRelease(value);
    // A pasteboard answers only for the types it stores and converts nothing. Rtf was stored as
    // styles, so asking for it here fails; converting is the work of the transfer data's own
    // fetch.
    EXPECT_FALSE(p->fetch(kQKTransferTypeRTF, value));
    p->release();
    QKValueRelease(text);
    QKValueRelease(rtf);
    QKValueRelease(html);
    QKValueRelease(png);
}

// Stored type, wanted type, the bytes a fetch gives. The first convertible entry wins.
TEST_F(TransferData, FetchesConvertThroughTheFirstConvertibleEntry) {
    struct Case {
        std::vector<std::pair<uint32_t, std::string>> entries;
        uint32_t wanted;
        std::string expected; // "<fails>": the fetch fails
    };
    const std::string u = Utf16("hi");
    // For example, unicode as rtf goes through unicode_to_styles and then styles_to_rtf, giving
    // "R<S<unicode:...>>". Unicode as text needs no styles and shows no tag. Files as rtf start
    // from the text import, hence "text:hi" inside the tag rather than "unicode:".
    const Case cases[] = {
        {{{2, u}}, 2, u},
        {{{2, u}}, 1, "str:hi"},
        {{{2, u}}, 8, "str:hi"},
        {{{2, u}}, 5, "R<S<unicode:" + u + ">>"},
        {{{2, u}}, 3, "S<unicode:" + u + ">"},
        {{{3, "S<x>"}}, 3, "S<x>"},
        {{{3, "S<x>"}}, 5, "R<S<x>>"},
        {{{3, "S<x>"}}, 6, "H<S<x>>"},
        {{{3, "S<x>"}}, 1, "str:T<S<x>>"},
        {{{3, "S<x>"}}, 2, "U<S<x>>"},
        {{{3, "S<x>"}}, 7, "<fails>"},
        {{{7, "PNG"}, {3, "S<x>"}}, 7, "PNG"},
        {{{7, "PNG"}}, 1, "<fails>"},
        {{{10, "OBJ"}}, 10, "OBJ"},
        {{{9, "P"}}, 9, "P"},
        {{{9, "P"}}, 1, "<fails>"},
        {{{8, u}}, 8, "str:hi"},
        {{{8, u}}, 5, "R<S<text:hi>>"},
        {{{5, "{r}"}}, 2, "U<S<rtf:{r}>>"},
        {{{6, "<b>"}}, 5, "R<S<html:<b>>>"},
    };
    for (const Case &c : cases) {
        SystemDouble data;
        data.system = QKPasteboardCreate();
        for (auto &[type, bytes] : c.entries) {
            // Raw entries, as another program's pasteboard would hold them.
            QKDataRef value = Data(bytes);
            QKPasteboard *p = data.system;
            // add() normalises; types 2, 3, 7, 9, 10 are kept as given.
            if (type == 2 || type == 3 || type == 7 || type == 9 || type == 10) {
                ASSERT_TRUE(p->add(type, value));
            } else {
                // 5, 6 and 8 held raw by a foreign pasteboard: a double that keeps them.
                struct Raw : QKPasteboard {
                    // The single entry. getTypes lends out the address of t, so the pointer is
                    // good only while this object lives.
                    uint32_t t;
                    QKValueRef v;
                    bool getTypes(const uint32_t *&r, uint32_t &n) override {
                        r = &t;
                        n = 1;
                        return true;
                    }
                    bool fetch(uint32_t type, QKValueRef &r) override {
                        if (type != t)
                            return false;
                        r = QKValueRetain(v);
                        return true;
                    }
                    ~Raw() override { QKValueRelease(v); }
                };
                Raw *raw = new Raw;
                raw->t = type;
                raw->v = QKValueRetain(value);
                // The raw pasteboard takes the place of the whole one built so far, so a case of
                // type 5, 6 or 8 can hold only that one entry.
                data.system->release();
                data.system = raw;
            }
            QKValueRelease(value);
        }
        QKValueRef value = nullptr;
        bool fetched = data.fetch(c.wanted, value);
        std::string what = std::to_string(c.entries[0].first) + " as " + std::to_string(c.wanted);
        EXPECT_EQ(fetched, c.expected != "<fails>") << what;
        if (fetched) {
            EXPECT_EQ(Bytes(value), c.expected) << what;
        }
        QKValueRelease(value);
        // Checked for the failing cases as well, so an early way out of fetch must also give back
        // its lock.
        EXPECT_EQ(data.getLockCount(), 0u) << what << ": every fetch unlocks";
    }
    // Unicode first, styles second: a "styles" fetch takes the unicode entry through import.
    SystemDouble data;
    data.system = System({{2, u}, {3, "S<x>"}});
    QKValueRef value = nullptr;
    ASSERT_TRUE(data.fetch(kQKTransferTypeStyles, value));
    EXPECT_EQ(Bytes(value), "S<unicode:" + u + ">");
    QKValueRelease(value);
    // A conversion that fails fails the fetch, leaving nothing locked.
    g_fail_exports = true;
    // The import to styles still works here, as the flag stops only exports, so the failure comes
    // in the second step of the chain.
    EXPECT_FALSE(data.fetch(kQKTransferTypeRTF, value));
    EXPECT_EQ(data.getLockCount(), 0u);
}

TEST_F(TransferData, NestedLocksShareOneSnapshotAndAFailedLockCountsNothing) {
    SystemDouble data;
    EXPECT_FALSE(data.lock()) << "no system contents";
    EXPECT_EQ(data.getLockCount(), 0u);
    // Asking what is there takes a lock of its own, which pulls once more and fails as the lock
    // above did.
    EXPECT_FALSE(data.contains(kQKTransferTypeText, true));
    const uint32_t *types = nullptr;
    uint32_t count = 0;
    EXPECT_FALSE(data.getTypes(types, count)) << "only while locked";
    data.system = System({{3, "S<x>"}});
    ASSERT_TRUE(data.lock());
    ASSERT_TRUE(data.lock());
    EXPECT_EQ(data.pulls, 3u) << "each outermost lock pulls once: the failed lock, contains, the outer lock";
    // This drops the double's reference only. The snapshot lives on through the reference that
    // pull handed out, and the pointer is cleared so that the destructor doesn't release it again.
    data.system->release();
    data.system = nullptr; // the system changes under the lock: the snapshot stays
    // With true, an entry that can be converted counts, so styles answer for text. With false,
    // only the exact type does.
    EXPECT_TRUE(data.contains(kQKTransferTypeText, true));
    EXPECT_FALSE(data.contains(kQKTransferTypeText, false));
    EXPECT_TRUE(data.hasText());
    EXPECT_FALSE(data.hasImage());
    data.unlock();
    EXPECT_TRUE(data.getTypes(types, count));
    EXPECT_EQ(count, 1u);
    data.unlock();
    // The system is empty by now, so a lock could succeed only from a snapshot that had been kept
    // too long.
    EXPECT_FALSE(data.lock()) << "the snapshot went with the last unlock";
}

TEST_F(TransferData, StoreLevelsPushOnceAtTheOutermostEnd) {
    SystemDouble data;
    QKStringRef text = Str("x");
    EXPECT_FALSE(data.endStore()) << "no level";
    ASSERT_TRUE(data.beginStore());
    ASSERT_TRUE(data.beginStore());
    ASSERT_TRUE(data.store(kQKTransferTypeText, text));
    QKDataRef rtf = Data("{r}");
    ASSERT_TRUE(data.store(kQKTransferTypeRTF, rtf));
    // A reader inside the level sees the pasteboard being built, not the system's.
    EXPECT_TRUE(data.contains(kQKTransferTypeStyles, false));
    EXPECT_EQ(data.pulls, 0u);
    EXPECT_TRUE(data.endStore());
    // The inner end only lowers the level. The one push comes with the outer end, and the level
    // closes even though that push answers false.
    EXPECT_TRUE(data.pushed.empty());
    data.push_succeeds = false;
    EXPECT_FALSE(data.endStore()) << "the push's answer";
    ASSERT_EQ(data.pushed.size(), 1u);
    EXPECT_EQ(TypesOf(data.pushed[0]), (std::vector<uint32_t>{kQKTransferTypeUnicode, kQKTransferTypeStyles}));
    // A lone store is its own level; one that cannot be normalised stores nothing but still
    // closes (and pushes) its level.
    data.push_succeeds = true;
    EXPECT_TRUE(data.store(kQKTransferTypeImage, rtf));
    EXPECT_FALSE(data.store(kQKTransferTypeText, rtf));
    // One push came from the nested levels and one from each lone store. The failed store pushed a
    // pasteboard without entries.
    ASSERT_EQ(data.pushed.size(), 3u);
    EXPECT_EQ(TypesOf(data.pushed[1]), (std::vector<uint32_t>{kQKTransferTypeImage}));
    EXPECT_TRUE(TypesOf(data.pushed[2]).empty());
    EXPECT_EQ(data.getStoreLevel(), 0u);
    QKValueRelease(text);
    QKValueRelease(rtf);
}

// The drag data reads the drop pasteboard only while a drag is over a window.
TEST_F(TransferData, DragDataReadsTheDropWhileADragIsOverAWindow) {
    // Static, so that the hook's lambda can read it without a capture.
    static bool over = false;
    QKTransferSetDragOverHook([] { return over; });
    QKDragData drag;
    QKDataRef png = Data("PNG");
    EXPECT_TRUE(drag.store(kQKTransferTypeImage, png)) << "a push never fails";
    QKPasteboard *drop = System({{9, "P"}});
    drag.setDropPasteboard(drop);
    // The drag data holds a reference of its own, so the drop contents stay readable after this
    // release.
    drop->release();
    EXPECT_TRUE(drag.hasImage());
    EXPECT_FALSE(drag.hasPrivate());
    over = true;
    EXPECT_FALSE(drag.hasImage());
    EXPECT_TRUE(drag.hasPrivate());
    drag.clearDropPasteboard();
    // Over a window with no drop pasteboard, the lock fails rather than falling back to the
    // source, which still holds the image.
    EXPECT_FALSE(drag.lock());
    over = false;
    drag.releaseSourcePasteboard();
    EXPECT_FALSE(drag.lock());
    // The hook is global and outlives the test, so it is taken out again.
    QKTransferSetDragOverHook(nullptr);
    QKValueRelease(png);
}

} // namespace
