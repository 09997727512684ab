// Small engine-level services that act on engine state: the audio clip that plays, the busy
// cursor, whether a name designates an object, choosing the tool, and the built-in defaults
// that stand in for what only a server build or a networking library would do (URL
// operations other than files, server output, session properties). The per-run modes are in
// script/execution_globals.h, the front and back scripts in script_lists.h.
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

class QKAudioClip;
class QKStack;
class QKExecutionContext;

// The clip that plays now, and the stack to tell when it stops.
extern QKAudioClip *QKplayingaudioclip;
extern QKStack *QKaudioclipnotifystack;

// Forgets the playing clip; tells the stack's current card "playStopped" with the clip's
// name, and deletes a clip made for one play.
void QKAudioClipStopCurrent();
// Stops the clip when it has finished playing.
void QKAudioClipPollCurrent();
// Stops the playing clip at once.
void QKAudioClipAbortCurrent();

// Unless "lockcursor" is set: the busy cursor on or off, then the cursor of the stack (else
// the mouse stack, else the default stack) is reset.
void QKWatchCursorShow(QKStack *stack, bool flag);
void QKWatchCursorHide(QKStack *stack, bool flag);

// Object type words by type code (41 "stack" ... 58 "field"; codes 46, 48 and 50 and those
// below 41 have the empty word).
constexpr uint32_t kQKObjectTypeWordCount = 59;
extern const char *const QKObjectTypeWords[kQKObjectTypeWordCount];

// Whether the name designates an object of the type named so: equal to the object's name
// (caseless), or the type word, then the name in double quotes ("button \"OK\"").
bool QKObjectNameMatches(QKStringRef name, uint32_t type, QKNameRef object_name);

// Tools by index, 0 "undefined" ... 26 "text".
constexpr uint32_t kQKToolCount = 27;
constexpr uint32_t kQKToolBrowse = 1;
constexpr uint32_t kQKToolPointer = 16;
constexpr uint32_t kQKToolSelect = 24;
extern const char *const QKToolNames[kQKToolCount];

// Chooses the tool by index (not 0) or by the first three characters of its name; error 61
// for a name shorter than that, one that matches none, or an index beyond the table. A new
// tool sends "newTool" with its name to the context's object.
void QKChooseToolByIndexOrName(QKExecutionContext &ctx, QKStringRef name, uint32_t index);

// The URL operations that no script handles: nothing happens.
void QKUrlDefaultGet(QKExecutionContext &ctx, QKStringRef url);
void QKUrlDefaultPut(QKExecutionContext &ctx, QKValueRef data, QKStringRef url);
void QKUrlDefaultPost(QKExecutionContext &ctx, QKValueRef data, QKStringRef url);
void QKUrlDefaultDelete(QKExecutionContext &ctx, QKStringRef url);
void QKUrlDefaultLoad(QKExecutionContext &ctx, QKStringRef url, QKStringRef message);
void QKUrlDefaultUnload(QKExecutionContext &ctx, QKStringRef url);

// Server output and session properties: fixed answers, settings accepted and ignored.
uint32_t QKServerDefaultGetErrorMode();
void QKServerDefaultSetErrorMode(uint32_t mode);
uint32_t QKServerDefaultGetOutputTextEncoding();
void QKServerDefaultSetOutputTextEncoding(uint32_t encoding);
uint32_t QKServerDefaultGetOutputLineEndings();
void QKServerDefaultSetOutputLineEndings(uint32_t endings);
uint32_t QKServerDefaultGetSessionLifetime();
void QKServerDefaultSetSessionLifetime(uint32_t seconds);
// One reference to the empty string each.
QKStringRef QKServerDefaultGetSessionSavePath();
QKStringRef QKServerDefaultGetSessionCookieName();
QKStringRef QKServerDefaultGetSessionId();
void QKServerDefaultSetSessionSavePath(QKStringRef path);
void QKServerDefaultSetSessionCookieName(QKStringRef name);
void QKServerDefaultSetSessionId(QKStringRef id);

// The put command's output forms into the message box ("msg"): kinds 1 and 4 replace its
// content, 2 puts the value before it, 3 after it; any other kind answers false (the caller
// raises 467).
bool QKPutDefault(QKExecutionContext &ctx, uint32_t kind, QKValueRef value);
// The output form of kind 5: false.
bool QKPutDefaultUnsupported(QKExecutionContext &ctx, uint32_t kind, QKValueRef value);
