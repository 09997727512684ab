// The custom property sets after an object's record (see record_property_sets.h).
#include "stacks/record_property_sets.h"

#include "runtime/globals.h"
#include "objects/object.h"

uint32_t QKRecordReadPropertySets(QKObject *object, QKFileHandle *stream, uint32_t version) {
    // The version is that of the stream being read: 5500 takes the legacy form, 7000 itself the
    // newer one.
    return version < 7000 ? object->loadLegacyCustomPropertySets(stream) : object->loadCustomPropertySets(stream);
}

uint32_t QKRecordWritePropertySets(QKObject *object, QKFileHandle *stream) {
    // The global decides here, so it must already hold the version of the record being written.
    return QKstackfileversion < 7000 ? object->saveLegacyCustomPropertySets(stream)
                                     : object->saveCustomPropertySets(stream);
}
