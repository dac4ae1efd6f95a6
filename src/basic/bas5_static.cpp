// BAS5_ALLOCATE, BAS5_COUNT_ACTIVE_NODES and BAS5_READ_STATIC: the basic
// arrays in X and their static input.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "basic/bas5.hpp"
#include "basic/ato4.hpp"
#include "basic/bas5_io.hpp"
#include "basic/oc.hpp"
#include "basic/slots.hpp"
#include "utilities/array_readers.hpp"
#include "utilities/opener.hpp"
#include "utilities/word_parser.hpp"

namespace pelorin {

using bas5_io::put;
using bas5_io::read_record_text;

namespace {

// n1 x n2 x ... elements of X (each factor 0 or more), the product formed so
// that it cannot overflow: a product past the 4-byte counter marks X as
// overflowed, as any reservation that does not fit, and the allocation step
// stops the run.
int reserve_x_product(Workspaces& ws, std::initializer_list<int> factors) {
    std::int64_t elements = 1;
    for (int f : factors) {
        elements *= std::max(f, 0);
        if (elements > INT32_MAX) return ws.reserve_x(-1);
    }
    return ws.reserve_x(static_cast<int>(elements));
}

const std::string BOUNDARY_NAME = "          BOUNDARY ARRAY";
const std::string INITIAL_HEAD_NAME = "            INITIAL HEAD";

// Reads a layered integer array (the boundary array): one array per layer,
// or one cross-section array of NCOL x NLAY.
void read_layered_ints(SharedData& s, std::int32_t* values, int in, int out) {
    const std::size_t nodes = static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT);
    if (s.IXSEC_FLAG != 0) {
        UTIL_READ_INT_ARRAY_2D(s, {values, nodes}, BOUNDARY_NAME, s.NLAY, s.NCOL, -1, in, out);
        return;
    }
    const std::size_t per_layer = static_cast<std::size_t>(s.NCOL) * s.NROW;
    for (int k = 1; k <= s.NLAY; ++k)
        UTIL_READ_INT_ARRAY_2D(s, {values + (k - 1) * per_layer, per_layer}, BOUNDARY_NAME, s.NROW,
                               s.NCOL, k, in, out);
}

void read_layered_reals(SharedData& s, float* values, int in, int out) {
    const std::size_t nodes = static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT);
    if (s.IXSEC_FLAG != 0) {
        UTIL_READ_REAL_ARRAY_2D(s, {values, nodes}, INITIAL_HEAD_NAME, s.NLAY, s.NCOL, -1, in, out);
        return;
    }
    const std::size_t per_layer = static_cast<std::size_t>(s.NCOL) * s.NROW;
    for (int k = 1; k <= s.NLAY; ++k)
        UTIL_READ_REAL_ARRAY_2D(s, {values + (k - 1) * per_layer, per_layer}, INITIAL_HEAD_NAME,
                                s.NROW, s.NCOL, k, in, out);
}

// Positions of the units that a pre-pass reads besides its own file, so
// that they can be put back afterwards: the read pass must find the same
// data there again. A unit that was not connected is rewound (it was
// opened during the pre-pass, at its start).
class UnitPositions {
public:
    // Looks at the control record that is next on `in` and remembers the
    // unit it names, if another one; the record is left to be read.
    void note_array_unit(int in) {
        const std::int64_t at = fio::tell(in);
        std::string record;
        if (read_record_text(in, record, 80) != fio::Io::Ok) {
            fio::seek(in, at);
            return;
        }
        fio::seek(in, at);
        const int unit = location_of(record);
        if (unit == 0 || unit == in || unit == NAME_FILE_UNIT || saved_.count(unit)) return;
        saved_[unit] = fio::is_connected(unit) ? fio::tell(unit) : -1;
    }
    void restore() const {
        for (const auto& [unit, at] : saved_) {
            if (!fio::is_connected(unit)) continue;
            if (at < 0) {
                fio::rewind(unit);
            } else {
                fio::seek(unit, at);
            }
        }
    }

private:
    // The unit of an "EXTERNAL" record or of the fixed-column form (whose
    // negative location means binary on the absolute value); 0 otherwise.
    static int location_of(std::string record) {
        int cursor = 1, first = 0, last = 0, n = 0;
        float r = 0.0f;
        UTIL_PARSE_WORD(record, cursor, first, last, 1, n, r, -1, 0);
        const std::string word = record.substr(first - 1, last - first + 1);
        if (word == "CONSTANT" || word == "INTERNAL" || word == "OPEN/CLOSE") return 0;
        if (word == "EXTERNAL") {
            UTIL_PARSE_WORD(record, cursor, first, last, 2, n, r, -1, 0);
            return std::abs(n);
        }
        int location = 0;
        if (fio::read_from(record, "(I10)", location) != fio::Io::Ok) return 0;
        return std::abs(location);
    }

