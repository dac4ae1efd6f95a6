/*
 * Looks for NaN or infinite values in the run's results and, on finding one, writes where it sits
 * and ends the run. A set of finders, one per kind of data, each return an empty optional or a
 * NonFiniteValue already worded for the message, and find_non_finite calls them in turn and keeps
 * the first hit. That order decides which value gets named when several are bad, so moving a call
 * changes the report. Positions count from 1 throughout and are turned into layers, rows, tubes or
 * reaches only once something is found. The pipe solver's matrix has an entry point of its own,
 * which shares the scan and the stop.
 */
#include "driver/finite_check.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "basic/bas5_io.hpp"
#include "basic/slots.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/helpers.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

using bas5_io::put;

namespace {

std::string number(int n) { return std::to_string(n); }

std::string cell_text(const SharedData& s, int node) {
    int layer = 0, row = 0, column = 0;
    UTIL_NODE_TO_LRC(layer, row, column, node, s.NCOL * s.NROW, s.NCOL);
    return "LAYER " + number(layer) + ", ROW " + number(row) + ", COLUMN " + number(column);
}

// The domain of a global node (grid cells, overland, channel, multi-node
// wells, in that order) and the node within it.
std::pair<std::string, std::string> global_node(const SharedData& s, int node) {
    // Global numbers run through the domains one after the other, so the size of each domain
    // passed is subtracted and the remainder is the 1-based node within the next. With 100 grid
    // cells, 20 overland nodes and NCOL 5, node 107 leaves n = 7, which is overland row 6 / 5 + 1
    // = 2, column 6 % 5 + 1 = 2.
    if (node <= s.SUBSURFACE_NODE_COUNT) return {"GROUNDWATER", cell_text(s, node)};
    int n = node - s.SUBSURFACE_NODE_COUNT;
    if (n <= s.OLF_NODE_COUNT) {
        const int row = (n - 1) / s.NCOL + 1, column = (n - 1) % s.NCOL + 1;
        return {"OVERLAND", "ROW " + number(row) + ", COLUMN " + number(column)};
    }
    n -= s.OLF_NODE_COUNT;
    if (n <= s.MXCHN) return {"CHANNEL", "NODE " + number(n)};
    // Whatever lies beyond the channel nodes is taken for a well node, with no upper bound tested;
    // the caller must pass a node inside the global range.
    return {"MULTI-NODE WELL", "NODE " + number(n - s.MXCHN)};
}

// What HNEW holds at a global node of each domain.
std::string head_name(const std::string& domain) {
    if (domain == "OVERLAND" || domain == "CHANNEL") return domain + " STAGE";
    return domain + " HEAD";
}

// Calls `get` with 1 to `count` and stops at the first value that is NaN or infinite. The result
// is that 1-based position, not an offset from 0, and callers do their arithmetic on it
// accordingly. A count of 0 never calls `get`, so an empty array passes.
template <class Get>
std::optional<std::size_t> first_bad(std::size_t count, Get get) {
    for (std::size_t i = 1; i <= count; ++i)
        if (!std::isfinite(get(i))) return i;
    return std::nullopt;
}

std::optional<NonFiniteValue> conduit_value(const ConduitData& c) {
    if (!c.has_pipes()) return std::nullopt;
    // Holds a reference to the array, so the table below copies no conduit values.
    struct Item {
        const ConduitArray<double>& values;
        const char* domain;
        const char* part;
        int count;
    };
    const Item items[] = {
        {c.HCON, "CONDUIT HEAD", "NODE ", c.MXNODE},
        {c.TUBE_FLOW, "CONDUIT FLOW", "TUBE ", c.MXTUBE},
        {c.TUBE_RE, "CONDUIT REYNOLDS NUMBER", "TUBE ", c.MXTUBE},
    };
    for (const Item& it : items) {
        // An array that was not created is passed over before its extent is asked for.
        if (!it.values.created()) continue;
        // The smaller of the nominal count and the array's own extent keeps the reads inside the
        // array.
        const int count = std::min(it.count, it.values.extent(1));
        const auto bad = first_bad(static_cast<std::size_t>(count),
                                   [&](std::size_t i) { return it.values(static_cast<int>(i)); });
        if (bad) return NonFiniteValue{it.domain, it.part + number(static_cast<int>(*bad)), it.values(static_cast<int>(*bad))};
    }
    return std::nullopt;
}

// The columns of a reach table that the check reads, in the order the
// routing forms them, and what each holds.
struct ReachColumn {
    int column;
    const char* domain;
};

// The first value of `columns` that is not finite, reach by reach; `value`
// gives (column, reach), `code` the reach's segment (4) and its number
// within the segment (5).
template <class Value, class Code>
std::optional<NonFiniteValue> reach_value(int reaches, std::span<const ReachColumn> columns, Value value, Code code) {
    // Reaches are the outer loop, so a bad outflow in reach 2 is reported ahead of a bad inflow in
    // reach 3. Within one reach the order of `columns` decides.
    for (int l = 1; l <= reaches; ++l)
        for (const ReachColumn& c : columns)
            if (const double v = value(c.column, l); !std::isfinite(v))
                return NonFiniteValue{c.domain, "SEGMENT " + number(code(4, l)) + ", REACH " + number(code(5, l)), v};
    return std::nullopt;
}

// The reaches of the streamflow-routing packages (both forms keep their
// reach table and its index in the stream-lake interface, with the same
// columns for these values) and of the streams with a reach list.
std::optional<NonFiniteValue> stream_value(SharedData& s, const Str1Package& str) {
    StreamLakeInterface& i = s.stream_lake;
    // Both slices must be long enough for NSTRM reaches, the index at five entries a reach, before
    // either is read. Once this test holds, the function returns from this branch, and the reach
    // list further down is not scanned.
    if (s.iunit(slots::SFR) >= 1 && i.NSTRM > 0 && i.SFR2_REACH_TABLE.length >= i.NSTRM * i.REACH_TABLE_WIDTH &&
        i.SFR2_REACH_INDEX.length >= 5 * i.NSTRM) {
        static constexpr ReachColumn routed[] = {
            {10, "STREAM INFLOW"}, {7, "STREAM DEPTH"}, {15, "STREAM STAGE"}, {11, "STREAM LEAKAGE"}, {9, "STREAM OUTFLOW"},
        };
        return reach_value(
            i.NSTRM, routed, [&](int column, int l) { return i.reach_value(s.ws, column, l); },
            [&](int column, int l) { return i.reach_index(s.ws, column, l); });
    }
    if (s.iunit(slots::STR) >= 1 && str.NSTREM > 0) {
        static constexpr ReachColumn listed[] = {
            {10, "STREAM INFLOW"}, {2, "STREAM STAGE"}, {11, "STREAM LEAKAGE"}, {9, "STREAM OUTFLOW"},
        };
        const StrTables t = STR_TABLES(s, str);
        // The smaller of the reaches in use and MXSTRM bounds the scan.
        return reach_value(
            std::min(str.NSTREM, str.MXSTRM), listed, [&](int column, int l) { return t.value(column, l); },
            [&](int column, int l) { return t.cell(column, l); });
    }
    return std::nullopt;
}

// The lakes: of version 3 (both forms keep their stages and volumes in the
// stream-lake interface), stages first, then volumes; of version 2, the
// stage of its state table.
std::optional<NonFiniteValue> lake_value(SharedData& s, const Lak2Package& lak2) {
    StreamLakeInterface& i = s.stream_lake;
    // A negative lake count becomes 0 before the cast, which would otherwise turn it into a huge
    // unsigned number.
    const auto lakes = static_cast<std::size_t>(std::max(i.NLAKES, 0));
    if (s.iunit(slots::LK3) >= 1 && lakes > 0) {
        const std::pair<RealSlice*, const char*> arrays[] = {{&i.LAKE_STAGE, "LAKE STAGE"}, {&i.LAK3_VOLUME, "LAKE VOLUME"}};
        for (const auto& [slice, domain] : arrays) {
            // A slice shorter than the lake count is skipped as a whole, not scanned in part.
            if (static_cast<std::size_t>(slice->length) < lakes) continue;
            const View<float> v = slice_view(s.ws, *slice);
            if (const auto bad = first_bad(lakes, [&](std::size_t l) { return v(l); }))
                return NonFiniteValue{domain, "LAKE " + number(static_cast<int>(*bad)), v(*bad)};
        }
    }
    // The state table is read only when its reserved length covers LAK2_STATE_VALUES entries for
    // each lake.
    if (s.iunit(slots::LAK) >= 1 && lakes > 0 && static_cast<std::size_t>(lak2.reserved[1]) >= lakes * LAK2_STATE_VALUES) {
        const Lak2Tables t = LAK2_TABLES(s, lak2);
        if (const auto bad = first_bad(lakes, [&](std::size_t l) { return t.value(1, static_cast<int>(l)); }))
            return NonFiniteValue{"LAKE STAGE", "LAKE " + number(static_cast<int>(*bad)), t.value(1, static_cast<int>(*bad))};
    }
    return std::nullopt;
}

// Rates are tested before volumes, and the single terms before the totals and sums of their group,
// so a bad term is named rather than a total that contains it. The name goes into the domain and
// the node stays empty, since these values belong to the whole pipe system.
std::optional<NonFiniteValue> pipe_budget_value(const ConduitData& c) {
    if (!c.has_pipes()) return std::nullopt;
    const std::pair<const char*, double> budget[] = {
        {"CONSTANT HEAD IN RATE", c.PB_CH_IN_RATE},   {"CONSTANT HEAD OUT RATE", c.PB_CH_OUT_RATE},
        {"RECHARGE RATE", c.PB_RCH_RATE},             {"EXCHANGE IN RATE", c.PB_EXCH_IN_RATE},
        {"EXCHANGE OUT RATE", c.PB_EXCH_OUT_RATE},    {"STORAGE RATE", c.PB_STOR_RATE_SUM},
        {"STORAGE IN RATE", c.PB_STOR_IN_RATE},       {"STORAGE OUT RATE", c.PB_STOR_OUT_RATE},
        {"TOTAL IN RATE", c.PB_TOTAL_IN_RATE},        {"TOTAL OUT RATE", c.PB_TOTAL_OUT_RATE},
        {"IN - OUT RATE", c.PB_IN_MINUS_OUT_RATE},    {"SUM OF RATES", c.PB_SUM_RATE},
        {"CONSTANT HEAD IN VOLUME", c.PB_CH_IN_CUM},  {"CONSTANT HEAD OUT VOLUME", c.PB_CH_OUT_CUM},
        {"RECHARGE VOLUME", c.PB_RCH_CUM},            {"EXCHANGE IN VOLUME", c.PB_EXCH_IN_CUM},
        {"EXCHANGE OUT VOLUME", c.PB_EXCH_OUT_CUM},   {"STORAGE VOLUME", c.PB_STOR_CUM},
        {"STORAGE IN VOLUME", c.PB_STOR_IN_CUM},      {"STORAGE OUT VOLUME", c.PB_STOR_OUT_CUM},
        {"IN - OUT VOLUME", c.PB_IN_MINUS_OUT_CUM},   {"SUM OF VOLUMES", c.PB_SUM_CUM},
    };
    for (const auto& [name, value] : budget)
        if (!std::isfinite(value)) return NonFiniteValue{std::string("CONDUIT PIPE BUDGET ") + name, "", value};
    return std::nullopt;
}

std::optional<NonFiniteValue> budget_value(const SharedData& s) {
    // Bounded by both the term count in use and the table's size; a negative count scans nothing.
    const std::size_t terms = std::min(static_cast<std::size_t>(std::max(s.BUDGET_TERM_COUNT, 0)), s.BUDGET_TABLE.size());
    for (std::size_t t = 0; t < terms; ++t) {
        const BudgetEntry& e = s.BUDGET_TABLE[t];
        std::string label = e.label;
        // Strips the blanks around the label so that it reads well inside the message. A label of
        // blanks only becomes empty: the first erase removes everything, and in the second npos +
        // 1 wraps to 0, a valid position in an empty string.
        label.erase(0, label.find_first_not_of(' '));
        label.erase(label.find_last_not_of(' ') + 1);
        const std::pair<const char*, float> values[] = {
            {" RATE IN", e.rate_in}, {" RATE OUT", e.rate_out},
            {" CUMULATIVE IN", e.cumulative_in}, {" CUMULATIVE OUT", e.cumulative_out},
        };
        for (const auto& [part, value] : values)
            if (!std::isfinite(value)) return NonFiniteValue{"BUDGET ENTRY " + label + part, "", value};
    }
    return std::nullopt;
}

// Meant for values already known not to be finite; a finite one would be worded as an infinity.
std::string value_text(double v) {
    if (std::isnan(v)) return "NaN";
    return v > 0.0 ? "Infinity" : "-Infinity";
}

}  // namespace

