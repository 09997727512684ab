// Engine-level globals (those the platform layer reads are in runtime/engine_state.h): the kernel's run state, the settings behind the global properties,
// the engine settings without a property, the stack roles and the objects that open makes.
// Every one starts at the value QKEngineResetGlobals gives it.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"
#include "runtime/engine_state.h"
#include "util/cstring.h"

class QKDisplay;
class QKDispatcher;
class QKPrinter;
class QKStack;
class QKObject;

// ---------------------------------------------------------------------------------------
// Process entry and main loop.

extern uint32_t QKquitflag;
extern uint32_t QKstacklimit;          // the reserve scripts ask for ("stacklimit")
extern uint32_t QKeffectivestacklimit; // the reserve of the engine fiber running now
extern uint32_t QKrecursionlimit;      // largest stack depth handlers accept
extern void *QKstacktop;               // the frame of the running fiber's entry (its stack base)
extern int32_t QKexitcode;
extern QKStringRef QKcommandtail;      // the command line after the program name

constexpr uint32_t kQKStackCommitSize = 65536;
constexpr uint32_t kQKStackFloor = 65536;
constexpr uint32_t kQKStackBackoff = 1048576;
constexpr uint32_t kQKDefaultStackLimit = 1048576;

// ---------------------------------------------------------------------------------------
// Made by initialise and open, released by close.

extern QKDisplay *QKdisplay;
extern QKDispatcher *QKdispatcher;
extern QKPrinter *QKprinter;           // the current printer (exec/printing.h keeps the system one)
extern QKLocaleRef QKbasiclocale;      // declared here and in foundation/locale.h
extern QKLocaleRef QKsystemlocale;
extern QKArrayRef QKenvironment;       // name -> value, keys case-sensitive; or none
extern QKStringRef QKcommandname;
extern QKArrayRef QKcommandarguments;  // keys 1, 2, ...
extern QKStringRef *QKarguments;       // the arguments that became "$n" globals
extern int16_t QKargumentcount;
extern uint16_t QKargumentcounter;     // "$n" globals made so far

// The stack roles.
extern QKStack *QKhomestack;
extern QKStack *QKdefaultstack;
extern QKStack *QKtopstack;
extern QKStack *QKmousestack;

// The template objects by kind (7 button, 8 card, 9 field, 10 group, 11 image, 12 graphic,
// 13 EPS, 14 scrollbar, 15 audio clip, 16 video clip, 17 player, 18 stack), made at engine
// open; none while that step waits for its subsystems (see engine/engine.cpp).
constexpr uint32_t kQKTemplateKindFirst = 7;
constexpr uint32_t kQKTemplateKindLast = 18;
extern QKObject *QKtemplates[kQKTemplateKindLast - kQKTemplateKindFirst + 1];

// The count of iconified stacks, which the stack windows keep.
extern uint32_t QKiconicstackcount;
// The number of open sockets, which the socket list keeps; the main loop and the modal waits
// run while it is not 0.
extern uint32_t QKsocketcount;

// The debugger's "traceDone" object.
extern QKObject *QKtracedoneobject;

// Start-up options without a reader on this platform.
extern QKStringRef QKdisplayname;
extern int32_t QKvisualid;
extern bool QKnopixmaps;
extern bool QKantialiasedfonts;
extern bool QKsharedmemoryoff;
extern bool QKsharedmemoryon;

// ---------------------------------------------------------------------------------------
// Settings behind global properties (defaults in globals.cpp).

// Timing and input.
extern uint32_t QKidlerate, QKblinkrate, QKrepeatrate, QKrepeatdelay, QKtypingrate, QKsyncrate;
extern uint32_t QKeffectrate, QKmovespeed, QKdragspeed, QKdoubleclickinterval;
extern uint16_t QKdoubleclickdelta, QKdragdelta;
extern uint32_t QKtooltipdelay;
extern uint16_t QKextendkey;
extern double QKsockettimeout; // seconds
extern bool QKallowinterrupts, QKpointerfocus, QKraisemenus, QKraisepalettes, QKactivatepalettes;
extern bool QKemacskeybindings, QKhidepalettes, QKraisewindows, QKhidebackdrop;
extern bool QKnavigationarrows, QKtextarrows, QKallowinlineinput; // "twelvehourtime": QKtwelvetime

