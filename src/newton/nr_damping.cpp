/*
 * Corrects one column of newly solved values in place: surface stages first, then cell and well
 * bottoms, then a blend with the previous values. The blend comes last so that it works on values
 * already limited and floored, and its factor depends on the largest change handed in, not on
 * those corrections. The change and factor of each call are written back through the caller's
 * references and steer the next call. The short overload gathers rules, wells and tables from the
 * shared data and runs the same sequence on the heads.
 */
#include "newton/nr_damping.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "aquifer/bcf4.hpp"
#include "boundaries/wl5.hpp"

namespace pelorin {

namespace {

// The 4-byte constants of the rules, widened.
constexpr double STAGE_MARGIN = static_cast<double>(1.0e-6f);   // 9.999999974752427e-07
constexpr double RILL_FRACTION = static_cast<double>(0.3f);     // 0.30000001192092896
constexpr float BOTTOM_MARGIN = 1.0e-8f;                        // added in 4-byte arithmetic

// The stage rules of one surface domain, nodes first_node + 1 .. first_node
// + count; bed and rill height from the table by node.
template <class Bed, class Rill>
void surface_stage_rules(SharedData& s, DoubleView v, DoubleView p, std::size_t base, int first_node, int count,
                         bool limits, int scheme, const DampingRules& rules, Bed bed, Rill rill) {
    const View<std::int32_t> ib = s.IBOUND();
    // The range is tested first, so IBOUND is read only for rows between first_row and last_row.
    auto solved = [&](int k) { return k >= rules.first_row && k <= rules.last_row && ib(k) != 0; };
    if (limits) {
        for (int i = 1; i <= count; ++i) {
            const int k = first_node + i;
            if (!solved(k)) continue;
            const double L = bed(i) + rill(i);
            double h = v(base + k);
            const double before = p(k);
            // Example: bed 10 and rill height 0.1 give L 10.1. A stage rising from 10.0 to 10.5 is
            // cut to about 10.100001; one falling from 10.3 to 9.0 is held at about 10.07. A stage
            // that started exactly at L is not limited in either direction.
            if (before < L && h > L) h = std::min(L + STAGE_MARGIN, h);
            if (before > L && h < L) h = std::max(L - RILL_FRACTION * rill(i), h);
            v(base + k) = h;
        }
    }
    // The floor does not depend on the limits above and follows them, so it has the last word on
    // the stage in this function.
    if (scheme >= 1 && scheme <= 3) {
        for (int i = 1; i <= count; ++i) {
            const int k = first_node + i;
            if (solved(k)) v(base + k) = std::max(v.get(base + k), bed(i) - STAGE_MARGIN);
        }
    }
}

// The bottoms of the cells, found through each layer's bottom slab.
struct CellBottoms {
    // Slab numbers are looked up once per layer, because the cell loops ask for them again and
    // again. Element 0 is unused, so layers index the vector directly from 1.
    explicit CellBottoms(SharedData& s) : BOTTOM(s.BOTTOM()), nrc(s.NCOL * s.NROW), slabs(s.NLAY + 1, -1) {
        for (int k = 1; k <= s.NLAY; ++k) slabs[static_cast<std::size_t>(k)] = BCF4_BOTTOM_SLAB(s, k);
    }
    // Bottom of the cell at plane position c of layer k; false when the
    // layer has no bottom.
    bool of(int k, int c, float& b) const {
        const int sl = slabs[static_cast<std::size_t>(k)];
        // On false b keeps the caller's value, so callers must test the result before using it.
        if (sl < 1) return false;
        b = BOTTOM((sl - 1) * nrc + c);
        return true;
    }
    View<float> BOTTOM;
    int nrc;
    std::vector<int> slabs;
};

void raise_to_bottom(DoubleRef h, float b) {
    // The margin is added in 4 bytes and vanishes for larger bottoms: at 100 the head becomes
    // exactly 100. The reference writes straight into the value array.
    if (static_cast<double>(b) > h) h = static_cast<double>(b + BOTTOM_MARGIN);
}

void bottom_rules(SharedData& s, DoubleView v, std::size_t base, int IDMPBOT, const DampingTables& tables) {
    if (IDMPBOT != 1 && IDMPBOT != 2) return;
    const CellBottoms bottoms(s);
    const int nrc = bottoms.nrc;
    for (int k = 1; k <= s.NLAY; ++k) {
        for (int c = 1; c <= nrc; ++c) {
            float b = 0.0f;
            // With IDMPBOT 1 the cells of each layer are compared with the bottom slab of layer
            // NLAY at the same plane position.
            if (bottoms.of(IDMPBOT == 1 ? s.NLAY : k, c, b)) raise_to_bottom(v(base + (k - 1) * nrc + c), b);
        }
    }
    const View<std::int32_t> ib = s.IBOUND();
    int node = s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + s.MXCHN;
    for (const MultiNodeWellNodes& w : tables.wells) {
        for (int layer = w.first_layer; layer <= w.last_layer; ++layer) {
            // The counter advances before the activity test, so a skipped well node does not shift
            // the numbers of those after it. The wells must therefore arrive in node order.
            ++node;
            if (ib(node) <= 0) continue;
            float b = w.bottom;
            // With IDMPBOT 1 the short circuit keeps the well's own bottom in b; with 2 the lookup
            // replaces it, and a layer without a bottom leaves the head alone.
            if (IDMPBOT == 1 || bottoms.of(layer, (w.row - 1) * s.NCOL + w.column, b)) raise_to_bottom(v(base + node), b);
        }
    }
}

double relaxation_factor(int KITER, float largest_change, RelaxationMemory memory) {
    const double c = largest_change;
    double E = 1.0;
    if (KITER == 1) {
        memory.previous_factor = 1.0;
    } else {
        const double ratio = c / (memory.previous_change * memory.previous_factor);
        // With a previous change of 2 and factor 1, a change of 1 gives ratio 0.5 and E 1, -1
        // gives -0.5 and about 0.71, and -3 gives -1.5 and about 0.33. Only a reversal of sign
        // damps, so the change must be passed signed. Both branches give 0.5 at a ratio of -1.
        E = ratio < -1.0 ? 0.5 / std::fabs(ratio) : (3.0 + ratio) / (3.0 + std::fabs(ratio));
        memory.previous_factor = E;
    }
    memory.previous_change = c;
    return E;
}

// The multi-node wells as the bottom rules read them.
std::vector<MultiNodeWellNodes> damping_wells(const SharedData& s) {
    std::vector<MultiNodeWellNodes> wells;
    for (const Wl5WellPlace& w : WL5_WELL_PLACES(s))
        wells.push_back({w.first_layer, w.last_layer, w.row, w.column, w.bottom});
    return wells;
}

// The node tables of the packages that are on, the wells' in `wells`.
DampingTables head_damping_tables(SharedData& s, const std::vector<MultiNodeWellNodes>& wells) {
    DampingTables tables;
    if (s.OLF_NODE_COUNT > 0) tables.OLF_STATIC_ARRAYS = s.OLF_STATIC_BLOCK();
    if (s.MXCHN > 0) {
        tables.CHF_SEGMENT_ARRAYS = s.SEGPROP();
        tables.channel_rows = static_cast<int>(s.chf_rows());
    }
    // Only a span is stored, so the vector passed in must outlive the returned tables.
    tables.wells = wells;
    return tables;
}

}  // namespace

float UTIL_NR_DAMP_NEW_HEADS(SharedData& s, DoubleView values, DoubleView previous, int col,
                             float largest_change, RelaxationMemory memory, const DampingRules& rules,
                             const DampingTables& tables) {
    // The offset applies to values alone; previous is a single column indexed by node.
    const std::size_t base = static_cast<std::size_t>(col - 1) * static_cast<std::size_t>(s.TOTAL_NODE_COUNT);
    const int ng = s.SUBSURFACE_NODE_COUNT;

    // 1. Surface stages, on the surface rows of the solved range.
    if (s.OLF_NODE_COUNT > 0) {
        const int n = s.OLF_NODE_COUNT;
        // The block is stored column by column: with 100 overland nodes, node 7 has its bed at
        // element 7 and its rill height at 407.
        surface_stage_rules(s, values, previous, base, ng, n, rules.overland_stage_limits, rules.ISCHEME, rules,
                            [&](int i) { return tables.OLF_STATIC_ARRAYS.get(static_cast<std::size_t>(i)); },
                            [&](int i) { return tables.OLF_STATIC_ARRAYS.get(static_cast<std::size_t>(4 * n + i)); });
    }
    if (s.MXCHN > 0) {
        // Column offsets use the table's row count, which may exceed the number of channel nodes
        // looped over.
        const int ld = tables.channel_rows;
        surface_stage_rules(s, values, previous, base, ng + s.OLF_NODE_COUNT, s.MXCHN, rules.channel_stage_limits,
                            rules.ISCHEMEC, rules, [&](int i) { return tables.CHF_SEGMENT_ARRAYS.get(static_cast<std::size_t>(4 * ld + i)); },
                            [&](int i) { return tables.CHF_SEGMENT_ARRAYS.get(static_cast<std::size_t>(9 * ld + i)); });
    }

    // 2. Bottoms.
    if (s.SOIL_FUNCTION_CODE == 0) bottom_rules(s, values, base, rules.IDMPBOT, tables);

    // 3. Relaxation.
    const double E = relaxation_factor(s.KITER, largest_change, memory);
    // At E 1 the values stay as corrected. With E 0.5, a previous 10 and a new 12 become 11.
    if (E < 1.0) {
        const View<std::int32_t> ib = s.IBOUND();
        for (int k = rules.first_row; k <= rules.last_row; ++k)
            if (ib(k) != 0) values(base + k) = (1.0 - E) * previous(k) + E * values(base + k);
    }
    return static_cast<float>(E);
}

void UTIL_NR_DAMP_NEW_HEADS(SharedData& s, bool stage_limits) {
    DampingRules rules;
    rules.overland_stage_limits = rules.channel_stage_limits = stage_limits;
    rules.ISCHEME = s.IOLFCPL;
    rules.ISCHEMEC = s.ICHFCPL;
    rules.IDMPBOT = s.IDMPBOT;
    rules.first_row = s.NR_FIRST_ROW();
    rules.last_row = s.NR_LAST_ROW();
    // Held in a local so that the span in the tables stays valid throughout the call below.
    const std::vector<MultiNodeWellNodes> wells = damping_wells(s);
    UTIL_NR_DAMP_NEW_HEADS(s, s.HNEW(), s.HPREV(), 1, s.LAST_MAX_HEAD_CHANGE(),
                           {s.RELAX_PREV_CHANGE, s.RELAX_PREV_FACTOR}, rules, head_damping_tables(s, wells));
}

}  // namespace pelorin
