// The analytic-infiltration package (see ifl1.hpp).
#include "overland/ifl1.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace {

constexpr const char* ID = "IFL1";
constexpr int KOSTIAKOV = 1;
// The depth must exceed this value: a node at exactly 0.001 has not ponded yet.
constexpr float PONDING_DEPTH = 0.001f;
constexpr float EARLY_TIME = 15.0f;   // the Newton start and tolerance change after it

void print_banner(const SharedData& s, int unit) {
    write_listing(s, "(1X,'IFL1 -- ANALYTIC INFILTRATION PACKAGE, VERSION 1.0,',' 6/26/99 INPUT READ FROM UNIT',I3)",
                  unit);
}

// Ten blanks to match the indent of the headings, then runs of ten dashes and two blanks; 4 runs
// give 10 + 4 x 12 = 58 characters.
std::string dash_rule(int runs) {
    std::string rule(10, ' ');
    for (int i = 0; i < runs; ++i) rule += std::string(10, '-') + "  ";
    return rule;
}

// The texts and shapes in which the two lists differ.
struct ListTexts {
    const char* domain;          // "OLF" or "CHF"
    const char* count_name;      // in the limit message
    const char* maximum_name;
    bool by_column_and_row;      // overland entries name column and row, channel entries a node
    const char* kostiakov_heading;
    const char* parlange_heading;
    // An echo format must take as many integers as an entry of its list names, two for the
    // overland and one for the channel, and then two or seven reals, since read_entry passes them
    // in that order.
    const char* kostiakov_echo;
    const char* parlange_echo;
};

const ListTexts OVERLAND_TEXTS{
    "OLF", "Nparl", "MXnparl", true,
    "(11X,'COLUMN #.',3X,'   ROW #.',2X,'  PARM. K',2X,'  PARM A.')",
    "(/11X,'COLUMN #.',3X,'   ROW #.',2X,'    K-SAT',4X,'DELTA-PRL',3X,'MIN PRES.',3X,'THETA SAT',2X,"
    "'THETA INIT',2X,'    K-INIT',1X,' SORPTIVITY')",
    "(11X,I9,2X,I9,2X,2G10.3)", "(10X,I9,3X,I9,7(2X,G10.3))"};
const ListTexts CHANNEL_TEXTS{
    "CHF", "NparlC", "MXnparlC", false,
    "(11X,'CHF NODE #',2X,'  PARM. K',2X,'  PARM A.')",
    "(11X,'CHF NODE #',2X,'    K-SAT',2X,'DELTA-PRL',2X,'MIN PRES.',2X,'THETA SAT',1X,'THETA INIT',2X,"
    "'   K-INIT',1X,'SORPTIVITY')",
    "(11X,I9,2X,2G10.3)", "(11X,I9,2X,7G10.3)"};

// Reserves one list's map and its four arrays of both laws.
void reserve_list(SharedData& s, InfiltrationList& l, const char* maximum_name) {
    // The map has one element per node of the domain and holds entry numbers; the other arrays
    // have one element per entry, up to the list's maximum. Both laws need these five, so they are
    // reserved whatever IKOSTI is.
    l.MAP_AT = s.ws.reserve_x(l.map_size);
    l.FIRST_PARAMETER_AT = reserve_list_elements(s, ID, maximum_name, l.maximum, 1);
    l.SECOND_PARAMETER_AT = reserve_list_elements(s, ID, maximum_name, l.maximum, 1);
    l.PONDING_TIME_AT = reserve_list_elements(s, ID, maximum_name, l.maximum, 1);
    l.PONDING_FLAG_AT = reserve_list_elements(s, ID, maximum_name, l.maximum, 1);
}

// Called only when IKOSTI is 0. Code that touches these six arrays has to test IKOSTI first,
// because under Kostiakov their starts are not set here.
void reserve_parlange(SharedData& s, InfiltrationList& l, const char* maximum_name) {
    int* starts[] = {&l.ALPHA_AT, &l.BETA_AT, &l.BETA_COPY_AT, &l.DELTA_AT, &l.KI_KS_AT, &l.MIN_PRESSURE_AT};
    for (int* at : starts) *at = reserve_list_elements(s, ID, maximum_name, l.maximum, 1);
}

