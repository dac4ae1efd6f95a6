// Horizontal flow barriers: input, listing, and the series rule on the face
// conductances (see hfb1.hpp).
#include "aquifer/hfb1.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "aquifer/bcf4.hpp"
#include "aquifer/gfd1.hpp"
#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

View<float> HfbPackage::HFB1_BARRIERS(SharedData& s) const {
    return s.ws.x_real(HFB1_BARRIERS_AT, static_cast<std::size_t>(5 * NHFB));
}
View<float> HfbPackage::HFB1_OLF_BARRIERS(SharedData& s) const {
    return s.ws.x_real(HFB1_OLF_BARRIERS_AT, static_cast<std::size_t>(4 * NHFBOL));
}

namespace {

constexpr std::string_view PROMPT = "HORIZONTAL FLOW BARRIER (HFB) PACKAGE INPUT  ";

void print_banner(const SharedData& s, int unit) {
    write_listing(s, "('0','HFB1 -- HORIZONTAL FLOW BARRIER PACKAGE, VERSION 1',', 06/13/86',' INPUT READ FROM UNIT',I3)",
                  unit);
}

// One record by the fixed-column format, or in list form with free format on.
template <class... A>
void read_record(const SharedData& s, int unit, std::string_view fixed_format, A&&... items) {
    fio::check_read(fio::read(unit, s.FREE_FORMAT_FLAG != 0 ? std::string_view("*") : fixed_format,
                              std::forward<A>(items)...));
}

// Element of cell (column, row) in an NCOL x NROW array.
int cell_of(const SharedData& s, int column, int row) { return (row - 1) * s.NCOL + column; }

// Top and bottom of cell (column, row) of layer k in the flow package's slabs.
float cell_top(SharedData& s, int k, int column, int row) {
    return s.TOP()(static_cast<std::size_t>(bcf4_slab_cell(s, BCF4_TOP_SLAB(s, k), row, column)));
}
float cell_bottom(SharedData& s, int k, int column, int row) {
    return s.BOTTOM()(static_cast<std::size_t>(bcf4_slab_cell(s, BCF4_BOTTOM_SLAB(s, k), row, column)));
}

// C in series with the barrier conductance T * W, in 4-byte arithmetic.
float series(float T, float C, float W) { return (T * C * W) / (T * W + C); }

// One barrier of the list, after the cells are in order.
struct Barrier {
    int number = 0;      // over all layers, from 1
    int layer = 0;
    int i1 = 0, j1 = 0, i2 = 0, j2 = 0;
    float T = 0.0f;
    bool between_columns() const { return i1 == i2; }
};

// Face width of a barrier: the width of the row between two columns (the
// ring circumference in axisymmetric runs, which is also stored into DELC
// as the flow package stores it there), the width of the column between rows.
float face_width(SharedData& s, const Barrier& b) {
    const auto c = static_cast<std::size_t>(cell_of(s, b.j1, b.i1));
    if (!b.between_columns()) return s.DELR()(c);
    if (s.AXISYMMETRIC_FLAG > 0) {
        const float w = (s.DELR()(c) * 0.5f + s.NODE_RADIUS()(static_cast<std::size_t>(b.j1))) * BCF4_TWO_PI;
        s.DELC()(c) = w;
        return w;
    }
    return s.DELC()(c);
}

// The face conductance a barrier acts on: the row array between columns,
// the column array between rows, at the barrier's first cell.
float& face(SharedData& s, View<float> row_array, View<float> column_array, const Barrier& b) {
    const auto n = static_cast<std::size_t>(s.node(b.layer, b.i1, b.j1));
    return b.between_columns() ? row_array(n) : column_array(n);
}

// Calls f(Barrier&, float* entry) for every barrier of every layer in list order.
template <class F>
void for_each_barrier(SharedData& s, HfbPackage& p, F&& f) {
    const View<float> list = p.HFB1_BARRIERS(s);
    int number = 0;
    for (int k = 1; k <= s.NLAY; ++k) {
        const int count = p.HFB1_LAYER_COUNT[static_cast<std::size_t>(k - 1)];
        for (int n = 1; n <= count; ++n) {
            ++number;
            float* e = list.data() + 5 * (number - 1);
            Barrier b;
            b.number = number;
            b.layer = k;
            b.i1 = static_cast<int>(e[0]);
            b.j1 = static_cast<int>(e[1]);
            b.i2 = static_cast<int>(e[2]);
            b.j2 = static_cast<int>(e[3]);
            b.T = e[4];
            f(b, e);
        }
    }
}

bool variably_saturated_convertible(const SharedData& s, int k) {
    return s.LAYAVG[k - 1] == 40 && bcf4_type_in(s.LAYCON[k - 1], {3, 4});
}

// Layers whose conductances the flow package recomputes from the heads at
// every iteration, and which therefore take their barriers then. Type 4
// layers are recomputed like type 3 ones, so their barriers act there too.
// The general finite-difference package recomputes codes 1 and 3 only.
bool applied_every_iteration(const SharedData& s, int k) {
    if (gfd1_is_flow_package(s)) return bcf4_type_in(s.LAYCON[k - 1], {1, 3});
    return s.LAYAVG[k - 1] != 40 && bcf4_type_in(s.LAYCON[k - 1], {1, 3, 4});
}

// The place of record n (from 1) of a list of places; empty for a barrier
// that was not read from the file.
std::string place_of(const std::vector<std::string>& places, int n) {
    return n >= 1 && static_cast<std::size_t>(n) <= places.size() ? places[static_cast<std::size_t>(n - 1)]
                                                                  : std::string();
}

// ---------------------------------------------------------------- read pass

void list_heading(const SharedData& s, int laycon) {
    if (laycon == 0 || laycon == 2) {
        write_listing(s, "(21X,'IROW1',5X,'ICOL1',5X,'IROW2',5X,'ICOL2',3X,'TRANSMIS./WIDTH',3X,'BARRIER NO.'/21X,71('-'))");
    } else if (laycon == 1 || laycon == 3) {
        write_listing(s, "(21X,'IROW1',5X,'ICOL1',5X,'IROW2',5X,'ICOL2',2X,'HYD. COND./WIDTH',2X,'BARRIER NO.'/21X,71('-'))");
    }
}

// A row or column read from input outside 1..limit stops the run, naming
// the record's place, the package, the barrier and the value.
void check_index(const SharedData& s, const std::string& entry, int number, const char* name, int value,
                 const char* limit_name, int limit, std::string_view place) {
    check_list_index(s, "HFB1", entry.c_str(), number, name, value, limit_name, limit, place);
}

void check_cells(const SharedData& s, const std::string& entry, int number, const int (&v)[4],
                 std::string_view place) {
    check_index(s, entry, number, "IROW1", v[0], "NROW", s.NROW, place);
    check_index(s, entry, number, "ICOL1", v[1], "NCOL", s.NCOL, place);
    check_index(s, entry, number, "IROW2", v[2], "NROW", s.NROW, place);
    check_index(s, entry, number, "ICOL2", v[3], "NCOL", s.NCOL, place);
}

void read_subsurface_barriers(SharedData& s, HfbPackage& p) {
    const View<float> list = p.HFB1_BARRIERS(s);
    p.HFB1_LAYER_COUNT.assign(static_cast<std::size_t>(s.NLAY), 0);
    p.barrier_places.clear();
    int number = 0;
    for (int k = 1; k <= s.NLAY; ++k) {
        int count = 0;
        read_record(s, p.unit, "(I10)", count);
        write_listing(s, "('0',I5,' HORIZONTAL FLOW BARRIERS IN LAYER',I5)", count, k);
        if (count != 0) list_heading(s, s.LAYCON[k - 1]);
        if (count <= 0) continue;
        // The list holds NHFB barriers; a layer count that would run past
        // its end stops the run before anything is written beyond it.
        if (count > p.NHFB - number) {
            refuse_layout(s, input_place(p.unit),
                          "(1X,/1X,'HFB1 LAYER',I5,': BARRIER COUNT',I10,' MAKES MORE THAN NHFB(',I10,') BARRIERS')",
                          k, count, p.NHFB);
        }
        const std::string entry = "LAYER " + std::to_string(k) + " BARRIER";
        for (int n = 1; n <= count; ++n) {
            ++number;
            int v[4] = {0, 0, 0, 0};
            float T = 0.0f;
            read_record(s, p.unit, "(4I10,F10.0)", v[0], v[1], v[2], v[3], T);
            write_listing(s, "(20X,I5,3I10,5X,G12.4,I11)", v[0], v[1], v[2], v[3], T, number);
            p.barrier_places.push_back(input_place(p.unit));
            check_cells(s, entry, number, v, p.barrier_places.back());
            // A negative characteristic would make the series conductance
            // negative, or infinite where T * W meets -C.
            const InputItem& item = bcf4_type_in(s.LAYCON[k - 1], {1, 3}) ? hfb1_items::HYD_COND_PER_WIDTH
                                                                           : hfb1_items::TRANSMISSIVITY_PER_WIDTH;
            check_input_value(s, p.unit, item, T, std::string(item.name) + " OF BARRIER " + std::to_string(number));
            float* e = list.data() + 5 * (number - 1);
            for (int m = 0; m < 4; ++m) e[m] = static_cast<float>(v[m]);
            e[4] = T;
        }
        p.HFB1_LAYER_COUNT[static_cast<std::size_t>(k - 1)] = count;
    }
}

void read_overland_barriers(SharedData& s, HfbPackage& p) {
    if (p.NHFBOL <= 0) return;
    write_listing(s, "(10X,I10,' HORIZONTAL FLOW BARRIERS ON OLF SURFACE')", p.NHFBOL);
    write_listing(s, "(20X,'IROW1',5X,'ICOL1',5X,'IROW2',5X,'ICOL2',3X,'BARRIER NO.'/21X,71('-'))");
    const View<float> list = p.HFB1_OLF_BARRIERS(s);
    p.overland_places.clear();
    for (int n = 1; n <= p.NHFBOL; ++n) {
        int v[4] = {0, 0, 0, 0};
        read_record(s, p.unit, "(4I10)", v[0], v[1], v[2], v[3]);
        write_listing(s, "(20X,I5,3I10,3X,I10)", v[0], v[1], v[2], v[3], n);
        p.overland_places.push_back(input_place(p.unit));
        check_cells(s, "OVERLAND BARRIER", n, v, p.overland_places.back());
        for (int m = 0; m < 4; ++m) list(static_cast<std::size_t>(4 * (n - 1) + m + 1)) = static_cast<float>(v[m]);
    }
}

}  // namespace

