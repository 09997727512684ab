// The stack record as far as this build has stacks: the object record, the stack's fields,
// its substacks. In the file (v the version):
//
//   tag 3, the object record (the stack's own empty block first in its extended data),
//   four zero bytes, icon u32, title (flag bit 25), decorations u16 (bit 21) and the window
//   shape u32 (decorations bit 5 without 15), four u16 size limits (bit 24), externals
//   (string value), the logical font table (read from 1301), stack files (bit 31), the
//   menubar (bit 17), link colours (bit 5), custom property sets; then its cards, controls
//   and clips (tagged records); then, for a main stack, its substacks (tag 3 each).
//
// Minimal form: stacks, cards and their records (issues 'Stack, card and group objects ...'
// and 'Stack files ...') are not built. A stack keeps its title (as its label) and script;
// the decorations, window shape, size limits, externals, stack files, menubar, link
// colours and custom property sets of a file are read and dropped (their flags cleared), a
// stack is written without cards, and a record with cards, controls or clips fails to
// load. The object lookups and window operations of the stack answer as a stack without a
// window.
#include "stacks/stack.h"

#include "kernel/globals.h"
#include "kernel/mode_hooks.h"
#include "objects/object_record.h"
#include "objects/object_stream.h"
#include "stacks/logical_font_table.h"
#include "stacks/stream_primitives.h"

constexpr uint32_t kStackRecordTag = 3;
constexpr uint32_t kCustomPropertySetTag = 24;

// Stack flags of the record.
constexpr uint32_t kFlagFontIndex = 1u << 3;
constexpr uint32_t kFlagLinkColors = 1u << 5;
constexpr uint32_t kFlagOldFile = 1u << 6;
constexpr uint32_t kFlagBit8 = 1u << 8;
constexpr uint32_t kFlagMenubar = 1u << 17;
constexpr uint32_t kFlagDecorations = 1u << 21;
constexpr uint32_t kFlagResizable = 1u << 24;
constexpr uint32_t kFlagTitle = 1u << 25;
constexpr uint32_t kFlagBit27 = 1u << 27;
constexpr uint32_t kFlagBit30 = 1u << 30;
constexpr uint32_t kFlagStackFiles = 1u << 31;
// The fields this build does not keep.
constexpr uint32_t kFlagsDropped = kFlagLinkColors | kFlagMenubar | kFlagDecorations | kFlagResizable | kFlagStackFiles;
// Run-time state: the file's character set was Mac Roman.
constexpr uint32_t kStateMacRoman = 1u << 28;

// ---------------------------------------------------------------------------------------
// Save.

static uint32_t WriteTitle(QKStringRef title, QKFileHandle *stream, uint32_t version) {
    if (version >= 7000)
        return QKStreamWriteStringValue(title, stream, true, 2);
    if (version >= 5500)
        return QKStreamWriteUTF8CString(title, stream, 2);
    return QKStreamWriteNativeOrUTF16String(title, stream, false, 2);
}

static void AssignFlags(QKObject *object, uint32_t flags) {
    object->setFlag(false, ~flags);
    object->setFlag(true, flags);
}

uint32_t QKStack::save(QKFileHandle *stream, uint32_t part, bool force_extended) {
    uint32_t version = QKstackfileversion;
    if (!QKLogicalFontTableCollect(this, 0))
        return kQKStreamError;
    uint32_t flags = getFlags() & ~(kFlagsDropped | kFlagBit30 | kFlagTitle);
    if (!QKStringIsEmpty(m_title))
        flags |= kFlagTitle;
    AssignFlags(this, flags | (version < 2700 ? kFlagOldFile : 0));

    uint32_t status = QKStreamWriteUInt8(kStackRecordTag, stream);
    if (status == kQKStreamOk)
        status = QKObject::save(stream, part, true);
    AssignFlags(this, flags);
    // Two empty strings of width 2, the icon.
    if (status == kQKStreamOk)
        status = QKStreamWriteUInt32(0, stream);
    if (status == kQKStreamOk)
        status = QKStreamWriteUInt32(0, stream);
    if (status == kQKStreamOk && (flags & kFlagTitle) != 0)
        status = WriteTitle(m_title, stream, version);
    if (status == kQKStreamOk)
        status = QKStreamWriteStringValue(kQKEmptyString, stream, version >= 7000, 2);
    if (status == kQKStreamOk)
        status = QKLogicalFontTableWrite(stream, version);
    QKListNode *node = m_substacks;
    if (node != nullptr) {
        do {
            if (status == kQKStreamOk)
                status = static_cast<QKStack *>(node)->save(stream, part, force_extended);
            node = node->next();
        } while (node != m_substacks);
    }
    return status;
}