    std::map<int, std::int64_t> saved_;
};

template <class T>
std::vector<T> work_array(std::size_t n, const char* failure) {
    try {
        return std::vector<T>(n);
    } catch (const std::bad_alloc&) {
        fio::write_list(0, std::string(failure));
        stop_run(EXIT_INPUT_ERROR, failure);
    }
}

// Skips `count` records of a formatted unit.
void skip_records(int unit, int count) {
    std::string line;
    for (int i = 0; i < count; ++i) fio::check_read(fio::read_line(unit, line));
}

// The overland static arrays up to the activity array, read only to count
// the active overland nodes; the overland file is put back after its first
// two records.
void count_overland_activity(SharedData& s, int scratch, UnitPositions& positions) {
    const int unit = s.iunit(slots::OLF);
    const int ncr = s.NCOL * s.NROW;
    std::vector<std::int32_t> activity = work_array<std::int32_t>(ncr, "allocating IBOUNDOL failed");
    std::vector<double> surface = work_array<double>(static_cast<std::size_t>(ncr) * 6,
                                                     "allocating IBOUND failed");
    std::vector<float> initial = work_array<float>(s.SUBSURFACE_NODE_COUNT + 1,
                                                   "allocating IBOUND failed");
    positions.note_array_unit(unit);
    UTIL_READ_REAL_ARRAY_PREPASS(s, {initial.data(), static_cast<std::size_t>(ncr)}, BOUNDARY_NAME, s.NROW, s.NCOL, 0, unit, scratch);
    for (int a = 0; a < 6; ++a) {
        positions.note_array_unit(unit);
        UTIL_READ_DOUBLE_ARRAY_2D(s, DoubleView(surface.data() + a * ncr, ncr), BOUNDARY_NAME, s.NROW, s.NCOL, 0,
                                  unit, scratch);
    }
    positions.note_array_unit(unit);
    UTIL_READ_INT_ARRAY_2D(s, activity, BOUNDARY_NAME, s.NROW, s.NCOL, 0, unit, scratch);
    s.NONZERO_IBOUNDOL_COUNT += static_cast<int>(
        std::count_if(activity.begin(), activity.end(), [](std::int32_t v) { return v != 0; }));
    fio::rewind(unit);
    skip_records(unit, 2);
}

}  // namespace

