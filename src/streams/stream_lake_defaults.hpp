#pragma once
// The start values of the stream-lake interface words (basic/
// stream_lake_interface.hpp) that the newer stream package, the lake
// package of version 3 and the gages each give, and the turn-off of a
// streamflow-routing package that has no reaches or segments.
#include "basic/shared_data.hpp"

namespace pelorin {

// Define step of a streamflow-routing package (slot SFR): without reaches or
// segments, or with parameters but no parameter rows, writes why and that
// the package is turned off, sets slot SFR, NSS and NSTRM to 0 and returns
// true. `older_layout` selects the spacing of the older package's lines.
bool turn_off_stream_package(SharedData& s, int nsfrpar, int nparseg, bool older_layout);

// Start-up defaults of the newer stream package's interface words: NLAKES
// 0; the dimensions SFR2_LAKE_SEGMENT_DIM, UZ_REACH_DIM and
// UZ_PROFILE_POINTS 1; the lake placeholders, lake links and the gage table
// unreserved at offset 1. The package's own start values (UZ_WIDTH_CELLS,
// UZ_WAVE_SLOTS, the grid sizes handed to its budget, the solute
// placeholders) are the member initialisers of its package struct.
void SFR_INIT_POINTERS(SharedData& s);
// Start-up defaults of the lake package's interface words: NSS 0, the
// segment-count copies 1, the lake links and lake-outflow tables unreserved
// at offset 1.
void LAK3_INIT_POINTERS(SharedData& s);
// Start-up defaults of the gages: NUMGAGE 0, NSTRM, NSS and NLAKES 0, the
// gage table, reach index, diversion index and the lake volume and initial
// stage unreserved at offset 1, the older package's segment-count copy,
// UZ_REACH_DIM and UZ_PROFILE_POINTS 1.
void GAGE_INIT_POINTERS(SharedData& s);

}  // namespace pelorin
