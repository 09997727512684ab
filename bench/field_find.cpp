// The field's search of an absent word in a 1 MB field (5,000 paragraphs of 200
// characters) in the find modes 1 ("normal"), 2 ("whole") and 5 ("string"), against the
// string library's own search over the same text as one string with the same string
// options. Each row runs caseless (the scripts' default) and case-sensitive.

#include "bench_support.h"

#include "foundation/foundation.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/execution_context.h"
#include "stacks/dispatcher.h"
#include "text/field/field.h"
#include "text/model/card_data.h"
#include "text/model/paragraph.h"

#include <cstdlib>
#include <string>

namespace {

// With 200 characters each and a line feed between neighbours, the plain text comes to 5,000 * 200
// + 4,999 = 1,004,999 characters.
constexpr int kParagraphs = 5000;
// The card id under which Initialise stores the paragraphs; the searches must pass the same one to
// look at that text.
constexpr uint32_t kCard = 7;

QKField *g_field;
QKStringRef g_plain;
QKStringRef g_absent;

// The text depends on n alone, so every run searches the same characters. "zebra" can't occur: the
// only z in the list is in "lazy", where no e follows it.
std::u16string ParagraphText(int n) {
    static const char16_t *const kWords[] = {u"the",   u"quick",  u"brown",   u"fox",    u"jumps",   u"over",
                                             u"lazy",  u"dog",    u"Install", u"folder", u"licence", u"agree",
                                             u"setup", u"choose", u"Finish",  u"window", u"message", u"system"};
    constexpr int kCount = int(sizeof kWords / sizeof kWords[0]);
    std::u16string text;
    // Unsigned arithmetic wraps, which the generator relies on. The + 1 gives paragraph 0 a state
    // of 1; its first step makes 1103527590, whose upper half 16838 % 18 = 8 picks "Install".
    uint32_t state = uint32_t(n) * 2654435761u + 1;
    while (text.size() < 200) {
        state = state * 1103515245u + 12345u;
        // The word comes from the upper bits, since the low bits of such a generator repeat after
        // short periods.
        text += kWords[(state >> 16) % kCount];
        text += (state >> 8) % 7 == 0 ? u", " : u" ";
    }
    // The loop stops at 200 or a little beyond, so the cut makes the length exact and may split
    // the last word.
    text.resize(200);
    return text;
}

// Builds the field's paragraphs and the plain string from the same generated text in one pass, so
// both sides search equal content.
bool Initialise() {
    if (!QKFoundationInitialize())
        return false;
    QKNamesInitialize();
    QKdispatcher = new QKDispatcher;
    g_field = new QKField;
    QKCardData *record = g_field->getCardDataRecord(g_field->cardDataRing(), kCard, true);
    if (record == nullptr)
        return false;
    QKParagraph *head = nullptr;
    std::u16string plain;
    for (int i = 0; i < kParagraphs; i++) {
        std::u16string text = ParagraphText(i);
        plain += text;
        // Line feeds go between paragraphs only, with none after the last.
        if (i + 1 < kParagraphs)
            plain += u'\n';
        QKParagraph *paragraph = new QKParagraph(g_field);
        QKStringRef s = nullptr;
        if (!QKStringCreateWithChars(text.data(), uint32_t(text.size()), s))
            return false;
        paragraph->setText(s);
        QKValueRelease(s);
        paragraph->appendTo(head);
    }
    record->setParagraphs(head);
    return QKStringCreateWithChars(plain.data(), uint32_t(plain.size()), g_plain) &&
           QKStringCreateWithNativeChars("zebra", 5, g_absent);
}

void Finalise() {
    delete g_field;
    QKValueRelease(g_plain);
    QKValueRelease(g_absent);
}

// The options come from the same context that findText receives, so one case_sensitive setting
// governs both sides.
void FindAbsent(benchmark::State &state, const char *row, uint32_t mode, bool case_sensitive) {
    QKExecutionContext ctx;
    ctx.caseSensitive = case_sensitive;
    ctx.formSensitive = false;
    QKStringOptions options = ctx.getStringOptions();
    // The answer is checked once: neither side finds the word.
    uint32_t index = 0;
    // A hit would end a search early, and the row would no longer time a pass over the whole text.
    if (g_field->findText(ctx, kCard, mode, g_absent, false) ||
        QKStringFirstIndexOf(g_plain, g_absent, 0, options, index)) {
        state.SkipWithError("the absent word was found");
        return;
    }
    QKBenchPair(
        state, {row, "QKStringFirstIndexOf over the plain text"},
        QK_BENCH_SIDE(g_field->findText(ctx, kCard, mode, g_absent, false)),
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                uint32_t at = 0;
                // Keeps the result in use, so that the compiler can't drop the search.
                benchmark::DoNotOptimize(QKStringFirstIndexOf(g_plain, g_absent, 0, options, at));
            }
        });
}

void BM_Normal(benchmark::State &state) { FindAbsent(state, "findText mode 1 (normal), caseless", 1, false); }
void BM_Whole(benchmark::State &state) { FindAbsent(state, "findText mode 2 (whole), caseless", 2, false); }
void BM_String(benchmark::State &state) { FindAbsent(state, "findText mode 5 (string), caseless", 5, false); }
void BM_StringCaseSensitive(benchmark::State &state) {
    FindAbsent(state, "findText mode 5 (string), case-sensitive", 5, true);
}
// Modes 1 and 5 are timed both ways, mode 2 only caseless.
void BM_NormalCaseSensitive(benchmark::State &state) {
    FindAbsent(state, "findText mode 1 (normal), case-sensitive", 1, true);
}

} // namespace

QK_BENCH_ROW(BM_Normal, "FindAbsentNormal1MB/FirstIndexOf");
QK_BENCH_ROW(BM_Whole, "FindAbsentWhole1MB/FirstIndexOf");
QK_BENCH_ROW(BM_String, "FindAbsentString1MB/FirstIndexOf");
QK_BENCH_ROW(BM_NormalCaseSensitive, "FindAbsentNormal1MBCaseSensitive/FirstIndexOf");
QK_BENCH_ROW(BM_StringCaseSensitive, "FindAbsentString1MBCaseSensitive/FirstIndexOf");

int main(int argc, char **argv) { return QKBenchMain(argc, argv, Initialise, Finalise); }
