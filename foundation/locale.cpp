// Locales and break iterators over ICU.
#include "foundation/locale.h"

#include "foundation/icu_data.h"

#include "foundation/value.h"
#include "platform/primitives/locale.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/uclean.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>

#include <cstring>

// Wraps ICU locales in reference-counted records and runs text segmentation on top of them. A
// record owns its ICU locale, a cache of name strings filled on demand, and at most one ICU break
// iterator for each kind. Break iterator handles borrow that ICU iterator and own only their copy
// of the text, so handles of the same locale and kind share one text and one position. Each handle
// retains its locale, which keeps the borrowed iterator alive. QKLocaleInitialize has to run
// before other ICU work, and the string library's empty value must exist before a locale is made.
QKLocaleRef kQKDefaultLocale = nullptr;
QKLocaleRef QKbasiclocale = nullptr;
QKLocaleRef QKsystemlocale = nullptr;

// Makes a record around an ICU locale, taking the locale over (deleted on failure).
static bool QKLocaleCreateWithICULocale(icu::Locale *icu_locale, QKLocaleRef &r_locale) {
    if (icu_locale == nullptr)
        return QKErrorThrow(kQKErrorOutOfMemory);
    QKLocaleRef locale;
    if (!QKMemoryNew(sizeof(QKLocale), locale)) {
        delete icu_locale;
        return false;
    }
    // The iterators and current_texts arrays are not set here, yet later code tests their slots
    // for null, so this relies on QKMemoryNew returning zeroed memory.
    locale->references = 1;
    locale->locale = icu_locale;
    // The empty string marks a part as not cached yet. The four fields are never null, so the
    // getters can return them and the release can drop them without a test.
    locale->name = QKValueRetain(kQKEmptyString);
    locale->language = QKValueRetain(kQKEmptyString);
    locale->country = QKValueRetain(kQKEmptyString);
    locale->script = QKValueRetain(kQKEmptyString);
    r_locale = locale;
    return true;
}

bool QKLocaleCreateWithName(QKStringRef name, QKLocaleRef &r_locale) {
    uint32_t length = QKStringGetLength(name);
    icu::Locale *icu_locale;
    if (QKStringIsNative(name)) {
        const char *chars = QKStringGetNativeCharPtr(name);
        if (chars == nullptr)
            return QKErrorThrow(kQKErrorOutOfMemory);
        // Shortcut that avoids the copy below; the resulting locale is the same. The length is
        // tested first because the characters are not assumed to end in a zero.
        if (length == 5 && memcmp(chars, "en_US", 5) == 0)
            icu_locale = new icu::Locale("en_US");
        else {
            // ICU reads a language argument that holds a whole identifier as that
            // identifier, so "fr_CA" works. The characters are copied to be sure of the
            // terminator (a native string may hold a zero byte).
            char *id;
            if (!QKMemoryAllocate(length + 1, id))
                return false;
            // For "fr_CA" this copies 5 bytes into a 6-byte buffer and puts the terminator at
            // index 5. A zero byte inside the name ends the identifier there.
            memcpy(id, chars, length);
            id[length] = 0;
            icu_locale = new icu::Locale(id);
            QKMemoryDeallocate(id);
        }
    } else {
        // A UTF-16 name whose units are all ASCII names the same locale as its native form
        // would; anything else is no locale identifier and gives ICU's default locale.
        char16_t units[ULOC_FULLNAME_CAPACITY];
        char id[ULOC_FULLNAME_CAPACITY];
        // Strictly less, so that the terminator still fits in id; a longer name goes straight to
        // the default locale.
        bool ascii = length < ULOC_FULLNAME_CAPACITY;
        if (ascii) {
            QKStringGetChars(name, 0, length, units);
            for (uint32_t i = 0; i < length && ascii; i++) {
                // Zero units are refused too, since they would cut the identifier short. With "fr"
                // followed by U+00E9 the third unit fails, the loop stops and the default locale
                // is used.
                ascii = units[i] > 0 && units[i] < 0x80;
                id[i] = static_cast<char>(units[i]);
            }
            id[ascii ? length : 0] = 0;
        }
        icu_locale = ascii ? new icu::Locale(id) : new icu::Locale();
    }
    return QKLocaleCreateWithICULocale(icu_locale, r_locale);
}

