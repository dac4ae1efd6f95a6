// Time-varying material properties: input, listing, the step update of the
// flow package's properties and the storage-change terms (see tmp1.hpp).
#include "aquifer/tmp1.hpp"

#include <algorithm>
#include <cstdio>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "aquifer/bcf4.hpp"
#include "aquifer/hfb1.hpp"
#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

// The view is built from the stored offset at each call, so it means nothing until reserve has set
// TMP1_TIMES_AT; the other accessors depend on reserve in the same way. Indices into the views
// start at 1.
DoubleView TmpPackage::TMP1_TIMES(SharedData& s) const {
    return s.ws.x_double(TMP1_TIMES_AT, static_cast<std::size_t>(TMP1_TIME_COUNT));
}
View<std::int32_t> TmpPackage::TMP1_CELL_ROW(SharedData& s) const {
    return s.ws.x_int(TMP1_CELL_ROW_AT, static_cast<std::size_t>(TMP1_CELL_COUNT));
}
View<std::int32_t> TmpPackage::TMP1_CELL_COL(SharedData& s) const {
    return s.ws.x_int(TMP1_CELL_COL_AT, static_cast<std::size_t>(TMP1_CELL_COUNT));
}
View<std::int32_t> TmpPackage::TMP1_CELL_LAYER(SharedData& s) const {
    return s.ws.x_int(TMP1_CELL_LAYER_AT, static_cast<std::size_t>(TMP1_CELL_COUNT));
}
// One property's table, stored cell by cell: the series of cell n fills positions (n - 1) x
// TMP1_TIME_COUNT + 1 to n x TMP1_TIME_COUNT. With 3 times, the first factor of cell 2 is at
// position 4. The read pass and factor_at both rely on this layout.
DoubleView TmpPackage::factors(SharedData& s, int at) const {
    return s.ws.x_double(at, static_cast<std::size_t>(TMP1_TIME_COUNT) * static_cast<std::size_t>(TMP1_CELL_COUNT));
}

