/*
 * Takes evapotranspiration from at most one cell of each vertical column: the full rate while the
 * head is at or above the ET surface, and a falling share of it down to the extinction depth. The
 * allocate routine reads the option record, reserves the arrays and publishes two switches in the
 * shared data. Each stress period then refills or keeps the arrays, after which the formulate and
 * budget routines walk the same cells and work from evt1_flow. The arrays live in the shared X
 * workspace and the package holds only their offsets, so allocation has to come first.
 */
#include "boundaries/evt1.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "aquifer/soil_functions.hpp"
#include "basic/budget.hpp"
#include "basic/slots.hpp"
#include "boundaries/areal_columns.hpp"
#include "boundaries/list_package.hpp"
#include "utilities/array_readers.hpp"
#include "utilities/budget_records.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace {

// Relative to the depth, so the step follows the size of the ramp: an extinction depth of 5 gives
// a head step of 5e-5.
constexpr float RAMP_STEP = 1.0e-5f;  // difference step of the ramp, per unit of extinction depth
const char* const ET_LABEL = "              ET";
const char* const BANNER = "(1X,/1X,'EVT1 -- EVAPOTRANSPIRATION PACKAGE, VERSION 1,',' 9/1/87',' INPUT READ FROM UNIT',I3)";

template <class... A>
void list(const SharedData& s, std::string_view format, const A&... items) {
    fio::check_write(fio::write(s.LIST_UNIT, format, items...));
}

std::size_t area(const SharedData& s) { return static_cast<std::size_t>(s.NCOL * s.NROW); }

// The six integers are positional in both formats; the fixed format gives each of them ten
// columns. Unlike an array reader, this stores them unchecked, and print_option later refuses a
// wrong option code.
void read_option_record(SharedData& s, EvapotranspirationPackage& p) {
    std::array<std::int32_t, 6> v{};
    if (s.FREE_FORMAT_FLAG != 0)
        fio::check_read(fio::read_list(p.unit, std::span<std::int32_t>(v)));
    else
        fio::check_read(fio::read(p.unit, "(6I10)", std::span<std::int32_t>(v)));
    p.EVT_OPTION = v[0];
    p.IEVTCB = v[1];
    p.EVT_ZONE_COUNT = v[2];
    p.IFRACET = v[3];
    p.EVT_MASS_FLUX_UNIT = v[4];
    p.ICCEVT = v[5];
}

// A code other than 1, 2 or 3 stops the run before any output file is opened or any array is
// reserved.
void print_option(const SharedData& s, int option, std::string_view place) {
    if (!in_domain(evt1_items::EVT_OPTION.accepts, option))
        refuse_layout(s, place, "(1X,'ILLEGAL ET OPTION CODE. SIMULATION ABORTING')");
    switch (option) {
        case 1: list(s, "(1X,'OPTION 1 -- EVAPOTRANSPIRATION FROM TOP LAYER OF',' GROUNDWATER SYSTEM')"); break;
        case 2:
            list(s, "(1X,'OPTION 2 -- EVAPOTRANSPIRATION FROM ONE SPECIFIED',"
                    "' NODE IN EACH VERTICAL COLUMN OF GROUNDWATER NODES')");
            break;
        case 3:
            list(s, "(1X,'OPTION 3 -- EVAPOTRANSPIRATION FROM HIGHEST ACTIVE',' NODE IN EACH VERTICAL COLUMN')");
            break;
        default: break;
    }
}

// Unit numbers of 0 or less mean no file. RUN_MODE 2 opens the flow file for reading, the other
// modes for writing.
void define_units(SharedData& s, const EvapotranspirationPackage& p) {
    if (p.IEVTCB > 0) {
        list(s, "(1X,'CELL-BY-CELL FLOW TERMS WILL BE SAVED ON UNIT',I3)", p.IEVTCB);
        if (s.RUN_MODE == 2)
            areal_open_unit(s, p.IEVTCB, "BINARY FILE NAME TO READ EVT C-B-C FLO TERMS?", "CBE", 1, 0);
        else
            areal_open_unit(s, p.IEVTCB, "BINARY FILE NAME TO SAVE EVT C-B-C FLO TERMS?", "CBE", 0, 0);
    }
    if (s.RUN_MODE != 0 && p.EVT_MASS_FLUX_UNIT > 0) {
        list(s, "(1X,'CELL-BY-CELL FLUX TERMS WILL BE RECORDED ON UNIT',I3)", p.EVT_MASS_FLUX_UNIT);
        areal_open_unit(s, p.EVT_MASS_FLUX_UNIT, "BINARY FILE TO SAVE \"EVT\" C-B-C MASS FLUXES ?", "TE1", 0, 0);
    }
}

