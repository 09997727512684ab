// The predefined names: the words the engine compares and sends again and again (message
// names, environment, platform, processor, encoding, special-folder, dialog and transfer
// words), made once by QKNamesInitialize and released by QKNamesFinalize. Each global holds
// one reference while the names are alive and is null otherwise; a name that could not be
// made stays null.
//
// A global is QKN_ and the name's text, characters outside identifiers as '_'. Two globals
// hold "Win32": QKN_Win32 is the engine's platform name, QKN_Win32_system the entry of the
// system-name list. QKN_version holds the engine's version string and QKN_asterisk "*".
#pragma once

#include "foundation/name.h"

#include <cstdint>

constexpr uint32_t kQKPredefinedNameCount = 298;

// Makes every name, in the order of the table; there is no result.
void QKNamesInitialize();
// Releases every name and clears its global.
void QKNamesFinalize();

// The table, in creation order: each name's text and its global.
struct QKPredefinedName {
    const char *text;
    QKNameRef *global;
};
extern const QKPredefinedName kQKPredefinedNames[kQKPredefinedNameCount];

// Script words.
extern QKNameRef QKN_msg, QKN_each, QKN_it;

// Dialog and font words.
extern QKNameRef QKN_Cancel, QKN_Helvetica;

// The platform and the engine's version.
extern QKNameRef QKN_Win32, QKN_version;

// Styled-text array keys.
extern QKNameRef QKN_metadata, QKN_runs, QKN_style;

// Directions.
extern QKNameRef QKN_down, QKN_up;

// Transfer types.
extern QKNameRef QKN_empty, QKN_files, QKN_image, QKN_objects, QKN_private, QKN_text, QKN_styles, QKN_rtf,
    QKN_html;

// Environments (answers of the environment function).
extern QKNameRef QKN_browser, QKN_command_line, QKN_development, QKN_development_command_line,
    QKN_helper_application, QKN_installer, QKN_mobile, QKN_player, QKN_server, QKN_standalone_application;

// Event classes.
extern QKNameRef QKN_all, QKN_autokey, QKN_disk, QKN_activate, QKN_highlevel, QKN_system;

// Languages and encodings.
extern QKNameRef QKN_ansi, QKN_arabic, QKN_bulgarian, QKN_chinese, QKN_english, QKN_greek, QKN_hebrew,
    QKN_japanese, QKN_korean, QKN_lithuanian, QKN_polish, QKN_roman, QKN_russian, QKN_simpleChinese, QKN_thai,
    QKN_turkish, QKN_ukrainian, QKN_unicode, QKN_utf8, QKN_vietnamese;

// Miscellaneous words.
extern QKNameRef QKN_w, QKN_asterisk;

// Text styles.
extern QKNameRef QKN_plain, QKN_bold, QKN_italic, QKN_bold_italic;

// Processors.
extern QKNameRef QKN_unknown, QKN_x86, QKN_x86_64, QKN_Motorola_PowerPC, QKN_i386, QKN_ARM, QKN_arm64;

// Platforms and systems.
extern QKNameRef QKN_local_Mac, QKN_local_Win32, QKN_android, QKN_iphone, QKN_wince, QKN_Mac_OS,
    QKN_Win32_system;

// Status word.
extern QKNameRef QKN_done;

// Screen visual classes.
extern QKNameRef QKN_StaticGray, QKN_GrayScale, QKN_StaticColor, QKN_PseudoColor, QKN_TrueColor,
    QKN_DirectColor;

// Image measures.
extern QKNameRef QKN_bounds, QKN_pixels, QKN_opaque_pixels;

// Special folders.
extern QKNameRef QKN_desktop, QKN_documents, QKN_engine, QKN_resources, QKN_fonts, QKN_home, QKN_start,
    QKN_temporary, QKN_support, QKN_Apple, QKN_Control, QKN_Extension, QKN_Preferences;

// Message results.
extern QKNameRef QKN_unhandled, QKN_handled, QKN_passed;

// Dialogs and their kinds.
extern QKNameRef QKN_Page_Setup_Dialog, QKN_pagesetup, QKN_Print_Dialog, QKN_printer, QKN_Color_Chooser,
    QKN_color, QKN_File_Selector, QKN_file, QKN_folder, QKN_folders, QKN_Answer_Dialog, QKN_Ask_Dialog,
    QKN_clear, QKN_effect, QKN_error, QKN_information, QKN_password, QKN_program, QKN_question, QKN_record,
    QKN_titled, QKN_warning, QKN_Message_Box, QKN_HyperCard_Import_Status;