void BAS5_ALLOCATE(SharedData& s) {
    const int lst = s.LIST_UNIT;
    s.IOFLG_COLUMNS = s.RUN_MODE != 0 ? 6 : 4;
    write_bas5_banner(s);
    if (s.FREE_FORMAT_FLAG == 0) {
        fio::check_read(fio::read(s.BAS_UNIT, "(2I10)", s.IAPART, s.ISTRT));
    } else {
        fio::check_read(fio::read_list(s.BAS_UNIT, s.IAPART, s.ISTRT));
    }
    if (s.iunit(slots::PG4) != 0 || s.iunit(slots::LMG) != 0 || s.iunit(slots::PG5) != 0 || s.RUN_MODE != 0 ||
        s.OLF_NODE_COUNT != 0 || s.MXCHN != 0)
        s.IAPART = 1;
    if (s.IAPART != 0) {
        put(lst, "(1X,'ARRAYS RHS AND BUFF WILL HAVE SEPARATE MEMORY ALLOCATIONS')");
    } else {
        put(lst, "(1X,'ARRAYS RHS AND BUFF WILL SHARE MEMORY.')");
    }
    if (s.RUN_MODE == 2) s.ISTRT = 0;
    if (s.ISTRT != 0) {
        put(lst, "(1X,'INITIAL HEAD WILL BE KEPT THROUGHOUT THE SIMULATION')");
    } else {
        put(lst, "(1X,'INITIAL HEAD WILL NOT BE KEPT THROUGHOUT THE',' SIMULATION, WHICH MEANS')");
        put(lst, "(1X,'DRAWDOWN CANNOT BE CALCULATED')");
    }

    Workspaces& ws = s.ws;
    const int start = ws.X_NEXT_FREE;
    const int nodes = s.NCOL * s.NROW * s.NLAY;
    const int ncr = s.NCOL * s.NROW;
    const int n = s.OLF_NODE_COUNT + s.MXCHN + s.WL5_NODE_COUNT + nodes;
    s.HNEW_AT = ws.reserve_x_double(n);
    s.HOLD_AT = ws.reserve_x_double(n);
    s.IBOUND_AT = ws.reserve_x(n);
    s.IBOUND_OLF_AT = s.IBOUND_AT + nodes;
    s.IBOUND_CHF_AT = s.IBOUND_OLF_AT + s.OLF_NODE_COUNT;
    s.HPREV_AT = ws.reserve_x_double(n);
    if (s.RUN_MODE == 2) {
        // Transport on saved flows: the cell equations are never formed, so
        // the five cell arrays and BUFF share one block.
        const int block = ws.reserve_x(n);
        s.COND_ROW_AT = s.COND_COL_AT = s.COND_VERT_AT = s.HDIAG_AT = s.RHS_AT = s.BUFF_AT = block;
    } else {
        s.COND_ROW_AT = ws.reserve_x(nodes);
        s.COND_COL_AT = ws.reserve_x(nodes);
        s.COND_VERT_AT = ws.reserve_x(nodes);
        s.HDIAG_AT = ws.reserve_x(nodes);
        s.RHS_AT = ws.reserve_x(nodes);
    }
    s.DELR_AT = ws.reserve_x(ncr);
    s.DELC_AT = ws.reserve_x(ncr);
    s.IOFLG_AT = ws.reserve_x((s.NLAY + 3) * s.IOFLG_COLUMNS);
    if (s.RUN_MODE != 2) s.BUFF_AT = s.IAPART != 0 ? ws.reserve_x(n) : s.RHS_AT;
    if (s.RUN_MODE != 0) {
        s.FACE_FLOW_LENGTH = nodes;
        s.FACE_FLOW_CELLS_AT = ws.reserve_x(3 * nodes);
        s.FACE_FLOW_OLF_AT = ws.reserve_x(3 * s.OLF_NODE_COUNT);
        s.FACE_FLOW_CHF_AT = reserve_x_product(ws, {3, s.MXCHN});
        // The channel define step points the face flows at its own array,
        // which it fills. The junction work block after them is reserved
        // and counted, but the channel's transport reads the junction flows
        // of the channel package itself.
        reserve_x_product(ws, {s.MXJUN_DIM, s.MXBRN_DIM, s.MXBRN_DIM});
    } else {
        s.FACE_FLOW_LENGTH = 0;
        s.FACE_FLOW_CELLS_AT = s.FACE_FLOW_OLF_AT = s.FACE_FLOW_CHF_AT = s.BUFF_AT;
    }
    s.STRT_AT = s.ISTRT != 0 ? ws.reserve_x(nodes) : s.HOLD_AT;

    put(lst, "(1X,I12,' ELEMENTS IN X ARRAY ARE USED BY BAS')", ws.X_NEXT_FREE - start);
    put(lst, "(1X,I12,' ELEMENTS OF X ARRAY USED')", ws.X_NEXT_FREE - 1);
}

namespace {

// The pre-pass proper: reads the boundary array (and the overland arrays)
// with their echo on the scratch unit.
void count_nonzero_entries(SharedData& s, int scratch) {
    const int nodes = s.NCOL * s.NROW * s.NLAY;
    std::vector<std::int32_t> boundary = work_array<std::int32_t>(nodes, "allocating IBOUND failed");
    UnitPositions positions;
    const int layer_arrays = s.IXSEC_FLAG != 0 ? 1 : s.NLAY;
    const int per_array = s.IXSEC_FLAG != 0 ? nodes : s.NCOL * s.NROW;
    for (int k = 1; k <= layer_arrays; ++k) {
        positions.note_array_unit(s.BAS_UNIT);
        UTIL_READ_INT_ARRAY_2D(s, {boundary.data() + (k - 1) * per_array, static_cast<std::size_t>(per_array)}, BOUNDARY_NAME,
                               s.IXSEC_FLAG != 0 ? s.NLAY : s.NROW, s.NCOL,
                               s.IXSEC_FLAG != 0 ? -1 : k, s.BAS_UNIT, scratch);
    }
    s.NONZERO_IBOUND_COUNT += static_cast<int>(
        std::count_if(boundary.begin(), boundary.end(), [](std::int32_t v) { return v != 0; }));
    boundary = {};
    fio::rewind(s.BAS_UNIT);
    skip_records(s.BAS_UNIT, 5);
    if (s.iunit(slots::OLF) >= 1) count_overland_activity(s, scratch, positions);
    positions.restore();
}

// Copies the scratch echo to the listing, so that the message of a reader
// that stopped the run during the pre-pass is not lost with the scratch file.
void copy_scratch_to_listing(int scratch, int listing) {
    fio::rewind(scratch);
    fio::copy_records(scratch, listing);
}

}  // namespace

