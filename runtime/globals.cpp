/*
 * Defines the engine's global variables and puts them back to their start values.
 * QKEngineResetGlobals runs the group resets in a fixed order, with the registered module resets
 * between the plain settings and the colours, then makes the strings, clears the regex cache and
 * initialises date and time. A module adds its own reset through QKRegisterModuleReset, which has
 * to happen before the engine reset that should run it. QKEngineReleaseGlobalStrings gives back
 * the string references a reset took, so it belongs between one reset and the next.
 */
#include "runtime/globals.h"

#include "runtime/display.h"
#include "runtime/screen_lock.h"

#include <cstring>

#include "util/datetime.h"
#include "util/random_sort.h"
#include "util/regex.h"

// Process entry and main loop.
uint32_t QKquitflag;
// Both limits have an initial value as well as a reset, so they are usable before the first
// QKEngineResetGlobals.
uint32_t QKstacklimit = kQKDefaultStackLimit;
uint32_t QKeffectivestacklimit = kQKDefaultStackLimit;
uint32_t QKrecursionlimit;
void *QKstacktop;
int32_t QKexitcode;
QKStringRef QKcommandtail;

// Made by initialise and open.
QKDisplay *QKdisplay;
QKDispatcher *QKdispatcher;
QKPrinter *QKprinter;
QKArrayRef QKenvironment;
QKStringRef QKcommandname;
QKArrayRef QKcommandarguments;
QKStringRef *QKarguments;
int16_t QKargumentcount;
uint16_t QKargumentcounter;
QKStack *QKhomestack, *QKdefaultstack, *QKtopstack, *QKmousestack;
// One slot for each kind from first to last, both included, hence the + 1.
QKObject *QKtemplates[kQKTemplateKindLast - kQKTemplateKindFirst + 1];
uint32_t QKiconicstackcount, QKsocketcount;
QKObject *QKtracedoneobject;
QKStringRef QKdisplayname;
int32_t QKvisualid;
bool QKnopixmaps, QKantialiasedfonts, QKsharedmemoryoff, QKsharedmemoryon;

// Global-property settings.
uint32_t QKidlerate, QKblinkrate, QKrepeatrate, QKrepeatdelay, QKtypingrate, QKsyncrate;
uint32_t QKeffectrate, QKmovespeed, QKdragspeed, QKdoubleclickinterval;
uint16_t QKdoubleclickdelta, QKdragdelta;
uint32_t QKtooltipdelay;
uint16_t QKextendkey;
double QKsockettimeout;
bool QKallowinterrupts, QKpointerfocus, QKraisemenus, QKraisepalettes, QKactivatepalettes;
bool QKemacskeybindings, QKhidepalettes, QKraisewindows, QKhidebackdrop;
bool QKnavigationarrows, QKtextarrows, QKallowinlineinput;
uint32_t QKtool, QKoldtool;
uint32_t QKbrush, QKspray, QKeraser, QKpenpattern, QKbrushpattern;
// QKgrid and QKgridsize are the geometry utilities' (util/geometry); reset sets them here.
uint16_t QKroundradius, QKarcangle, QKstartangle, QKpolysides, QKslices, QKlinesize;
uint8_t *QKdashes;
uint16_t QKdashcount;
bool QKcentered, QKfilled, QKroundends, QKmultiple;
uint16_t QKmultispace, QKselectionmode;
bool QKselectgroupedcontrols, QKrelayergroupedcontrols, QKshowinvisibles, QKunderlinelinks;
uint16_t QKlookandfeel;
bool QKproportionalthumbs;
double QKscreengamma;
uint16_t QKjpegquality, QKpaintcompression;
double QKrecordrate;
uint16_t QKrecordchannels, QKrecordsamplesize, QKrecordformat;
char QKrecordcompression[5], QKrecordinput[5];
uint32_t QKqtidlerate;
bool QKdontuseqt, QKdontuseqteffects, QKdontusens;
uint32_t QKstackfileversion;
QKStringRef QKfiletype, QKstackfiletype, QKvcplayer, QKscripttextfont;
QKStringRef QKhttpheaders, QKftpproxy;
uint16_t QKscripttextsize;
bool QKbufferhiddenimages, QKlowresolutiontimers;
uint16_t QKuserlevel;
bool QKusermodify, QKblindtyping, QKpowerkeys;
uint16_t QKsoundchannel;
bool QKlongwindowtitles;
bool QKsystemfileselector, QKsystemcolorselector, QKsystemprintselector;
bool QKexplicitvariables, QKpreservevariables, QKlockmessages, QKlockcursor, QKlockmenus;
bool QKlockrecent, QKlockerrordialogs, QKrecording;

QKColor QKlinkcolor, QKlinkhilitecolor, QKlinkvisitedcolor;

