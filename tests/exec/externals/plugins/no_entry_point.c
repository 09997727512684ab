/* A library with neither entry point. */
#include "plugin_export.h"

QK_PLUGIN_EXPORT int qkx_nothing(void) {
    return 0;
}
