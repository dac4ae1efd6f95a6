#pragma once
// Lakes of version 2 (LAK2, slot LAK): each lake is a set of nodes, columns of
// lakebed of given area over one aquifer cell each, with a top (the lake
// bottom there), a bottom (the base of the lakebed) and a conductance. A lake
// has one stage, moved by one of four modes (1 linear within each stress
// period, 2 steady state, 3 transient, any other set by the period input),
// exchanges seepage with the cells beneath its nodes, takes the outflow of
// stream segments of the reach-list stream package and feeds other segments
// through rating equations.
//
// Data. Six tables lie in X, reserved in this order:
//   LAK2_LAKE_CODES      9 integers per lake: nodes, inflows, outflows, the
//       first node, inflow and outflow index, mode, MAX ITER, output code
//   LAK2_LAKE_STATE      9 reals per lake: stage, MAXIMUM STAGE, MINIMUM
//       STAGE (lowest node top), PRECIP, EVAP, RUNOFF, DRY RECH, TOLERANCE
//       (in mode 1 the stage's rate of change), total node area
//   LAK2_NODE_TABLE      5 reals per node: signed cell number (negative: the
//       layer was given as 0, the first cell down the column that is not
//       inactive takes the seepage), TOP, BOT, AREA, CONDUCTANCE
//   LAK2_INFLOW_SEGMENTS one stream segment per inflow stream
//   LAK2_OUTFLOW_TABLE   3 integers per outflow: segment, parts, first part
//   LAK2_RATING_PARTS    4 reals per part: ABOVE, coefficient, datum, exponent
// NLAKES is the word of the stream-lake interface (s.stream_lake); the
// package refuses to run beside the lake package of version 3, which keeps
// its count there too.
//
// Signs: seepage is positive from the lake into the aquifer in the flow
// equation, the records and the budget entry; the lake's own balance counts
// gains as positive. Arithmetic is 4-byte, heads rounded to 4 bytes at every
// use.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "streams/str1/str1.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {

// The lake items with a physical domain. Areas, conductances (or the
// hydraulic conductivities they are formed from), precipitation and the
// dry-lake recharge cannot be negative; evaporation is a loss given as a
// negative rate (a positive one is a gain that joins the precipitation), and
// a negative runoff is a withdrawal. The tolerance closes the steady-state
// and transient stage iterations and is above 0; it is checked only for the
// modes that iterate, with at least one iteration (a MAX ITER below 1 means
// none). A rating part gives coefficient x (stage - datum) to the power
// exponent from its ABOVE stage up, so neither can be negative and the datum
// cannot lie above the ABOVE stage. A lakebed's BOT cannot lie above its TOP,
// and the MAXIMUM STAGE of an iterated lake not below its lowest node TOP.
// The output code is a sum of 1, 2, 4 and 8. Stages, elevations and
// thresholds may be any finite number.
namespace lak2_items {
inline constexpr InputItem START_STAGE{"START STAGE", any_finite()};
inline constexpr InputItem TOLERANCE{"TOLERANCE", positive()};
inline constexpr InputItem MAXIMUM_STAGE{"MAXIMUM STAGE", any_finite()};
inline constexpr InputItem ABOVE{"ABOVE", any_finite()};
inline constexpr InputItem RATING_COEFFICIENT{"RATING COEFFICIENT", not_negative()};
inline constexpr InputItem DATUM{"DATUM", any_finite()};
inline constexpr InputItem RATING_EXPONENT{"RATING EXPONENT", not_negative()};
inline constexpr InputItem TOP{"TOP", any_finite()};
inline constexpr InputItem BOT{"BOT", any_finite()};
inline constexpr InputItem AREA{"AREA", not_negative()};
inline constexpr InputItem CONDUCTANCE{"CONDUCTANCE", not_negative()};
inline constexpr InputItem HYDRAULIC_CONDUCTIVITY{"HYDRAULIC CONDUCTIVITY", not_negative()};
inline constexpr InputItem PRECIP{"PRECIP", not_negative()};
inline constexpr InputItem EVAP{"EVAP", any_finite()};
inline constexpr InputItem RUNOFF{"RUNOFF", any_finite()};
inline constexpr InputItem DRY_RECH{"DRY RECH", not_negative()};
inline constexpr InputItem OUTPUT_CODE{"LAK2_OUTPUT_CODE", between(0, 15)};
inline constexpr InputItem STAGE{"STAGE", any_finite()};
inline constexpr InputItem ALL[] = {START_STAGE, TOLERANCE, MAXIMUM_STAGE, ABOVE,  RATING_COEFFICIENT, DATUM,
                                    RATING_EXPONENT, TOP, BOT, AREA, CONDUCTANCE, HYDRAULIC_CONDUCTIVITY,
                                    PRECIP, EVAP, RUNOFF, DRY_RECH, OUTPUT_CODE, STAGE};
}  // namespace lak2_items

