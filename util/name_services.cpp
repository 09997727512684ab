#include "util/name_services.h"

#include "foundation/data.h"

#include <cstring>

// Minimal form: the value library's names are not built yet. Until they are, the names
// made here are custom values of a small process-wide table with the same rules: equal text
// gives the same record, and names equal caselessly form a group whose first member, the
// key, stands for it (members hold a reference on their key). The table has a fixed 1024
// chains and never rehashes. When the library's names arrive, these helpers become thin
// calls into them and this table goes.

namespace {

struct NameRecord {
    QKStringRef string; // immutable, one reference
    QKValueRef key;     // the group key (itself for a key)
    QKValueRef next;    // next name in the chain
    uint32_t hash;      // caseless hash of the text
};

constexpr uint32_t kChainCount = 1024;
QKValueRef s_chains[kChainCount];

NameRecord *Record(QKValueRef name) {
    return static_cast<NameRecord *>(QKValueGetCustomBytes(name));
}

void DestroyName(QKValueRef name);

const QKValueCustomCallbacks kNameCallbacks = {
    kQKValueCustomFlagUniqueByIdentity, DestroyName, nullptr, nullptr, nullptr, nullptr,
};

bool IsName(QKValueRef value) {
    return value != nullptr && QKValueGetTypeCode(value) == kQKValueTypeCodeCustom &&
           static_cast<QKCustomValue *>(value)->callbacks == &kNameCallbacks;
}

void DestroyName(QKValueRef name) {
    NameRecord *r = Record(name);
    QKValueRef *link = &s_chains[r->hash & (kChainCount - 1)];
    while (*link != nullptr && *link != name)
        link = &Record(*link)->next;
    if (*link == name)
        *link = r->next;
    if (r->key != name)
        QKValueRelease(r->key);
    QKValueRelease(r->string);
}

// The group key of text equal caselessly, or null.
QKValueRef FindKey(QKStringRef text, uint32_t hash) {
    for (QKValueRef n = s_chains[hash & (kChainCount - 1)]; n != nullptr; n = Record(n)->next) {
        NameRecord *r = Record(n);
        if (r->key == n && r->hash == hash && QKStringIsEqualTo(r->string, text, kQKStringOptionCaseless))
            return n;
    }
    return nullptr;
}

bool CreateName(QKStringRef text, QKNameRef &r_name) {
    uint32_t hash = QKStringHash(text, kQKStringOptionCaseless);
    QKValueRef key = FindKey(text, hash);
    if (key != nullptr) {
        for (QKValueRef n = s_chains[hash & (kChainCount - 1)]; n != nullptr; n = Record(n)->next) {
            if (Record(n)->key == key && QKStringIsEqualTo(Record(n)->string, text, kQKStringOptionExact)) {
                r_name = reinterpret_cast<QKNameRef>(QKValueRetain(n));
                return true;
            }
        }
    }
    QKStringRef copy;
    if (!QKStringCopy(text, copy))
        return false;
    QKValueRef name;
    if (!QKValueCreateCustom(&kNameCallbacks, sizeof(NameRecord), name)) {
        QKValueRelease(copy);
        return false;
    }
    NameRecord *r = Record(name);
    r->string = copy;
    r->hash = hash;
    r->key = key != nullptr ? QKValueRetain(key) : name;
    QKValueRef &chain = s_chains[hash & (kChainCount - 1)];
    r->next = chain;
    chain = name;
    r_name = reinterpret_cast<QKNameRef>(name);
    return true;
}

QKStringRef NameString(QKNameRef name) {
    return Record(reinterpret_cast<QKValueRef>(name))->string;
}

template <typename Use> auto WithSpanString(const QKCharSpan &span, Use use) -> decltype(use(QKStringRef())) {
    QKStringRef text;
    if (!QKStringCreateWithNativeChars(span.chars, span.length, text))
        return decltype(use(QKStringRef()))();
    auto result = use(text);
    QKValueRelease(text);
    return result;
}

} // namespace

bool QKNameCreateWithCString(const char *s, QKNameRef &r_name) {
    QKCharSpan span;
    span.assignCString(s);
    return QKNameCreateWithCharSpan(span, r_name);
}

bool QKNameCreateWithCharSpan(const QKCharSpan &span, QKNameRef &r_name) {
    return WithSpanString(span, [&](QKStringRef text) { return CreateName(text, r_name); });
}

QKNameRef QKNameLookupWithCString(const char *s) {
    QKCharSpan span;
    span.assignCString(s);
    return QKNameLookupWithCharSpan(span);
}

QKNameRef QKNameLookupWithCharSpan(const QKCharSpan &span) {
    return WithSpanString(span, [&](QKStringRef text) {
        return reinterpret_cast<QKNameRef>(FindKey(text, QKStringHash(text, kQKStringOptionCaseless)));
    });
}

const char *QKNameGetCString(QKNameRef name) {
    QKStringRef s = NameString(name);
    QKStringMakeNative(s);
    return QKStringGetCString(s);
}

char QKNameGetCharAt(QKNameRef name, uint32_t index) {
    char c;
    if (!QKUnicodeCharToNative(QKStringGetCharAtIndex(NameString(name), index), c))
        return '?';
    return c;
}

bool QKNameMatches(QKNameRef name, QKNameRef other, QKStringOptions options) {
    if (name == other)
        return true;
    if (options != kQKStringOptionCaseless || name == nullptr || other == nullptr)
        return false;
    return Record(reinterpret_cast<QKValueRef>(name))->key == Record(reinterpret_cast<QKValueRef>(other))->key;
}

bool QKNameIsEqualToCharSpan(QKNameRef name, const QKCharSpan &span, QKStringOptions options) {
    return QKStringIsEqualToNativeChars(NameString(name), span.chars, span.length, options);
}

bool QKNameIsEqualToCString(QKNameRef name, const char *s, QKStringOptions options) {
    return QKStringIsEqualToNativeChars(NameString(name), s, QKCStringLength(s), options);
}

bool QKCharSpanFromName(QKCharSpan &r_span, QKNameRef name) {
    return QKCharSpanFromString(r_span, NameString(name));
}

bool QKValueIsEmpty(QKValueRef value) {
    if (value == nullptr || value == kQKNull)
        return true;
    if (IsName(value))
        return QKStringGetLength(Record(value)->string) == 0;
    switch (QKValueGetTypeCode(value)) {
    case kQKValueTypeCodeNull:
        return true;
    case kQKValueTypeCodeString:
        return QKStringGetLength(static_cast<QKStringRef>(value)) == 0;
    case kQKValueTypeCodeData:
        return QKDataGetByteCount(static_cast<QKDataRef>(value)) == 0;
    default:
        // Minimal form: names, arrays and text lists of the value library do not exist yet;
        // their emptiness is read here once they do.
        return false;
    }
}