// The conditions here and in the views must agree, since a view trusts the offset and works out
// its length by itself. For a flow-only run with 50 columns in the grid, option 2, no zones and no
// crop coefficients, four arrays of 50 are taken, 200 elements in all.
void reserve_arrays(SharedData& s, EvapotranspirationPackage& p) {
    Workspaces& ws = s.ws;
    const int n = s.NCOL * s.NROW;
    const int start = ws.X_NEXT_FREE;
    // A switched-off array receives the next free offset and takes no space; its view is empty.
    auto reserve_if = [&ws](bool on, int count) { return on ? ws.reserve_x(count) : ws.X_NEXT_FREE; };
    const bool zones = p.EVT_ZONE_COUNT > 0;
    const bool transport = s.RUN_MODE != 0;
    p.EVTR_AT = ws.reserve_x(n);
    p.EXDP_AT = ws.reserve_x(n);
    p.SURF_AT = ws.reserve_x(n);
    p.EVT_ZONE_INDEX_AT = reserve_if(zones, n);
    p.ZNETS_AT = reserve_if(zones, p.EVT_ZONE_COUNT);
    p.CROPCEVT_AT = reserve_if(p.ICCEVT > 0, n);
    // Without transport the offset falls back on BUFF, which belongs to the shared data and not to
    // this package.
    p.EVT_MASS_FLUX_AT = transport ? ws.reserve_x(n) : s.BUFF_AT;
    p.EVT_SPECIES_FRACTION_AT = reserve_if(transport && p.IFRACET != 0, s.NSPECI);
    // The layer index is integer data kept in X, and it exists for option 2 alone because the
    // other options find the layer without input.
    p.IEVT_AT = reserve_if(p.EVT_OPTION == 2, n);
    p.elements_reserved = ws.X_NEXT_FREE - start;
    list(s, "(1X,I10,' ELEMENTS OF X ARRAY USED FOR EVAPOTRANSPIRATION')", p.elements_reserved);
    // X_NEXT_FREE is the first free element counted from 1, so one less is the number in use.
    list(s, "(1X,I10,' ELEMENTS OF X ARRAY USED')", ws.X_NEXT_FREE - 1);
}

// A negative flag keeps the array of the previous stress period. The crop flag is read in every
// period but has an effect only when ICCEVT is at least 1.
void read_flags(SharedData& s, EvapotranspirationPackage& p) {
    std::array<std::int32_t, 5> v{};
    if (s.FREE_FORMAT_FLAG != 0)
        fio::check_read(fio::read_list(p.unit, std::span<std::int32_t>(v)));
    else
        fio::check_read(fio::read(p.unit, "(5I10)", std::span<std::int32_t>(v)));
    p.EVT_SURFACE_READ_FLAG = v[0];
    p.EVT_RATE_READ_FLAG = v[1];
    p.EVT_DEPTH_READ_FLAG = v[2];
    p.EVT_LAYER_READ_FLAG = v[3];
    p.EVT_CROP_READ_FLAG = v[4];
}

// On return EVTR holds volumetric rates, or zeros if a zonal series is to supply them. The early
// return for reuse matters, because converting kept values again would multiply them by the cell
// areas twice.
void read_rates(SharedData& s, EvapotranspirationPackage& p) {
    if (p.EVT_RATE_READ_FLAG < 0) {
        list(s, "(1X,/1X,'REUSING EVTR FROM LAST STRESS PERIOD')");
        return;
    }
    const View<float> evtr = p.EVTR(s);
    if (p.EVT_ZONE_COUNT <= 0) {
        UTIL_READ_REAL_ARRAY_2D(s, span_of(evtr), " EVAPOTRANSPIRATION RATE", s.NROW, s.NCOL, 0, p.unit, s.LIST_UNIT);
        // Checks the rate as given per unit area, before the next call converts the array in
        // place.
        check_input_array(s, evt1_items::RATE, 0, span_of(evtr), s.NROW, s.NCOL);
        areal_to_volumetric(s, evtr);
        return;
    }
    const View<std::int32_t> index = p.EVT_ZONE_INDEX(s);
    UTIL_READ_INT_ARRAY_2D(s, span_of(index), "    ETS ZONE INDEX ARRAY", s.NROW, s.NCOL, 0, p.unit, s.LIST_UNIT);
    // Zone numbers may run from 0 to EVT_ZONE_COUNT, which keeps later look-ups within the zonal
    // values.
    areal_check_column_values(s, index, "EVT1", "ETS ZONE INDEX", 0, p.EVT_ZONE_COUNT, "EVT_ZONE_COUNT");
    // Clears rates left from an earlier period, so that none of them is mistaken for a zonal rate.
    std::fill(evtr.begin(), evtr.end(), 0.0f);
}

