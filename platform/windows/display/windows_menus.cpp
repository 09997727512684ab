// Popup menus from menu texts, the pick path of a choice, and the status-area icon with
// its tool tip, menu and mouse messages.
//
// A menu text is one item a line: leading tabs give the depth, the label runs to the first
// "|" and the tag after it; "(" first (but not "((") greys the item and stays in its label;
// a label of "-" is a separator. Items are numbered from 1 in text order, and each item's
// data is a wide copy of its tag (of its label when the tag is empty), which the pick path
// reads back.
#include "platform/windows/display/windows_menus.h"

#include <string>
#include <vector>

#include <shellapi.h>

#include <cstring>
#include <new>

#include "images/image.h"
#include "platform/windows/display/windows_display.h"
#include "platform/windows/display/windows_icons.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/parameter.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"

namespace {

// A parsed line on its way from the menu text to a Windows menu: SplitLines fills a flat list in
// text order, and BuildLevel turns the differences in depth into nested menus. The id becomes the
// item's command id, and since it starts at 1, a result of 0 from the popup can mean that nothing
// was chosen.
struct MenuLine {
    uint32_t depth;
    uint32_t id;
    bool disabled;
    std::u16string label;
    std::u16string tag;
};

// A null or empty text gives no lines. An empty line in the middle still becomes an item and uses
// up a number, while a line feed at the very end adds none. For example "File", line feed, tab,
// "Open|open" gives depth 0, id 1, label "File" with no tag, then depth 1, id 2, label "Open", tag
// "open".
std::vector<MenuLine> SplitLines(QKStringRef text) {
    std::vector<MenuLine> lines;
    uint32_t length = text != nullptr ? QKStringGetLength(text) : 0;
    uint32_t start = 0;
    while (start < length) {
        uint32_t end = start;
        while (end < length && QKStringGetCharAtIndex(text, end) != '\n')
            end++;
        MenuLine line = {0, uint32_t(lines.size() + 1), false, {}, {}};
        uint32_t i = start;
        while (i < end && QKStringGetCharAtIndex(text, i) == '\t') {
            line.depth++;
            i++;
        }
        line.disabled = i < end && QKStringGetCharAtIndex(text, i) == '(' &&
                        !(i + 1 < end && QKStringGetCharAtIndex(text, i + 1) == '(');
        bool in_tag = false;
        for (; i < end; i++) {
            char16_t c = QKStringGetCharAtIndex(text, i);
            // Just the first bar of a line separates; later ones belong to the tag, so "A|b|c" has
            // the label "A" and the tag "b|c".
            if (!in_tag && c == '|') {
                in_tag = true;
                continue;
            }
            (in_tag ? line.tag : line.label) += c;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The copy is owned by the menu item that stores it and is released by QKWindowsFreeMenu. Null
// when memory runs out, which FindPath reads as an empty text.
char16_t *WideCopy(const std::u16string &text) {
    char16_t *copy = new (std::nothrow) char16_t[text.size() + 1];
    if (copy != nullptr) {
        std::memcpy(copy, text.data(), text.size() * sizeof(char16_t));
        copy[text.size()] = 0;
    }
    return copy;
}

// The lines from index at on that belong to the level of depth, as one popup menu.
HMENU BuildLevel(const std::vector<MenuLine> &lines, size_t &x_at, uint32_t depth) {
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr)
        return nullptr;
    UINT position = 0;
    // The index is shared with the recursive calls, so each line is consumed once. A shallower
    // line ends the level without being consumed and is left for the enclosing call.
    while (x_at < lines.size() && lines[x_at].depth >= depth) {
        const MenuLine &line = lines[x_at++];
        HMENU submenu = nullptr;
        // The submenu takes the depth of its own first line, not depth + 1, so skipped levels do
        // no harm. With depths 0, 2, 1 the second line forms the submenu of the first; the third
        // ends that submenu and, being at least 0, becomes an item of the top level.
        if (x_at < lines.size() && lines[x_at].depth > line.depth)
            submenu = BuildLevel(lines, x_at, lines[x_at].depth);
        std::u16string label = line.label;
        MENUITEMINFOW item = {};
        item.cbSize = sizeof item;
        item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_DATA | (submenu != nullptr ? MIIM_SUBMENU : 0);
        item.wID = line.id;
        item.fState = line.disabled ? MFS_DISABLED | MFS_GRAYED : 0;
        item.hSubMenu = submenu;
        item.dwItemData = ULONG_PTR(WideCopy(line.tag.empty() ? line.label : line.tag));
        if (label == u"-") {
            item.fType = MFT_SEPARATOR;
        } else {
            item.fType = MFT_STRING;
            item.fMask |= MIIM_STRING;
            // InsertMenuItemW copies the text, so a local string that ends with this pass of the
            // loop is enough. The item data is kept as a bare pointer instead, hence the heap
            // copy.
            item.dwTypeData = reinterpret_cast<LPWSTR>(label.data());
            item.cch = UINT(label.size());
        }
        InsertMenuItemW(menu, position++, TRUE, &item);
    }
    return menu;
}

// The chosen item's data, then each enclosing item's, innermost first.
bool FindPath(HMENU menu, UINT id, std::u16string &x_path) {
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; i++) {
        MENUITEMINFOW item = {};
        item.cbSize = sizeof item;
        item.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_DATA;
        if (!GetMenuItemInfoW(menu, UINT(i), TRUE, &item))
            continue;
        const char16_t *data = reinterpret_cast<const char16_t *>(item.dwItemData);
        // An item that opens a submenu is never the answer itself; it can only contribute its data
        // to the path of an item below it.
        if (item.wID == id && item.hSubMenu == nullptr) {
            x_path = data != nullptr ? data : u"";
            return true;
        }
        if (item.hSubMenu != nullptr && FindPath(item.hSubMenu, id, x_path)) {
            // Added on the way back up the recursion. With "Open|open" below "File", picking id 2
            // first sets "open", and the enclosing item then makes it "open|File".
            x_path += u"|";
            x_path += data != nullptr ? data : u"";
            return true;
        }
    }
    return false;
}

// Takes over the parameter list and deletes it whether or not there was a card to send to, so
// callers must not use it afterwards.
void SendToDefaultCard(QKNameRef name, QKParameter *parameters) {
    QKCard *card = QKdefaultstack != nullptr ? QKdefaultstack->getCurrentCard() : nullptr;
    if (card != nullptr && name != nullptr)
        card->message(name, parameters, true, false, false);
    QKParameter::deleteList(parameters);
}

void SendWithNumber(QKNameRef name, double number) {
    QKParameter *parameter = new QKParameter;
    if (parameter != nullptr)
        parameter->setReal(number);
    SendToDefaultCard(name, parameter);
}

} // namespace

// The caller owns the menu and must release it with QKWindowsFreeMenu, as DestroyMenu alone would
// leave the items' text copies allocated. A null or empty text gives a menu without items rather
// than null.
HMENU QKWindowsParseMenuText(QKStringRef text) {
    std::vector<MenuLine> lines = SplitLines(text);
    size_t at = 0;
    return BuildLevel(lines, at, 0);
}

void QKWindowsFreeMenu(HMENU menu) {
    if (menu == nullptr)
        return;
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; i++) {
        MENUITEMINFOW item = {};
        item.cbSize = sizeof item;
        item.fMask = MIIM_SUBMENU | MIIM_DATA;
        if (!GetMenuItemInfoW(menu, UINT(i), TRUE, &item))
            continue;
        // The data has to be read and released while the menu still exists; after DestroyMenu the
        // pointers can no longer be reached. The recursion does the same for the items of each
        // submenu.
        delete[] reinterpret_cast<char16_t *>(item.dwItemData);
        if (item.hSubMenu != nullptr)
            QKWindowsFreeMenu(item.hSubMenu);
    }
    DestroyMenu(menu);
}

