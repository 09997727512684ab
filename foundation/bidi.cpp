// Embedding levels of one paragraph.
//
// The explicit pass walks the code units with a status stack; embedding and override
// controls (and PDF) become BN and keep the level current at that point. The levels are then
// cut into maximal runs of equal levels, each of which is resolved on its own: weak types
// W1-W7, neutrals N1-N2 and the implicit levels. BN units are transparent to every rule and
// keep their explicit level.
#include "foundation/bidi.h"

#include "foundation/unicode/unicode.h"

#include <cstring>

namespace {

// Turns UTF-16 text into one embedding level byte per code unit and finds the first strong
// direction of a text. The working state is an array of class bytes. The explicit pass sets the
// levels and rewrites controls and overridden units in the classes; the weak step and then the
// neutral step rewrite the classes of one level run at a time; a last pass turns the classes that
// remain into level increments. The order matters, because each step counts on classes that
// earlier ones have removed. The string forms only fetch the text and pass it on.
struct StatusEntry {
    uint8_t level;
    uint8_t override; // 0 neutral, 1 L, 2 R
    // Set on entries pushed by LRI, RLI or FSI. A PDF cannot pop such an entry, while a PDI
    // unwinds the stack down to it and removes it.
    bool isolate;
};

inline bool IsHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
inline bool IsLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

inline uint8_t ClassOfCodepoint(uint32_t cp) {
    return uint8_t(QKUnicodeGetIntegerProperty(cp, kQKUnicodePropertyBidiClass));
}

inline bool IsNeutralOrIsolate(uint8_t c) {
    return c == kQKBidiB || c == kQKBidiS || c == kQKBidiWS || c == kQKBidiON || c == kQKBidiFSI ||
           c == kQKBidiLRI || c == kQKBidiRLI || c == kQKBidiPDI;
}

// The least odd level above the given one: 0 gives 1, while 1 and 2 both give 3.
inline uint8_t NextOdd(uint8_t level) {
    return uint8_t((level + 1) | 1);
}
// The least even level above the given one: 0 and 1 both give 2, and 2 gives 4.
inline uint8_t NextEven(uint8_t level) {
    return uint8_t((level + 2) & ~1);
}

inline uint8_t DirectionOfLevel(uint32_t level) {
    return (level & 1) != 0 ? kQKBidiR : kQKBidiL;
}

// One run of equal levels being resolved: [start, end) with its boundary types.
struct RunSequence {
    uint32_t start, end;
    uint8_t level;
    // The directions assumed just before and just after the run. They stand in where a search for
    // a strong type or a neutral's neighbour leaves the run.
    uint8_t sos, eos;
};

// Nearest non-BN unit inside [start, end) before i, or -1.
inline int64_t PreviousInRun(const uint8_t *cls, const RunSequence &run, int64_t i) {
    // The index is signed so that the loop can end below a run starting at 0, where an unsigned
    // one would wrap.
    for (int64_t j = i - 1; j >= int64_t(run.start); j--)
        if (cls[j] != kQKBidiBN)
            return j;
    return -1;
}
inline int64_t NextInRun(const uint8_t *cls, const RunSequence &run, int64_t i) {
    for (int64_t j = i + 1; j < int64_t(run.end); j++)
        if (cls[j] != kQKBidiBN)
            return j;
    return -1;
}

// Each rule has its own pass, since it reads the classes the rule before it left. Afterwards the
// run holds no NSM, AL, ES, ET or CS, which the neutral step relies on. The scratch array is
// indexed by the same positions as the classes, so it must be as long as they are.
void ResolveWeakTypes(uint8_t *cls, uint8_t *scratch, const RunSequence &run) {
    // W1: NSM takes the previous type; after an isolate initiator or PDI it becomes ON.
    uint8_t previous = run.sos;
    for (uint32_t i = run.start; i < run.end; i++) {
        uint8_t c = cls[i];
        if (c == kQKBidiBN)
            continue;
        if (c == kQKBidiNSM) {
            bool after_isolate = previous == kQKBidiLRI || previous == kQKBidiRLI || previous == kQKBidiFSI ||
                                 previous == kQKBidiPDI;
            c = after_isolate ? uint8_t(kQKBidiON) : previous;
            cls[i] = c;
        }
        // The replaced class is what the next unit sees, so marks in a row all take the same type:
        // R NSM NSM becomes R R R. A mark at the start of the run takes sos.
        previous = c;
    }
    // W2: EN after AL (the nearest strong type) becomes AN.
    uint8_t strong = run.sos;
    // This has to run before AL is folded into R: digits after AL become AN, but digits after R
    // stay EN, and later the two could not be told apart.
    for (uint32_t i = run.start; i < run.end; i++) {
        uint8_t c = cls[i];
        if (c == kQKBidiL || c == kQKBidiR || c == kQKBidiAL)
            strong = c;
        else if (c == kQKBidiEN && strong == kQKBidiAL)
            cls[i] = kQKBidiAN;
    }
    // W3: AL becomes R.
    for (uint32_t i = run.start; i < run.end; i++)
        if (cls[i] == kQKBidiAL)
            cls[i] = kQKBidiR;
    // W4: single separators between numbers; the neighbours are read as they were before
    // this rule ran.
    std::memcpy(scratch + run.start, cls + run.start, run.end - run.start);
    for (uint32_t i = run.start; i < run.end; i++) {
        uint8_t c = scratch[i];
        if (c != kQKBidiES && c != kQKBidiCS)
            continue;
        // Only a lone separator with a number on each side qualifies. In "1,2" the comma becomes
        // EN; in "1,,2" each comma has the other as a neighbour and both stay CS. An ES such as
        // the plus sign joins EN only, never AN.
        int64_t p = PreviousInRun(scratch, run, i), n = NextInRun(scratch, run, i);
        if (p < 0 || n < 0)
            continue;
        uint8_t before = scratch[p], after = scratch[n];
        if (before == kQKBidiEN && after == kQKBidiEN)
            cls[i] = kQKBidiEN;
        else if (c == kQKBidiCS && before == kQKBidiAN && after == kQKBidiAN)
            cls[i] = kQKBidiAN;
    }
    // W5: a sequence of ET next to an EN becomes EN.
    for (uint32_t i = run.start; i < run.end;) {
        if (cls[i] != kQKBidiET) {
            i++;
            continue;
        }
        uint32_t first = i, last = i; // last ET of the sequence (BN may sit between)
        uint32_t j = i + 1;
        for (; j < run.end; j++) {
            if (cls[j] == kQKBidiET)
                last = j;
            else if (cls[j] != kQKBidiBN)
                break;
        }
        // The sequence is maximal, so neither neighbour is an ET. One EN on either side is enough:
        // the percent sign in "5%" becomes EN and then shares the fate of the digit.
        int64_t p = PreviousInRun(cls, run, first), n = NextInRun(cls, run, last);
        if ((p >= 0 && cls[p] == kQKBidiEN) || (n >= 0 && cls[n] == kQKBidiEN)) {
            for (uint32_t k = first; k <= last; k++)
                if (cls[k] == kQKBidiET)
                    cls[k] = kQKBidiEN;
        }
        i = last + 1;
    }
    // W6: the remaining separators and terminators become ON.
    for (uint32_t i = run.start; i < run.end; i++)
        if (cls[i] == kQKBidiES || cls[i] == kQKBidiET || cls[i] == kQKBidiCS)
            cls[i] = kQKBidiON;
    // W7: EN after L (the nearest strong type) becomes L.
    strong = run.sos;
    // AL is gone by now, so L and R alone set the direction. An EN turned into L stays at an even
    // run level, where one left as EN is raised by 2.
    for (uint32_t i = run.start; i < run.end; i++) {
        uint8_t c = cls[i];
        if (c == kQKBidiL || c == kQKBidiR)
            strong = c;
        else if (c == kQKBidiEN && strong == kQKBidiL)
            cls[i] = kQKBidiL;
    }
}

// Numbers count as R when they border neutrals. Everything else falls to L, so the class passed in
// must already be through the weak rules.
inline uint8_t StrongDirectionForNeutrals(uint8_t c) {
    return (c == kQKBidiR || c == kQKBidiEN || c == kQKBidiAN) ? uint8_t(kQKBidiR) : uint8_t(kQKBidiL);
}

void ResolveNeutralTypes(uint8_t *cls, const RunSequence &run) {
    for (uint32_t i = run.start; i < run.end;) {
        if (!IsNeutralOrIsolate(cls[i])) {
            i++;
            continue;
        }
        uint32_t first = i, last = i;
        uint32_t j = i + 1;
        for (; j < run.end; j++) {
            if (IsNeutralOrIsolate(cls[j]))
                last = j;
            else if (cls[j] != kQKBidiBN)
                break;
        }
        int64_t p = PreviousInRun(cls, run, first), n = NextInRun(cls, run, last);
        uint8_t before = StrongDirectionForNeutrals(p >= 0 ? cls[p] : run.sos);
        uint8_t after = StrongDirectionForNeutrals(n >= 0 ? cls[n] : run.eos);
        // At level 0, a space between R and R becomes R and later gets level 1. Between L and R
        // the sides differ, so it takes the run's own direction, L, and stays at 0.
        uint8_t direction = before == after ? before : DirectionOfLevel(run.level); // N1, else N2
        for (uint32_t k = first; k <= last; k++)
            if (cls[k] != kQKBidiBN)
                cls[k] = direction;
        i = last + 1;
    }
}

} // namespace

