// General finite-difference flow: input, grid check, formulation and budget
// (see gfd1.hpp).
#include "aquifer/gfd1.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "aquifer/bcf4.hpp"
#include "basic/budget.hpp"
#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "utilities/array_readers.hpp"
#include "utilities/budget_records.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

// The views are rebuilt from the stored offset at each call. They are valid only once
// GFD1_ALLOCATE has reserved the space and counted NBOT, and they hold one slab of NCOL*NROW
// values for each layer of code 1 or 3, not one for each layer of the grid.
View<float> GfdPackage::COND_ROW_PER_THICKNESS(SharedData& s) const {
    return s.ws.x_real(COND_ROW_PER_THICKNESS_AT, static_cast<std::size_t>(s.cells_per_layer() * s.NBOT));
}
View<float> GfdPackage::COND_COL_PER_THICKNESS(SharedData& s) const {
    return s.ws.x_real(COND_COL_PER_THICKNESS_AT, static_cast<std::size_t>(s.cells_per_layer() * s.NBOT));
}

namespace {

constexpr int MAX_LAYERS = 1000;
constexpr std::string_view PROMPT = "GENERAL FINITE-DIFFERENCE FLOW (GFD) PACKAGE INPUT  ";
constexpr const char* STORAGE_LABEL = "         STORAGE";
constexpr const char* CONSTANT_HEAD_LABEL = "   CONSTANT HEAD";
// Head of a cell that went dry, and of a cell eliminated by the grid check
// (4-byte values widened).
constexpr float DRY_HEAD = 1.0e30f;
// Head given to a cell that GFD1_ELIMINATE_NODES takes out of the solution, distinct from DRY_HEAD
// so that the two cases can be told apart in the printed heads.
constexpr float ELIMINATED_HEAD = 888.88f;

// Codes 1 and 3 have a bottom, and their horizontal conductances follow the saturated thickness.
// Codes 2 and 3 have a top, which brings the second storage capacity and the limit on flow from
// above. Code 3 is in both groups, so the two tests are independent and a layer may own a bottom
// slab, a top slab, both or neither.
bool convertible(int code) { return code == 1 || code == 3; }
bool has_top(int code) { return code == 2 || code == 3; }
int code_of(const SharedData& s, int k) { return s.LAYCON[static_cast<std::size_t>(k - 1)]; }

void print_banner(const SharedData& s, int unit) {
    write_listing(s, "('0','GFD1 -- GENERAL FINITE-DIFFERENCE FLOW PACKAGE, ','VERSION 1, 9/19/89 INPUT READ FROM UNIT',I3)",
                  unit);
}

// Slabs are numbered from 1, so slab 2 of a grid with 12 cells per layer starts at offset 12. The
// span aliases the workspace: reading into it fills the package array directly.
std::span<float> slab_span(View<float> array, int slab, int nrc) {
    return {array.data() + static_cast<std::size_t>(slab - 1) * nrc, static_cast<std::size_t>(nrc)};
}

// One layer array, refused right after it is read when a value lies
// outside the item's domain (the layer named: `checked_layer`, 0 for none).
void read_layer(SharedData& s, const GfdPackage& p, View<float> array, int slab, std::string_view label, int k,
                const InputItem& item, int checked_layer) {
    const int nrc = s.cells_per_layer();
    const std::span<float> values = slab_span(array, slab, nrc);
    UTIL_READ_REAL_ARRAY_2D(s, values, label, s.NROW, s.NCOL, k, p.unit, s.LIST_UNIT);
    check_input_array(s, item, checked_layer, values, s.NROW, s.NCOL);
}
void read_layer(SharedData& s, const GfdPackage& p, View<float> array, int slab, std::string_view label, int k,
                const InputItem& item) {
    // Most items belong to a grid layer, so the layer named in a refusal is the one printed with
    // the array. The slab may still differ from k, because arrays kept only for some layers are
    // packed without gaps.
    read_layer(s, p, array, slab, label, k, item, k);
}

// One list of widths into BUFF, refused like an array.
std::span<float> read_widths(SharedData& s, const GfdPackage& p, std::string_view label, int n,
                             const InputItem& item) {
    // The values stay in BUFF only until its next use, so the caller must copy them out before it
    // reads another list.
    const std::span<float> values{s.BUFF().data(), static_cast<std::size_t>(n)};
    UTIL_READ_REAL_ARRAY_1D(s, values, label, n, p.unit, s.LIST_UNIT);
    check_input_list(s, item, values);
    return values;
}

void read_cell_widths(SharedData& s, const GfdPackage& p, int curvilinear_grid_flag) {
    View<float> delr = s.DELR(), delc = s.DELC();
    // With a curvilinear grid the widths differ from cell to cell and are read as full NROW by
    // NCOL arrays. They apply to every layer, hence the checked layer 0.
    if (curvilinear_grid_flag != 0) {
        read_layer(s, p, delr, 1, "                    DELR", 1, gfd1_items::DELR, 0);
        read_layer(s, p, delc, 1, "                    DELC", 1, gfd1_items::DELC, 0);
        return;
    }
    View<float> buff = s.BUFF();
    read_widths(s, p, "                    DELR", s.NCOL, gfd1_items::DELR);
    // DELR and DELC are always stored per cell, so a plain grid's lists are spread out here: the
    // column widths repeat in each row, and below, each row's width repeats across its columns.
    // The copy must finish before the DELC list overwrites BUFF.
    for (int i = 1; i <= s.NROW; ++i)
        for (int j = 1; j <= s.NCOL; ++j) delr((i - 1) * s.NCOL + j) = buff(j);
    read_widths(s, p, "                    DELC", s.NROW, gfd1_items::DELC);
    for (int i = 1; i <= s.NROW; ++i)
        for (int j = 1; j <= s.NCOL; ++j) delc((i - 1) * s.NCOL + j) = buff(i);
}

// The per-layer slab numbers of TOP (and STORAGE_SECONDARY) and BOTTOM (and
// the per-thickness arrays), index k; -1 where a layer has none.
struct Slabs {
    // Both vectors have NLAY + 1 elements so that they can be indexed by the layer number itself;
    // element 0 is unused.
    std::vector<int> top, bottom;
    explicit Slabs(const SharedData& s)
        : top(static_cast<std::size_t>(s.NLAY) + 1, -1), bottom(static_cast<std::size_t>(s.NLAY) + 1, -1) {
        for (int k = 1; k <= s.NLAY; ++k) {
            top[static_cast<std::size_t>(k)] = BCF4_TOP_SLAB(s, k);
            bottom[static_cast<std::size_t>(k)] = BCF4_BOTTOM_SLAB(s, k);
        }
    }
    int top_of(int k) const { return top[static_cast<std::size_t>(k)]; }
    int bottom_of(int k) const { return bottom[static_cast<std::size_t>(k)]; }
};

// Element of cell c (1..NCOL*NROW) in slab `slab`.
std::size_t slab_cell(const SharedData& s, int slab, int c) {
    // The result is a 1-based index. With 12 cells per layer, cell 5 of slab 2 is element 17. The
    // slab must be a real one: a layer's -1 has no elements, so callers test the layer code first.
    return static_cast<std::size_t>((slab - 1) * s.cells_per_layer() + c);
}

// Head of the cell below used by the flow into it: raised to its top when
// its layer has a top above the head (4-byte comparison).
double raised_to_top(const SharedData& s, View<float> top, const Slabs& slabs, int k, int c, double h) {
    // With a top of 50, a head of 45 gives 50 and a head of 55 gives 55. Only the comparison is in
    // 4 bytes; a head that is not raised comes back with its full precision.
    if (!has_top(code_of(s, k))) return h;
    const float t = top(slab_cell(s, slabs.top_of(k), c));
    return t > static_cast<float>(h) ? static_cast<double>(t) : h;
}

std::span<const float> all_cells(View<float> v, const SharedData& s) {
    return {v.data(), static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT)};
}