bool QKLocaleCreateWithLCID(uint32_t lcid, QKLocaleRef &r_locale) {
    UErrorCode status = U_ZERO_ERROR;
    // Sizing call: with no buffer ICU reports the length needed and sets the overflow status,
    // which is therefore not a failure here. LCID 0x0409 gives "en_US", length 5, so 6 bytes are
    // allocated below.
    int32_t length = uloc_getLocaleForLCID(lcid, nullptr, 0, &status);
    if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR)
        return false;
    if (length <= 0)
        return false;
    char *id;
    if (!QKMemoryNew(static_cast<size_t>(length) + 1, id))
        return false;
    // ICU functions do nothing when handed a failed status, so the overflow left by the sizing
    // call must be cleared before the real one.
    status = U_ZERO_ERROR;
    uloc_getLocaleForLCID(lcid, id, length + 1, &status);
    QKStringRef name;
    bool ok = U_SUCCESS(status) && QKStringCreateWithCString(id, name);
    QKMemoryDelete(id);
    if (!ok)
        return false;
    ok = QKLocaleCreateWithName(name, r_locale);
    // The new locale does not keep this string, so it is released whether or not the creation
    // succeeded.
    QKValueRelease(name);
    return ok;
}

bool QKLocaleCreateForUser(QKLocaleRef &r_locale) {
    return QKLocaleCreateWithLCID(QKPlatformGetUserDefaultLocaleId(), r_locale);
}

QKLocaleRef QKLocaleRetain(QKLocaleRef locale) {
    locale->references += 1;
    return locale;
}

void QKLocaleRelease(QKLocaleRef locale) {
    // Null is accepted. Reaching zero means no break iterator handle is left, because each holds a
    // reference. The current_texts entries are not deleted here, as the texts belong to the
    // handles.
    if (locale == nullptr || --locale->references > 0)
        return;
    delete locale->locale;
    QKValueRelease(locale->name);
    QKValueRelease(locale->language);
    QKValueRelease(locale->country);
    QKValueRelease(locale->script);
    for (icu::BreakIterator *iterator : locale->iterators)
        delete iterator;
    QKMemoryDelete(locale);
}

// Borrowed: the reference is good only while the caller keeps the locale alive.
const icu::Locale &QKLocaleGetICULocale(QKLocaleRef locale) { return *locale->locale; }

// A cached name part: the cache is rebuilt while it is empty, so a part ICU does not have
// (a locale without a country) is looked up again on every request.
static QKStringRef QKLocaleGetPart(QKStringRef &x_cache, const char *part) {
    if (!QKStringIsEmpty(x_cache))
        return x_cache;
    QKStringRef string;
    if (part != nullptr && part[0] != 0 && QKStringCreateWithCString(part, string)) {
        // The new string's reference moves into the cache, replacing the one held on the empty
        // string. Callers get a borrowed string and must not release it.
        QKValueRelease(x_cache);
        x_cache = string;
    }
    return x_cache;
}

QKStringRef QKLocaleGetName(QKLocaleRef locale) { return QKLocaleGetPart(locale->name, locale->locale->getName()); }
QKStringRef QKLocaleGetLanguage(QKLocaleRef locale) {
    return QKLocaleGetPart(locale->language, locale->locale->getLanguage());
}
QKStringRef QKLocaleGetCountry(QKLocaleRef locale) {
    return QKLocaleGetPart(locale->country, locale->locale->getCountry());
}
// Empty unless the identifier names a script: "zh_Hant_TW" gives "Hant", while "en_US" gives the
// empty string.
QKStringRef QKLocaleGetScript(QKLocaleRef locale) {
    return QKLocaleGetPart(locale->script, locale->locale->getScript());
}

// The name of locale, written in the language of display_locale. If ICU runs out of memory the
// string turns bogus, which the conversion reports as false; the three functions below work alike.
bool QKLocaleCopyDisplayName(QKLocaleRef locale, QKLocaleRef display_locale, QKStringRef &r_string) {
    icu::UnicodeString s;
    locale->locale->getDisplayName(*display_locale->locale, s);
    return QKStringCreateWithICUString(s, r_string);
}
bool QKLocaleCopyDisplayLanguage(QKLocaleRef locale, QKLocaleRef display_locale, QKStringRef &r_string) {
    icu::UnicodeString s;
    locale->locale->getDisplayLanguage(*display_locale->locale, s);
    return QKStringCreateWithICUString(s, r_string);
}
bool QKLocaleCopyDisplayCountry(QKLocaleRef locale, QKLocaleRef display_locale, QKStringRef &r_string) {
    icu::UnicodeString s;
    locale->locale->getDisplayCountry(*display_locale->locale, s);
    return QKStringCreateWithICUString(s, r_string);
}
bool QKLocaleCopyDisplayScript(QKLocaleRef locale, QKLocaleRef display_locale, QKStringRef &r_string) {
    icu::UnicodeString s;
    locale->locale->getDisplayScript(*display_locale->locale, s);
    return QKStringCreateWithICUString(s, r_string);
}

