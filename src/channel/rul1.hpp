#pragma once
// Structure operation rules of the channel network. Each rule watches one
// trigger (the head or level at a subsurface cell, an overland node or a
// channel segment, or the flow at a channel segment), compares it with a
// level inside a time window and drives the opening fraction of one
// structure between 0 (closed) and 1 (open). Rules come from the numeric
// rule file (unit LURULE), which the keyword translator (channel/ezr1.hpp)
// may write first from a keyword file.
//
// The rules header (MXRULS, NWORK, CYTIME, LUEASY, IRULPRT, ITHT) and the
// structure states STRKR belong to the channel package; the tables below
// are its member `rules`. Life cycle: RUL1_ALLOCATE from the channel static
// input, RUL1_READ_STATIC once in the read pass, the trigger history at the
// step start (IOLDTR 1) or at every flow iteration (IOLDTR 0), strule1 from
// the channel structure terms.
#include <cstdint>
#include <functional>
#include <vector>

#include "basic/shared_data.hpp"

namespace pelorin {

struct ChannelPackage;

// The wall-clock reading that the translator writes into the numeric
// file's header.
struct RuleClock {
    int year = 0, month = 1, day = 1, hour = 0, minute = 0;   // month 1..12
};

// The rule tables, 1-based, first index fastest.
struct RuleTables {
    int MXRULS = 0;     // rule rows reserved
    int NWORK = 0;      // work-shift rows reserved
    int rules_read = 0;      // rule lines of the numeric file
    int shifts_read = 0;     // shift lines of the numeric file
    std::vector<std::int32_t> ISTRMGT;   // (8, MXRULS)
    std::vector<float> STRMGT;           // (6, MXRULS)
    std::vector<float> SHIFT;            // (6, NWORK)
    // The trigger history: row k is time step k of the current stress
    // period, column 1 its time, column i + 1 the trigger of rule i. It
    // starts with 10000 rows and grows when a period has more steps.
    std::vector<double> STR_TRIG;
    int history_rows = 0;

    // Results of strule1, read by its caller right after the call.
    double RULE_STATE = 0.0;
    double RULE_QMAX = 0.0;
    // What the evaluator keeps between calls.
    float last_active_qmax = 0.0f;
    double last_noted_trigger = 0.0;
    double last_average = 0.0;

    // The translator's clock; empty in a run (the system clock is read).
    std::function<RuleClock()> clock;

    std::int32_t& item(int n, int rule) { return ISTRMGT[static_cast<std::size_t>(8 * (rule - 1) + n - 1)]; }
    float& value(int n, int rule) { return STRMGT[static_cast<std::size_t>(6 * (rule - 1) + n - 1)]; }
    float& shift(int n, int row) { return SHIFT[static_cast<std::size_t>(6 * (row - 1) + n - 1)]; }
    // STR_TRIG(k, column), the history grown to k rows first.
    double& trigger(int k, int column);
};

// Banner, the rule file opened (created when missing), the tables and
// STRKR (NSTRUCT x 2) reserved; MXRULS 0 or less turns the rules off.
void RUL1_ALLOCATE(SharedData& s, ChannelPackage& p);
// Banner again, the keyword translation, then the numeric rule file into
// ISTRMGT, STRMGT and SHIFT, with each location turned into its global node.
void RUL1_READ_STATIC(SharedData& s, ChannelPackage& p);
// Row k of the history: the time, and HNEW at the node of every head or
// level rule (item 1 at 0 or above). Flow columns are the channel budget's.
void RUL1_STORE_TRIGGER_HISTORY(RuleTables& r, double time, int k, DoubleView hnew);
// The trigger of rule i at time t from history rows 1..n, reduced by the
// rule's averaging operator.
double RUL1_TRIGGER_AVERAGE(SharedData& s, ChannelPackage& p, int rule, int n, double t, int print_flag);
// Evaluates the rules of structure `structure` at time t (history rows
// 1..n): sets p.rules.RULE_STATE and p.rules.RULE_QMAX.
void strule1(SharedData& s, ChannelPackage& p, int structure, double t, int n, int print_flag);
// The opening ramp of distance a over width b: 0 at or below 0, 1 above 1,
// x^(2(1-x)) between, with x = a / b.
double RUL1_OPENING_FRACTION(double a, double b);

}  // namespace pelorin