uint32_t QKStack::saveExtendedData(QKObjectOutputStream &stream, uint32_t part) {
    return saveDefaultExtendedData(stream, part);
}

// ---------------------------------------------------------------------------------------
// Load.

uint32_t QKStack::load(QKFileHandle *stream, uint32_t version) {
    uint32_t status = QKObject::load(stream, version);
    uint32_t ignored = 0;
    if (status == kQKStreamOk)
        status = QKStreamReadUInt32(ignored, stream);
    if (status == kQKStreamOk)
        status = loadRecord(stream, version);
    return status;
}

// The stack's own sub-block: a 32-bit word when its tag has bit 0, the rest skipped.
uint32_t QKStack::loadExtendedData(QKObjectInputStream &stream, uint32_t version, uint32_t length) {
    if (length == 0)
        return kQKStreamOk;
    uint32_t tag = 0, block = 0, header = 0;
    uint32_t status = stream.readBlockHeader(length, tag, block, header);
    uint32_t word = 0;
    if (status == kQKStreamOk && (tag & 1) != 0)
        status = stream.readUInt32(word);
    if (status == kQKStreamOk)
        status = stream.skipTo(block);
    if (status != kQKStreamOk)
        return status;
    return QKObject::loadExtendedData(stream, version, length - header - block);
}

static uint32_t ReadTitle(QKStringRef &r_title, QKFileHandle *stream, uint32_t version) {
    if (version >= 7000)
        return QKStreamReadStringValue(r_title, stream, true, 2);
    if (version >= 5500)
        return QKStreamReadUTF8CString(r_title, stream, 2);
    return QKStreamReadNativeOrUTF16String(r_title, stream, false, 2);
}

static uint32_t SkipString(QKFileHandle *stream, bool unicode) {
    QKStringRef text = nullptr;
    uint32_t status = QKStreamReadStringValue(text, stream, unicode, 2);
    QKValueReleaseAny(text);
    return status;
}

static uint32_t SkipLinkColors(QKFileHandle *stream, bool unicode) {
    uint32_t status = kQKStreamOk;
    for (int i = 0; i < 3 && status == kQKStreamOk; i++) {
        QKColor color = {0, 0, 0, 0, 0};
        status = QKStreamReadColor(color, stream);
        if (status == kQKStreamOk)
            status = SkipString(stream, unicode);
    }
    uint8_t underline = 0;
    if (status == kQKStreamOk)
        status = QKStreamReadUInt8(underline, stream);
    return status;
}

// Custom property set blocks (tag 24) until another byte, which is given back.
static uint32_t SkipPropertySets(QKFileHandle *stream, uint32_t version) {
    for (;;) {
        uint8_t tag = 0;
        uint32_t status = QKStreamReadUInt8(tag, stream);
        if (status != kQKStreamOk)
            return status;
        if (tag != kCustomPropertySetTag)
            return QKSystemSeekCurrent(stream, -1);
        QKValueRef value = nullptr;
        status = SkipString(stream, version >= 7000);
        if (status == kQKStreamOk)
            status = QKStreamReadValue(value, stream);
        bool is_array = value != nullptr && QKValueGetTypeCode(value) == kQKValueTypeCodeArray;
        QKValueReleaseAny(value);
        if (status != kQKStreamOk)
            return status;
        if (!is_array)
            return kQKStreamError;
    }
}

