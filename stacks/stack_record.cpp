// The stack record. In the file (v the version):
//
//   tag 3, the object record (the stack's own empty block first in its extended data),
//   four zero bytes, icon u32, title (flag bit 25), decorations u16 (bit 21) and the window
//   shape u32 (decorations bit 5 without 15), four u16 size limits min width, min height,
//   max width, max height (bit 24), externals (string value), the logical font table (read
//   from 1301), stack files (bit 31), the menubar (bit 17), link colours (bit 5), custom
//   property sets; then its cards, its controls, its audio and video clips (tagged
//   records); then, for a main stack, its substacks (tag 3 each).
//
// String values are in the Unicode form from 7000, the older form of width 2 below.
#include "stacks/stack.h"

#include "runtime/globals.h"
#include "runtime/mode_hooks.h"
#include "objects/object_record.h"
#include "platform/services/engine_record.h"
#include "script/error_list.h"
#include "script/handler_list.h"
#include "script/message_box.h"
#include "objects/object_stream.h"
#include "stacks/group.h"
#include "stacks/logical_font_table.h"
#include "stacks/message_box_stack.h"
#include "stacks/record_children.h"
#include "stacks/record_property_sets.h"
#include "formats/stream_primitives.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

// What the layers below reach of the stacks: the default stack's file and window (the
// platform layer, through the engine record) and the message box's window form (the script core).
static bool InstallStackServices() {
    QKplatformengine.default_stack_file = QKStackGetDefaultStackFile;
    QKplatformengine.default_stack_window = QKStackGetDefaultStackWindowId;
    QKMessageBoxSetWindowForm(QKMessageBoxShowInStack);
    return true;
}
[[maybe_unused]] static const bool s_stack_services_installed = InstallStackServices();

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
constexpr uint32_t kFlagShared = 1u << 30;
constexpr uint32_t kFlagStackFiles = 1u << 31;
// Run-time state: the file's character set was Mac Roman.
constexpr uint32_t kStateMacRoman = 1u << 28;
// Decorations: bit 5 the window has a shape, unless bit 15 says the word is a default.
constexpr uint16_t kDecorationShape = 0x20;
constexpr uint16_t kDecorationDefault = 0x8000;
// Older files stored "no maximum" as the screen size of their day.
constexpr uint16_t kOldMaxWidth = 1280, kOldMaxHeight = 1024;

static void AssignFlags(QKObject *object, uint32_t flags) {
    object->setFlag(false, ~flags);
    object->setFlag(true, flags);
}

static bool IsUnicode(uint32_t version) {
    return version >= 7000;
}

// Each node of a ring, in order, while the step answers success.
template <typename T, typename F> static uint32_t EachOf(T *ring, F step) {
    T *node = ring;
    if (node == nullptr)
        return kQKStreamOk;
    uint32_t status = kQKStreamOk;
    do {
        status = step(node);
        node = static_cast<T *>(node->next());
    } while (status == kQKStreamOk && node != ring);
    return status;
}

// ---------------------------------------------------------------------------------------
// Save.

static uint32_t WriteTitle(QKStringRef title, QKFileHandle *stream, uint32_t version) {
    if (version >= 7000)
        return QKStreamWriteStringValue(title, stream, true, 2);
    if (version >= 5500)
        return QKStreamWriteUTF8CString(title, stream, 2);
    return QKStreamWriteNativeOrUTF16String(title, stream, false, 2);
}

static QKStringRef OrEmpty(QKStringRef string) {
    return string != nullptr ? string : kQKEmptyString;
}

static uint32_t WriteLinkColors(const QKStackLinkAttributes &link, QKFileHandle *stream, bool unicode) {
    const QKColor *colors[3] = {&link.color, &link.hilite_color, &link.visited_color};
    QKStringRef names[3] = {link.color_name, link.hilite_color_name, link.visited_color_name};
    uint32_t status = kQKStreamOk;
    for (int i = 0; i < 3 && status == kQKStreamOk; i++) {
        status = QKStreamWriteColor(*colors[i], stream);
        if (status == kQKStreamOk)
            status = QKStreamWriteStringValue(OrEmpty(names[i]), stream, unicode, 2);
    }
    if (status == kQKStreamOk)
        status = QKStreamWriteUInt8(link.underline_links, stream);
    return status;
}

