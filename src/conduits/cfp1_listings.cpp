// The three reports of the pipe network after every time step: results of
// the flow calculation, the budget of the pipe system and the water budget
// of every node (see cfp1_budget.hpp).
#include <cmath>
#include <string>

#include "conduits/cfp1_budget.hpp"
#include "conduits/cfp1_hydraulics.hpp"
#include "conduits/cfp1_lines.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin {
namespace cfp1_listings_detail {

using conduit_lines::list_free;
using conduit_lines::list_text;

// One row holds the header wording for one pair of time code and length code. conduit_unit_texts
// looks the row up; CFP1_PRINT_RESULTS then joins the node head text with node_table, and
// tube_first with tube_second, while CFP1_PRINT_NODE_BUDGET prints node_budget alone. The texts
// are only labels: no value is converted when another row is chosen.
struct UnitRow {
    int time, length;
    const char* node_budget;
    const char* node_table;
    const char* tube_first;
    // Spaces put between the two halves of the tube header. Rows in metres have 8 instead of 7,
    // because "[M]" is one character shorter than "[FT]" or "[CM]".
    int blanks;
    const char* tube_second;
};

// The texts of each time and length unit, spelled as the reports have
// always spelled them (irregular spacing and case included).
constexpr UnitRow UNIT_ROWS[] = {
    {1, 1, "FLOW TO THE NODE IN ft^3/s", "  EXCHANGE FLOW [FT^3/SEC] DIRECT RECHARGE", "TUBE  B  E  FLOW          Q [FT^3/SEC]     DIAM.[FT]", 7, "LEN.[FT]       Re         RESIDENCE TIME [S]"},
    {1, 2, "FLOW TO THE NODE IN M^3/S", "  EXCHANGE FLOW [M^3/S]  DIRECT RECHARGE", "TUBE  B  E  FLOW          Q [M^3/SEC]     DIAM.[M]", 8, "LEN.[M]        Re         RESIDENCE TIME [S]"},
    {1, 3, "FLOW TO THE NODE IN cm^3/s", "  EXCHANGE FLOW [CM^3/SEC] DIRECT RECHARGE", "TUBE  B  E  FLOW          Q [CM^3/SEC]     DIAM.[CM]", 7, "LEN.[CM]       Re         RESIDENCE TIME [SEC]"},
    {2, 1, "FLOW TO THE NODE IN ft^3/min", "  EXCHANGE FLOW [FT^3/MIN] DIRECT RECHARGE", "TUBE  B  E  FLOW          Q [FT^3/MIN]     DIAM.[FT]", 7, "LEN.[FT]       Re         RESIDENCE TIME [MIN]"},
    {2, 2, "FLOW TO THE NODE IN M^3/min", "  EXCHANGE FLOW[M^3/MIN] DIRECT RECHARGE", "TUBE  B  E  FLOW          Q [M^3/MIN]     DIAM.[M]", 8, "LEN.[M]        Re         RESIDENCE TIME [MIN]"},
    {2, 3, "FLOW TO THE NODE IN cm^3/min", "  EXCHANGE FLOW [CM^3/MIN] DIRECT RECHARGE", "TUBE  B  E  FLOW          Q [CM^3/MIN]     DIAM.[CM]", 7, "LEN.[CM]       Re         RESIDENCE TIME [MIN]"},
    {3, 1, "FLOW TO THE NODE IN ft^3/hr", "  EXCHANGE FLOW [FT^3/HR] DIRECT RECHARGE", "TUBE  B  E  FLOW          Q [FT^3/HR]      DIAM.[FT]", 7, "LEN.[FT]       Re         RESIDENCE TIME [HR]"},
    {3, 2, "FLOW TO THE NODE IN M^3/hr", "  EXCHANGE FLOW[M^3/HR]  DIRECT RECHARGE", "TUBE  B  E  FLOW          Q [M^3/HR]      DIAM.[M]", 8, "LEN.[M]        Re         RESIDENCE TIME [HR]"},
    {3, 3, "FLOW TO THE NODE IN cm^3/hr", "  EXCHANGE FLOW [CM^3/HR] DIRECT RECHARGE", "TUBE  B  E  FLOW          Q [CM^3/HR]      DIAM.[CM]", 7, "LEN.[CM]       Re         RESIDENCE TIME [HR]"},
    {4, 1, "FLOW TO THE NODE IN ft^3/d", "  EXCHANGE FLOW [FT^3/D] DIRECT RECHARGE", "TUBE  B  E  FLOW          Q [FT^3/D]       DIAM.[FT]", 7, "LEN.[FT]       Re         RESIDENCE TIME [D]"},
    {4, 2, "FLOW TO THE NODE IN M^3/d", "  EXCHANGE FLOW [M^3/D]  DIRECT RECHARGE", "TUBE  B  E  FLOW          Q [M^3/D]       DIAM.[M]", 8, "LEN.[M]        Re         RESIDENCE TIME [D]"},
    {4, 3, "FLOW TO THE NODE IN cm^3/d", "  EXCHANGE FLOW [CM^3/D] DIRECT RECHARGE", "TUBE  B  E  FLOW          Q [CM^3/D]       DIAM.[CM]", 7, "LEN.[CM]       Re         RESIDENCE TIME [D]"},
    {5, 1, "FLOW TO THE NODE IN ft^3/yr", "  EXCHANGE FLOW [FT^3/YR] DIRECT RECHARGE", "TUBE  B  E  FLOW          Q [FT^3/YR]      DIAM.[FT]", 7, "LEN.[FT]       Re         RESIDENCE TIME [YR]"},
    {5, 2, "FLOW TO THE NODE IN M^3/yr", "  EXCHANGE FLOW [M^3/YR] DIRECT RECHARGE", "TUBE  B  E  FLOW          Q [M^3/YR]      DIAM.[M]", 8, "LEN.[M]        Re         RESIDENCE TIME [YR]"},
    {5, 3, "FLOW TO THE NODE IN cm^3/yr", "  EXCHANGE FLOW [CM^3/YR] DIRECT RECHARGE", "TUBE  B  E  FLOW          Q [CM^3/YR]      DIAM.[CM]", 7, "LEN.[CM]       Re         RESIDENCE TIME [YR]"},
};

// Indexed by the length code minus 1, so the order must stay feet, metres, centimetres, as in
// UNIT_ROWS.
constexpr const char* NODE_HEAD_TEXTS[] = {
    "NODE #    NODE HEAD[FT]      POROUS MEDIA HEAD [FT]",
    "NODE #    NODE HEAD[M]      POROUS MEDIA HEAD [M]",
    "NODE #    NODE HEAD[CM]      POROUS MEDIA HEAD [CM]",
};

void empty_line(const SharedData& s) { list_text(s, ""); }

// Writes one record, or several where the format holds slashes, to the listing unit. The items
// must match the edit descriptors of the format in number, order and type.
template <class... A>
void layout(const SharedData& s, std::string_view format, const A&... items) {
    fio::check_write(fio::write(s.LIST_UNIT, format, items...));
}

}  // namespace cfp1_listings_detail

