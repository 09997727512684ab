// The messages that the object base sends for its event operations: keys, drag start,
// timers and pending messages, help (see object.h).
#include "controls/button.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "objects/message_path.h"
#include "objects/object.h"
#include "objects/object_events.h"
#include "objects/object_list.h"
#include "stacks/stack.h"
#include "script/handler_list.h"
#include "script/keywords.h"
#include "script/parameter.h"
#include "script/script_state.h"

#include <cstdio>
#include <cstring>

// Engine key codes of the special keys.
constexpr uint32_t kQKKeyBackspace = 0xFF08;
constexpr uint32_t kQKKeyTab = 0xFF09;
constexpr uint32_t kQKKeyReturn = 0xFF0D;
constexpr uint32_t kQKKeyEscape = 0xFF1B;
constexpr uint32_t kQKKeyLeft = 0xFF51;
constexpr uint32_t kQKKeyDown = 0xFF54;
constexpr uint32_t kQKKeyInsert = 0xFF63;
constexpr uint32_t kQKKeyKeypadEnter = 0xFF8D;
constexpr uint32_t kQKKeyF1 = 0xFFBE;
constexpr uint32_t kQKKeyF35 = 0xFFE0;
constexpr uint32_t kQKKeyDelete = 0xFFFF;
constexpr uint32_t kQKKeyCopy = 0x1004FF02;
constexpr uint32_t kQKKeyCut = 0x1004FF03;
constexpr uint32_t kQKKeyPaste = 0x1004FF04;
constexpr uint32_t kQKKeyUndo = 0x1004FF65;
constexpr uint32_t kQKKeyHelp = 0x1004FF6A;

static bool IsDown(uint16_t modifier) {
    return (QKmodifierstate & modifier) != 0;
}

// A send with no parameters, or with one text.
static bool Sent(QKObject *object, QKNameRef name) {
    return object->message(name, nullptr, true, false, false) == kQKExecutionStatusNormal;
}

static bool SentText(QKObject *object, QKNameRef name, QKStringRef text) {
    return object->messageWithString(name, text) == kQKExecutionStatusNormal;
}

static bool SentFormat(QKObject *object, QKNameRef name, const char *format, long value) {
    QKStringRef text;
    if (!QKStringFormat(text, format, value))
        return false;
    bool handled = SentText(object, name, text);
    QKValueRelease(text);
    return handled;
}

static bool SentCString(QKObject *object, QKNameRef name, const char *text) {
    QKStringRef string;
    if (!QKStringCreateWithCString(text, string))
        return false;
    bool handled = SentText(object, name, string);
    QKValueRelease(string);
    return handled;
}

// The special keys' one message each; false in r_known for any other key.
static bool SendSpecialKey(QKObject *object, QKStringRef key_text, uint32_t key_code, bool &r_known) {
    static const char *const kArrows[] = {"left", "up", "right", "down"};
    r_known = true;
    switch (key_code) {
    case kQKKeyBackspace: return Sent(object, IsDown(kQKModifierAlt) ? QKN_undoKey : QKN_backspaceKey);
    case kQKKeyTab: {
        if (Sent(object, QKN_tabKey))
            return true;
        QKCard *card = object->getCard(0);
        if (card == nullptr)
            return false;
        // From the control that has the focus, so that Tab walks on through the card.
        return IsDown(kQKModifierShift) ? card->focusPrevious(false) : card->focusNext(false);
    }
    case kQKKeyReturn: return Sent(object, QKN_returnKey);
    case kQKKeyEscape: return Sent(object, QKN_escapeKey);
    case kQKKeyInsert:
        if (IsDown(kQKModifierControl))
            return Sent(object, QKN_copyKey);
        return IsDown(kQKModifierShift) && Sent(object, QKN_pasteKey);
    case kQKKeyKeypadEnter: return Sent(object, QKN_enterKey);
    case kQKKeyDelete: return Sent(object, IsDown(kQKModifierShift) ? QKN_cutKey : QKN_deleteKey);
    case kQKKeyCopy: return Sent(object, QKN_copyKey);
    case kQKKeyCut: return Sent(object, QKN_cutKey);
    case kQKKeyPaste: return Sent(object, QKN_pasteKey);
    case kQKKeyUndo: return Sent(object, QKN_undoKey);
    case kQKKeyHelp: return Sent(object, QKN_help);
    default:
        break;
    }
    if (key_code >= kQKKeyLeft && key_code <= kQKKeyDown)
        return SentCString(object, QKN_arrowKey, kArrows[key_code - kQKKeyLeft]);
    r_known = false;
    return false;
}

