/*
 * Recharge is given to at most one cell of each grid column and is cut back, or turned into
 * outflow, as the head there rises past a ponding elevation. Listed seepage-face nodes drain by
 * the same smoothed function, and in some transient runs water ponded above a cell's top is stored
 * and released. The define pass must come first, since it fixes the options and the array starts
 * in X that the views use; each period's input then fills those arrays. Formulation and budget
 * share the routines that pick the receiving cell, the drain conductance and the pond, so both
 * work on the same cells and flow laws.
 */
#include "boundaries/rsf4.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "aquifer/bcf4.hpp"
#include "basic/budget.hpp"
#include "basic/slots.hpp"
#include "boundaries/areal_columns.hpp"
#include "overland/olf1_depth_functions.hpp"
#include "utilities/array_readers.hpp"
#include "utilities/budget_records.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/opener.hpp"
#include "utilities/stop.hpp"
#include "utilities/word_parser.hpp"

namespace pelorin {
namespace {

// The 4-byte constants of the terms, widened where the arithmetic is 8-byte.
constexpr float DRAIN_FACTOR = 10000.0f;                               // seepage conductance per unit of COND_ROW, COND_COL
// Widening the 4-byte value keeps its rounding. A plain 8-byte 0.001 is a slightly different
// number and would shift the results in their last digits.
constexpr double SMOOTHING_HALF_WIDTH = static_cast<double>(0.001f);   // eps of the drain function
constexpr double DIFFERENCE_STEP = static_cast<double>(1.0e-4f);       // head step of the recharge and seepage slopes
constexpr double STORAGE_STEP = static_cast<double>(0.001f);           // head step of the ponded-depth slope
constexpr double DEPTH_BAND = static_cast<double>(1.0e-5f);            // smoothing height of the ponded depth
constexpr float TOP_MARGIN = 0.1f;       // ponded storage only with a head above TOP - 0.1
constexpr float PONDING_OFFSET = 0.01f;  // taken off every ponding elevation read
// With an elevation this high, h - e lies far below the smoothing zone, so the outflow is 0 and
// the recharge passes in full without a separate branch.
constexpr float NO_PONDING = 1.0e21f;    // ponding elevation without the seepage-face option

// Both labels are 16 characters wide with their leading blanks, which are part of the text handed
// to the record and budget routines.
const char* const RECHARGE_LABEL = "        RECHARGE";
const char* const PONDED_LABEL = "  PONDED STORAGE";

// The seepage-face list as the list engine reads, echoes and budgets it;
// the define texts of the engine are not used (the package reads its own
// option record).
const ListPackageKind SEEPAGE_KIND = [] {
    // Value initialisation leaves the fields not set below null, zero or false.
    ListPackageKind k{};
    k.id = "RSF4";
    k.entry_name = "SEEPAGE-FACE NODE";
    k.maximum_name = "MXSEEP";
    k.slot = slots::RCH;
    k.banner = "(1X,/1X,'RSF4 -- RECHARGE SEEPAGE FACE PACKAGE, 12/23/95 ',' INPUT READ FROM UNIT',I3)";
    k.reuse_line = "(1X,/1X,'REUSING SEEPAGE-FACE BOUNDS FROM LAST STRESS',' PERIOD')";
    k.too_many_line = "(1X,/1X,'INSEEP(',I8,') IS GREATER THAN MXSEEP(',I8,')')";
    k.count_line = "(1X,/1X,/,/,1X,I5,' SEEPAGE-FACE BOUNDARY NODES')";
    k.title = "               LAYER     ROW     COL   ELEVATION   BOUND NO.";
    k.dashes = 60;
    k.rule_indent = 15;
    // The single own value is the elevation in row column 4, which is why only the first datum
    // flag is set.
    k.own_values = 1;
    k.datum_adjusted = {true, false, false};
    k.transport_flow_column = true;
    k.rows_in_fixed_columns = true;
    k.echo_format = "(1X,15X,I5,I9,I8,G13.4,I8)";
    k.label = RECHARGE_LABEL;
    return k;
}();

template <class... A>
void list(const SharedData& s, std::string_view format, const A&... items) {
    fio::check_write(fio::write(s.LIST_UNIT, format, items...));
}

int columns_area(const SharedData& s) { return s.NCOL * s.NROW; }

// ---------------------------------------------------------------- define

void read_option_record(SharedData& s, RechargePackage& p, int& mxseep) {
    // The zeros matter: a flow run reads six items, so the seventh, the mass-flux unit, stays 0.
    std::array<std::int32_t, 7> v{};
    const std::size_t n = s.RUN_MODE != 0 ? 7 : 6;
    const std::span<std::int32_t> items(v.data(), n);
    if (s.FREE_FORMAT_FLAG != 0)
        fio::check_read(fio::read_list(p.unit, items));
    else
        fio::check_read(fio::read(p.unit, n == 7 ? "(7I10)" : "(6I10)", items));
    p.RECHARGE_OPTION = v[0];
    p.IRCHCB = v[1];
    p.SEEPAGE_FACE_OPTION = v[2];
    mxseep = v[3];
    p.RECHARGE_ZONE_COUNT = v[4];
    p.PONDING_POROSITY_FLAG = v[5];
    p.RECHARGE_MASS_FLUX_UNIT = v[6];
}

void print_option(const SharedData& s, int option, std::string_view place) {
    if (!in_domain(rsf4_items::RECHARGE_OPTION.accepts, option))
        refuse_layout(s, place, "(1X,'ILLEGAL OPTION CODE. SIMULATION ABORTING')");
    switch (option) {
        case 1: list(s, "(1X,'OPTION 1 -- RECHARGE TO TOP LAYER')"); break;
        case 2: list(s, "(1X,'OPTION 2 -- RECHARGE TO ONE SPECIFIED NODE IN EACH',' VERTICAL COLUMN')"); break;
        case 3: list(s, "(1X,'OPTION 3 -- RECHARGE TO HIGHEST ACTIVE NODE IN EACH',' VERTICAL COLUMN')"); break;
        default: break;
    }
}

void define_units(SharedData& s, const RechargePackage& p) {
    if (p.IRCHCB > 0) {
        list(s, "(1X,'CELL-BY-CELL FLOW TERMS WILL BE RECORDED ON UNIT',I3)", p.IRCHCB);
        // In RUN_MODE 2 the cell-by-cell file is an input of the run, in the other modes it is an
        // output, hence the different prompts and open arguments.
        if (s.RUN_MODE == 2)
            areal_open_unit(s, p.IRCHCB, "BINARY FILE NAME TO READ RSF C-B-C FLO TERMS?", "CRC", 1, 0);
        else
            areal_open_unit(s, p.IRCHCB, "BINARY FILE NAME TO SAVE RSF C-B-C FLO TERMS?", "CRC", 0, 0);
    }
    if (s.RUN_MODE != 0 && p.RECHARGE_MASS_FLUX_UNIT > 0) {
        list(s, "(1X,'CELL-BY-CELL FLUX TERMS WILL BE RECORDED ON UNIT',I3)", p.RECHARGE_MASS_FLUX_UNIT);
        areal_open_unit(s, p.RECHARGE_MASS_FLUX_UNIT, "BINARY FILE TO SAVE \"RSF\" C-B-C MASS FLUXES ?", "TRC", 0, 0);
    }
}

// The arrays in X in their order; an array that is not reserved takes the
// next free element (or the offset its absence names).
void reserve_arrays(SharedData& s, RechargePackage& p) {
    // The sequence of reservations decides where each array lies in X. The starts are kept in the
    // package, and the views are built from them.
    Workspaces& ws = s.ws;
    const int area = columns_area(s);
    const int start = ws.X_NEXT_FREE;
    // When the array is not wanted this returns the next free element without moving it, so the
    // start stays a usable position for a view of length 0.
    auto reserve_if = [&ws](bool on, int n) { return on ? ws.reserve_x(n) : ws.X_NEXT_FREE; };
    const bool transport = s.RUN_MODE != 0;
    const bool zones = p.RECHARGE_ZONE_COUNT > 0;
    p.RECH_AT = ws.reserve_x(area);
    p.RECHARGE_CONC_AT = reserve_if(transport, area * s.NSPECI);
    p.PNDEL_AT = ws.reserve_x(area);
    p.PONDING_POROSITY_AT = reserve_if(p.PONDING_POROSITY_FLAG != 0, area);
    p.list_at = ws.reserve_x(p.maximum * p.row_length);
    // Without transport the start falls back to that of BUFF and no storage is taken.
    p.RECHARGE_MASS_FLUX_AT = transport ? ws.reserve_x(area) : s.BUFF_AT;
    p.RECHARGE_ZONE_INDEX_AT = reserve_if(zones, area);
    p.ZNRCH_AT = reserve_if(zones, p.RECHARGE_ZONE_COUNT);
    // Without zones the base array is RECH itself, so writing through one view changes the other.
    // With zones the two are separate.
    p.RECHARGE_BASE_AT = zones ? ws.reserve_x(area) : p.RECH_AT;
    p.IRCH_AT = reserve_if(p.RECHARGE_OPTION == 2, area);
    // In a flow run with 100 columns, 20 seepage nodes and no options, this is 100 for RECH, 100
    // for PNDEL and 20 x 4 for the list, 280 in all.
    p.elements_reserved = ws.X_NEXT_FREE - start;
    list(s, "(1X,I10,' ELEMENTS OF X ARRAY USED FOR RSF4 PACKAGE')", p.elements_reserved);
    list(s, "(1X,I10,' ELEMENTS OF X ARRAY USED')", ws.X_NEXT_FREE - 1);
}

// ---------------------------------------------------------------- period input

void read_flags(SharedData& s, RechargePackage& p, int& inseep) {
    std::array<std::int32_t, 5> v{};
    if (s.FREE_FORMAT_FLAG == 0) {
        fio::check_read(fio::read(p.unit, "(5I10)", std::span<std::int32_t>(v)));
    } else {
        // The fifth flag is asked for in free format only in transport runs. In a flow run v[4]
        // then stays 0 and no concentrations are read.
        const std::size_t n = s.RUN_MODE != 0 ? 5 : 4;
        fio::check_read(fio::read_list(p.unit, std::span<std::int32_t>(v.data(), n)));
    }
    p.RECHARGE_READ_FLAG = v[0];
    p.RECHARGE_LAYER_READ_FLAG = v[1];
    p.PONDING_READ_FLAG = v[2];
    inseep = v[3];
    p.RECHARGE_CONC_READ_FLAG = v[4];
}

void read_recharge(SharedData& s, RechargePackage& p) {
    // A negative flag keeps the stored values, which are already volumetric. With zones it keeps
    // the zone index as well.
    if (p.RECHARGE_READ_FLAG < 0) {
        list(s, "(1X,/1X,'REUSING RECH FROM LAST STRESS PERIOD')");
        return;
    }
    const bool zones = p.RECHARGE_ZONE_COUNT > 0;
    // With zones the array read is the base array, and RECH is not touched here.
    const View<float> target = zones ? p.RECHARGE_BASE(s) : p.RECH(s);
    UTIL_READ_REAL_ARRAY_2D(s, span_of(target), "                RECHARGE", s.NROW, s.NCOL, 0, p.unit, s.LIST_UNIT);
    // Formulation and budget use RECH as a flow per column without an area factor, so the
    // conversion belongs to each fresh read. Repeating it on reused values would scale them twice.
    areal_to_volumetric(s, target);
    if (!zones) {
        p.RECH_WRITTEN.assign(target.size(), 1);
        return;
    }
    const View<std::int32_t> index = p.RECHARGE_ZONE_INDEX(s);
    UTIL_READ_INT_ARRAY_2D(s, span_of(index), "RECHARGE ZONE INDEX ARRY", s.NROW, s.NCOL, 0, p.unit, s.LIST_UNIT);
    // Zone 0 is accepted besides the zones 1 to RECHARGE_ZONE_COUNT.
    areal_check_column_values(s, index, "RSF4", "RECHARGE ZONE INDEX", 0, p.RECHARGE_ZONE_COUNT, "RECHARGE_ZONE_COUNT");
}

void read_concentrations(SharedData& s, RechargePackage& p) {
    if (p.RECHARGE_CONC_READ_FLAG < 0) {
        list(s, "(1X,/1X,'REUSING CONC FROM LAST STRESS PERIOD')");
        return;
    }
    if (p.RECHARGE_CONC_READ_FLAG == 0) return;
    const bool transport = s.RUN_MODE != 0;
    // In a flow run the flag itself is the number of arrays. They are read and dropped, which
    // moves the file on to the ponding input that follows.
    const int arrays = transport ? s.NSPECI : p.RECHARGE_CONC_READ_FLAG;
    const auto area = static_cast<std::size_t>(columns_area(s));
    // BUFF serves as scratch space here, so its first NCOL x NROW values are lost.
    const std::span<float> buffer = span_of(s.BUFF()).first(area);
    for (int k = 1; k <= arrays; ++k) {
        UTIL_READ_REAL_ARRAY_2D(s, buffer, "           RECHARGE CONC", s.NROW, s.NCOL, 0, p.unit, s.LIST_UNIT);
        // Species follow one another in whole grids: with 100 columns, species 3 starts 200
        // elements after the first.
        if (transport) std::copy(buffer.begin(), buffer.end(), p.RECHARGE_CONC(s).begin() + (k - 1) * area);
    }
}

void read_ponding(SharedData& s, RechargePackage& p) {
    const View<float> pndel = p.PNDEL(s);
    // This test comes before the reuse flag, so without the seepage-face option the flag has no
    // effect and the array is refilled every period.
    if (p.SEEPAGE_FACE_OPTION == 0) {
        std::fill(pndel.begin(), pndel.end(), NO_PONDING);
        return;
    }
    // The flag governs the porosity too: both arrays are read, or both are kept.
    if (p.PONDING_READ_FLAG < 0) {
        list(s, "(1X,/1X,'REUSING PNDEL FROM LAST STRESS PERIOD')");
        return;
    }
    UTIL_READ_REAL_ARRAY_2D(s, span_of(pndel), "       PONDING ELEVATION", s.NROW, s.NCOL, 0, p.unit, s.LIST_UNIT);
    if (p.PONDING_POROSITY_FLAG != 0) {
        UTIL_READ_REAL_ARRAY_2D(s, span_of(p.PONDING_POROSITY(s)), "        PONDING POROSITY", s.NROW, s.NCOL, 0,
                                p.unit, s.LIST_UNIT);
        check_input_array(s, rsf4_items::PONDING_POROSITY, 0, span_of(p.PONDING_POROSITY(s)), s.NROW, s.NCOL);
    }
    // Done only after a fresh read, because on reused values the datum and the offset would be
    // taken off again. An elevation of 12.5 with a datum of 10 is stored as about 2.49.
    for (float& v : pndel) v = (v - s.DATUM_ADJUSTMENT) - PONDING_OFFSET;
}

void read_layer_index(SharedData& s, RechargePackage& p) {
    // The layer flag is read every period but counts only with option 2, the one case in which
    // IRCH has storage.
    if (p.RECHARGE_OPTION != 2) return;
    if (p.RECHARGE_LAYER_READ_FLAG < 0) {
        list(s, "(1X,/1X,'REUSING IRCH FROM LAST STRESS PERIOD')");
        return;
    }
    const View<std::int32_t> irch = p.IRCH(s);
    UTIL_READ_INT_ARRAY_2D(s, span_of(irch), "    RECHARGE LAYER INDEX", s.NROW, s.NCOL, 0, p.unit, s.LIST_UNIT);
    areal_check_column_values(s, irch, "RSF4", "RECHARGE LAYER INDEX IRCH", 1, s.NLAY, "NLAY");
}

// ---------------------------------------------------------------- terms

// Node of the cell that takes the recharge of column (row i, column j), 0
// when the column has none: under an overland node (active or fixed), at an
// inactive or fixed-head cell, at an IRCH that was never read (0), or with
// option 3 when the first cell from the top that is not inactive is fixed.
int receiving_node(SharedData& s, const RechargePackage& p, int i, int j) {
    const View<std::int32_t> ibound = s.IBOUND();
    const int c = areal_column(s, i, j);
    // Overland nodes are numbered after the subsurface ones, in column order. With 300 subsurface
    // nodes, column 7 has overland node 307.
    if (s.OLF_NODE_COUNT >= 1 && ibound(static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT + c)) != 0) return 0;
    // Turns a layer into a node only where IBOUND is positive. Fixed heads (negative) and inactive
    // cells (0) both give 0, which callers take as no receiving cell.
    auto active = [&](int layer) {
        const int n = s.node(layer, i, j);
        return ibound(static_cast<std::size_t>(n)) > 0 ? n : 0;
    };
    switch (p.RECHARGE_OPTION) {
        case 1: return active(1);
        case 2: {
            const int layer = p.IRCH(s)(static_cast<std::size_t>(c));
            // The range test keeps a layer outside the grid from being turned into a node number.
            return layer >= 1 && layer <= s.NLAY ? active(layer) : 0;
        }
        default:
            for (int layer = 1; layer <= s.NLAY; ++layer) {
                // The search ends at the first cell that is not 0, not at the first positive one.
                // IBOUND values 0, -1, 1 from the top therefore give no receiving cell: the fixed
                // head takes the recharge, and it does not pass to layer 3.
                if (ibound(static_cast<std::size_t>(s.node(layer, i, j))) != 0) return active(layer);
            }
            return 0;
    }
}

// Subsurface nodes run layer by layer. With 100 columns, node 100 is in layer 1 and node 101 in
// layer 2; without the -1, node 100 would count as layer 2. Not meant for overland nodes.
int layer_of(const SharedData& s, int n) { return (n - 1) / columns_area(s) + 1; }

// Seepage conductance of cell n: 10000 times the larger of its row and
// column conductances (4-byte products), at least 10000.
double drain_conductance(SharedData& s, int n) {
    const auto k = static_cast<std::size_t>(n);
    const float row = DRAIN_FACTOR * s.COND_ROW()(k);
    const float column = DRAIN_FACTOR * s.COND_COL()(k);
    // The factor is also the floor, so a cell without row or column conductance can still drain.
    // Conductances 0.5 and 2 give 5000 and 20000, hence 20000; two zeros give 10000.
    return static_cast<double>(std::max({row, column, DRAIN_FACTOR}));
}

// Flow of the column's recharge R at head h, with ponding elevation e.
double recharge_flow(double r, double f, double h, double e) { return r - rsf4_seepage_outflow(f, h - e); }

// A flow q(h) and its forward-difference slope into cell n.
template <class Flow>
void add_flow_term(SharedData& s, int n, double h, Flow&& q) {
    const double q0 = q(h);
    // The slope is needed because the flow bends near the ponding elevation. With r = 5, f = 10000
    // and h - e = 0.01 the flow is 5 - 100 = -95; at the stepped head it is -96, so the slope is
    // -10000, the full drain conductance.
    const double slope = (q(h + DIFFERENCE_STEP) - q0) / DIFFERENCE_STEP;
    areal_add_linearised(s, n, q0, slope, h);
}

// The pond over receiving cell n of column (i, j), when the cell takes
// ponded storage now: the cell's top (the datum of the ponded depth), the
// plan area of the pond (the column width, stored into DELC in
// axisymmetric runs, times DELR) and its porosity factor. None when both
// heads of the cell are at least 0.1 below its top, or when its layer has
// no top elevation.
struct Pond {
    double top = 0.0;
    double area = 0.0;
    // A factor of 1 counts the whole pond volume as water.
    double porosity = 1.0;
};
// The pond is filled only when the result is true; on false the caller must leave it unused.
bool pond_of(SharedData& s, const RechargePackage& p, int n, int i, int j, Pond& pond) {
    const int slab = BCF4_TOP_SLAB(s, layer_of(s, n));
    if (slab < 1) return false;
    const float top = s.TOP()(static_cast<std::size_t>(bcf4_slab_cell(s, slab, i, j)));
    const auto k = static_cast<std::size_t>(n);
    // Taking the higher of the old and new heads keeps a pond that empties during the step. With
    // top 10, old head 10.3 and new head 9.7, a test of the new head alone would drop the cell and
    // lose the water it releases.
    const double highest = std::max(s.HOLD().get(k), s.HNEW().get(k));
    if (!(highest > static_cast<double>(top - TOP_MARGIN))) return false;
    const auto c = static_cast<std::size_t>(areal_column(s, i, j));
    pond.top = static_cast<double>(top);
    // DELR is indexed by the areal column number c, not by j.
    pond.area = static_cast<double>(areal_column_width(s, i, j) * s.DELR()(c));
    pond.porosity = p.PONDING_POROSITY_FLAG != 0 ? static_cast<double>(p.PONDING_POROSITY(s)(c)) : 1.0;
    return true;
}

double ponded_depth(double h, const Pond& pond) {
    double d = 0.0;
    // The depth comes back through d. The smoothing gives the solver a gradual change where the
    // head crosses the top, instead of a sharp corner.
    UTIL_SMOOTHED_DEPTH(h, pond.top, SMOOTHED_DEPTH_FLAT_SLOPE, d, DEPTH_BAND);
    return d;
}

// The ponded volume change A (d1 - d0) leaves the cell as storage,
// linearised in h with the slope of the depth over 0.001.
void add_ponded_storage(SharedData& s, int n, double h, const Pond& pond) {
    // Storage volume per unit of depth, divided by the step length, so DELT must not be 0. The
    // ponded-storage flag is set only when ISS is 0.
    const double a = pond.area / s.DELT * pond.porosity;
    const double d0 = ponded_depth(s.HOLD().get(static_cast<std::size_t>(n)), pond);
    const double d1 = ponded_depth(h, pond);
    const double d2 = ponded_depth(h + STORAGE_STEP, pond);
    const double slope = (d2 - d1) * a / STORAGE_STEP;
    // A rising pond takes water out of the cell, hence the minus signs. With area 100, DELT 2 and
    // porosity 1, a is 50; a depth going from 0.1 to 0.3 gives a flow of -10 into the cell.
    areal_add_linearised(s, n, -a * (d1 - d0), -slope, h);
}

template <class F>
void for_each_receiving_cell(SharedData& s, const RechargePackage& p, F&& f) {
    for (int i = 1; i <= s.NROW; ++i) {
        for (int j = 1; j <= s.NCOL; ++j) {
            const int n = receiving_node(s, p, i, j);
            // Columns without a receiving cell are skipped, so callers always get a valid node
            // together with the 1-based column number c.
            if (n != 0) f(n, i, j, static_cast<std::size_t>(areal_column(s, i, j)));
        }
    }
}

// ---------------------------------------------------------------- budget

// Layer of each column's receiving cell for the compact record (option 2:
// IRCH where it names a layer), 1 where there is none.
void fill_receiving_layers(SharedData& s, RechargePackage& p) {
    p.RECEIVING_LAYER.assign(static_cast<std::size_t>(columns_area(s)), 1);
    // With option 2 the layer is taken straight from IRCH, so it is recorded even where that cell
    // is inactive and receives nothing.
    if (p.RECHARGE_OPTION == 2) {
        const View<std::int32_t> irch = p.IRCH(s);
        for (std::size_t c = 1; c <= irch.size(); ++c)
            if (irch(c) >= 1 && irch(c) <= s.NLAY) p.RECEIVING_LAYER[c - 1] = irch(c);
        return;
    }
    // c counts from 1 while the vector counts from 0, hence c - 1. Columns not visited keep the 1
    // assigned above.
    for_each_receiving_cell(s, p, [&](int n, int, int, std::size_t c) { p.RECEIVING_LAYER[c - 1] = layer_of(s, n); });
}

void ponded_storage_budget(SharedData& s, RechargePackage& p) {
    const int mode = list_cbc_mode(p.cbc_unit, s.ICBCFL);
    const View<float> buff = s.BUFF();
    // BUFF still holds the recharge flows at this point, so it must be emptied before the ponded
    // rates go in, or cells without a pond would report recharge.
    if (mode != 0) std::fill(buff.begin(), buff.end(), 0.0f);
    double volume_in = 0.0, volume_out = 0.0;
    for_each_receiving_cell(s, p, [&](int n, int i, int j, std::size_t) {
        Pond pond;
        if (!pond_of(s, p, n, i, j, pond)) return;
        const auto k = static_cast<std::size_t>(n);
        const double d0 = ponded_depth(s.HOLD().get(k), pond);
        const double d1 = ponded_depth(s.HNEW().get(k), pond);
        // Positive when the pond falls and releases water to the cell.
        const double released = -(d1 - d0) * pond.area * pond.porosity;
        // Volumes are summed and rates derived from them. A depth falling from 0.3 to 0.1 over an
        // area of 100 releases 20; with DELT 2 that is a rate of 10 into the cell.
        const double rate = released / s.DELT;
        if (mode != 0) buff(k) = static_cast<float>(rate);
        // Done whatever the record mode, so the node flows include ponded storage even when
        // nothing is saved.
        BUDGET_ADD_NODE_FLOW(s, n, rate);
        // Each cell counts on one side only, by the sign of its own change. Inflow and outflow of
        // different cells are not netted, and volume_out is kept positive.
        if (released > 0.0) volume_in += released;
        if (released < 0.0) volume_out -= released;
    });
    const std::span<const float> values(buff.data(), buff.size());
    if (mode == 1)
        UBUDSV(s, s.KSTP, s.KPER, PONDED_LABEL, p.cbc_unit, values, s.NCOL, s.NROW, s.NLAY, s.LIST_UNIT, s.PERTIM,
               s.TOTIM);
    if (mode == 2)
        UBDSV1(s.KSTP, s.KPER, PONDED_LABEL, p.cbc_unit, values, s.NCOL, s.NROW, s.NLAY, s.LIST_UNIT, s.DELT,
               s.PERTIM, s.TOTIM);
    BUDGET_ADD_TERM_VOLUMES(s, PONDED_LABEL, static_cast<float>(volume_in / s.DELT),
                            static_cast<float>(volume_out / s.DELT), volume_in, volume_out);
}

}  // namespace

