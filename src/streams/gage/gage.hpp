#pragma once
// Gages (slot GAG): time series of chosen stream reaches and lakes, each gage
// written to a file of its own, one record per time step.
//
// Data. The gage table lives in the stream-lake interface
// (s.stream_lake.GAGE_TABLE, 4 values per gage, offset 1 while the package
// is off) beside NUMGAGE (s.NUMGAGE), so that the stream and lake budgets
// reach it:
//   value 1  segment (stream gage, 1 or more) or minus the lake number
//   value 2  reach within the segment as read; the start-up replaces it by
//            the reach's position in the reach list when it finds the reach
//            (0 for a lake gage)
//   value 3  output unit as read (a lake gage's is negative when its record
//            also gives OUTTYPE); the file is on the absolute value
//   value 4  OUTTYPE (0 for a lake gage without one); the start-up may turn
//            a 5 into 0
// The start-up (GAGE_INIT_OUTPUT or GAGE_A_INIT_OUTPUT, chosen by
// GAGE_VERSION_SWITCH) writes the head of every file once, in period 1;
// the record writers follow the stream or lake package in use:
//   GAGE_WRITE_STREAM    newer stream package (SFR2BD)
//   GAGE_A_WRITE_STREAM  older stream package (SFR1BD)
//   GAGE_WRITE_LAKE      lakes of version 3, 2006 form (LAK3_BUDGET)
//   GAGE_A_WRITE_LAKE    lakes of version 3, 1999 form (LAK3_99_BUDGET)
#include <cstdint>
#include <vector>

#include "basic/shared_data.hpp"
#include "basic/stream_lake_interface.hpp"

namespace pelorin {

struct Lak3Package;

constexpr int GAGE_FILE_LIMIT = 999;   // gage files the read step may open (types "001" to "999")

struct GagePackage {
    int unit = 0;                  // gage input file (slot GAG)
    // Reserved while the stream package (5 + 2 in IR) or the lake package
    // (3 in RX) is off, in place of the reach-location and diversion tables
    // and of the lake volume, initial stage and concentration; never read.
    IntSlice GAGE_REACH_PLACEHOLDER, GAGE_DIVERSION_PLACEHOLDER;
    RealSlice GAGE_LAKE_PLACEHOLDERS;
    // Per gage (0-based): the start-up found its stream reach. Gages not
    // found get no records.
    std::vector<std::uint8_t> located;
    // The units of every gage file, closed at the end of the run.
    std::vector<int> file_units;
    // Maximum diversion rate E and upstream flow F of a diversion gage,
    // one pair per stream writer, kept from one call to the next.
    struct Diversion {
        float max_rate = 0.0f;
        float upstream_flow = 0.0f;
    };
    Diversion newer_diversion, older_diversion;
};

// Define pass (slot GAG, after the stream and lake define steps): the gage
// input file, the gage count and the reservation of the table (with the
// placeholders of a stream or lake package that is off) and the two element
// counts. With the stream and lake packages both off, or a count below 1,
// the package turns itself off (its slot set to 0, NUMGAGE 0).
void GAGE_ALLOCATE(SharedData& s, GagePackage& g);
// Read pass (NUMGAGE 1 or more): the gage records into the table, every
// gage file not yet connected opened (types "001", "002", ... in opening
// order), and the gage lists on the listing. Writes nothing to the gage
// files.
void GAGE_READ_STATIC(SharedData& s, GagePackage& g);

// Period 1, after the stream and lake period input and their links: each
// gage located on its reach or lake (the listing warns of those that are
// not), the table corrected, and the head of every gage file written (the
// identification line, the diversion lines, the header of its OUTTYPE and
// a lake gage's record at time 0). GAGE_INIT_OUTPUT writes the newer
// header layouts (stream OUTTYPE 0 to 7), GAGE_A_INIT_OUTPUT the older ones
// (stream OUTTYPE 0 to 5). Lake gages are located only while the lake
// package of version 3 is on.
void GAGE_INIT_OUTPUT(SharedData& s, GagePackage& g);
void GAGE_A_INIT_OUTPUT(SharedData& s, GagePackage& g);

// Stream gage records of a step, from the tables of the stream package in
// use (the interface slices): `time` is TOTIM as a 4-byte real;
// `cbc_flag` is not 0 when the newer package's budget writes its
// cell-by-cell flows in this step (OUTTYPE 7 writes only then).
void GAGE_WRITE_STREAM(SharedData& s, GagePackage& g, int cbc_flag, float time);
void GAGE_A_WRITE_STREAM(SharedData& s, GagePackage& g, float time);

// Lake gage records of a step, from the lake package's arrays; `runoff`
// holds each lake's runoff rate as the budget computed it (1-based,
// NLAKES). Both writers write the flow terms from precipitation to
// withdrawal as volumes of the step, what the lake's step table books (the
// rates times DELT): GAGE_WRITE_LAKE with the actual withdrawal and the
// percent error of OUTTYPE 1, GAGE_A_WRITE_LAKE with the specified
// withdrawal (its stream terms are volumes of the step already).
void GAGE_WRITE_LAKE(SharedData& s, Lak3Package& lakes, const std::vector<float>& runoff);
void GAGE_A_WRITE_LAKE(SharedData& s, Lak3Package& lakes, const std::vector<float>& runoff);

// What a lake writer is handed per lake (1-based views of NLAKES values).
struct LakeGageTerms {
    float time = 0.0f;
    double delt = 0.0;
    int nlakes = 0;
    View<const float> stage, volume, precip, evap, runoff, gw_in, gw_out, sw_in, sw_out, withdrawal,
        interflux, conductance, stage_step_start, volume_step_start, stage_initial, volume_initial;
    // A steady step: the lake stores nothing in it, so that its balance has
    // no volume change (the change from the stage the step started at is
    // still the record's change of volume).
    bool steady = false;
};
// The records of every lake gage from the terms: newer (true) or older
// layouts and arithmetic.
void write_lake_gages(SharedData& s, const LakeGageTerms& t, bool newer);
// The terms GAGE_WRITE_LAKE is handed: the lake package's arrays, the
// budget's runoff rates, the actual withdrawal.
LakeGageTerms newer_lake_gage_terms(SharedData& s, Lak3Package& lakes, const std::vector<float>& runoff);
// The percent error of lake l's balance over the step as GAGE_WRITE_LAKE
// records it (4-byte arithmetic): with the six rates turned into volumes of
// the step, IN = precipitation + runoff + ground-water inflow + surface
// inflow, OUT = evaporation + ground-water outflow + surface outflow +
// withdrawal and dV the volume change (0 in a steady step), (IN - OUT - dV
// + interflux) x 100 / Q, where Q is IN when IN > OUT, else OUT when OUT
// is not 0, else |dV|; 0 when Q is 0.
float lake_percent_error(const LakeGageTerms& t, std::size_t l);

// Closes every gage file (the end of the run).
void GAGE_CLOSE_FILES(GagePackage& g);

}  // namespace pelorin
