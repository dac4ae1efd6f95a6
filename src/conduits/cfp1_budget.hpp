#pragma once
// End-of-step budget of the pipe network: the exchange of every node with its
// cell as the term "           PIPES" of the volumetric budget, the budget of
// the pipe system and the water budget of every node, the three listing
// reports, the node and tube time series, and the node heads kept as the
// previous heads of the next step. Also the pipe share of the aquifer's
// constant-head term: the exchange of the nodes placed in a fixed-head cell.
//
// Signs: a node's exchange is positive from the node into its cell; QTUB is
// positive into the node; a storage change is positive when the water held
// in the partly filled tubes of a node grows.
#include <span>
#include <string_view>

#include "basic/budget_warnings.hpp"
#include "basic/shared_data.hpp"
#include "conduits/cfp1_data.hpp"

namespace pelorin {

// The whole step's budget (driver budget row 29, after every other term).
// Returns at once when the mode has no pipes. COC_UNIT > 0: the time series
// are written too. LENUNIT and ITMUNI (from s) choose the unit texts.
void CFP1_BUDGET(SharedData& s, ConduitData& c, int COC_UNIT, int LENUNIT);

// The pipe-system scalars (PB_*) of the step from NODE_EXCH_Q, QDIR, the
// tube flows and the storage of the partly filled tubes; dt is the step.
void CFP1_BUDGET_TERMS(ConduitData& c, double dt);
// QTUB, QFIX, NSTOR, NODE_IN/OUT and NODE_TUBE_IN/OUT of every node.
void CFP1_NODE_BUDGETS(ConduitData& c);

// The three listing reports on LIST_UNIT. The results print also sets
// NODE_BOT of every node with a tube from the node's last tube slot.
void CFP1_PRINT_RESULTS(SharedData& s, ConduitData& c, int LENUNIT);
void CFP1_PRINT_PIPE_BUDGET(const SharedData& s, const ConduitData& c);
void CFP1_PRINT_NODE_BUDGET(const SharedData& s, const ConduitData& c, int LENUNIT);
// The percent error of the step's rates as the pipe budget prints it,
// unrounded: 100 (in - out) / (in + out), the divisor 1 when nothing flows
// in or out.
double CFP1_RATE_PERCENT_ERROR(const ConduitData& c);
// The step's rates of the pipe budget as the budget warning judges them:
// the terms of TOTAL IN and TOTAL OUT, each on its side.
BalanceRates CFP1_RATE_BALANCE(const ConduitData& c);

// The unit texts of the reports for a time and a length unit code; empty
// (nothing is written) outside ITMUNI 1..5 and LENUNIT 1..3.
struct ConduitUnitTexts {
    std::string_view node_budget;    // the node water budget's unit line
    std::string_view node_table;     // results print, second text of the node table header
    std::string_view tube_first;     // results print, tube table header before the blanks
    int tube_blanks = 0;
    std::string_view tube_second;
    std::string_view node_first;     // results print, node table header (length unit only)
};
ConduitUnitTexts conduit_unit_texts(int ITMUNI, int LENUNIT);

// The node and tube time-series files of the step (when their counters are
// due). The files open at their first record through the unit table: a unit
// already in use stops the run; a file that cannot be opened is reported on
// the listing and its records are dropped.
void TS1OUT(SharedData& s, ConduitData& c);

// The filled area of a tube of diameter d with its water level y above the
// axis; `upper` takes the form of a level at or above the node elevation.
// A level at or above the top gives the full section, at or below the
// bottom nothing.
double conduit_segment_area(double d, double y, bool upper);

// The flows from fixed-head cell `cell` (global node number) into every pipe
// node placed in it, (HNEW - HCON_ITER) * EXCH_COND in node order; empty
// without such nodes. The span lives until the next call.
std::span<const double> CFP1_CELL_PIPE_FLOWS(SharedData& s, ConduitData& c, int cell);

}  // namespace pelorin