// ---------------------------------------------------------------- views

View<float> RechargePackage::RECH(SharedData& s) const {
    return s.ws.x_real(RECH_AT, static_cast<std::size_t>(columns_area(s)));
}
View<float> RechargePackage::RECHARGE_CONC(SharedData& s) const {
    // One grid of columns per species, species varying slowest. Outside transport the length is 0,
    // since the start then names space that belongs to the next array.
    return s.ws.x_real(RECHARGE_CONC_AT, s.RUN_MODE != 0 ? static_cast<std::size_t>(columns_area(s) * s.NSPECI) : 0);
}
View<float> RechargePackage::PNDEL(SharedData& s) const {
    return s.ws.x_real(PNDEL_AT, static_cast<std::size_t>(columns_area(s)));
}
View<float> RechargePackage::PONDING_POROSITY(SharedData& s) const {
    return s.ws.x_real(PONDING_POROSITY_AT, PONDING_POROSITY_FLAG != 0 ? static_cast<std::size_t>(columns_area(s)) : 0);
}
View<float> RechargePackage::RECHARGE_MASS_FLUX(SharedData& s) const {
    // Length 0 outside transport, because the start then points into BUFF.
    return s.ws.x_real(RECHARGE_MASS_FLUX_AT, s.RUN_MODE != 0 ? static_cast<std::size_t>(columns_area(s)) : 0);
}
View<std::int32_t> RechargePackage::RECHARGE_ZONE_INDEX(SharedData& s) const {
    return s.ws.x_int(RECHARGE_ZONE_INDEX_AT, RECHARGE_ZONE_COUNT > 0 ? static_cast<std::size_t>(columns_area(s)) : 0);
}
View<float> RechargePackage::ZNRCH(SharedData& s) const {
    // The count comes from input and may be negative; without the max it would turn into a huge
    // unsigned length.
    return s.ws.x_real(ZNRCH_AT, static_cast<std::size_t>(std::max(RECHARGE_ZONE_COUNT, 0)));
}
View<float> RechargePackage::RECHARGE_BASE(SharedData& s) const {
    // Has its full length with or without zones, as the start is that of RECH when there are none.
    return s.ws.x_real(RECHARGE_BASE_AT, static_cast<std::size_t>(columns_area(s)));
}
View<std::int32_t> RechargePackage::IRCH(SharedData& s) const {
    return s.ws.x_int(IRCH_AT, RECHARGE_OPTION == 2 ? static_cast<std::size_t>(columns_area(s)) : 0);
}

