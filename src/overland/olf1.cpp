// The overland package's define, static and period input (see olf1.hpp).
#include "overland/olf1.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>

#include "basic/bas5_io.hpp"
#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "overland/decoupled_controls.hpp"
#include "overland/olf1_depth_functions.hpp"
#include "utilities/array_readers.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"
#include "utilities/word_parser.hpp"

namespace pelorin {

// The static planes share one block in X, so these accessors return views onto it and writing
// through a view changes the package's data. The bed plane holds elevations as read only until
// OLF1_READ_STATIC lowers them by DATUM_ADJUSTMENT.
DoubleView OverlandPackage::OLF_BED_ELEVATION(SharedData& s) const { return s.OLF_STATIC_PLANE(OLF_PLANE_BED); }
DoubleView OverlandPackage::OLF_ROUGHNESS_X(SharedData& s) const { return s.OLF_STATIC_PLANE(OLF_PLANE_ROUGHNESS_X); }
DoubleView OverlandPackage::OLF_ROUGHNESS_Y(SharedData& s) const { return s.OLF_STATIC_PLANE(OLF_PLANE_ROUGHNESS_Y); }
// From the end of OLF1_READ_STATIC on, this plane holds the leakance times DELR DELC, a
// conductance, although the accessor keeps the name of the input item. Multiplying by the area
// again would count it twice.
DoubleView OverlandPackage::OLF_BED_LEAKANCE(SharedData& s) const {
    return s.OLF_STATIC_PLANE(OLF_PLANE_BED_CONDUCTANCE);
}
DoubleView OverlandPackage::OLF_RILL_HEIGHT(SharedData& s) const { return s.OLF_STATIC_PLANE(OLF_PLANE_RILL); }
DoubleView OverlandPackage::OLF_OBSTRUCTION_HEIGHT(SharedData& s) const {
    return s.OLF_STATIC_PLANE(OLF_PLANE_OBSTRUCTION);
}

namespace {

constexpr const char* ID = "OLF1";
// Width passed on for the package's text records. The fixed-column option record is longer and
// goes through fio::read_line instead.
constexpr int RECORD_LENGTH = 132;

// 4-byte constants of the input, widened where the arithmetic is 8-byte.
constexpr double HEIGHT_THRESHOLD = static_cast<double>(1.0e-15f);   // below it a height takes its floor
// A rill height is later a depth band in the storage computation, so a height that is practically
// 0 is lifted to a small positive one.
constexpr double RILL_FLOOR = static_cast<double>(1.0e-6f);
constexpr double OBSTRUCTION_FLOOR = static_cast<double>(1.0e-9f);
// Slightly more than RILL_FLOOR, so a node whose rill height sits on its floor starts with its
// head just above the top of the rills: 1.001e-6 against 1.0e-6.
constexpr double WET_START = static_cast<double>(1.001e-6f);        // a coupled node's head above its bed
// Inactive nodes have a coefficient of exactly 0. Testing against this bound keeps them out of
// face_mean, which would divide 0 by 0 when both sides have none.
constexpr double NO_COEFFICIENT = 1.0e-20;                           // a friction coefficient below it is none
constexpr float MIN_DISCHARGE = 1.0e-10f;

// Indexed with plane - 1, so the order must follow the OLF_PLANE_ numbers. Each label is 24
// characters long, and check_roughness cuts its item name out of fixed positions.
const char* const STATIC_LABELS[OLF_STATIC_PLANES] = {"       OLF BED ELEVATION", "  ROUGHNESS X-DIRECTION.",
                                                      "  ROUGHNESS Y-DIRECTION.", "   OLF BED LEAKANCE K/m ",
                                                      " OLF RILL STORAGE HEIGHT", "  OLF OBSTRUCTION HEIGHT"};

template <class... A>
void console(const A&... items) {
    fio::check_write(fio::write_list(0, items...));
}

template <class... A>
void listed(const SharedData& s, const A&... items) {
    fio::check_write(fio::write_list(s.LIST_UNIT, items...));
}

// A failed read of one of the package's own records: the console messages
// and the stop.
void check_input(fio::Io result) {
    // Anything other than Ok and End is reported as a reading error. Callers rely on getting
    // control back only after a good read, and use the values at once without testing again.
    if (result == fio::Io::Ok) return;
    if (result == fio::Io::End) {
        console(std::string("Error: End of the file"));
        console(std::string("input file end reached"));
    } else {
        console(std::string("Error: In reading the input file"));
        console(std::string("input file reading error"));
    }
    fio::report_read_failure(result);
    stop_run(EXIT_INPUT_ERROR, "overland input read failed");
}

// A failed read ends in check_input, so the returned line is always one that was really read.
std::string read_record(int unit) {
    std::string line;
    check_input(bas5_io::read_record_text(unit, line, RECORD_LENGTH));
    return line;
}

// A period count above the room reserved for it, refused at the record of
// the count.
void check_count(const SharedData& s, std::string_view place, const char* count_name, int count,
                 const char* maximum_name, int maximum) {
    // Tests the upper bound only: with a maximum of 5, a count of 5 passes and 6 is refused.
    // Negative and zero counts mean reuse and none, and the callers deal with them before coming
    // here.
    if (count <= maximum) return;
    refuse_layout(s, place, "(1X,/1X,A,1X,A,'(',I8,') IS GREATER THAN ',A,'(',I8,')')", std::string(ID),
                  std::string(count_name), count, std::string(maximum_name), maximum);
}

void print_banner(const SharedData& s, int unit) {
    write_listing(s, "('0','OLF1 -- OVERLAND FLOW PACKAGE, VERSION 2.2, 5/05/03 ','INPUT READ FROM UNIT',I3/)", unit);
}

// Ten blanks, then `runs` rules of ten dashes each followed by two blanks.
std::string dash_rule(int runs) {
    // Each run adds 12 characters, so dash_rule(4) is 10 + 4 * 12 = 58 characters long, the last
    // two of them blank.
    std::string rule(10, ' ');
    for (int i = 0; i < runs; ++i) rule += std::string(10, '-') + "  ";
    return rule;
}

// ---------------------------------------------------------------- define

void read_fixed_options(int unit, OverlandPackage& p, int& ischeme, int& ivparol, int& krsilol) {
    // The fixed-column record is 140 columns wide: read it whole.
    std::string record;
    // The record is kept as text so that a failed conversion can show the offending line on the
    // console.
    check_input(fio::read_line(unit, record));
    // Fourteen fields of ten columns. The last one, IOLWADI in columns 131 to 140, lies beyond
    // RECORD_LENGTH, which is why read_record is not used here. The field order must stay the same
    // as in read_free_options.
    const fio::Io r = fio::read_from(record, "(6I10,2E10.4,6I10)", p.OLF_MAX_SOURCES, p.OLF_MAX_SPECIAL_BOUNDARIES,
                                     p.ICHCOL, p.OLF_SOLUTE_CBC_UNIT, p.IOLEVP, p.ITYPEo, p.OLF_GRAVITY,
                                     p.OLF_VISCOSITY, ischeme, ivparol, p.IMPGOL, p.IOBKROL, krsilol, p.IOLWADI);
    if (r == fio::Io::Ok) return;
    console(std::string("Error: in reading the data from the following line"));
    console(without_trailing_blanks(record));
    console(std::string("input file reading error"));
    fio::report_read_failure(fio::Io::Error);
    stop_run(EXIT_INPUT_ERROR, "overland option record");
}

// The scheme, the material index and the Kr option belong to the shared data, not to the package,
// so they leave through references and OLF1_ALLOCATE stores them.
void read_free_options(const SharedData& s, int unit, OverlandPackage& p, int& ischeme, int& ivparol,
                       int& krsilol) {
    std::string record = read_record(unit);
    LineWords w(record, unit, s.LIST_UNIT);
    // Each call takes the next word of the record, so the order of these statements is the input
    // format. Moving one shifts the meaning of the words after it.
    p.OLF_MAX_SOURCES = w.integer();
    p.OLF_MAX_SPECIAL_BOUNDARIES = w.integer();
    p.ICHCOL = w.integer();
    p.OLF_SOLUTE_CBC_UNIT = w.integer();
    p.IOLEVP = w.integer();
    p.ITYPEo = w.integer();
    p.OLF_GRAVITY = w.real();
    p.OLF_VISCOSITY = w.real();
    ischeme = w.integer();
    ivparol = w.integer();
    p.IMPGOL = w.integer();
    p.IOBKROL = w.integer();
    krsilol = w.integer();
    p.IOLWADI = w.integer();
}

// Takes ISCHEME, IVPAROL and KRSILOL from the shared data, so it must run after OLF1_ALLOCATE has
// copied them there. It runs before the domain checks, so a refused value can be seen in the
// listing.
void echo_options(const SharedData& s, const OverlandPackage& p) {
    write_listing(s,
                  "(' GRAVITATIONAL ACCELERATION USED FOR OLF ...........  =  ',E13.7"
                  "/' KINEMATIC VISCOSITY USED FOR OLF ..................  =  ',E13.7"
                  "/' GROUNDWATER INTERACTION SCHEME (ISCHEME) ..........  =  ',I13"
                  "/' MATERIAL PARAMETER VARYING INDEX (IVPAROL) ........  =  ',I13"
                  "/' IMPLICIT TREATMENT OF GRADIENT TERM (IMPGOL)  .......=  ',I13"
                  "/' TREATMENT OF OBSTRH IN Kr TERM (IOBKROL)  ...........=  ',I13"
                  "/' TREATMENT OF DEPTH FOR Kr TERM (KRSILOL)  ...........=  ',I13"
                  "/' TREATMENT OF OLF - GW LEAKANCE (IOLWADI)  ...........=  ',I13)",
                  p.OLF_GRAVITY, p.OLF_VISCOSITY, s.IOLFCPL, s.IVPAROL, p.IMPGOL, p.IOBKROL, s.KRSILOL, p.IOLWADI);
}

// The size of ICHCOL is the unit and its sign chooses printing: -53 opens unit 53 and also
// announces printed discharges, 53 opens the unit alone, and 0 opens nothing.
void define_units(SharedData& s, OverlandPackage& p) {
    if (p.ICHCOL != 0) {
        const int u = std::abs(p.ICHCOL);
        if (s.RUN_MODE == 2)
            write_listing(s, "(' CELL BUDGETS WILL BE READ FROM UNIT',I3//)", u);
        else
            write_listing(s, "(' OVERLAND FLOW DISCHARGE WILL BE SAVED ON UNIT',I3)", u);
        // A transport-only run reads the flows of an earlier run: that file must exist.
        open_package_unit(s, u, "BINARY  FILE TO SAVE OVERLND C-B-C FLUX ?", 47, "OL1", s.RUN_MODE == 2 ? 1 : 0,
                          p.ICHCOL > 0 ? 0 : 1);
        if (p.ICHCOL < 0)
            write_listing(s, "(1X,'OVERLND DISCHARGE WILL BE PRINTED TO OUTPUT FILE',1X,'(ICHCOL < 0) ')");
    }
    // Mass-flux units exist in transport runs only.
    if (s.RUN_MODE == 0) p.OLF_SOLUTE_CBC_UNIT = 0;
    // The unit was set to 0 just above for flow-only runs, so a value left in the input of such a
    // run does not open a file.
    if (p.OLF_SOLUTE_CBC_UNIT > 0)
        open_package_unit(s, p.OLF_SOLUTE_CBC_UNIT, "BINARY TO SAVE OVERLND SOLUTE C-B-C FLUX ?", 45, "TOL", 0, 0);
}

// The law's line; a law outside the codes is refused at the option record
// (`place`), in the package's own words.
void print_roughness_law(const SharedData& s, int law, std::string_view place) {
    // The domain test stands before the switch because the switch has no default: a code outside
    // the four laws would otherwise pass without a line in the listing.
    listed(s, std::string("     FOR OVERLAND FLOW:"));
    if (!in_domain(olf1_items::ITYPEO.accepts, law))
        refuse_input(s, place, "Roughness type is undefined ITYPEo should be 0, 1, 2, or 3   ");
    switch (law) {
        case OLF_LAW_MANNING: listed(s, std::string("Manning's equation will be used")); break;
        case OLF_LAW_CHEZY: listed(s, std::string("Chezy's equation will be used")); break;
        case OLF_LAW_DARCY_WEISBACH: listed(s, std::string("Darcy-Weisbach's equation will be used")); break;
        case OLF_LAW_DARCY_WEISBACH_COMPUTED: listed(s, std::string("Darcy-Weisbach's equation - f calculated")); break;
    }
}

// The arrays in X in their order (see OverlandPackage).
void reserve_arrays(SharedData& s, OverlandPackage& p) {
    // Sizes depend on the options, the run mode and the list maxima, so this runs last in
    // OLF1_ALLOCATE. Each call moves X_NEXT_FREE forward, so the order of the calls fixes the
    // layout of X.
    Workspaces& ws = s.ws;
    const int n = s.OLF_NODE_COUNT;
    const int m = p.OLF_MAX_SOURCES;
    const int b = p.OLF_MAX_SPECIAL_BOUNDARIES;
    const bool transport = s.RUN_MODE != 0;
    const int start = ws.X_NEXT_FREE;
    // An array that is switched off gets the next free index but takes no room, so it shares its
    // start with the next array reserved. It must not be written through that index.
    auto reserve_if = [&ws](bool on, int elements) { return on ? ws.reserve_x(elements) : ws.X_NEXT_FREE; };
    // Transport runs keep the flux in column 1 and species c in column c + 2. With two species
    // that makes four columns; read_point_sources leaves column 2 alone.
    p.OLF_SOURCE_COLUMNS = transport ? s.NSPECI + 2 : 1;

    // X is counted in 4-byte elements, so the double reservations take twice their length: the
    // static planes use 2 * OLF_STATIC_PLANES * n elements.
    s.OLF_STATIC_BLOCK_AT = ws.reserve_x_double(OLF_STATIC_PLANES * n);
    p.OLF_SOURCE_ILOC_AT = reserve_list_elements(s, ID, "OLF_MAX_SOURCES", m, 1);
    p.OLF_SOURCE_JLOC_AT = reserve_list_elements(s, ID, "OLF_MAX_SOURCES", m, 1);
    p.OLF_SOURCE_RATES_AT = reserve_list_elements(s, ID, "OLF_MAX_SOURCES", m, p.OLF_SOURCE_COLUMNS);
    // The condition matches the one in read_evaporation, which returns early with IOLEVP below 1.
    // If the two drifted apart, the array would be read into room that was not reserved.
    p.OLF_EVAPORATION_AT = reserve_if(p.IOLEVP > 0, transport ? 2 * n : n);
    p.OLF_DW_FACTOR_AT = reserve_if(p.ITYPEo == OLF_LAW_DARCY_WEISBACH_COMPUTED, 2 * n);
    p.OLF_FRICTION_Y_AT = ws.reserve_x_double(n);
    p.OLF_FRICTION_X_AT = ws.reserve_x_double(n);
    // KRSILOL decides where the relative conductance data live: this array in X for 0, or EKRSIL
    // with four values per node for other values.
    p.OLF_REL_CONDUCTANCE_AT = reserve_if(s.KRSILOL == 0, 2 * n);
    p.OLF_SBC_TYPE_AT = reserve_list_elements(s, ID, "OLF_MAX_SPECIAL_BOUNDARIES", b, 1);
    p.OLF_SBC_SLOPE_AT = reserve_list_elements(s, ID, "OLF_MAX_SPECIAL_BOUNDARIES", b, 2);
    p.OLF_SBC_COL_AT = reserve_list_elements(s, ID, "OLF_MAX_SPECIAL_BOUNDARIES", b, 1);
    p.OLF_SBC_ROW_AT = reserve_list_elements(s, ID, "OLF_MAX_SPECIAL_BOUNDARIES", b, 1);
    p.OLF_SBC_DIRECTION_AT = reserve_list_elements(s, ID, "OLF_MAX_SPECIAL_BOUNDARIES", b, 1);
    p.OLF_SBC_FLOW_AT = transport ? reserve_list_elements(s, ID, "OLF_MAX_SPECIAL_BOUNDARIES", b, 2) : ws.X_NEXT_FREE;
    // Only the decoupled schemes 2 and 3 need these arrays. OLF1_READ_PERIOD reads the decoupled
    // controls under IOLFCPL >= 2, and the check on ISCHEME in OLF1_ALLOCATE keeps the two
    // conditions equal.
    p.OLF_EXCHANGE_ARRAYS_AT = reserve_if(s.IOLFCPL == 2 || s.IOLFCPL == 3, 10 * n);
    // Counted as the distance X_NEXT_FREE has moved, so EKRSIL, which is allocated outside X, is
    // not part of the printed number.
    p.elements_reserved = ws.X_NEXT_FREE - start;

    if (s.KRSILOL != 0)
        allocate_package_array(s, p.EKRSIL, 4 * OverlandPackage::nodes(s), "EKRSIL", p.allocation_fails);
    write_listing(s, "(1X,I10,' ELEMENTS IN X ARRAY ARE USED FOR OVERLAND FLOW')", p.elements_reserved);
}

// ---------------------------------------------------------------- static input

// Friction coefficient of a roughness under the package's law, 0 at an
// inactive node.
double node_coefficient(const OverlandPackage& p, int activity, double roughness) {
    // The law is not evaluated at an inactive node, so a roughness of 0 there does no harm, and
    // check_roughness can leave such nodes out.
    if (activity == 0) return 0.0;
    return OLF1_FRICTION_COEFF(static_cast<float>(roughness), p.OLF_GRAVITY, p.ITYPEo);
}

// Harmonic mean of two coefficients weighted by the plan areas.
double face_mean(double c1, double c2, float a1, float a2) {
    // Equal to (w1 + w2) / (w1 / c1 + w2 / c2), written with a single division. Coefficients 2 and
    // 6 on areas 100 and 300 give 12 * 400 / (2 * 300 + 6 * 100) = 4; on equal areas they give 3.
    // The denominator must not be 0, so a pair without coefficients has to be kept out.
    const double w1 = a1, w2 = a2;
    return c1 * c2 * (w1 + w2) / (c1 * w2 + c2 * w1);
}

// Overland node k is node SUBSURFACE_NODE_COUNT + k of the head arrays. HOLD must already have its
// final starting values, including the wet start of coupled nodes, because HNEW is copied from it
// here.
void set_inactive_heads(SharedData& s, const OverlandPackage& p) {
    const View<std::int32_t> ib = p.IBOUNDOL(s);
    DoubleView hnew = s.HNEW(), hold = s.HOLD();
    const auto first = static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT);
    for (std::size_t k = 1; k <= ib.size(); ++k) {
        if (ib(k) == 0) {
            hnew(first + k) = hold(first + k) = static_cast<double>(s.NO_FLOW_HEAD);
        } else {
            hnew(first + k) = hold.get(first + k);
        }
    }
}

// The overland constant-head count of transport runs (0 in flow-only runs).
int constant_head_nodes(SharedData& s, const OverlandPackage& p) {
    // A constant-head node is marked by a negative IBOUNDOL, so it counts as active wherever the
    // code tests for a value other than 0.
    if (s.RUN_MODE == 0) return 0;
    const View<std::int32_t> ib = p.IBOUNDOL(s);
    return static_cast<int>(std::count_if(ib.begin(), ib.end(), [](std::int32_t v) { return v < 0; }));
}

// Manning and Darcy-Weisbach roughnesses divide: at every node that is not
// inactive each roughness the law reads must be above 0 (the computed
// Darcy-Weisbach factor reads the x roughness alone).
void check_roughness(SharedData& s, const OverlandPackage& p) {
    // OLF1_FRICTION_COEFFS calls this first, so new roughnesses, scaled roughnesses and newly
    // activated nodes are all tested before a coefficient is computed from them. Chezy's law is
    // left out because it does not divide by the roughness.
    const int law = p.ITYPEo;
    if (law != OLF_LAW_MANNING && law != OLF_LAW_DARCY_WEISBACH && law != OLF_LAW_DARCY_WEISBACH_COMPUTED) return;
    const View<std::int32_t> ib = p.IBOUNDOL(s);
    const int planes[2] = {OLF_PLANE_ROUGHNESS_X, OLF_PLANE_ROUGHNESS_Y};
    for (int plane : planes) {
        if (plane == OLF_PLANE_ROUGHNESS_Y && law == OLF_LAW_DARCY_WEISBACH_COMPUTED) continue;
        const DoubleView roughness = s.OLF_STATIC_PLANE(plane);
        for (std::size_t k = 1; k <= ib.size(); ++k) {
            // The test asks for a value above 0 instead of rejecting values at or below 0, so a
            // roughness that is not a number is refused too.
            if (ib(k) == 0 || roughness.get(k) > 0.0) continue;
            // Turns the 1-based node number into row and column. With NCOL 10, node 23 gives row
            // 22 / 10 + 1 = 3 and column 23 - 20 = 3.
            const int row = static_cast<int>((k - 1) / static_cast<std::size_t>(s.NCOL)) + 1;
            const int column = static_cast<int>(k) - (row - 1) * s.NCOL;
            // The place is the one read_plane stored for this plane, so the message points at the
            // array's own input even when the fault appears in a later stress period. The substr
            // drops the label's two leading blanks and its final dot.
            refuse_layout(s, p.plane_place[static_cast<std::size_t>(plane)],
                          "(1X,/1X,A,1X,A,' OF OVERLAND NODE',I8,' (ROW',I6,', COLUMN',I6,') IS',G14.6,"
                          "': IT MUST BE ABOVE 0 FOR THE ROUGHNESS LAW',I2)",
                          std::string(ID), std::string(STATIC_LABELS[plane - 1]).substr(2, 21),
                          static_cast<int>(k), row, column, roughness.get(k), law);
        }
    }
}

// Heights below 1.0e-15, negative ones included, take the floor. A height between the threshold
// and the floor stays as given: with a floor of 1.0e-6, 0 becomes 1.0e-6 but 1.0e-12 is kept.
void floor_heights(DoubleView heights, double floor) {
    for (std::size_t k = 1; k <= heights.size(); ++k)
        if (heights.get(k) < HEIGHT_THRESHOLD) heights(k) = floor;
}

// ---------------------------------------------------------------- period input

// The four control words of the period; returns the place of their record.
std::string read_control_words(SharedData& s, OverlandPackage& p) {
    // The four words are read in every period, but ITMPSCHEME has an effect only under the
    // decoupled schemes, in OLF1_READ_PERIOD.
    if (s.FREE_FORMAT_FLAG != 0) {
        std::string record = read_record(p.unit);
        LineWords w(record, p.unit, s.LIST_UNIT);
        p.ITEMP = w.integer();
        p.OLF_EVAPORATION_READ_FLAG = w.integer();
        p.ITMPZDGO = w.integer();
        p.ITMPSCHEME = w.integer();
    } else {
        check_input(fio::read(p.unit, "(4I10)", p.ITEMP, p.OLF_EVAPORATION_READ_FLAG, p.ITMPZDGO, p.ITMPSCHEME));
    }
    // Must be taken before the lists are read. Later refusals of a count or flag then name this
    // record and not the last one read.
    return input_place(p.unit);
}

// The sources of the period; `control` is the place of the control words.
void read_point_sources(SharedData& s, OverlandPackage& p, std::string_view control) {
    // A negative ITEMP leaves the count and the list in X untouched, which needs an earlier period
    // to have set them. A count of 0 changes only OLF_SOURCE_COUNT, so a negative ITEMP in the
    // following period keeps 0 sources.
    if (p.ITEMP < 0) {
        if (s.KPER == 1)
            refuse_input(s, control, "CAN'T USE A -VE ITEMP IN THE FIRST STRESS PERIOD OVERLAND FLOW PACKAGE ....STOPPING ....");
        write_listing(s, "('0','REUSING OLF PUMPING FROM LAST STRESS PERIOD')");
        return;
    }
    if (p.ITEMP == 0) {
        p.OLF_SOURCE_COUNT = 0;
        listed(s, std::string("ZERO OLF POINT SOURCES/SINKS FOR STRESS PERIOD"), s.KPER);
        return;
    }
    // Tested before the count is stored and before any record is read, because the entries are
    // written straight into the room reserved for OLF_MAX_SOURCES.
    check_count(s, control, "ITEMP", p.ITEMP, "OLF_MAX_SOURCES", p.OLF_MAX_SOURCES);
    p.OLF_SOURCE_COUNT = p.ITEMP;
    const bool transport = s.RUN_MODE != 0;
    write_listing(s, "(10X,'NUMBER OF POINT SOURCES/SINKS IN OVERLAND FLOW = ',I8,1X,'FOR STRESS PERIOD',I8)",
                  p.ITEMP, s.KPER);
    if (transport)
        write_listing(s, "(11X,'SOURCE ID',2X,' I-LOCAT.',2X,' J-LOCAT.',2X,'     FLUX',2X,'CONC. OF SPECIES')");
    else
        write_listing(s, "(11X,'SOURCE ID',2X,' I-LOCAT.',3X,' J-LOCAT.',2X,'     FLUX')");
    write_listing(s, "(A)", dash_rule(transport ? 5 : 4));

    const View<std::int32_t> iloc = p.OLF_SOURCE_ILOC(s), jloc = p.OLF_SOURCE_JLOC(s);
    const View<float> rates = p.OLF_SOURCE_RATES(s);
    const auto m = p.max_sources();
    // Indexed by source number from 1, hence the extra element. ITEMP records with distinct
    // numbers from 1 to ITEMP fill every slot exactly once, so no entry of an earlier period
    // survives among the sources in force.
    std::vector<bool> given(static_cast<std::size_t>(p.ITEMP) + 1, false);
    // The flux, then the concentrations of transport runs.
    std::vector<float> values(transport ? static_cast<std::size_t>(s.NSPECI) + 1 : 1, 0.0f);
    for (int entry = 1; entry <= p.ITEMP; ++entry) {
        int n = 0, i = 0, j = 0;
        const std::span<float> v(values);
        if (s.FREE_FORMAT_FLAG != 0)
            check_input(fio::read_list(p.unit, n, i, j, v));
        else
            check_input(fio::read(p.unit, transport ? "(3I10,6F10.3)" : "(3I10,F10.3)", n, i, j, v));
        // Echoed before the checks, so the listing shows the record that a following message
        // refuses.
        write_listing(s, "(11X,I9,2X,I9,3X,I9,3X,(6G10.3))", n, i, j, std::span<const float>(values));
        const std::string place = input_place(p.unit);
        // The range of n must be established first: n indexes `given` on the next statement and
        // the arrays in X below.
        check_list_index(s, ID, "POINT SOURCE", entry, "SOURCE NUMBER", n, "ITEMP", p.ITEMP, place);
        if (given[static_cast<std::size_t>(n)])
            refuse_layout(s, place, "(1X,/1X,A,1X,'POINT SOURCE',I8,': SOURCE NUMBER(',I8,') IS GIVEN TWICE')",
                          std::string(ID), entry, n);
        given[static_cast<std::size_t>(n)] = true;
        check_list_index(s, ID, "POINT SOURCE", entry, "I-LOCAT. (COLUMN)", i, "NCOL", s.NCOL, place);
        check_list_index(s, ID, "POINT SOURCE", entry, "J-LOCAT. (ROW)", j, "NROW", s.NROW, place);
        // The source number chooses the slot, not the order of the records, so sources may come in
        // any order.
        const auto at = static_cast<std::size_t>(n);
        iloc(at) = i;
        jloc(at) = j;
        rates(at) = values[0];
        // Values are stored column by column with stride m. With m = 100, source 7 has its flux at
        // 7, species 1 at 207 and species 2 at 307.
        for (std::size_t c = 1; c < values.size(); ++c) rates((c + 1) * m + at) = values[c];
    }
}

// The evaporation array; a flag asking for it without IOLEVP is refused at
// the control words (`control`).
void read_evaporation(SharedData& s, OverlandPackage& p, std::string_view control) {
    // Without IOLEVP no array was reserved, so only a flag above 0, which asks for a read, is
    // refused; 0 and negative flags pass without effect.
    if (p.IOLEVP < 1) {
        if (p.OLF_EVAPORATION_READ_FLAG > 0) refuse_input(s, control, "OLF ERROR: IOLEVP LE 0, CAN NOT INPUT OLF EVAP");
        return;
    }
    // With evaporation on, a flag of 0 reads a new array just as a positive one does. Only a
    // negative flag keeps the old values, which are already converted and must not go through the
    // loop below again.
    if (p.OLF_EVAPORATION_READ_FLAG < 0) return;
    const View<float> evaporation = p.OLF_EVAPORATION(s);
    UTIL_READ_REAL_ARRAY_2D(s, std::span<float>(evaporation.data(), evaporation.size()), "EVAPORATION RATE",
                            s.NROW, s.NCOL, 0, p.unit, s.LIST_UNIT);
    const View<float> delr = s.DELR(), delc = s.DELC();
    // Turns a rate per area into a volumetric rate with outflow negative: 0.005 on a cell of 10 by
    // 20 becomes -1.
    for (std::size_t k = 1; k <= evaporation.size(); ++k) evaporation(k) = -evaporation(k) * delr(k) * delc(k);
}

// The texts are 17 characters wide to fill the A17 field of the listing line.
const char* boundary_type_text(int type, const char* previous) {
    switch (type) {
        case 1: return " Zero Depth Grad ";
        case 0: return " Critical Depth  ";
        default: return previous;
    }
}

// The special boundaries of the period; `control` is the place of the
// control words.
void read_special_boundaries(SharedData& s, OverlandPackage& p, std::string_view control) {
    // Follows the same rule as the point sources: a negative count keeps the list and its count, 0
    // switches the boundaries off, and a positive count replaces the list.
    if (p.ITMPZDGO < 0) {
        if (s.KPER == 1)
            refuse_input(s, control,
                         "CAN'T USE A -VE ITMPZDGO IN THE FIRST STRESS PERIOD OVERLAND FLOW PACKAGE "
                         "....STOPPING ...............");
        write_listing(s, "('0','REUSING ZERO DEPTH GRAD. BC ROM LAST STRESS PERIOD')");
        return;
    }
    if (p.ITMPZDGO == 0) {
        p.OLF_SBC_COUNT = 0;
        listed(s, std::string("ZERO SPECIAL BCs FOR STRESS PERIOD"), s.KPER);
        return;
    }
    check_count(s, control, "ITMPZDGO", p.ITMPZDGO, "OLF_MAX_SPECIAL_BOUNDARIES", p.OLF_MAX_SPECIAL_BOUNDARIES);
    p.OLF_SBC_COUNT = p.ITMPZDGO;
    write_listing(s, "(/10X,' NUMBER OF SPECIAL BOUNDARIES IN OVERLAND= ',I8,1X,'FOR STRESS PERIOD',I8)", p.ITMPZDGO,
                  s.KPER);
    write_listing(s, "(10X,'  BC ID  ',2X,'   BC COL ',2X,'  BC ROW ',2X,'      TYPE       ',4X,'  SLOPE  ',2X,"
                     "' DIRECTION ')");
    write_listing(s, "(A)",
                  dash_rule(3) + std::string(17, '-') + "  " + std::string(10, '-') + "  " + std::string(12, '-'));
    const View<std::int32_t> types = p.OLF_SBC_TYPE(s), cols = p.OLF_SBC_COL(s), rows = p.OLF_SBC_ROW(s),
                             directions = p.OLF_SBC_DIRECTION(s);
    const View<float> slopes = p.OLF_SBC_SLOPE(s);
    const char* type_text = "                 ";
    // Unlike the point sources, the boundaries are stored in the order of their records. The
    // number read from the record appears only in the listing and in the slope message, so it need
    // not be unique.
    for (int i = 1; i <= p.ITMPZDGO; ++i) {
        int number = 0, col = 0, row = 0, type = 0, direction = 0;
        float slope = 0.0f;
        if (s.FREE_FORMAT_FLAG != 0)
            check_input(fio::read_list(p.unit, number, col, row, type, slope, direction));
        else
            check_input(fio::read(p.unit, "(4I10,F10.3,I10)", number, col, row, type, slope, direction));
        const std::string place = input_place(p.unit);
        // Only the zero-depth-gradient type is held to a positive slope; a critical-depth record
        // may leave it at 0.
        if (type == 1 && slope <= 0.0f)
            refuse_layout(s, place,
                          "(' ERROR ****** SLOPE AT BC',I10,' IS ',F12.5"
                          "/' WE DO NOT ACCEPT -VE OR ZERO BED SLOPE ... STOPPING')",
                          number, slope);
        type_text = boundary_type_text(type, type_text);
        write_listing(s, "(10X,I9,2X,I9,2X,I9,4X,A17,2X,G10.3,2X,I9)", number, col, row, std::string(type_text), slope,
                      direction);
        check_list_index(s, ID, "SPECIAL BOUNDARY", i, "BC COL", col, "NCOL", s.NCOL, place);
        check_list_index(s, ID, "SPECIAL BOUNDARY", i, "BC ROW", row, "NROW", s.NROW, place);
        if (direction < 0 || direction > 2)
            refuse_layout(s, place, "(1X,/1X,A,1X,'SPECIAL BOUNDARY',I8,': DIRECTION(',I8,') IS OUTSIDE 0 TO 2')",
                          std::string(ID), i, direction);
        const auto at = static_cast<std::size_t>(i);
        types(at) = type;
        cols(at) = col;
        rows(at) = row;
        slopes(at) = slope;
        directions(at) = direction;
    }
}

// ---------------------------------------------------------------- period arrays

double stored_surface_water(SharedData& s, const OverlandPackage& p) {
    // IOBKROL 2 leaves the obstruction height out of the depth band, so the storage change of the
    // period arrays is measured with the same band before and after.
    return olf1_stored_surface_water(s, p, p.IOBKROL == 2);
}

// The factors multiply the stored arrays in place, so they build up from period to period: a TMPM
// of 2 followed by 0.5 restores the first roughnesses, and a factor of 1 leaves an array as it is.
void read_factors(SharedData& s, OverlandPackage& p) {
    if (s.FREE_FORMAT_FLAG != 0) {
        std::string record = read_record(p.unit);
        LineWords w(record, p.unit, s.LIST_UNIT);
        p.TMPM = w.real();
        p.TMPR = w.real();
        p.TMPO = w.real();
    } else {
        check_input(fio::read(p.unit, "(3F10.3)", p.TMPM, p.TMPR, p.TMPO));
    }
    write_listing(s,
                  "(/17X,'MULTIPLYING FACTOR FOR FRICTIONS  (TMPM)  = ',G14.5"
                  "/10X,'MULTIPLYING FACTOR FOR RILL STORAGE HT.  (TMPR)  = ',G14.5"
                  "/10X,'MULTIPLYING FACTOR FOR STORAGE EXCLUSION (TMPO)  = ',G14.5)",
                  p.TMPM, p.TMPR, p.TMPO);
    const auto scale = [](DoubleView v, float f) {
        for (std::size_t k = 1; k <= v.size(); ++k) v(k) *= static_cast<double>(f);
    };
    scale(p.OLF_ROUGHNESS_X(s), p.TMPM);
    scale(p.OLF_ROUGHNESS_Y(s), p.TMPM);
    scale(p.OLF_RILL_HEIGHT(s), p.TMPR);
    scale(p.OLF_OBSTRUCTION_HEIGHT(s), p.TMPO);
    // The face factors are derived from the roughnesses, so they must be rebuilt after the
    // scaling. A TMPM of 0 is refused here under the laws that divide by the roughness.
    OLF1_FRICTION_COEFFS(s, p);
}

void read_plane(SharedData& s, OverlandPackage& p, int plane) {
    UTIL_READ_DOUBLE_ARRAY_2D(s, s.OLF_STATIC_PLANE(plane), STATIC_LABELS[plane - 1], s.NROW, s.NCOL, 0, p.unit,
                              s.LIST_UNIT);
    // Taken directly after the read, while the last array is still this plane. check_roughness and
    // the leakance check name this place much later.
    p.plane_place[static_cast<std::size_t>(plane)] = last_array_place();
}

// A new IBOUNDOL (ITMPBNDOL 1 or more after the first period): the four
// counts, the heads of the switched nodes, the constant-head counts and the
// face factors.
void read_new_activity(SharedData& s, OverlandPackage& p, InterceptionPackage& interception) {
    const View<std::int32_t> ib = p.IBOUNDOL(s);
    allocate_package_array(s, p.IBNDOL_OLD, ib.size(), "IBNDOL_OLD", p.allocation_fails);
    // The read below overwrites IBOUNDOL in place, so the old activity is saved first; both the
    // counts and the head changes compare the two.
    std::copy(ib.begin(), ib.end(), p.IBNDOL_OLD.begin());
    UTIL_READ_INT_ARRAY_2D(s, std::span<std::int32_t>(ib.data(), ib.size()), "        OLF IBOUND ARRAY", s.NROW,
                           s.NCOL, 0, p.unit, s.LIST_UNIT);
    int activated = 0, deactivated = 0, before = 0, now = 0;
    // The counts satisfy now = before + activated - deactivated: 100 active nodes with 5 activated
    // and 8 deactivated leave 97.
    for (std::size_t k = 1; k <= ib.size(); ++k) {
        const bool was = p.IBNDOL_OLD[k - 1] != 0, is = ib(k) != 0;
        activated += !was && is;
        deactivated += was && !is;
        before += was;
        now += is;
    }
    write_listing(s,
                  "(/' OLF NODES ACTIVATED IN CURRENT STRESS PERIOD=',I12"
                  "/' OLF NODES DEACTIVATED IN CURRENT STRESS PERIOD=',I12"
                  "/' NUMBER OF ACTIVE OLF NODES IN LAST STRESS PERIOD=',I12"
                  "/' NUMBER OF ACTIVE OLF NODES IN CURRENT STRESS PERIOD=',I12)",
                  activated, deactivated, before, now);
    const DoubleView bed = p.OLF_BED_ELEVATION(s);
    DoubleView hnew = s.HNEW(), hold = s.HOLD();
    const auto first = static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT);
    for (std::size_t k = 1; k <= ib.size(); ++k) {
        const bool was = p.IBNDOL_OLD[k - 1] != 0, is = ib(k) != 0;
        // Only nodes whose activity switches get new heads. One that stays active keeps its head,
        // even when it changes between variable and constant head.
        if (was && !is) {
            hnew(first + k) = hold(first + k) = static_cast<double>(s.NO_FLOW_HEAD);
        } else if (!was && is) {
            // The bed already has the datum adjustment taken off, so it can be used as a head
            // directly. A coupled node starts just above its bed, an uncoupled one exactly at it.
            hnew(first + k) = hold(first + k) = bed.get(k) + (s.IOLFCPL > 0 ? WET_START : 0.0);
        }
    }
    s.OLF_CONSTANT_HEAD_COUNT = constant_head_nodes(s, p);
    // Rebuilt from its three parts instead of increased as in OLF1_READ_STATIC, because the total
    // still contains the overland count of the previous activity.
    if (s.RUN_MODE != 0) s.NCHD_TOTAL = s.FIXED_HEAD_CELL_COUNT + s.OLF_CONSTANT_HEAD_COUNT + s.NCHD_CHF;
    // A face needs two active nodes, so a change of activity opens and closes faces even when the
    // roughnesses stay the same.
    OLF1_FRICTION_COEFFS(s, p);
    if (s.iunit(slots::IPT) >= 1) ipt1_set_column_activity(s, interception);
    // Releases the copy, which is needed only while the old and new activity are compared.
    p.IBNDOL_OLD = {};
}