void BAS5_COUNT_ACTIVE_NODES(SharedData& s) {
    const int scratch = UTIL_FIND_FREE_UNIT_ABOVE_10();
    if (!fio::open(scratch, "", fio::Form::Formatted, fio::Status::Scratch)) {
        fio::write_list(0, std::string(" Error: cannot open the scratch file of the active-node count"));
        stop_run(EXIT_INPUT_ERROR, "scratch open failed");
    }
    try {
        count_nonzero_entries(s, scratch);
    } catch (const RunStop&) {
        copy_scratch_to_listing(scratch, s.LIST_UNIT);
        fio::close(scratch, true);
        throw;
    }
    fio::close(scratch, true);
}

void BAS5_READ_STATIC(SharedData& s) {
    const int lst = s.LIST_UNIT;
    const int nodes = s.SUBSURFACE_NODE_COUNT;
    std::vector<float> heads(nodes);
    write_bas5_banner(s);
    put(lst, "('1'/1X,A/1X,A)", s.HEADING[0], s.HEADING[1]);

    View<std::int32_t> ibound = s.IBOUND();
    read_layered_ints(s, ibound.data(), s.BAS_UNIT, lst);
    if (s.RUN_MODE != 0) {
        s.FIXED_HEAD_CELL_COUNT = static_cast<int>(
            std::count_if(ibound.begin(), ibound.begin() + nodes, [](std::int32_t v) { return v < 0; }));
    } else {
        s.CONC_SAVE_UNIT = 0;
    }
    s.NCHD_TOTAL = s.FIXED_HEAD_CELL_COUNT;

    bas5_io::blank_line(lst);
    fio::check_write(fio::write_list(lst, std::string(" NUMBER OF ACTIVE NODES IN BAS")));
    const int per_layer = s.NCOL * s.NROW;
    int total = 0;
    for (int k = 1; k <= s.NLAY; ++k) {
        const auto first = ibound.begin() + (k - 1) * per_layer;
        const int count = static_cast<int>(
            std::count_if(first, first + per_layer, [](std::int32_t v) { return v != 0; }));
        total += count;
        put(lst, "(I10,' FOR LAYER',I5)", count, k);
    }
    put(lst, "('  TOTAL NUMBER OF ACTIVE NODES =',I12)", total);

    if (s.FREE_FORMAT_FLAG == 0) {
        fio::check_read(fio::read(s.BAS_UNIT, "(2F10.0)", s.NO_FLOW_HEAD, s.DATUM_ADJUSTMENT));
    } else {
        fio::check_read(fio::read_list(s.BAS_UNIT, s.NO_FLOW_HEAD, s.DATUM_ADJUSTMENT));
    }
    put(lst, "(/1X,'AQUIFER HEAD WILL BE SET TO ',1PG11.5,' AT ALL NO-FLOW NODES (IBOUND=0).')",
        s.NO_FLOW_HEAD);
    if (s.iunit(slots::SFR) >= 1 || s.iunit(slots::LK3) >= 1) s.DATUM_ADJUSTMENT = 0.0f;
    put(lst, "(/1X,'DATUM ADJUSTMENT IS',1PG15.6)", s.DATUM_ADJUSTMENT);

    read_layered_reals(s, heads.data(), s.BAS_UNIT, lst);
    DoubleView hnew = s.HNEW();
    DoubleView hold = s.HOLD();
    const double datum = s.DATUM_ADJUSTMENT;
    for (int i = 1; i <= nodes; ++i) {
        const double h = static_cast<double>(heads[i - 1]) - datum;
        hold(i) = h;
        hnew(i) = ibound(i) == 0 ? static_cast<double>(s.NO_FLOW_HEAD) : h;
    }
    if (s.ISTRT != 0) {
        View<float> strt = s.STRT();
        for (int i = 1; i <= nodes; ++i) strt(i) = static_cast<float>(hold.get(i));
    }
    for (BudgetEntry& e : s.BUDGET_TABLE) {
        e.cumulative_in = e.cumulative_out = e.rate_in = e.rate_out = 0.0f;
    }
    if (s.iunit(slots::ATO) < 1) {
        OC_READ_STATIC(s);
    } else {
        ATO4_READ_STATIC(s);
    }
}

}  // namespace pelorin