namespace {

constexpr std::string_view PROMPT = "TIME-VARYING MATERIAL PROPERTY (TMP) PACKAGE INPUT    ";

[[noreturn]] void abort_with(const SharedData& s, const char* note, std::string_view format) {
    stop_with_listing(s, note, format);
}

// The five properties in the order of the input.
struct Property {
    // Pointers to members let the same loops serve all five properties: p.*flag is the switch read
    // from input and p.*factors_at the start of that property's table in X.
    int TmpPackage::*flag;
    int TmpPackage::*factors_at;
    const InputItem* factor;
};
// The order is binding in two places: the factor series of a cell are read in it, and the arrays
// `working` and `bases` in TMP1_ADVANCE are matched to it by position. A change here needs the
// same change there.
constexpr Property PROPERTIES[5] = {
    {&TmpPackage::TMP1_HYD_COND_FLAG, &TmpPackage::TMP1_HYD_COND_FACTORS_AT, &tmp1_items::HYD_COND_FACTOR},
    {&TmpPackage::TMP1_VERTICAL_K_FLAG, &TmpPackage::TMP1_VERTICAL_K_FACTORS_AT, &tmp1_items::VERTICAL_K_FACTOR},
    {&TmpPackage::TMP1_LEAKANCE_FLAG, &TmpPackage::TMP1_LEAKANCE_FACTORS_AT, &tmp1_items::LEAKANCE_FACTOR},
    {&TmpPackage::TMP1_STORAGE_PRIMARY_FLAG, &TmpPackage::TMP1_STORAGE_PRIMARY_FACTORS_AT,
     &tmp1_items::STORAGE_PRIMARY_FACTOR},
    {&TmpPackage::TMP1_STORAGE_SECONDARY_FLAG, &TmpPackage::TMP1_STORAGE_SECONDARY_FACTORS_AT,
     &tmp1_items::STORAGE_SECONDARY_FACTOR},
};

// A negative factor would give a negative conductivity, leakance or storage.
void check_factors(const SharedData& s, int unit, const Property& q, int cell, const std::vector<double>& series) {
    // The series index starts at 0, while the label handed to the check counts times from 1, as
    // the listing of the times does.
    for (std::size_t t = 0; t < series.size(); ++t) {
        check_input_value(s, unit, *q.factor, series[t],
                          std::string(q.factor->name) + " " + std::to_string(t + 1) + " OF CELL " +
                              std::to_string(cell));
    }
}

// Every array of the package addresses layer k at slab k: the layers must
// all be variably saturated layers of type 3 or 4. The listing's message
// is written first, the console's own after it, so that the console shows
// its own lines alone and not the listing's below them.
void check_layer_codes(const SharedData& s) {
    for (int k = 1; k <= s.NLAY; ++k) {
        // The two codes are held apart: 40 in LAYAVG and 3 or 4 in LAYCON together make the 43 or
        // 44 named in the message.
        if (s.LAYAVG[k - 1] == 40 && bcf4_type_in(s.LAYCON[k - 1], {3, 4})) continue;
        fio::check_write(fio::write_list(s.LIST_UNIT, std::string(50, '=')));
        fio::check_write(fio::write_list(s.LIST_UNIT, std::string("ERROR: LAYCON MUST BE 43 OR 44")));
        fio::check_write(fio::write_list(s.LIST_UNIT, std::string(50, '=')));
        fio::check_write(fio::write_list(0, std::string(51, '=')));
        fio::check_write(fio::write_list(0, std::string("ERROR: LAYCON MUST BE 43 OR 44")));
        fio::check_write(fio::write_list(0, std::string(51, '=')));
        stop_run(EXIT_INPUT_ERROR, "time-varying properties need layer codes 43 or 44");
    }
}

// The cell count that does not fit X is refused at `counts_place`, its record.
void reserve(SharedData& s, TmpPackage& p, std::string_view counts_place) {
    // Taken before the first reservation, so that the count listed at the end covers the times as
    // well as the cells and tables.
    const int first = s.ws.X_NEXT_FREE;
    const int n = p.TMP1_TIME_COUNT, c = p.TMP1_CELL_COUNT;
    p.TMP1_TIMES_AT = s.ws.reserve_x_double(n);
    // The cells and the factor tables: 3 + 10 n elements per cell.
    const int cells = reserve_list_elements(s, "TMP1", "TMP1_CELL_COUNT", c, 3 + 10 * n, counts_place);
    // One block is cut up by hand here: three integer lists of c elements, then five tables of 2 n
    // c each, since a double takes two elements of X. With 4 times and 10 cells that is 30 + 5 x
    // 80 = 430, which equals 10 x (3 + 10 x 4). A further list or property must also enter the
    // per-cell count passed to the reservation above.
    p.TMP1_CELL_ROW_AT = cells;
    p.TMP1_CELL_COL_AT = p.TMP1_CELL_ROW_AT + c;
    p.TMP1_CELL_LAYER_AT = p.TMP1_CELL_COL_AT + c;
    int at = p.TMP1_CELL_LAYER_AT + c;
    // A table is set aside for a property even when its flag is off, which keeps the per-cell
    // count independent of the flags.
    for (const Property& q : PROPERTIES) {
        p.*q.factors_at = at;
        at += 2 * n * c;
    }
    write_listing(s, "(1X,I8,' ELEMENTS IN X ARRAY ARE USED FOR TIME-VARYING MATERIAL PROPERTIES')",
                  s.ws.X_NEXT_FREE - first);
    write_listing(s, "(1X,I10,' ELEMENTS OF X ARRAY USED')", s.ws.X_NEXT_FREE - 1);
}

// Values five to a line: the first line by `first`, the others by `more`,
// each followed by the values as G14.6.
void list_values(const SharedData& s, const std::string& first_lead, const std::string& more_lead,
                 const std::vector<double>& values) {
    // The repeat count in the format follows the values left over: 7 values give a line of 5 and
    // then a line ending in 2G14.6. An empty vector writes nothing.
    for (std::size_t at = 0; at < values.size(); at += 5) {
        const std::size_t m = std::min<std::size_t>(5, values.size() - at);
        const std::string format = "(" + (at == 0 ? first_lead : more_lead) + std::to_string(m) + "G14.6)";
        write_listing(s, format, std::span<const double>(values.data() + at, m));
    }
}

void list_times(const SharedData& s, const std::vector<double>& times) {
    const int n = static_cast<int>(times.size());
    write_listing(s, "(1X,I5,' TIMES FOR SPECIFYING MATERIAL PROPERTIES:')", n);
    for (int at = 1; at <= n; at += 5) {
        const int m = std::min(5, n - at + 1);
        std::vector<std::int32_t> numbers;
        for (int t = at; t < at + m; ++t) numbers.push_back(t);
        // A single number on the line needs its own format, because the general one would then
        // contain the repeat count 0.
        const std::string format = m > 1 ? "(16X,I8," + std::to_string(m - 1) + "I12)" : "(16X,I8)";
        write_listing(s, format, std::span<const std::int32_t>(numbers));
    }
    // The rule is 12 dashes per time up to a full line of five: 3 times give 36 dashes, 5 or more
    // give 60.
    write_listing(s, "(17X,A)", std::string(static_cast<std::size_t>(std::min(12 * n, 60)), '-'));
    list_values(s, "17X,", "17X,", times);
}

// The times read at `place`: a first time other than 0 and a time below
// the one before are each refused there; when both are found, the first is
// listed and the second stops the run.
void check_times(const SharedData& s, const std::vector<double>& times, std::string_view place) {
    std::vector<std::string> refusals;
    // Reading element 0 needs at least one time, which TMP1_ALLOCATE has made sure of by refusing
    // a smaller count.
    if (times[0] != 0.0)
        refusals.push_back(
            refusal_layout("(1X,'STARTING TIME FOR TIME-VARYING MATERIAL PROPERTIES MUST',' BE ZERO. ABORTING.')"));
    for (std::size_t t = 1; t < times.size(); ++t) {
        // Equal neighbours pass, and they describe a sudden change. With times 0, 10, 10, 20,
        // find_interval gives the second factor at t = 10 and, just after it, starts from the
        // third.
        if (times[t] < times[t - 1]) {
            refusals.push_back(
                refusal_layout("(1X,'TIMES FOR TIME-VARYING MATERIAL PROPERTIES MUST INCREASE.','  ABORTING.')"));
            break;
        }
    }
    if (refusals.empty()) return;
    // All refusals but the last are written as plain listing lines, because refuse_input ends the
    // run and nothing after it would be seen.
    for (std::size_t r = 0; r + 1 < refusals.size(); ++r)
        write_listing(s, "(A)", " " + std::string(place) + ": " + refusals[r]);
    refuse_input(s, place, refusals.back());
}

// Factor f of cell n at the interval (lower, upper) and weight w.
float factor_at(const DoubleView& table, int count, int n, int lower, int upper, float w) {
    // Cell n counts from 1, so base is the number of factors stored before its series, and the
    // time numbers lower and upper, also from 1, are added to it. The result is (1 - w) fl + w fu:
    // with w = 0.25, fl = 1 and fu = 3 it is 0.75 + 0.75 = 1.5.
    const auto base = static_cast<std::size_t>((n - 1) * count);
    const double fl = table(base + static_cast<std::size_t>(lower));
    const double fu = table(base + static_cast<std::size_t>(upper));
    return static_cast<float>(static_cast<double>(1.0f - w) * fl + static_cast<double>(w) * fu);
}

// Lower and upper are time numbers from 1, and w is the share of the upper one. The defaults, with
// w = 1, take the factors of the first time unchanged.
struct Interval {
    int lower = 1, upper = 1;
    float w = 1.0f;
};

// The interval of the times that holds t, searched from the first one, so
// that a shorter repeated attempt finds its own interval again; the weight
// stays within 0 and 1. Beyond the last time the last factors hold.
Interval find_interval(SharedData& s, TmpPackage& p, double t) {
    const DoubleView times = p.TMP1_TIMES(s);
    const int n = p.TMP1_TIME_COUNT;
    // With one time there is no interval to search, and the general ending would return time
    // number 0 as the lower end, which is outside the table.
    if (n == 1) {
        p.TMP1_INTERVAL = 1;
        return {1, 1, 1.0f};
    }
    // The first interval whose upper end is not below t is taken, so a t equal to a given time
    // belongs to the interval that ends there. For times 0, 10, 30 and t = 15 the search passes j
    // = 1 and stops at j = 2 with w = 5 / 20 = 0.25.
    for (int j = 1; j <= n - 1; ++j) {
        const double upper = times(static_cast<std::size_t>(j + 1));
        if (t <= upper) {
            const double lower = times(static_cast<std::size_t>(j));
            p.TMP1_INTERVAL = j;
            const double span = upper - lower;
            // The times never decrease, so a span of 0 can be met here just in the first interval,
            // when the second time is 0 too; the weight 1 then takes the later factors and avoids
            // a division by zero.
            const double w = span > 0.0 ? (t - lower) / span : 1.0;
            return {j, j + 1, static_cast<float>(std::clamp(w, 0.0, 1.0))};
        }
    }
    // Past the last time the pair is still n - 1 and n, with all the weight on n, while
    // TMP1_INTERVAL is set to n itself.
    p.TMP1_INTERVAL = n;
    return {n - 1, n, 1.0f};
}

// The length comes from the destination, so the source must hold at least as many values.
void copy_values(View<float> from, View<float> to) { std::copy(from.begin(), from.begin() + to.size(), to.begin()); }

// The flow package's conductances recomputed from the rebuilt properties
// with the heads at the end of its static input in place of the current
// heads, which are put back afterwards.
void recompute_conductances(SharedData& s, Bcf4Package& bcf) {
    // The heads are swapped in place because BCF4_CONDUCTANCES takes no head argument, only the
    // shared data. The current heads of all nodes are kept in a local copy, since HNEW is
    // overwritten for active and inactive cells alike.
    const int nodes = s.SUBSURFACE_NODE_COUNT;
    DoubleView hnew = s.HNEW();
    const DoubleView base_head = s.ws.x_double(bcf.TMP1_BASE_HEAD_AT, static_cast<std::size_t>(nodes));
    std::vector<double> current(static_cast<std::size_t>(nodes));
    for (int n = 1; n <= nodes; ++n) {
        current[static_cast<std::size_t>(n - 1)] = hnew(n);
        hnew(n) = static_cast<double>(base_head(n));
    }
    BCF4_CONDUCTANCES(s, bcf);
    View<std::int32_t> ibound = s.IBOUND();
    for (int n = 1; n <= nodes; ++n) {
        // IBOUND is looked at after the call, so a cell that stands at 0 by then keeps the head
        // the call left in HNEW instead of getting its former one back.
        if (ibound(n) != 0) hnew(n) = current[static_cast<std::size_t>(n - 1)];
    }
    if (s.SOIL_FUNCTION_CODE > 10) {
        // The scaled primary storage has to be copied before BCF4_CELL_CENTER_TERMS runs, as that
        // call is given both arrays; otherwise it would get the unscaled or previous step's copy
        // beside the new values. It is passed the base heads, as the conductances were.
        copy_values(s.STORAGE_PRIMARY(), bcf.STORAGE_PRIMARY_BASE(s));
        if (s.ISS == 0) {
            BCF4_CELL_CENTER_TERMS(base_head, s.NLAY, s.NCOL, s.NROW, s.STORAGE_PRIMARY(), s.STORAGE_SECONDARY(),
                                   bcf.STORAGE_PRIMARY_BASE(s), s.TOP(), s.BOTTOM(),
                                   std::span<const int>(s.LAYCON.data(), static_cast<std::size_t>(s.NLAY)),
                                   bcf.air_phase(s));
        }
    }
}

// The saved vectors get a size only when their flag is on, so the flag tests also keep the code
// from indexing an empty vector. Cells with IBOUND of 0 or below are passed over and keep the
// value saved earlier.
void keep_storage(SharedData& s, TmpPackage& p) {
    View<std::int32_t> ibound = s.IBOUND();
    const View<float> primary = s.STORAGE_PRIMARY(), secondary = s.STORAGE_SECONDARY();
    for (int n = 1; n <= s.SUBSURFACE_NODE_COUNT; ++n) {
        if (ibound(n) <= 0) continue;
        const auto i = static_cast<std::size_t>(n - 1);
        if (p.TMP1_STORAGE_PRIMARY_FLAG > 0) p.TMP1_OLD_STORAGE_PRIMARY[i] = primary(n);
        if (p.TMP1_STORAGE_SECONDARY_FLAG > 0) p.TMP1_OLD_STORAGE_SECONDARY[i] = secondary(n);
    }
}

// A vector that already has its size is left as it is, values included. Setting fail_allocation
// takes the same path as a real shortage of memory, which ends the run.
void allocate_saved(const TmpPackage& p, std::vector<float>& v, std::size_t n) {
    try {
        if (p.fail_allocation) throw std::bad_alloc();
        if (v.empty()) v.assign(n, 0.0f);
    } catch (const std::bad_alloc&) {
        fio::check_write(fio::write_list(0, std::string("allocating BUFFOLF failed")));
        stop_run(EXIT_INPUT_ERROR, "allocating BUFFOLF failed");
    }
}

// Change of the storage terms of cell n since the step start.
float storage_change(SharedData& s, const TmpPackage& p, int n) {
    const auto i = static_cast<std::size_t>(n - 1);
    float ds = 0.0f;
    if (p.TMP1_STORAGE_PRIMARY_FLAG > 0) ds += s.STORAGE_PRIMARY()(n) - p.TMP1_OLD_STORAGE_PRIMARY[i];
    if (p.TMP1_STORAGE_SECONDARY_FLAG > 0) ds += s.STORAGE_SECONDARY()(n) - p.TMP1_OLD_STORAGE_SECONDARY[i];
    return ds;
}

// Saturated thickness of cell n at the step start, never below 0.
float start_thickness(SharedData& s, int n) {
    // The head is capped at the cell top and the bottom is taken off. For a cell from 0 to 10, a
    // head of 4 gives 4, a head of 12 gives 10 and a head of -2 gives 0.
    const auto ho = static_cast<float>(static_cast<double>(s.HOLD()(n)));
    return std::max(std::min(ho, s.TOP()(n)) - s.BOTTOM()(n), 0.0f);
}

}  // namespace