// ---------------------------------------------------------------- life cycle

void HFB1_ALLOCATE(SharedData& s, HfbPackage& p) {
    p.unit = s.iunit(slots::HFB);
    print_banner(s, p.unit);
    open_package_unit(s, p.unit, PROMPT, static_cast<int>(PROMPT.size()), "HFB", 1, 1);
    read_record(s, p.unit, "(2I10)", p.NHFB, p.NHFBOL);
    const std::string counts = input_place(p.unit);
    write_listing(s,
                  "(/10X,'HORIZONTAL FLOW BARRIERS IN THE SUBSURFACE  (NHFB) =',I10/"
                  "10X,'HORIZONTAL FLOW BARRIERS ON THE SURFACE   (NHFBOL) =',I10)",
                  p.NHFB, p.NHFBOL);
    check_list_maximum(s, "HFB1", "NHFB", p.NHFB, counts);
    check_list_maximum(s, "HFB1", "NHFBOL", p.NHFBOL, counts);
    // Overland barriers close faces of the overland grid, which exists only
    // while the overland flow package is on.
    if (p.NHFBOL > 0 && s.iunit(slots::OLF) < 1) {
        refuse_layout(s, counts, "(1X,/1X,'HFB1: NHFBOL(',I8,') OVERLAND BARRIERS NEED THE OVERLAND FLOW PACKAGE')",
                      p.NHFBOL);
    }
    p.HFB1_BARRIERS_AT = reserve_list_elements(s, "HFB1", "NHFB", p.NHFB, 5, counts);
    p.HFB1_OLF_BARRIERS_AT = reserve_list_elements(s, "HFB1", "NHFBOL", p.NHFBOL, 4, counts);
    write_listing(s, "(1X,I6,' ELEMENTS IN X ARRAY ARE USED FOR HORIZONTAL FLOW',' BARRIERS')", 5 * p.NHFB);
    write_listing(s, "(1X,I10,' ELEMENTS OF X ARRAY USED')", s.ws.X_NEXT_FREE - 1);
}