void read_array_flags(SharedData& s, OverlandPackage& p, InterceptionPackage& interception) {
    if (s.FREE_FORMAT_FLAG != 0) {
        std::string record = read_record(p.unit);
        LineWords w(record, p.unit, s.LIST_UNIT);
        p.FRICTION_READ_FLAG = w.integer();
        p.RILL_READ_FLAG = w.integer();
        p.OBSTRUCTION_READ_FLAG = w.integer();
        p.ITMPBNDOL = w.integer();
    } else {
        check_input(fio::read(p.unit, "(4I10)", p.FRICTION_READ_FLAG, p.RILL_READ_FLAG, p.OBSTRUCTION_READ_FLAG,
                              p.ITMPBNDOL));
    }
    // Remembered before any array is read, because those reads move the input place and the
    // refusal of ITMPBNDOL below must name the record of the flags.
    const std::string flags_place = input_place(p.unit);
    // The order of these blocks is the order of the arrays in the input: x and y roughness, rill
    // height, obstruction height, then IBOUNDOL. Each is present only when its flag is above 0.
    if (p.FRICTION_READ_FLAG > 0) {
        read_plane(s, p, OLF_PLANE_ROUGHNESS_X);
        read_plane(s, p, OLF_PLANE_ROUGHNESS_Y);
        OLF1_FRICTION_COEFFS(s, p);
    } else {
        write_listing(s, "('0','REUSING FRICTIONS FROM LAST STRESS PERIOD')");
    }
    if (p.RILL_READ_FLAG > 0) {
        read_plane(s, p, OLF_PLANE_RILL);
        // A newly read plane replaces the floored heights, so the floor has to be applied again.
        floor_heights(p.OLF_RILL_HEIGHT(s), RILL_FLOOR);
    } else {
        write_listing(s, "('0','REUSING RILL STORAGE HEIGHTS FROM LAST STRESS PERIOD')");
    }
    if (p.OBSTRUCTION_READ_FLAG > 0)
        read_plane(s, p, OLF_PLANE_OBSTRUCTION);
    else
        write_listing(s, "('0','REUSING OBSTRUCTION STORAGE HEIGHTS FROM LAST',1X,'STRESS PERIOD')");
    if (p.ITMPBNDOL < 1) {
        write_listing(s, "('0','REUSING OLF IBOUND FROM LAST',1X,'STRESS PERIOD')");
    } else if (s.KPER == 1) {
        // Refused at the record of the flags.
        refuse_input(s, flags_place,
                     "NEED TO GIVE -VE ITMPBNDOL IN THE FIRST STRESS PERIOD OLF PACKAGE ....STOPPING ...............");
    } else {
        read_new_activity(s, p, interception);
    }
}

}  // namespace

