// The dispatcher: construction, the stack lists, lookups, the mouse grab, fonts, externals
// and libraries, the root defaults and the end of the message path.
#include "stacks/dispatcher.h"

#include "runtime/globals.h"
#include "formats/code_modules.h"
#include "runtime/predefined_names.h"
#include "objects/engine_utilities.h"
#include "objects/message_path.h"
#include "script/property_table.h"
#include "objects/script_lists.h"
#include "stacks/externals_host.h"
#include "stacks/platform_fonts.h"
#include "stacks/stack.h"
#include "script/error_list.h"
#include "util/cstring.h"
#include "images/image.h"
#include "images/image_rep.h"

#include <cstring>
#include <new>

// ---------------------------------------------------------------------------------------
// Small lists and the externals.

bool QKDispatcherStackArray::add(QKStack *stack) {
    // The count serves as the capacity, and a local copy is passed so that count rises only once
    // the pointer is stored. Duplicates are not checked here; addStackInUse does that for its
    // list.
    uint32_t capacity = count;
    if (!QKMemoryResizeArray(count + 1, sizeof(QKStack *), stacks, capacity))
        return false;
    stacks[count++] = stack;
    return true;
}

// Searches from the end and takes out one occurrence. The rest moves down in order, which the
// in-use list relies on for its message order. With 4 stacks and a match at index 1, 4 - 1 - 1 = 2
// pointers move.
bool QKDispatcherStackArray::remove(QKStack *stack) {
    for (uint32_t i = count; i-- > 0;) {
        if (stacks[i] == stack) {
            memmove(&stacks[i], &stacks[i + 1], (count - i - 1) * sizeof(QKStack *));
            count--;
            return true;
        }
    }
    return false;
}

bool QKDispatcherStackArray::contains(const QKStack *stack) const {
    for (uint32_t i = 0; i < count; i++)
        if (stacks[i] == stack)
            return true;
    return false;
}

// Frees the array of pointers; the stacks in it are left alone.
void QKDispatcherStackArray::clear() {
    QKMemoryDeleteArray(stacks);
    stacks = nullptr;
    count = 0;
}

// ---------------------------------------------------------------------------------------
// The root defaults: 29 read-only rows whose parent is the object table.