// Searches the table for the row that matches both codes. For example, ITMUNI 4 with LENUNIT 2
// gives the cubic metres per day texts and the second node head text, in metres.
ConduitUnitTexts conduit_unit_texts(int ITMUNI, int LENUNIT) {
    for (const auto& row : cfp1_listings_detail::UNIT_ROWS) {
        // A match also proves that LENUNIT lies in 1 to 3, which keeps the index LENUNIT - 1 below
        // within NODE_HEAD_TEXTS.
        if (row.time == ITMUNI && row.length == LENUNIT) {
            return {row.node_budget, row.node_table, row.tube_first, row.blanks, row.tube_second,
                    cfp1_listings_detail::NODE_HEAD_TEXTS[LENUNIT - 1]};
        }
    }
    // A pair without a row gives empty texts. The reports test for that and leave out the header
    // line concerned, but still print their tables.
    return {};
}

// Prints the solver summary, then one line per node and one per tube. It is not a pure report: the
// node loop also sets NODE_BOT, so leaving out the call or moving it changes when that field is
// updated.
void CFP1_PRINT_RESULTS(SharedData& s, ConduitData& c, int LENUNIT) {
    using namespace cfp1_listings_detail;
    const ConduitUnitTexts units = conduit_unit_texts(s.ITMUNI, LENUNIT);
    empty_line(s);
    empty_line(s);
    layout(s, "(' CFPM1 CRITERION OF CONVERGENCE:',E18.7)", c.CFP_NR_CRITERION);
    layout(s, "(' CFPM1 MAXIMUM NUMBER OF ITERATIONS:',I6)", c.CFP_NR_MAX_ITER);
    empty_line(s);
    empty_line(s);
    list_text(s, "CFPM1 RESULTS +++++++++++++++++++++++++++++++++++++++++++++++++++++++");
    empty_line(s);
    list_free(s, "STRESS PERIOD/TIME STEP", s.KPER, s.KSTP);
    empty_line(s);
    layout(s, "('NUMBER OF NEWTON RHAPSON ITERATIONS:',I6)", c.CFP_NR_ITERATIONS);
    // Failing to converge only adds this line; the values of the last iteration are still printed
    // below.
    if (c.CFP_NR_CONVERGED == 0) list_text(s, " !! NO CONVERGENCE !");
    empty_line(s);
    list_text(s, "------- RESULTS OF FLOW CALCULATION -------");
    empty_line(s);
    if (!units.node_first.empty()) list_text(s, std::string(units.node_first) + std::string(units.node_table));

    DoubleView hnew = s.HNEW();
    for (int n = 1; n <= c.MXNODE; ++n) {
        for (int k = 0; k < TUBE_SLOTS; ++k) {
            // A slot holding 0 has no tube. Otherwise the node bottom is its height less half the
            // tube diameter: height 10 and diameter 2 give 9. With several tubes the last filled
            // slot decides, and a node without tubes keeps its former NODE_BOT.
            const int t = c.NBR(n, NBR_TUBE + k);
            if (t != 0) c.NODE_BOT(n) = c.GEOHIGHT(n) - 0.5 * c.TUBE_DATA(t, 2);
        }
        // Column or row 0 means the node has no aquifer cell, and its head is shown as 0.
        // Otherwise the 1-based cell number counts columns first, then rows, then layers: with 10
        // columns and 5 rows, layer 2, row 3, column 4 is cell (5 + 2) * 10 + 4 = 74.
        const int col = c.NBR(n, NBR_CELL), row = c.NBR(n, NBR_CELL + 1), lay = c.NBR(n, NBR_CELL + 2);
        // The aquifer head in the datum of the input, as the node head.
        const double cell_head =
            col == 0 || row == 0 ? 0.0
                                 : hnew.get(static_cast<std::size_t>(((lay - 1) * s.NROW + row - 1) * s.NCOL + col)) +
                                       static_cast<double>(s.DATUM_ADJUSTMENT);
        const std::int32_t number = n;
        if (is_fixed_head_node(c, n)) {
            // The text "(fixed) " is 8 characters wide, the same as the 8X of the other branch, so
            // the columns line up. A change to one format needs the same change in the other.
            layout(s, "(I6,G18.7,'(fixed) ',G16.7,5X,G16.5,3X,G16.7)", number, shown_head(s, c, n), cell_head,
                   c.NODE_EXCH_Q(n), c.QDIR(n));
        } else {
            layout(s, "(I6,G18.7,8X,G16.7,5X,G16.7,3X,G16.7)", number, shown_head(s, c, n), cell_head, c.NODE_EXCH_Q(n),
                   c.QDIR(n));
        }
    }

    empty_line(s);
    if (!units.tube_first.empty()) {
        list_text(s, std::string(units.tube_first) + std::string(static_cast<std::size_t>(units.tube_blanks), ' ') +
                         std::string(units.tube_second));
    }
    for (int t = 1; t <= c.MXTUBE; ++t) {
        const double q = c.TUBE_FLOW(t, 1);
        const std::int32_t b = c.TUBE_NODES(t, 2), e = c.TUBE_NODES(t, 3), number = t;
        double residence = 0.0;
        // Without flow the velocity would be 0 and the division below would fail, so the residence
        // time stays 0.
        if (q != 0.0) {
            // The length is the straight distance between the two end nodes; the tortuosity
            // stretches it to the flow path further down.
            const double dx = c.NODE_XYZ(b, 2) - c.NODE_XYZ(e, 2);
            const double dy = c.NODE_XYZ(b, 3) - c.NODE_XYZ(e, 3);
            const double dz = c.NODE_XYZ(b, 4) - c.NODE_XYZ(e, 4);
            const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
            const double r = 0.5 * c.TUBE_DATA(t, 2);
            // Mean velocity over the full circular section. With diameter 2 and q = 3.14159, r is
            // 1 and v about 1, so a path of 100 takes about 100 time units. The absolute value
            // below drops the sign of q, which can be negative.
            const double v = q / (r * r * conduit_constants::PI);
            residence = std::fabs(length * c.TORTUOSITY(t) / v);
        }
        // The comparison needs no tolerance, since the residence time is exactly 0 when the flow
        // is. The tube's own line still follows the warning.
        if (residence == 0.0) layout(s, "(4X,'WARNING! TUBE',I5,' ACTIVE BUT NO FLOW')", number);
        layout(s, c.TUBE_REGIME(t) != 0 ? "(I3,I4,I4,'   turb. ',5F15.5)" : "(I3,I4,I4,'   lami. ',5F15.5)", number, b,
               e, q, c.TUBE_DATA(t, 2), c.TUBE_DATA(t, 3), c.TUBE_RE(t), residence);
    }
}