// Flag and time are cleared together: IFL1_PONDING_TIME stamps a time only while the flag is 0, so
// the next step with enough depth starts a new clock.
void restart_ponding_clocks(SharedData& s, const InfiltrationList& l) {
    const View<std::int32_t> flags = l.PONDING_FLAG(s);
    const View<float> times = l.PONDING_TIME(s);
    std::fill(flags.begin(), flags.end(), 0);
    std::fill(times.begin(), times.end(), 0.0f);
}

// One entry record (always fixed columns): its node and the values as read.
void read_entry(SharedData& s, InfiltrationPackage& p, const ListTexts& t, InfiltrationList& l, int i) {
    const bool kostiakov = p.IKOSTI == KOSTIAKOV;
    int column = 0, row = 0;
    // The size must agree with the repeat counts 2F10.3 and 7F10.3 of the formats below, since the
    // whole span is filled by the read.
    std::vector<float> v(kostiakov ? 2 : 7, 0.0f);
    const std::span<float> values(v);
    if (t.by_column_and_row)
        fio::check_read(fio::read(p.unit, kostiakov ? "(2I10,2F10.3)" : "(2I10,7F10.3)", column, row, values));
    else
        fio::check_read(fio::read(p.unit, kostiakov ? "(I10,2F10.3)" : "(I10,7F10.3)", column, values));
    const std::span<const float> echo(v);
    const char* format = kostiakov ? t.kostiakov_echo : t.parlange_echo;
    if (t.by_column_and_row)
        write_listing(s, format, column, row, echo);
    else
        write_listing(s, format, column, echo);

    const std::string entry_name = std::string(t.domain) + " INFILTRATION ENTRY";
    const std::string place = input_place(p.unit);
    int node = column;
    if (t.by_column_and_row) {
        check_list_index(s, ID, entry_name.c_str(), i, "COLUMN", column, "NCOL", s.NCOL, place);
        check_list_index(s, ID, entry_name.c_str(), i, "ROW", row, "NROW", s.NROW, place);
        // Nodes run along the columns of a row first: with NCOL 10, row 2 and column 3 give node
        // 13. The range checks come before this, because column 11 in row 1 would otherwise pass
        // as node 11, the first cell of row 2.
        node = (row - 1) * s.NCOL + column;
    } else {
        check_list_index(s, ID, entry_name.c_str(), i, "CHF NODE", column, "MXCHN", l.map_size, place);
    }
    // The values in the order of the record, named with their entry.
    static constexpr const InputItem* KOSTIAKOV_ITEMS[] = {&ifl1_items::PARM_K, &ifl1_items::PARM_A};
    // The position in this table ties a name and its limits to a value, as v[k] is checked against
    // items[k]; a change in the record's order must be made here, in the formats and in the
    // unpacking below.
    static constexpr const InputItem* PARLANGE_ITEMS[] = {
        &ifl1_items::K_SAT,      &ifl1_items::DELTA_PRL, &ifl1_items::MIN_PRES,  &ifl1_items::THETA_SAT,
        &ifl1_items::THETA_INIT, &ifl1_items::K_INIT,    &ifl1_items::SORPTIVITY};
    const std::span<const InputItem* const> items =
        kostiakov ? std::span<const InputItem* const>(KOSTIAKOV_ITEMS) : std::span<const InputItem* const>(PARLANGE_ITEMS);
    // The values are checked before any of them is stored or used in the divisions by ks and by
    // the squared sorptivity below.
    for (std::size_t k = 0; k < items.size(); ++k)
        check_input_value_at(s, place, *items[k], static_cast<double>(v[k]),
                             std::string(items[k]->name) + " OF " + entry_name + " " + std::to_string(i));
    const auto at = static_cast<std::size_t>(i);
    // The two general arrays serve both laws: K and A for Kostiakov, ks and delta for Parlange.
    l.FIRST_PARAMETER(s)(at) = v[0];
    l.SECOND_PARAMETER(s)(at) = v[1];
    if (!kostiakov) {
        const float ks = v[0], delta = v[1], psi0 = v[2], theta_s = v[3], theta_i = v[4], ki = v[5], sorptivity = v[6];
        // Alpha scales time in the Parlange equation and beta scales the ponding term. With ks 2,
        // delta 0.5, sorptivity 2 and a water content difference of 0.2, alpha is 2 x 0.5 x 4 x
        // 0.5 / 4 = 0.5 and beta is 0.5 x 0.2 / 2 = 0.05.
        const float alpha = 2.0f * delta * ks * ks * (1.0f - delta) / (sorptivity * sorptivity);
        const float beta = alpha * (theta_s - theta_i) / ks;
        l.ALPHA(s, p.IKOSTI)(at) = alpha;
        l.BETA(s, p.IKOSTI)(at) = beta;
        l.BETA_COPY(s, p.IKOSTI)(at) = beta;
        l.DELTA(s, p.IKOSTI)(at) = delta;
        l.KI_KS(s, p.IKOSTI)(at) = ki / ks;
        l.MIN_PRESSURE(s, p.IKOSTI)(at) = psi0;
    }
    // Entries count from 1, so a 0 in the map means that the node has none. When two records name
    // the same node, the later one takes its place in the map.
    l.MAP(s)(static_cast<std::size_t>(node)) = i;
    // An entry read anew starts unponded, even if its node was already ponded in the previous
    // period.
    l.PONDING_FLAG(s)(at) = 0;
    l.PONDING_TIME(s)(at) = 0.0f;
}