namespace {
// One signature for each value type a row can have. The row's type field must name the same one as
// its getter.
typedef void (*StringGetter)(QKExecutionContext &ctx, QKObjectPartRef &object, QKStringRef &r_value);
typedef void (*UInt16Getter)(QKExecutionContext &ctx, QKObjectPartRef &object, uint16_t &r_value);
typedef void (*UInt32Getter)(QKExecutionContext &ctx, QKObjectPartRef &object, uint32_t &r_value);

// The string belongs to the font name, so it is retained to give the caller a reference of its
// own.
void GetTextFont(QKExecutionContext &, QKObjectPartRef &, QKStringRef &r_value) {
    r_value = QKValueRetain(QKNameGetString(QKDispatcher::getDefaultTextFont()));
}
void GetTextSize(QKExecutionContext &, QKObjectPartRef &, uint16_t &r_value) {
    r_value = QKDispatcher::getDefaultTextSize();
}
void GetTextAlign(QKExecutionContext &, QKObjectPartRef &, uint16_t &r_value) {
    r_value = QKDispatcher::getDefaultTextAlign();
}
void GetTextStyle(QKExecutionContext &, QKObjectPartRef &, uint16_t &r_value) {
    r_value = QKDispatcher::getDefaultTextStyle();
}
void GetTextHeight(QKExecutionContext &, QKObjectPartRef &, uint16_t &r_value) {
    r_value = QKDispatcher::getDefaultTextHeight();
}
// The display's pixels, low 24 bits: black in front, white behind and on the lit (top) edge
// of a raised border.
void GetForePixel(QKExecutionContext &, QKObjectPartRef &, uint32_t &r_value) {
    // Without a display fixed values stand in: 0 for black here, 0xFFFFFF for white in the two
    // getters below.
    r_value = QKdisplay != nullptr ? QKdisplay->getBlack().pixel & 0xFFFFFF : 0;
}
void GetBackPixel(QKExecutionContext &, QKObjectPartRef &, uint32_t &r_value) {
    r_value = QKdisplay != nullptr ? QKdisplay->getWhite().pixel & 0xFFFFFF : 0xFFFFFF;
}
void GetTopPixel(QKExecutionContext &, QKObjectPartRef &, uint32_t &r_value) {
    r_value = QKdisplay != nullptr ? QKdisplay->getTopColor().pixel & 0xFFFFFF : 0xFFFFFF;
}
// Shared by six rows. It asks for the fore colour alone, which holds because getDefaultColor
// answers the same string for all six; a colour that gets its own default there needs its own
// getter here.
void GetBlackColor(QKExecutionContext &, QKObjectPartRef &, QKStringRef &r_value) {
    r_value = QKValueRetain(QKDispatcher::getDefaultColor(kQKPropertyForeColor));
}
void GetWhiteColor(QKExecutionContext &, QKObjectPartRef &, QKStringRef &r_value) {
    r_value = QKValueRetain(QKDispatcher::getDefaultColor(kQKPropertyBackColor));
}
void GetPattern(QKExecutionContext &, QKObjectPartRef &, uint32_t &r_value) {
    r_value = QKDispatcher::getDefaultPattern();
}

// The overload is picked by the getter's signature, and the cast then drops that signature.
// Whoever calls through the accessor has just the row's type to tell how wide the value is.
QKPropertyAccessor Accessor(StringGetter getter) {
    return reinterpret_cast<QKPropertyAccessor>(getter);
}
QKPropertyAccessor Accessor(UInt16Getter getter) {
    return reinterpret_cast<QKPropertyAccessor>(getter);
}
QKPropertyAccessor Accessor(UInt32Getter getter) {
    return reinterpret_cast<QKPropertyAccessor>(getter);
}

// Fixes what the rows have in common: no setter, no effective form, no array and no chunk. A row
// therefore differs in its id, type and getter alone.
#define QK_ROOT_ROW(id, value_type, get)                                                                   \
    {                                                                                                      \
        .property = id, .effective = false, .type = value_type, .type_info = nullptr, .getter = Accessor(get), \
        .setter = nullptr, .has_effective = false, .is_array = false, .chunk_kind = 0                      \
    }

// The array's size comes from the constant, so a row added without raising it does not compile,
// while a missing row would be filled with zeros unnoticed. Change both together.
const QKPropertyInfo kRootRows[kQKDispatcherPropertyCount] = {
    QK_ROOT_ROW(296, kQKPropertyTypeString, GetTextFont),  // textFont
    QK_ROOT_ROW(298, kQKPropertyTypeUInt16, GetTextSize),  // textSize
    QK_ROOT_ROW(295, kQKPropertyTypeUInt16, GetTextAlign), // textAlign
    QK_ROOT_ROW(655, kQKPropertyTypeUInt16, GetTextStyle), // textStyle
    QK_ROOT_ROW(297, kQKPropertyTypeUInt16, GetTextHeight), // textHeight
    QK_ROOT_ROW(229, kQKPropertyTypeUInt32, GetForePixel), // forePixel
    QK_ROOT_ROW(231, kQKPropertyTypeUInt32, GetForePixel), // hilitePixel
    QK_ROOT_ROW(232, kQKPropertyTypeUInt32, GetForePixel), // fourthPixel (border)
    QK_ROOT_ROW(234, kQKPropertyTypeUInt32, GetForePixel), // bottomPixel
    QK_ROOT_ROW(235, kQKPropertyTypeUInt32, GetForePixel), // shadowPixel
    QK_ROOT_ROW(236, kQKPropertyTypeUInt32, GetForePixel), // focusPixel
    QK_ROOT_ROW(230, kQKPropertyTypeUInt32, GetBackPixel), // backPixel
    QK_ROOT_ROW(233, kQKPropertyTypeUInt32, GetTopPixel),  // topPixel
    QK_ROOT_ROW(kQKPropertyForeColor, kQKPropertyTypeString, GetBlackColor),
    QK_ROOT_ROW(kQKPropertyBorderColor, kQKPropertyTypeString, GetBlackColor),
    QK_ROOT_ROW(kQKPropertyTopColor, kQKPropertyTypeString, GetBlackColor),
    QK_ROOT_ROW(kQKPropertyBottomColor, kQKPropertyTypeString, GetBlackColor),
    QK_ROOT_ROW(kQKPropertyShadowColor, kQKPropertyTypeString, GetBlackColor),
    QK_ROOT_ROW(kQKPropertyFocusColor, kQKPropertyTypeString, GetBlackColor),
    QK_ROOT_ROW(kQKPropertyBackColor, kQKPropertyTypeString, GetWhiteColor),
    QK_ROOT_ROW(kQKPropertyHiliteColor, kQKPropertyTypeString, GetWhiteColor),
    QK_ROOT_ROW(246, kQKPropertyTypeUInt32, GetPattern), // forePattern
    QK_ROOT_ROW(247, kQKPropertyTypeUInt32, GetPattern), // backPattern
    QK_ROOT_ROW(248, kQKPropertyTypeUInt32, GetPattern), // hilitePattern
    QK_ROOT_ROW(249, kQKPropertyTypeUInt32, GetPattern), // borderPattern
    QK_ROOT_ROW(250, kQKPropertyTypeUInt32, GetPattern), // topPattern
    QK_ROOT_ROW(251, kQKPropertyTypeUInt32, GetPattern), // bottomPattern
    QK_ROOT_ROW(252, kQKPropertyTypeUInt32, GetPattern), // shadowPattern
    QK_ROOT_ROW(253, kQKPropertyTypeUInt32, GetPattern), // focusPattern
};
#undef QK_ROOT_ROW
} // namespace