// Any other key: "commandKeyDown", "optionKeyDown" or "keyDown".
static bool SendOtherKey(QKObject *object, QKStringRef key_text, uint32_t key_code) {
    QKStringRef text = nullptr;
    bool made;
    if (key_code >= 256 && key_code < 0x1000000 && !(key_code >= 0xFF80 && key_code <= 0xFFBD))
        made = QKStringFormat(text, "%ld", long(key_code));
    else if (IsDown(kQKModifierControl))
        made = QKStringFormat(text, "%c", int(key_code & 0xFF));
    else
        made = (text = QKValueRetain(key_text)) != nullptr;
    if (!made)
        return false;
    bool handled;
    if (IsDown(kQKModifierControl))
        handled = SentText(object, QKN_commandKeyDown, text);
    else if (IsDown(kQKModifierAlt))
        handled = SentText(object, QKN_optionKeyDown, text);
    else
        handled = !QKStringIsEmpty(key_text) && SentText(object, QKN_keyDown, key_text);
    QKValueRelease(text);
    return handled;
}

// Control with the letters C, V, X and Z when emacs key bindings are off.
static bool SendEditKey(QKObject *object, uint32_t key_code) {
    if (QKemacskeybindings || !IsDown(kQKModifierControl))
        return false;
    switch (key_code | 0x20) {
    case 'c': return Sent(object, QKN_copyKey);
    case 'v': return Sent(object, QKN_pasteKey);
    case 'x': return Sent(object, QKN_cutKey);
    case 'z': return Sent(object, QKN_undoKey);
    default: return false;
    }
}

// A key while the object's popped-up menu is open: Escape closes it; space, Return, Enter
// or a mnemonic of the menu close it and pick the item under the key; a mnemonic's button
// is then activated as by the keyboard.
bool QKObject::keyDownMenu(QKStringRef key_text, uint32_t key_code) {
    if ((m_state & kQKObjectStateMenuOpen) == 0 || QKshownmenu == nullptr)
        return false;
    if (key_code == kQKKeyEscape) {
        closeMenu(true, true);
        return true;
    }
    QKStack *menu = QKshownmenu;
    QKObject *mnemonic = key_code == ' ' || key_code == kQKKeyReturn || key_code == kQKKeyKeypadEnter
                             ? nullptr
                             : menu->findMnemonic(key_code);
    bool picks = mnemonic != nullptr || key_code == ' ' || key_code == kQKKeyReturn || key_code == kQKKeyKeypadEnter;
    if (!picks)
        return false;
    QKObjectHandle *button = mnemonic != nullptr ? mnemonic->getHandle() : nullptr;
    closeMenu(false, true);
    QKStringRef picked = nullptr;
    uint32_t item = 0;
    menu->menuKeyDown(key_text, key_code, picked, item);
    QKValueReleaseAny(picked);
    messageWithNumber(QKN_mouseUp, 1);
    if (button != nullptr) {
        if (button->exists())
            if (QKButton *b = QKButtonFrom(mnemonic))
                b->activate(key_code);
        button->release();
    }
    return true;
}

// A key that nothing took goes to the accelerators when it has no plain character or a
// command modifier is down.
static bool OfferAccelerator(uint32_t key_code) {
    if (QKstacks == nullptr || (key_code <= 255 && !IsDown(kQKModifierControl) && !IsDown(kQKModifierAlt)))
        return false;
    return QKstacks->handleAcceleratorKey(key_code);
}

bool QKObject::keyDown(QKStringRef key_text, uint32_t key_code) {
    if (SentFormat(this, QKN_rawKeyDown, "%ld", long(int32_t(key_code))))
        return true;
    if (key_code >= kQKKeyF1 && key_code <= kQKKeyF35) {
        if (SentFormat(this, QKN_functionKey, "%ld", long(key_code - kQKKeyF1 + 1)))
            return true;
        if (key_code == kQKKeyF1 && SentText(this, QKN_help, key_text))
            return true;
    } else {
        bool known;
        if (SendSpecialKey(this, key_text, key_code, known))
            return true;
        if (!known && SendOtherKey(this, key_text, key_code))
            return true;
    }
    if (OfferAccelerator(key_code) || SendEditKey(this, key_code))
        return true;
    return keyDownMenu(key_text, key_code);
}

