// Inside the kit: the direct routes that skip cairo for draws pixman does alone
// with the same bytes (a solid fill of a rectangle on whole pixels). Tests turn
// them off to compare with cairo's route; on by default.
#pragma once

void QKRasterSetDirectRoutes(bool enabled);
bool QKRasterDirectRoutes();
