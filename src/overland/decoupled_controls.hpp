#pragma once
// The controls of the decoupled surface-water iteration, read at the period
// input of the overland package and, under its own flag, of the channel
// package: MXITERDC, MXITERSW, DC_ABS_TOL, DC_REL_TOL, the initial DELTSUB
// and DELTSUB_MAX, then DELTSUB_MIN, DELTSUB_GROWTH, DELTSUB_DIVISOR and
// NSUBDC taken from adaptive time stepping. All of them are fields of the
// shared data.
#include "basic/shared_data.hpp"

namespace pelorin {

// The sub-timing part of a period input, whose flag (ITMPSCHEME of the
// overland package, ITMPSCHEMEC of the channel package) came with the
// package's first record. In stress period 1 a flag other than 1 becomes 1
// with the line "***WARNING <flag_name> SET TO 1 ***"; in a later period a
// flag below 1 keeps the controls in force and says so. Otherwise the record
// is read from `unit` (2I10, 4F10.3, or free format), corrected (MXITERDC
// at least 1; MXITERSW within 1..MXITER, else MXITER; a tolerance below
// 1e-15 becomes 1e-5; DELTSUB_MAX below DELTSUB_MIN becomes TMAX) and
// echoed in six lines.
void read_decoupled_controls(SharedData& s, int unit, int& flag, const char* flag_name);

}  // namespace pelorin