std::optional<NonFiniteValue> find_non_finite(SharedData& s, const ConduitData& conduits,
                                              const Str1Package& reach_list_streams, const Lak2Package& lakes_v2) {
    const DoubleView heads = s.HNEW();
    if (const auto bad = first_bad(heads.size(), [&](std::size_t i) { return heads.get(i); })) {
        const auto [domain, node] = global_node(s, static_cast<int>(*bad));
        return NonFiniteValue{head_name(domain), node, heads.get(*bad)};
    }
    if (auto v = conduit_value(conduits)) return v;
    if (auto v = stream_value(s, reach_list_streams)) return v;
    if (auto v = lake_value(s, lakes_v2)) return v;
    const DoubleView conc = s.CONC();
    if (const auto bad = first_bad(conc.size(), [&](std::size_t i) { return conc.get(i); })) {
        // CONC is scanned as one run of numbers, species after species, with TOTAL_NODE_COUNT
        // nodes in each. With 120 nodes, position 250 gives species 249 / 120 + 1 = 3 and node 249
        // % 120 + 1 = 10. The lower limit of 1 keeps the division defined.
        const auto n = static_cast<std::size_t>(std::max(s.TOTAL_NODE_COUNT, 1));
        const int species = static_cast<int>((*bad - 1) / n) + 1;
        const auto [domain, node] = global_node(s, static_cast<int>((*bad - 1) % n) + 1);
        return NonFiniteValue{"CONCENTRATION OF SPECIES " + number(species) + " (" + domain + ")", node,
                              conc.get(*bad)};
    }
    if (auto v = budget_value(s)) return v;
    return pipe_budget_value(conduits);
}