static int32_t QKLocaleOrientation(ULayoutType layout, UErrorCode status) {
    // A failed lookup and a layout ICU does not know give the same answer, so callers cannot tell
    // them apart.
    if (U_FAILURE(status))
        return kQKLocaleOrientationUnknown;
    switch (layout) {
    case ULOC_LAYOUT_LTR:
        return kQKLocaleOrientationLeftToRight;
    case ULOC_LAYOUT_RTL:
        return kQKLocaleOrientationRightToLeft;
    case ULOC_LAYOUT_TTB:
        return kQKLocaleOrientationTopToBottom;
    case ULOC_LAYOUT_BTT:
        return kQKLocaleOrientationBottomToTop;
    default:
        return kQKLocaleOrientationUnknown;
    }
}

// The direction in which lines follow one another, top to bottom for English; the direction within
// a line comes from the function below.
int32_t QKLocaleGetLineOrientation(QKLocaleRef locale) {
    UErrorCode status = U_ZERO_ERROR;
    ULayoutType layout = uloc_getLineOrientation(locale->locale->getName(), &status);
    return QKLocaleOrientation(layout, status);
}

int32_t QKLocaleGetCharacterOrientation(QKLocaleRef locale) {
    UErrorCode status = U_ZERO_ERROR;
    ULayoutType layout = uloc_getCharacterOrientation(locale->locale->getName(), &status);
    return QKLocaleOrientation(layout, status);
}

bool QKLocaleInitialize() {
#ifdef _WIN32
    // Must come before u_init, which already needs ICU's data.
    if (!QKIcuDataSetUp())
        return false;
#endif
    UErrorCode status = U_ZERO_ERROR;
    u_init(&status);
    return QKLocaleCreateWithICULocale(new icu::Locale("en_US"), kQKDefaultLocale);
}

void QKLocaleFinalize() {
    // Drops only the library's own reference; a holder that retained the locale keeps it. Clearing
    // the pointer makes a second call harmless.
    QKLocaleRelease(kQKDefaultLocale);
    kQKDefaultLocale = nullptr;
}

// ---------------------------------------------------------------------------------------
// Break iterators.

bool QKLocaleBreakIteratorCreate(QKLocaleRef locale, uint32_t kind, QKBreakIteratorRef &r_iterator) {
    // kind indexes both per-kind arrays of the locale, so it has to be checked before either is
    // touched.
    if (kind >= kQKBreakIteratorTypeCount)
        return false;
    if (locale->iterators[kind] == nullptr) {
        UErrorCode status = U_ZERO_ERROR;
        icu::BreakIterator *made = nullptr;
        switch (kind) {
        case kQKBreakIteratorTypeCharacter:
            made = icu::BreakIterator::createCharacterInstance(*locale->locale, status);
            break;
        case kQKBreakIteratorTypeWord:
            made = icu::BreakIterator::createWordInstance(*locale->locale, status);
            break;
        case kQKBreakIteratorTypeLine:
            made = icu::BreakIterator::createLineInstance(*locale->locale, status);
            break;
        case kQKBreakIteratorTypeSentence:
            made = icu::BreakIterator::createSentenceInstance(*locale->locale, status);
            break;
        case kQKBreakIteratorTypeTitle:
            made = icu::BreakIterator::createTitleInstance(*locale->locale, status);
            break;
        }
        // The cache stays empty on failure, so that a later request tries again.
        if (made == nullptr || U_FAILURE(status)) {
            delete made;
            return false;
        }
        locale->iterators[kind] = made;
    }
    QKBreakIteratorRef iterator;
    if (!QKMemoryNew(sizeof(QKBreakIterator), iterator))
        return false;
    // Borrowed from the locale, never deleted through the handle. A second handle of this kind
    // gets the same pointer, so setting its text also changes what the first one walks.
    iterator->iterator = locale->iterators[kind];
    iterator->text = nullptr;
    iterator->locale = QKLocaleRetain(locale);
    iterator->kind = kind;
    r_iterator = iterator;
    return true;
}

bool QKBreakIteratorSetText(QKBreakIteratorRef iterator, QKStringRef string) {
    const char16_t *chars = QKStringGetCharPtr(string);
    if (chars == nullptr)
        return false;
    // A private copy, so the caller may edit or release the string afterwards without disturbing
    // the iterator.
    icu::UnicodeString *text = new icu::UnicodeString(chars, static_cast<int32_t>(QKStringGetLength(string)));
    if (text == nullptr || text->isBogus()) {
        delete text;
        return QKErrorThrow(kQKErrorOutOfMemory);
    }
    // The ICU iterator keeps a reference to the text, so it is pointed at the new copy
    // before the old one goes.
    iterator->iterator->setText(*text);
    delete iterator->text;
    iterator->text = text;
    // Records whose text the shared iterator now reads; QKBreakIteratorDestroy depends on it.
    iterator->locale->current_texts[iterator->kind] = text;
    return true;
}

int32_t QKBreakIteratorNext(QKBreakIteratorRef iterator) { return iterator->iterator->next(); }