static uint32_t WriteStackFiles(const QKStack *stack, QKFileHandle *stream, bool unicode) {
    QKStringRef text = nullptr;
    if (!stack->getStackFiles(text))
        return kQKStreamError;
    uint32_t status = QKStreamWriteStringValue(text, stream, unicode, 2);
    QKValueRelease(text);
    return status;
}

// The object record with the rectangle a reader should restore: the restore rectangle of a
// fullscreen stack, the height grown by the vertical scroll.
uint32_t QKStack::save(QKFileHandle *stream, uint32_t part, bool force_extended) {
    uint32_t version = QKstackfileversion;
    if (!QKLogicalFontTableCollect(this, 0))
        return kQKStreamError;
    // The file holds the real cards and the group with its children.
    stopEditingGroup();
    uint32_t flags = getFlags() & ~(kFlagLinkColors | kFlagTitle | kFlagShared);
    if (m_link_attributes != nullptr)
        flags |= kFlagLinkColors;
    if (!QKStringIsEmpty(m_title))
        flags |= kFlagTitle;
    AssignFlags(this, flags | (version < 2700 ? kFlagOldFile : 0));
    QKRectangle rect = getRect();
    QKRectangle saved = m_view.fullscreen ? restoreRect : rect;
    saved.height = uint16_t(saved.height + m_vscroll);
    QKObject::setRect(saved);

    uint32_t status = QKStreamWriteUInt8(kQKRecordTagStack, stream);
    if (status == kQKStreamOk)
        status = QKObject::save(stream, part, true);
    AssignFlags(this, flags);
    QKObject::setRect(rect);
    // Two empty strings of width 2.
    if (status == kQKStreamOk)
        status = QKStreamWriteUInt32(0, stream);
    if (status == kQKStreamOk)
        status = saveRecord(stream, part);
    return status;
}

uint32_t QKStack::saveRecord(QKFileHandle *stream, uint32_t part) {
    uint32_t version = QKstackfileversion;
    bool unicode = IsUnicode(version);
    uint32_t status = QKStreamWriteUInt32(icon, stream);
    if (status == kQKStreamOk && getFlag(kFlagTitle))
        status = WriteTitle(m_title, stream, version);
    if (status == kQKStreamOk && getFlag(kFlagDecorations)) {
        status = QKStreamWriteUInt16(decorations, stream);
        if (status == kQKStreamOk && (decorations & kDecorationDefault) == 0 && (decorations & kDecorationShape) != 0)
            status = QKStreamWriteUInt32(windowShape, stream);
    }
    uint16_t limits[4] = {minWidth, minHeight, maxWidth, maxHeight};
    for (int i = 0; i < 4 && status == kQKStreamOk && getFlag(kFlagResizable); i++)
        status = QKStreamWriteUInt16(limits[i], stream);
    if (status == kQKStreamOk)
        status = QKStreamWriteStringValue(OrEmpty(m_externals), stream, unicode, 2);
    if (status == kQKStreamOk)
        status = QKLogicalFontTableWrite(stream, version);
    if (status == kQKStreamOk && getFlag(kFlagStackFiles))
        status = WriteStackFiles(this, stream, unicode);
    if (status == kQKStreamOk && getFlag(kFlagMenubar))
        status = QKStreamWriteNameValue(m_menubar != nullptr ? m_menubar : kQKEmptyName, stream, unicode, 2);
    if (status == kQKStreamOk && getFlag(kFlagLinkColors))
        status = WriteLinkColors(*m_link_attributes, stream, unicode);
    if (status == kQKStreamOk)
        status = QKRecordWritePropertySets(this, stream);
    if (status == kQKStreamOk)
        status = EachOf(m_cards, [&](QKCard *card) { return card->save(stream, part, false); });
    if (status == kQKStreamOk)
        status = EachOf(m_controls, [&](QKControl *c) { return QKRecordSaveControl(c, stream, part, false); });
    if (status == kQKStreamOk)
        status = EachOf(m_audio_clips, [&](QKObject *clip) { return clip->save(stream, part, false); });
    if (status == kQKStreamOk)
        status = EachOf(m_video_clips, [&](QKObject *clip) { return clip->save(stream, part, false); });
    if (status == kQKStreamOk)
        status = EachOf(m_substacks, [&](QKStack *s) { return s->save(stream, part, false); });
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

// A string value, or null when empty.
static uint32_t ReadColorName(QKStringRef &r_name, QKFileHandle *stream, bool unicode) {
    uint32_t status = QKStreamReadStringValue(r_name, stream, unicode, 2);
    if (status == kQKStreamOk && QKStringIsEmpty(r_name)) {
        QKValueRelease(r_name);
        r_name = nullptr;
    }
    return status;
}

static void FreeColorNames(QKStackLinkAttributes &link) {
    QKValueReleaseAny(link.color_name);
    QKValueReleaseAny(link.hilite_color_name);
    QKValueReleaseAny(link.visited_color_name);
}

uint32_t QKStack::loadLinkColors(QKFileHandle *stream, bool unicode) {
    QKStackLinkAttributes link = {};
    QKColor *colors[3] = {&link.color, &link.hilite_color, &link.visited_color};
    QKStringRef *names[3] = {&link.color_name, &link.hilite_color_name, &link.visited_color_name};
    uint32_t status = kQKStreamOk;
    for (int i = 0; i < 3 && status == kQKStreamOk; i++) {
        status = QKStreamReadColor(*colors[i], stream);
        if (status == kQKStreamOk)
            status = ReadColorName(*names[i], stream, unicode);
    }
    if (status == kQKStreamOk)
        status = QKStreamReadUInt8(link.underline_links, stream);
    if (status == kQKStreamOk && !setLinkAttributes(&link))
        status = kQKStreamError;
    FreeColorNames(link);
    return status;
}

uint32_t QKStack::loadWindowFields(QKFileHandle *stream, uint32_t version) {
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
        status = QKStreamReadUInt16(decorations, stream);
        if (status == kQKStreamOk && (decorations & kDecorationDefault) == 0 && (decorations & kDecorationShape) != 0)
            status = QKStreamReadUInt32(windowShape, stream);
    }
    if (version < 1001)
        setFlag(false, kFlagDecorations | kFlagTitle);
    if (version < 2300)
        setFlag(false, kFlagLinkColors | kFlagOldFile | kFlagBit8 | kFlagBit27);
    uint16_t *limits[4] = {&minWidth, &minHeight, &maxWidth, &maxHeight};
    for (int i = 0; i < 4 && status == kQKStreamOk && getFlag(kFlagResizable); i++)
        status = QKStreamReadUInt16(*limits[i], stream);
    if (status == kQKStreamOk && getFlag(kFlagResizable) && maxWidth == kOldMaxWidth && maxHeight == kOldMaxHeight)
        maxWidth = maxHeight = 65535;
    return status;
}