const QKPropertyTable kQKDispatcherPropertyTable = {&kQKObjectPropertyTable, kQKDispatcherPropertyCount, kRootRows};

QKNameRef QKDispatcher::getDefaultTextFont() {
    return QKN_Helvetica;
}

QKStringRef QKDispatcher::getDefaultColor(uint32_t property_id) {
    // Made on the first call and kept from then on. The strings are answered without a retain, so
    // a caller that hands one on retains it first, as GetBlackColor does.
    static QKStringRef s_black = QKStringMakeConstant("black");
    static QKStringRef s_white = QKStringMakeConstant("white");
    switch (property_id) {
    case kQKPropertyForeColor:
    case kQKPropertyBorderColor:
    case kQKPropertyTopColor:
    case kQKPropertyBottomColor:
    case kQKPropertyShadowColor:
    case kQKPropertyFocusColor:
        return s_black;
    case kQKPropertyBackColor:
    case kQKPropertyHiliteColor:
        return s_white;
    default:
        return kQKEmptyString;
    }
}

// ---------------------------------------------------------------------------------------
// Construction.

// Module loading asks the engine's dispatcher, whichever one is current.
static bool LookupLibraryMapping(QKStringRef name, QKStringRef &r_path) {
    // With no current dispatcher the answer is false and r_path is left untouched.
    return QKdispatcher != nullptr && QKdispatcher->lookupLibraryMapping(name, r_path);
}

QKDispatcher::QKDispatcher() {
    assignNameFromCString("dispatch");
    // The array can be missing when its creation fails, which is why addLibraryMapping and
    // lookupLibraryMapping test it for null.
    QKArrayCreateMutable(m_library_mapping);
    QKModuleSetMappingLookup(LookupLibraryMapping);
}