// ---------------------------------------------------------------- entry points

void OLF1_ALLOCATE(SharedData& s, OverlandPackage& p) {
    // The order matters throughout: the unit is opened before the heading and option records are
    // read, the options reach the shared data before they are echoed and checked, and the arrays
    // are reserved only once the list maxima and the law are accepted.
    p.unit = s.iunit(slots::OLF);
    p.OLF_UPSTREAM_SWITCH = 1;
    print_banner(s, p.unit);
    open_package_unit(s, p.unit, "OVERLAND FLOW (OLF) PACKAGE INPUT", 45, "OLF", 1, 1);
    fio::check_write(fio::write_line(s.LIST_UNIT, read_record(p.unit)));
    int ischeme = 0, ivparol = 0, krsilol = 0;
    if (s.FREE_FORMAT_FLAG != 0)
        read_free_options(s, p.unit, p, ischeme, ivparol, krsilol);
    else
        read_fixed_options(p.unit, p, ischeme, ivparol, krsilol);
    s.IOLFCPL = ischeme;
    s.IVPAROL = ivparol;
    s.KRSILOL = krsilol;
    echo_options(s, p);
    // Still the option record, as nothing has been read since. The refusals that follow use it.
    const std::string place = input_place(p.unit);
    // The viscosity enters only where the friction factor is computed, so under the other laws a
    // value of 0 is accepted.
    if (p.ITYPEo == OLF_LAW_DARCY_WEISBACH_COMPUTED && !in_domain(olf1_items::OLF_VISCOSITY.accepts, p.OLF_VISCOSITY))
        refuse_layout(s, place,
                      "(1X,/1X,A,1X,'KINEMATIC VISCOSITY',G14.6,' IS NOT ABOVE 0: ITYPEo 3 COMPUTES ',"
                      "'THE FRICTION FACTOR FROM IT')",
                      std::string(ID), p.OLF_VISCOSITY);
    // The Darcy-Weisbach coefficients are square roots of 8 g over the
    // friction factor.
    if (p.ITYPEo == OLF_LAW_DARCY_WEISBACH || p.ITYPEo == OLF_LAW_DARCY_WEISBACH_COMPUTED)
        check_input_value_at(s, place, olf1_items::OLF_GRAVITY, static_cast<double>(p.OLF_GRAVITY));
    // A scheme outside 0 to 3 would read the decoupled controls without
    // the arrays of the decoupled exchange.
    check_input_value(s, p.unit, olf1_items::ISCHEME, static_cast<std::int32_t>(s.IOLFCPL));
    check_list_maximum(s, ID, "OLF_MAX_SOURCES", p.OLF_MAX_SOURCES, place);
    check_list_maximum(s, ID, "OLF_MAX_SPECIAL_BOUNDARIES", p.OLF_MAX_SPECIAL_BOUNDARIES, place);
    define_units(s, p);
    print_roughness_law(s, p.ITYPEo, place);
    reserve_arrays(s, p);
}

