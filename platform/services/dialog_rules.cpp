#include "platform/services/dialog_rules.h"

#include "foundation/string.h"
#include "util/paths.h"

namespace {

const char16_t kAllFilesText[] = u"All Files (*.*)";
const char16_t kAllFilesTypes[] = u"All Files";

std::u16string AllFiles(const char16_t *name) {
    std::u16string filter = name;
    filter += u'\0';
    filter += u"*.*";
    filter += u'\0';
    return filter;
}

// The fields of a filter, its trailing terminator not counted.
std::vector<std::u16string> Fields(const std::u16string &filter) {
    std::vector<std::u16string> fields;
    size_t start = 0;
    while (start < filter.size()) {
        size_t end = filter.find(u'\0', start);
        if (end == std::u16string::npos)
            end = filter.size();
        fields.push_back(filter.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

// Canonical engine form through the engine's own rule; the text as given when that fails.
std::u16string Canonical(const std::u16string &path) {
    QKStringRef string = nullptr, canonical = nullptr;
    std::u16string result = path;
    if (QKStringCreateWithChars(path.data(), uint32_t(path.size()), string) && QKPathCanonicalise(string, canonical)) {
        uint32_t length = QKStringGetLength(canonical);
        result.assign(length, u'\0');
        QKStringGetChars(canonical, 0, length, result.data());
    }
    QKValueRelease(canonical);
    QKValueRelease(string);
    return result;
}

bool IsDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

uint32_t s_custom_colors[kQKDialogCustomColorSlots];

} // namespace

std::u16string QKDialogFilterFromText(const std::u16string &text) {
    if (text.empty())
        return AllFiles(kAllFilesText);
    std::u16string filter = text;
    if (text.find_first_of(u"\n,") == std::u16string::npos) {
        filter += u'\0';
        filter += text;
    }
    filter += u'\0';
    for (char16_t &c : filter)
        if (c == u'\n' || c == u',')
            c = u'\0';
    return filter;
}

std::u16string QKDialogFilterFromTypes(const std::vector<std::u16string> &types) {
    std::u16string filter;
    bool any = false;
    for (const std::u16string &type : types) {
        if (type.empty())
            continue;
        if (any)
            filter += u'\0';
        any = true;
        size_t bar = type.find(u'|');
        filter += type.substr(0, bar);
        std::u16string extensions;
        if (bar != std::u16string::npos) {
            size_t end = type.find(u'|', bar + 1);
            extensions = type.substr(bar + 1, end == std::u16string::npos ? std::u16string::npos : end - bar - 1);
        }
        if (extensions.empty()) {
            filter += u'\0';
            filter += u"*.*";
            continue;
        }
        size_t start = 0;
        for (bool first = true; start <= extensions.size(); first = false) {
            size_t comma = extensions.find(u',', start);
            if (comma == std::u16string::npos)
                comma = extensions.size();
            filter += first ? u'\0' : u';';
            filter += u"*.";
            filter += extensions.substr(start, comma - start);
            start = comma + 1;
        }
    }
    if (!any)
        return AllFiles(kAllFilesTypes);
    filter += u'\0';
    return filter;
}

std::vector<std::pair<std::u16string, std::u16string>> QKDialogFilterPairs(const std::u16string &filter) {
    std::vector<std::u16string> fields = Fields(filter);
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
    for (size_t i = 0; i + 1 < fields.size() && !fields[i].empty() && !fields[i + 1].empty(); i += 2)
        pairs.emplace_back(fields[i], fields[i + 1]);
    return pairs;
}

std::u16string QKDialogTypeName(const std::u16string &filter, uint32_t index) {
    if (index == 0)
        return std::u16string();
    std::vector<std::u16string> fields = Fields(filter);
    uint64_t field = 2 * uint64_t(index) - 1;
    return field <= fields.size() ? fields[size_t(field - 1)] : std::u16string();
}

QKDialogInitialPlace QKDialogInitialPlaceFor(const std::u16string &initial, bool save, QKDialogFolderExists exists) {
    QKDialogInitialPlace place;
    if (initial.empty())
        return place;
    std::u16string path = initial;
    for (char16_t &c : path)
        if (c == u'\\')
            c = u'/';
    path = Canonical(path);
    if (exists(path)) {
        place.folder = path;
        return place;
    }
    size_t slash = path.rfind(u'/');
    if (slash == std::u16string::npos) {
        if (save)
            place.file = path;
        return place;
    }
    std::u16string folder = path.substr(0, slash);
    if (save)
        place.file = path.substr(slash + 1);
    if (!folder.empty() && exists(folder))
        place.folder = folder;
    return place;
}

std::u16string QKDialogClassicJoin(const std::u16string &folder, const std::u16string &specification) {
    bool absolute = (specification.size() >= 2 && IsDriveLetter(specification[0]) && specification[1] == u':') ||
                    specification.compare(0, 2, u"//") == 0;
    if (absolute || folder.empty())
        return specification;
    if (folder.back() == u'/')
        return folder + specification;
    return folder + u'/' + specification;
}

std::vector<std::u16string> QKDialogClassicPaths(const std::u16string &folder, const std::u16string &specification,
                                                 bool multiple) {
    std::vector<std::u16string> paths;
    if (multiple && !specification.empty() && specification[0] == u'"') {
        size_t at = 0;
        while ((at = specification.find(u'"', at)) != std::u16string::npos) {
            size_t end = specification.find(u'"', at + 1);
            std::u16string name = specification.substr(at + 1, end == std::u16string::npos ? std::u16string::npos
                                                                                           : end - at - 1);
            if (!name.empty())
                paths.push_back(QKDialogClassicJoin(folder, name));
            if (end == std::u16string::npos)
                break;
            at = end + 1;
        }
        if (!paths.empty())
            return paths;
    }
    paths.push_back(QKDialogClassicJoin(folder, specification));
    return paths;
}

std::u16string QKDialogJoinLines(const std::vector<std::u16string> &lines) {
    std::u16string text;
    for (size_t i = 0; i < lines.size(); i++) {
        if (i != 0)
            text += u'\n';
        text += lines[i];
    }
    return text;
}

uint32_t QKDialogColorRefFromColor(const QKColor &color) {
    return uint32_t(color.red >> 8) | uint32_t(color.green >> 8) << 8 | uint32_t(color.blue >> 8) << 16;
}

QKColor QKDialogColorFromColorRef(uint32_t color_ref) {
    QKColor color = {};
    if (color_ref == 0)
        return color;
    uint8_t red = color_ref & 0xFF, green = (color_ref >> 8) & 0xFF, blue = (color_ref >> 16) & 0xFF;
    color.red = uint16_t(red * 257);
    color.green = uint16_t(green * 257);
    color.blue = uint16_t(blue * 257);
    color.pixel = uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
    color.flags = 7;
    return color;
}

void QKDialogSetCustomColors(const QKColor colors[kQKDialogCustomColorSlots]) {
    for (uint32_t i = 0; i < kQKDialogCustomColorSlots; i++)
        s_custom_colors[i] = colors[i].flags == 0 ? 0 : QKDialogColorRefFromColor(colors[i]);
}

void QKDialogGetCustomColors(QKColor r_colors[kQKDialogCustomColorSlots]) {
    for (uint32_t i = 0; i < kQKDialogCustomColorSlots; i++)
        r_colors[i] = QKDialogColorFromColorRef(s_custom_colors[i]);
}

uint32_t *QKDialogCustomColorRefs() { return s_custom_colors; }