// A negative n keeps the list in force, zero empties it and a positive n replaces it. On reuse
// l.count keeps the number of the earlier list, while the package's own count field holds the
// negative value as read.
void read_list(SharedData& s, InfiltrationPackage& p, const ListTexts& t, InfiltrationList& l, int n, int reset,
               std::string_view count_place) {
    if (n < 0) {
        write_listing(s, "(/1X,'REUSING ANALYTIC INFILTRATION DATA FROM LAST',1X,'STRESS PERIOD FOR ',A,' NODES')",
                      std::string(t.domain));
        // Nothing to reuse yet: refused at the record of the count.
        if (s.KPER == 1)
            refuse_input(s, count_place,
                         "CAN'T USE A -VE ITEMP IN THE FIRST STRESS PERIOD IN ANAL. INFILTRATION PACKAGE ....STOPPING.");
        // The reset flag matters only on reuse, since a new list clears the clock of each entry as
        // it is read.
        if (reset == 1) restart_ponding_clocks(s, l);
        return;
    }
    if (n > l.maximum)
        refuse_layout(s, count_place, "(1X/1X,A,'(',I8,') IS GREATER THAN ',A,'(',I8,')')", std::string(t.count_name),
                      n, std::string(t.maximum_name), l.maximum);
    l.count = n;
    write_listing(s, "(/1X,10X,I8,' ANALYTIC INFILTRATION NODES FOR ',A)", n, std::string(t.domain));
    const View<std::int32_t> map = l.MAP(s);
    // Clearing the whole map first drops the nodes of the previous list that the new one does not
    // name; with n = 0 this alone switches the domain's entries off.
    std::fill(map.begin(), map.end(), 0);
    if (n == 0) {
        write_listing(s, "(2X,'ZERO ANAL. INFILTRATION NODES FOR ',A,' FOR STRESS',1X,'PERIOD:',I7)",
                      std::string(t.domain), s.KPER);
        return;
    }
    const bool kostiakov = p.IKOSTI == KOSTIAKOV;
    write_listing(s, "(10X,'NUMBER OF ',A,' ANALYTIC INFILTRATION NODES = ',I8,1X,'FOR STRESS PERIOD',I8)",
                  std::string(t.domain), n, s.KPER);
    write_listing(s, kostiakov ? t.kostiakov_heading : t.parlange_heading);
    // Four runs cover column, row and two values; nine cover column, row and seven values.
    write_listing(s, "(A)", dash_rule(kostiakov ? 4 : 9));
    for (int i = 1; i <= n; ++i) read_entry(s, p, t, l, i);
}