// A negative count steps backwards, and zero returns the current position.
int32_t QKBreakIteratorAdvance(QKBreakIteratorRef iterator, int32_t count) {
    return iterator->iterator->next(count);
}

// Finds the first boundary strictly after offset and moves there, so a later QKBreakIteratorNext
// continues from it.
int32_t QKBreakIteratorFollowing(QKBreakIteratorRef iterator, int32_t offset) {
    return iterator->iterator->following(offset);
}

int32_t QKBreakIteratorPreceding(QKBreakIteratorRef iterator, int32_t offset) {
    return iterator->iterator->preceding(offset);
}

// Not a pure query: ICU moves the iterator to offset, or to the next boundary when offset is not
// one.
bool QKBreakIteratorIsBoundary(QKBreakIteratorRef iterator, int32_t offset) {
    return iterator->iterator->isBoundary(offset) != 0;
}

void QKBreakIteratorDestroy(QKBreakIteratorRef iterator) {
    if (iterator == nullptr)
        return;
    QKLocaleRef locale = iterator->locale;
    // If handle A set its text and handle B then set another, the entry is B's, so destroying A
    // leaves the iterator alone.
    if (iterator->text != nullptr && locale->current_texts[iterator->kind] == iterator->text) {
        // The shared iterator must not be left holding the text that goes now: it is
        // pointed at a static empty text instead.
        static const char16_t kEmpty[1] = {0};
        UErrorCode status = U_ZERO_ERROR;
        UText *empty = utext_openUChars(nullptr, kEmpty, 0, &status);
        if (U_SUCCESS(status))
            iterator->iterator->setText(empty, status);
        // ICU's iterator works on its own shallow clone of the UText, so this one can be closed at
        // once. The characters are not cloned, which is why they are static.
        utext_close(empty);
        locale->current_texts[iterator->kind] = nullptr;
    }
    delete iterator->text;
    QKMemoryDelete(iterator);
    // Last, because this may delete the locale together with the ICU iterator used above.
    QKLocaleRelease(locale);
}

// Alphabetic or a decimal digit: what makes a segment a word.
static bool QKBreakIteratorIsWordChar(UChar32 c) {
    // Spaces, punctuation and other numerics such as U+00BD do not count.
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_charType(c) == U_DECIMAL_DIGIT_NUMBER;
}

// Searches from the end of x_range and overwrites it with the next word; start with an empty range
// at 0. The iterator must already hold the same text as string. For "Hi, Bob", {0, 0} gives {0,
// 2}; the next call skips the comma and the space and gives {4, 3}; a third returns false and
// leaves the range as it was.
bool QKBreakIteratorNextWordRange(QKStringRef string, QKBreakIteratorRef iterator, QKStringRange &x_range) {
    const char16_t *chars = QKStringGetCharPtr(string);
    if (chars == nullptr)
        return false;
    const uint32_t length = QKStringGetLength(string);
    const uint32_t end = x_range.start + x_range.count;
    if (end > length || end > INT32_MAX)
        return false;

    int32_t previous = static_cast<int32_t>(end);
    // The incoming end need not be a boundary: on "Hi", a range of {0, 1} yields {1, 1}, the rest
    // of that segment.
    int32_t boundary = iterator->iterator->following(previous);
    while (boundary != kQKBreakIteratorDone) {
        uint32_t limit = static_cast<uint32_t>(boundary) < length ? static_cast<uint32_t>(boundary) : length;
        for (uint32_t i = static_cast<uint32_t>(previous); i < limit;) {
            UChar32 c;
            // Steps over one or two units, so a letter outside the BMP is tested whole; an
            // unpaired surrogate is not a word character.
            U16_NEXT(chars, i, length, c);
            if (QKBreakIteratorIsWordChar(c)) {
                x_range.start = static_cast<uint32_t>(previous);
                x_range.count = static_cast<uint32_t>(boundary - previous);
                return true;
            }
        }
        previous = boundary;
        boundary = iterator->iterator->next();
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// ICU glue.

bool QKStringCreateWithICUString(const icu::UnicodeString &source, QKStringRef &r_string) {
    if (source.isBogus())
        return false;
    // ICU's buffer need not end in a zero, so the length is passed along.
    return QKStringCreateWithChars(source.getBuffer(), static_cast<uint32_t>(source.length()), r_string);
}

bool QKStringAssignToICUString(QKStringRef string, icu::UnicodeString &r_target) {
    const char16_t *chars = QKStringGetCharPtr(string);
    if (chars == nullptr)
        return false;
    // Copies the characters, so the target does not depend on string afterwards. A failed
    // allocation shows up as a bogus target.
    r_target.setTo(chars, static_cast<int32_t>(QKStringGetLength(string)));
    return !r_target.isBogus();
}
