// The Interface module's engine-wide properties that act on the display, the stacks or the
// system: the look, the mouse position, the backdrop, the icons and the status-area icon,
// the process type, the accent, hilite and link colours, redrawing flags, the default
// stack and menu bar, raising windows, the scrollbar thumbs and the beep.

#include "exec/global_property_accessors.h"
#include "exec/interface_properties.h"

#include "controls/button.h"
#include "exec/engine_functions.h"
#include "exec/interface_values.h"
#include "images/image_builtin_icons.h"
#include "objects/object.h"
#include "objects/pattern_list.h"
#include "objects/theme.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/screen_rules.h"
#include "script/debugger.h"
#include "stacks/group.h"
#include "stacks/stack.h"
#include "stacks/stack_redraw.h"
#include "text/field/field.h"
#include "text/field/text_state.h"

namespace {

constexpr uint16_t kErrorNoSuchStack = 454;
constexpr uint16_t kErrorNotAGroup = 455;

constexpr int32_t kLookAppearanceManager = 1;
constexpr int32_t kLookMacintosh = 4;
constexpr int32_t kProcessForeground = 1;

// The display's backdrop colour before any is set.
constexpr QKColor kDefaultBackdropColor = {0, 0, 0, 0, 0};

QKInterfaceBackdrop s_backdrop;
QKPattern *s_backdrop_pattern = nullptr; // one use of the pattern list's
uint32_t s_icon = 0;
uint32_t s_status_icon = 0;
QKStringRef s_icon_menu = nullptr;
QKStringRef s_status_icon_menu = nullptr;
QKStringRef s_status_icon_tooltip = nullptr;

// The texts the colours were given by (null for channels).
QKStringRef s_accent_name = nullptr;
QKStringRef s_hilite_name = nullptr;
QKStringRef s_link_name = nullptr;
QKStringRef s_link_hilite_name = nullptr;
QKStringRef s_link_visited_name = nullptr;

QKStringRef Text(QKStringRef text) {
    return QKValueRetain(text != nullptr ? text : kQKEmptyString);
}

void GetColor(const QKColor &color, QKStringRef name, void *r_value) {
    QKInterfaceNamedColorMake(color, name, *static_cast<QKInterfaceNamedColor *>(r_value));
}

void SetColor(const void *value, QKColor &x_color, QKStringRef &x_name) {
    QKColor color;
    QKInterfaceNamedColorSplit(*static_cast<const QKInterfaceNamedColor *>(value), color, x_name);
    QKDisplay::pixelFromColor(color);
    x_color = color;
}

QKStringRef Borrowed(QKStringRef text) {
    return text != nullptr ? text : kQKEmptyString;
}

void ShowStatusIcon() {
    if (QKdisplay != nullptr)
        QKdisplay->setStatusIcon(s_status_icon, Borrowed(s_status_icon_menu), Borrowed(s_status_icon_tooltip));
}

void RedrawAll() {
    QKRedrawAllStacks();
}

} // namespace

// ---------------------------------------------------------------------------------------
// Engine open and close.

void QKInterfaceEngineOpenIcons() {
    QKInterfaceBackdropInit(s_backdrop);
    s_backdrop.kind = kQKInterfaceBackdropNone;
    s_icon = s_status_icon = 0;
    QKValueReplace(s_icon_menu, kQKEmptyString);
    QKValueReplace(s_status_icon_menu, kQKEmptyString);
    QKValueReplace(s_status_icon_tooltip, kQKEmptyString);
}

