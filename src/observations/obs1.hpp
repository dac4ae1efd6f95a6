#pragma once
// Observation points: the modeller names subsurface cells, overland nodes,
// channel nodes and nodes of multi-node wells, channel links and
// water-supply systems, and at the end of every time step the package
// records there the head, environmental head, saturation and concentrations
// (observation-point file), the flows of the overland and channel points and
// of the links (flux file) and the flows and water concentrations of the
// systems (water-supply file). Each file is written as unformatted records
// when its unit is given positive, as text on the unit's absolute value
// when negative, and not at all for 0.
//
// Input file (slot OBS), fixed fields of 10 columns: the maxima record
// (MXOBSW, point-file unit, flux-file unit, MXVLNK, water-supply unit,
// MXOBSWSS), then per stress period a counts record (subsurface, overland,
// channel, link, multi-node-well, water-supply) and the lists of the kinds
// whose count is positive. A negative count keeps the kind's points of the
// previous period.
//
// The counts, maxima and arrays live in the shared data (observation
// section), where the overland and channel budgets and the environmental
// heads fill their values.
#include <cstdint>
#include <span>

#include "basic/shared_data.hpp"
#include "chemistry/rct1.hpp"
#include "transport/tra1.hpp"

namespace pelorin {

struct ObservationPackage {
    int OBS_INPUT_UNIT = 0;     // slot OBS
    int OBS_WELL_UNIT = 0;      // point file: > 0 records, < 0 text on |unit|, 0 none
    int OBS_VELOCITY_UNIT = 0;  // flux file, same sign rule
    int OBS_WSS_UNIT = 0;       // water-supply file, same sign rule (0 while water supply is off)
};

// Concentrations that the point records carry beside the mobile ones of
// CONC: the immobile-domain concentrations (SUBSURFACE_NODE_COUNT values per
// species, dual-domain runs), the immobile reaction species of the active
// and of the immobile domain (SUBSURFACE_NODE_COUNT values per species), the
// value written for them at points that are not subsurface cells, and the
// water concentrations of the water-supply systems (WSS_SYSTEM_COUNT values
// per species).
struct ObservationConcentrations {
    DoubleView dual_domain;
    int NIMSPCS = 0;
    DoubleView reaction_immobile;
    int NIMSPCS_MAT = 0;
    DoubleView reaction_immobile_mat;
    float CNOFLO = 0.0f;
    std::span<const double> wss_water;
};

// The concentrations of the transport and reaction packages for OBS1_OUTPUT:
// the immobile species of each reacting domain (none while the reaction
// package is not in the run or the domain does not react).
// `wss_water`: COUTWSS of the water-supply systems (empty without them).
ObservationConcentrations obs1_concentrations(SharedData& s, const TransportPackage& tra1,
                                              const ReactionPackage& rct1,
                                              std::span<const double> wss_water = {});

// Define pass (after the land-use define step): banner, input file, maxima,
// the three output files, and the reservation in X. A negative maximum
// stops the run, naming the file and the line of the maxima record, the
// package and the value.
void OBS1_ALLOCATE(SharedData& s, ObservationPackage& p);

// Start of every stress period: the counts record and the lists of points,
// echoed and turned into global node numbers, packed by kind. A point
// outside its domain (a layer, row, column, segment, link, well or system
// number out of range, a kind whose package is off) stops the run, naming
// the file and the line of its record, the kind, the record and the value.
// Counts above the maxima stop the run after their list has been echoed,
// at the line of the counts record.
void OBS1_READ_PERIOD(SharedData& s, ObservationPackage& p);

// End of every time step (before the zone tables): the listing line and the
// records of the points, fluxes and water-supply observations in force.
// Writes nothing while no point of the four node kinds is in force.
void OBS1_OUTPUT(SharedData& s, ObservationPackage& p, const ObservationConcentrations& c);

}  // namespace pelorin