QKDispatcher::~QKDispatcher() {
    // Each stack is unlinked before it is deleted, so the list head does not point at a stack
    // being destroyed. The head moves on with each removal, and that ends the loop. The URL images
    // go the same way.
    while (m_main_stacks != nullptr) {
        QKStack *stack = m_main_stacks;
        stack->remove(m_main_stacks);
        delete stack;
    }
    while (m_url_images != nullptr) {
        QKObject *image = m_url_images;
        image->remove(m_url_images);
        delete image;
    }
    flushFonts();
    delete[] m_start_folder;
    delete[] m_engine_folder;
    QKExternalHostDestroy(m_externals);
    QKValueRelease(m_library_mapping);
    // These three lists hold pointers without owning the stacks, so clearing them after the main
    // stacks are gone touches no stack.
    m_menu_stacks.clear();
    m_transient_stacks.clear();
    m_stacks_in_use.clear();
    QKValueRelease(m_font_name);
}

const QKPropertyTable *QKDispatcher::getPropertyTable() const {
    return &kQKDispatcherPropertyTable;
}

bool QKDispatcher::runsWithoutWindows(bool flag) {
    return flag || QKnoui || getFlag(0x4000);
}

// ---------------------------------------------------------------------------------------
// The main stacks.

// A stack read while others are open keeps the first main stack as its owner.
void QKDispatcher::appendStack(QKStack *stack) {
    if (stack->getParent() == nullptr)
        stack->setParent(this);
    stack->appendTo(m_main_stacks);
}

void QKDispatcher::removeStack(QKStack *stack) {
    // The stack stays allocated and keeps its parent; destroyStack is the method that also
    // deletes.
    stack->remove(m_main_stacks);
}

// The order matters: the stack leaves the list first, so that the home stack falls back to a
// remaining one, and the default stack then falls back to the home stack already corrected. When
// the last stack was both, both become null. Passing unlink as false suits a stack that is not on
// the list.
void QKDispatcher::destroyStack(QKStack *stack, bool unlink) {
    if (unlink && isMainStack(stack))
        removeStack(stack);
    if (QKhomestack == stack)
        QKhomestack = m_main_stacks;
    if (QKdefaultstack == stack)
        QKdefaultstack = QKhomestack;
    // The clip goes on without a stack to notify; otherwise the global would keep a pointer to the
    // deleted one.
    if (QKplayingaudioclip != nullptr && QKaudioclipnotifystack == stack)
        QKaudioclipnotifystack = nullptr;
    // The former value is put back instead of false, so a lock the caller had set outlasts the
    // deletion.
    bool locked = QKlockmessages;
    QKlockmessages = true;
    delete stack;
    QKlockmessages = locked;
}

bool QKDispatcher::isMainStack(const QKStack *stack) const {
    QKListNode *node = m_main_stacks;
    if (node == nullptr || stack == nullptr)
        return false;
    // The list is circular and the head marks both start and end, hence the test after the step.
    // The argument is compared by address and not read.
    do {
        if (node == stack)
            return true;
        node = node->next();
    } while (node != m_main_stacks);
    return false;
}

// The visitor answers true to go on and false to stop. The result is false when a visitor stopped
// the walk, and true when it reached the end or the list was empty.
bool QKDispatcher::forEachStack(bool (*visit)(QKStack *stack, void *argument), void *argument) {
    QKListNode *node = m_main_stacks;
    if (node == nullptr)
        return true;
    do {
        // Read before the visit, so that the visited stack is not touched again afterwards.
        QKListNode *next = node->next();
        if (!visit(static_cast<QKStack *>(node), argument))
            return false;
        node = next;
    } while (node != m_main_stacks);
    return true;
}

static bool AppendStackName(QKStack *stack, void *argument) {
    QKStringRef names = static_cast<QKStringRef>(argument);
    QKStringRef name = nullptr;
    if (!stack->getNameProperty(kQKNameFormShortName, name))
        return false;
    // The newline goes in front of a name once the text holds something: "A" and "B" give "A",
    // newline, "B", with none at the end.
    bool ok = (QKStringIsEmpty(names) || QKStringAppendChar(names, '\n')) && QKStringAppend(names, name);
    QKValueRelease(name);
    return ok;
}