// ---------------------------------------------------------------- life cycle

double rsf4_seepage_outflow(double f, double x) {
    const double eps = SMOOTHING_HALF_WIDTH;
    if (x <= -eps) return 0.0;
    // A parabola joins the zero branch to the straight line, matching value and slope at both
    // ends: 0 and 0 at -eps, f eps and f at eps. At x = 0 it gives f eps / 4, so f = 10000 with
    // eps 0.001 already drains 2.5.
    if (x < eps) return f * ((x + eps) * (x + eps) / (4.0 * eps));
    return f * x;
}

void RSF4_ALLOCATE(SharedData& s, RechargePackage& p) {
    p.unit = s.iunit(slots::RCH);
    list(s, SEEPAGE_KIND.banner, p.unit);
    areal_open_unit(s, p.unit, "RECHARGE SEEPAGE FACE BOUNDARY PACKAGE INPUT ", "RCH", 1, 1);
    read_option_record(s, p, p.maximum);
    // Taken right after the option record is read, because the option and list checks below report
    // this place.
    const std::string place = input_place(p.unit);
    p.count = 0;
    // A row holds layer, row, column and elevation. Transport runs add a fifth value, the node's
    // flow, which flow_column points to.
    p.row_length = s.RUN_MODE != 0 ? 5 : 4;
    p.flow_column = s.RUN_MODE != 0 ? 5 : 0;
    // A negative IRCHCB gives unit 0 for the list engine, while the value read stays in IRCHCB.
    p.cbc_unit = std::max(p.IRCHCB, 0);
    if (s.RUN_MODE == 0) p.RECHARGE_MASS_FLUX_UNIT = 0;
    p.RECHARGE_MASS_FLUX_AT = s.BUFF_AT;
    print_option(s, p.RECHARGE_OPTION, place);
    define_units(s, p);
    // read_ponding tests for exactly 0, while other places test for at least 1. Without this step
    // a negative option would make it read ponding elevations.
    if (p.SEEPAGE_FACE_OPTION < 0) p.SEEPAGE_FACE_OPTION = 0;
    if (p.SEEPAGE_FACE_OPTION >= 1) list(s, "(1X,'RECHARGE SEEPAGE FACE OPTION IS ACTIVE')");
    list(s, "(1X,'MAXIMUM OF',I5,' SEEPAGE-FACE BOUNDARY NODES')", p.maximum);
    check_list_maximum(s, p, SEEPAGE_KIND, place);
    if (p.RECHARGE_ZONE_COUNT > 0) {
        list(s, "(1X,'RECHARGE INPUT ZONALLY, IN TIME-SERIES TABLE')");
        list(s, "(1X,'MAXIMUM NUMBER OF ZONES OF RECHARGE IN SIMULATION IS ',I10)", p.RECHARGE_ZONE_COUNT);
    }
    // Ponded storage needs a change over time (ISS 0), ponding elevations and VS layers. The flag
    // is settled here once, so formulation and budget agree on it.
    p.PONDED_STORAGE_FLAG = (s.ISS == 0 && p.SEEPAGE_FACE_OPTION >= 1 && s.VS_LAYER_COUNT > 0) ? 1 : 0;
    reserve_arrays(s, p);
    // What the driver's gates read.
    s.RECHARGE_OPTION = p.RECHARGE_OPTION;
    s.RCH_SERIES_SWITCH = p.RECHARGE_ZONE_COUNT > 0 ? 1 : 0;
}