// The failure lines of a Parlange iteration.
void write_parlange_message(int list_unit, float t, int node, float w) {
    // The printed error is the size of the last Newton step, not the residual of the equation; it
    // is 0 if the iteration broke off in its first pass.
    fio::check_write(fio::write_list(list_unit, std::string("error message from Parange Eqn")));
    fio::check_write(fio::write_list(list_unit, std::string("tintpl="), t, std::string("at node"), node,
                                     std::string("error="), w));
}

}  // namespace

// Settles the list sizes and the equation, then reserves workspace. Without a package unit nothing
// is read, but both lists are still reserved with a maximum of 1. The overland node count and
// MXCHN must already be known, as they size the maps.
void IFL1_DEFINE(SharedData& s, InfiltrationPackage& p) {
    p.unit = s.iunit(slots::PRL);
    int mxnparl = 1, mxnparlc = 1;
    if (p.unit >= 1) {
        print_banner(s, p.unit);
        open_package_unit(s, p.unit, "INPUT FILE FOR INFILTRATION (IFL1) PACKAGE", 45, "IFL", 1, 1);
        fio::check_read(s.FREE_FORMAT_FLAG != 0
                            ? fio::read_list(p.unit, mxnparl, mxnparlc, p.IKOSTI, p.MITERP)
                            : fio::read(p.unit, "(4I10)", mxnparl, mxnparlc, p.IKOSTI, p.MITERP));
        write_listing(s,
                      "(5X,'MAXIMUM NUMBER OF OLF ANAL. INFIL NODES (MXNPARL) = ',I10"
                      "/4X,'MAXIMUM NUMBER OF CHF ANAL. INFIL NODES (MXNPARLC) = ',I10"
                      "/5X,'INDEX FOR ANALYTICAL INFILTRATION EQTN ..(IKOSTI) = ',I10"
                      "/5X,'                (=0 FOR PARLANGE EQUATION'"
                      "/5X,'                 =1 FOR KOSTIAKOV EQUATION)'"
                      "/5X,'MAXIMUM PARLANGE ITERATIONS .............(MITERP) = ',I10)",
                      mxnparl, mxnparlc, p.IKOSTI, p.MITERP);
        const std::string place = input_place(p.unit);
        // A maximum of 0 means that the domain has no list, yet its arrays keep one element; a
        // negative maximum goes on to the check as it is.
        if (mxnparl == 0) mxnparl = 1;
        if (mxnparlc == 0) mxnparlc = 1;
        check_list_maximum(s, ID, "MXNPARL", mxnparl, place);
        check_list_maximum(s, ID, "MXNPARLC", mxnparlc, place);
        // The arrays reserved, and those the period lists fill, follow from
        // the equation: any other index would fill arrays that are not there.
        if (!in_domain(ifl1_items::IKOSTI.accepts, p.IKOSTI))
            refuse_layout(s, place, "(1X,/1X,A,': IKOSTI(',I8,') IS NEITHER 0 (PARLANGE) NOR 1 (KOSTIAKOV)')",
                          std::string(ID), p.IKOSTI);
        // Below 1 no Parlange rate would ever be iterated: every one would
        // be the starting guess.
        if (p.IKOSTI == 0) check_input_value(s, p.unit, ifl1_items::MITERP, static_cast<std::int32_t>(p.MITERP));
    }
    p.overland.maximum = mxnparl;
    p.channel.maximum = mxnparlc;
    p.overland.map_size = s.OLF_NODE_COUNT;
    p.channel.map_size = s.MXCHN;
    // Taken before the first reservation, so that the difference covers both lists and the
    // Parlange arrays. If the next free position moves from 101 to 151, the package uses 50
    // elements and 150 are in use overall.
    const int start = s.ws.X_NEXT_FREE;
    reserve_list(s, p.overland, "MXNPARL");
    reserve_list(s, p.channel, "MXNPARLC");
    if (p.IKOSTI == 0) {
        reserve_parlange(s, p.overland, "MXNPARL");
        reserve_parlange(s, p.channel, "MXNPARLC");
    }
    p.elements_reserved = s.ws.X_NEXT_FREE - start;
    write_listing(s, "(/1X,I8,' ELEMENTS IN X ARRAY ARE USED FOR IFL1 PACKAGE'/1X,I8,' ELEMENTS OF X ARRAY USED')",
                  p.elements_reserved, s.ws.X_NEXT_FREE - 1);
}