// Engine settings.
double QKmaxwait;
uint16_t QKscrollbarwidth, QKhandlesize, QKsizeunit, QKfocusborderwidth;
uint16_t QKminstackwidth, QKminstackheight, QKmaxstackwidth, QKmaxstackheight;
int16_t QKcopyoffsetx, QKcopyoffsety;
uint32_t QKtooltiptime;
uint16_t QKmagnification;
QKStringRef QKtooltipcolorname, QKtooltipfontname;
uint16_t QKtooltipfontsize;
bool QKcheckrecursion, QKfreecompiledscripts;

QKCharSpan QKtruespan, QKfalsespan, QKemptyspan;

// The string settings that start empty: each holds one reference to the empty string.
static QKStringRef *const kQKEmptyStringSettings[] = {
    &QKfiletype, &QKstackfiletype, &QKvcplayer, &QKscripttextfont, &QKhttpheaders, &QKftpproxy,
};

// Pointers are set to null and nothing is released, so whatever they refer to has to be let go
// before a reset. QKstacktop and QKcommandtail keep their values.
static void ResetRunState() {
    QKquitflag = 0;
    QKstacklimit = QKeffectivestacklimit = kQKDefaultStackLimit;
    QKrecursionlimit = 400000;
    QKexitcode = 0;
    QKdisplay = nullptr;
    QKdispatcher = nullptr;
    QKprinter = nullptr;
    QKenvironment = nullptr;
    QKcommandname = nullptr;
    QKcommandarguments = nullptr;
    QKarguments = nullptr;
    QKargumentcount = 0;
    QKargumentcounter = 0;
    QKhomestack = QKdefaultstack = QKtopstack = QKmousestack = nullptr;
    for (QKObject *&object : QKtemplates)
        object = nullptr;
    QKiconicstackcount = QKsocketcount = 0;
    QKtracedoneobject = nullptr;
    QKdisplayname = nullptr;
    QKvisualid = 0;
    QKnopixmaps = QKsharedmemoryoff = QKsharedmemoryon = false;
    QKantialiasedfonts = true;
}

static void ResetTimingAndInput() {
    QKidlerate = 200;
    QKblinkrate = 600;
    QKrepeatrate = 50;
    QKrepeatdelay = 250;
    QKtypingrate = 100;
    QKsyncrate = 20;
    QKeffectrate = 2000;
    QKmovespeed = 200;
    QKdragspeed = 0;
    QKdoubleclickinterval = 250;
    QKdoubleclickdelta = QKdragdelta = 4;
    QKtooltipdelay = 500;
    QKextendkey = 5;
    QKsockettimeout = 10.0;
    QKallowinterrupts = QKpointerfocus = QKraisemenus = QKraisepalettes = QKactivatepalettes = true;
    QKemacskeybindings = QKhidepalettes = QKraisewindows = QKhidebackdrop = false;
    QKnavigationarrows = QKtextarrows = QKallowinlineinput = true;
}

static void ResetTools() {
    QKtool = QKoldtool = 1;
    QKbrush = 108;
    QKspray = 134;
    QKeraser = 102;
    QKpenpattern = QKbrushpattern = 136;
    QKgrid = true;
    QKgridsize = 4;
    QKroundradius = 15;
    QKarcangle = 360;
    QKstartangle = 0;
    QKpolysides = 4;
    QKslices = 16;
    QKlinesize = 0;
    // Pointer and count are cleared together, so the count never describes an array that is gone;
    // the old array is not freed here.
    QKdashes = nullptr;
    QKdashcount = 0;
    QKcentered = QKfilled = QKroundends = QKmultiple = false;
    QKmultispace = 1;
    QKselectionmode = 1;
    QKselectgroupedcontrols = QKrelayergroupedcontrols = QKshowinvisibles = false;
    QKunderlinelinks = true;
    QKlookandfeel = 2;
    QKproportionalthumbs = true;
}

static void ResetMediaFilesAndNetwork() {
    QKscreengamma = 2.2;
    QKjpegquality = 100;
    QKpaintcompression = 6;
    QKrecordrate = 22.05;
    QKrecordchannels = 1;
    QKrecordsamplesize = 8;
    QKrecordformat = 13;
    // Five bytes are the four characters, here with a trailing space, and the closing zero, which
    // fill the array exactly.
    memcpy(QKrecordcompression, "raw ", 5);
    memcpy(QKrecordinput, "dflt", 5);
    QKqtidlerate = 50;
    QKdontuseqt = QKdontuseqteffects = QKdontusens = false;
    QKstackfileversion = 7000;
    QKscripttextsize = 0;
    QKbufferhiddenimages = QKlowresolutiontimers = false;
    QKuserlevel = 8;
    QKusermodify = QKblindtyping = QKpowerkeys = true;
    QKsoundchannel = 0;
    QKlongwindowtitles = false;
    QKsystemfileselector = QKsystemcolorselector = QKsystemprintselector = true;
    QKrandomseed = 0;
    QKexplicitvariables = QKpreservevariables = QKlockmessages = QKlockcursor = QKlockmenus = false;
    QKlockrecent = QKlockerrordialogs = QKrecording = false;
}