bool QKDispatcher::getMainStackNames(QKStringRef &r_names) {
    QKStringRef names = nullptr;
    if (!QKStringCreateMutable(0, names))
        return false;
    // One failing name discards the whole list; r_names is not set to a partial one.
    if (!forEachStack(AppendStackName, names)) {
        QKValueRelease(names);
        return false;
    }
    return QKStringCopyAndRelease(names, r_names);
}

// A stack is in the list at most once, and adding it again succeeds without moving it. Its
// position counts, because handle asks the last added first. False means the list could not grow.
bool QKDispatcher::addStackInUse(QKStack *stack) {
    return m_stacks_in_use.contains(stack) || m_stacks_in_use.add(stack);
}

void QKDispatcher::removeStackInUse(QKStack *stack) {
    m_stacks_in_use.remove(stack);
}

// ---------------------------------------------------------------------------------------
// Lookups.

QKStack *QKDispatcher::findWindowStack(QKWindowRef window) {
    // A menu or transient stack that has no window would match a null in the comparison below.
    if (window == nullptr)
        return nullptr;
    QKListNode *node = m_main_stacks;
    if (node != nullptr) {
        do {
            // The stack found can be another than the one on the list, as the main stack is asked
            // to search for the window itself.
            QKStack *found = static_cast<QKStack *>(node)->findStackByWindow(window);
            if (found != nullptr)
                return found;
            node = node->next();
        } while (node != m_main_stacks);
    }
    // Menu and transient stacks are not on the main list, so they are compared one by one, after
    // the main stacks had no match.
    for (const QKDispatcherStackArray *list : {&m_menu_stacks, &m_transient_stacks})
        for (uint32_t i = 0; i < list->count; i++)
            if (list->stacks[i]->getWindow() == window)
                return list->stacks[i];
    return nullptr;
}

QKStack *QKDispatcher::findStackByWindow(QKWindowRef window) {
    return findWindowStack(window);
}

namespace {
// Carries question and answer through the untyped argument of forEachStack. A visitor reads just
// the fields its lookup needs and writes found. It must start out null, since an empty list calls
// no visitor.
struct ObjectSearch {
    uint32_t type;
    uint32_t id;
    QKNameRef name;
    QKObject *found;
};

bool FindById(QKStack *stack, void *argument) {
    ObjectSearch *search = static_cast<ObjectSearch *>(argument);
    search->found = stack->getControlById(search->type, search->id, true);
    // Inverted for forEachStack: a hit answers false, which stops the walk at the first stack that
    // has the object.
    return search->found == nullptr;
}

bool FindByName(QKStack *stack, void *argument) {
    ObjectSearch *search = static_cast<ObjectSearch *>(argument);
    search->found = stack->getControlByName(search->type, search->name);
    return search->found == nullptr;
}

bool FindByAltId(QKStack *stack, void *argument) {
    ObjectSearch *search = static_cast<ObjectSearch *>(argument);
    // The id came in as 16 bits and was widened for the record, so narrowing it again loses
    // nothing.
    search->found = stack->findStackByAltId(uint16_t(search->id));
    return search->found == nullptr;
}
} // namespace

// When several stacks hold an object of this type and id, the first in list order wins; null when
// none does.
QKObject *QKDispatcher::findObjectInStacks(uint32_t type, uint32_t id) {
    ObjectSearch search = {type, id, nullptr, nullptr};
    forEachStack(FindById, &search);
    return search.found;
}

QKStack *QKDispatcher::findStackByAltId(uint16_t alt_id) {
    // Zero is not searched for, so stacks whose alt id is 0 are not mistaken for a match.
    if (alt_id == 0)
        return nullptr;
    ObjectSearch search = {0, alt_id, nullptr, nullptr};
    forEachStack(FindByAltId, &search);
    // The cast holds because FindByAltId stores nothing but the result of findStackByAltId.
    return static_cast<QKStack *>(search.found);
}

