// Transfer data and pasteboards (see transfer_data.h).
#include "runtime/transfer_data.h"

#include "runtime/display.h"

#include <new>

namespace {

const QKTransferConversions *s_conversions;
bool (*s_drag_over)();

const char *const kTypeNames[] = {nullptr, "text",  "unicode", "styles",  "styledText", "rtf",
                                  "html",  "image", "files",   "private", "objects"};
constexpr uint32_t kTypeCount = sizeof(kTypeNames) / sizeof(kTypeNames[0]);

bool IsTextGroup(uint32_t type) {
    return (type >= kQKTransferTypeText && type <= kQKTransferTypeHTML) || type == kQKTransferTypeFiles;
}

bool IsKind(QKValueRef value, uint32_t code) {
    return value != nullptr && QKValueGetTypeCode(value) == code;
}

bool EncodeUnicode(QKValueRef value, QKValueRef &r_data) {
    if (!IsKind(value, kQKValueTypeCodeString))
        return false;
    QKDataRef data = nullptr;
    if (!QKStringEncode(static_cast<QKStringRef>(value), kQKStringEncodingUTF16, false, data))
        return false;
    r_data = data;
    return true;
}

bool DecodeUnicodeString(QKValueRef value, QKStringRef &r_string) {
    return IsKind(value, kQKValueTypeCodeData) &&
           QKStringDecode(static_cast<QKDataRef>(value), kQKStringEncodingUTF16, false, r_string);
}

bool DecodeUnicode(QKValueRef value, QKValueRef &r_string) {
    QKStringRef string = nullptr;
    if (!DecodeUnicodeString(value, string))
        return false;
    r_string = string;
    return true;
}

// Native bytes (data) or a string, as a native-text string.
bool AsNativeString(QKValueRef value, QKStringRef &r_string) {
    if (IsKind(value, kQKValueTypeCodeString)) {
        r_string = static_cast<QKStringRef>(QKValueRetain(value));
        return true;
    }
    if (IsKind(value, kQKValueTypeCodeData))
        return QKStringDecode(static_cast<QKDataRef>(value), kQKStringEncodingNative, false, r_string);
    return false;
}

// Any text-group value of the type as a styles pickle.
bool ToStyles(uint32_t type, QKValueRef value, QKDataRef &r_styles) {
    const QKTransferConversions *c = s_conversions;
    if (c == nullptr)
        return false;
    switch (type) {
    case kQKTransferTypeStyles:
        if (!IsKind(value, kQKValueTypeCodeData))
            return false;
        r_styles = static_cast<QKDataRef>(QKValueRetain(value));
        return true;
    case kQKTransferTypeUnicode:
        return IsKind(value, kQKValueTypeCodeData) && c->unicode_to_styles(static_cast<QKDataRef>(value), r_styles);
    case kQKTransferTypeStyledText: return c->styled_text_to_styles(value, r_styles);
    case kQKTransferTypeHTML: return c->html_to_styles(value, r_styles);
    case kQKTransferTypeText:
    case kQKTransferTypeRTF:
    case kQKTransferTypeFiles: {
        // A files entry reads as its decoded list taken as plain text.
        QKStringRef text = nullptr;
        bool ok = type == kQKTransferTypeFiles ? DecodeUnicodeString(value, text) : AsNativeString(value, text);
        if (ok)
            ok = type == kQKTransferTypeRTF ? c->rtf_to_styles(text, r_styles) : c->text_to_styles(text, r_styles);
        QKValueRelease(text);
        return ok;
    }
    default: return false;
    }
}

bool FromStyles(QKDataRef styles, uint32_t wanted, QKValueRef &r_value) {
    const QKTransferConversions *c = s_conversions;
    if (c == nullptr)
        return false;
    QKStringRef text = nullptr;
    QKDataRef data = nullptr;
    QKArrayRef array = nullptr;
    bool ok = false;
    switch (wanted) {
    case kQKTransferTypeText:
    case kQKTransferTypeFiles: ok = c->styles_to_text(styles, text); r_value = text; break;
    case kQKTransferTypeUnicode: ok = c->styles_to_unicode(styles, data); r_value = data; break;
    case kQKTransferTypeStyles: ok = true; r_value = QKValueRetain(styles); break;
    case kQKTransferTypeStyledText: ok = c->styles_to_styled_text(styles, array); r_value = array; break;
    case kQKTransferTypeRTF: ok = c->styles_to_rtf(styles, data); r_value = data; break;
    case kQKTransferTypeHTML: ok = c->styles_to_html(styles, data); r_value = data; break;
    default: break;
    }
    return ok;
}

// The value of the chosen type as the wanted one.
bool Convert(uint32_t chosen, uint32_t wanted, QKValueRef value, QKValueRef &r_value) {
    if (chosen == wanted) {
        if (wanted == kQKTransferTypeFiles)
            return DecodeUnicode(value, r_value);
        // System text arrives as native bytes; scripts read text as a string.
        if (wanted == kQKTransferTypeText) {
            QKStringRef text = nullptr;
            if (!AsNativeString(value, text))
                return false;
            r_value = text;
            return true;
        }
        r_value = QKValueRetain(value);
        return true;
    }
    if (chosen == kQKTransferTypeUnicode && (wanted == kQKTransferTypeFiles || wanted == kQKTransferTypeText))
        return DecodeUnicode(value, r_value);
    if (chosen == kQKTransferTypeText && wanted == kQKTransferTypeUnicode) {
        QKStringRef text = nullptr;
        if (!AsNativeString(value, text))
            return false;
        bool ok = EncodeUnicode(text, r_value);
        QKValueRelease(text);
        return ok;
    }
    if (!IsTextGroup(chosen) || !IsTextGroup(wanted))
        return false;
    QKDataRef styles = nullptr;
    if (!ToStyles(chosen, value, styles))
        return false;
    bool ok = FromStyles(styles, wanted, r_value);
    QKValueRelease(styles);
    return ok;
}

template <typename T> void Replace(T *&x_slot, T *value) {
    if (value != nullptr)
        value->retain();
    if (x_slot != nullptr)
        x_slot->release();
    x_slot = value;
}

} // namespace