void QKBidiGetClassesOfChars(const char16_t *chars, uint32_t count, uint8_t *r_classes) {
    // Every Bidi_Class value fits a byte, so the one-byte read cannot fail.
    QKUnicodeGetPropertyOfChars(chars, count, kQKUnicodePropertyBidiClass, kQKUnicodePropertyResultUInt8,
                                r_classes);
}

uint32_t QKBidiResolveDirectionOfChars(const char16_t *chars, uint32_t count, uint32_t offset) {
    uint32_t depth = 0;
    for (uint32_t i = offset; i < count; i++) {
        uint32_t cp = chars[i];
        // A full pair is looked up as one code point and its second unit is skipped; a lone
        // surrogate is looked up by its own value.
        if (IsHighSurrogate(chars[i]) && i + 1 < count && IsLowSurrogate(chars[i + 1])) {
            cp = QKUnicodeSurrogatesToCodepoint(chars[i], chars[i + 1]);
            i++;
        }
        uint8_t c = ClassOfCodepoint(cp);
        if (c == kQKBidiLRI || c == kQKBidiRLI)
            depth++;
        else if (c == kQKBidiPDI) {
            // A PDI without a counted opener is passed over. Decrementing the unsigned depth from
            // 0 would wrap it and hide every strong character that follows.
            if (depth > 0)
                depth--;
        } else if (depth == 0) {
            if (c == kQKBidiL)
                return 0;
            if (c == kQKBidiR || c == kQKBidiAL)
                return 1;
        }
    }
    return 0;
}