void IFL1_READ_PERIOD(SharedData& s, InfiltrationPackage& p) {
    print_banner(s, p.unit);
    fio::check_read(s.FREE_FORMAT_FLAG != 0
                        ? fio::read_list(p.unit, p.Nparl, p.IFL1_OVERLAND_RESET_FLAG, p.NparlC, p.IFL1_CHANNEL_RESET_FLAG)
                        : fio::read(p.unit, "(4I10)", p.Nparl, p.IFL1_OVERLAND_RESET_FLAG, p.NparlC,
                                    p.IFL1_CHANNEL_RESET_FLAG));
    // Kept from the record of the counts, because reading the overland entries moves the unit on
    // before the channel count is checked.
    const std::string place = input_place(p.unit);
    read_list(s, p, OVERLAND_TEXTS, p.overland, p.Nparl, p.IFL1_OVERLAND_RESET_FLAG, place);
    read_list(s, p, CHANNEL_TEXTS, p.channel, p.NparlC, p.IFL1_CHANNEL_RESET_FLAG, place);
}

// Collects the parameters of one entry for IFL1_INFILTRATION_RATE. The entry is a number from the
// map and must be at least 1. Under Kostiakov the Parlange fields keep their initial values, as
// their arrays are not reserved.
InfiltrationEntry infiltration_entry(SharedData& s, const InfiltrationPackage& p, const InfiltrationList& l,
                                     int entry) {
    const auto at = static_cast<std::size_t>(entry);
    InfiltrationEntry e;
    e.first_parameter = l.FIRST_PARAMETER(s)(at);
    e.second_parameter = l.SECOND_PARAMETER(s)(at);
    if (p.IKOSTI == 0) {
        e.alpha = l.ALPHA(s, p.IKOSTI)(at);
        e.beta = l.BETA(s, p.IKOSTI)(at);
        e.beta_copy = l.BETA_COPY(s, p.IKOSTI)(at);
        e.min_pressure = l.MIN_PRESSURE(s, p.IKOSTI)(at);
    }
    return e;
}

// Hands over the flag and time of both lists, which IFL1_PONDING_TIME changes as steps advance;
// the maps and parameters come from the period input and are left out.
void ifl1_step_state(SharedData& s, InfiltrationPackage& p, StepState& state) {
    for (const InfiltrationList* list : {&p.overland, &p.channel}) {
        state.add(list->PONDING_FLAG(s));
        state.add(list->PONDING_TIME(s));
    }
}

// Stamps the start of the step in which ponding is first seen: with totim 120 at the end of a step
// of 10, tp becomes 110. Later calls leave it alone while the flag is 1, even if the depth falls
// back, and a depth that is not a number never sets it.
void IFL1_PONDING_TIME(int& flag, float& tp, double delt, double depth, double totim) {
    if (flag != 0 || !(depth > static_cast<double>(PONDING_DEPTH))) return;
    flag = 1;
    tp = static_cast<float>(totim - delt);
}