uint32_t QKTransferTypeFromName(QKNameRef name) {
    if (name == nullptr)
        return kQKTransferTypeNone;
    for (uint32_t type = 1; type < kTypeCount; type++) {
        QKNameRef known = QKNameMakeConstant(kTypeNames[type]);
        if (known != nullptr && QKNameIsEqualTo(name, known))
            return type;
    }
    return kQKTransferTypeNone;
}

QKNameRef QKTransferTypeToName(uint32_t type) {
    if (type == 0 || type >= kTypeCount)
        return kQKEmptyName;
    QKNameRef name = QKNameMakeConstant(kTypeNames[type]);
    return name != nullptr ? name : kQKEmptyName;
}

bool QKTransferTypesAreConvertible(uint32_t available, uint32_t wanted) {
    return available == wanted || (IsTextGroup(available) && IsTextGroup(wanted));
}

void QKTransferSetConversions(const QKTransferConversions *table) {
    s_conversions = table;
}

const QKTransferConversions *QKTransferGetConversions() {
    return s_conversions;
}

void QKTransferSetDragOverHook(bool (*hook)()) {
    s_drag_over = hook;
}

// ---------------------------------------------------------------------------------------
// Normalisation: plain text and file lists become UTF-16, every styled form one styles
// pickle, the rest is kept as given.

bool QKTransferNormaliseForStore(uint32_t type, QKValueRef value, uint32_t &r_type, QKValueRef &r_value) {
    if (value == nullptr)
        return false;
    switch (type) {
    case kQKTransferTypeText:
        r_type = kQKTransferTypeUnicode;
        return EncodeUnicode(value, r_value);
    case kQKTransferTypeFiles:
        r_type = kQKTransferTypeFiles;
        return EncodeUnicode(value, r_value);
    case kQKTransferTypeStyledText:
    case kQKTransferTypeRTF:
    case kQKTransferTypeHTML: {
        QKDataRef styles = nullptr;
        if (!ToStyles(type, value, styles))
            return false;
        r_type = kQKTransferTypeStyles;
        r_value = styles;
        return true;
    }
    case kQKTransferTypeUnicode:
    case kQKTransferTypeStyles:
    case kQKTransferTypeImage:
    case kQKTransferTypePrivate:
    case kQKTransferTypeObjects:
        r_type = type;
        r_value = QKValueRetain(value);
        return true;
    default: return false;
    }
}

// ---------------------------------------------------------------------------------------
// The in-memory pasteboard.

QKPasteboard *QKPasteboardCreate() {
    return new (std::nothrow) QKPasteboard;
}

QKPasteboard::~QKPasteboard() {
    for (uint32_t i = 0; i < m_count; i++)
        QKValueRelease(m_values[i]);
    QKMemoryDeleteArray(m_types);
    QKMemoryDeleteArray(m_values);
}

void QKPasteboard::retain() {
    m_references++;
}