// A channel is 16 bits wide, so 0xFFFF is full strength and Channels(0xFFFF, 0, 0) is pure red.
static QKColor Channels(uint16_t red, uint16_t green, uint16_t blue) {
    return QKColor{.pixel = 0, .red = red, .green = green, .blue = blue, .flags = 0};
}

static void ResetColors() {
    QKlinkcolor = Channels(0, 0, 0xEFBE);
    QKlinkhilitecolor = Channels(0xFFFF, 0, 0);
    QKlinkvisitedcolor = Channels(0x5144, 0x1861, 0x8038);
    QKhilitecolor = Channels(0, 0, 0x8080);
    QKpencolor = QKbrushcolor = QKaccentcolor = QKselectionhandlecolor = Channels(0, 0, 0);
}

static void ResetEngineSettings() {
    QKmaxwait = 60.0;
    QKscrollbarwidth = 20;
    QKhandlesize = 8;
    QKsizeunit = 8;
    QKminstackwidth = QKminstackheight = 32;
    // 65535 is the largest value a uint16_t holds, so the maximum is no tighter than the type
    // itself.
    QKmaxstackwidth = QKmaxstackheight = 65535;
    QKfocusborderwidth = 2;
    QKcopyoffsetx = QKcopyoffsety = 32;
    QKtooltiptime = 5000;
    QKmagnification = 8;
    QKtooltipfontsize = 12;
    QKcheckrecursion = QKfreecompiledscripts = true;
}

// One registered reset; lower ranks run first.
struct ModuleReset {
    uint32_t rank;
    void (*reset)();
};

// Filled by the modules' static initialisers: plain zeroed storage, so it is ready before
// any of them runs.
static ModuleReset s_module_resets[8];
// Places 0 to count - 1 are in use. The count never goes down, so a registered reset runs again at
// each later engine reset.
static uint32_t s_module_reset_count;

// Registering the same function again changes nothing and answers true, so its first rank stands
// even if the second differs. That check comes before the one for a full table, so a repeat still
// succeeds when all eight places are taken, while a ninth different function gets false.
bool QKRegisterModuleReset(uint32_t rank, void (*reset)()) {
    uint32_t at = s_module_reset_count;
    for (uint32_t i = 0; i < s_module_reset_count; i++)
        if (s_module_resets[i].reset == reset)
            return true;
    if (at == sizeof s_module_resets / sizeof s_module_resets[0])
        return false;
    // Kept sorted by rank; equal ranks in registration order.
    while (at > 0 && s_module_resets[at - 1].rank > rank) {
        // With ranks 10 and 20 stored and 15 arriving, 20 moves from place 1 to place 2 and 15
        // goes into place 1.
        s_module_resets[at] = s_module_resets[at - 1];
        at--;
    }
    s_module_resets[at] = ModuleReset{rank, reset};
    s_module_reset_count++;
    return true;
}

static void ResetModules() {
    for (uint32_t i = 0; i < s_module_reset_count; i++)
        s_module_resets[i].reset();
}

// The slots in this file are overwritten without releasing what they held, so a repeated reset has
// to follow QKEngineReleaseGlobalStrings or the old references are lost. False means a tooltip
// string could not be made; if the first fails, the second is not tried.
static bool ResetStrings() {
    QKEngineStateReset();
    for (QKStringRef *slot : kQKEmptyStringSettings)
        *slot = QKValueRetain(kQKEmptyString);
    return QKStringCreateWithCString("255,255,207", QKtooltipcolorname) &&
           QKStringCreateWithCString("Helvetica", QKtooltipfontname);
}

bool QKEngineResetGlobals() {
    ResetRunState();
    QKScreenLockReset();
    ResetTimingAndInput();
    ResetTools();
    ResetMediaFilesAndNetwork();
    ResetEngineSettings();
    ResetModules();
    // Runs after the modules, so a value that a module's reset gives one of these colours is
    // overwritten.
    ResetColors();
    QKtruespan.assignCString("true");
    QKfalsespan.assignCString("false");
    QKemptyspan = QKCharSpan();
    // On failure the plain values above are already set, but the regex cache is not cleared and
    // date and time are not initialised.
    if (!ResetStrings())
        return false;
    QKRegexCacheClear();
    return QKDateTimeInitialize();
}

void QKEngineReleaseGlobalStrings() {
    QKEngineStateFinalize();
    for (QKStringRef *slot : kQKEmptyStringSettings) {
        // Gives back the one reference ResetStrings retained for this slot.
        QKValueRelease(*slot);
        *slot = nullptr;
    }
    QKValueRelease(QKtooltipcolorname);
    QKValueRelease(QKtooltipfontname);
    // The display name is not made by ResetStrings: a reset leaves it null, and it holds a string
    // only if something set it since.
    QKValueRelease(QKdisplayname);
    QKtooltipcolorname = QKtooltipfontname = QKdisplayname = nullptr;
}
