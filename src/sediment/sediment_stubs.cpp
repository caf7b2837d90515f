/*
 * Answers a query on the shared bed-layer records without changing them.
 */
#include "sediment/sediment.h"

#include "boundary/boundary_records.h"
#include "grid/grid.h"

namespace tav {

// Layers count from 1, so the size test must precede the access.
int bed_layer1_comp_mode() { return bed_layers.size() >= 1 ? bed_layers(1).comp_mode : 0; }

}  // namespace tav
