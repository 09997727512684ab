/* "QKExternalDescribe" answers no descriptor; a second entry answers one without a name
 * and a third one whose handler array is null. Which one is chosen at build time. */
#include "exec/externals/plugin_abi.h"
#include "plugin_export.h"

#ifndef QK_DESCRIBE_VARIANT
#define QK_DESCRIBE_VARIANT 0
#endif

#if QK_DESCRIBE_VARIANT == 1 || QK_DESCRIBE_VARIANT == 3
static const QKExternalHandler kNamelessRecords[] = {{kQKExternalHandlerCommand, 0, 0}, {0, 0, 0}};
#endif
#if QK_DESCRIBE_VARIANT == 1
static const QKExternalDescriptor kDescriptor = {0, 0, 0, kNamelessRecords};
#elif QK_DESCRIBE_VARIANT == 2
static const QKExternalDescriptor kDescriptor = {0, 0, "qkx_nullrecords", 0};
#elif QK_DESCRIBE_VARIANT == 3
static const QKExternalDescriptor kDescriptor = {0, 0, "qkx_namelessrecord", kNamelessRecords};
#endif

QK_PLUGIN_EXPORT const QKExternalDescriptor *QK_EXTERNAL_CALL QKExternalDescribe(void) {
#if QK_DESCRIBE_VARIANT == 0
    return 0;
#else
    return &kDescriptor;
#endif
}
QK_PLUGIN_EXPORT uint8_t QK_EXTERNAL_CALL QKExternalInitialize(const QKExternalInterface *table) {
    return 1;
}
