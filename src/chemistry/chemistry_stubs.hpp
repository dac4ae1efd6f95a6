#pragma once
// Reactions, not built yet: the reaction define step stops the run with the
// line that the package is not available in this build; the other steps are
// never reached. The reactions replace this file when they are built.
#include <vector>

#include "basic/shared_data.hpp"
#include "chemistry/rct1_capacity.hpp"

namespace pelorin {

struct Packages;

void RCT1_DEFINE(SharedData& s);
// domain: 0 the active domain, 1 the immobile domain.
void RCT1_READ_STATIC(SharedData& s, int domain);

// The reaction data of one domain that the transport step reads and
// writes. Components are the NSPECI transported species, then the NIMSPCS
// reaction-only (immobile) species. Every start value turns the domain's
// branches of the transport step off.
struct ReactionDomain {
    int KINETICS = 0;      // reaction module; 0 when the domain does not react
    int NIMSPCS = 0;       // reaction-only species
    std::vector<double> IMMOBILE_CONC;         // (cells, NIMSPCS) now
    std::vector<double> IMMOBILE_CONC_START;   // (cells, NIMSPCS) at the start of the step
    std::vector<double> REACTION_CHANGE;       // (cells, NSPECI + NIMSPCS) change by reaction over the step
    std::vector<float> OUTER_TOL;              // (NSPECI + NIMSPCS) outer-iteration tolerances
    std::vector<double> OUTER_PREVIOUS;        // (nodes, NSPECI + NIMSPCS) previous outer iterate
    std::vector<float> OUTER_CHANGE;           // (MXOUTIT, NSPECI + NIMSPCS) largest change per iteration
    std::vector<int> OUTER_CHANGE_LOC;         // (3, MXOUTIT, NSPECI + NIMSPCS) its layer, row, column
    std::vector<double> PRODUCTION, DECAY;     // (NSPECI + NIMSPCS) cumulative masses
    std::vector<double> STORAGE_LOSS, STORAGE_GAIN;   // (NIMSPCS) cumulative masses
};

// The mobile domain (KINETICS, NIMSPCS, RCT_REACTION_CHANGE, RCT_PRODUCTION,
// RCT_DECAY) and the immobile one (the same with the suffix _MAT).
struct ReactionPackage {
    ReactionDomain mobile, immobile;
};

// The kinetic reactions of one domain (0 mobile, 1 immobile) over DELT at
// every active cell, in outer iteration `outer_iteration`: updates the
// transported concentrations of the domain and its reaction-only species
// in place and writes the domain's REACTION_CHANGE.
void RCT1_REACT(SharedData& s, Packages& pk, int domain, int outer_iteration);

}  // namespace pelorin
