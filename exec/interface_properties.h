// The Interface module's engine-wide state: the backdrop, the application and status-area
// icons with their menus and tool tip, and the colour names the module keeps. Open gives
// them their first values; close releases the texts.
#pragma once

// The backdrop none, the icon and status-icon ids 0, the three texts empty.
void QKInterfaceEngineOpenIcons();
// Releases the three texts, the name of a colour backdrop and the names of the colours this
// module stores.
void QKInterfaceEngineCloseIcons();

// The paint tools' part of close: the brush and pen colour names, their patterns and the
// dashes (exec/interface_properties_tools.cpp).
void QKInterfaceReleaseToolState();
// The brush's and the pen's patterns released (reset paint).
void QKInterfaceReleaseToolPatterns();