std::string non_finite_message(const SharedData& s, const NonFiniteValue& v) {
    // The " AT " belongs to this piece, so a value without a node leaves no gap in the line. A
    // lake stage gives "LAKE STAGE IS NOT A FINITE NUMBER (NaN) AT LAKE 2 IN TIME STEP", then the
    // step and the period in fields eight wide.
    const std::string at = v.node.empty() ? std::string() : " AT " + v.node;
    return fio::format("(1X,10X,'****',A,' IS NOT A FINITE NUMBER (',A,')',A,' IN TIME STEP ',I8,"
                       "' OF STRESS PERIOD',I8,'****')",
                       v.domain, value_text(v.value), at, s.KSTP, s.KPER);
}

void stop_not_finite(SharedData& s, const NonFiniteValue& v) {
    const std::string message = non_finite_message(s, v);
    put(s.LIST_UNIT, "(/A)", message);
    // Without a listing file the listing's line is already on the console.
    if (fio::is_connected(s.LIST_UNIT)) put(0, "(/A)", message);
    stop_run(EXIT_NOT_CONVERGED, "a value that is not a finite number");
}

void stop_if_not_finite(SharedData& s, const ConduitData& conduits, const Str1Package& reach_list_streams,
                        const Lak2Package& lakes_v2) {
    if (const std::optional<NonFiniteValue> v = find_non_finite(s, conduits, reach_list_streams, lakes_v2))
        stop_not_finite(s, *v);
}