// Any negative paragraph level asks the text, and any positive one counts as 1. The result pointer
// is set only on success; the two work arrays never leave this method.
bool QKBidiComputeLevelsOfChars(const char16_t *chars, uint32_t count, int32_t paragraph_level,
                                uint8_t *&r_levels) {
    uint8_t para = paragraph_level < 0 ? uint8_t(QKBidiResolveDirectionOfChars(chars, count, 0))
                                       : uint8_t(paragraph_level > 0 ? 1 : 0);

    uint8_t *levels, *cls = nullptr, *scratch = nullptr;
    if (!QKMemoryAllocate(count, levels))
        return false;
    if (!QKMemoryAllocate(count, cls) || !QKMemoryAllocate(count, scratch)) {
        // The scratch array is requested last, so it holds no block on this path; the class array
        // may hold none either.
        QKMemoryDeallocate(levels);
        QKMemoryDeallocate(cls);
        return false;
    }
    std::memset(levels, 0, count);
    QKBidiGetClassesOfChars(chars, count, cls);

    // Explicit levels. The bottom entry carries the paragraph level, so that closing the
    // outermost embedding returns to it (and not to 0 in a right-to-left paragraph).
    StatusEntry stack[kQKBidiMaxDepth + 1];
    uint32_t depth = 0;
    stack[0] = {para, 0, false};
    uint8_t current = para;
    // Openers past the stack limit are counted instead of pushed, so that their closers are
    // matched to them and do not pop valid entries. The count of valid isolates equals the number
    // of isolate entries on the stack.
    uint32_t overflow_isolates = 0, overflow_embeddings = 0, valid_isolates = 0;
    for (uint32_t i = 0; i < count; i++) {
        uint8_t c = cls[i];
        switch (c) {
        case kQKBidiRLE:
        case kQKBidiLRE:
        case kQKBidiRLO:
        case kQKBidiLRO: {
            bool rtl = c == kQKBidiRLE || c == kQKBidiRLO;
            // A push raises the level by at most 2, so 125 entries reach at most 250. The implicit
            // pass can add 2 more, and 252 still fits the level byte.
            if (depth < kQKBidiMaxDepth && overflow_isolates == 0 && overflow_embeddings == 0) {
                uint8_t level = rtl ? NextOdd(current) : NextEven(current);
                uint8_t override = c == kQKBidiRLO ? 2 : c == kQKBidiLRO ? 1 : 0;
                stack[++depth] = {level, override, false};
                current = level;
            } else if (overflow_isolates == 0)
                overflow_embeddings++;
            cls[i] = kQKBidiBN;
            levels[i] = current;
            break;
        }
        case kQKBidiRLI:
        case kQKBidiLRI:
        case kQKBidiFSI: {
            // The initiator itself keeps the outer level and is resolved with the text around the
            // isolate; the new level starts with the next unit.
            levels[i] = current;
            bool rtl = c == kQKBidiRLI || (c == kQKBidiFSI && QKBidiResolveDirectionOfChars(chars, count, i) != 0);
            if (depth < kQKBidiMaxDepth && overflow_isolates == 0 && overflow_embeddings == 0) {
                uint8_t level = rtl ? NextOdd(current) : NextEven(current);
                // The entry has no override, so an override outside the isolate does not reach the
                // text inside it.
                stack[++depth] = {level, 0, true};
                valid_isolates++;
                current = level;
            } else
                overflow_isolates++;
            break;
        }
        case kQKBidiPDI:
            if (overflow_isolates > 0)
                overflow_isolates--;
            else if (valid_isolates > 0) {
                // Closing an isolate also closes the embeddings left open inside it, both the
                // counted ones and, in the loop below, the pushed ones. The loop ends because a
                // nonzero count of valid isolates means an isolate entry is on the stack, above
                // the bottom one.
                overflow_embeddings = 0;
                while (!stack[depth].isolate)
                    depth--;
                depth--;
                valid_isolates--;
                current = stack[depth].level;
            }
            levels[i] = current;
            break;
        case kQKBidiPDF:
            // Inside an overflowed isolate a PDF changes nothing, since the embeddings opened
            // there were not counted either.
            if (overflow_isolates > 0) {
            } else if (overflow_embeddings > 0)
                overflow_embeddings--;
            else if (!stack[depth].isolate && depth > 0) {
                depth--;
                current = stack[depth].level;
            }
            cls[i] = kQKBidiBN;
            levels[i] = current;
            break;
        case kQKBidiBN:
            levels[i] = current;
            break;
        case kQKBidiB:
            levels[i] = para;
            break;
        default:
            levels[i] = current;
            // The override replaces the class itself, so all later rules see plain L or R. A digit
            // under RLO becomes R and gets no number increment.
            if (stack[depth].override == 1)
                cls[i] = kQKBidiL;
            else if (stack[depth].override == 2)
                cls[i] = kQKBidiR;
            break;
        }
    }

    // Level runs, each resolved as a sequence of its own.
    for (uint32_t start = 0; start < count;) {
        uint32_t end = start + 1;
        while (end < count && levels[end] == levels[start])
            end++;
        RunSequence run{start, end, levels[start], 0, 0};
        uint32_t before = para, after = para;
        // The levels read here are still the explicit ones. Adding the implicit increments inside
        // this loop would change the run borders and the neighbour levels for the runs that
        // follow.
        for (int64_t j = int64_t(start) - 1; j >= 0; j--)
            if (cls[j] != kQKBidiBN) {
                before = levels[j];
                break;
            }
        for (uint32_t j = end; j < count; j++)
            if (cls[j] != kQKBidiBN) {
                after = levels[j];
                break;
            }
        // The higher of the two levels decides. For a level 1 run inside level 0 text both
        // boundaries are R, and the level 0 run after it also starts with R, because 1 beats its
        // own 0.
        run.sos = DirectionOfLevel(before > run.level ? before : run.level);
        run.eos = DirectionOfLevel(after > run.level ? after : run.level);
        ResolveWeakTypes(cls, scratch, run);
        ResolveNeutralTypes(cls, run);
        start = end;
    }

    // Implicit levels.
    for (uint32_t i = 0; i < count; i++) {
        // At level 0, R goes to 1 and a remaining number to 2; at level 1, L and numbers go to 2
        // and R stays. BN matches no case and keeps its explicit level.
        uint8_t c = cls[i];
        if ((levels[i] & 1) == 0) {
            if (c == kQKBidiR)
                levels[i] += 1;
            else if (c == kQKBidiEN || c == kQKBidiAN)
                levels[i] += 2;
        } else if (c == kQKBidiL || c == kQKBidiEN || c == kQKBidiAN)
            levels[i] += 1;
    }

    QKMemoryDeallocate(cls);
    QKMemoryDeallocate(scratch);
    r_levels = levels;
    return true;
}

uint32_t QKStringResolveDirection(QKStringRef string, uint32_t offset) {
    // Native text is answered without a scan, as it has no character that could give 1.
    if (QKStringIsNative(string))
        return 0;
    const char16_t *chars = QKStringGetCharPtr(string);
    if (chars == nullptr)
        return 0;
    return QKBidiResolveDirectionOfChars(chars, QKStringGetLength(string), offset);
}

bool QKStringComputeBidiLevels(QKStringRef string, int32_t paragraph_level, uint8_t *&r_levels,
                               uint32_t &r_count) {
    uint32_t count = QKStringGetLength(string);
    // An empty string gets a literal, so that a null pointer from the string counts as failure
    // only when there is text to read.
    const char16_t *chars = count == 0 ? u"" : QKStringGetCharPtr(string);
    if (chars == nullptr)
        return false;
    if (!QKBidiComputeLevelsOfChars(chars, count, paragraph_level, r_levels))
        return false;
    r_count = count;
    return true;
}