void QKInterfaceEngineCloseIcons() {
    QKImageDestroyBuiltinIcons();
    QKValueRelease(s_icon_menu);
    QKValueRelease(s_status_icon_menu);
    QKValueRelease(s_status_icon_tooltip);
    s_icon_menu = s_status_icon_menu = s_status_icon_tooltip = nullptr;
    QKExecutionContext ctx;
    QKInterfaceBackdropFree(ctx, s_backdrop);
    QKInterfaceBackdropInit(s_backdrop);
    // The display lets go of the pattern before it goes.
    if (s_backdrop_pattern != nullptr && QKdisplay != nullptr)
        QKdisplay->configureBackdrop(kDefaultBackdropColor, nullptr, nullptr);
    if (s_backdrop_pattern != nullptr && QKpatterns != nullptr)
        QKpatterns->release(s_backdrop_pattern);
    s_backdrop_pattern = nullptr;
    QKStringRef *names[] = {&s_accent_name, &s_hilite_name, &s_link_name, &s_link_hilite_name, &s_link_visited_name};
    for (QKStringRef *name : names) {
        QKValueRelease(*name);
        *name = nullptr;
    }
    QKInterfaceReleaseToolState();
}

// ---------------------------------------------------------------------------------------
// The look.

void QKInterfaceGetLookAndFeel(QKExecutionContext &, int32_t &r_value) {
    r_value = QKThemeGet() != nullptr ? kLookAppearanceManager : QKlookandfeel;
}

// The "Appearance Manager" asks for the native theme: one of the native kinds that is there
// already stays, else a new one is made and, when it loads, replaces the old and sets the
// stored look to its own. Any other look removes the theme.
// "Macintosh" reads the system colours again and makes the built-in button icons (once).
static void ChangeLookAndFeel(int32_t value) {
    QKTheme *theme = QKThemeGet();
    if (value == kLookAppearanceManager) {
        int32_t kind = theme != nullptr ? theme->getKind() : kQKThemeKindNone;
        if (kind >= 6 && kind <= 8)
            return;
        if (QKThemeOpen())
            RedrawAll();
        return;
    }
    bool changed = theme != nullptr || value != QKlookandfeel;
    QKThemeClose();
    QKlookandfeel = uint16_t(value);
    if (value == kLookMacintosh) {
        if (QKdisplay != nullptr)
            QKdisplay->reloadSystemColors();
        QKButtonCreateBuiltinIcons();
    }
    if (changed)
        RedrawAll();
}

// The focused field gives up the keyboard focus while the look changes and takes it back
// afterwards (its caret and focus border are drawn again in the new look), unless its
// messages removed it or gave the focus elsewhere meanwhile.
void QKInterfaceSetLookAndFeel(QKExecutionContext &, int32_t value) {
    QKField *field = QKactivefield;
    if (field == nullptr || !field->getStateBits(kQKObjectStateFocused)) {
        ChangeLookAndFeel(value);
        return;
    }
    QKObjectHandle *handle = field->getHandle();
    field->keyUnfocus();
    ChangeLookAndFeel(value);
    if ((handle == nullptr || handle->exists()) && (QKactivefield == nullptr || QKactivefield == field) &&
        !field->getStateBits(kQKObjectStateFocused) && field->getOpenCount() != 0)
        field->keyFocus();
    if (handle != nullptr)
        handle->release();
}

// ---------------------------------------------------------------------------------------
// The mouse.

void QKInterfaceGetScreenMouseLoc(QKExecutionContext &, QKPoint &r_value) {
    int16_t x = 0, y = 0;
    if (QKdisplay != nullptr)
        QKdisplay->queryMouse(x, y);
    r_value = QKPoint{x, y};
}

void QKInterfaceSetScreenMouseLoc(QKExecutionContext &, QKPoint value) {
    if (QKdisplay != nullptr)
        QKdisplay->setMouse(value.x, value.y);
}

// ---------------------------------------------------------------------------------------
// The backdrop.

void QKInterfaceGetBackdrop(QKExecutionContext &, void *r_value) {
    QKInterfaceBackdropCopy(s_backdrop, *static_cast<QKInterfaceBackdrop *>(r_value));
}

