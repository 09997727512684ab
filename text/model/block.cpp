// Text blocks.
#include "text/model/block.h"

#include "text/model/paragraph_attributes.h"
