// Paragraph attributes.
#include "text/model/paragraph_attributes.h"

#include "text/model/block.h"
