// Reads and sets of a field's character-range and line-range properties through its property
// table, over chosen ranges (empty, past the end, across paragraphs) of a chosen text, on a
// closed or an open field. After every step the runs tile every paragraph; a set leaves no
// more runs in a paragraph it touched than merging its equal neighbours first and splitting
// at the range's two ends can make (on an open field, whose layout splits runs where lines
// wrap, no more runs that differ); and reading the range just set gives the value set
// (every value below reads back as it was written; a range without a unit may read its
// neighbour, see below), which set again reads the same.
//
// Input: byte 0 picks the text (low 3 bits) and opens the field (bit 3); then steps of four
// bytes {operation, start, length, value}: operation bit 0 reads instead of setting, the
// rest picks the property; start 255 is past the text, length 255 the rest of the text.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_engine.h"
#include "paragraph_fuzz.h"

#include "script/execution_context.h"
#include "script/property_fetch.h"
#include "script/property_ids.h"
#include "tests/support/fake_platform_fonts.h"
#include "tests/support/gfx_text_test_provider.h"
#include "text/field/field.h"
#include "text/fonts/font.h"
#include "text/model/block.h"
#include "text/model/paragraph.h"

namespace {

QKField *g_field;
// QK_FIELD_RANGES_TRACE set: every step to standard error, for reading a failing input.
bool g_trace;

const char16_t *const kTexts[] = {
    u"", u"abc", u"one two\nthree four\n\nfive", u"a\nb\nc\nd", u"\u00e9\U0001F600x\ny z", u"\n\n",
    u"a long paragraph that wraps over several lines of the narrow field\nshort", u"tab\there\n",
};

struct Property {
    uint32_t id;
    uint32_t chunk;
    const char *key; // the keyed form's key, or null
    const char *values[3];
};

const Property kProperties[] = {
    {kQKPropertyTextstyle, kQKPropertyChunkCharacters, nullptr, {"bold", "italic,underline", "plain"}},
    {kQKPropertyTextfont, kQKPropertyChunkCharacters, nullptr, {"Mono", "Prop", ""}},
    {kQKPropertyTextsize, kQKPropertyChunkCharacters, nullptr, {"10", "24", ""}},
    {kQKPropertyTextshift, kQKPropertyChunkCharacters, nullptr, {"3", "-2", ""}},
    {kQKPropertyFirstcolor, kQKPropertyChunkCharacters, nullptr, {"1,2,3", "200,0,10", ""}},
    {kQKPropertyBackcolor, kQKPropertyChunkCharacters, nullptr, {"9,9,9", "", "0,0,255"}},
    {kQKPropertyLinktext, kQKPropertyChunkCharacters, nullptr, {"x", "link two", ""}},
    {kQKPropertyMetadata, kQKPropertyChunkCharacters, nullptr, {"m", "", "meta"}},
    {kQKPropertyFlagged, kQKPropertyChunkCharacters, nullptr, {"true", "false", "true"}},
    // (An empty keyed value clears the attribute in the run's style word: it reads false.)
    {kQKPropertyTextstyle, kQKPropertyChunkCharacters, "bold", {"true", "false", "true"}},
    {kQKPropertyTextstyle, kQKPropertyChunkCharacters, "italic", {"true", "false", "false"}},
    {kQKPropertyTextalign, kQKPropertyChunkParagraphs, nullptr, {"center", "right", ""}},
    {kQKPropertySpaceabove, kQKPropertyChunkParagraphs, nullptr, {"5", "0", ""}},
    {kQKPropertyLeftindent, kQKPropertyChunkParagraphs, nullptr, {"7", "-3", ""}},
    {kQKPropertyHgrid, kQKPropertyChunkParagraphs, nullptr, {"true", "false", ""}},
    {kQKPropertyBackcolor, kQKPropertyChunkParagraphs, nullptr, {"1,2,3", "", "255,0,0"}},
    {kQKPropertyListstyle, kQKPropertyChunkParagraphs, nullptr, {"disc", "decimal", ""}},
    {kQKPropertyDontwrap, kQKPropertyChunkParagraphs, nullptr, {"true", "false", ""}},
    {kQKPropertyTabstops, kQKPropertyChunkParagraphs, nullptr, {"20,40", "", "100"}},
    {kQKPropertyMetadata, kQKPropertyChunkParagraphs, nullptr, {"p", "", "q r"}},
    {kQKPropertyHidden, kQKPropertyChunkParagraphs, nullptr, {"false", "true", "false"}},
    {kQKPropertyPadding, kQKPropertyChunkParagraphs, nullptr, {"4", "", "0"}},
};
constexpr uint32_t kPropertyCount = sizeof kProperties / sizeof kProperties[0];

QKStringRef Make(const char *text) {
    QKStringRef s = nullptr;
    CHECK(QKStringCreateWithCString(text, s));
    return s;
}

std::string Utf8(QKStringRef s) {
    char *chars = nullptr;
    uint32_t count = 0;
    CHECK(QKStringConvertToUTF8(s, chars, count));
    std::string out(chars, count);
    QKMemoryDeallocate(chars);
    return out;
}

// Every paragraph's runs follow one another from 0 to its length.
void CheckTiling() {
    QKParagraph *head = g_field->getParagraphs(0), *p = head;
    CHECK(head != nullptr);
    do {
        QKBlock *first = p->getBlocks();
        if (first != nullptr) {
            int32_t at = 0;
            QKBlock *b = first;
            do {
                CHECK(b->getIndex() == at && b->getLength() >= 0);
                at += b->getLength();
                b = b->nextBlock();
            } while (b != first);
            CHECK(at == int32_t(p->getLength()));
        }
        p = p->nextParagraph();
    } while (p != head);
}

// The runs each paragraph would keep if equal neighbours merged.
std::vector<uint32_t> MergedCounts() {
    std::vector<uint32_t> counts;
    QKParagraph *head = g_field->getParagraphs(0), *p = head;
    do {
        uint32_t n = 0;
        if (QKBlock *first = p->getBlocks()) {
            n = 1;
            for (QKBlock *b = first; b->nextBlock() != first; b = b->nextBlock())
                if (!b->sameAttributes(*b->nextBlock(), false))
                    n++;
        }
        counts.push_back(n);
        p = p->nextParagraph();
    } while (p != head);
    return counts;
}

std::vector<uint32_t> Counts() {
    std::vector<uint32_t> counts;
    QKParagraph *head = g_field->getParagraphs(0), *p = head;
    do {
        uint32_t n = 0;
        if (QKBlock *first = p->getBlocks()) {
            QKBlock *b = first;
            do {
                n++;
                b = b->nextBlock();
            } while (b != first);
        }
        counts.push_back(n);
        p = p->nextParagraph();
    } while (p != head);
    return counts;
}

const QKPropertyInfo *Record(const Property &property, bool set) {
    const QKPropertyInfo *info = QKPropertyTableFind(g_field->getPropertyTable(), property.chunk, property.id, false,
                                                     property.key != nullptr);
    if (info == nullptr || (set ? info->setter : info->getter) == nullptr)
        return nullptr;
    return info;
}

struct Target {
    QKFieldChunkTarget chunk;
    QKNameRef key;
};

Target MakeTarget(const Property &property, uint32_t start, uint32_t end) {
    Target t = {{g_field, 0, start, end, nullptr, 0, nullptr}, nullptr};
    if (property.key != nullptr) {
        QKStringRef key = Make(property.key);
        CHECK(QKNameCreate(key, t.key));
        QKValueRelease(key);
        t.chunk.key = t.key;
    }
    return t;
}

bool Set(const Property &property, uint32_t start, uint32_t end, const char *text) {
    const QKPropertyInfo *info = Record(property, true);
    if (info == nullptr)
        return false;
    QKExecutionContext ctx;
    Target t = MakeTarget(property, start, end);
    // As a script hands values over: a value record (whose empty text clears an optional).
    QKExecValue value = kQKExecValueNone;
    value.valueref = Make(text);
    value.kind = kQKExecValueKindValue;
    bool ok = QKExecStoreProperty(ctx, *info, &t.chunk, value) && ctx.status != kQKExecutionStatusError;
    QKExecValueClear(value);
    QKValueRelease(t.key);
    return ok;
}

// The range's value as text; false when the record is missing or the read failed.
bool Get(const Property &property, uint32_t start, uint32_t end, std::string &r_text) {
    const QKPropertyInfo *info = Record(property, false);
    if (info == nullptr)
        return false;
    QKExecutionContext ctx;
    Target t = MakeTarget(property, start, end);
    QKExecValue value = kQKExecValueNone;
    bool ok = QKExecFetchProperty(ctx, *info, &t.chunk, value) && ctx.status != kQKExecutionStatusError;
    QKValueRelease(t.key);
    if (!ok)
        return false;
    QKValueRef any = nullptr;
    QKStringRef text = nullptr;
    CHECK(QKExecValueToValue(ctx, value.kind, &value, any) && ctx.convertToString(any, text));
    r_text = Utf8(text);
    QKValueRelease(any);
    QKValueRelease(text);
    return true;
}

// The paragraphs a set of the range touches, by the engine's walk: the one holding the start
// (the last when past the text), then the following ones while the end is still ahead.
std::vector<bool> Touched(const std::vector<int32_t> &lengths, int64_t start, int64_t end) {
    std::vector<bool> touched(lengths.size(), false);
    size_t i = 0;
    while (i + 1 < lengths.size() && start >= lengths[i] + 1) {
        start -= lengths[i] + 1;
        end -= lengths[i] + 1;
        i++;
    }
    if (start >= lengths[i] + 1)
        start = end = lengths[i];
    for (; i < lengths.size(); i++) {
        touched[i] = true;
        end -= lengths[i] + 1;
        if (end <= 0)
            break;
    }
    return touched;
}

// Whether the range holds no unit of the text: none in the paragraph holding its start and
// no later paragraph reached.
bool HoldsNoUnit(const std::vector<int32_t> &lengths, int64_t start, int64_t end) {
    size_t i = 0;
    while (i + 1 < lengths.size() && start >= lengths[i] + 1) {
        start -= lengths[i] + 1;
        end -= lengths[i] + 1;
        i++;
    }
    if (start >= lengths[i] + 1)
        start = end = lengths[i];
    return std::min<int64_t>(end, lengths[i]) <= start && (end <= lengths[i] + 1 || i + 1 == lengths.size());
}

std::vector<int32_t> Lengths() {
    std::vector<int32_t> lengths;
    QKParagraph *head = g_field->getParagraphs(0), *p = head;
    do {
        lengths.push_back(int32_t(p->getLength()));
        p = p->nextParagraph();
    } while (p != head);
    return lengths;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    int top = 0;
    QKFuzzEngineInitialize(&top);
    g_trace = std::getenv("QK_FIELD_RANGES_TRACE") != nullptr;
    g_field = QKFuzzMakeField();
    g_field->setRect(QKRectangle{0, 0, 120, 80});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 2048)
        return 0;
    const char16_t *chosen = kTexts[data[0] % (sizeof kTexts / sizeof kTexts[0])];
    std::u16string units(chosen);
    QKStringRef text = nullptr;
    CHECK(QKStringCreateWithChars(units.data(), uint32_t(units.size()), text));
    CHECK(g_field->setText(0, text, false));
    QKValueRelease(text);
    bool open = (data[0] & 8) != 0;
    if (open)
        g_field->open();
    for (size_t i = 1; i + 3 < size; i += 4) {
        uint8_t op = data[i];
        const Property &property = kProperties[(op >> 1) % kPropertyCount];
        uint32_t total = uint32_t(units.size()) + 1;
        uint32_t start = data[i + 1] == 255 ? total + 7 : data[i + 1] % (total + 1);
        uint32_t end = data[i + 2] == 255 ? uint32_t(kQKFieldTextEnd) : start + data[i + 2] % 8;
        const char *value = property.values[data[i + 3] % 3];
        std::string read;
        if (g_trace)
            std::fprintf(stderr, "%s %u/%u%s %u..%u \"%s\"\n", (op & 1) != 0 ? "get" : "set", property.id,
                         property.chunk, property.key != nullptr ? property.key : "", start, end, value);
        if ((op & 1) != 0) {
            Get(property, start, end, read);
            CheckTiling();
            continue;
        }
        std::vector<uint32_t> merged = MergedCounts();
        std::vector<int32_t> lengths = Lengths();
        std::vector<bool> touched = Touched(lengths, start, end);
        if (!Set(property, start, end, value))
            continue;
        CheckTiling();
        // On an open field the layout splits runs again where lines wrap, so there the runs
        // that differ are counted.
        std::vector<uint32_t> counts = open ? MergedCounts() : Counts();
        CHECK(counts.size() == merged.size());
        for (size_t p = 0; p < counts.size(); p++)
            if (touched[p])
                CHECK(counts[p] <= merged[p] + 2);
        // The range reads what was set, and that text sets the same again.
        CHECK(Get(property, start, end, read));
        if (g_trace)
            std::fprintf(stderr, "  reads \"%s\"\n", read.c_str());
        // A range without a unit reads the empty run the set left, unless a layout merged it
        // into an equal neighbour or dropped it: then it reads the run holding the start,
        // and only the read itself is checked.
        if (HoldsNoUnit(lengths, start, end))
            continue;
        CHECK(read == value);
        CHECK(Set(property, start, end, read.c_str()));
        std::string again;
        CHECK(Get(property, start, end, again));
        CHECK(again == read);
        CheckTiling();
    }
    while (g_field->getOpenCount() != 0)
        g_field->close();
    return 0;
}
