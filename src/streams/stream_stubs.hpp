#pragma once
// Stream packages and gages, not built yet: the streamflow-routing packages
// (SFR2, the newer, and SFR1, the older routine set of slot 38), the stream
// package (STR1, slot 14) and the gages (slot 40). The define step of each
// stops the run with the line that the package is not available in this
// build; the other steps are never reached. The one exception is
// reset_stream_interface_defaults, which the define pass calls in every run
// before the stream package's define step: without the stream packages there
// is nothing to reset. The stream packages replace this file when they are
// built.
#include "basic/shared_data.hpp"

namespace pelorin {

void SFR2_ALLOCATE(SharedData& s);
void SFR2_READ_STATIC(SharedData& s, int parameter_print_flag);
void SFR2_READ_PERIOD(SharedData& s);
void SFR2_FORMULATE(SharedData& s);
void SFR2BD(SharedData& s);

void SFR1_ALLOCATE(SharedData& s);
void SFR1_READ_STATIC(SharedData& s, int parameter_print_flag);
void SFR1_READ_PERIOD(SharedData& s);
void SFR1_FORMULATE(SharedData& s);
void SFR1BD(SharedData& s);

void STR1_ALLOCATE(SharedData& s);
void STR1_READ_PERIOD(SharedData& s);
void STR1_FORMULATE(SharedData& s);
void STR1_BUDGET(SharedData& s);

void GAGE_ALLOCATE(SharedData& s);
void GAGE_READ_STATIC(SharedData& s);
void GAGE_INIT_OUTPUT(SharedData& s);
void GAGE_A_INIT_OUTPUT(SharedData& s);

// Define pass, before the stream package's define step: two offset words of
// the stream package and one gage offset word := 1, one count := 0, and the
// real of the lake-stream interface := 0.0.
void reset_stream_interface_defaults(SharedData& s);

}  // namespace pelorin