// ---------------------------------------------------------------- input

void TMP1_ALLOCATE(SharedData& s, TmpPackage& p, const Bcf4Package& bcf) {
    // Opens the package file, stops the run for settings the package does not support, reads the
    // two count records and then either cancels the package or reserves its arrays. Reading the
    // times and cells is left to TMP1_READ_STATIC, which needs the offsets set here.
    p.unit = s.iunit(slots::TMP);
    write_listing(s, "('0','TMP1 -- TIME-VARYING MATERIAL PROPERTY PACKAGE, VER. 1,29/12/10',' INPUT READ FROM',I3)",
                  p.unit);
    open_package_unit(s, p.unit, PROMPT, static_cast<int>(PROMPT.size()), "TMP", 1, 1);
    if (s.iunit(slots::BCF) == 0)
        abort_with(s, "time-varying properties without the flow package",
                   "(1X,'SIMULATION ABORTING. TMP PACKAGE ONLY COMPATIBLE ','BCF4 FLOW PACKAGE.')");
    if (s.ISS != 0)
        abort_with(s, "time-varying properties in a steady run",
                   "(1X,'SIMULATION ABORTING. TMP PACKAGE ONLY SUPPORTS ','TRASIENT FLOW WITH BCF4 PACKAGE.')");
    check_layer_codes(s);
    fio::check_read(fio::read(p.unit, "(16I10)", p.TMP1_TIME_COUNT, p.TMP1_PRINT_FLAG));
    // The place is noted straight after its read, since the next read on the unit moves on; the
    // count checks further down name this record.
    const std::string times_record = input_place(p.unit);
    fio::check_read(fio::read(p.unit, "(16I10)", p.TMP1_CELL_COUNT, p.TMP1_HYD_COND_FLAG, p.TMP1_VERTICAL_K_FLAG,
                              p.TMP1_LEAKANCE_FLAG, p.TMP1_STORAGE_PRIMARY_FLAG, p.TMP1_STORAGE_SECONDARY_FLAG));
    const std::string cells_record = input_place(p.unit);
    // This and the next mismatch are only listed: the flags stay as read, so the factor series are
    // still expected in the input.
    if (bcf.VERTICAL_K_FLAG == 1 && p.TMP1_LEAKANCE_FLAG == 1) {
        write_listing(s, "(1X,'WARNING.  DO NOT NEED TO READ ','TIME-VARIENT LEAKANCES IN TMP1 PACKAGE BECAUSE ',"
                         "'VERTICAL HYDRAULIC CONDUCTIVITIES ','ARE READ IN BCF4 PACKAGE ',"
                         "'-> TMP1 PACKAGE WILL READ INPUT ANYWAYS BUT LEAKANCES ',"
                         "'WILL BE RECOMPUTED FROM VERTICAL HYDRAULIC CONDUCTIVITIES')");
    }
    // Without vertical conductivities in the flow package, TMP1_ADVANCE skips the rebuilding of
    // the leakances, which is why the scaled values have no effect on them.
    if (bcf.VERTICAL_K_FLAG == 0 && p.TMP1_VERTICAL_K_FLAG != 0) {
        write_listing(s, "(1X,'WARNING.  SHOULD READ ','VERTICAL HYDRAULIC CONDUCTIVITIES IN BCF4 PACKAGE IF ',"
                         "'THEY ARE TO BE MADE TIME-VARIENT IN TMP1 PACKAGE ',"
                         "'-> TMP1 PACKAGE WILL READ INPUT ANYWAYS BUT SIMULATION ','WILL NOT BE IMPACTED')");
    }
    // Tested before the number of times, so an input with no cells cancels the package even if its
    // time count is also 0. Clearing the slot and returning here leaves X without any reservation
    // for the package.
    if (p.TMP1_CELL_COUNT < 1) {
        write_listing(s, "(1X,'TIME-VARYING MATERIAL PROPERTY OPTION ','CANCELLED.'/1X,'NO CELLS WERE SPECIFIED.')");
        s.iunit(slots::TMP) = 0;
        return;
    }
    if (p.TMP1_TIME_COUNT < 1)
        refuse_layout(s, times_record, "(1X,'SIMULATION ABORTING.  NOT ENOUGH TIMES ','SPECIFIED FOR TMP1 PACKAGE.')");
    if (p.TMP1_TIME_COUNT == 1) {
        write_listing(s, "(1X,' SPECIFIED TIME-VARYING MATERIAL PROPERTY VALUES ',"
                         "'WILL REMAIN CONSTANT FOR ENTIRE SIMULATION.')");
    } else {
        write_listing(s, "(1X,'TOTAL OF',I5,' TIMES WILL BE USED TO DEFINE ','TIME-VARYING MATERIAL PROPERTY VALUES.')",
                      p.TMP1_TIME_COUNT);
    }
    write_listing(s, "(1X,'TIME-VARYING MATERIAL PROPERTY VALUES ','WILL BE SPECIFIED AT A TOTAL OF',I5,"
                     "' GROUNDWATER CELLS')",
                  p.TMP1_CELL_COUNT);
    p.TMP1_INTERVAL = 1;
    reserve(s, p, cells_record);
}