bool QKWindowsMenuPickPath(HMENU menu, UINT id, QKStringRef &r_path) {
    std::u16string path;
    if (menu == nullptr || !FindPath(menu, id, path))
        return false;
    return QKStringCreateWithChars(path.data(), uint32_t(path.size()), r_path);
}

// The caller owns the icon and must destroy it. It is drawn at the system's standard icon size
// while the bitmap is locked, because the drawing reads the locked pixels. If the lock fails the
// result is null, and the representation is still closed.
HICON QKWindowsStatusIconImage(uint32_t image_id) {
    QKObject *object = QKdispatcher != nullptr ? QKdispatcher->findObjectInStacks(kQKObjectTypeImage, image_id)
                                               : nullptr;
    if (object == nullptr || object->getType() != kQKObjectTypeImage)
        return nullptr;
    QKImage *image = static_cast<QKImage *>(object);
    image->openRep();
    HICON icon = nullptr;
    QKImageBitmap *bitmap = nullptr;
    if (image->lockBitmap(bitmap, true)) {
        QKWindowsCreateIconFromBitmap(bitmap, uint32_t(GetSystemMetrics(SM_CXICON)),
                                      uint32_t(GetSystemMetrics(SM_CYICON)), false, 0, 0, icon);
        image->unlockBitmap(bitmap);
    }
    image->closeRep();
    return icon;
}