namespace {

// A column with nothing in and nothing out (a sum of 0) is divided by 1,
// as the volumetric budget does, and so has the error 0 rather than 0/0;
// any flow at all keeps its own sum as the divisor.
double pipe_budget_divisor(double sum) { return sum == 0.0 ? 1.0 : sum; }
double pipe_budget_error_fraction(double in_minus_out, double sum) {
    return in_minus_out / pipe_budget_divisor(sum);
}

}  // namespace

// Uses the same fraction as the printed budget, so the returned percentage agrees with the rate
// column of the report.
double CFP1_RATE_PERCENT_ERROR(const ConduitData& c) {
    return 100.0 * pipe_budget_error_fraction(c.PB_IN_MINUS_OUT_RATE, c.PB_SUM_RATE);
}

// Only prints: the PB_ totals must already be formed for this step. Each line pairs the cumulative
// value on the left with the rate of the step on the right.
void CFP1_PRINT_PIPE_BUDGET(const SharedData& s, const ConduitData& c) {
    using namespace cfp1_listings_detail;
    empty_line(s);
    layout(s, "(/,4X,'BUDGET OF THE PIPE SYSTEM OF TIMESTEP',I5,' IN STRESS PERIOD',I5,/,72('-'),/)", s.KSTP, s.KPER);
    list_free(s, " TOTAL SIMULATION TIME", s.TOTIM, "s");
    empty_line(s);
    list_text(s, "      CUMULATIVE VALUES (L**3)           RATES THIS TIME STEP (L**3/T)");
    layout(s, "(/,11X,' IN:',31X,'IN:')");
    // These three layouts serve both the IN and the OUT block, which keeps the two blocks aligned.
    constexpr const char* CH = "(5X,'CONSTANT HEAD =',G16.8,6X,'CONSTANT HEAD =',G16.8)";
    constexpr const char* EXCH = "(3X,'MATRIX EXCHANGE =',G16.8,4X,'MATRIX EXCHANGE =',G16.8)";
    constexpr const char* STOR = "(11X,'STORAGE =',G16.8,12X,'STORAGE =',G16.8)";
    layout(s, CH, c.PB_CH_IN_CUM, c.PB_CH_IN_RATE);
    layout(s, "(5X,'PIPE RECHARGE =',G16.8,6X,'PIPE RECHARGE =',G16.8)", c.PB_RCH_CUM, c.PB_RCH_RATE);
    // Exchange and storage, and the outflows further down, are shown as magnitudes because the
    // block heading already tells the direction. Constant head inflow and pipe recharge keep their
    // sign.
    layout(s, EXCH, std::fabs(c.PB_EXCH_IN_CUM), std::fabs(c.PB_EXCH_IN_RATE));
    layout(s, STOR, std::fabs(c.PB_STOR_IN_CUM), std::fabs(c.PB_STOR_IN_RATE));
    layout(s, "(47X,'TOTAL IN =',G16.8)", c.PB_TOTAL_IN_RATE);
    layout(s, "(/,11X,'OUT:',31X,'OUT:')");
    layout(s, CH, std::fabs(c.PB_CH_OUT_CUM), std::fabs(c.PB_CH_OUT_RATE));
    layout(s, EXCH, std::fabs(c.PB_EXCH_OUT_CUM), std::fabs(c.PB_EXCH_OUT_RATE));
    layout(s, STOR, std::fabs(c.PB_STOR_OUT_CUM), std::fabs(c.PB_STOR_OUT_RATE));
    layout(s, "(46X,'TOTAL OUT =',G16.8)", c.PB_TOTAL_OUT_RATE);
    layout(s, "(/,10X,'IN - OUT =',G16.8,11X,'IN - OUT =',G16.8)", c.PB_IN_MINUS_OUT_CUM, c.PB_IN_MINUS_OUT_RATE);
    // The fraction of the rates is kept because it serves twice: times 100 as the printed
    // percentage, and unscaled for the warning below. The cumulative error has its own divisor and
    // never triggers the warning.
    const double fraction = pipe_budget_error_fraction(c.PB_IN_MINUS_OUT_RATE, c.PB_SUM_RATE);
    layout(s, "(5X,'PERCENT ERROR =',G16.8,6X,'PERCENT ERROR =',G16.8,/,/)",
           100.0 * c.PB_IN_MINUS_OUT_CUM / pipe_budget_divisor(c.PB_SUM_CUM), 100.0 * fraction);
    // A loss warns as a gain does; a fraction that is not a number does not.
    if (std::fabs(fraction) >= static_cast<double>(0.0001f)) {
        // The limit is a fraction, not a percentage: 0.0002 prints as 0.02 percent and warns.
        list_text(s, " WARNING! PIPE  BUDGET WRONG BY MORE THAN 0.0001 !");
    }
}