void QKInterfaceSetBackdrop(QKExecutionContext &ctx, void *value) {
    const QKInterfaceBackdrop &backdrop = *static_cast<const QKInterfaceBackdrop *>(value);
    if (QKInterfaceBackdropIsEqual(backdrop, s_backdrop))
        return;
    QKInterfaceBackdrop old = s_backdrop;
    QKInterfaceBackdropCopy(backdrop, s_backdrop);
    QKInterfaceBackdropFree(ctx, old);
    if (QKExecutionStatusIsFailure(ctx.status))
        return;
    if (s_backdrop_pattern != nullptr && QKpatterns != nullptr)
        QKpatterns->release(s_backdrop_pattern);
    s_backdrop_pattern = nullptr;
    if (QKdisplay == nullptr)
        return;
    if (s_backdrop.kind == kQKInterfaceBackdropNone) {
        QKdisplay->hideBackdrop(0);
        QKdisplay->configureBackdrop(kDefaultBackdropColor, nullptr, nullptr);
        return;
    }
    QKColor color = kDefaultBackdropColor;
    if (s_backdrop.kind == kQKInterfaceBackdropColor) {
        color = QKColor{0, s_backdrop.color.red, s_backdrop.color.green, s_backdrop.color.blue, 7};
        QKDisplay::pixelFromColor(color);
    } else if (QKpatterns != nullptr) {
        // An id that names no image gives no pattern: the backdrop shows its colour alone.
        s_backdrop_pattern = QKpatterns->acquire(s_backdrop.pattern, ctx.object);
    }
    QKdisplay->configureBackdrop(color, s_backdrop_pattern, nullptr);
    QKdisplay->showBackdrop(0);
}

// ---------------------------------------------------------------------------------------
// Icons.

void QKInterfaceGetIcon(QKExecutionContext &, uint32_t &r_value) {
    r_value = s_icon;
}

void QKInterfaceSetIcon(QKExecutionContext &, uint32_t value) {
    s_icon = value;
    if (QKdisplay != nullptr)
        QKdisplay->setIcon(value);
}

void QKInterfaceGetIconMenu(QKExecutionContext &, QKStringRef &r_value) {
    r_value = Text(s_icon_menu);
}

void QKInterfaceSetIconMenu(QKExecutionContext &, QKStringRef value) {
    QKValueReplace(s_icon_menu, value);
    if (QKdisplay != nullptr)
        QKdisplay->setIconMenu(value);
}

void QKInterfaceGetStatusIcon(QKExecutionContext &, uint32_t &r_value) {
    r_value = s_status_icon;
}

void QKInterfaceSetStatusIcon(QKExecutionContext &, uint32_t value) {
    if (value == s_status_icon)
        return;
    s_status_icon = value;
    ShowStatusIcon();
}

void QKInterfaceGetStatusIconToolTip(QKExecutionContext &, QKStringRef &r_value) {
    r_value = Text(s_status_icon_tooltip);
}

void QKInterfaceSetStatusIconToolTip(QKExecutionContext &, QKStringRef value) {
    QKValueReplace(s_status_icon_tooltip, value);
    ShowStatusIcon();
}

void QKInterfaceGetStatusIconMenu(QKExecutionContext &, QKStringRef &r_value) {
    r_value = Text(s_status_icon_menu);
}

void QKInterfaceSetStatusIconMenu(QKExecutionContext &, QKStringRef value) {
    QKValueReplace(s_status_icon_menu, value);
    ShowStatusIcon();
}

// ---------------------------------------------------------------------------------------
// The process type. Windows cannot move a process between the foreground and the
// background, so the system never tells: the answer is the foreground and "the result"
// says so; no switch is asked, so none is refused.

void QKInterfaceGetProcessType(QKExecutionContext &ctx, int32_t &r_value) {
    ctx.setTheResultToCString("not supported");
    r_value = kProcessForeground;
}

void QKInterfaceSetProcessType(QKExecutionContext &ctx, int32_t) {
    ctx.setTheResultToCString("not supported");
}

// ---------------------------------------------------------------------------------------
// Colours.

void QKInterfaceGetAccentColor(QKExecutionContext &, void *r_value) {
    GetColor(QKaccentcolor, s_accent_name, r_value);
}

void QKInterfaceSetAccentColor(QKExecutionContext &, void *value) {
    SetColor(value, QKaccentcolor, s_accent_name);
}