void QKPasteboard::release() {
    if (--m_references == 0)
        delete this;
}

bool QKPasteboard::getTypes(const uint32_t *&r_types, uint32_t &r_count) {
    r_types = m_types;
    r_count = m_count;
    return true;
}

bool QKPasteboard::fetch(uint32_t type, QKValueRef &r_value) {
    for (uint32_t i = 0; i < m_count; i++) {
        if (m_types[i] == type) {
            r_value = QKValueRetain(m_values[i]);
            return true;
        }
    }
    return false;
}

bool QKPasteboard::add(uint32_t type, QKValueRef value) {
    uint32_t stored_type = 0;
    QKValueRef stored = nullptr;
    if (!QKTransferNormaliseForStore(type, value, stored_type, stored))
        return false;
    for (uint32_t i = 0; i < m_count; i++) {
        if (m_types[i] == stored_type) {
            QKValueRelease(m_values[i]);
            m_values[i] = stored;
            return true;
        }
    }
    // Both arrays grow together; the first that grows keeps its old contents when the
    // second cannot, so a failure changes nothing the pasteboard shows.
    uint32_t *types = m_types;
    QKValueRef *values = m_values;
    if (!QKMemoryReallocateTyped(types, sizeof(uint32_t) * (size_t(m_count) + 1), types)) {
        QKValueRelease(stored);
        return false;
    }
    m_types = types;
    if (!QKMemoryReallocateTyped(values, sizeof(QKValueRef) * (size_t(m_count) + 1), values)) {
        QKValueRelease(stored);
        return false;
    }
    m_values = values;
    m_types[m_count] = stored_type;
    m_values[m_count] = stored;
    m_count++;
    return true;
}

// ---------------------------------------------------------------------------------------
// Locks and fetches.

QKTransferData::~QKTransferData() {
    if (m_locked != nullptr)
        m_locked->release();
    if (m_store != nullptr)
        m_store->release();
}

bool QKTransferData::lock() {
    if (m_lock_count == 0) {
        QKPasteboard *pasteboard = nullptr;
        if (m_store_level > 0 && m_store != nullptr) {
            pasteboard = m_store;
            pasteboard->retain();
        } else {
            pasteboard = pull();
        }
        if (pasteboard == nullptr)
            return false;
        m_locked = pasteboard;
    }
    m_lock_count++;
    return true;
}

void QKTransferData::unlock() {
    if (m_lock_count == 0)
        return;
    if (--m_lock_count == 0 && m_locked != nullptr) {
        m_locked->release();
        m_locked = nullptr;
    }
}

bool QKTransferData::getTypes(const uint32_t *&r_types, uint32_t &r_count) {
    if (m_lock_count == 0 || m_locked == nullptr)
        return false;
    return m_locked->getTypes(r_types, r_count);
}

bool QKTransferData::contains(uint32_t type, bool allow_conversion) {
    if (!lock())
        return false;
    const uint32_t *types = nullptr;
    uint32_t count = 0;
    bool found = false;
    if (getTypes(types, count))
        for (uint32_t i = 0; i < count && !found; i++)
            found = types[i] == type || (allow_conversion && QKTransferTypesAreConvertible(types[i], type));
    unlock();
    return found;
}

bool QKTransferData::fetch(uint32_t type, QKValueRef &r_value) {
    if (!lock())
        return false;
    const uint32_t *types = nullptr;
    uint32_t count = 0;
    uint32_t chosen = kQKTransferTypeNone;
    if (getTypes(types, count))
        for (uint32_t i = 0; i < count && chosen == kQKTransferTypeNone; i++)
            if (QKTransferTypesAreConvertible(types[i], type))
                chosen = types[i];
    QKValueRef value = nullptr;
    bool fetched = chosen != kQKTransferTypeNone && m_locked->fetch(chosen, value);
    unlock();
    if (!fetched)
        return false;
    QKValueRef converted = nullptr;
    bool ok = Convert(chosen, type, value, converted);
    QKValueRelease(value);
    if (ok)
        r_value = converted;
    return ok;
}

