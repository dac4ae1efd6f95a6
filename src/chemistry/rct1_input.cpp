// Reaction package input: the define step (options, checks, reservation in
// X) and the read step of one domain (parameters, tolerances, immobile
// initial concentrations).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "chemistry/rct1.hpp"
#include "transport/tra1.hpp"
#include "utilities/array_readers.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/opener.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

namespace rct1_input_detail {

template <class... A>
void list(const SharedData& s, std::string_view format, const A&... items) {
    fio::check_write(fio::write(s.LIST_UNIT, format, items...));
}

// Input the package cannot use: the reason on the listing, after the place
// of the record that holds it (input_place() of the package unit, or a
// place kept since the record was read), then the stop.
[[noreturn]] void refuse(const SharedData& s, std::string_view place, const std::string& text) {
    refuse_input(s, place, text);
}

void banner(const SharedData& s, int unit) {
    list(s, "(1X,A,A,I3)", std::string("RCT1 -- CHEMICAL REACTIONS PACKAGE,"),
         std::string(" VER XRV_1.5, JULY 1996, INPUT READ FROM UNIT"), unit);
}

// These labels also supply the names used in refusals, through entry_name(), so each must keep its
// name in the last pair of parentheses.
struct OptionLabels {
    const char* kinetics;
    const char* nrxnc;
    const char* nrxnv;
    const char* mxoutitr;
    const char* nnotcvr;
    const char* nimspcs;
};
constexpr OptionLabels MOBILE_LABELS = {
    "KINETIC REACTION MODULE INDEX .........(KINETICS) = ", "# OF UNIFORM REACTION PARAMETERS .........(NRXNC) = ",
    "# OF VARYING REACTION PARAMETERS .........(NRXNV) = ", "# OF OUTER ITERATIONS FOR TRANSPORT ...(MXOUTITR) = ",
    "# OF RETRIES FOR NON-CONVERGENT STEPS ..(NNOTCVR) = ", "# OF IMMOBILE SPECIES OF REACTION ......(NIMSPCS) = "};
constexpr OptionLabels IMMOBILE_LABELS = {
    "KINETIC REACTION MODULE INDEX .....(KINETICS_MAT) = ", "# OF UNIFORM REACTION PARAMETERS .....(NRXNC_MAT) = ",
    "# OF VARYING REACTION PARAMETERS .....(NRXNV_MAT) = ", "# OF OUTER ITERATNS FOR TRANSPORT .(MXOUTITR_MAT) = ",
    "# OF NON-CONVERGENT RETRIES ........(NNOTCVR_MAT) = ", "# OF IMMOBILE SPECIES OF REACTION...(NIMSPCS_MAT) = "};

void read_options(SharedData& s, int unit, ReactionDomainSet& d, const OptionLabels& l) {
    std::int32_t v[6] = {0, 0, 0, 0, 0, 0};
    // Six fixed fields of five columns: NRXNC, for one, is taken from columns 6 to 10. The echo
    // below comes before the checks, so a refused value can still be seen on the listing.
    fio::check_read(fio::read(unit, "(6I5)", v[0], v[1], v[2], v[3], v[4], v[5]));
    d.KINETICS = v[0];
    d.NRXNC = v[1];
    d.NRXNV = v[2];
    d.MXOUTITR = v[3];
    d.NNOTCVR = v[4];
    d.NIMSPCS = v[5];
    const char* labels[6] = {l.kinetics, l.nrxnc, l.nrxnv, l.mxoutitr, l.nnotcvr, l.nimspcs};
    for (int i = 0; i < 6; ++i) list(s, "(5X,A,I10)", std::string(labels[i]), v[i]);
}

// The entry's name as the echo gives it, from the label "... (NAME) = ".
std::string entry_name(const char* label) {
    const std::string l(label);
    // Searching from the end makes earlier punctuation in the label harmless: "...(NRXNC_MAT) = "
    // gives NRXNC_MAT.
    const std::size_t open = l.rfind('('), close = l.rfind(')');
    return l.substr(open + 1, close - open - 1);
}

// Counts and indices the reaction step relies on: the module index, the
// parameter counts against what the module reads and what the flag table
// holds, and the immobile species count.
void check_options(const SharedData& s, const ReactionDomainSet& d, const OptionLabels& l, bool mobile,
                   std::string_view place) {
    auto outside = [&s, place](const char* label, int value, const std::string& range) {
        refuse(s, place, "RCT1: " + entry_name(label) + " = " + std::to_string(value) + " IS OUTSIDE " + range);
    };
    if (d.KINETICS > 9) outside(l.kinetics, d.KINETICS, "0 TO 9");
    if (d.NRXNC < 0) outside(l.nrxnc, d.NRXNC, "0 AND ABOVE");
    if (d.NRXNV < 0) outside(l.nrxnv, d.NRXNV, "0 AND ABOVE");
    if (d.NIMSPCS < 0) outside(l.nimspcs, d.NIMSPCS, "0 AND ABOVE");
    // Summed in 64 bits, because two large counts could overflow an int and slip under the table
    // size.
    const long long count = static_cast<long long>(d.NRXNC) + d.NRXNV;
    // The same rule sets flag_slots in reserve_set(), which sizes the table that read_parameters()
    // fills with one flag per parameter. The two places must change together.
    const int slots = (mobile && (d.KINETICS == 8 || d.KINETICS == 9)) ? 2000 : 100;
    if (count > slots)
        refuse(s, place,
               "RCT1: " + std::to_string(count) + " REACTION PARAMETERS (NRXNC + NRXNV) OVERFILL THE PARAMETER " +
                   "FLAG TABLE OF " + std::to_string(slots));
    // Modules 8 and 9 take an exact count, checked with their layout.
    const int needed = rct1_module_parameter_count(d.KINETICS, s.NSPECI);
    // Only a shortage is refused here: module 2 with 6 parameters stops, while with 9 it goes on
    // and the surplus values are still read and stored.
    if (d.KINETICS >= 1 && d.KINETICS <= 7 && count < needed)
        refuse(s, place,
               "RCT1: MODULE " + std::to_string(d.KINETICS) + " NEEDS " + std::to_string(needed) +
                   " REACTION PARAMETERS, FOUND " + std::to_string(count));
    // The components each module's equations name.
    constexpr int COMPONENTS[] = {0, 2, 6, 6, 4, 4, 6, 4};
    // Immobile species count too: module 3 with NSPECI = 4 and NIMSPCS = 2 reaches its 6
    // components, but with NIMSPCS = 1 it is refused at 5.
    const long long components = static_cast<long long>(s.NSPECI) + d.NIMSPCS;
    if (d.KINETICS >= 1 && d.KINETICS <= 7 && components < COMPONENTS[d.KINETICS])
        refuse(s, place,
               "RCT1: MODULE " + std::to_string(d.KINETICS) + " NEEDS " + std::to_string(COMPONENTS[d.KINETICS]) +
                   " COMPONENTS (NSPECI + NIMSPCS), FOUND " + std::to_string(components));
}

// Module 8 takes 13 parameters and 61 per donor beyond the sixth species.
// A refusal names the option record at `place`: the two lines of the check,
// then " FORCED EXIT"; main puts them on the console.
void check_module8(const SharedData& s, const ReactionDomainSet& d, std::string_view place) {
    auto forced_exit = [&s, place](const std::string& check, const std::string& value) {
        refuse_input_lines(s.LIST_UNIT, place, check + "\n" + value + "\n FORCED EXIT");
    };
    if (s.NSPECI < 7)
        forced_exit(fio::list_text(std::string("NSPECI MUST BE AT LEAST 7 FOR MODULE 8")),
                    fio::list_text(std::string("CURRENT VALUE: "), s.NSPECI));
    // This is 13 + 61 (NSPECI - 6) multiplied out: NSPECI = 7 gives 427 - 353 = 74, and 8 gives
    // 135. RCT1_DEFINE calls this check for the mobile set only, ahead of check_donor_layout(),
    // which tests the count again through rct1_module_parameter_count().
    const int needed = 61 * s.NSPECI - 353;
    if (d.parameter_count() != needed)
        forced_exit(fio::list_text(std::string("NSPECI MUST BE EQUAL TO"), needed),
                    fio::list_text(std::string("CURRENT VALUE: "), d.parameter_count()));
}

// Modules 8 and 9 read d = NSPECI - 6 donors, 13 + 61 d (module 8) or
// 13 + 65 d (module 9) parameters and keep their pools Q1 to Q3 (module 9
// also the NAPL amounts of the donors) as the domain's immobile species:
// any other layout would make them read parameters or components outside
// their meaning.
void check_donor_layout(const SharedData& s, const ReactionDomainSet& d, const OptionLabels& l,
                        std::string_view place) {
    const std::string module = "RCT1: MODULE " + std::to_string(d.KINETICS);
    if (s.NSPECI < 7)
        refuse(s, place, module + " NEEDS NSPECI = 7 OR MORE (ONE DONOR AT LEAST), FOUND " + std::to_string(s.NSPECI));
    // Three pools, plus one NAPL amount per donor in module 9: 3 + (NSPECI - 6) = NSPECI - 3. With
    // NSPECI = 8 that makes 5 immobile species for two donors.
    const int immobile = d.KINETICS == 8 ? 3 : s.NSPECI - 3;
    if (d.NIMSPCS != immobile)
        refuse(s, place,
               module + " NEEDS " + entry_name(l.nimspcs) + " = " + std::to_string(immobile) + ", FOUND " +
                   std::to_string(d.NIMSPCS));
    // The count must match exactly, unlike the lower bound for modules 1 to 7: with NSPECI = 8,
    // module 9 takes 13 + 130 = 143 parameters.
    const int needed = rct1_module_parameter_count(d.KINETICS, s.NSPECI);
    if (d.parameter_count() != needed)
        refuse(s, place,
               module + " NEEDS " + std::to_string(needed) + " REACTION PARAMETERS (" + entry_name(l.nrxnc) + " + " +
                   entry_name(l.nrxnv) + "), FOUND " + std::to_string(d.parameter_count()));
}

int checked(const SharedData& s, long long elements) {
    // Callers form the product in 64 bits and narrow it only here, so 3,000,000 cells by 1000
    // columns is refused at 3e9 instead of wrapping to a negative size. The place is empty because
    // the size follows from several inputs, not from one record.
    if (elements > INT32_MAX) refuse(s, {}, "RCT1: ARRAYS OF " + std::to_string(elements) + " ELEMENTS DO NOT FIT X");
    return static_cast<int>(elements);
}

// Reserves one set's arrays in X in the order of its data model.
void reserve_set(SharedData& s, ReactionDomainSet& d, int mxoutit, bool mobile) {
    Workspaces& ws = s.ws;
    const int first = ws.X_NEXT_FREE;
    const long long cells = d.cell_count, N = d.RCT1_COMPONENT_COUNT, im = d.NIMSPCS;
    d.flag_slots = (mobile && (d.KINETICS == 8 || d.KINETICS == 9)) ? 2000 : 100;
    // Per-cell input decides the number of columns. Without it modules 2, 3, 8 and 9 still get
    // columns, because read_parameters() spreads their first uniform parameters over the cells.
    // The other modules get none, and one placeholder element is reserved for them below.
    if (d.NRXNV > 0) d.varying_columns = d.NRXNV;
    else if (d.KINETICS == 2 || d.KINETICS == 3) d.varying_columns = 2;
    else if (d.KINETICS == 8 || d.KINETICS == 9) d.varying_columns = 3;
    else d.varying_columns = 0;
    // Below three outer iterations there is one tolerance and no history. The views take their
    // lengths from these stored numbers, not from MXOUTIT, and so keep to what is reserved here.
    d.outer_components = mxoutit < 3 ? 1 : d.RCT1_COMPONENT_COUNT;
    d.history_iterations = mxoutit < 3 ? 0 : mxoutit;
    // The order of these calls fixes the layout of X, and the _AT fields record where each array
    // begins. The view functions at the end of the file rebuild each length from the same counts,
    // so a size changed here has to be changed there as well.
    d.UNIFORM_PARAMS_AT = ws.reserve_x(std::max(1, d.NRXNC));
    d.VARYING_PARAMS_AT = ws.reserve_x(d.varying_columns > 0 ? checked(s, d.varying_columns * cells) : 1);
    d.REACTION_CHANGE_AT = ws.reserve_x_double(checked(s, cells * N));
    d.IMMOBILE_CONC_AT = im > 0 ? ws.reserve_x_double(checked(s, cells * im)) : ws.reserve_x(1);
    d.IMMOBILE_CONC_START_AT = ws.reserve_x_double(checked(s, cells * im));
    d.PARAM_FLAGS_AT = ws.reserve_x(d.flag_slots);
    d.ATOL_AT = ws.reserve_x(d.RCT1_COMPONENT_COUNT);
    d.RTOL_AT = ws.reserve_x(d.RCT1_COMPONENT_COUNT);
    d.OUTER_TOL_AT = ws.reserve_x(d.outer_components);
    // One value per iteration and component, then three integers for its layer, row and column: 7
    // components and 10 iterations take 70 and 210 elements.
    d.OUTER_HISTORY_AT = ws.reserve_x(checked(s, N * d.history_iterations));
    d.OUTER_HISTORY3_AT = ws.reserve_x(checked(s, 3 * N * d.history_iterations));
    // Without a previous iterate, RCT1_OUTER_PREVIOUS() still gives a view of one double, and the
    // two 4-byte elements are its room.
    d.OUTER_PREVIOUS_AT = mxoutit < 3 ? ws.reserve_x(2) : ws.reserve_x_double(checked(s, N * cells));
    d.PRODUCTION_AT = ws.reserve_x_double(d.RCT1_COMPONENT_COUNT);
    d.DECAY_AT = ws.reserve_x_double(d.RCT1_COMPONENT_COUNT);
    d.IMMOBILE_STORAGE_LOSS_AT = ws.reserve_x_double(d.NIMSPCS);
    d.IMMOBILE_STORAGE_GAIN_AT = ws.reserve_x_double(d.NIMSPCS);
    d.reserved = true;
    (void)first;
}

void merge_counts(ReactionDomainSet& d, TransportPackage& t) {
    // The larger request wins, and the merged outer count is written back: 1 in the transport
    // options and 5 here leave 5 in both. NNOTCV is raised the same way, but d.NNOTCVR keeps the
    // value that was read.
    t.MXOUTIT = std::max(t.MXOUTIT, d.MXOUTITR);
    d.MXOUTITR = t.MXOUTIT;
    t.NNOTCV = std::max(t.NNOTCV, d.NNOTCVR);
}

// A parameter that a module divides by may not be 0 (in any cell when it is
// given per cell): module 1's p(1), module 2's p(3) .. p(7), module 4's p(21),
// the yields p(8) and p(9) of modules 8 and 9 and the molecular weight of
// each donor of module 9 (element 64 of its block). A 0 is refused at the
// record that gave it (`places`, one per parameter).
void check_divisors(SharedData& s, const ReactionDomainSet& d, const std::vector<int>& flags,
                    const std::vector<std::string>& places) {
    // Holds parameter numbers, counted from 1 over uniform and per-cell parameters together. The
    // count checks of the define step make sure that these parameters exist, so the lookups in
    // flags stay in range.
    std::vector<int> divisors;
    if (d.KINETICS == 1) divisors = {1};
    if (d.KINETICS == 2) divisors = {3, 4, 5, 6, 7};
    if (d.KINETICS == 4) divisors = {21};
    if (d.KINETICS >= 8) divisors = {8, 9};
    // Blocks of 65 follow the first 13 parameters: the divisor of donor 1 is parameter 13 + 64 =
    // 77, that of donor 2 is 142.
    if (d.KINETICS == 9)
        for (int i = 1; i <= s.NSPECI - 6; ++i) divisors.push_back(13 + 65 * (i - 1) + 64);
    const View<float> uniform = d.RCT1_UNIFORM_PARAMS(s), varying = d.RCT1_VARYING_PARAMS(s);
    const std::size_t cells = static_cast<std::size_t>(d.cell_count);
    for (int i : divisors) {
        // A parameter's position is the number of parameters of its own kind before it. With flags
        // 1 1 0 0 0, parameter 4 has u = 1 and is read from uniform(2), while parameter 2 has v =
        // 1 and lies in the second column. This must follow the storing order of
        // read_parameters().
        int u = 0, v = 0;
        for (int j = 1; j < i; ++j) (flags[static_cast<std::size_t>(j - 1)] == 0 ? u : v) += 1;
        const bool per_cell = flags[static_cast<std::size_t>(i - 1)] != 0;
        // A uniform value is tested once, a per-cell one in every cell; IBOUND is not consulted,
        // so a 0 in an inactive cell is refused as well.
        for (std::size_t c = 1; c <= (per_cell ? cells : 1); ++c) {
            const float value = per_cell ? varying(static_cast<std::size_t>(v) * cells + c)
                                         : uniform(static_cast<std::size_t>(u) + 1);
            if (value == 0.0f)
                refuse(s, places[static_cast<std::size_t>(i - 1)],
                       "RCT1: MODULE " + std::to_string(d.KINETICS) + ", REACTION PARAMETER " + std::to_string(i) +
                           (per_cell ? " OF CELL " + std::to_string(c) : std::string()) + " = 0: IT DIVIDES");
        }
    }
}

void read_parameters(SharedData& s, int unit, ReactionDomainSet& d) {
    const int P = d.parameter_count();
    std::vector<std::int32_t> flags(static_cast<std::size_t>(P), 0);
    list(s, "(/10X,A)", std::string("INDEX FOR VARYING (1) VS UNIFORM (0) PARAMETERS"));
    list(s, "(10X,A)", std::string(47, '-'));
    // The flags, 70 to a line, each line read on its own so that a refused
    // flag names its line.
    std::vector<std::string> flag_lines;
    // 74 parameters are read as lines of 70 and 4 flags. The place is taken directly after each
    // read, before the unit moves on to the next record.
    for (int from = 0; from < P; from += 70) {
        const std::size_t n = static_cast<std::size_t>(std::min(70, P - from));
        const std::span<std::int32_t> line = std::span<std::int32_t>(flags).subspan(static_cast<std::size_t>(from), n);
        fio::check_read(fio::read(unit, "(70I1)", line));
        flag_lines.push_back(input_place(unit));
    }
    if (P > 0) list(s, "(70I1)", std::span<const std::int32_t>(flags));
    auto flag_place = [&flag_lines](int i) -> const std::string& {
        return flag_lines[static_cast<std::size_t>((i - 1) / 70)];
    };
    // The pools of modules 2 and 3 are written back into the first two
    // per-cell columns: with per-cell input those must be parameters 1 and 2.
    if ((d.KINETICS == 2 || d.KINETICS == 3) && d.NRXNV > 0 && (flags[0] != 1 || flags[1] != 1))
        refuse(s, flag_place(1),
               "RCT1: MODULE " + std::to_string(d.KINETICS) +
                   " NEEDS REACTION PARAMETERS 1 AND 2 PER CELL WHEN NRXNV > 0, FLAGS ARE " + std::to_string(flags[0]) +
                   " AND " + std::to_string(flags[1]));
    const View<std::int32_t> table = d.RCT1_PARAM_FLAGS(s);
    const View<float> uniform = d.RCT1_UNIFORM_PARAMS(s), varying = d.RCT1_VARYING_PARAMS(s);
    const std::size_t cells = static_cast<std::size_t>(d.cell_count);
    std::vector<float> column(cells);
    std::vector<std::string> value_places(static_cast<std::size_t>(P));
    int next_uniform = 0, next_varying = 0;
    // Values follow in parameter order, each going to the next free place of its kind. P is NRXNC
    // + NRXNV and each accepted flag is 0 or 1, so a loop that ends without a refusal has filled
    // both kinds exactly: an excess of one is a shortage of the other.
    for (int i = 1; i <= P; ++i) {
        const std::int32_t flag = flags[static_cast<std::size_t>(i - 1)];
        // A one-digit field can also hold 2 to 9, which the else branch below would otherwise take
        // for per cell.
        if (flag != 0 && flag != 1)
            refuse(s, flag_place(i),
                   "RCT1: FLAG OF REACTION PARAMETER " + std::to_string(i) + " = " + std::to_string(flag) +
                       " IS NEITHER 0 NOR 1");
        table(static_cast<std::size_t>(i)) = flag;
        if (flag == 0) {
            // Tested before the value is read, since storing it would go past the NRXNC places of
            // the uniform array.
            if (next_uniform >= d.NRXNC)
                refuse(s, flag_place(i),
                       "RCT1: MORE THAN NRXNC = " + std::to_string(d.NRXNC) + " PARAMETERS ARE FLAGGED UNIFORM");
            float value = 0.0f;
            fio::check_read(fio::read(unit, "*", value));
            // Kept because check_divisors() runs after the whole loop, when the unit has moved on
            // to later records.
            value_places[static_cast<std::size_t>(i - 1)] = input_place(unit);
            uniform(static_cast<std::size_t>(++next_uniform)) = value;
            list(s, "(10X,A,I3,A,G13.6)", std::string("REACTION PARAMETER "), i,
                 std::string(" IS CONSTANT WITH A VALUE OF"), value);
        } else {
            if (next_varying >= d.NRXNV)
                refuse(s, flag_place(i),
                       "RCT1: MORE THAN NRXNV = " + std::to_string(d.NRXNV) + " PARAMETERS ARE FLAGGED PER CELL");
            fio::check_read(fio::read(unit, "*", std::span<float>(column)));
            value_places[static_cast<std::size_t>(i - 1)] = input_place(unit);
            // Columns lie one after the other: with 1000 cells, the second per-cell parameter has
            // offset 1000 and its cell 1 is element 1001 of the 1-based view.
            const std::size_t at = static_cast<std::size_t>(next_varying++) * cells;
            for (std::size_t c = 1; c <= cells; ++c) varying(at + c) = column[c - 1];
            list(s, "(10X,A,I3,A)", std::string("REACTION PARAMETER "), i, std::string(" IS VARIABLE"));
        }
    }
    // Modules 2 and 3 keep per-cell pools in parameters 1 and 2, modules 8
    // and 9 per-cell values in parameters 1 to 3: uniform input becomes that
    // many per-cell columns and the other uniform values move down as many
    // places.
    const std::size_t per_cell = (d.KINETICS == 2 || d.KINETICS == 3) ? 2 : (d.KINETICS >= 8 ? 3 : 0);
    if (d.NRXNV == 0 && per_cell > 0 && static_cast<std::size_t>(d.NRXNC) >= per_cell) {
        // The copy has to come first, because the shift below overwrites uniform(1) onwards.
        for (std::size_t j = 0; j < per_cell; ++j)
            for (std::size_t c = 1; c <= cells; ++c) varying(j * cells + c) = uniform(j + 1);
        for (std::size_t i = 1; i <= per_cell; ++i) table(i) = 1;
        // Going upwards reads each value before it is overwritten. In module 2 with seven uniform
        // parameters, p(3) moves from uniform(3) to uniform(1) and p(7) to uniform(5). NRXNC stays
        // 7, so a uniform position has to be found by counting flags.
        for (std::size_t i = per_cell + 1; i <= static_cast<std::size_t>(d.NRXNC); ++i)
            uniform(i - per_cell) = uniform(i);
    }
    // The check needs the flags as stored, since the conversion may have set the first two or
    // three to 1. With the input flags, p(3) of a converted module 2 would be looked up at
    // uniform(3), which now holds p(5).
    std::vector<int> used(flags.begin(), flags.end());
    for (std::size_t i = 0; i < used.size(); ++i) used[i] = table(i + 1);
    check_divisors(s, d, used, value_places);
}

void read_tolerances(SharedData& s, int unit, ReactionDomainSet& d) {
    list(s, "(/10X,A)", std::string("TOLERANCES FOR REACTION ODE SOLVER"));
    list(s, "(10X,A)", std::string(34, '-'));
    list(s, "(10X,A)", std::string("COMPONENT #, ABSOLUTE TOL, RELATIVE TOL"));
    const View<float> atol = d.RCT1_ATOL(s), rtol = d.RCT1_RTOL(s);
    // One read per component, the transported species first and then the immobile ones. The checks
    // follow directly, while the unit still stands at the record a refusal has to name. A
    // tolerance of 0 is accepted.
    for (int k = 1; k <= d.RCT1_COMPONENT_COUNT; ++k) {
        float a = 0.0f, r = 0.0f;
        fio::check_read(fio::read(unit, "*", a, r));
        const std::string component = " OF COMPONENT " + std::to_string(k);
        check_input_value(s, unit, rct1_items::ABSOLUTE_TOL, static_cast<double>(a), "ABSOLUTE TOL" + component);
        check_input_value(s, unit, rct1_items::RELATIVE_TOL, static_cast<double>(r), "RELATIVE TOL" + component);
        atol(static_cast<std::size_t>(k)) = a;
        rtol(static_cast<std::size_t>(k)) = r;
        list(s, "(10X,I11,1X,G13.6,1X,G13.6)", k, a, r);
    }
}

void read_outer_tolerances(SharedData& s, int unit, ReactionDomainSet& d) {
    const View<float> tol = d.RCT1_OUTER_TOL(s);
    std::vector<float> values(static_cast<std::size_t>(d.outer_components), 0.0f);
    fio::check_read(fio::read(unit, "*", std::span<float>(values)));
    // All values are checked in a pass of their own, before the first one is stored.
    for (std::size_t k = 0; k < values.size(); ++k)
        check_input_value(s, unit, rct1_items::OUTER_TOL, static_cast<double>(values[k]),
                          "OUTER ITERATION CONCENTRATION TOLERANCE OF COMPONENT " + std::to_string(k + 1));
    for (std::size_t k = 0; k < values.size(); ++k) tol(k + 1) = values[k];
    list(s, "(10X,A,A)", std::string("OUTER ITERATION CONCENTRATION TOLERANCE FOR"), std::string(" REACTIVE COMPONENTS:"));
    list(s, "(10G12.5)", std::span<const float>(values));
}

void read_immobile_concentrations(SharedData& s, int unit, ReactionDomainSet& d) {
    const std::size_t cells = static_cast<std::size_t>(d.cell_count);
    // The buffer covers the whole grid and is used again for each species. Its size and cell_count
    // come from different counters, so the copy below stops at the shorter of the two.
    std::vector<float> buff(static_cast<std::size_t>(s.NCOL) * static_cast<std::size_t>(s.NROW) *
                            static_cast<std::size_t>(s.NLAY));
    const DoubleView now = d.RCT1_IMMOBILE_CONC(s), start = d.RCT1_IMMOBILE_CONC_START(s);
    for (int j = 1; j <= d.NIMSPCS; ++j) {
        UTIL_READ_REAL_ARRAY_3D(s, buff, "   IMMOBILE INITIAL CONC", s.NROW, s.NCOL, s.NLAY, unit, s.LIST_UNIT);
        const std::size_t at = static_cast<std::size_t>(j - 1) * cells;
        for (std::size_t c = 1; c <= std::min(cells, buff.size()); ++c) {
            // Both arrays get the same values, so the current and the start-of-step concentrations
            // agree before the first step.
            now(at + c) = static_cast<double>(buff[c - 1]);
            start(at + c) = static_cast<double>(buff[c - 1]);
        }
    }
}

// A negative count becomes length 0 instead of a huge unsigned number.
std::size_t sz(long long n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

void zero(const DoubleView& v) {
    for (std::size_t i = 1; i <= v.size(); ++i) v(i) = 0.0;
}

}  // namespace rct1_input_detail

using namespace rct1_input_detail;

// For modules 8 and 9 the result has a meaning only from nspeci = 7 up: at 5, module 8 would give
// 13 - 61 = -48. check_options() calls this before NSPECI is tested, but uses the result for
// modules 1 to 7 only.
int rct1_module_parameter_count(int kinetics, int nspeci) {
    switch (kinetics) {
        case 1: return 1;
        case 2: return 7;
        case 3: return 63;
        case 4: return 21;
        case 5: return 19;
        case 6: return 48;
        case 7: return 20;
        case 8: return 13 + 61 * (nspeci - 6);
        case 9: return 13 + 65 * (nspeci - 6);
        default: return 0;
    }
}

// Takes the records in file order: the domain index, then the options of the mobile and of the
// immobile set, each only when that domain reacts. Parameter and species counts are checked before
// the first reservation, because the sizes in X are computed from them.
void RCT1_DEFINE(SharedData& s, ReactionPackage& r, TransportPackage& t) {
    r = ReactionPackage{};
    r.unit = s.iunit(slots::RCT);
    banner(s, r.unit);
    if (!fio::is_connected(r.unit))
        UTIL_OPEN_FILE(s, "INPUT FILE FOR REACTION (RCT) PACKAGE        ", "RCT", 1, 1, r.unit);
    std::int32_t idomn = 0;
    fio::check_read(fio::read(r.unit, "*", idomn));
    // Kept at once, as the index is judged only further down, after the echo and the single-domain
    // override.
    const std::string domain_record = input_place(r.unit);
    list(s, "(5X,A,I10)", std::string("INDEX FOR DOMAIN OF REACTIONS.............(IDOMN) = "), idomn);
    list(s, "(5X,A)", std::string("  = 0 FOR ACTIVE DOMAIN ONLY"));
    list(s, "(5X,A)", std::string("  = 1 FOR INACTIVE DOMAIN ONLY"));
    list(s, "(5X,A)", std::string("  = 2 FOR BOTH DOMAINS"));
    // A run without a second domain takes 0 whatever was given, so even an index of 7 passes
    // there. The range test below can refuse only in dual-domain runs.
    if (s.IDUAL == 0 && idomn != 0) {
        list(s, "(1X,A)", std::string("*** IDOMN SET TO ZERO FOR IDUAL = 0 CASE ***"));
        idomn = 0;
    }
    if (idomn < 0 || idomn > 2)
        refuse(s, domain_record,
               "RCT1: INDEX FOR DOMAIN OF REACTIONS (IDOMN) = " + std::to_string(idomn) + " IS OUTSIDE 0 TO 2");
    r.IDOMN = idomn;
    s.IDOMN = idomn;
    const bool mobile = idomn == 0 || idomn == 2, immobile = idomn == 1 || idomn == 2;
    if (mobile) {
        read_options(s, r.unit, r.mobile, MOBILE_LABELS);
        const std::string record = input_place(r.unit);
        check_options(s, r.mobile, MOBILE_LABELS, true, record);
        // Module 8 passes through both checks: this one has its own refusal text and does not look
        // at the immobile species count, which check_donor_layout() adds.
        if (r.mobile.KINETICS == 8) check_module8(s, r.mobile, record);
        if (r.mobile.KINETICS >= 8) check_donor_layout(s, r.mobile, MOBILE_LABELS, record);
    }
    if (immobile) {
        list(s, "(/5X,A)", std::string("*** SETTINGS FOR IMMOBILE DOMAIN ***"));
        read_options(s, r.unit, r.immobile, IMMOBILE_LABELS);
        const std::string record = input_place(r.unit);
        check_options(s, r.immobile, IMMOBILE_LABELS, false, record);
        if (r.immobile.KINETICS >= 8) check_donor_layout(s, r.immobile, IMMOBILE_LABELS, record);
    }
    const int first = s.ws.X_NEXT_FREE;
    for (int domain = 0; domain <= 1; ++domain) {
        if (!(domain == 0 ? mobile : immobile)) continue;
        ReactionDomainSet& d = r.set(domain);
        merge_counts(d, t);
        // reserve_set() computes its array sizes from this number and the component count, so both
        // must be set before the call.
        d.cell_count = s.SUBSURFACE_NODE_COUNT;
        d.RCT1_COMPONENT_COUNT = s.NSPECI + d.NIMSPCS;
        reserve_set(s, d, t.MXOUTIT, domain == 0);
    }
    r.elements_reserved = s.ws.X_NEXT_FREE - first;
    list(s, "(1X,I8,A)", r.elements_reserved, std::string(" ELEMENTS OF THE  X ARRAY USED BY THE RCT PACKAGE"));
    list(s, "(A)", std::string());
}

void RCT1_READ_STATIC(SharedData& s, ReactionPackage& r, const TransportPackage& t, int domain) {
    ReactionDomainSet& d = r.set(domain);
    banner(s, r.unit);
    // These calls follow the order of the records in the file. RCT1_DEFINE must have run before,
    // since the values go straight into the arrays it reserved.
    read_parameters(s, r.unit, d);
    // Modules 1 and 2 are solved in closed form and have no tolerance records; their tolerance
    // arrays are reserved but not filled here.
    if (d.KINETICS > 2) read_tolerances(s, r.unit, d);
    if (t.MXOUTIT > 2) read_outer_tolerances(s, r.unit, d);
    if (d.NIMSPCS > 0) read_immobile_concentrations(s, r.unit, d);
    // The budget terms accumulate, so they have to start from 0.
    zero(d.RCT1_PRODUCTION(s));
    zero(d.RCT1_DECAY(s));
    zero(d.RCT1_IMMOBILE_STORAGE_LOSS(s));
    zero(d.RCT1_IMMOBILE_STORAGE_GAIN(s));
}

// -------------------------------------------------------------- views
View<float> ReactionDomainSet::RCT1_UNIFORM_PARAMS(SharedData& s) const {
    return s.ws.x_real(UNIFORM_PARAMS_AT, sz(std::max(1, NRXNC)));
}
View<float> ReactionDomainSet::RCT1_VARYING_PARAMS(SharedData& s) const {
    // The product is formed in 64 bits, as in reserve_set(). A set without columns shows its one
    // placeholder element.
    return s.ws.x_real(VARYING_PARAMS_AT, varying_columns > 0 ? sz(static_cast<long long>(varying_columns) * cell_count) : 1);
}
View<std::int32_t> ReactionDomainSet::RCT1_PARAM_FLAGS(SharedData& s) const {
    return s.ws.x_int(PARAM_FLAGS_AT, sz(flag_slots));
}
View<float> ReactionDomainSet::RCT1_ATOL(SharedData& s) const { return s.ws.x_real(ATOL_AT, sz(RCT1_COMPONENT_COUNT)); }
View<float> ReactionDomainSet::RCT1_RTOL(SharedData& s) const { return s.ws.x_real(RTOL_AT, sz(RCT1_COMPONENT_COUNT)); }
View<float> ReactionDomainSet::RCT1_OUTER_TOL(SharedData& s) const { return s.ws.x_real(OUTER_TOL_AT, sz(outer_components)); }
DoubleView ReactionDomainSet::RCT1_REACTION_CHANGE(SharedData& s) const {
    return s.ws.x_double(REACTION_CHANGE_AT, sz(static_cast<long long>(cell_count) * RCT1_COMPONENT_COUNT));
}
DoubleView ReactionDomainSet::RCT1_IMMOBILE_CONC(SharedData& s) const {
    // Cell c of immobile species j is element (j - 1) * cell_count + c. Without immobile species
    // the view is empty, although one element is reserved.
    return s.ws.x_double(IMMOBILE_CONC_AT, sz(static_cast<long long>(cell_count) * NIMSPCS));
}
DoubleView ReactionDomainSet::RCT1_IMMOBILE_CONC_START(SharedData& s) const {
    return s.ws.x_double(IMMOBILE_CONC_START_AT, sz(static_cast<long long>(cell_count) * NIMSPCS));
}
View<float> ReactionDomainSet::RCT1_OUTER_HISTORY(SharedData& s) const {
    // Empty when history_iterations is 0, so it must not be indexed in a set reserved with fewer
    // than three outer iterations.
    return s.ws.x_real(OUTER_HISTORY_AT, sz(static_cast<long long>(RCT1_COMPONENT_COUNT) * history_iterations));
}
View<std::int32_t> ReactionDomainSet::RCT1_OUTER_HISTORY3(SharedData& s) const {
    return s.ws.x_int(OUTER_HISTORY3_AT, sz(3LL * RCT1_COMPONENT_COUNT * history_iterations));
}
DoubleView ReactionDomainSet::RCT1_OUTER_PREVIOUS(SharedData& s) const {
    return s.ws.x_double(OUTER_PREVIOUS_AT,
                         history_iterations > 0 ? sz(static_cast<long long>(RCT1_COMPONENT_COUNT) * cell_count) : 1);
}
DoubleView ReactionDomainSet::RCT1_PRODUCTION(SharedData& s) const {
    return s.ws.x_double(PRODUCTION_AT, sz(RCT1_COMPONENT_COUNT));
}
DoubleView ReactionDomainSet::RCT1_DECAY(SharedData& s) const { return s.ws.x_double(DECAY_AT, sz(RCT1_COMPONENT_COUNT)); }
DoubleView ReactionDomainSet::RCT1_IMMOBILE_STORAGE_LOSS(SharedData& s) const {
    // Indexed by immobile species, not by component: entry 1 belongs to component NSPECI + 1.
    return s.ws.x_double(IMMOBILE_STORAGE_LOSS_AT, sz(NIMSPCS));
}
DoubleView ReactionDomainSet::RCT1_IMMOBILE_STORAGE_GAIN(SharedData& s) const {
    return s.ws.x_double(IMMOBILE_STORAGE_GAIN_AT, sz(NIMSPCS));
}

}  // namespace pelorin
