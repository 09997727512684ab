// The stack's small tables: menu mnemonics {lower-cased key, control}, the buttons that use
// the stack as their menu, the "stackFiles" pairs and the link attributes. The arrays grow
// one entry at a time and keep their order; removing shifts the later entries down. A
// failed growth leaves the table as it was and answers false.
#include "stacks/stack.h"

#include "util/cstring.h"

#include <cstring>

template <typename T> static bool GrowByOne(T *&x_array, uint16_t count) {
    if (count == UINT16_MAX)
        return false;
    T *grown = nullptr;
    if (!QKMemoryReallocateTyped(x_array, sizeof(T) * (count + 1u), grown))
        return false;
    x_array = grown;
    return true;
}

template <typename T> static void RemoveAt(T *array, uint16_t &x_count, uint16_t index) {
    std::memmove(array + index, array + index + 1, sizeof(T) * (x_count - index - 1u));
    x_count--;
}

static uint32_t LowerKey(uint32_t key_code) {
    return key_code >= 'A' && key_code <= 'Z' ? key_code + ('a' - 'A') : key_code;
}

bool QKStack::addMnemonic(QKObject *control, uint32_t key_code) {
    if (!GrowByOne(m_mnemonics, m_mnemonic_count))
        return false;
    m_mnemonics[m_mnemonic_count++] = QKStackMnemonic{LowerKey(key_code), control};
    return true;
}

void QKStack::removeMnemonic(QKObject *control) {
    for (uint16_t i = 0; i < m_mnemonic_count; i++)
        if (m_mnemonics[i].control == control) {
            RemoveAt(m_mnemonics, m_mnemonic_count, i);
            return;
        }
}

QKObject *QKStack::findMnemonic(uint32_t key_code) {
    uint32_t key = LowerKey(key_code);
    for (uint16_t i = 0; i < m_mnemonic_count; i++)
        if (m_mnemonics[i].key_code == key)
            return m_mnemonics[i].control;
    return nullptr;
}

bool QKStack::addMenuButton(QKObject *button) {
    if (!GrowByOne(m_menu_buttons, m_menu_button_count))
        return false;
    m_menu_buttons[m_menu_button_count++] = button;
    return true;
}

void QKStack::removeMenuButton(QKObject *button) {
    for (uint16_t i = 0; i < m_menu_button_count; i++)
        if (m_menu_buttons[i] == button) {
            RemoveAt(m_menu_buttons, m_menu_button_count, i);
            return;
        }
}

// From the last: a button told may take itself out of the table.
void QKStack::tellMenuButtons() {
    while (m_menu_button_count != 0) {
        QKObject *button = m_menu_buttons[--m_menu_button_count];
        button->listHook(this);
    }
    QKMemoryDeallocate(m_menu_buttons);
    m_menu_buttons = nullptr;
}

// ---------------------------------------------------------------------------------------
// "stackFiles".

static void FreeStackFiles(QKStackFileEntry *&x_entries, uint16_t &x_count) {
    for (uint16_t i = 0; i < x_count; i++) {
        QKValueRelease(x_entries[i].stack_name);
        QKValueRelease(x_entries[i].file_path);
    }
    QKMemoryDeallocate(x_entries);
    x_entries = nullptr;
    x_count = 0;
}

bool QKStack::getStackFiles(QKStringRef &r_text) const {
    QKStringRef text = nullptr;
    if (!QKStringCreateMutable(0, text))
        return false;
    for (uint16_t i = 0; i < m_stack_file_count; i++)
        if (!QKStringAppendFormat(text, i == 0 ? "%@,%@" : "\n%@,%@", m_stack_files[i].stack_name,
                                  m_stack_files[i].file_path)) {
            QKValueRelease(text);
            return false;
        }
    return QKStringCopyAndRelease(text, r_text);
}