// Reads the initial heads, the static planes and IBOUNDOL, in that order. What follows depends on
// all three: heights and heads are adjusted before HNEW is copied, and the leakance is checked
// before it is multiplied by the area.
void OLF1_READ_STATIC(SharedData& s, OverlandPackage& p) {
    print_banner(s, p.unit);
    p.OLF_DW_MIN_DISCHARGE = MIN_DISCHARGE;
    const std::size_t n = OverlandPackage::nodes(s);
    const auto first = static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT);
    DoubleView hold = s.HOLD();
    {
        // The heads are read as 4-byte values into a temporary array and widened before the datum
        // is subtracted, so the subtraction itself is done in 8-byte arithmetic.
        std::vector<float> start(n);
        UTIL_READ_REAL_ARRAY_2D(s, start, "        OLF INITIAL HEAD", s.NROW, s.NCOL, 0, p.unit, s.LIST_UNIT);
        for (std::size_t k = 1; k <= n; ++k)
            hold(first + k) = static_cast<double>(start[k - 1]) - static_cast<double>(s.DATUM_ADJUSTMENT);
    }
    for (int plane = 1; plane <= OLF_STATIC_PLANES; ++plane) read_plane(s, p, plane);
    const View<std::int32_t> ib = p.IBOUNDOL(s);
    UTIL_READ_INT_ARRAY_2D(s, std::span<std::int32_t>(ib.data(), n), "       OLF IBOUND ARRAY ", s.NROW, s.NCOL, 0,
                           p.unit, s.LIST_UNIT);
    const auto active = std::count_if(ib.begin(), ib.end(), [](std::int32_t v) { return v != 0; });
    write_listing(s, "(/' NUMBER OF ACTIVE NODES IN OLF =',I12)", static_cast<int>(active));
    // A negative leakance would drive the exchange against the head
    // difference; at an inactive node it is never used.
    check_input_array_where(s, p.plane_place[static_cast<std::size_t>(OLF_PLANE_BED_CONDUCTANCE)], olf1_items::BED_LEAKANCE, 0,
                            p.OLF_BED_LEAKANCE(s), s.NROW, s.NCOL, [&](std::size_t k) { return ib(k + 1) != 0; });

    floor_heights(p.OLF_RILL_HEIGHT(s), RILL_FLOOR);
    floor_heights(p.OLF_OBSTRUCTION_HEIGHT(s), OBSTRUCTION_FLOOR);
    DoubleView bed = p.OLF_BED_ELEVATION(s);
    for (std::size_t k = 1; k <= n; ++k) {
        // The bed must be lowered before the comparison below, because HOLD already is. With a
        // datum of 90, a bed of 100 becomes 10 and a head read as 95 becomes 5, which the wet
        // start raises to 10.000001001.
        bed(k) -= static_cast<double>(s.DATUM_ADJUSTMENT);
        if (s.IOLFCPL > 0) hold(first + k) = std::max(hold.get(first + k), bed.get(k) + WET_START);
    }
    // Comes after the wet start, so an inactive node ends with NO_FLOW_HEAD and not with the
    // raised head.
    set_inactive_heads(s, p);
    s.OLF_CONSTANT_HEAD_COUNT = constant_head_nodes(s, p);
    s.NCHD_TOTAL += s.OLF_CONSTANT_HEAD_COUNT;

    // From here on the plane holds conductances: a leakance of 0.01 on a cell of 10 by 20 becomes
    // 2. The period input does not read this plane again, so the conversion happens once.
    const DoubleView conductance = p.OLF_BED_LEAKANCE(s);
    const View<float> delr = s.DELR(), delc = s.DELC();
    for (std::size_t k = 1; k <= n; ++k)
        conductance(k) = conductance.get(k) * static_cast<double>(delc(k)) * static_cast<double>(delr(k));

    OLF1_FRICTION_COEFFS(s, p);
    const View<float> dw = p.OLF_DW_FACTOR(s);
    // Gives every factor entry a defined positive start instead of whatever X held.
    std::fill(dw.begin(), dw.end(), p.OLF_DW_MIN_DISCHARGE);
}