void QKInterfaceGetHiliteColor(QKExecutionContext &, void *r_value) {
    GetColor(QKhilitecolor, s_hilite_name, r_value);
}

void QKInterfaceSetHiliteColor(QKExecutionContext &, void *value) {
    SetColor(value, QKhilitecolor, s_hilite_name);
}

void QKInterfaceGetLinkColor(QKExecutionContext &, void *r_value) {
    GetColor(QKlinkcolor, s_link_name, r_value);
}

void QKInterfaceSetLinkColor(QKExecutionContext &, void *value) {
    SetColor(value, QKlinkcolor, s_link_name);
    RedrawAll();
}

void QKInterfaceGetLinkHiliteColor(QKExecutionContext &, void *r_value) {
    GetColor(QKlinkhilitecolor, s_link_hilite_name, r_value);
}

void QKInterfaceSetLinkHiliteColor(QKExecutionContext &, void *value) {
    SetColor(value, QKlinkhilitecolor, s_link_hilite_name);
    RedrawAll();
}

void QKInterfaceGetLinkVisitedColor(QKExecutionContext &, void *r_value) {
    GetColor(QKlinkvisitedcolor, s_link_visited_name, r_value);
}

void QKInterfaceSetLinkVisitedColor(QKExecutionContext &, void *value) {
    SetColor(value, QKlinkvisitedcolor, s_link_visited_name);
    RedrawAll();
}

// ---------------------------------------------------------------------------------------
// What every stack draws.

void QKInterfaceGetUnderlineLinks(QKExecutionContext &, bool &r_value) {
    r_value = QKunderlinelinks;
}

void QKInterfaceSetUnderlineLinks(QKExecutionContext &, bool value) {
    QKunderlinelinks = value;
    RedrawAll();
}

void QKInterfaceGetShowInvisibles(QKExecutionContext &, bool &r_value) {
    r_value = QKshowinvisibles;
}

void QKInterfaceSetShowInvisibles(QKExecutionContext &, bool value) {
    QKshowinvisibles = value;
    RedrawAll();
}

void QKInterfaceGetProportionalThumbs(QKExecutionContext &, bool &r_value) {
    r_value = QKproportionalthumbs;
}

// A theme of kind 7 draws its own thumbs and keeps the flag as it is.
void QKInterfaceSetProportionalThumbs(QKExecutionContext &, bool value) {
    QKTheme *theme = QKThemeGet();
    if (theme != nullptr && theme->getKind() == kQKThemeKindInsetFocus)
        return;
    QKproportionalthumbs = value;
    RedrawAll();
}

void QKInterfaceGetRaiseWindows(QKExecutionContext &, bool &r_value) {
    r_value = QKraisewindows;
}

void QKInterfaceSetRaiseWindows(QKExecutionContext &, bool value) {
    QKraisewindows = value;
    if (QKdisplay != nullptr)
        QKdisplay->setRaiseWindows(value);
}

// ---------------------------------------------------------------------------------------
// The default stack and menu bar.

void QKInterfaceGetEditBackground(QKExecutionContext &ctx, bool &r_value) {
    r_value = false;
    if (QKdefaultstack != nullptr && !QKdefaultstack->getEditBackgroundProperty(ctx, r_value))
        ctx.status = kQKExecutionStatusError;
}

void QKInterfaceSetEditBackground(QKExecutionContext &ctx, bool value) {
    if (QKdefaultstack != nullptr && !QKdefaultstack->setEditBackgroundProperty(ctx, value) &&
        !QKExecutionStatusIsFailure(ctx.status))
        ctx.status = kQKExecutionStatusError;
}

void QKInterfaceGetDefaultStack(QKExecutionContext &ctx, QKStringRef &r_value) {
    r_value = nullptr;
    if (QKdefaultstack == nullptr) {
        r_value = QKValueRetain(kQKEmptyString);
        return;
    }
    if (!QKdefaultstack->getNameProperty(kQKNameFormName, r_value)) {
        r_value = nullptr;
        ctx.status = kQKExecutionStatusError;
    }
}