void RSF4_READ_PERIOD(SharedData& s, RechargePackage& p) {
    list(s, SEEPAGE_KIND.banner, p.unit);
    int inseep = 0;
    read_flags(s, p, inseep);
    const std::string flags_place = input_place(p.unit);
    // The readers run in the order in which their data stand in the file: recharge and zones,
    // concentrations, ponding and porosity, layer index, seepage list. Each leaves the file where
    // the next one starts, so the calls cannot be swapped.
    read_recharge(s, p);
    read_concentrations(s, p);
    read_ponding(s, p);
    read_layer_index(s, p);
    read_list_entries(s, p, SEEPAGE_KIND, inseep, flags_place);
}

void RSF4_FORMULATE(SharedData& s, RechargePackage& p) {
    const DoubleView hnew = s.HNEW();
    const View<float> rech = p.RECH(s);
    const View<float> pndel = p.PNDEL(s);
    for_each_receiving_cell(s, p, [&](int n, int i, int j, std::size_t c) {
        const double h = hnew.get(static_cast<std::size_t>(n));
        const double r = static_cast<double>(rech(c));
        const double e = static_cast<double>(pndel(c));
        const double f = drain_conductance(s, n);
        // The whole net flow is linearised, not just the outflow. While the head is well below the
        // ponding elevation the slope is 0 and the recharge acts as a fixed inflow.
        add_flow_term(s, n, h, [&](double x) { return recharge_flow(r, f, x, e); });
        if (p.PONDED_STORAGE_FLAG != 1) return;
        Pond pond;
        if (pond_of(s, p, n, i, j, pond)) add_ponded_storage(s, n, h, pond);
    });
    for_each_entry(s, p, [&](const ListEntry& seep) {
        if (!seep.active) return;
        const int n = static_cast<int>(seep.node);
        const double e = static_cast<double>(seep.row(4));
        const double f = drain_conductance(s, n);
        // A listed node only loses water: the flow is 0 or negative, and no recharge is involved.
        // If the cell also receives recharge, both terms add up in it.
        add_flow_term(s, n, hnew.get(seep.node), [&](double x) { return -rsf4_seepage_outflow(f, x - e); });
    });
}

