// Locales and break iterators over ICU.
//
// A QKLocale is a plain reference-counted record (not a value of the library) around one
// ICU locale. It caches its name parts and one shared ICU break iterator of each kind.
// A QKBreakIterator is a light handle on one of those shared iterators with its own copy
// of the text it walks. Because the iterator is shared, setting the text of a handle
// re-targets every handle of the same kind on the same locale: a handle is used to
// completion before another of its kind and locale sets its text.
#pragma once

#include "foundation/string.h"

#include <cstdint>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Locale;
class BreakIterator;
class UnicodeString;
U_NAMESPACE_END

// Break kinds.
constexpr uint32_t kQKBreakIteratorTypeCharacter = 0; // grapheme clusters
constexpr uint32_t kQKBreakIteratorTypeWord = 1;
constexpr uint32_t kQKBreakIteratorTypeLine = 2;
constexpr uint32_t kQKBreakIteratorTypeSentence = 3;
constexpr uint32_t kQKBreakIteratorTypeTitle = 4;
constexpr uint32_t kQKBreakIteratorTypeCount = 5;

// "No boundary" (ICU's UBRK_DONE).
constexpr int32_t kQKBreakIteratorDone = -1;

// Line and character orientations.
constexpr int32_t kQKLocaleOrientationLeftToRight = 0;
constexpr int32_t kQKLocaleOrientationRightToLeft = 1;
constexpr int32_t kQKLocaleOrientationTopToBottom = 2;
constexpr int32_t kQKLocaleOrientationBottomToTop = 3;
constexpr int32_t kQKLocaleOrientationUnknown = 4;

struct QKLocale {
    int32_t references;
    U_ICU_NAMESPACE::Locale *locale;
    // Cached name parts: each starts as the empty string and is filled on first request.
    QKStringRef name;
    QKStringRef language;
    QKStringRef country;
    QKStringRef script;
    // Shared iterators by kind, made on first request.
    U_ICU_NAMESPACE::BreakIterator *iterators[kQKBreakIteratorTypeCount];
    // The text each shared iterator walks now (owned by the handle that set it).
    const U_ICU_NAMESPACE::UnicodeString *current_texts[kQKBreakIteratorTypeCount];
};
typedef QKLocale *QKLocaleRef;

struct QKBreakIterator {
    U_ICU_NAMESPACE::BreakIterator *iterator; // borrowed from the locale
    U_ICU_NAMESPACE::UnicodeString *text;     // the handle's copy, or null
    // The locale is retained so that the shared iterator outlives the handle's use of it.
    QKLocaleRef locale;
    uint32_t kind;
};
typedef QKBreakIterator *QKBreakIteratorRef;

// The value library's default locale ("en_US"), alive between initialise and finalise.
extern QKLocaleRef kQKDefaultLocale;

// The engine's locales, made by engine initialise and released by engine close: "en_US"
// (graphemes and the native conversion use it) and the user's default locale. Before the
// engine makes the first, the library's default locale serves in its place.
extern QKLocaleRef QKbasiclocale;
extern QKLocaleRef QKsystemlocale;
inline QKLocaleRef QKLocaleGetBasic() {
    return QKbasiclocale != nullptr ? QKbasiclocale : kQKDefaultLocale;
}

// The library's locale step: ICU's u_init (its status is not looked at), then the default
// locale. Finalise releases the default locale.
bool QKLocaleInitialize();
void QKLocaleFinalize();

// "en_US" exactly gives ICU's en_US; any other name is handed to ICU as a locale
// identifier (language_COUNTRY and the like). A name whose characters are not all ASCII
// gives ICU's default locale.
bool QKLocaleCreateWithName(QKStringRef name, QKLocaleRef &r_locale);
// The locale of a Windows locale identifier (through ICU's identifier table).
bool QKLocaleCreateWithLCID(uint32_t lcid, QKLocaleRef &r_locale);
// The locale of the user's default locale identifier.
bool QKLocaleCreateForUser(QKLocaleRef &r_locale);
QKLocaleRef QKLocaleRetain(QKLocaleRef locale);
void QKLocaleRelease(QKLocaleRef locale);

// Borrowed; collation and case mapping use it.
const U_ICU_NAMESPACE::Locale &QKLocaleGetICULocale(QKLocaleRef locale);

// Borrowed name parts (the empty string when ICU has none).
QKStringRef QKLocaleGetName(QKLocaleRef locale);
QKStringRef QKLocaleGetLanguage(QKLocaleRef locale);
QKStringRef QKLocaleGetCountry(QKLocaleRef locale);
QKStringRef QKLocaleGetScript(QKLocaleRef locale);

// Display names of the first locale in the language of the second.
bool QKLocaleCopyDisplayName(QKLocaleRef locale, QKLocaleRef display_locale, QKStringRef &r_string);
bool QKLocaleCopyDisplayLanguage(QKLocaleRef locale, QKLocaleRef display_locale, QKStringRef &r_string);
bool QKLocaleCopyDisplayCountry(QKLocaleRef locale, QKLocaleRef display_locale, QKStringRef &r_string);
bool QKLocaleCopyDisplayScript(QKLocaleRef locale, QKLocaleRef display_locale, QKStringRef &r_string);

int32_t QKLocaleGetLineOrientation(QKLocaleRef locale);
int32_t QKLocaleGetCharacterOrientation(QKLocaleRef locale);

// ---------------------------------------------------------------------------------------
// Break iterators. Offsets are UTF-16 code-unit offsets; kQKBreakIteratorDone (-1) means
// no boundary.

bool QKLocaleBreakIteratorCreate(QKLocaleRef locale, uint32_t kind, QKBreakIteratorRef &r_iterator);
// Widens the string to UTF-16 in place, copies its units and sets the shared iterator on
// the copy; false when memory runs out (the handle then keeps its previous text).
bool QKBreakIteratorSetText(QKBreakIteratorRef iterator, QKStringRef string);
int32_t QKBreakIteratorNext(QKBreakIteratorRef iterator);
int32_t QKBreakIteratorAdvance(QKBreakIteratorRef iterator, int32_t count);
int32_t QKBreakIteratorFollowing(QKBreakIteratorRef iterator, int32_t offset);
int32_t QKBreakIteratorPreceding(QKBreakIteratorRef iterator, int32_t offset);
bool QKBreakIteratorIsBoundary(QKBreakIteratorRef iterator, int32_t offset);
void QKBreakIteratorDestroy(QKBreakIteratorRef iterator);

// The next segment after x_range (a word iterator already set on the string's text) that
// holds a letter or a decimal digit; false when none is left.
bool QKBreakIteratorNextWordRange(QKStringRef string, QKBreakIteratorRef iterator, QKStringRange &x_range);

// ---------------------------------------------------------------------------------------
// ICU glue.

bool QKStringCreateWithICUString(const U_ICU_NAMESPACE::UnicodeString &source, QKStringRef &r_string);
// Sets the ICU string to the string's UTF-16 units (widening the string in place first).
bool QKStringAssignToICUString(QKStringRef string, U_ICU_NAMESPACE::UnicodeString &r_target);
