// Path resolution for the conversions.

#include "script/file_paths.h"

bool QKExecResolvePath(QKStringRef path, QKStringRef &r_path) {
    r_path = QKValueRetain(path);
    return true;
}