// Reads the times and then, cell by cell, the indices and one factor series for each flagged
// property. A series holds one factor per time, so its length is fixed by the first record of the
// define pass.
void TMP1_READ_STATIC(SharedData& s, TmpPackage& p) {
    write_listing(s, "(/2X,'TMP1 -- TIME-VARYING MATERIAL PROPERTY PACKAGE, VER. 1,29/12/10',' INPUT READ FROM',I3)",
                  p.unit);
    const int nt = p.TMP1_TIME_COUNT;
    std::vector<double> times(static_cast<std::size_t>(nt));
    fio::check_read(fio::read_list(p.unit, std::span<double>(times)));
    const std::string times_place = input_place(p.unit);
    // Listed before the check, so that times which are refused can still be seen in the listing.
    if (p.TMP1_PRINT_FLAG >= 1) list_times(s, times);
    check_times(s, times, times_place);
    p.TMP1_TIMES(s).copy_from(times.data());

    std::vector<double> series(static_cast<std::size_t>(nt));
    for (int n = 1; n <= p.TMP1_CELL_COUNT; ++n) {
        int layer = 0, row = 0, column = 0;
        fio::check_read(fio::read_list(p.unit, layer, row, column));
        const std::string cell_place = input_place(p.unit);
        // The indices are checked before they are stored, because TMP1_ADVANCE turns them into a
        // node number and writes to that node without a further test.
        check_list_index(s, "TMP1", "CELL", n, "LAYER", layer, "NLAY", s.NLAY, cell_place);
        check_list_index(s, "TMP1", "CELL", n, "ROW", row, "NROW", s.NROW, cell_place);
        check_list_index(s, "TMP1", "CELL", n, "COLUMN", column, "NCOL", s.NCOL, cell_place);
        p.TMP1_CELL_LAYER(s)(static_cast<std::size_t>(n)) = layer;
        p.TMP1_CELL_ROW(s)(static_cast<std::size_t>(n)) = row;
        p.TMP1_CELL_COL(s)(static_cast<std::size_t>(n)) = column;
        // The number of factors stored before this cell's, to which time numbers from 1 are added,
        // as in factor_at.
        const auto first = static_cast<std::size_t>((n - 1) * nt);
        // The place of each factor series read, which names a zero factor.
        std::string series_places[5];
        for (std::size_t q_at = 0; q_at < 5; ++q_at) {
            const Property& q = PROPERTIES[q_at];
            // A property that is switched off has no record in the input, so nothing is read for
            // it and the next record belongs to the next flagged property.
            if (p.*q.flag <= 0) continue;
            fio::check_read(fio::read_list(p.unit, std::span<double>(series)));
            series_places[q_at] = input_place(p.unit);
            check_factors(s, p.unit, q, n, series);
            const DoubleView table = p.factors(s, p.*q.factors_at);
            for (int t = 1; t <= nt; ++t) table(first + static_cast<std::size_t>(t)) = series[static_cast<std::size_t>(t - 1)];
        }
        if (p.TMP1_HYD_COND_FLAG <= 0) continue;
        for (std::size_t q_at = 0; q_at < 5; ++q_at) {
            const Property& q = PROPERTIES[q_at];
            if (p.*q.flag <= 0) continue;
            const DoubleView table = p.factors(s, p.*q.factors_at);
            for (int t = 1; t <= nt; ++t) {
                if (table(first + static_cast<std::size_t>(t)) == 0.0)
                    refuse_layout(s, series_places[q_at],
                                  "(1X,'SIMULATION ABORTING.  SCALING ','FACTORS IN TMP1 PACKAGE CANNOT BE ZERO')");
            }
        }
        if (p.TMP1_PRINT_FLAG < 1) continue;
        for (const Property& q : PROPERTIES) {
            const DoubleView table = p.factors(s, p.*q.factors_at);
            std::vector<double> values(static_cast<std::size_t>(nt));
            for (int t = 1; t <= nt; ++t) values[static_cast<std::size_t>(t - 1)] = table(first + static_cast<std::size_t>(t));
            char lead[40];
            // The cell's three numbers are written into the format itself as a quoted text,
            // because list_values passes nothing but doubles to the listing.
            std::snprintf(lead, sizeof lead, "1X,'%5d%5d%5d',", layer, row, column);
            list_values(s, lead, "20X,", values);
        }
    }
}

