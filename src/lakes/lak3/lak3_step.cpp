// Lakes of version 3: interface conductances, the links to the stream
// segments, the stages at the start of a step and the lake-cell marks.
#include <string>
#include <vector>

#include "aquifer/bcf4.hpp"
#include "boundaries/list_package.hpp"
#include "lakes/lak3/lak3.hpp"

namespace pelorin {
namespace {

// Computes and lists a conductance for each lake/aquifer interface, builds the per-lake lists of
// stream segments, sets the stages a time step starts from, and marks lake cells in IBOUND. The
// entry points share the package's workspace arrays and its interface entries, read as layer, row,
// column, lake and type. LAK3_PRINT_CONDUCTANCES gathers grid and BCF values, lets
// lak3_interface_conductance work on them alone, and stores and prints the result.
// LAK3_FLAG_LAKE_CELLS compares cell bottoms with the old stages that LAK3_ADVANCE sets, so the
// advance must come first in a step.
bool is_vertical(int type) {
    // Integer division pairs the types: 1 and 2 give 1, 3 and 4 give 2, and 6 gives 7 / 2 = 3,
    // which is vertical, as is type 0.
    const int kind = (type + 1) / 2;
    return kind == 0 || kind == 3;
}

void write_conductance_heading(const SharedData& s) {
    write_listing(s,
                  "(//9X,'C',15X,'INTERFACE CONDUCTANCES BETWEEN LAKE AND ','AQUIFER CELLS',"
                  "/3X,'L',5X,'O',10X,'(IF TYPE = 6, CONDUCTANCE (L^2/T) IS ',"
                  "'BETWEEN AQUIFER CELL AND OVERLYING LAKE CELL.)',"
                  "/3X,'A',5X,'L',2X,'L',2X,'T',4X,'(IF TYPE = 1 TO 4, CONDUCTANCES ARE PER UNIT SATURATED ',"
                  "'THICKNESS (L/T).)',"
                  "/3X,'Y',2X,'R',2X,'U',2X,'A',2X,'Y',"
                  "/3X,'E',2X,'O',2X,'M',2X,'K',2X,'P',24X,'LAKEBED',6X,'C O N D U C T A N C E S',"
                  "/3X,'R',2X,'W',2X,'N',2X,'E',2X,'E',5X,'DELTA Y',3X,'DELTA X',2X,'LEAKANCE',3X,'LAKEBED',3X,"
                  "'AQUIFER',2X,'COMBINED',/1X,79('_'))");
}

void write_conductance_notes(const SharedData& s, bool confined, bool vertical) {
    if (!confined && !vertical) return;
    write_listing(s, "(//5X,'NOTE: INFORMATION ABOUT CALCULATED LAKE/AQUIFER CONDUCTANCES WHEN USING BCF PACKAGE "
                     "FOLLOWS: ',/)");
    if (confined) {
        write_listing(s, "(1X,'NODE(S) ADJACENT TO LAKE IN CONFINED LAYER:',"
                         "/1X,'LAKE/AQUIFER CONDUCTANCES BASED SOLELY ON LAKEBED SPECIFICATION',/)");
    }
    if (vertical) {
        write_listing(s, "(1X,'IF WETDRY FLAG NOT TURNED ON, VERTICAL LEAKANCES ARE NOT SAVED:',"
                         "/1X,'THEREFORE, LAKE/AQUIFER CONDUCTANCES ARE BASED SOLELY ON LAKEBED SPECIFICATION',/)");
    }
    write_listing(s, "(/)");
}

// The segment lists of every lake and their maxima; `newer` adds the
// warnings of the newer stream package.
void link_streams(SharedData& s, Lak3Package& p, const char* routine, bool newer) {
    StreamLakeInterface& i = s.stream_lake;
    Workspaces& ws = s.ws;
    const int n = i.NLAKES, nss = i.NSS;
    // The counts below have vectors of their own, so this limit sizes nothing here; it only ends
    // the run with the message, which names the calling routine.
    if (s.SUBSURFACE_NODE_COUNT < 2 * n) {
        fio::check_write(fio::write_list(s.LIST_UNIT, std::string("***NLAKES too large for BUFF in Subroutine ") +
                                                          routine + "***  STOP EXECUTION"));
        stop_run(EXIT_INPUT_ERROR, "lake-stream links: too many lakes");
    }
    View<std::int32_t> in = slice_view(ws, p.LAK3_INFLOW_SEGMENTS), out = slice_view(ws, p.LAK3_OUTFLOW_SEGMENTS);
    const std::size_t entries = std::min(in.size(), static_cast<std::size_t>(n) * static_cast<std::size_t>(std::max(nss, 0)));
    for (std::size_t e = 1; e <= entries; ++e) in(e) = out(e) = 0;
    std::vector<int> in_count(static_cast<std::size_t>(n) + 1, 0), out_count(static_cast<std::size_t>(n) + 1, 0);
    View<std::int32_t> outflow = i.OUTFLOW_SEGMENT(ws), diversion = i.DIVERSION_INDEX(ws);
    // Tables run over the lakes first: the k-th segment of a lake is at (k - 1) * n + lake, so
    // with 3 lakes the second segment of lake 2 is entry 5. A segment is stored at most once per
    // table, so k never exceeds nss. Lake numbers outside 1 to n are passed over without being
    // counted.
    auto store = [&](View<std::int32_t> table, std::vector<int>& count, int lake, int segment) {
        if (lake < 1 || lake > n) return;
        const int k = ++count[static_cast<std::size_t>(lake)];
        const auto at = static_cast<std::size_t>((k - 1) * n + lake);
        if (at <= table.size()) table(at) = segment;
    };
    for (int seg = 1; seg <= nss; ++seg) {
        // A negative outflow segment is a lake number with its sign changed: -2 means that this
        // segment flows into lake 2.
        const int receiving = outflow(static_cast<std::size_t>(seg));
        if (receiving < 0) store(in, in_count, -receiving, seg);
        // The diversion array holds two values per segment and the first is wanted here, entry 5
        // for segment 3. Below 0 it names the lake the segment draws from.
        const int upstream = diversion(static_cast<std::size_t>((seg - 1) * 2 + 1));
        if (upstream < 0) store(out, out_count, -upstream, seg);
    }
    p.LAK3_MAX_INFLOW_SEGMENTS = p.LAK3_MAX_OUTFLOW_SEGMENTS = 0;
    for (int lake = 1; lake <= n; ++lake) {
        p.LAK3_MAX_INFLOW_SEGMENTS = std::max(p.LAK3_MAX_INFLOW_SEGMENTS, in_count[static_cast<std::size_t>(lake)]);
        p.LAK3_MAX_OUTFLOW_SEGMENTS = std::max(p.LAK3_MAX_OUTFLOW_SEGMENTS, out_count[static_cast<std::size_t>(lake)]);
    }
    auto list = [&](View<std::int32_t> table, const std::vector<int>& count) {
        for (int lake = 1; lake <= n; ++lake) {
            const int c = count[static_cast<std::size_t>(lake)];
            if (c < 1) continue;
            std::vector<std::int32_t> segments;
            // Reads back with the same index rule as store, so the segments of a lake appear in
            // rising order.
            for (int k = 1; k <= c; ++k) segments.push_back(table(static_cast<std::size_t>((k - 1) * n + lake)));
            write_listing(s, "(5X,I5,14X,100I5)", lake, std::span<const std::int32_t>(segments));
        }
    };
    write_listing(s, "(6X,'LAKE ',4X,'INFLOWING STREAM SEGMENT')");
    list(in, in_count);
    write_listing(s, "(/1X,'MAXIMUM NUMBER OF STREAMS INFLOWING TO A',' LAKE IS',I5,/)", p.LAK3_MAX_INFLOW_SEGMENTS);
    write_listing(s, "(6X,'LAKE ',4X,'OUTFLOWING STREAM',' SEGMENT')");
    list(out, out_count);
    if (newer) {
        for (int seg = 1; seg <= nss; ++seg) {
            const int upstream = diversion(static_cast<std::size_t>((seg - 1) * 2 + 1));
            if (upstream >= 0) continue;
            const int icalc = i.segment_index(ws, 1, seg);
            const float flow = i.segment_value(ws, 2, seg);
            // The warning needs both conditions: an ICALC below 1 and no positive flow specified
            // for the segment. Either one alone is enough to skip it.
            if (icalc >= 1 || flow > 0.0f) continue;
            write_listing(s, "(/1X,'WARNING****  OUTFLOWING STREAM SEGMENT',I6,' FROM LAKE',I6,"
                             "' HAS AN ICALC VALUE OF',I6,' AND FLOW INTO THE SEGMENT IS',E12.4,"
                             "/1X,'NO OUTFLOW FROM THE LAKE INTO ','SEGMENT WILL BE SIMULATED',"
                             "/1X,'SUGGEST CHANGING ICALC TO ANOTHER OPTION')",
                          seg, -upstream, icalc, flow);
        }
    }
    write_listing(s, "(/1X,'MAXIMUM NUMBER OF STREAMS OUTFLOWING',' FROM A LAKE IS',I5,/)",
                  p.LAK3_MAX_OUTFLOW_SEGMENTS);
}

}  // namespace

// Treats aquifer and lakebed as two conductances in series. For type 1 with k_row 10, dy 100, dx
// 50 and leakance 0.1, the aquifer part is 2 * 10 * 100 / 50 = 40, the lakebed part 10, and the
// combined value 1 / (1/40 + 1/10) = 8. Lateral results are per unit saturated thickness; vertical
// ones use the full plan area.
InterfaceConductance lak3_interface_conductance(const InterfaceConductanceInput& in) {
    InterfaceConductance c;
    const float l = in.leakance;
    if (is_vertical(in.type)) {
        c.has_aquifer = in.wetting;
        // The saved value spans the distance between two cells, and doubling it gives the half
        // next to the lakebed. The 0.5 / vertical_wetting term below is the reciprocal of this
        // same value.
        c.aquifer = 2.0f * in.vertical_wetting;
        // Returns before lakebed and combined are set, so both keep the defaults of
        // InterfaceConductance and no note is asked for.
        if (in.lake_through_bottom || l <= 0.0f) return c;
        c.vertical_note = true;
        c.lakebed = l * in.dx * in.dy;
        if (!in.wetting) {
            c.combined = c.lakebed;
        } else if (in.vertical_wetting > 0.0f && c.lakebed > 0.0f) {
            // With a saved conductance of 2 and a lakebed of 4 this is 1 / (0.25 + 0.25) = 2. The
            // test above keeps zeros out of both divisions.
            c.combined = 1.0f / (0.5f / in.vertical_wetting + 1.0f / c.lakebed);
        }
        return c;
    }
    const bool along_row = in.type == 1 || in.type == 2;
    const bool along_column = in.type == 3 || in.type == 4;
    // Without a stored conductivity there is no aquifer term, and the lakebed alone decides. A
    // type that is neither vertical nor 1 to 4 also ends here, with a conductance of 0.
    if (!in.layer_has_cond || (!along_row && !along_column)) {
        c.confined_note = true;
        c.combined = along_row ? l * in.dy : along_column ? l * in.dx : 0.0f;
        c.lakebed = c.combined;
        return c;
    }
    c.has_aquifer = true;
    if (along_row) {
        c.aquifer = 2.0f * in.k_row * in.dy / in.dx;
        c.lakebed = l * in.dy;
    } else {
        // Along a column dx and dy change places, and the anisotropy factor turns the row
        // conductivity into the column one.
        c.aquifer = in.anisotropy * 2.0f * in.k_row * in.dx / in.dy;
        c.lakebed = l * in.dx;
    }
    if (c.aquifer > 0.0f && c.lakebed > 0.0f) c.combined = 1.0f / (1.0f / c.aquifer + 1.0f / c.lakebed);
    return c;
}

// Does more than print: it also fills LAK3_INTERFACE_COND, so dropping the call to shorten the
// listing would leave the conductances unset.
void LAK3_PRINT_CONDUCTANCES(SharedData& s, Lak3Package& p, Bcf4Package& bcf) {
    Workspaces& ws = s.ws;
    write_conductance_heading(s);
    View<float> leakance = slice_view(ws, p.LAK3_INTERFACE_LEAKANCE);
    View<float> cond = slice_view(ws, p.LAK3_INTERFACE_COND);
    View<std::int32_t> lkarr = slice_view(ws, p.LKARR);
    bool confined = false, vertical = false;
    for (int e = 1; e <= p.LAK3_INTERFACE_COUNT; ++e) {
        const int k = p.entry(ws, 1, e), r = p.entry(ws, 2, e), c = p.entry(ws, 3, e);
        const int type = p.entry(ws, 5, e);
        // DELR and DELC are read by plan position, row by row: with 10 columns, row 3 and column 4
        // give 24.
        const auto plan = static_cast<std::size_t>((r - 1) * s.NCOL + c);
        InterfaceConductanceInput in;
        in.type = type;
        in.leakance = leakance(static_cast<std::size_t>(e));
        in.dx = s.DELR()(plan);
        in.dy = s.DELC()(plan);
        in.wetting = bcf.IWDFLG != 0;
        if (is_vertical(type)) {
            in.lake_through_bottom =
                k == s.NLAY && lkarr(static_cast<std::size_t>(s.node(s.NLAY, r, c))) > 0;
            // The saved conductance between the lake cell and the aquifer
            // cell (none in a grid of one layer, where the entry is the lake
            // cell itself).
            if (in.wetting && k > 1) {
                // One value is kept for each cell of every layer but the bottom one, found by the
                // upper cell of the pair. That is the lake cell in layer k - 1, which k > 1 keeps
                // within the array.
                const auto kept = static_cast<std::size_t>(s.NCOL * s.NROW * (s.NLAY - 1));
                in.vertical_wetting = s.ws.x_real(bcf.COND_VERT_WET_AT, kept)(static_cast<std::size_t>(s.node(k - 1, r, c)));
            }
        } else {
            // A slab of 0 means the layer has no stored row conductivity; k_row is then not read,
            // and the conductance comes from the lakebed alone.
            const int slab = BCF4_BOTTOM_SLAB(s, k);
            in.layer_has_cond = slab > 0;
            if (in.layer_has_cond) in.k_row = s.HYD_COND_ROW()(static_cast<std::size_t>(bcf4_slab_cell(s, slab, r, c)));
            in.anisotropy = s.ANISOTROPY()(static_cast<std::size_t>(s.node(k, r, c)));
        }
        const InterfaceConductance out = lak3_interface_conductance(in);
        cond(static_cast<std::size_t>(e)) = out.combined;
        confined = confined || out.confined_note;
        vertical = vertical || out.vertical_note;
        std::string line = fio::format("(1X,5I3,2X,1P,4E10.2)", k, r, c, p.entry(ws, 4, e), type, in.dy, in.dx,
                                       in.leakance, out.lakebed);
        // Ten blanks take the place of the E10.2 field, so that the combined value stays in its
        // column.
        line += out.has_aquifer ? fio::format("(1P,E10.2)", out.aquifer) : std::string(10, ' ');
        line += fio::format("(1P,E10.2)", out.combined);
        write_listing(s, "(A)", line);
    }
    write_conductance_notes(s, confined, vertical);
}

// The two entry points differ only in the routine name for the stop message and in the warnings
// about segments without outflow.
void GWF1LAK3SFR2RPS(SharedData& s, Lak3Package& p) { link_streams(s, p, "GWF1LAK3SFR2RPS", true); }
void GWF1LAK3SFR1RPS(SharedData& s, Lak3Package& p) { link_streams(s, p, "GWF1LAK3SFR1RPS", false); }

void LAK3_ADVANCE(SharedData& s, Lak3Package& p) {
    StreamLakeInterface& i = s.stream_lake;
    Workspaces& ws = s.ws;
    if (i.NLAKES < 1) return;
    View<float> old = slice_view(ws, i.LAK3_STAGE_OLD), stage = slice_view(ws, i.LAKE_STAGE);
    View<float> initial = slice_view(ws, i.LAK3_STAGE_INITIAL), previous = slice_view(ws, p.LAK3_STAGE_PREVIOUS);
    // A repeated attempt of the step (a cut step of adaptive time
    // stepping) starts again from the stages its first attempt started
    // from, which LAK3_STAGE_PREVIOUS holds, not from the stages that the
    // failed attempt left.
    const bool repeated = p.advanced_period == s.KPER && p.advanced_step == s.KSTP;
    // These marks may change only after `repeated` has been worked out; set earlier, they would
    // make every call look like a repeated attempt.
    p.advanced_period = s.KPER;
    p.advanced_step = s.KSTP;
    for (int l = 1; l <= i.NLAKES; ++l) {
        const auto at = static_cast<std::size_t>(l);
        if (s.KPER == 1 && s.KSTP == 1) {
            // The first step of the run takes the initial stages on a repeated attempt as well,
            // which is why this case is tested before `repeated`.
            old(at) = stage(at) = previous(at) = initial(at);
        } else if (repeated) {
            old(at) = stage(at) = previous(at);
        } else {
            // Keeps the starting stage for a possible retry: if a step starts at 10 and a failed
            // attempt leaves 12, the retry goes back to 10.
            old(at) = previous(at) = stage(at);
        }
    }
}

// With flag 1 the lake cells above vertical interfaces get 0 in IBOUND; with another value they
// get -7 or 0 according to the old stage. Lateral interfaces are skipped.
void LAK3_FLAG_LAKE_CELLS(SharedData& s, Lak3Package& p, int flag) {
    Workspaces& ws = s.ws;
    View<std::int32_t> ibound = s.IBOUND();
    View<float> old = slice_view(ws, s.stream_lake.LAK3_STAGE_OLD);
    for (int e = 1; e <= p.LAK3_INTERFACE_COUNT; ++e) {
        if (!is_vertical(p.entry(ws, 5, e))) continue;
        const int k = p.entry(ws, 1, e), r = p.entry(ws, 2, e), c = p.entry(ws, 3, e);
        // In a grid of one layer the entry is the lake cell itself and no
        // lake cell lies above it.
        if (k < 2) continue;
        const auto lake_cell = static_cast<std::size_t>(s.node(k - 1, r, c));
        if (flag == 1) {
            ibound(lake_cell) = 0;
            continue;
        }
        const float bottom =
            s.BOTTOM()(static_cast<std::size_t>(bcf4_slab_cell(s, BCF4_BOTTOM_SLAB(s, k - 1), r, c)));
        // The comparison is strict: over a cell bottom of 95, an old stage of 95.5 gives -7 and
        // one of exactly 95 gives 0. Both marks are below 1, so the search for an active cell in
        // LakeWork::seepage_layer_below passes over either.
        ibound(lake_cell) = old(static_cast<std::size_t>(p.entry(ws, 4, e))) > bottom ? -7 : 0;
    }
}

}  // namespace pelorin