// An image whose name holds ":" and that no stack has is read from the URL of its name,
// once: the images made so are cached by name.
QKObject *QKDispatcher::findControlByName(uint32_t type, QKNameRef name) {
    ObjectSearch search = {type, 0, name, nullptr};
    forEachStack(FindByName, &search);
    // The call needs a place for the position, but what counts is whether there is a colon at all.
    // The null test on the name has to come before the name's string is read.
    uint32_t colon = 0;
    if (search.found != nullptr || type != kQKObjectTypeImage || name == nullptr ||
        !QKStringFirstIndexOfChar(QKNameGetString(name), ':', 0, kQKStringOptionExact, colon))
        return search.found;
    return findUrlImage(name);
}

// The cache is walked up to the image of the name; the cached images met on the way that
// nothing has open go. They go through the deletion pool: a statement may still hold one it
// found by an earlier look-up.
QKObject *QKDispatcher::findUrlImage(QKNameRef name) {
    // The nodes are counted beforehand because removals move the head, which then no longer marks
    // the end. If the first of three images is removed, the second becomes the head, and a walk
    // that stops at the head would end there.
    uint32_t count = 0;
    if (QKListNode *node = m_url_images)
        do {
            count++;
            node = node->next();
        } while (node != m_url_images);
    QKObject *node = m_url_images;
    for (uint32_t i = 0; i < count; i++) {
        QKObject *next = static_cast<QKObject *>(node->next());
        // Tested before the open count, so the wanted image survives even when nothing has it
        // open. Images after it are not visited; on a miss the whole cache has been walked and the
        // unopened images are gone.
        if (node->hasName(name))
            return node;
        if (node->getOpenCount() == 0) {
            node->remove(m_url_images);
            node->scheduleDeletion(false);
        }
        node = next;
    }
    QKDataRef data = nullptr;
    // A failed read caches nothing, so the next lookup of the same name reads the URL again.
    if (!QKImageRepReadUrlForImage(QKNameGetString(name), data))
        return nullptr;
    QKImage *image = new (std::nothrow) QKImage;
    bool made = image != nullptr && image->importFromData(data);
    // The data is released whether or not the import worked. On failure the image is not on the
    // list yet and can be deleted directly; it is null if the allocation failed.
    QKValueRelease(data);
    if (!made) {
        delete image;
        return nullptr;
    }
    // The name is the cache key that hasName compares on later lookups, so it is the full URL name
    // as asked for.
    image->assignName(name);
    image->appendTo(m_url_images);
    return image;
}

// ---------------------------------------------------------------------------------------
// The mouse grab, fonts and cursors.

void QKDispatcher::setMouseGrabber(QKObject *control) {
    // Null means that nothing has the grab, and closeGrabberMenu then does nothing.
    m_mouse_grabber = control;
}

void QKDispatcher::closeGrabberMenu() {
    if (m_mouse_grabber != nullptr)
        m_mouse_grabber->closeMenu(true, true);
}

// The font list is the platform's: only the provider that began it makes, reads and
// deletes its nodes, also when another has been installed since.
QKPlatformFontInfo *QKDispatcher::loadFont(QKNameRef name, uint16_t size, uint16_t style, bool printer) {
    const QKPlatformFontProvider *provider = m_font_list != nullptr ? m_font_provider : QKPlatformFontsGetProvider();
    if (provider == nullptr || provider->lookup == nullptr || name == nullptr)
        return nullptr;
    QKPlatformFontInfo *record = provider->lookup(m_font_list, name, size, style, printer);
    // The lookup may have begun the list, and from then on its provider is fixed. While the list
    // is still null nothing is recorded, and the next call asks whichever provider is installed by
    // then.
    if (m_font_list != nullptr)
        m_font_provider = provider;
    return record;
}

void QKDispatcher::flushFonts() {
    if (m_font_list != nullptr && m_font_provider != nullptr && m_font_provider->delete_all != nullptr)
        m_font_provider->delete_all(m_font_list);
    // Both are reset together: a list without its provider could not be deleted, and with neither
    // set the next loadFont starts with the installed provider.
    m_font_list = nullptr;
    m_font_provider = nullptr;
}

