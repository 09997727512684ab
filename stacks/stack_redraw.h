// The redraws of every open stack: the deferred stack-window update and the redraw of
// all windows.
#pragma once

// For every open stack: the whole window dirtied and its cached drawing dropped.
void QKRedrawAllStacks();
// The deferred update (deferred-action bit 0): when the screen is unlocked, a redraw is
// pending and redraws are allowed, every open stack applies its pending update, and then
// nothing is pending any more. Registered with the deferred actions by the object lists.
void QKUpdateStackWindows();