uint32_t QKStack::loadTables(QKFileHandle *stream, uint32_t version) {
    bool unicode = IsUnicode(version);
    QKStringRef text = nullptr;
    uint32_t status = QKStreamReadStringValue(text, stream, unicode, 2);
    if (status == kQKStreamOk)
        setExternals(text);
    QKValueReleaseAny(text);
    text = nullptr;
    if (status == kQKStreamOk && version > 1300) {
        status = QKLogicalFontTableRead(stream, version);
        if (status == kQKStreamOk && getFlag(kFlagFontIndex)) {
            setFlag(false, kFlagFontIndex);
            applyFontIndex(QKstackfontindex);
        }
    }
    if (status == kQKStreamOk && getFlag(kFlagStackFiles)) {
        status = QKStreamReadStringValue(text, stream, unicode, 2);
        if (status == kQKStreamOk && !setStackFiles(text))
            status = kQKStreamError;
        QKValueReleaseAny(text);
    }
    if (status == kQKStreamOk && getFlag(kFlagMenubar)) {
        QKNameRef menubar = nullptr;
        status = QKStreamReadNameValue(menubar, stream, unicode, 2);
        if (status == kQKStreamOk)
            setMenubar(menubar);
        QKValueReleaseAny(menubar);
    }
    if (status == kQKStreamOk && getFlag(kFlagLinkColors))
        status = loadLinkColors(stream, unicode);
    return status;
}