// The calls follow the order of the period input: control words, sources, evaporation, special
// boundaries, then the decoupled controls. A step that reads too few or too many records would
// upset the ones after it.
void OLF1_READ_PERIOD(SharedData& s, OverlandPackage& p) {
    print_banner(s, p.unit);
    const std::string control = read_control_words(s, p);
    read_point_sources(s, p, control);
    read_evaporation(s, p, control);
    read_special_boundaries(s, p, control);
    if (s.IOLFCPL >= 2) read_decoupled_controls(s, p.unit, p.ITMPSCHEME, "ITMPSCHEME");
}

void OLF1_READ_PERIOD_ARRAYS(SharedData& s, OverlandPackage& p, InterceptionPackage& interception) {
    // Must be computed before any array is read. The reads change heights and activity, and a new
    // IBOUNDOL also resets heads; the difference afterwards is the volume these changes put into
    // storage, negative when they remove water.
    const double before = stored_surface_water(s, p);
    // IVPAROL 2 means the input has scaling factors here; under other values it has the record of
    // read flags.
    if (s.IVPAROL == 2)
        read_factors(s, p);
    else
        read_array_flags(s, p, interception);
    p.STORAGE_CHANGE = stored_surface_water(s, p) - before;
    write_listing(s,
                  "(10X,'*** CHANGING RILL AND EXCLUSION STORAGE HEIGHTS',1X,'OR OLF IBOUND HAS',1X,"
                  "'CHANGED NET VOLUME IN STORAGE BY',G15.6,' ***')",
                  p.STORAGE_CHANGE);
}