void HFB1_READ_STATIC(SharedData& s, HfbPackage& p) {
    print_banner(s, p.unit);
    write_listing(s,
                  "(///1X,'HORIZONTAL FLOW BARRIERS -- LISTED BY ',"
                  "'LAYERS.  WITHIN EACH LAYER, THE LOCATION OF A BARRIER IS ','IDENTIFIED BY'/"
                  "1X,'THE 2 CELLS ON BOTH SIDES OF THE BARRIER.  ',"
                  "'THE ROW AND COLUMN NUMBER OF THE TWO CELLS ARE RESPECTIVELY '/"
                  "1X,'IROW1, ICOL1, AND IROW2, ICOL2.')");
    read_subsurface_barriers(s, p);
    read_overland_barriers(s, p);
    HFB1_APPLY_BARRIERS(s, p);
}

void HFB1_APPLY_BARRIERS(SharedData& s, HfbPackage& p) {
    View<float> cr = s.COND_ROW(), cc = s.COND_COL();
    View<float> rb = s.COND_ROW_BASE(), cb = s.COND_COL_BASE();
    // The last location error is the refusal that stops the run; the ones
    // before it are listed in the same form as they are found.
    std::string refused_place, refused_text;
    for_each_barrier(s, p, [&](Barrier& b, float* e) {
        if (b.i1 > b.i2) std::swap(b.i1, b.i2);
        if (b.j1 > b.j2) std::swap(b.j1, b.j2);
        e[0] = static_cast<float>(b.i1);
        e[1] = static_cast<float>(b.j1);
        e[2] = static_cast<float>(b.i2);
        e[3] = static_cast<float>(b.j2);
        const bool columns = b.i1 == b.i2 && b.j2 == b.j1 + 1;
        const bool rows = b.j1 == b.j2 && b.i2 == b.i1 + 1;
        if (!columns && !rows) {
            if (!refused_text.empty())
                write_listing(s, "(A)", " " + (refused_place.empty() ? "" : refused_place + ": ") + refused_text);
            refused_place = place_of(p.barrier_places, b.number);
            refused_text = refusal_layout("(1X,'ERROR DETECTED IN LOCATION DATA OF BARRIER NO.',I8)", b.number);
            return;
        }
        const int k = b.layer;
        if (s.LAYAVG[k - 1] == 40) {
            float& base = face(s, rb, cb, b);
            if (base == 0.0f) return;
            const float W = face_width(s, b);
            if (variably_saturated_convertible(s, k)) {
                // The flow package turns the base conductance into the face
                // conductance at every iteration: the barrier goes into the
                // base, scaled by the mean full thickness of the two cells.
                const float t1 = cell_top(s, k, b.j1, b.i1) - cell_bottom(s, k, b.j1, b.i1);
                const float t2 = cell_top(s, k, b.j2, b.i2) - cell_bottom(s, k, b.j2, b.i2);
                base = series(b.T * 0.5f * (t1 + t2), base, W);
            } else {
                face(s, cr, cc, b) = series(b.T, base, W);
            }
            return;
        }
        if (applied_every_iteration(s, k)) return;
        float& C = face(s, cr, cc, b);
        if (C == 0.0f) return;
        C = series(b.T, C, face_width(s, b));
    });
    if (!refused_text.empty()) refuse_input(s, refused_place, refused_text);
}