// The stack found becomes the default stack; the main loop puts the home stack back after
// each turn.
void QKInterfaceSetDefaultStack(QKExecutionContext &ctx, QKStringRef value) {
    QKNameRef name = nullptr;
    if (!QKNameCreate(value, name)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    QKStack *stack = QKdefaultstack != nullptr ? QKdefaultstack->findStackByNameOrFile(name) : nullptr;
    QKValueRelease(name);
    if (stack == nullptr) {
        ctx.legacyThrow(kErrorNoSuchStack);
        return;
    }
    QKdefaultstack = stack;
}

void QKInterfaceGetDefaultMenubar(QKExecutionContext &ctx, QKNameRef &r_value) {
    r_value = nullptr;
    QKStringRef text = nullptr;
    if (QKdefaultmenubargroup == nullptr) {
        r_value = QKValueRetain(kQKEmptyName);
        return;
    }
    bool ok = QKdefaultmenubargroup->getNameProperty(kQKNameFormLongName, text) && QKNameCreate(text, r_value);
    QKValueRelease(text);
    if (!ok) {
        r_value = nullptr;
        ctx.status = kQKExecutionStatusError;
    }
}

// A group of the default stack by name, else any group the text names as an object.
void QKInterfaceSetDefaultMenubar(QKExecutionContext &ctx, QKNameRef value) {
    QKObject *group = QKdefaultstack != nullptr ? QKdefaultstack->findControlByName(kQKObjectTypeGroup, value) : nullptr;
    if (group == nullptr) {
        QKObjectPart found = {nullptr, 0};
        bool parsed = false;
        if (QKEngineResolveObjectFromText(QKNameGetString(value), true, found, parsed) && found.object != nullptr &&
            found.object->getType() == kQKObjectTypeGroup)
            group = found.object;
    }
    if (group == nullptr) {
        ctx.legacyThrow(kErrorNotAGroup);
        return;
    }
    QKdefaultmenubargroup = static_cast<QKGroup *>(group);
    if (QKdisplay != nullptr)
        QKdisplay->updateMenubar();
}

// ---------------------------------------------------------------------------------------
// The beep.

void QKInterfaceGetBeepLoudness(QKExecutionContext &, int32_t &r_value) {
    r_value = 0;
    if (QKdisplay != nullptr)
        QKdisplay->getBeepProperty(kQKBeepLoudness, r_value);
}

void QKInterfaceSetBeepLoudness(QKExecutionContext &, int32_t value) {
    if (QKdisplay != nullptr)
        QKdisplay->setBeepProperty(kQKBeepLoudness, value);
}

void QKInterfaceGetBeepPitch(QKExecutionContext &, int32_t &r_value) {
    r_value = 0;
    if (QKdisplay != nullptr)
        QKdisplay->getBeepProperty(kQKBeepPitch, r_value);
}

void QKInterfaceSetBeepPitch(QKExecutionContext &, int32_t value) {
    if (QKdisplay != nullptr)
        QKdisplay->setBeepProperty(kQKBeepPitch, value);
}

void QKInterfaceGetBeepDuration(QKExecutionContext &, int32_t &r_value) {
    r_value = 0;
    if (QKdisplay != nullptr)
        QKdisplay->getBeepProperty(kQKBeepDuration, r_value);
}

void QKInterfaceSetBeepDuration(QKExecutionContext &, int32_t value) {
    if (QKdisplay != nullptr)
        QKdisplay->setBeepProperty(kQKBeepDuration, value);
}

void QKInterfaceGetBeepSound(QKExecutionContext &ctx, QKStringRef &r_value) {
    r_value = nullptr;
    if (QKdisplay == nullptr || !QKdisplay->getBeepSound(r_value)) {
        QKValueRelease(r_value);
        r_value = QKValueRetain(kQKEmptyString);
    }
}

void QKInterfaceSetBeepSound(QKExecutionContext &ctx, QKStringRef value) {
    if (QKdisplay == nullptr || !QKdisplay->setBeepSound(value))
        ctx.status = kQKExecutionStatusError;
}