// Gives a volume per time for a cell of delr by delc, and 0 before ponding. Kostiakov is evaluated
// directly; Parlange is solved by Newton steps for v, the rate as a multiple of ks.
float IFL1_INFILTRATION_RATE(const InfiltrationEntry& e, float t, int flag, double depth, int miterp, int ikosti,
                             float delr, float delc, int global_node, int list_unit) {
    if (flag == 0) return 0.0f;
    if (ikosti == KOSTIAKOV) {
        const float k = e.first_parameter, a = e.second_parameter;
        // The time derivative of the cumulative depth k t^a, times the cell area: k 2, a 0.5 and t
        // 4 give 2 x 0.5 x 0.5 = 0.5, or 50 on a 10 by 10 cell.
        return k * a * std::pow(t, a - 1.0f) * delr * delc;
    }
    const float ks = e.first_parameter, delta = e.second_parameter;
    // The depth counts from the minimum pressure: beta 0.05, depth 0.2 and pressure -1 give 0.05 x
    // 1.2 = 0.06.
    const double b1 = static_cast<double>(e.beta) * (depth - static_cast<double>(e.min_pressure));
    const double b2 = static_cast<double>(e.beta_copy) * (depth - static_cast<double>(e.min_pressure));
    const bool early = t <= EARLY_TIME;
    // Soon after ponding the rate is many times ks, so the search starts high and accepts a coarse
    // step of 0.1; later it starts near ks and asks for 0.001. A time of exactly 15 counts as
    // early.
    double v = early ? 30.0 : 2.0;
    const float tolerance = early ? 0.1f : 0.001f;
    float w = 0.0f;
    int passes = 0;
    bool converged = false, undefined = false;
    while (passes < miterp) {
        ++passes;
        const float E = static_cast<float>(v - 1.0);
        // The logarithms and divisions below need v above 1. Writing the test as a negation also
        // catches a value that is not a number.
        if (!(E > 0.0f) || !std::isfinite(E)) {
            undefined = true;
            break;
        }
        const float F = std::log(delta / E + 1.0f);
        const double H = static_cast<double>(F) + b1 / E;
        double I = 0.0;
        if (E <= 0.001f) {
            I = H - delta / v - b2 / v;
        } else {
            const double l = std::log(E / v);
            I = H + delta * l + l * b2;
        }
        // What remains is the residual, zero when v belongs to the scaled time alpha x t; for
        // alpha 0.5 and t 4 that time is 2.
        I -= static_cast<double>(e.alpha * t);
        // The slopes of F and of delta times the logarithm of E / v, merged into one fraction.
        const float J4 = -((1.0f - delta) * delta / (E * (1.0f + E) * (E + delta)));
        const double J = static_cast<double>(J4) - static_cast<double>(e.beta) * depth /
                                                       (static_cast<double>(E) * E * (1.0f + E));
        const double next = v - I / J;
        // Measured before v is overwritten, so it compares two successive rates in multiples of
        // ks.
        w = static_cast<float>(std::fabs(next - v));
        v = next;
        // The test at the top of the loop would come too late for the last allowed pass, which has
        // no successor.
        if (!std::isfinite(v)) {
            undefined = true;
            break;
        }
        if (w < tolerance) {
            converged = true;
            break;
        }
    }
    // Running out of passes is only reported, and the last v is still used. The message also
    // appears when the final allowed pass converges, for example pass 20 with miterp 20.
    if (undefined || !converged || passes >= miterp) write_parlange_message(list_unit, t, global_node, w);
    if (undefined) {
        fio::check_write(fio::write(list_unit,
                                    "(1X,'IFL1: THE PARLANGE RATE IS UNDEFINED AT NODE',I10,', TIME SINCE PONDING',"
                                    "G15.6,': STOPPING')",
                                    global_node, t));
        stop_run(EXIT_INPUT_ERROR, "Parlange iteration undefined");
    }
    // Multiplied in double precision and narrowed once: v 3 and ks 2 on a 10 by 10 cell give 600.
    return static_cast<float>(v * static_cast<double>(ks) * static_cast<double>(delr) * static_cast<double>(delc));
}

}  // namespace pelorin