void HFB1_FORMULATE(SharedData& s, HfbPackage& p, DoubleView olf_friction_x, DoubleView olf_friction_y) {
    View<float> cr = s.COND_ROW(), cc = s.COND_COL();
    DoubleView hnew = s.HNEW();
    for_each_barrier(s, p, [&](Barrier& b, float*) {
        const int k = b.layer;
        if (!applied_every_iteration(s, k)) return;
        float& C = face(s, cr, cc, b);
        if (C == 0.0f) return;
        float h1 = static_cast<float>(static_cast<double>(hnew(static_cast<std::size_t>(s.node(k, b.i1, b.j1)))));
        float h2 = static_cast<float>(static_cast<double>(hnew(static_cast<std::size_t>(s.node(k, b.i2, b.j2)))));
        if (s.LAYCON[k - 1] != 1) {
            h1 = std::min(h1, cell_top(s, k, b.j1, b.i1));
            h2 = std::min(h2, cell_top(s, k, b.j2, b.i2));
        }
        const float b1 = h1 - cell_bottom(s, k, b.j1, b.i1);
        const float b2 = h2 - cell_bottom(s, k, b.j2, b.i2);
        const float T = b.T * 0.5f * (b1 + b2);
        C = series(T, C, face_width(s, b));
    });
    hfb1_close_overland_faces(s, p, olf_friction_x, olf_friction_y);
}

void hfb1_close_overland_faces(SharedData& s, HfbPackage& p, DoubleView face_x, DoubleView face_y) {
    const View<float> list = p.HFB1_OLF_BARRIERS(s);
    for (int n = 1; n <= p.NHFBOL; ++n) {
        const auto at = static_cast<std::size_t>(4 * (n - 1));
        const int i1 = static_cast<int>(list(at + 1)), j1 = static_cast<int>(list(at + 2));
        const int i2 = static_cast<int>(list(at + 3)), j2 = static_cast<int>(list(at + 4));
        if (i1 == i2 && j1 == j2) refuse_input(s, place_of(p.overland_places, n), "WRONG ENTRY IN HFB PACKAGE");
        if (i1 == i2) face_x(static_cast<std::size_t>(cell_of(s, std::min(j1, j2), i1))) = 0.0;
        if (j1 == j2) face_y(static_cast<std::size_t>(cell_of(s, j1, std::min(i1, i2)))) = 0.0;
    }
}

}  // namespace pelorin