constexpr int LAK2_CODE_VALUES = 9;
constexpr int LAK2_STATE_VALUES = 9;
constexpr int LAK2_NODE_VALUES = 5;
constexpr int LAK2_OUTFLOW_VALUES = 3;
constexpr int LAK2_PART_VALUES = 4;

struct Lak2Package {
    int unit = 0;                  // package file (slot LAK)
    int LAK2_CBC_UNIT = 0;         // seepage records; below 1 none
    int LAK2_STAGE_UNIT = 0;       // formatted stage/rate records; below 1 none
    int LAK2_ECHO_OPTION = 0;      // negative none, 0 summary, positive full
    int LAK2_SUBSTEP_COUNT = 1;    // sub-steps of the transient update (at least 1)
    // Totals over all lakes; after the reservation a total of 0 of the last
    // three reads 1.
    int LAK2_NODE_TOTAL = 0, LAK2_INFLOW_TOTAL = 0, LAK2_OUTFLOW_TOTAL = 0, LAK2_PART_TOTAL = 0;

    // 1-based starts in X and the elements reserved for each table.
    int LAKE_CODES_AT = 1, LAKE_STATE_AT = 1, NODE_TABLE_AT = 1, INFLOW_SEGMENTS_AT = 1, OUTFLOW_TABLE_AT = 1,
        RATING_PARTS_AT = 1;
    std::array<int, 6> reserved{};

    std::vector<std::string> LAK2_LAKE_NAMES;   // 10 characters each

    // Stages of the mode-1 lakes at the start of the step last set up, so
    // that a repeated attempt of that step starts from them again.
    std::vector<float> step_start_stage;
    int linked_period = 0, linked_step = 0;
};

// The tables as views, with 1-based access by lake, node, inflow, outflow
// and part index.
struct Lak2Tables {
    View<std::int32_t> codes;
    View<float> state;
    View<float> nodes;
    View<std::int32_t> inflows;
    View<std::int32_t> outflows;
    View<float> parts;

    std::int32_t& code(int entry, int lake) const {
        return codes(static_cast<std::size_t>((lake - 1) * LAK2_CODE_VALUES + entry));
    }
    float& value(int entry, int lake) const {
        return state(static_cast<std::size_t>((lake - 1) * LAK2_STATE_VALUES + entry));
    }
    float& node(int entry, int n) const { return nodes(static_cast<std::size_t>((n - 1) * LAK2_NODE_VALUES + entry)); }
    std::int32_t& outflow(int entry, int k) const {
        return outflows(static_cast<std::size_t>((k - 1) * LAK2_OUTFLOW_VALUES + entry));
    }
    float& part(int entry, int j) const { return parts(static_cast<std::size_t>((j - 1) * LAK2_PART_VALUES + entry)); }
};

Lak2Tables LAK2_TABLES(SharedData& s, const Lak2Package& p);

// ---------------------------------------------------------------- life cycle