// Messages.
extern QKNameRef QKN_appleEvent, QKN_arrowKey, QKN_assertError, QKN_backspaceKey, QKN_closeBackground,
    QKN_closeCard, QKN_closeControl, QKN_closeField, QKN_closeStack, QKN_closeStackRequest, QKN_colorChanged,
    QKN_commandKeyDown, QKN_controlKeyDown, QKN_copyKey, QKN_currentTimeChanged, QKN_cutKey, QKN_debugStr,
    QKN_deleteBackground, QKN_deleteButton, QKN_deleteCard, QKN_deleteEPS, QKN_deleteField, QKN_deleteGraphic,
    QKN_deleteGroup, QKN_deleteImage, QKN_deleteKey, QKN_deleteScrollbar, QKN_deletePlayer, QKN_deleteStack,
    QKN_deleteWidget, QKN_deleteURL, QKN_desktopChanged, QKN_dragDrop, QKN_dragEnd, QKN_dragEnter,
    QKN_dragLeave, QKN_dragMove, QKN_dragStart, QKN_editScript, QKN_enterInField, QKN_enterKey,
    QKN_errorDialog, QKN_escapeKey, QKN_eval, QKN_exitField, QKN_focusIn, QKN_focusOut, QKN_functionKey,
    QKN_getCachedURLs, QKN_getURL, QKN_getURLStatus, QKN_gradientEditEnded, QKN_gradientEditStarted, QKN_help,
    QKN_hotSpotClicked, QKN_iconMenuPick, QKN_iconMenuOpening, QKN_statusIconMenuPick,
    QKN_statusIconMenuOpening, QKN_statusIconClick, QKN_statusIconDoubleClick, QKN_iconifyStack,
    QKN_idChanged, QKN_idle, QKN_internal, QKN_internal2, QKN_internal3, QKN_keyDown, QKN_keyUp,
    QKN_keyboardActivated, QKN_keyboardDeactivated, QKN_libraryStack, QKN_linkClicked, QKN_loadURL,
    QKN_mainStackChanged, QKN__mainStacksChanged, QKN_menuPick, QKN_message, QKN_messageHandled,
    QKN_messageNotHandled, QKN_mouseDoubleDown, QKN_mouseDoubleUp, QKN_mouseDown, QKN_mouseDownInBackdrop,
    QKN_mouseEnter, QKN_mouseLeave, QKN_mouseMove, QKN_mouseRelease, QKN_mouseStillDown, QKN_mouseUp,
    QKN_mouseUpInBackdrop, QKN_mouseWithin, QKN_moveControl, QKN_moveStack, QKN_moveStopped, QKN_movieTouched,
    QKN_nameChanged, QKN_newBackground, QKN_newCard, QKN_newStack, QKN_newTool, QKN_nodeChanged,
    QKN_objectSelectionEnded, QKN_objectSelectionStarted, QKN_openBackground, QKN_openCard, QKN_openControl,
    QKN_openField, QKN_openStack, QKN_optionKeyDown, QKN_pasteKey, QKN_playPaused, QKN_playRateChanged,
    QKN_playStarted, QKN_playStopped, QKN_postURL, QKN_preOpenBackground, QKN_preOpenCard, QKN_preOpenControl,
    QKN_preOpenStack, QKN_propertyChanged, QKN_putURL, QKN_QTDebugStr, QKN_rawKeyDown, QKN_rawKeyUp,
    QKN_relaunch, QKN_releaseStack, QKN_reloadStack, QKN_resizeControl, QKN_resizeControlEnded,
    QKN_resizeControlStarted, QKN_resizeStack, QKN_resolutionError, QKN_resume, QKN_resumeStack,
    QKN_returnInField, QKN_returnKey, QKN_saveStackRequest, QKN_scriptParsingError, QKN_scriptExecutionError,
    QKN_scrollbarBeginning, QKN_scrollbarDrag, QKN_scrollbarEnd, QKN_scrollbarLineDec, QKN_scrollbarLineInc,
    QKN_scrollbarPageDec, QKN_scrollbarPageInc, QKN_selectedObjectChanged, QKN_selectionChanged, QKN_shell,
    QKN_signal, QKN_shutDown, QKN_shutDownRequest, QKN_socketError, QKN_socketClosed, QKN_socketTimeout,
    QKN_startUp, QKN_suspend, QKN_suspendStack, QKN_tabKey, QKN_textChanged, QKN_trace, QKN_traceBreak,
    QKN_traceDone, QKN_traceError, QKN_undoChanged, QKN_undoKey, QKN_uniconifyStack, QKN_unloadURL,
    QKN_updateScreen, QKN_updateVariable;