void clear(View<float> buff, const SharedData& s) {
    for (int n = 1; n <= s.SUBSURFACE_NODE_COUNT; ++n) buff(n) = 0.0f;
}

// Calls f(n, c, k, two_capacities) for every active cell (IBOUND above 0),
// layer by layer; two_capacities: the layer has a top (code 2 or 3).
template <class F>
void for_each_active_cell(SharedData& s, F&& f) {
    const int nrc = s.cells_per_layer();
    View<std::int32_t> ibound = s.IBOUND();
    for (int k = 1; k <= s.NLAY; ++k) {
        const bool two_capacities = has_top(code_of(s, k));
        for (int c = 1; c <= nrc; ++c) {
            const int n = (k - 1) * nrc + c;
            // Constant-head cells (IBOUND below 0) are passed over along with inactive ones,
            // because storage terms apply only to cells whose head is solved for.
            if (ibound(n) > 0) f(n, c, k, two_capacities);
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- define and read

void GFD1_ALLOCATE(SharedData& s, GfdPackage& p) {
    p.unit = s.iunit(slots::GFD);
    print_banner(s, p.unit);
    open_package_unit(s, p.unit, PROMPT, static_cast<int>(PROMPT.size()), "GFD", 1, 1);
    // Transport takes its face and constant-head flows from the flow
    // package's budget, which this package does not fill.
    if (s.RUN_MODE != 0) {
        stop_with_listing(s, "GFD with transport",
                          "(1X,/1X,'GFD1 -- RUN MODE',I3,' NEEDS FLOWS FOR TRANSPORT, WHICH THE GFD PACKAGE',"
                          "' DOES NOT GIVE.  USE THE BCF PACKAGE.  STOPPING!')",
                          s.RUN_MODE);
    }
    int iss = 0;
    fio::check_read(fio::read(p.unit, "(2I10)", iss, p.GFD1_BUDGET_UNIT));
    // Any non-zero flag means steady state, and it is reduced to 1 here. ISS must be settled
    // before the reservations below, since it decides whether storage arrays exist at all.
    s.ISS = iss != 0 ? 1 : 0;
    s.FLOW_DEFINED_STEADY = s.ISS;
    write_listing(s, s.ISS == 0 ? "(1X,'TRANSIENT SIMULATION')" : "(1X,'STEADY-STATE SIMULATION')");
    if (p.GFD1_BUDGET_UNIT > 0) {
        write_listing(s, "(1X,'CELL BUDGET WILL BE SAVED ON UNIT',I3)", p.GFD1_BUDGET_UNIT);
    } else if (p.GFD1_BUDGET_UNIT < 0) {
        write_listing(s, "(1X,'CONSTANT HEAD CELL-BY-CELL FLOWS WILL BE PRINTED')");
    }
    // The layer count is tested before the codes are read straight into LAYCON.
    if (s.NLAY > MAX_LAYERS) {
        stop_with_listing(s, "too many layers", "('0','YOU HAVE SPECIFIED MORE THAN 1000 MODEL LAYERS')");
    }
    std::span<int> codes(s.LAYCON.data(), static_cast<std::size_t>(s.NLAY));
    fio::check_read(fio::read(p.unit, "(40I2)", codes));
    write_listing(s, "(6X,'LAYER  AQUIFER TYPE')");
    write_listing(s, "(6X,A)", std::string(19, '-'));
    // The counts start from zero because the loop builds them up one layer at a time; they set the
    // sizes of the packed slabs reserved below.
    s.NBOT = s.NTOP = 0;
    for (int k = 1; k <= s.NLAY; ++k) {
        const int code = code_of(s, k);
        // The averaging code is cleared for each layer, as this package takes its interblock means
        // in GFD1_CONVERTIBLE_LAYER and reads no averaging option.
        s.LAYAVG[static_cast<std::size_t>(k - 1)] = 0;
        write_listing(s, "(1X,I9,I10)", k, code);
        // A code other than 0 to 3 is the code 0: fixed conductances, one
        // storage capacity.
        if (code == 1 && k != 1) {
            // A layer of code 1 has no top to cap its thickness, so it is accepted only as layer
            // 1.
            refuse_layout(s, input_place(p.unit), "(1X,'AQUIFER TYPE 1 IS ONLY ALLOWED IN TOP LAYER')");
        }
        if (convertible(code)) ++s.NBOT;
        if (has_top(code)) ++s.NTOP;
    }

    Workspaces& ws = s.ws;
    const int start = ws.X_NEXT_FREE;
    const int nrc = s.cells_per_layer();
    const bool transient = s.ISS == 0;
    // Storage is reserved only for a transient run: the primary capacity for each layer, the
    // secondary one just for layers with a top. In a steady run both get zero elements, so their
    // views must not be indexed then.
    s.STORAGE_PRIMARY_AT = ws.reserve_x(transient ? nrc * s.NLAY : 0);
    s.STORAGE_SECONDARY_AT = ws.reserve_x(transient ? nrc * s.NTOP : 0);
    s.BOTTOM_AT = ws.reserve_x(nrc * s.NBOT);
    p.COND_ROW_PER_THICKNESS_AT = ws.reserve_x(nrc * s.NBOT);
    p.COND_COL_PER_THICKNESS_AT = ws.reserve_x(nrc * s.NBOT);
    s.TOP_AT = ws.reserve_x(nrc * s.NTOP);
    p.elements_reserved = ws.X_NEXT_FREE - start;
    write_listing(s, "(1X,I8,' ELEMENTS IN X ARRAY ARE USED BY GFD')", p.elements_reserved);
    // X_NEXT_FREE is the 1-based index of the first free element, so the number in use is one
    // less.
    write_listing(s, "(1X,I10,' ELEMENTS OF X ARRAY USED')", ws.X_NEXT_FREE - 1);
}

void GFD1_READ_STATIC(SharedData& s, GfdPackage& p, int curvilinear_grid_flag) {
    print_banner(s, p.unit);
    // The Newton terms of the grid are built on the block-centred package's
    // base conductances, which this package does not have.
    if (s.NR_FLAG != 0) {
        stop_with_listing(s, "GFD with the Newton option",
                          "(1X,/1X,'GFD1 -- THE NEWTON-RAPHSON OPTION OF THE SOLVER (NR_FLAG =',I3,')',"
                          "' CANNOT BE USED WITH THE GFD PACKAGE.  STOPPING!')",
                          s.NR_FLAG);
    }
    read_cell_widths(s, p, curvilinear_grid_flag);

    View<float> sp = s.STORAGE_PRIMARY(), ss = s.STORAGE_SECONDARY(), top = s.TOP(), bottom = s.BOTTOM();
    View<float> crt = p.COND_ROW_PER_THICKNESS(s), cct = p.COND_COL_PER_THICKNESS(s);
    View<float> cr = s.COND_ROW(), cc = s.COND_COL(), cv = s.COND_VERT();
    // These counters advance in layer order and must give the same slab numbers as
    // BCF4_BOTTOM_SLAB and BCF4_TOP_SLAB, through which the later steps find the data. For codes
    // 1, 0, 3 the bottoms of layers 1 and 3 go to slabs 1 and 2, and the top of layer 3 goes to
    // top slab 1.
    int bottom_slab = 0, top_slab = 0;
    for (int k = 1; k <= s.NLAY; ++k) {
        const int code = code_of(s, k);
        if (s.ISS == 0) read_layer(s, p, sp, k, "PRIMARY STORAGE CAPACITY", k, gfd1_items::STORAGE_PRIMARY);
        if (convertible(code)) {
            ++bottom_slab;
            // A convertible layer's input goes to the per-thickness arrays, which stay as read
            // apart from the closed faces. COND_ROW and COND_COL of such a layer are worked out
            // again from them at every formulation.
            read_layer(s, p, crt, bottom_slab, "   COND/THICK ALONG ROWS", k, gfd1_items::COND_ROW_PER_THICKNESS);
            read_layer(s, p, cct, bottom_slab, "   COND/THICK ALONG COLS", k, gfd1_items::COND_COL_PER_THICKNESS);
            read_layer(s, p, bottom, bottom_slab, "                  BOTTOM", k, gfd1_items::BOTTOM);
        } else {
            read_layer(s, p, cr, k, "  CONDUCTANCE ALONG ROWS", k, gfd1_items::COND_ROW);
            read_layer(s, p, cc, k, "  CONDUCTANCE ALONG COLS", k, gfd1_items::COND_COL);
        }
        // COND_VERT of a cell joins it to the cell below, so the bottom layer has none to read.
        if (k < s.NLAY) read_layer(s, p, cv, k, "    VERTICAL CONDUCTANCE", k, gfd1_items::COND_VERT);
        if (has_top(code)) {
            ++top_slab;
            if (s.ISS == 0)
                read_layer(s, p, ss, top_slab, "   SEC. STORAGE CAPACITY", k, gfd1_items::STORAGE_SECONDARY);
            read_layer(s, p, top, top_slab, "                     TOP", k, gfd1_items::TOP);
        }
    }
    // The check looks at the layers above and below a cell, so it has to wait until all the layers
    // have been read.
    GFD1_ELIMINATE_NODES(s, p);
}

void GFD1_ELIMINATE_NODES(SharedData& s, GfdPackage& p) {
    const int nc = s.NCOL, nr = s.NROW, nl = s.NLAY, nrc = nc * nr;
    View<std::int32_t> ibound = s.IBOUND();
    View<float> cr = s.COND_ROW(), cc = s.COND_COL(), cv = s.COND_VERT();
    View<float> crt = p.COND_ROW_PER_THICKNESS(s), cct = p.COND_COL_PER_THICKNESS(s);
    DoubleView hnew = s.HNEW();
    const Slabs slabs(s);

    // Inactive cells take no flow: every conductance that joins them goes.
    for (int k = 1; k <= nl; ++k) {
        const bool per_thickness = convertible(code_of(s, k));
        for (int i = 1; i <= nr; ++i)
            for (int j = 1; j <= nc; ++j) {
                const int c = (i - 1) * nc + j;
                const int n = (k - 1) * nrc + c;
                if (ibound(n) != 0) continue;
                // A conductance is stored with the cell on the lower-index side of its face: cv(n)
                // leads to the layer below, cc(n) to the next row and cr(n) to the next column.
                // Closing all the faces of a cell therefore also means clearing entries of the
                // cell above, the previous row and the previous column.
                if (k < nl) cv(n) = 0.0f;
                if (k > 1) cv(n - nrc) = 0.0f;
                cc(n) = 0.0f;
                if (i > 1) cc(n - nc) = 0.0f;
                cr(n) = 0.0f;
                if (j > 1) cr(n - 1) = 0.0f;
                // The per-thickness values must be closed as well, since the conductances of a
                // convertible layer are rebuilt from them and the face would otherwise open again.
                if (per_thickness) {
                    const std::size_t e = slab_cell(s, slabs.bottom_of(k), c);
                    crt(e) = 0.0f;
                    cct(e) = 0.0f;
                    if (j > 1) crt(e - 1) = 0.0f;
                    if (i > 1) cct(e - static_cast<std::size_t>(nc)) = 0.0f;
                }
            }
    }
    // A cell joined to no neighbour has no equation of its own.
    for (int k = 1; k <= nl; ++k) {
        const bool per_thickness = convertible(code_of(s, k));
        // For a convertible layer COND_ROW and COND_COL have not been computed yet at this point,
        // so the per-thickness arrays tell whether a face is open.
        const View<float> row = per_thickness ? crt : cr;
        const View<float> col = per_thickness ? cct : cc;
        for (int i = 1; i <= nr; ++i)
            for (int j = 1; j <= nc; ++j) {
                const int c = (i - 1) * nc + j;
                const int n = (k - 1) * nrc + c;
                if (ibound(n) == 0) continue;
                // One open face is enough to keep the cell. Faces on the edge of the grid are not
                // consulted, so a non-zero input value in the last column or row does not count as
                // a connection.
                if (k < nl && cv(n) != 0.0f) continue;
                if (k > 1 && cv(n - nrc) != 0.0f) continue;
                const std::size_t e = per_thickness ? slab_cell(s, slabs.bottom_of(k), c) : static_cast<std::size_t>(n);
                if (j > 1 && row(e - 1) != 0.0f) continue;
                if (j < nc && row(e) != 0.0f) continue;
                if (i > 1 && col(e - static_cast<std::size_t>(nc)) != 0.0f) continue;
                if (i < nr && col(e) != 0.0f) continue;
                hnew.set(static_cast<std::size_t>(n), static_cast<double>(ELIMINATED_HEAD));
                // One pass is enough: a cell removed here had no open face, so its removal cannot
                // cut off a neighbour. Constant-head cells are tested like active ones.
                ibound(n) = 0;
                write_listing(s, "(1X,'NODE (LAYER,ROW,COL)',3I5,' ELIMINATED BECAUSE ALL CONDUCTANCES TO NODE ARE 0')",
                              k, i, j);
            }
    }
}

// ---------------------------------------------------------------- formulation

void GFD1_CONVERTIBLE_LAYER(SharedData& s, GfdPackage& p, int k, int bottom_slab, int top_slab) {
    const int nc = s.NCOL, nr = s.NROW, nl = s.NLAY, nrc = nc * nr;
    // Only code 3 has a top slab. For code 1 the argument top_slab is -1, so the top may be read
    // only under this flag.
    const bool capped = code_of(s, k) == 3;
    View<std::int32_t> ibound = s.IBOUND();
    View<float> cr = s.COND_ROW(), cc = s.COND_COL(), cv = s.COND_VERT();
    View<float> crt = p.COND_ROW_PER_THICKNESS(s), cct = p.COND_COL_PER_THICKNESS(s);
    View<float> bottom = s.BOTTOM(), top = s.TOP();
    DoubleView hnew = s.HNEW();

    // Saturated thickness of every cell, kept in COND_COL until the
    // conductance along columns replaces it.
    for (int i = 1; i <= nr; ++i)
        for (int j = 1; j <= nc; ++j) {
            const int c = (i - 1) * nc + j;
            const int n = (k - 1) * nrc + c;
            if (ibound(n) == 0) {
                cc(n) = 0.0f;
                continue;
            }
            float t = static_cast<float>(hnew.get(static_cast<std::size_t>(n)));
            // The thickness runs from the bottom to the lower of head and top. With bottom 10, top
            // 50 and head 60 it is 40; with head 30 it is 20.
            if (capped) t = std::min(top(slab_cell(s, top_slab, c)), t);
            t = t - bottom(slab_cell(s, bottom_slab, c));
            if (t > 0.0f) {
                cc(n) = t;
                continue;
            }
            write_listing(s,
                          "('0','**********','NODE',3I5,' (LAYER,ROW,COL) WENT DRY',' AT ITERATION =',I8,"
                          "'  TIME STEP =',I8,'  STRESS PERIOD =',I8)",
                          k, i, j, s.KITER, s.KSTP, s.KPER);
            hnew.set(static_cast<std::size_t>(n), static_cast<double>(DRY_HEAD));
            cc(n) = 0.0f;
            // Making the cell inactive and closing its vertical faces cuts it off from the layers
            // above and below. Its horizontal faces close in the next loop through the zero
            // thickness. Nothing here undoes this, so the cell is skipped on later calls.
            ibound(n) = 0;
            if (k < nl) cv(n) = 0.0f;
            if (k > 1) cv(n - nrc) = 0.0f;
        }

    // Conductances from the per-thickness values and the mean thickness of
    // each pair: logarithmic for ratios at or beyond 1.25 (0.8), arithmetic
    // inside. The next column's and next row's thicknesses are still in
    // place when a cell is reached.
    auto mean = [](float t1, float t2, float q, bool logarithmic) {
        // The logarithmic mean of 10 and 20 is 10 / ln 2, about 14.43, while 10 and 11 have a
        // ratio of 1.1 and give the arithmetic 10.5. The arithmetic form is needed near a ratio of
        // 1, where the logarithmic one tends to 0/0.
        return logarithmic ? (t2 - t1) / std::log(q) : (t1 + t2) * 0.5f;
    };
    for (int i = 1; i <= nr; ++i)
        for (int j = 1; j <= nc; ++j) {
            const int c = (i - 1) * nc + j;
            const int n = (k - 1) * nrc + c;
            const float t1 = cc(n);
            // A zero thickness marks an inactive or dry cell. Leaving here also keeps t1 from
            // being a zero divisor; cc(n) is already 0, so the column face is closed too.
            if (t1 == 0.0f) {
                cr(n) = 0.0f;
                continue;
            }
            const std::size_t e = slab_cell(s, bottom_slab, c);
            if (j < nc) {
                const float t2 = cc(n + 1);
                const float q = t2 / t1;
                // A ratio of 0 means that the neighbour is dry or inactive. The face is closed
                // without calling the mean, whose logarithm has no finite value there.
                cr(n) = q == 0.0f ? 0.0f : mean(t1, t2, q, q >= 1.25f || q <= 0.8f) * crt(e);
            }
            // In the last row cc(n) is not replaced and still holds the thickness, so code that
            // uses COND_COL must test the row first, as the budget routines do.
            if (i < nr) {
                const float t2 = cc(n + nc);
                const float q = t2 / t1;
                cc(n) = q == 0.0f ? 0.0f : mean(t1, t2, q, q >= 1.25f || q < 0.8f) * cct(e);
            }
        }
}

void GFD1_FORMULATE(SharedData& s, GfdPackage& p) {
    const int nl = s.NLAY, nrc = s.cells_per_layer();
    const Slabs slabs(s);
    for (int k = 1; k <= nl; ++k) {
        // This comes first because a cell that dries here changes IBOUND and COND_VERT, which the
        // storage and vertical terms below rely on. Those terms are added to what HDIAG and RHS
        // already hold; neither array is cleared here.
        if (convertible(code_of(s, k))) GFD1_CONVERTIBLE_LAYER(s, p, k, slabs.bottom_of(k), slabs.top_of(k));
    }

    View<std::int32_t> ibound = s.IBOUND();
    View<float> hdiag = s.HDIAG(), rhs = s.RHS(), cv = s.COND_VERT(), top = s.TOP();
    DoubleView hnew = s.HNEW(), hold = s.HOLD();
    if (s.ISS == 0) {
        View<float> sp = s.STORAGE_PRIMARY(), ss = s.STORAGE_SECONDARY();
        const float r = static_cast<float>(1.0 / s.DELT);
        for_each_active_cell(s, [&](int n, int c, int k, bool two_rates) {
            const double ho = hold.get(static_cast<std::size_t>(n));
            if (!two_rates) {
                const float rate = sp(n) * r;
                hdiag(n) -= rate;
                // Storage release is rate * (ho - h). The part with the unknown head h goes to the
                // diagonal and the known part to the right side, both with a minus sign.
                rhs(n) = static_cast<float>(rhs(n) - rate * ho);
                return;
            }
            const std::size_t e = slab_cell(s, slabs.top_of(k), c);
            const float t = top(e);
            const float s1 = sp(n) * r, s2 = ss(e) * r;
            // The change in head is split at the top, the old capacity applying from ho to the top
            // and the new one from the top to h. With top 50, ho 52, h 47 and rates 0.001 above
            // and 0.2 below, release is 0.001 * 2 + 0.2 * 3 = 0.602. A head equal to the top takes
            // the secondary capacity.
            const float old_rate = ho > t ? s1 : s2;
            const float new_rate = static_cast<float>(hnew.get(static_cast<std::size_t>(n))) > t ? s1 : s2;
            hdiag(n) -= new_rate;
            rhs(n) = static_cast<float>(rhs(n) - old_rate * (ho - t) - new_rate * t);
        });
    }

    // Below its top a cell of code 2 or 3 takes the flow from the cell
    // above as driven by its top, not its head.
    for (int k = 1; k <= nl; ++k) {
        if (k > 1 && has_top(code_of(s, k))) {
            for (int c = 1; c <= nrc; ++c) {
                const int n = (k - 1) * nrc + c;
                if (ibound(n) <= 0) continue;
                const float t = top(slab_cell(s, slabs.top_of(k), c));
                if (!(static_cast<float>(hnew.get(static_cast<std::size_t>(n))) < t)) continue;
                // The flow from above becomes cv * (head above - t). The part cv * t is known and
                // moves to the right side, and adding cv to the diagonal cancels the dependence on
                // this cell's own head.
                rhs(n) += t * cv(n - nrc);
                hdiag(n) += cv(n - nrc);
            }
        }
        if (k < nl && has_top(code_of(s, k + 1))) {
            for (int c = 1; c <= nrc; ++c) {
                const int n = (k - 1) * nrc + c;
                if (ibound(n) <= 0) continue;
                const float t = top(slab_cell(s, slabs.top_of(k + 1), c));
                const float h = static_cast<float>(hnew.get(static_cast<std::size_t>(n + nrc)));
                // This is the same limit seen from the upper cell, which loses cv * (own head -
                // t). The difference from the ordinary term is taken from the latest head below
                // and put on the right side, leaving the matrix coefficients alone. With t 50, h
                // 45 and cv 2, RHS drops by 10.
                if (t > h) rhs(n) -= (t - h) * cv(n);
            }
        }
    }
}

// ---------------------------------------------------------------- budget

void GFD1_BUDGET(SharedData& s, GfdPackage& p) {
    // Saving needs both a positive unit and the output flag of the step; a negative unit asks for
    // the constant-head listing instead.
    const bool save = s.ICBCFL != 0 && p.GFD1_BUDGET_UNIT > 0;
    float storage_in = 0.0f, storage_out = 0.0f;
    if (s.ISS == 0) {
        const Slabs slabs(s);
        View<float> buff = s.BUFF(), sp = s.STORAGE_PRIMARY(), ss = s.STORAGE_SECONDARY(), top = s.TOP();
        DoubleView hnew = s.HNEW(), hold = s.HOLD();
        if (save) clear(buff, s);
        for_each_active_cell(s, [&](int n, int c, int k, bool two_capacities) {
            const double ho = hold.get(static_cast<std::size_t>(n));
            const float h = static_cast<float>(hnew.get(static_cast<std::size_t>(n)));
            float v = 0.0f;
            if (two_capacities) {
                const std::size_t e = slab_cell(s, slabs.top_of(k), c);
                const float t = top(e);
                const float old_cap = ho > t ? sp(n) : ss(e);
                const float new_cap = h > t ? sp(n) : ss(e);
                // This is a volume over the whole step, positive when storage gives water to the
                // flow, and it splits at the top as GFD1_FORMULATE does. With top 50, ho 52, h 47
                // and capacities 100 and 2000, it is 100 * 2 + 2000 * 3 = 6200.
                v = static_cast<float>(old_cap * (ho - t) + new_cap * t - new_cap * h);
            } else {
                v = static_cast<float>(sp(n) * ho - sp(n) * h);
            }
            if (save) buff(n) = static_cast<float>(v / s.DELT);
            if (v < 0.0f) storage_out -= v;
            else storage_in += v;
        });
        if (save) {
            UBUDSV(s, s.KSTP, s.KPER, STORAGE_LABEL, p.GFD1_BUDGET_UNIT, all_cells(buff, s), s.NCOL, s.NROW, s.NLAY,
                   s.LIST_UNIT, s.PERTIM, s.TOTIM);
        }
    }
    // The sums are volumes, so they are divided by DELT to give the rates. In a steady run all
    // four values are 0 and the term is still entered.
    BUDGET_ADD_TERM_VOLUMES(s, STORAGE_LABEL, static_cast<float>(storage_in / s.DELT),
                            static_cast<float>(storage_out / s.DELT), storage_in, storage_out);
    // BUFF is shared by the storage, constant-head and face-flow records, so each one is written
    // before the next step clears the array.
    GFD1_CONSTANT_HEAD_FLOWS(s, p, save);
    if (save) GFD1_FACE_FLOWS(s, p);
}

void GFD1_CONSTANT_HEAD_FLOWS(SharedData& s, GfdPackage& p, bool save) {
    const int nc = s.NCOL, nr = s.NROW, nl = s.NLAY, nrc = nc * nr;
    const Slabs slabs(s);
    View<std::int32_t> ibound = s.IBOUND();
    View<float> buff = s.BUFF(), cr = s.COND_ROW(), cc = s.COND_COL(), cv = s.COND_VERT(), top = s.TOP();
    DoubleView hnew = s.HNEW();
    const bool list = p.GFD1_BUDGET_UNIT < 0 && s.ICBCFL != 0;
    if (save) clear(buff, s);
    float inflow = 0.0f, outflow = 0.0f;
    for (int k = 1; k <= nl; ++k)
        for (int i = 1; i <= nr; ++i)
            for (int j = 1; j <= nc; ++j) {
                const int c = (i - 1) * nc + j;
                const int n = (k - 1) * nrc + c;
                if (ibound(n) >= 0) continue;
                const double h = hnew.get(static_cast<std::size_t>(n));
                float rate = 0.0f;
                // Flow from this cell to neighbour m through conductance
                // `cond`, from head ha against head hb.
                auto face = [&](bool inside, int m, float cond, double ha, double hb) {
                    // Only neighbours with a solved head count. Flow between two constant-head
                    // cells never enters the budget.
                    if (!inside || ibound(m) <= 0) return;
                    const float q = static_cast<float>(ha - hb) * cond;
                    // Inflow and outflow are summed face by face, while rate is the cell's net. A
                    // cell giving 5 through one face and taking 2 through another adds 5 and 2 to
                    // the totals and has a rate of 3.
                    if (q > 0.0f) inflow += q;
                    if (q < 0.0f) outflow -= q;
                    rate += q;
                };
                auto head = [&](int m) { return hnew.get(static_cast<std::size_t>(m)); };
                // Arguments are evaluated before face can test `inside`, so the conditionals here
                // keep the indices within the grid at the edges.
                face(j > 1, n - 1, j > 1 ? cr(n - 1) : 0.0f, h, j > 1 ? head(n - 1) : 0.0);
                face(j < nc, n + 1, cr(n), h, j < nc ? head(n + 1) : 0.0);
                face(i > 1, n - nc, i > 1 ? cc(n - nc) : 0.0f, h, i > 1 ? head(n - nc) : 0.0);
                face(i < nr, n + nc, cc(n), h, i < nr ? head(n + nc) : 0.0);
                // Toward the layer above this cell is the lower one, so its own head is the one
                // raised to the top; toward the layer below, the neighbour's is. The flows then
                // match the limit that GFD1_FORMULATE puts in the equations.
                if (k > 1) face(true, n - nrc, cv(n - nrc), raised_to_top(s, top, slabs, k, c, h), head(n - nrc));
                if (k < nl) face(true, n + nrc, cv(n), h, raised_to_top(s, top, slabs, k + 1, c, head(n + nrc)));
                if (list) {
                    write_listing(s,
                                  "('0',A,'   PERIOD',I8,'   STEP',I8,'   LAYER',I5,'   ROW',I5,'   COL',I5,"
                                  "'   RATE ',G15.7)",
                                  std::string(CONSTANT_HEAD_LABEL), s.KPER, s.KSTP, k, i, j, rate);
                }
                if (save) buff(n) = rate;
            }
    if (save) {
        UBUDSV(s, s.KSTP, s.KPER, CONSTANT_HEAD_LABEL, p.GFD1_BUDGET_UNIT, all_cells(buff, s), s.NCOL, s.NROW, s.NLAY,
               s.LIST_UNIT, s.PERTIM, s.TOTIM);
    }
    BUDGET_ADD_TERM(s, CONSTANT_HEAD_LABEL, inflow, outflow);
}

void GFD1_FACE_FLOWS(SharedData& s, GfdPackage& p) {
    const int nc = s.NCOL, nr = s.NROW, nl = s.NLAY, nrc = nc * nr;
    const Slabs slabs(s);
    View<std::int32_t> ibound = s.IBOUND();
    View<float> buff = s.BUFF(), top = s.TOP();
    DoubleView hnew = s.HNEW();
    auto head = [&](int m) { return hnew.get(static_cast<std::size_t>(m)); };
    // Flow from cell n to cell m; a face between two cells that are both
    // fixed or inactive, and a closed face, carry nothing.
    auto flow = [&](int n, int m, float cond, double hb) {
        // Flow is positive toward the higher column, row or layer number. A face between a
        // constant-head cell and an active one is kept.
        if ((ibound(n) <= 0 && ibound(m) <= 0) || cond == 0.0f) return 0.0f;
        return static_cast<float>(head(n) - hb) * cond;
    };
    auto save = [&](const char* label) {
        UBUDSV(s, s.KSTP, s.KPER, label, p.GFD1_BUDGET_UNIT, all_cells(buff, s), s.NCOL, s.NROW, s.NLAY, s.LIST_UNIT,
               s.PERTIM, s.TOTIM);
    };
    // A direction with a single cell has no interior faces, so no record is written for it.
    if (nc > 1) {
        View<float> cr = s.COND_ROW();
        // The loop stops before the last column, so clearing first leaves zeros there instead of
        // values from the previous record.
        clear(buff, s);
        for (int k = 1; k <= nl; ++k)
            for (int i = 1; i <= nr; ++i)
                for (int j = 1; j < nc; ++j) {
                    const int n = s.node(k, i, j);
                    buff(n) = flow(n, n + 1, cr(n), head(n + 1));
                }
        save("FLOW RIGHT FACE ");
    }
    if (nr > 1) {
        View<float> cc = s.COND_COL();
        clear(buff, s);
        for (int k = 1; k <= nl; ++k)
            for (int i = 1; i < nr; ++i)
                for (int j = 1; j <= nc; ++j) {
                    const int n = s.node(k, i, j);
                    buff(n) = flow(n, n + nc, cc(n), head(n + nc));
                }
        save("FLOW FRONT FACE ");
    }
    if (nl > 1) {
        View<float> cv = s.COND_VERT();
        clear(buff, s);
        for (int k = 1; k < nl; ++k)
            for (int c = 1; c <= nrc; ++c) {
                const int n = (k - 1) * nrc + c;
                // The lower cell's head is raised to its top when it lies below it, so the saved
                // flow is the limited one used in the equations.
                buff(n) = flow(n, n + nrc, cv(n), raised_to_top(s, top, slabs, k + 1, c, head(n + nrc)));
            }
        save("FLOW LOWER FACE ");
    }
}

}  // namespace pelorin