// The cursor table is about to be rebuilt: no stack may keep one of its cursors.
static bool ForgetCursor(QKStack *stack, void *) {
    // Answering true keeps the walk going, so every stack it reaches is told.
    stack->forgetCursor();
    return true;
}

// A main stack and its substacks.
static bool ForgetFamilyCursors(QKStack *stack, void *) {
    return stack->forEachSubstack(ForgetCursor, nullptr);
}

void QKDispatcher::forgetStandardCursors() {
    forEachStack(ForgetFamilyCursors, nullptr);
}

void QKDispatcher::setTextFont(const char *name, uint16_t size, uint16_t style) {
    QKNameRef n = nullptr;
    // The new name is made before the old one is released, so a failure keeps the old font name.
    // Size and style are taken over in either case.
    if (QKNameCreateWithNativeChars(name, uint32_t(strlen(name)), n)) {
        QKValueRelease(m_font_name);
        m_font_name = n;
    }
    m_font_size = size;
    m_font_style = style;
}

// The word is compared as a whole: 0x601 takes the first font, 0x5FF the second. This sets the
// dispatcher's own font fields; the root defaults above come from the static getters and do not
// change with it.
void QKDispatcherSetDefaultFont(QKDispatcher *dispatcher, uint16_t version_word) {
    if (version_word >= 0x600)
        dispatcher->setTextFont("Segoe UI", 12, 0x55);
    else
        dispatcher->setTextFont("Tahoma", 11, 0x55);
}

// ---------------------------------------------------------------------------------------
// Externals, libraries and the start-up folders.

void QKDispatcher::loadExternal(QKStringRef name) {
    const QKExternalHost *host = QKExternalHostGet();
    if (host == nullptr)
        return;
    // The container is made on the first load and reused by later ones.
    if (m_externals == nullptr && (m_externals = host->create()) == nullptr)
        return;
    host->load(m_externals, name);
    // An empty container is taken down again, so that handle does not go through the externals
    // when none is loaded. This also covers a first load that brought nothing in.
    if (host->is_empty(m_externals)) {
        host->destroy(m_externals);
        m_externals = nullptr;
    }
}

bool QKDispatcher::addLibraryMapping(QKStringRef mapping) {
    uint32_t length = QKStringGetLength(mapping);
    uint32_t colon = 0;
    // Splits at the first colon, so the path may contain more of them. In "db:/lib/a" the colon is
    // at 2 and the length is 9: the key is "db" and the path the remaining 9 - 2 - 1 = 6
    // characters. Text without a colon is refused.
    while (colon < length && QKStringGetCharAtIndex(mapping, colon) != ':')
        colon++;
    if (colon == length || m_library_mapping == nullptr)
        return false;
    QKStringRef key = nullptr, path = nullptr;
    QKNameRef name = nullptr;
    // The chain stops at the first failure, leaving the later references null. The releases below
    // run on both outcomes, so nothing made on the way is leaked.
    bool ok = QKStringCopySubstring(mapping, 0, colon, key) && QKNameCreate(key, name) &&
              QKStringCopySubstring(mapping, colon + 1, length - colon - 1, path) &&
              QKArrayStoreValue(m_library_mapping, false, name, path);
    QKValueRelease(key);
    QKValueRelease(name);
    QKValueRelease(path);
    return ok;
}

bool QKDispatcher::lookupLibraryMapping(QKStringRef name, QKStringRef &r_path) {
    QKNameRef key = nullptr;
    if (m_library_mapping == nullptr || !QKNameCreate(name, key))
        return false;
    QKValueRef value = nullptr;
    bool found = QKArrayFetchValue(m_library_mapping, false, key, value);
    QKValueRelease(key);
    // The type is checked before the cast to a string. A mapping with an empty path, such as one
    // added as "db:", counts as not found.
    if (!found || QKValueGetTypeCode(value) != kQKValueTypeCodeString || QKStringIsEmpty(static_cast<QKStringRef>(value)))
        return false;
    // Handed out without a retain of its own, so a caller that wants to keep the path beyond the
    // mapping's life must retain it.
    r_path = static_cast<QKStringRef>(value);
    return true;
}

