// The system's date and time pictures (the letters of the Windows locale settings, such as
// "dddd, MMMM d, yyyy" or "h:mm:ss tt") to engine date templates (util/datetime.h).
#pragma once

#include <string>

// The conversions over plain text. Quoted text is copied without its quotes; runs of M, d,
// y (dates) and H, h, m, s, t (times) become directives; runs of lengths without a
// directive vanish; everything else is copied.
std::wstring QKDatePictureToTemplate(const std::wstring &picture);
std::wstring QKTimePictureToTemplate(const std::wstring &picture);