uint32_t QKStack::loadRecord(QKFileHandle *stream, uint32_t version) {
    if (version < 2700) {
        setFlag(true, kFlagOldFile);
        if (QKStreamTranslateChars)
            setState(true, kStateMacRoman);
    }
    uint32_t icon = 0;
    uint32_t status = QKStreamReadUInt32(icon, stream);
    if (status == kQKStreamOk && version >= 1001 && getFlag(kFlagTitle)) {
        QKStringRef title = nullptr;
        status = ReadTitle(title, stream, version);
        if (status == kQKStreamOk) {
            setTitle(title);
            QKValueReleaseAny(title);
        }
    }
    if (status == kQKStreamOk && version >= 1001 && getFlag(kFlagDecorations)) {
        uint16_t decorations = 0;
        uint32_t shape = 0;
        status = QKStreamReadUInt16(decorations, stream);
        if (status == kQKStreamOk && (decorations & 0x8000) == 0 && (decorations & 0x20) != 0)
            status = QKStreamReadUInt32(shape, stream);
    }
    if (version < 1001)
        setFlag(false, kFlagDecorations | kFlagTitle);
    if (version < 2300)
        setFlag(false, kFlagLinkColors | kFlagOldFile | kFlagBit8 | kFlagBit27);
    for (int i = 0; i < 4 && status == kQKStreamOk && getFlag(kFlagResizable); i++) {
        uint16_t limit = 0;
        status = QKStreamReadUInt16(limit, stream);
    }
    bool unicode = version >= 7000;
    if (status == kQKStreamOk)
        status = SkipString(stream, unicode); // externals
    if (status == kQKStreamOk && version > 1300) {
        status = QKLogicalFontTableRead(stream, version);
        if (status == kQKStreamOk && getFlag(kFlagFontIndex)) {
            setFlag(false, kFlagFontIndex);
            applyFontIndex(QKstackfontindex);
        }
    }
    if (status == kQKStreamOk && getFlag(kFlagStackFiles))
        status = SkipString(stream, unicode);
    if (status == kQKStreamOk && getFlag(kFlagMenubar))
        status = SkipString(stream, unicode);
    if (status == kQKStreamOk && getFlag(kFlagLinkColors))
        status = SkipLinkColors(stream, unicode);
    if (status == kQKStreamOk)
        status = SkipPropertySets(stream, version);
    if (status != kQKStreamOk)
        return status;
    setFlag(false, kFlagsDropped);
    QKModeStackRecordLoaded(this);

    // Children: none can be made yet, so one fails the load; any other tag ends the record.
    uint8_t tag = 0;
    status = QKStreamReadUInt8(tag, stream);
    if (status != kQKStreamOk)
        return status;
    switch (tag) {
    case 4: case 5: case 8: case 10: case 14: case 15: case 16: case 17: case 18: case 19: case 20: case 21: case 23:
        return kQKStreamError;
    default:
        return QKSystemSeekCurrent(stream, -1);
    }
}

uint32_t QKStack::loadSubstacks(QKFileHandle *stream, uint32_t version) {
    for (;;) {
        uint8_t tag = 0;
        uint32_t status = QKStreamReadUInt8(tag, stream);
        if (status != kQKStreamOk)
            return status;
        if (tag != kStackRecordTag)
            return QKSystemSeekCurrent(stream, -1);
        QKStack *substack = nullptr;
        if (!QKModeCreateStack(substack))
            return kQKStreamError;
        substack->setParent(this);
        status = substack->load(stream, version);
        if (status != kQKStreamOk) {
            delete substack;
            return status;
        }
        addSubstack(substack);
    }
}

// ---------------------------------------------------------------------------------------
// Substacks, behaviours and the script.

// The stack, then its cards, then (recursively) its substacks; without controls yet.
bool QKStack::resolveBehaviors() {
    if (!resolveBehaviour())
        return false;
    QKListNode *node = m_cards;
    if (node != nullptr) {
        do {
            if (!static_cast<QKObject *>(node)->resolveBehaviour())
                return false;
            node = node->next();
        } while (node != m_cards);
    }
    node = m_substacks;
    if (node != nullptr) {
        do {
            if (!static_cast<QKStack *>(node)->resolveBehaviors())
                return false;
            node = node->next();
        } while (node != m_substacks);
    }
    return true;
}

bool QKStack::setScriptText(QKStringRef text) {
    setScriptValue(text);
    setFlag(!QKStringIsEmpty(text), kQKObjectFlagHasScript);
    if (!parseScript(false, true))
        return false;
    m_script_only = true;
    if (m_cards == nullptr) {
        QKCard *card = new (std::nothrow) QKCard;
        if (card == nullptr)
            return false;
        addCard(card);
    }
    return true;
}

// Minimal form: without a window or fonts of the stack's own there is nothing to realise.
void QKStack::realizeAttributes(bool force) {}

template <typename F> static QKStack *FindInStackAndSubstacks(QKStack *stack, QKStack *substacks, F matches) {
    if (matches(stack))
        return stack;
    QKListNode *node = substacks;
    if (node == nullptr)
        return nullptr;
    do {
        if (matches(static_cast<QKStack *>(node)))
            return static_cast<QKStack *>(node);
        node = node->next();
    } while (node != substacks);
    return nullptr;
}

QKStack *QKStack::findStackByWindow(QKWindowRef window) {
    if (window == nullptr)
        return nullptr;
    return FindInStackAndSubstacks(this, m_substacks, [window](QKStack *s) { return s->getWindow() == window; });
}

QKStack *QKStack::findStackByAltId(uint16_t alt_id) {
    return FindInStackAndSubstacks(this, m_substacks, [alt_id](QKStack *s) { return s->getAltId() == alt_id; });
}


void QKStack::checkDestroy() {}