void QKDispatcher::setStartFolder(const char *folder) {
    // The old copy goes before the new one is made, so folder must not point into it. Null and an
    // empty string both leave no start folder.
    delete[] m_start_folder;
    m_start_folder = folder != nullptr && folder[0] != 0 ? QKCStringClone(folder) : nullptr;
}

void QKDispatcher::setEngineFolder(const char *folder) {
    // Unlike the start folder, an empty string is kept as an empty string here; null alone clears
    // it. The argument must not be the stored copy either.
    delete[] m_engine_folder;
    m_engine_folder = folder != nullptr ? QKCStringClone(folder) : nullptr;
}

// ---------------------------------------------------------------------------------------
// The end of the message path.

static bool GoesOn(uint32_t status) {
    // Any other status, an error included, ends the message path and is answered to the sender as
    // it is.
    return status == kQKExecutionStatusPass || status == kQKExecutionStatusNotHandled;
}

// Offers the message to the stacks in use, then the back scripts, then the externals, until one of
// them neither passes it nor leaves it unhandled. Before that, a path nested deeper than the
// recursion limit ends in an error.
uint32_t QKDispatcher::handle(uint8_t kind, QKNameRef name, QKParameter *parameters, QKObject *pass_up) {
    if (QKcheckrecursion && QKMessagePathStackDepth() > QKrecursionlimit) {
        constexpr uint16_t kStackTooDeep = 2;
        if (QKexecutionerrors != nullptr)
            QKexecutionerrors->addCode(kStackTooDeep, 0, 0);
        // The error is charged to the first main stack, or to null when there is none.
        QKerrorobject = m_main_stacks;
        return kQKExecutionStatusError;
    }
    // One pass anywhere is enough to make the final answer a pass, even if everything after it
    // leaves the message unhandled.
    bool passed = false;
    // The list may change while a library runs: each step reads it again.
    for (uint32_t i = m_stacks_in_use.count; i-- > 0;) {
        // With three stacks in use, if the one at index 2 takes two off the list, the count is 1:
        // index 1 is skipped and index 0 still gets the message.
        if (i >= m_stacks_in_use.count)
            continue;
        uint32_t status = m_stacks_in_use.stacks[i]->handle(kind, name, parameters, nullptr);
        if (!GoesOn(status))
            return status;
        passed = passed || status == kQKExecutionStatusPass;
    }
    QKScriptListEntry *entry = QKbackscripts;
    if (entry != nullptr) {
        do {
            // Read before the script runs, since the handler may change the list.
            QKScriptListEntry *next = static_cast<QKScriptListEntry *>(entry->next());
            // An entry can be marked as removed while it is still linked. It gets no message, but
            // the walk still passes through it.
            if (!entry->removed) {
                uint32_t status = entry->object->handle(kind, name, parameters, nullptr);
                if (!GoesOn(status))
                    return status;
                passed = passed || status == kQKExecutionStatusPass;
            }
            entry = next;
        } while (entry != QKbackscripts && QKbackscripts != nullptr);
    }
    if (m_externals != nullptr) {
        uint32_t status = QKExternalHostHandle(m_externals, this, kind, name, parameters);
        if (!GoesOn(status))
            return status;
        passed = passed || status == kQKExecutionStatusPass;
    }
    // A notification goes out when nothing on this path took the message or passed it. A single
    // pass suppresses it, and so does the lack of a target.
    if (QKmessagemessages && !passed && QKtarget != nullptr)
        QKtarget->sendMessageNotification(kind, name, false);
    return passed ? kQKExecutionStatusPass : kQKExecutionStatusNotHandled;
}
