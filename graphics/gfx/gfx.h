// Start-up and shutdown of the graphics layer.
#pragma once

// Once when the engine opens: the text drawing's device contexts and measure cache, then the
// blend-mode table.
void QKGfxInitialize();
// When the engine closes, in the same order.
void QKGfxFinalize();
// Empties the text-measure cache.
void QKGfxFlushCaches();