// ---------------------------------------------------------------- run

void TMP1_PREPARE_BUFFERS(SharedData& s, TmpPackage& p, Bcf4Package& bcf) {
    // Must run before the first storage change is asked for: it sizes the saved vectors and fills
    // them once. The flow package gets a pointer to this object, so the object must stay in place
    // for as long as the flow package uses it.
    p.TMP1_ACTIVE = true;
    bcf.time_varying = &p;
    const auto nodes = static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT);
    if (p.TMP1_STORAGE_PRIMARY_FLAG > 0) {
        p.TMP1_STORAGE_PRIMARY_ACTIVE = true;
        allocate_saved(p, p.TMP1_OLD_STORAGE_PRIMARY, nodes);
    }
    if (p.TMP1_STORAGE_SECONDARY_FLAG > 0) {
        p.TMP1_STORAGE_SECONDARY_ACTIVE = true;
        allocate_saved(p, p.TMP1_OLD_STORAGE_SECONDARY, nodes);
    }
    keep_storage(s, p);
}

void TMP1_SAVE_STORAGE(SharedData& s, TmpPackage& p) {
    // A repeated attempt (or a further pass) of the same step measures the
    // change from the coefficients the last accepted step ended with.
    if (p.saved_period == s.KPER && p.saved_step == s.KSTP) return;
    // Period and step together mark the step already saved. Were a retry to save again, it would
    // take the coefficients scaled by the rejected attempt as its reference, and the change made
    // by that attempt would be lost. For the same reason the first call for a step must come
    // before its TMP1_ADVANCE.
    p.saved_period = s.KPER;
    p.saved_step = s.KSTP;
    keep_storage(s, p);
}

