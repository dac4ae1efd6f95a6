#pragma once
// Boundary and well packages not built yet: fractured wells (FWL4). The
// wells, drains, rivers, general-head boundaries, time-varying specified
// heads, reservoirs, the recharge with seepage faces, the
// evapotranspiration packages, the zonal series, the flow-and-head
// boundaries and the multi-node fracture wells are built (wel1.hpp,
// drn1.hpp, riv1.hpp, ghb1.hpp, chd1.hpp, res1.hpp, rsf4.hpp, evt1.hpp,
// et2.hpp, zone_series.hpp, fhb1.hpp, wl5.hpp). The define step of each stops the run with the line
// that the package is not available in this build; the other steps are
// never reached. Each package replaces its entries here when it is built.
#include "basic/shared_data.hpp"

namespace pelorin {

// The per-column rate arrays that the driver chooses between when it hands
// one to an evapotranspiration, recharge or interception routine.
enum class RateArray { RECHARGE_RATE, IPT_PRECIPITATION, EVT_RATE, ETS_RATE, IPT_PET, IPT_ET_RATE };

void FWL4_ALLOCATE(SharedData& s);
void FWL4_READ_PERIOD(SharedData& s);
void FWL4_SPREAD_TO_GRID(SharedData& s);
void FWL4_FORMULATE(SharedData& s);
void FWL4_PRINT_LAYER_FLUXES(SharedData& s);
void FWL4_BUDGET(SharedData& s);
// The fractured-well list as transport reads it: FWL4_WELL_COUNT rows of
// FWL4_ROW_LENGTH reals; column 2 the well's last layer, 3 and 4 its row and
// column, 9 its flow, 9 + s the inflow concentration of species s.
View<float> FWL4_LIST(SharedData& s);
int FWL4_WELL_COUNT(const SharedData& s);
int FWL4_ROW_LENGTH(const SharedData& s);

}  // namespace pelorin
