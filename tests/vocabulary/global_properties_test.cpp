// The property vocabulary against the factor table, the global property table and its
// lookup, and the Engine group's accessors through the typed fetch and store.
#include "script/property_test_support.h"

#include "runtime/globals.h"
#include "runtime/null_printer.h"
#include "script/global_properties.h"
#include "script/keywords.h"
#include "script/vocabulary.h"
#include "syntax/property.h"
#include "vocabulary/class_property_tables.h"
#include "vocabulary/global_accessor.h"

#include "property_vocabulary.inc"

#include <map>
#include <set>
#include <string>
#include <vector>

// Checks script properties at three levels: the words that name them, the lookup from an id to a
// record, and the getters and setters a record carries. Most tests pass an id to
// QKGlobalPropertyFind and hand the record it returns, with the fixture's context, to a fetch or a
// store. Settings land partly in that context and partly in globals, so the tests that swap the
// printer or the registered vocabulary put the former one back. The later tests build small tables
// by hand to pin matching rules and accessor shapes one at a time.
extern const QKKeywordEntry kQKFactorWords[];
extern const uint16_t kQKFactorWordCount;

namespace {

class GlobalProperties : public ExecTest {
protected:
    std::string get(uint32_t id, bool effective = false) {
        const QKPropertyInfo *info = QKGlobalPropertyFind(id, effective, false);
        EXPECT_NE(info, nullptr) << id;
        if (info == nullptr)
            return "<none>";
        return FetchText(ctx, *info);
    }
    // Looks up the plain, keyless form only. False means either that no record exists, which also
    // fails the test, or that the store was refused, which the caller may expect.
    bool set(uint32_t id, const char *text) {
        const QKPropertyInfo *info = QKGlobalPropertyFind(id, false, false);
        EXPECT_NE(info, nullptr) << id;
        return info != nullptr && StoreText(ctx, *info, text);
    }
    // googletest builds a new fixture object for each test, so settings kept in this context do
    // not carry over from one test to the next.
    QKExecutionContext ctx;
};

TEST_F(GlobalProperties, EachIdsWordsInTheFactorTableAreTheVocabularys) {
    // Several words can name one property, so words are gathered per id. A set makes the
    // comparison independent of the order in which the table lists them.
    std::map<uint32_t, std::set<std::string>> table;
    for (uint32_t i = 0; i < kQKFactorWordCount; i++)
        if (kQKFactorWords[i].type == kQKTokenTypeProperty)
            table[kQKFactorWords[i].which].insert(kQKFactorWords[i].word);
    uint32_t words = 0;
    for (const QKPropertyVocabularyEntry &e : kQKPropertyVocabulary) {
        std::set<std::string> expected;
        std::string all = e.words;
        // Splits the words at slashes. For "ab/c" the first pass finds the slash at 2, inserts
        // "ab" and moves start to 3; the second finds no slash, inserts the rest, "c", and leaves
        // the loop.
        for (size_t start = 0;;) {
            size_t slash = all.find('/', start);
            expected.insert(all.substr(start, slash - start));
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
        words += uint32_t(expected.size());
        // Indexing the map adds an empty set for an id the factor table lacks, so a missing id
        // shows up as a mismatch here and not as a crash.
        EXPECT_EQ(table[e.id], expected) << "id " << e.id;
    }
    // After the loop the map holds the ids of both sides, so a larger size exposes an id that the
    // factor table has and the vocabulary does not.
    EXPECT_EQ(table.size(), size_t(kQKPropertyIdCount));
    EXPECT_EQ(words, kQKPropertyWordCount);
    EXPECT_EQ(kQKPropertyIdCount, 620u);
    EXPECT_EQ(kQKPropertyWordCount, 717u);
    EXPECT_EQ(kQKPropertyCasesensitive, 9u);
    EXPECT_EQ(kQKPropertyStacklimit, 618u);
    // An id of 655 among 620 ids shows that the numbering is not dense from zero, so an id cannot
    // serve as an index into the vocabulary.
    EXPECT_EQ(kQKPropertyTextstyle, 655u);
}

TEST_F(GlobalProperties, EveryRecordIsFoundByItsIdAndArrayForm) {
    const QKPropertyInfo *table = QKGlobalPropertyTable();
    uint32_t read_only = 0;
    for (uint32_t i = 0; i < kQKGlobalPropertyCount; i++) {
        const QKPropertyInfo &r = table[i];
        // The lookup is given the record's own three keys, so each record must be reachable by
        // exactly the form it declares.
        const QKPropertyInfo *found = QKGlobalPropertyFind(r.property, r.effective, r.is_array);
        ASSERT_NE(found, nullptr) << i;
        EXPECT_EQ(found->property, r.property);
        EXPECT_EQ(found->is_array, r.is_array);
        EXPECT_EQ(r.has_effective, r.property == kQKPropertyStacklimit) << i;
        EXPECT_NE(r.getter, nullptr) << i;
        // A null setter is what marks a record as read-only; the getter, by contrast, is required
        // of every record.
        if (r.setter == nullptr)
            read_only++;
        if (r.type == kQKPropertyTypeSet || r.type == kQKPropertyTypeEnum || r.type == kQKPropertyTypeCustom) {
            EXPECT_NE(r.type_info, nullptr) << "record " << i << " has its descriptor";
        }
        // Compares addresses, not contents: if an earlier record matched the same id and form, the
        // lookup would return that one and the later record could never be reached.
        EXPECT_EQ(found, &r) << "record " << i;
    }
    // A fixed total, so adding or dropping a read-only record, or losing a setter by accident, has
    // to be acknowledged by changing this number.
    EXPECT_EQ(read_only, 27u);
    EXPECT_EQ(QKGlobalPropertyFind(kQKPropertyCasesensitive, false, true), nullptr) << "no array form";
    EXPECT_EQ(QKGlobalPropertyFind(kQKPropertyShort, false, false), nullptr) << "a modifier is no global";
}

TEST_F(GlobalProperties, ClipboardDataWithAKeyTakesTheArrayRecord) {
    const QKPropertyInfo *by_key = QKGlobalPropertyFind(kQKPropertyClipboarddata, false, true);
    const QKPropertyInfo *whole = QKGlobalPropertyFind(kQKPropertyClipboarddata, false, false);
    ASSERT_NE(by_key, nullptr);
    ASSERT_NE(whole, nullptr);
    EXPECT_NE(by_key, whole);
    EXPECT_TRUE(by_key->is_array);
    // Both pointers lead into the one global table, so comparing them compares positions in it.
    EXPECT_LT(by_key, whole) << "the array record stands first";
}

// The plain form is the requested reserve, the effective form the running stack's.
TEST_F(GlobalProperties, TheEffectiveStacklimitIsTheRunningStacks) {
    QKstacklimit = 1234567;
    // The two variables get clearly different values so that a getter reading the wrong one cannot
    // pass.
    QKeffectivestacklimit = 99;
    EXPECT_EQ(get(kQKPropertyStacklimit), "1234567");
    EXPECT_EQ(get(kQKPropertyStacklimit, true), "99");
    EXPECT_TRUE(set(kQKPropertyStacklimit, "2000000"));
    EXPECT_EQ(QKstacklimit, 2000000u);
}

TEST_F(GlobalProperties, TheEngineGroupReadsAndWritesTheContextAndTheEngine) {
    struct Case {
        uint32_t id;
        const char *value;
        // Kept apart from the value so that a row could expect a normalised form; in the present
        // rows both texts are equal.
        const char *read_back;
    } cases[] = {
        {kQKPropertyCasesensitive, "true", "true"},   {kQKPropertyFormsensitive, "true", "true"},
        {kQKPropertyConvertoctals, "true", "true"},   {kQKPropertyWholematches, "true", "true"},
        {kQKPropertyUsesystemdate, "true", "true"},   {kQKPropertyUseunicode, "false", "false"},
        {kQKPropertyCenturycutoff, "50", "50"},       {kQKPropertyItemdel, ";", ";"},
        {kQKPropertyColumndel, "|", "|"},             {kQKPropertyRowdel, "#", "#"},
        {kQKPropertyLinedel, "/", "/"},               {kQKPropertyNumberformat, "0.00", "0.00"},
        {kQKPropertyExplicitvariables, "true", "true"}, {kQKPropertyPreservevariables, "true", "true"},
        {kQKPropertyRecursionlimit, "500000", "500000"}, {kQKPropertyStackfileversion, "5.5", "5.5"},
    };
    // With this ceiling the 500000 used below fits and reads back uncut.
    QKeffectivestacklimit = 1048576; // the recursion limit is capped below it
    for (const Case &c : cases) {
        EXPECT_TRUE(set(c.id, c.value)) << c.id;
        EXPECT_EQ(get(c.id), c.read_back) << c.id;
    }
    // A negative cutoff is accepted and clamped to 0. Storing -5 unchecked in 16 unsigned bits
    // would give 65536 - 5 = 65531.
    EXPECT_TRUE(set(kQKPropertyCenturycutoff, "-5"));
    EXPECT_EQ(get(kQKPropertyCenturycutoff), "0") << "no wrap to 65531";
    EXPECT_TRUE(ctx.caseSensitive);
    // The format "0.00" has two digits after its point, which become the minimum number of
    // fraction digits in the context.
    EXPECT_EQ(ctx.numberFormatMinFraction, 2);
    EXPECT_EQ(Native(ctx.itemDelimiter), ";");
    EXPECT_TRUE(QKexplicitvariables);
    // The version is kept as a whole number in thousandths: "5.5" becomes 5 * 1000 + 500 = 5500.
    EXPECT_EQ(QKstackfileversion, 5500u);
    // No error may be pending at this point, which also proves that clamping the cutoff of -5 was
    // silent.
    EXPECT_EQ(ExecErrors(), "");
    // These two live outside the context, so they do not vanish with the fixture and are cleared
    // by hand.
    QKexplicitvariables = QKpreservevariables = false;
}

TEST_F(GlobalProperties, BadSettingsFailWithTheirErrors) {
    // Remembered so the next check can prove that a refused version leaves the old one untouched.
    uint32_t version = QKstackfileversion;
    EXPECT_FALSE(set(kQKPropertyStackfileversion, "1.2"));
    EXPECT_EQ(QKstackfileversion, version);
    // Unlike -5, which is clamped to 0, a cutoff of 40000 is refused with an error.
    EXPECT_FALSE(set(kQKPropertyCenturycutoff, "40000"));
    EXPECT_FALSE(set(kQKPropertyCasesensitive, "maybe")) << "no boolean: the status only";
    // Three stores failed but only two errors are listed, because the bad boolean reports through
    // its result alone.
    EXPECT_EQ(ExecErrors(), "632,0,0\n453,0,0");
}

// The printing rows work on the current printer: without one they fail through the
// context; with one they read back what was set.
TEST_F(GlobalProperties, ThePrintingRowsNeedACurrentPrinter) {
    // The first half depends on there being no printer, so the test stops at once if one is
    // already set.
    ASSERT_EQ(QKprinter, nullptr);
    ctx.status = kQKExecutionStatusNormal;
    EXPECT_EQ(get(kQKPropertyPrintmargins), "<fail>");
    EXPECT_EQ(ctx.status, kQKExecutionStatusError);
    EXPECT_FALSE(set(kQKPropertyPrintmargins, "1,2,3,4"));
    QKNullPrinter printer;
    printer.setDefaults();
    QKprinter = &printer;
    // The failed fetch above left the error status in the context, so it is reset before the calls
    // that should succeed.
    ctx.status = kQKExecutionStatusNormal;
    EXPECT_TRUE(set(kQKPropertyPrintmargins, "1,2,3,4"));
    EXPECT_EQ(get(kQKPropertyPrintmargins), "1,2,3,4");
    // The printer is a local object, so the global pointer to it has to be cleared before the
    // function returns.
    QKprinter = nullptr;
    printer.finalize();
}

TEST_F(GlobalProperties, TheDialogModulesRowsReachItsSettings) {
    // Each setting is switched on and then off, so a setter that ignores its value fails one of
    // the reads, and both settings end as false.
    for (uint32_t id : {kQKPropertySystemfileselector, kQKPropertySystemcolorselector}) {
        EXPECT_TRUE(set(id, "true")) << id;
        EXPECT_EQ(get(id), "true") << id;
        EXPECT_TRUE(set(id, "false")) << id;
        EXPECT_EQ(get(id), "false") << id;
    }
    // The dialog-data variable exists once the engine is open (tests/scripts has the case).
    EXPECT_FALSE(set(kQKPropertyDialogdata, "picked"));
}

// The lookup's index answers what the search from the first record answers, for every id
// the vocabulary has (and some past them) in each of its four forms.
TEST_F(GlobalProperties, TheIndexAnswersTheFirstMatchOfTheSearch) {
    const QKPropertyInfo *table = QKGlobalPropertyTable();
    uint32_t found = 0;
    // The range runs well past the largest ids so that misses are compared as well as hits; with
    // four forms for each id this makes 8192 lookups.
    for (uint32_t id = 0; id < 2048; id++)
        for (bool effective : {false, true})
            for (bool array : {false, true}) {
                // The plain search from the first record defines the right answer, and the indexed
                // lookup must return the very same address or null.
                const QKPropertyInfo *linear = QKGlobalPropertyFindLinear(table, kQKGlobalPropertyCount, id, effective, array);
                EXPECT_EQ(QKGlobalPropertyFind(id, effective, array), linear) << id << " " << effective << " " << array;
                found += linear != nullptr;
            }
    // A record without an effective form answers both values of that flag and so is counted twice,
    // which is why the total may exceed the number of records. The bound also keeps the test from
    // passing on misses alone.
    EXPECT_GE(found, kQKGlobalPropertyCount);
}

// A table registered in place of the engine's is indexed anew: repeated ids keep their first
// match, has-effective records answer their own form only, ids past the index still match.
TEST_F(GlobalProperties, AnotherRegisteredTableIsIndexedAnew) {
    // Builds a record with no accessors, since only the matching fields matter to the lookup.
    auto row = [](uint32_t id, bool effective, bool has_effective, bool array) {
        return QKPropertyInfo{id, effective, kQKPropertyTypeString, nullptr, nullptr, nullptr, has_effective, array, 0};
    };
    const QKPropertyInfo rows[] = {
        row(7, false, false, false), row(7, true, false, false), // the second never answers
        row(8, true, true, false),   row(8, false, false, false), // effective 8, then anything else
        row(9, false, false, true),  row(5000, false, false, false), row(5000, true, true, false),
    };
    const uint32_t count = sizeof rows / sizeof rows[0];
    const QKScriptVocabulary *engine = QKscriptvocabulary;
    // Copies the whole vocabulary and replaces just the property table, so everything else
    // registered stays as it was.
    QKScriptVocabulary other = *engine;
    other.global_properties = rows;
    other.global_property_count = count;
    // Makes the lookup answer from the engine's table before the swap, so an index left over from
    // it would be caught by the checks that follow.
    ASSERT_NE(QKGlobalPropertyFind(kQKPropertyItemdel, false, false), nullptr);
    QKScriptSetVocabulary(&other);
    // Row 0 has no effective form, so the effective flag is ignored and it matches before row 1 is
    // reached.
    EXPECT_EQ(QKGlobalPropertyFind(7, true, false), &rows[0]);
    EXPECT_EQ(QKGlobalPropertyFind(8, true, false), &rows[2]);
    // Row 2 has an effective form and answers only when that is asked for, so the plain request
    // passes over it to row 3.
    EXPECT_EQ(QKGlobalPropertyFind(8, false, false), &rows[3]);
    // The array flag has to match exactly: id 9 exists only as an array form, so the keyless
    // request finds nothing.
    EXPECT_EQ(QKGlobalPropertyFind(9, false, false), nullptr);
    EXPECT_EQ(QKGlobalPropertyFind(9, true, true), &rows[4]);
    // Order wins over the closer fit: row 5 ignores the effective flag and stands before row 6,
    // the true effective record.
    EXPECT_EQ(QKGlobalPropertyFind(5000, true, false), &rows[5]);
    EXPECT_EQ(QKGlobalPropertyFind(kQKPropertyItemdel, false, false), nullptr);
    // Ids 5 and 6000 are in no row, which covers misses below and above the ids present.
    for (uint32_t id : {5u, 7u, 8u, 9u, 5000u, 6000u})
        for (bool effective : {false, true})
            for (bool array : {false, true})
                EXPECT_EQ(QKGlobalPropertyFind(id, effective, array), QKGlobalPropertyFindLinear(rows, count, id, effective, array))
                    << id << " " << effective << " " << array;
    // The rows and the copied vocabulary are locals, so the engine's own must be registered again
    // before they go out of scope.
    QKScriptSetVocabulary(engine);
    EXPECT_EQ(QKGlobalPropertyFind(kQKPropertyItemdel, false, false)->property, uint32_t(kQKPropertyItemdel));
}

// A keyless global read keeps its record only while its table stays registered: another
// table's record for the id answers, a table without one fails the read (456), and the
// engine's table answers again once it is back.
TEST_F(GlobalProperties, APropertyNodeFollowsTheRegisteredTable) {
    QKProperty node;
    node.which = kQKPropertyItemdel;
    // Evaluates the same node each time, so whatever record it has kept from an earlier read is
    // put to the test by the next one.
    auto read = [&]() -> std::string {
        ctx.status = kQKExecutionStatusNormal;
        QKExecValue v = kQKExecValueNone;
        node.eval(ctx, v);
        if (QKExecutionStatusIsFailure(ctx.status)) {
            QKExecValueClear(v);
            ctx.status = kQKExecutionStatusNormal;
            return "<fail>";
        }
        QKValueRef value = nullptr;
        EXPECT_TRUE(QKExecValueToValue(ctx, v.kind, &v, value));
        QKStringRef text = nullptr;
        EXPECT_TRUE(ctx.convertToString(value, text));
        std::string out = Native(text);
        QKValueRelease(text);
        QKValueRelease(value);
        return out;
    };
    ASSERT_EQ(read(), ",");
    // The second read starts with the record already kept by the first and must give the same
    // answer.
    ASSERT_EQ(read(), ",");
    const QKPropertyInfo *line = QKGlobalPropertyFind(kQKPropertyLinedel, false, false);
    ASSERT_NE(line, nullptr);
    // Both rows start as the line delimiter's record. Relabelling the first with the item
    // delimiter's id makes a read through it yield a line feed instead of a comma, which reveals
    // whose record answered.
    QKPropertyInfo rows[] = {*line, *line};
    rows[0].property = kQKPropertyItemdel;
    const QKScriptVocabulary *engine = QKscriptvocabulary;
    QKScriptVocabulary other = *engine;
    other.global_properties = rows;
    other.global_property_count = 1;
    QKScriptSetVocabulary(&other);
    EXPECT_EQ(read(), "\n");
    // The table is exchanged inside the vocabulary already registered, with no new registration
    // call, so the node has to notice the table itself changing. The remaining row has the line
    // delimiter's id, so the item delimiter is not found.
    other.global_properties = &rows[1];
    EXPECT_EQ(read(), "<fail>");
    QKScriptSetVocabulary(engine);
    EXPECT_EQ(read(), ",");
}

// The global text alignment is read, never set.
TEST_F(GlobalProperties, TheGlobalTextalignHasNoSetter) {
    const QKPropertyInfo *info = QKGlobalPropertyFind(kQKPropertyTextalign, false, false);
    ASSERT_NE(info, nullptr);
    EXPECT_NE(info->getter, nullptr);
    EXPECT_EQ(info->setter, nullptr);
    // The record exists, as checked above, so this failure comes from the store meeting a null
    // setter.
    EXPECT_FALSE(set(kQKPropertyTextalign, "center"));
}

TEST_F(GlobalProperties, EveryTypedRecordOfEveryTableHasItsDescriptor) {
    // Value-initialised so that the record pointer is null when nothing is found, which the
    // failure message tests before using it.
    QKPropertyTableFault fault{};
    EXPECT_FALSE(QKPropertyTablesFindUndescribed(fault))
        << fault.table << " table, property " << (fault.record != nullptr ? fault.record->property : 0);
}

// The check flags exactly the set, enumeration and custom forms that lack a descriptor.
TEST_F(GlobalProperties, TheDescriptorCheckFindsATypedRecordWithoutOne) {
    static const int kDescriptor = 0;
    for (uint32_t type = 0; type <= kQKPropertyTypeLast; type++) {
        // Spelled out as numbers, independently of the function under test; a new type that needs
        // a descriptor must be added here too.
        const bool typed = type == 21 || type == 22 || type == 23 || type == 33 || type == 55 || type == 56 || type == 57;
        QKPropertyInfo rows[] = {
            {1, false, type, &kDescriptor, nullptr, nullptr, false, false, 0},
            {2, false, type, nullptr, nullptr, nullptr, false, false, 0},
        };
        EXPECT_EQ(QKPropertyTypeNeedsDescriptor(type), typed) << type;
        // The first row always has a descriptor, so for a typed form the second must be the one
        // reported; with a count of 1 the search must stop before reaching it.
        EXPECT_EQ(QKPropertyFindUndescribed(rows, 2), typed ? &rows[1] : nullptr) << type;
        EXPECT_EQ(QKPropertyFindUndescribed(rows, 1), nullptr) << type;
    }
}

// Operations of each shape that the rows' accessors adapt: a value, a list (count and
// array), and an array form's key with a value.
std::string g_text;
// The operations below are template arguments of the accessors and cannot capture state, so what
// they store is kept in these globals.
std::vector<int32_t> g_numbers;
std::map<std::string, std::string> g_by_key;

void GetText(QKExecutionContext &, QKStringRef &r_value) {
    r_value = Str(g_text.c_str());
}
void SetText(QKExecutionContext &, QKStringRef value) {
    g_text = Native(value);
}
// Allocates a new array on each call and leaves it to the caller along with the count. If
// allocation fails the count is not written and the error status tells the caller so.
void GetNumbers(QKExecutionContext &ctx, uint32_t &r_count, int32_t *&r_items) {
    if (!QKMemoryNewArray(g_numbers.size(), sizeof(int32_t), r_items)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    std::copy(g_numbers.begin(), g_numbers.end(), r_items);
    r_count = uint32_t(g_numbers.size());
}
void SetNumbers(QKExecutionContext &, uint32_t count, int32_t *items) {
    // Copies the items, so the caller's array is not needed after the call.
    g_numbers.assign(items, items + count);
}
void GetByKey(QKExecutionContext &, QKNameRef key, QKValueRef &r_value) {
    // Reading an unknown key adds an empty entry to the map and returns an empty string, not a
    // failure.
    r_value = Str(g_by_key[Native(QKNameGetString(key))].c_str());
}
// Converts the value to text before touching the map, so a value that cannot be converted leaves
// the old entry in place and sets the error status.
void SetByKey(QKExecutionContext &ctx, QKNameRef key, QKValueRef value) {
    QKStringRef text = nullptr;
    if (!ctx.convertToString(value, text)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    g_by_key[Native(QKNameGetString(key))] = Native(text);
    QKValueRelease(text);
}

// Each shape stored and read back through a record as the table's rows make it, with the
// target the core passes: any pointer for a plain or list form, the key for an array form.
TEST_F(GlobalProperties, EachAccessorShapeReachesItsOperation) {
    const QKPropertyInfo text = {.property = 0, .effective = false, .type = kQKPropertyTypeString, .type_info = nullptr,
                                 .getter = QKGlobalAccessor<GetText>(), .setter = QKGlobalAccessor<SetText>(),
                                 .has_effective = false, .is_array = false, .chunk_kind = 0};
    const QKPropertyInfo numbers = {.property = 0, .effective = false, .type = 36, .type_info = nullptr,
                                    .getter = QKGlobalAccessor<GetNumbers>(), .setter = QKGlobalAccessor<SetNumbers>(),
                                    .has_effective = false, .is_array = false, .chunk_kind = 0};
    const QKPropertyInfo by_key = {.property = 0, .effective = false, .type = kQKPropertyTypeAny, .type_info = nullptr,
                                   .getter = QKGlobalKeyedAccessor<GetByKey>(), .setter = QKGlobalKeyedAccessor<SetByKey>(),
                                   .has_effective = false, .is_array = true, .chunk_kind = 0};
    // The cases below hold bare pointers to these names, so the holders must live until the last
    // fetch.
    Held<QKName> alpha(Name("alpha")), beta(Name("beta"));
    // Its address serves as the target where the accessor does not use one; the value is never
    // read.
    int unrelated = 0;
    struct Case {
        const QKPropertyInfo &info;
        void *target;
        const char *value;
    } cases[] = {
        {text, &unrelated, "plain text"},
        {numbers, &unrelated, "3\n-1\n40000"},
        {by_key, alpha.get(), "first"},
        {by_key, beta.get(), "second"},
    };
    // All stores finish before any fetch, so an array accessor that ignored its key would return
    // "second" for both names.
    for (const Case &c : cases) {
        QKExecValue v = kQKExecValueNone;
        v.stringref = Str(c.value);
        v.kind = kQKExecValueKindString;
        EXPECT_TRUE(QKExecStoreProperty(ctx, c.info, c.target, v)) << c.value;
        QKExecValueClear(v);
    }
    EXPECT_EQ(g_text, "plain text");
    // The line-separated text arrives as three numbers; 40000 would not survive a cut to 16 signed
    // bits, and -1 would not survive an unsigned reading.
    EXPECT_EQ(g_numbers, (std::vector<int32_t>{3, -1, 40000}));
    EXPECT_EQ(g_by_key, (std::map<std::string, std::string>{{"alpha", "first"}, {"beta", "second"}}));
    for (const Case &c : cases) {
        QKExecValue v = kQKExecValueNone;
        ASSERT_TRUE(QKExecFetchProperty(ctx, c.info, c.target, v)) << c.value;
        Held<QKValue> value;
        ASSERT_TRUE(QKExecValueToValue(ctx, v.kind, &v, value.out()));
        Held<QKString> got;
        ASSERT_TRUE(ctx.convertToString(value.get(), got.out()));
        EXPECT_EQ(Native(got.get()), c.value);
    }
    EXPECT_EQ(ExecErrors(), "");
}

} // namespace