void stop_if_pipe_system_not_finite(SharedData& s, const ConduitData& conduits, std::span<const double> a, int n) {
    // `a` must hold at least n * n values. With n of 0 or less the scan has no positions, so
    // `element`, which divides by `order`, is never called.
    const auto order = static_cast<std::size_t>(std::max(n, 0));
    // Row by row (the storage is column-major): the row of the first value
    // found is its node.
    const auto element = [&](std::size_t k) { return a[(k - 1) / order + order * ((k - 1) % order)]; };
    const auto bad = first_bad(order * order, element);
    if (!bad) return;
    // Heads are looked at only after the matrix has failed, to name the cause instead of the
    // symptom. HCON must hold the n nodes, as no extent is tested here.
    if (const auto head = first_bad(order, [&](std::size_t i) { return conduits.HCON(static_cast<int>(i)); })) {
        const int i = static_cast<int>(*head);
        stop_not_finite(s, {"CONDUIT HEAD", "NODE " + number(i), conduits.HCON(i)});
    }
    // The same division as in `element` recovers the row, now counted from 1: position 2 with n =
    // 3 is node 1.
    const int row = static_cast<int>((*bad - 1) / order) + 1;
    stop_not_finite(s, {"CONDUIT EQUATION COEFFICIENT", "NODE " + number(row), element(*bad)});
}

}  // namespace pelorin