void CFP1_PRINT_NODE_BUDGET(const SharedData& s, const ConduitData& c, int LENUNIT) {
    using namespace cfp1_listings_detail;
    empty_line(s);
    list_text(s, "------------------------NODE WATER BUDGET-----------------------");
    list_free(s, " STRESS PERIOD", s.KPER, " TIME STEP", s.KSTP);
    list_free(s, "TOTAL SIMULATION TIME", s.TOTIM);
    empty_line(s);
    const ConduitUnitTexts units = conduit_unit_texts(s.ITMUNI, LENUNIT);
    if (!units.node_budget.empty()) list_text(s, units.node_budget);
    empty_line(s);
    layout(s,
           "(' NODE  FIXED H.         RECHARGE        MATRIX',9X,'STORAGE        TUBE_IN         TUBE_OUT        IN - "
           "OUT')");
    // One line per node, with seven values in the order of the header above.
    for (int n = 1; n <= c.MXNODE; ++n) {
        const std::int32_t number = n;
        // Subtracting from 0.0 turns the sign of the matrix flow, and gives a plain 0 where a
        // unary minus would give negative zero. The last column comes from NODE_IN and NODE_OUT,
        // not from the columns printed before it.
        layout(s, "(I3,2X,7G16.8)", number, c.QFIX(n), c.QDIR(n), 0.0 - c.QMAT(n), c.NSTOR(n), c.NODE_TUBE_IN(n),
               c.NODE_TUBE_OUT(n), c.NODE_IN(n) - c.NODE_OUT(n));
    }
}

}  // namespace pelorin
