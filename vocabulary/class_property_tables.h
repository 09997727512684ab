// Every property table the engine has, for the checks that hold over all of them: the
// global table and each object class's table with the tables it inherits. A class that
// gains a table adds it to the list in vocabulary/class_property_tables.cpp.
#pragma once

#include "script/property_table.h"

// A record that breaks a table check, with the name of its table.
struct QKPropertyTableFault {
    const char *table;
    const QKPropertyInfo *record;
};

// The first typed record (set, enumeration, custom, or their optional and mixed forms) of
// any table that names no descriptor; false when every one has its descriptor.
bool QKPropertyTablesFindUndescribed(QKPropertyTableFault &r_fault);