QKParagraph *QKTransferData::fetchParagraphs(QKField *field) {
    const QKTransferConversions *c = s_conversions;
    if (c == nullptr || field == nullptr || !lock())
        return nullptr;
    QKParagraph *paragraphs = nullptr;
    QKValueRef value = nullptr;
    if (contains(kQKTransferTypeStyles, false)) {
        if (m_locked->fetch(kQKTransferTypeStyles, value) && IsKind(value, kQKValueTypeCodeData))
            paragraphs = c->styles_to_paragraphs(field, static_cast<QKDataRef>(value));
    } else if (contains(kQKTransferTypeUnicode, false)) {
        if (m_locked->fetch(kQKTransferTypeUnicode, value) && IsKind(value, kQKValueTypeCodeData))
            paragraphs = c->unicode_to_paragraphs(field, static_cast<QKDataRef>(value));
    } else if (contains(kQKTransferTypeText, true)) {
        QKValueRef unicode = nullptr;
        if (fetch(kQKTransferTypeUnicode, unicode) && IsKind(unicode, kQKValueTypeCodeData))
            paragraphs = c->unicode_to_paragraphs(field, static_cast<QKDataRef>(unicode));
        QKValueRelease(unicode);
    }
    QKValueRelease(value);
    unlock();
    return paragraphs;
}

// ---------------------------------------------------------------------------------------
// Store levels.

bool QKTransferData::beginStore() {
    if (m_store_level++ == 0)
        m_store = QKPasteboardCreate();
    return true;
}

bool QKTransferData::endStore() {
    if (m_store_level == 0)
        return false;
    if (--m_store_level > 0)
        return true;
    QKPasteboard *pasteboard = m_store;
    m_store = nullptr;
    if (pasteboard == nullptr)
        return false;
    bool pushed = push(pasteboard);
    pasteboard->release();
    return pushed;
}

bool QKTransferData::store(uint32_t type, QKValueRef value) {
    beginStore();
    bool added = m_store != nullptr && m_store->add(type, value);
    bool ended = endStore();
    return added && ended;
}

// ---------------------------------------------------------------------------------------
// The three engine objects.

QKClipboardData::~QKClipboardData() {
    if (m_pushed != nullptr)
        m_pushed->release();
}

QKPasteboard *QKClipboardData::pull() {
    if (QKdisplay == nullptr)
        return nullptr;
    if (m_pushed != nullptr && QKdisplay->ownsClipboard()) {
        m_pushed->retain();
        return m_pushed;
    }
    return QKdisplay->getClipboard();
}

bool QKClipboardData::push(QKPasteboard *pasteboard) {
    Replace<QKPasteboard>(m_pushed, nullptr);
    if (QKdisplay == nullptr || !QKdisplay->setClipboard(pasteboard))
        return false;
    Replace(m_pushed, pasteboard);
    return true;
}

QKPasteboard *QKSelectionData::pull() {
    if (QKdisplay == nullptr)
        return nullptr;
    if (m_pushed != nullptr && QKdisplay->ownsSelection()) {
        m_pushed->retain();
        return m_pushed;
    }
    return QKdisplay->getSelection();
}

bool QKSelectionData::push(QKPasteboard *pasteboard) {
    Replace<QKPasteboard>(m_pushed, nullptr);
    if (QKdisplay == nullptr || !QKdisplay->setSelection(pasteboard))
        return false;
    Replace(m_pushed, pasteboard);
    return true;
}

QKDragData::~QKDragData() {
    Replace<QKPasteboard>(m_drop, nullptr);
    Replace<QKPasteboard>(m_source, nullptr);
}

QKPasteboard *QKDragData::pull() {
    QKPasteboard *pasteboard = s_drag_over != nullptr && s_drag_over() ? m_drop : m_source;
    if (pasteboard != nullptr)
        pasteboard->retain();
    return pasteboard;
}

bool QKDragData::push(QKPasteboard *pasteboard) {
    Replace(m_source, pasteboard);
    return true;
}

void QKDragData::setDropPasteboard(QKPasteboard *pasteboard) {
    Replace(m_drop, pasteboard);
}

void QKDragData::releaseSourcePasteboard() {
    Replace<QKPasteboard>(m_source, nullptr);
}

QKClipboardData *QKclipboarddata;
QKSelectionData *QKselectiondata;
QKDragData *QKdragdata;

bool QKTransferDataCreateAll() {
    QKTransferDataDestroyAll();
    QKclipboarddata = new (std::nothrow) QKClipboardData;
    QKselectiondata = new (std::nothrow) QKSelectionData;
    QKdragdata = new (std::nothrow) QKDragData;
    return QKclipboarddata != nullptr && QKselectiondata != nullptr && QKdragdata != nullptr;
}

void QKTransferDataDestroyAll() {
    delete QKclipboarddata;
    delete QKselectiondata;
    delete QKdragdata;
    QKclipboarddata = nullptr;
    QKselectiondata = nullptr;
    QKdragdata = nullptr;
}