// The factor of a face is stored at its lower-numbered node: fx(k) joins k to the next column and
// fy(k) joins k to the next row. It has to run again after any change of roughness or IBOUNDOL.
void OLF1_FRICTION_COEFFS(SharedData& s, OverlandPackage& p) {
    check_roughness(s, p);
    const View<std::int32_t> ib = p.IBOUNDOL(s);
    const DoubleView rx = p.OLF_ROUGHNESS_X(s), ry = p.OLF_ROUGHNESS_Y(s);
    DoubleView fx = p.OLF_FRICTION_X(s), fy = p.OLF_FRICTION_Y(s);
    const View<float> delr = s.DELR(), delc = s.DELC();
    const int ncol = s.NCOL;
    // Faces that the loop passes over keep this 0: those at the last column or row and those
    // beside an inactive node. Without it, a node switched off would keep the factors of its
    // earlier activity.
    for (std::size_t k = 1; k <= ib.size(); ++k) fx(k) = fy(k) = 0.0;
    for (int row = 1; row <= s.NROW; ++row) {
        for (int col = 1; col <= ncol; ++col) {
            const auto k1 = static_cast<std::size_t>((row - 1) * ncol + col);
            const double c1x = node_coefficient(p, ib(k1), rx.get(k1));
            if (std::fabs(c1x) < NO_COEFFICIENT) continue;
            const float a1 = delr(k1) * delc(k1);
            if (col < ncol) {
                const std::size_t k2 = k1 + 1;
                const double c2 = node_coefficient(p, ib(k2), rx.get(k2));
                if (std::fabs(c2) >= NO_COEFFICIENT) {
                    const double mean = face_mean(c1x, c2, a1, delr(k2) * delc(k2));
                    // Mean coefficient times the face width over the distance between the node
                    // centres, (DELR1 + DELR2) / 2. A mean of 3 with DELC 20 and DELR 10 and 30
                    // gives 3 * 2 * 20 / 40 = 3.
                    fx(k1) = mean * 2.0 * static_cast<double>(delc(k1)) /
                             (static_cast<double>(delr(k1)) + static_cast<double>(delr(k2)));
                }
            }
            if (row < s.NROW) {
                // Nodes are numbered along the rows, so the neighbour in the next row lies NCOL
                // further on. The y face uses the y roughness of both nodes, with DELR as its
                // width and DELC along the flow.
                const std::size_t k2 = k1 + static_cast<std::size_t>(ncol);
                const double c1y = node_coefficient(p, ib(k1), ry.get(k1));
                const double c2 = node_coefficient(p, ib(k2), ry.get(k2));
                if (std::fabs(c2) >= NO_COEFFICIENT) {
                    const double mean = face_mean(c1y, c2, a1, delr(k2) * delc(k2));
                    fy(k1) = mean * 2.0 * static_cast<double>(delr(k1)) /
                             (static_cast<double>(delc(k1)) + static_cast<double>(delc(k2)));
                }
            }
        }
    }
}