// One child record after its tag.
uint32_t QKStack::loadChild(uint8_t tag, QKFileHandle *stream, uint32_t version) {
    if (tag == kQKRecordTagCard) {
        QKCard *card = new (std::nothrow) QKCard;
        if (card == nullptr)
            return kQKStreamError;
        card->setParent(this);
        uint32_t status = card->load(stream, version);
        if (status != kQKStreamOk) {
            delete card;
            return status;
        }
        addCard(card);
        return kQKStreamOk;
    }
    if (tag == kQKRecordTagAudioClip || tag == kQKRecordTagVideoClip) {
        // Loaded clips keep their ids: appendAudioClip would give new ones.
        QKObject *clip = QKRecordCreateObject(tag);
        if (clip == nullptr)
            return kQKStreamError;
        clip->setParent(this);
        uint32_t status = clip->load(stream, version);
        if (status != kQKStreamOk) {
            delete clip;
            return status;
        }
        clip->appendTo(tag == kQKRecordTagAudioClip ? m_audio_clips : m_video_clips);
        return kQKStreamOk;
    }
    QKControl *control = nullptr;
    uint32_t status = QKRecordLoadControl(tag, this, stream, version, control);
    if (status == kQKStreamOk)
        appendControl(control);
    return status;
}

static bool IsStackChildTag(uint8_t tag) {
    return tag == kQKRecordTagCard || tag == kQKRecordTagAudioClip || tag == kQKRecordTagVideoClip ||
           QKRecordIsControlTag(tag);
}

uint32_t QKStack::loadRecord(QKFileHandle *stream, uint32_t version) {
    if (version < 2700) {
        setFlag(true, kFlagOldFile);
        if (QKStreamTranslateChars)
            setState(true, kStateMacRoman);
    }
    uint32_t status = loadWindowFields(stream, version);
    if (status == kQKStreamOk)
        status = loadTables(stream, version);
    if (status == kQKStreamOk)
        status = QKRecordReadPropertySets(this, stream, version);
    if (status != kQKStreamOk)
        return status;
    QKModeStackRecordLoaded(this);
    for (;;) {
        uint8_t tag = 0;
        status = QKStreamReadUInt8(tag, stream);
        if (status != kQKStreamOk)
            return status;
        if (!IsStackChildTag(tag))
            break;
        status = loadChild(tag, stream, version);
        if (status != kQKStreamOk)
            return status;
    }
    restoreRect = getRect();
    return QKSystemSeekCurrent(stream, -1);
}

uint32_t QKStack::loadSubstacks(QKFileHandle *stream, uint32_t version) {
    for (;;) {
        uint8_t tag = 0;
        uint32_t status = QKStreamReadUInt8(tag, stream);
        if (status != kQKStreamOk)
            return status;
        if (tag != kQKRecordTagStack)
            return QKSystemSeekCurrent(stream, -1);
        QKStack *substack = nullptr;
        if (!QKModeCreateStack(substack))
            return kQKStreamError;
        substack->setParent(this);
        status = substack->loadByTag(stream, version);
        if (status != kQKStreamOk) {
            delete substack;
            return status;
        }
        addSubstack(substack);
        if (substack->getCards() != nullptr)
            substack->markSharedGroups();
    }
}

// ---------------------------------------------------------------------------------------
// Shared groups: a group that is on no card or on several is a background shared by them.

static uint32_t CountPlacements(QKStack *stack, uint32_t id) {
    uint32_t count = 0;
    EachOf(stack->getCards(), [&](QKCard *card) {
        count += card->hasControlId(id) ? 1 : 0;
        return kQKStreamOk;
    });
    return count;
}

static bool IsUnmarkedGroup(QKControl *control) {
    return control->getType() == kQKObjectTypeGroup && !control->getFlag(kFlagShared);
}

// Card by card for each group, when the id array cannot be had.
static void MarkSharedGroupsSlowly(QKStack *stack) {
    EachOf(stack->getControls(), [&](QKControl *control) {
        if (IsUnmarkedGroup(control) && CountPlacements(stack, control->getId()) != 1)
            control->setFlag(true, kFlagShared);
        return kQKStreamOk;
    });
}