bool QKObject::keyUp(QKStringRef key_text, uint32_t key_code) {
    if (SentFormat(this, QKN_rawKeyUp, "%ld", long(int32_t(key_code))))
        return true;
    uint32_t first = QKStringIsEmpty(key_text) ? 0 : QKStringGetCodepointAtIndex(key_text, 0);
    if (first < 32 || first == 127 || (key_code >= kQKKeyLeft && key_code <= kQKKeyDown))
        return false;
    return SentText(this, QKN_keyUp, key_text);
}

void QKObject::mouseDrag() {
    message(QKN_dragStart, nullptr, true, false, false);
    QKdragsource = this;
}

void QKObject::help() {
    message(QKN_help, nullptr, true, false, false);
    QKtool = QKoldtool;
    QKStack *stack = getStack();
    if (stack != nullptr)
        stack->resetCursor(true);
}

// ---------------------------------------------------------------------------------------
// Timers and pending messages.

void QKObject::timer(QKNameRef name, QKParameter *parameters) {
    if (QKNameIsEqualTo(name, QKN_idle)) {
        QKStack *stack = getStack();
        if (m_opened == 0 || (m_hashandlers & kQKHandlesIdle) == 0 || stack == nullptr || stack->getTool() != 1)
            return;
        if (message(name, parameters, true, true, false) == kQKExecutionStatusError)
            reportScriptError();
        else if (QKdisplay != nullptr)
            QKdisplay->delayMessage(this, QKN_idle, QKidlerate);
        return;
    }
    QKmessagepassed = false;
    uint32_t status = message(name, parameters, true, true, false);
    // Without a user interface the send has written the error line already.
    if (status == kQKExecutionStatusError) {
        if (!QKNameIsEqualTo(name, QKN_errorDialog))
            reportScriptError();
    } else if (status == kQKExecutionStatusNotHandled && !QKmessagepassed) {
        runUnhandledTimerMessage(name, parameters);
    }
}

// The statement word of the built-in command that the name designates, or null.
static const char *CommandWord(QKNameRef name) {
    QKStringRef text = QKNameGetString(name);
    uint32_t length = QKStringGetLength(text);
    char16_t units[kQKKeywordMaxLength];
    char bytes[kQKKeywordMaxLength];
    const QKKeywordEntry *entry;
    if (length == 0 || length > kQKKeywordMaxLength)
        return nullptr;
    QKStringGetChars(text, 0, length, units);
    if (!QKKeywordTokenToNative(units, length, bytes) ||
        !QKKeywordTableFind(kQKKeywordTableStatements, bytes, length, entry) || entry->type != kQKTokenTypeStatement)
        return nullptr;
    return entry->word;
}

// "on message p1, p2, ...", the command word with the same parameters, "end message".
static bool MakeCommandHandler(const char *word, const QKParameter *parameters, QKStringRef &r_source) {
    QKStringRef list = nullptr;
    if (!QKStringCreateMutable(0, list))
        return false;
    uint32_t index = 1;
    bool ok = true;
    for (const QKParameter *p = parameters; ok && p != nullptr; p = p->next, index++)
        ok = QKStringAppendFormat(list, "%sqkParameter%u", index == 1 ? " " : ", ", unsigned(index));
    ok = ok && QKStringFormat(r_source, "on message%@\n%s%@\nend message\n", list, word, list);
    QKValueRelease(list);
    return ok;
}

// A pending message that nothing handled and that names a built-in command runs that
// command. Its parameters may be outside data (socket reads, URL callbacks), so they are
// never spliced into script text: the command is compiled inside a handler whose parameters
// they become, and takes them as values. A name that is no command does nothing.
void QKObject::runUnhandledTimerMessage(QKNameRef name, QKParameter *parameters) {
    QKHandler *own;
    if (m_handlers != nullptr && m_handlers->findHandler(kQKHandlerKindMessage, name, own) == 1 && !own->isPrivate())
        return;
    const char *word = CommandWord(name);
    QKStringRef source = nullptr;
    if (word == nullptr || !MakeCommandHandler(word, parameters, source))
        return;
    runScriptText("%@", source, parameters);
    QKValueRelease(source);
}