template <class F>
void for_each_et_cell(SharedData& s, const EvapotranspirationPackage& p, F&& f) {
    // Empty unless option 2 is on, because only then are layers reserved and read.
    const View<std::int32_t> layers = p.IEVT(s);
    for (int i = 1; i <= s.NROW; ++i) {
        for (int j = 1; j <= s.NCOL; ++j) {
            const int n = areal_et_node(s, p.EVT_OPTION, layers, i, j);
            // Node 0 marks a column without a cell to draw from. The callback gets the node for
            // arrays over the whole grid and the column index for the arrays of this package.
            if (n != 0) f(n, static_cast<std::size_t>(areal_column(s, i, j)));
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- views

View<float> EvapotranspirationPackage::EVTR(SharedData& s) const { return s.ws.x_real(EVTR_AT, area(s)); }
View<float> EvapotranspirationPackage::EXDP(SharedData& s) const { return s.ws.x_real(EXDP_AT, area(s)); }
View<float> EvapotranspirationPackage::SURF(SharedData& s) const { return s.ws.x_real(SURF_AT, area(s)); }
View<std::int32_t> EvapotranspirationPackage::EVT_ZONE_INDEX(SharedData& s) const {
    return s.ws.x_int(EVT_ZONE_INDEX_AT, EVT_ZONE_COUNT > 0 ? area(s) : 0);
}
View<float> EvapotranspirationPackage::ZNETS(SharedData& s) const {
    return s.ws.x_real(ZNETS_AT, static_cast<std::size_t>(std::max(EVT_ZONE_COUNT, 0)));
}
View<float> EvapotranspirationPackage::CROPCEVT(SharedData& s) const {
    return s.ws.x_real(CROPCEVT_AT, ICCEVT > 0 ? area(s) : 0);
}
View<float> EvapotranspirationPackage::EVT_MASS_FLUX(SharedData& s) const {
    return s.ws.x_real(EVT_MASS_FLUX_AT, s.RUN_MODE != 0 ? area(s) : 0);
}
View<float> EvapotranspirationPackage::EVT_SPECIES_FRACTION(SharedData& s) const {
    return s.ws.x_real(EVT_SPECIES_FRACTION_AT,
                       s.RUN_MODE != 0 && IFRACET != 0 ? static_cast<std::size_t>(s.NSPECI) : 0);
}
View<std::int32_t> EvapotranspirationPackage::IEVT(SharedData& s) const {
    return s.ws.x_int(IEVT_AT, EVT_OPTION == 2 ? area(s) : 0);
}

// ---------------------------------------------------------------- life cycle

bool evt1_flow(float r, float top, float depth, double h, double& q) {
    // Returns false, with q left untouched, when the head is too deep for any flow, so callers
    // must test the result before they use q. For r = 10, top = 100 and depth = 5, a head of 101
    // gives q = -10 and a head of 94 gives false.
    if (h >= static_cast<double>(top)) {
        q = -static_cast<double>(r);
        return true;
    }
    // The head is rounded to 4 bytes for this test. Since h is below top here, the right side is
    // not negative, so an extinction depth of 0 returns false and the ramp is not evaluated over a
    // zero thickness.
    if (depth <= top - static_cast<float>(h)) return false;
    const float bottom = top - depth;
    double f = 0.0;
    // f is the share of the maximum rate that applies between bottom and top; the minus sign below
    // makes the flow leave the cell.
    SATFUN_PSEUDO_SOIL_SATURATION(h, f, top, bottom);
    q = -static_cast<double>(r) * f;
    return true;
}

// The option record must be read before the units are opened and the arrays reserved, as it
// decides which of them exist.
void EVT1_ALLOCATE(SharedData& s, EvapotranspirationPackage& p) {
    p.unit = s.iunit(slots::EVT);
    list(s, BANNER, p.unit);
    areal_open_unit(s, p.unit, "INPUT FOR EVAPOTRANSPIRATION (EVT) PACKAGE   ", "EVT", 1, 1);
    p.EVT_MASS_FLUX_AT = s.BUFF_AT;
    read_option_record(s, p);
    // Taken directly after the option record, so that a refused option is reported with the place
    // of that record.
    const std::string place = input_place(p.unit);
    if (s.RUN_MODE != 0) list(s, "(1X,/10X,'TRANSPORT MASS REMOVAL INDEX ...(IFRACET) = ',I10)", p.IFRACET);
    list(s, "(1X,/10X,'FLAG FOR READING CROP COEFF......(ICCEVT) = ',I10)", p.ICCEVT);
    if (p.EVT_ZONE_COUNT >= 1)
        list(s, "(' EVTR (MAX ET FLUX) INPUT ZONALLY, IN TIME-SERIES ',"
                "' TABLE MAXIMUM NUMBER OF ZONES OF EVTR IN SIMULATION IS ',I10)",
             p.EVT_ZONE_COUNT);
    print_option(s, p.EVT_OPTION, place);
    define_units(s, p);
    reserve_arrays(s, p);
    // What the driver's gates read.
    s.ET_OPTION = p.EVT_OPTION;
    // Set only after the option has passed its check, so the driver acts on a valid setting.
    s.EVT_SERIES_SWITCH = p.EVT_ZONE_COUNT > 0 ? 1 : 0;
}

// Reads in file order: species fractions in the first period only, then the flags, surface, rates
// or zone index, extinction depth, layers and crop coefficients. Changing the order of two blocks
// would change the input format.
void EVT1_READ_PERIOD(SharedData& s, EvapotranspirationPackage& p) {
    list(s, BANNER, p.unit);
    if (s.KPER == 1 && p.IFRACET == 1)
        areal_read_species_fractions(s, p.unit, "FRACTION OF SPECIES MASS REMOVED ALONG WITH ET", 46,
                                     p.EVT_SPECIES_FRACTION(s), &evt1_items::SPECIES_FRACTION);
    read_flags(s, p);
    if (p.EVT_SURFACE_READ_FLAG < 0) {
        list(s, "(1X,/1X,'REUSING SURF FROM LAST STRESS PERIOD')");
    } else {
        const View<float> surf = p.SURF(s);
        UTIL_READ_REAL_ARRAY_2D(s, span_of(surf), "              ET SURFACE", s.NROW, s.NCOL, 0, p.unit, s.LIST_UNIT);
        // Brings the surface to the datum of the heads. Kept values were shifted when they were
        // read, so the reuse branch must not do it again.
        for (float& v : surf) v -= s.DATUM_ADJUSTMENT;
    }
    read_rates(s, p);
    if (p.EVT_DEPTH_READ_FLAG < 0)
        list(s, "(1X,/1X,'REUSING EXDP FROM LAST STRESS PERIOD')");
    else {
        UTIL_READ_REAL_ARRAY_2D(s, span_of(p.EXDP(s)), "        EXTINCTION DEPTH", s.NROW, s.NCOL, 0, p.unit,
                                s.LIST_UNIT);
        check_input_array(s, evt1_items::EXTINCTION_DEPTH, 0, span_of(p.EXDP(s)), s.NROW, s.NCOL);
    }
    // With the other options the layer flag is ignored and the input must hold no layer array.
    if (p.EVT_OPTION == 2) {
        if (p.EVT_LAYER_READ_FLAG < 0) {
            list(s, "(1X,/1X,'REUSING IEVT FROM LAST STRESS PERIOD')");
        } else {
            const View<std::int32_t> ievt = p.IEVT(s);
            UTIL_READ_INT_ARRAY_2D(s, span_of(ievt), "          ET LAYER INDEX", s.NROW, s.NCOL, 0, p.unit,
                                   s.LIST_UNIT);
            // A layer outside 1 to NLAY would lead to a node outside the grid, so it is refused at
            // input.
            areal_check_column_values(s, ievt, "EVT1", "ET LAYER INDEX IEVT", 1, s.NLAY, "NLAY");
        }
    }
    if (p.ICCEVT >= 1) {
        if (p.EVT_CROP_READ_FLAG >= 0) {
            UTIL_READ_REAL_ARRAY_2D(s, span_of(p.CROPCEVT(s)), "    CROP COEFFICIENT EVT", s.NROW, s.NCOL, 0, p.unit,
                                    s.LIST_UNIT);
            check_input_array(s, evt1_items::CROP_COEFFICIENT, 0, span_of(p.CROPCEVT(s)), s.NROW, s.NCOL);
        } else
            list(s, "(1X,/1X,'REUSING CROPCEVT FROM LAST STRESS PERIOD')");
    }
}

// Adds the flow to the equations as a constant above the surface and as a straight line in the
// head on the ramp. Nothing is added below the extinction depth.
void EVT1_FORMULATE(SharedData& s, EvapotranspirationPackage& p, View<float> rate) {
    const DoubleView hnew = s.HNEW();
    const View<float> exdp = p.EXDP(s);
    const View<float> surf = p.SURF(s);
    for_each_et_cell(s, p, [&](int n, std::size_t c) {
        const double h = hnew.get(static_cast<std::size_t>(n));
        const float r = rate(c), top = surf(c), depth = exdp(c);
        if (h >= static_cast<double>(top)) {
            float& rhs = s.RHS()(static_cast<std::size_t>(n));
            // Above the surface the flow -r does not depend on the head, so HDIAG stays as it is.
            // Moved to the right-hand side, the outflow changes sign and is added.
            rhs += r;
            return;
        }
        double q1 = 0.0;
        // Besides skipping cells without flow, this guards the division below: it lets through
        // only depths greater than 0, and delta is proportional to the depth.
        if (!evt1_flow(r, top, depth, h, q1)) return;
        const double delta = static_cast<double>(RAMP_STEP * depth);
        const float bottom = top - depth;
        double f2 = 0.0;
        // Evaluates the same ramp a little higher, with the same bottom and top as inside
        // evt1_flow. The two flows must come from one curve, or their difference would not be its
        // slope.
        SATFUN_PSEUDO_SOIL_SATURATION(h + delta, f2, top, bottom);
        const double q2 = -static_cast<double>(r) * f2;
        // Hands over the flow, its slope and the head at which both were taken, the three values
        // that define the tangent.
        areal_add_linearised(s, n, q1, (q2 - q1) / delta, h);
    });
}

// Recomputes the flows from the current heads instead of reusing the linearised terms. The nodal
// balance and, for RUN_MODE 1, the mass fluxes are updated even when output_flag is 0.
void EVT1_BUDGET(SharedData& s, EvapotranspirationPackage& p, View<float> rate, int output_flag) {
    const bool transport = s.RUN_MODE == 1;
    const View<float> mass_flux = p.EVT_MASS_FLUX(s);
    // Columns without flow are skipped in the loop, so they need this to show 0 instead of the
    // flux of an earlier step.
    if (transport) std::fill(mass_flux.begin(), mass_flux.end(), 0.0f);
    const bool save = s.ICBCFL != 0 && p.IEVTCB > 0;
    const View<float> buff = s.BUFF();
    // BUFF is shared, so it is cleared and filled only when a record is wanted. The record covers
    // the whole grid, including cells that the loop does not visit.
    if (save) std::fill(buff.begin(), buff.end(), 0.0f);
    const DoubleView hnew = s.HNEW();
    const View<float> exdp = p.EXDP(s);
    const View<float> surf = p.SURF(s);
    double out = 0.0;
    for_each_et_cell(s, p, [&](int n, std::size_t c) {
        double q = 0.0;
        if (!evt1_flow(rate(c), surf(c), exdp(c), hnew.get(static_cast<std::size_t>(n)), q)) return;
        if (save) buff(static_cast<std::size_t>(n)) = static_cast<float>(q);
        BUDGET_ADD_NODE_FLOW(s, n, q);
        // q is negative for water that leaves, so subtracting it builds a positive outflow total.
        out -= q;
        if (transport) mass_flux(c) = static_cast<float>(q);
    });
    if (output_flag == 0) return;
    if (save)
        UBUDSV(s, s.KSTP, s.KPER, ET_LABEL, p.IEVTCB, std::span<const float>(buff.data(), buff.size()), s.NCOL, s.NROW,
               s.NLAY, s.LIST_UNIT, s.PERTIM, s.TOTIM);
    BUDGET_ADD_TERM(s, ET_LABEL, 0.0, out);
}

}  // namespace pelorin