void QKStack::markSharedGroups() {
    uint32_t count = 0;
    EachOf(m_controls, [&](QKControl *control) {
        count += IsUnmarkedGroup(control) ? 1 : 0;
        return kQKStreamOk;
    });
    if (count == 0)
        return;
    uint32_t *ids = new (std::nothrow) uint32_t[count];
    uint32_t *placed = new (std::nothrow) uint32_t[count]();
    if (ids == nullptr || placed == nullptr) {
        delete[] ids;
        delete[] placed;
        MarkSharedGroupsSlowly(this);
        return;
    }
    uint32_t n = 0;
    EachOf(m_controls, [&](QKControl *control) {
        if (IsUnmarkedGroup(control))
            ids[n++] = control->getId();
        return kQKStreamOk;
    });
    std::sort(ids, ids + count);
    EachOf(m_cards, [&](QKCard *card) {
        EachOf(card->getObjects(), [&](QKObjectRef *entry) {
            uint32_t *hit = std::lower_bound(ids, ids + count, entry->getId());
            if (hit != ids + count && *hit == entry->getId())
                placed[hit - ids]++;
            return kQKStreamOk;
        });
        return kQKStreamOk;
    });
    EachOf(m_controls, [&](QKControl *control) {
        if (!IsUnmarkedGroup(control))
            return kQKStreamOk;
        uint32_t *hit = std::lower_bound(ids, ids + count, control->getId());
        if (placed[hit - ids] != 1)
            control->setFlag(true, kFlagShared);
        return kQKStreamOk;
    });
    delete[] ids;
    delete[] placed;
}

// ---------------------------------------------------------------------------------------
// Substacks, behaviours and the script.

// The stack, its cards, its controls (a group resolves its children), then its substacks.
bool QKStack::resolveBehaviors() {
    auto resolve = [](QKObject *object) { return object->resolveBehaviour() ? kQKStreamOk : kQKStreamError; };
    return resolveBehaviour() && EachOf(m_cards, resolve) == kQKStreamOk && EachOf(m_controls, resolve) == kQKStreamOk &&
           EachOf(m_substacks, [](QKStack *s) { return s->resolveBehaviors() ? kQKStreamOk : kQKStreamError; }) ==
               kQKStreamOk;
}

// As the script setter would, a running handler of the stack refuses it; unlike the setter
// the text is kept exactly as read (no line feed added), so that the stack saves back as it
// came. A script that does not compile is kept, its errors left in the parse error list.
bool QKStack::setScriptText(QKStringRef text) {
    if (getRunningHandlerDepth() != 0)
        return false;
    setScriptValue(text);
    setFlag(!QKStringIsEmpty(text), kQKObjectFlagHasScript);
    parseScript(false, true);
    menuFlags |= kQKStackMenuFlagScriptText;
    if (m_cards == nullptr) {
        QKCard *card = makeTemplateCard();
        if (card == nullptr)
            return false;
        if (m_current_card == nullptr)
            m_current_card = card;
    }
    return true;
}

// The script of a plain script file: compiled at once; one that does not compile or has no
// handlers is reported on the standard error stream with the engine's command name.
bool QKStack::loadStandaloneScript(QKStringRef text) {
    setScriptValue(text);
    setFlag(true, kQKObjectFlagHasScript);
    if (QKparseerrors != nullptr)
        QKparseerrors->clear();
    bool compiled = parseScript(false, true);
    uint32_t handlers = 0;
    QKHandlerList *list = getHandlerList();
    for (uint8_t kind = 1; compiled && list != nullptr && kind <= kQKHandlerKindCount; kind++)
        handlers += list->getHandlerCount(kind);
    if (compiled && handlers > 0)
        return true;
    char *command = nullptr;
    uint32_t command_length = 0;
    if (QKcommandname == nullptr || !QKStringConvertToNative(QKcommandname, command, command_length))
        command = nullptr;
    char line[256];
    if (!compiled) {
        uint16_t at_line = 0, at_column = 0;
        if (QKparseerrors != nullptr)
            QKparseerrors->getLocation(at_line, at_column);
        snprintf(line, sizeof line, "%s: Script parsing error at line %d, column %d\n", command ? command : "",
                 int(at_line), int(at_column));
    } else {
        snprintf(line, sizeof line, "%s: Script has no handlers\n", command ? command : "");
    }
    QKMemoryDeallocate(command);
    if (QKplatformengine.std_error != nullptr)
        QKSystemWrite(line, 1, uint32_t(strlen(line)), QKplatformengine.std_error);
    return false;
}

// The object-level open (id, font, colour pixels) without counting the stack as open: its
// substacks and a stack used before it opens find its font. The attributes-realised state
// bit comes with the stack window.
void QKStack::realizeAttributes(bool force) {
    if (!force && m_substacks == nullptr)
        return;
    QKObject::open();
    adjustOpenCount(-1);
}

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