// Sets the flow properties for the time in TOTIM in a fixed order: base copies, factors,
// leakances, conductances, barriers. Since each call starts from the base copies, the outcome does
// not depend on earlier calls, and a step may be repeated with another length.
void TMP1_ADVANCE(SharedData& s, TmpPackage& p, Bcf4Package& bcf, HfbPackage& hfb) {
    const Interval at = find_interval(s, p, s.TOTIM);
    const auto nodes = static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT);
    auto base = [&](int offset) { return s.ws.x_real(offset, nodes); };

    // Rebuild every property from its base copy.
    const View<float> hk = s.HYD_COND_ROW(), vk = s.COND_ROW(), leak = s.COND_VERT();
    const View<float> s1 = s.STORAGE_PRIMARY(), s2 = s.STORAGE_SECONDARY();
    // Whole arrays are restored, flagged or not. Without this the later stages would start from
    // the values the previous call left behind, and not from the input.
    copy_values(base(bcf.TMP1_BASE_HYD_COND_AT), hk);
    copy_values(base(bcf.TMP1_BASE_COND_ROW_AT), vk);
    copy_values(base(bcf.TMP1_BASE_COND_VERT_AT), leak);
    copy_values(base(bcf.TMP1_BASE_STORAGE_PRIMARY_AT), s1);
    copy_values(base(bcf.TMP1_BASE_STORAGE_SECONDARY_AT), s2);

    // Scale the listed cells; a cell listed twice takes the later entry.
    const View<float> working[5] = {hk, vk, leak, s1, s2};
    // Matched by position with `working` and PROPERTIES. COND_ROW stands in the place of the
    // vertical conductivity here, so the leakances are rebuilt from it before
    // recompute_conductances runs.
    const int bases[5] = {bcf.TMP1_BASE_HYD_COND_AT, bcf.TMP1_BASE_COND_ROW_AT, bcf.TMP1_BASE_COND_VERT_AT,
                          bcf.TMP1_BASE_STORAGE_PRIMARY_AT, bcf.TMP1_BASE_STORAGE_SECONDARY_AT};
    for (int n = 1; n <= p.TMP1_CELL_COUNT; ++n) {
        const auto i = static_cast<std::size_t>(n);
        const auto node = static_cast<std::size_t>(
            s.node(p.TMP1_CELL_LAYER(s)(i), p.TMP1_CELL_ROW(s)(i), p.TMP1_CELL_COL(s)(i)));
        for (int q = 0; q < 5; ++q) {
            if (p.*PROPERTIES[q].flag <= 0) continue;
            const float f = factor_at(p.factors(s, p.*PROPERTIES[q].factors_at), p.TMP1_TIME_COUNT, n, at.lower,
                                      at.upper, at.w);
            // The factor multiplies the base value and not the working one, so a second entry
            // replaces the first: a base of 10 with factors 2 and then 3 ends at 30, not 60.
            working[q](node) = f * base(bases[q])(node);
        }
    }

    // Leakance from the scaled vertical conductivities.
    if (p.TMP1_VERTICAL_K_FLAG > 0 && bcf.VERTICAL_K_FLAG != 0) {
        View<std::int32_t> ibound = s.IBOUND();
        const int nrc = s.NCOL * s.NROW;
        // Leakance n1 links layer k with the one below, so the last layer has none and the loop
        // ends before it.
        for (int k = 1; k < s.NLAY; ++k) {
            for (int c = 1; c <= nrc; ++c) {
                // Nodes run through a whole layer before the next, so the cell below is nrc
                // further on: with 200 cells per layer, cell 5 of layer 2 is node 205 and the one
                // below it 405.
                const int n1 = (k - 1) * nrc + c;
                // A pair with an inactive cell keeps the leakance set above, from the base copy or
                // its own leakance factor.
                if (ibound(n1) == 0 || ibound(n1 + nrc) == 0) continue;
                leak(n1) = BCF4_VERTICAL_LEAKANCE(s, k, c);
            }
        }
    }

    recompute_conductances(s, bcf);
    // Barriers come last, because the conductances have just been computed anew and would
    // otherwise lack their effect.
    if (s.iunit(slots::HFB) >= 1) HFB1_APPLY_BARRIERS(s, hfb);
}