// One line: the name before the first comma, the path after it; only a non-empty path
// makes an entry.
bool QKStack::setStackFiles(QKStringRef text) {
    FreeStackFiles(m_stack_files, m_stack_file_count);
    setFlag(false, kQKStackFlagStackFiles);
    QKStringRange *lines = nullptr;
    uint32_t count = 0;
    if (QKStringIsEmpty(text))
        return true;
    if (!QKStringSplitByCharIntoRanges(text, '\n', kQKStringOptionExact, lines, count))
        return false;
    bool ok = true;
    for (uint32_t i = 0; ok && i < count; i++) {
        uint32_t comma = 0;
        if (!QKStringFirstIndexOfCharInRange(text, ',', lines[i].start, lines[i].count, kQKStringOptionExact, comma))
            continue;
        uint32_t path_start = comma + 1, path_end = lines[i].start + lines[i].count;
        if (path_start >= path_end)
            continue;
        QKStackFileEntry entry = {nullptr, nullptr};
        ok = QKStringCopySubstring(text, lines[i].start, comma - lines[i].start, entry.stack_name) &&
             QKStringCopySubstring(text, path_start, path_end - path_start, entry.file_path) &&
             GrowByOne(m_stack_files, m_stack_file_count);
        if (ok)
            m_stack_files[m_stack_file_count++] = entry;
        else {
            QKValueReleaseAny(entry.stack_name);
            QKValueReleaseAny(entry.file_path);
        }
    }
    QKMemoryDeallocate(lines);
    setFlag(m_stack_file_count != 0, kQKStackFlagStackFiles);
    return ok;
}

// A relative entry (not "/..." and no drive colon) resolves from the folder of the stack's
// file.
bool QKStack::findStackFile(QKNameRef name, QKStringRef &r_path) const {
    for (uint16_t i = 0; i < m_stack_file_count; i++) {
        const QKStackFileEntry &entry = m_stack_files[i];
        if (!QKStringIsEqualTo(entry.stack_name, QKNameGetString(name), kQKStringOptionCaseless))
            continue;
        QKStringRef path = entry.file_path;
        uint32_t length = QKStringGetLength(path), slash = 0;
        bool relative = !(length > 0 && QKStringGetCharAtIndex(path, 0) == '/') &&
                        !(length > 1 && QKStringGetCharAtIndex(path, 1) == ':');
        if (relative && !QKStringIsEmpty(m_file_name) &&
            QKStringLastIndexOfChar(m_file_name, '/', UINT32_MAX, kQKStringOptionExact, slash)) {
            QKStringRange folder = {0, slash + 1};
            return QKStringFormat(r_path, "%*@%@", &folder, m_file_name, path);
        }
        return QKStringCopy(path, r_path);
    }
    return QKStringCreateWithCString("", r_path);
}

// ---------------------------------------------------------------------------------------
// Link attributes.

static void FreeLinkAttributes(QKStackLinkAttributes *&x_record) {
    if (x_record == nullptr)
        return;
    QKValueReleaseAny(x_record->color_name);
    QKValueReleaseAny(x_record->hilite_color_name);
    QKValueReleaseAny(x_record->visited_color_name);
    QKMemoryDelete(x_record);
    x_record = nullptr;
}

static QKStringRef RetainIfAny(QKStringRef name) {
    return name != nullptr ? QKValueRetain(name) : nullptr;
}

bool QKStack::setLinkAttributes(const QKStackLinkAttributes *attributes) {
    QKStackLinkAttributes *copy = nullptr;
    if (attributes != nullptr) {
        if (!QKMemoryNew(sizeof(QKStackLinkAttributes), copy))
            return false;
        *copy = *attributes;
        copy->color_name = RetainIfAny(attributes->color_name);
        copy->hilite_color_name = RetainIfAny(attributes->hilite_color_name);
        copy->visited_color_name = RetainIfAny(attributes->visited_color_name);
    }
    FreeLinkAttributes(m_link_attributes);
    m_link_attributes = copy;
    return true;
}

// ---------------------------------------------------------------------------------------
// Copies and the end of the tables.

// The clone's stack files (new references to both strings) and link attributes. A failed
// allocation leaves the copy without the rest, unreported.
void QKStack::copyTablesFrom(const QKStack &source) {
    for (uint16_t i = 0; i < source.m_stack_file_count; i++) {
        if (!GrowByOne(m_stack_files, m_stack_file_count))
            break;
        m_stack_files[m_stack_file_count++] = QKStackFileEntry{QKValueRetain(source.m_stack_files[i].stack_name),
                                                               QKValueRetain(source.m_stack_files[i].file_path)};
    }
    setLinkAttributes(source.m_link_attributes);
}

void QKStack::freeTables() {
    FreeStackFiles(m_stack_files, m_stack_file_count);
    FreeLinkAttributes(m_link_attributes);
}