// Editing and drawing tools.
extern uint32_t QKtool, QKoldtool;
extern uint32_t QKbrush, QKspray, QKeraser, QKpenpattern, QKbrushpattern;
extern bool QKgrid;
extern uint16_t QKgridsize, QKroundradius, QKarcangle, QKstartangle, QKpolysides, QKslices, QKlinesize;
extern uint8_t *QKdashes;
extern uint16_t QKdashcount;
extern bool QKcentered, QKfilled, QKroundends, QKmultiple;
extern uint16_t QKmultispace, QKselectionmode;
extern bool QKselectgroupedcontrols, QKrelayergroupedcontrols, QKshowinvisibles, QKunderlinelinks;
extern uint16_t QKlookandfeel;
extern bool QKproportionalthumbs;

// Media, files, printing and network.
extern double QKscreengamma;
extern uint16_t QKjpegquality, QKpaintcompression;
extern double QKrecordrate;
extern uint16_t QKrecordchannels, QKrecordsamplesize, QKrecordformat;
extern char QKrecordcompression[5], QKrecordinput[5];
extern uint32_t QKqtidlerate;
extern bool QKdontuseqt, QKdontuseqteffects, QKdontusens;
extern uint32_t QKstackfileversion;
extern QKStringRef QKfiletype, QKstackfiletype, QKvcplayer, QKscripttextfont;
extern QKStringRef QKhttpheaders, QKftpproxy;
extern uint16_t QKscripttextsize;
extern bool QKbufferhiddenimages, QKlowresolutiontimers;
extern uint16_t QKuserlevel;
extern bool QKusermodify, QKblindtyping, QKpowerkeys;
extern uint16_t QKsoundchannel;
extern bool QKlongwindowtitles;
extern bool QKsystemfileselector, QKsystemcolorselector, QKsystemprintselector;
extern bool QKexplicitvariables, QKpreservevariables, QKlockmessages, QKlockcursor, QKlockmenus;
extern bool QKlockrecent, QKlockerrordialogs, QKrecording;

// The link colours (their pixel words are computed when a display with windows opens); the
// other colours of the defaults are the display's (runtime/display.h).
struct QKColor;
extern QKColor QKlinkcolor, QKlinkhilitecolor, QKlinkvisitedcolor;

// Engine settings without a property of their own.
extern double QKmaxwait;           // the main loop's wait, seconds
extern uint16_t QKscrollbarwidth, QKhandlesize, QKsizeunit, QKfocusborderwidth;
extern uint16_t QKminstackwidth, QKminstackheight, QKmaxstackwidth, QKmaxstackheight;
extern int16_t QKcopyoffsetx, QKcopyoffsety;
extern uint32_t QKtooltiptime;
extern uint16_t QKmagnification;
extern QKStringRef QKtooltipcolorname, QKtooltipfontname;
extern uint16_t QKtooltipfontsize;
extern bool QKcheckrecursion, QKfreecompiledscripts;

// The shared character spans "true", "false" and nothing.
extern QKCharSpan QKtruespan, QKfalsespan, QKemptyspan;

// Gives every global of this header (and the colour settings) its start value; retains the
// empty string into the string settings. The value library must be initialised.
bool QKEngineResetGlobals();
// Releases the string settings that close does not release elsewhere.
void QKEngineReleaseGlobalStrings();

// A module that keeps settings of its own registers their reset (once, from its own file);
// QKEngineResetGlobals runs the registered resets last, lowest rank first. False when the
// table is full.
bool QKRegisterModuleReset(uint32_t rank, void (*reset)());

// Retains the new value, releases the held one, stores the new one.
template <typename T> inline void QKValueReplace(T *&x_slot, T *value) {
    if (value != nullptr)
        QKValueRetain(value);
    T *old = x_slot;
    x_slot = value;
    if (old != nullptr)
        QKValueRelease(old);
}
