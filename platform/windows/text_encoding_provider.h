// The Windows side of the text-encoding conversions: installed when the system services
// are made, it converts between the engine's language encodings and UTF-16 through the
// services' charset conversion.
#pragma once

class QKSystemServices;

void QKWindowsInstallTextEncodingProvider(QKSystemServices *services);