double olf1_stored_surface_water(SharedData& s, const OverlandPackage& p, bool rill_band_only) {
    const View<std::int32_t> ib = p.IBOUNDOL(s);
    const DoubleView bed = p.OLF_BED_ELEVATION(s), rill = p.OLF_RILL_HEIGHT(s), obstruction = p.OLF_OBSTRUCTION_HEIGHT(s);
    const DoubleView hnew = s.HNEW();
    const View<float> delr = s.DELR(), delc = s.DELC();
    const auto first = static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT);
    double v = 0.0;
    for (std::size_t k = 1; k <= ib.size(); ++k) {
        // An inactive node has NO_FLOW_HEAD as its head, which is a marker and must not be turned
        // into a depth.
        if (ib(k) == 0) continue;
        const double w = rill_band_only ? rill.get(k) : rill.get(k) + obstruction.get(k);
        double d = 0.0;
        // Fills d with the smoothed depth for the node's head, given the top of the band at bed +
        // w and its width w. The volume is this depth times the cell area.
        UTIL_SMOOTHED_DEPTH(hnew.get(first + k), bed.get(k) + w, SMOOTHED_DEPTH_FLAT_SLOPE, d, w);
        v += static_cast<double>(delr(k)) * d * static_cast<double>(delc(k));
    }
    return v;
}

}  // namespace pelorin