// ---------------------------------------------------------------------------------------
// The status icon.

void QKWindowsDisplay::setStatusIcon(uint32_t image_id, QKStringRef menu, QKStringRef tooltip) {
    // An image id of 0 and an image that yields no icon are treated alike: the icon shown so far
    // is removed and no menu is kept.
    HICON icon = image_id != 0 ? QKWindowsStatusIconImage(image_id) : nullptr;
    QKWindowsFreeMenu(m_status_icon_menu);
    m_status_icon_menu = nullptr;
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof data;
    // The window and the id together identify the icon to the shell, so removeStatusIcon has to
    // use the same pair.
    data.hWnd = m_hidden_window;
    data.uID = 1;
    if (icon == nullptr) {
        if (m_status_icon_shown)
            Shell_NotifyIconW(NIM_DELETE, &data);
        m_status_icon_shown = 0;
        return;
    }
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kQKStatusIconMessage;
    data.hIcon = icon;
    uint32_t length = tooltip != nullptr ? QKStringGetLength(tooltip) : 0;
    // szTip has room for 128 units including the terminator. A text of 200 units keeps units 0 to
    // 126, and szTip[127] stays 0 from the zeroed structure.
    if (length > 127)
        length = 127;
    for (uint32_t i = 0; i < length; i++)
        data.szTip[i] = wchar_t(QKStringGetCharAtIndex(tooltip, i));
    Shell_NotifyIconW(m_status_icon_shown ? NIM_MODIFY : NIM_ADD, &data);
    // The shell keeps its own copy of the icon.
    DestroyIcon(icon);
    if (menu != nullptr && !QKStringIsEmpty(menu))
        m_status_icon_menu = QKWindowsParseMenuText(menu);
    m_status_icon_shown = 1;
}

void QKWindowsDisplay::handleStatusIconMessage(HWND window, WPARAM, LPARAM lparam) {
    UINT mouse = UINT(lparam);
    switch (mouse) {
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case kQKStatusIconBalloonClick:
        // The release that ends a double click is no click.
        if (m_status_icon_double_click) {
            m_status_icon_double_click = 0;
            return;
        }
        // The number is 1 for the left button and 2 for the right; the middle button and a click
        // on the balloon both give 3.
        SendWithNumber(QKN_statusIconClick, mouse == WM_LBUTTONUP ? 1 : mouse == WM_RBUTTONUP ? 2 : 3);
        return;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        m_status_icon_double_click = 1;
        SendWithNumber(QKN_statusIconDoubleClick, mouse == WM_LBUTTONDBLCLK ? 1 : mouse == WM_RBUTTONDBLCLK ? 2 : 3);
        return;
    case WM_RBUTTONDOWN: {
        if (m_status_icon_menu == nullptr)
            return;
        SendToDefaultCard(QKN_statusIconMenuOpening, nullptr);
        POINT at = {0, 0};
        GetCursorPos(&at);
        // Without the window in the foreground, a click outside the popup would not close it.
        SetForegroundWindow(window);
        PostMessageW(window, WM_NULL, 0, 0);
        // TPM_RETURNCMD makes the call wait for the choice and return its id, and TPM_NONOTIFY
        // keeps the window from being notified of it. Closing the menu without a choice returns 0.
        UINT chosen = UINT(TrackPopupMenu(m_status_icon_menu, TPM_RIGHTBUTTON | TPM_NONOTIFY | TPM_RETURNCMD, at.x,
                                          at.y, 0, window, nullptr));
        QKStringRef path = nullptr;
        if (chosen != 0 && QKWindowsMenuPickPath(m_status_icon_menu, chosen, path)) {
            QKParameter *parameter = nullptr;
            if (QKParameter::createWithValueAndRelease(path, parameter))
                SendToDefaultCard(QKN_statusIconMenuPick, parameter);
        }
        return;
    }
    default: return;
    }
}

void QKWindowsDisplay::removeStatusIcon() {
    QKWindowsFreeMenu(m_status_icon_menu);
    m_status_icon_menu = nullptr;
    // Without a shown icon or a window just the menu and the flag are reset, so calling this again
    // has no further effect.
    if (m_status_icon_shown && m_hidden_window != nullptr) {
        NOTIFYICONDATAW data = {};
        data.cbSize = sizeof data;
        data.hWnd = m_hidden_window;
        data.uID = 1;
        Shell_NotifyIconW(NIM_DELETE, &data);
    }
    m_status_icon_shown = 0;
}
