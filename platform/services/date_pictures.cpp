#include "platform/services/date_pictures.h"

namespace {

enum class PictureKind { kDate, kTime };

// The directive for a run of a picture letter, or null when the run has none.
const wchar_t *DirectiveForRun(PictureKind kind, wchar_t letter, size_t run) {
    if (kind == PictureKind::kDate) {
        switch (letter) {
        case L'M':
            return run == 1 ? L"%#m" : run == 2 ? L"%m" : run == 3 ? L"%b" : run == 4 ? L"%B" : L"";
        case L'd':
            return run == 1 ? L"%#d" : run == 2 ? L"%d" : run == 3 ? L"%a" : run == 4 ? L"%A" : L"";
        case L'y':
            return run == 1 ? L"%#y" : run == 2 ? L"%y" : run == 4 ? L"%Y" : L"";
        default:
            return nullptr;
        }
    }
    switch (letter) {
    case L'H':
        return run == 1 ? L"%#H" : run == 2 ? L"%H" : L"";
    case L'h':
        return run == 1 ? L"%#I" : run == 2 ? L"%I" : L"";
    case L'm':
        return run == 1 ? L"%#M" : run == 2 ? L"%M" : L"";
    case L's':
        return run == 1 ? L"%#S" : run == 2 ? L"%S" : L"";
    case L't':
        return L"%p";
    default:
        return nullptr;
    }
}

std::wstring PictureToTemplate(PictureKind kind, const std::wstring &picture) {
    std::wstring out;
    size_t i = 0;
    while (i < picture.size()) {
        wchar_t c = picture[i];
        if (c == L'\'') {
            size_t close = picture.find(L'\'', i + 1);
            if (close == std::wstring::npos) {
                out += picture.substr(i + 1);
                break;
            }
            out += picture.substr(i + 1, close - i - 1);
            i = close + 1;
            continue;
        }
        size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c)
            run++;
        const wchar_t *directive = DirectiveForRun(kind, c, run);
        if (directive != nullptr) {
            out += directive;
            i += run;
        } else {
            out += c;
            i++;
        }
    }
    return out;
}

} // namespace

std::wstring QKDatePictureToTemplate(const std::wstring &picture) {
    return PictureToTemplate(PictureKind::kDate, picture);
}

std::wstring QKTimePictureToTemplate(const std::wstring &picture) {
    return PictureToTemplate(PictureKind::kTime, picture);
}
