#pragma once
// Output control: what each time step prints and saves.
//
// TEMPORARY STAND-IN. Only the part of the static input that a run without
// an output-control file needs is here (the header line and the default
// output table). The output-control reader replaces this file as a whole.
#include "basic/shared_data.hpp"

namespace pelorin {

// Header of the output-control input, once per run at the end of the basic
// model's static input. Stand-in: prints the package line; without a file
// (slot 12 below 1) prints the default-output lines and fills IOFLG with
// the default; with a file reads nothing.
void OC_READ_STATIC(SharedData& s);

// Static input of adaptive time stepping, in place of OC_READ_STATIC when
// slot 22 is on. Stand-in: says that adaptive time stepping is not
// available in this build and stops the run.
void ATO4_READ_STATIC(SharedData& s);

}  // namespace pelorin