// Define pass, slot LAK: banner, input file (opened unless the name file has
// connected it), options, record files, a pre-scan of the static records
// for the totals, the rewind, and the reservation. No lakes turn the package
// off (slot LAK := 0). A run with the lake package of version 3 on as well
// stops.
void LAK2_ALLOCATE(SharedData& s, Lak2Package& p);
// Read pass: names, modes, stage solver settings, inflow and outflow
// streams, rating parts and nodes. A node cell outside the grid, or TOP
// equal to BOT where the node value is a hydraulic conductivity, stops the
// run before anything of the record is stored.
void LAK2_READ_STATIC(SharedData& s, Lak2Package& p);
// Start of every stress period: rates, output codes and stages; a negative
// count keeps the previous period's rates and holds mode-1 lakes still.
void LAK2_READ_PERIOD(SharedData& s, Lak2Package& p);
// Every attempt of a time step: mode-1 stages advance by rate x DELT (from
// the step's starting stage again on a repeated attempt), and every lake's
// outflows are written into the first reach of the segments they feed.
void LAK2_LINK_STREAMS(SharedData& s, Lak2Package& p, const Str1Package& str);
// Every flow iteration, before the stream package: steady-state stages
// solved, then every node's seepage into HDIAG and RHS.
void LAK2_FORMULATE(SharedData& s, Lak2Package& p, const Str1Package& str);
// Budget phase, after the stream package: balances with the final heads,
// transient stages, stage/rate records, lake budgets and node lists, the
// "    LAKE LEAKAGE" entry with its node flows, and the seepage record.
void LAK2_BUDGET(SharedData& s, Lak2Package& p, const Str1Package& str);

// ---------------------------------------------------------------- lake kernels

enum class Lak2SeepageMode { FM, BD, SS, TR };

// The cell under a node: activity (above 0 active) and its node number, 0
// when the node takes no part.
struct Lak2NodeCell {
    int node = 0;
    int layer = 0, row = 0, column = 0;
    int activity = 0;
};
Lak2NodeCell LAK2_NODE_CELL(SharedData& s, float cell_number);

// Sums of one lake's seepage at a stage: seepage into the lake (0 or more)
// and out of it (0 or less), the slope of the net flow, the wetted area and
// volume, and the recharge that dry nodes give their cells (into the aquifer
// positive).
struct Lak2Seepage {
    float into_lake = 0.0f;
    float out_of_lake = 0.0f;
    float slope = 0.0f;
    float wetted_area = 0.0f;
    float volume = 0.0f;
    float dry_recharge_in = 0.0f;    // positive recharge of dry nodes
    float dry_recharge_out = 0.0f;   // negative recharge of dry nodes, as a positive rate
};

// The balance of one lake at its stage: B1..B10 (entry 0 unused), net flow,
// slope, wetted area, volume and the seepage sums behind B7 and B8.
struct Lak2Balance {
    std::array<float, 11> b{};
    float net = 0.0f;
    Lak2Seepage seepage;
};

struct Lak2Output {
    int code = 0;           // output code (with 16 while saving)
    View<float> target;     // BUFF in "BD"
};

float LAK2_RATING_FLOW(const Lak2Tables& t, int outflow, float stage);
float LAK2_RATING_SLOPE(const Lak2Tables& t, int outflow, float stage);
// A supply below 1 scales every loss a lake can run short of: the seepage
// out of its wetted nodes (in the flow equation as in the sums), its
// evaporation and its withdrawal.
Lak2Seepage LAK2_SEEPAGE(SharedData& s, const Lak2Tables& t, int lake, float stage, Lak2SeepageMode mode,
                         const Lak2Output& out = {}, float supply = 1.0f);
Lak2Balance LAK2_LAKE_BALANCE(SharedData& s, const Lak2Tables& t, const StrTables& str, int lake,
                              Lak2SeepageMode mode, const Lak2Output& out = {}, float supply = 1.0f);
// The share of a transient lake's losses it can meet over a step of length
// dt at its stage: what it holds plus what comes in (less its stream
// outflow, which the streams have taken already) over what the losses ask,
// between 0 and 1; 1 when they ask nothing. An empty lake without inflow
// has 0, so it neither seeps nor evaporates.
float LAK2_SUPPLY(SharedData& s, const Lak2Tables& t, const StrTables& str, int lake, float dt);
void LAK2_SET_REACH_INFLOW(const StrTables& str, int reach_count, int segment, float flow);
// The steady stage of a mode-2 lake; false when "MAX ITER" iterations (at
// least one) ended without the stage closing within "TOLERANCE".
bool LAK2_STAGE_SOLVE(SharedData& s, const Lak2Tables& t, const StrTables& str, int reach_count, int lake);
void LAK2_TRANSIENT_SUBSTEP(SharedData& s, const Lak2Tables& t, const StrTables& str, int lake, float dt);

}  // namespace pelorin