// Adds thickness times storage change, per unit of time, to the right-hand side of the active
// cells. It adds to what is already in RHS, so it must run once per formulation, after RHS has
// been reset. A thickness of 10, a change of 0.002 and a DELT of 5 add 0.004.
void TMP1_FORMULATE_STORAGE_CHANGE(SharedData& s, TmpPackage& p) {
    View<std::int32_t> ibound = s.IBOUND();
    View<float> rhs = s.RHS();
    for (int n = 1; n <= s.SUBSURFACE_NODE_COUNT; ++n) {
        if (ibound(n) <= 0) continue;
        const float ds = storage_change(s, p, n);
        const float b = start_thickness(s, n);
        rhs(n) += static_cast<float>(static_cast<double>(b * ds) / s.DELT);
    }
}

void TMP1_BUDGET_STORAGE_CHANGE(SharedData& s, const TmpPackage& p, int n, double& v) {
    // These marks are set in TMP1_PREPARE_BUFFERS, so before that call v is left alone and the
    // saved vectors are not touched.
    if (!p.TMP1_STORAGE_PRIMARY_ACTIVE && !p.TMP1_STORAGE_SECONDARY_ACTIVE) return;
    // The same product as in the formulation, with the opposite sign and without the division by
    // DELT: v takes the change over the whole step. The caller chooses the cell, as IBOUND is not
    // tested here.
    v -= static_cast<double>(start_thickness(s, n) * storage_change(s, p, n));
}

}  // namespace pelorin