void RSF4_BUDGET(SharedData& s, RechargePackage& p, int output_flag) {
    const bool transport = s.RUN_MODE == 1;
    const View<float> mass_flux = p.RECHARGE_MASS_FLUX(s);
    if (transport) {
        std::fill(mass_flux.begin(), mass_flux.end(), 0.0f);
        // Clears the stored flow of every row first, because the seepage loop below skips inactive
        // nodes, which would otherwise keep the flow of an earlier call. Column 5 exists whenever
        // RUN_MODE is not 0.
        for (int k = 1; k <= p.count; ++k) p.row(s, k)(5) = 0.0f;
    }
    ListBudgetPass pass(s, p, SEEPAGE_KIND, output_flag);
    if (pass.mode() != 0) pass.clear_buffer();
    const DoubleView hnew = s.HNEW();
    const View<float> rech = p.RECH(s);
    const View<float> pndel = p.PNDEL(s);
    for_each_receiving_cell(s, p, [&](int n, int i, int j, std::size_t c) {
        // The flow is evaluated at the current head with the nonlinear law itself, not with the
        // linearised form used in the formulation.
        const double q = recharge_flow(static_cast<double>(rech(c)), drain_conductance(s, n),
                                       hnew.get(static_cast<std::size_t>(n)), static_cast<double>(pndel(c)));
        pass.cell_flow(ListCell{layer_of(s, n), i, j}, q);
        if (transport) mass_flux(c) = static_cast<float>(q);
    });
    // Comes after the column loop because it is handed the column flows gathered there, and before
    // the pass is finished because it also receives the running rates. An unset channel_share is
    // skipped.
    if (s.iunit(slots::CHF) >= 1 && s.ICHRCH == 2 && p.channel_share)
        p.channel_share(RechargePackage::RECHARGE_BUDGET_CALLER, mass_flux, pass.mode(), pass.rate_in, pass.rate_out);
    for_each_entry(s, p, [&](const ListEntry& seep) {
        if (!seep.active) return;
        const double e = static_cast<double>(seep.row(4));
        const double q = -rsf4_seepage_outflow(drain_conductance(s, static_cast<int>(seep.node)), hnew.get(seep.node) - e);
        pass.cell_flow(seep.cell, q);
        pass.store_flow(seep.row, q);
    });
    // With output_flag 0 the call ends once the flows are worked out: no record, no budget entry
    // and no ponded-storage term.
    if (output_flag == 0) return;
    // The compact recharge record pairs the buffer with one layer per column, so the layers are
    // refreshed just before it is written.
    if (pass.mode() == 2 && pass.records()) {
        fill_receiving_layers(s, p);
        const View<float> buff = s.BUFF();
        UBDSV3(s.KSTP, s.KPER, RECHARGE_LABEL, p.cbc_unit, std::span<const float>(buff.data(), buff.size()),
               std::span<const std::int32_t>(p.RECEIVING_LAYER), p.RECHARGE_OPTION, s.NCOL, s.NROW, s.NLAY,
               s.LIST_UNIT, s.DELT, s.PERTIM, s.TOTIM);
    }
    pass.finish(true);
    // Must stay last, since it reuses BUFF for its own rates and would wipe the recharge flows
    // before they are recorded.
    if (p.PONDED_STORAGE_FLAG == 1) ponded_storage_budget(s, p);
}

}  // namespace pelorin
