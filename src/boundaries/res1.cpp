#include "boundaries/res1.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "basic/bas5.hpp"
#include "basic/budget.hpp"
#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "utilities/array_readers.hpp"
#include "utilities/budget_records.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace {

constexpr const char* LABEL = " RESERV. LEAKAGE";
constexpr int INPUT_PROMPT_LENGTH = 40;

void print_banner(const SharedData& s, int unit) {
    write_listing(s, "('0','RES1 -- RESERVOIR PACKAGE, VERSION 1, 1/15/95',' INPUT READ FROM UNIT',I3)", unit);
}

template <class T>
std::span<T> span_of(const View<T>& v) {
    return {v.data(), v.size()};
}

// ---------------------------------------------------------------- define

void define_units(SharedData& s, ReservoirPackage& p) {
    if (p.RES_CBC_UNIT > 0) {
        write_listing(s, "(1X,'CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT',I3)", p.RES_CBC_UNIT);
        // The leakage records need a connected unit: one the name file did
        // not connect is opened here like every package's record file.
        open_package_unit(s, p.RES_CBC_UNIT, "BINARY FILE NAME TO SAVE RES C-B-C FLO TERMS?", LIST_PROMPT_LENGTH,
                          "CRS", 0, 0);
    }
    if (s.RUN_MODE == 0) p.RES_MASS_UNIT = 0;
    if (s.RUN_MODE > 0 && p.RES_MASS_UNIT > 0) {
        write_listing(s, "(1X,'CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT',I3)", p.RES_MASS_UNIT);
        open_package_unit(s, p.RES_MASS_UNIT, "BINARY FILE TO SAVE \"RES\" C-B-C MASS FLUXES ?", LIST_PROMPT_LENGTH,
                          "TRS", 0, 0);
    }
}

void define_options(const SharedData& s, const ReservoirPackage& p, std::string_view place) {
    if (!in_domain(res1_items::RES_LAYER_OPTION.accepts, p.RES_LAYER_OPTION))
        refuse_layout(s, place, "(1X,'ILLEGAL OPTION CODE. SIMULATION ABORTING')");
    switch (p.RES_LAYER_OPTION) {
        case 1: write_listing(s, "(1X,'OPTION 1 -- RESERVOIR CONNECTED TO TOP LAYER')"); break;
        case 2:
            write_listing(s, "(1X,'OPTION 2 -- RESERVOIR CONNECTED TO ONE SPECIFIED',' NODE IN EACH VERTICAL COLUMN')");
            break;
        case 3:
            write_listing(s, "(1X,'OPTION 3 -- RESERVOIR CONNECTED TO HIGHEST',' ACTIVE NODE IN EACH VERTICAL COLUMN')");
            break;
        default: break;
    }
    if (p.RES_PRINT_FLAG > 0)
        write_listing(s, "(1X,'RESERVOIR HEADS, AREAS, AND VOLUMES ','WILL BE PRINTED EACH TIME STEP')");
    if (p.RES_TABLE_POINTS < 1) {
        fio::check_write(fio::write_list(s.LIST_UNIT, std::string(" Table of reservoir areas and volumes "),
                                         std::string("will not be calculated.")));
    } else {
        write_listing(s, "(1X,I5,' points will be used in constructing table of ','reservoir areas and volumes.')",
             p.RES_TABLE_POINTS);
    }
}

// The arrays in the order of the data model: five per column (the layer
// index only with option 2), the stages (RES_COUNT), the period stages (2
// per reservoir) and the concentrations (2 per reservoir and species,
// transport runs), then the transport flows per column.
void reserve_arrays(SharedData& s, ReservoirPackage& p) {
    const int first = s.ws.X_NEXT_FREE;
    const int g = p.cells(s);
    const bool transport = s.RUN_MODE != 0;
    p.RES_CELL_ID_AT = s.ws.reserve_x(g);
    p.RES_CELL_LAYER_AT = s.ws.reserve_x(p.RES_LAYER_OPTION == 2 ? g : 0);
    p.RES_LAND_SURFACE_AT = s.ws.reserve_x(g);
    p.RES_CONDUCTANCE_AT = s.ws.reserve_x(g);
    p.RES_BED_BOTTOM_AT = s.ws.reserve_x(g);
    const int per_reservoir = 3 + (transport ? 2 * s.NSPECI : 0);
    p.RES_STAGE_AT = reserve_list_elements(s, "RES1", "RES_COUNT", p.RES_COUNT, per_reservoir);
    p.RES_STAGE_PERIOD_AT = p.RES_STAGE_AT + p.RES_COUNT;
    p.RES_CONC_AT = p.RES_STAGE_PERIOD_AT + 2 * p.RES_COUNT;
    p.RES_FLOW_AT = s.ws.reserve_x(transport ? g : 0);
    write_listing(s, "(1X,I8,' ELEMENTS IN X ARRAY ARE USED FOR RESERVOIRS')", s.ws.X_NEXT_FREE - first);
    write_listing(s, "(1X,I10,' ELEMENTS OF X ARRAY USED')", s.ws.X_NEXT_FREE - 1);
}

// ---------------------------------------------------------------- columns

int cell_index(const SharedData& s, int column, int row) { return (row - 1) * s.NCOL + column; }

// The reservoir of column index c (1-based over NCOL x NROW), or 0.
int reservoir_of(SharedData& s, const ReservoirPackage& p, int c) {
    const int r = p.RES_CELL_ID(s)(static_cast<std::size_t>(c));
    return r >= 1 && r <= p.RES_COUNT ? r : 0;
}

// The layer that the reservoir of column j, row i leaks into, or 0 when the
// column is not connected: option 1 layer 1 and option 2 the given layer,
// each only while active; option 3 the first active layer from the top,
// unless a fixed-head cell comes first.
int connected_layer(SharedData& s, const ReservoirPackage& p, int j, int i) {
    const View<std::int32_t> ibound = s.IBOUND();
    auto at = [&](int k) { return ibound(static_cast<std::size_t>(s.node(k, i, j))); };
    switch (p.RES_LAYER_OPTION) {
        case 1: return at(1) >= 1 ? 1 : 0;
        case 2: {
            const int k = p.RES_CELL_LAYER(s)(static_cast<std::size_t>(cell_index(s, j, i)));
            return at(k) >= 1 ? k : 0;
        }
        default:
            for (int k = 1; k <= s.NLAY; ++k) {
                if (at(k) > 0) return k;
                if (at(k) < 0) return 0;
            }
            return 0;
    }
}

// Calls f(node, stage, c) for every column c whose reservoir stands above
// its land surface and that is connected to the cell `node`.
template <class F>
void for_each_leaking_column(SharedData& s, const ReservoirPackage& p, F&& f) {
    const View<float> land = p.RES_LAND_SURFACE(s);
    const View<float> stage = p.RES_STAGE(s);
    for (int i = 1; i <= s.NROW; ++i) {
        for (int j = 1; j <= s.NCOL; ++j) {
            const int c = cell_index(s, j, i);
            const int r = reservoir_of(s, p, c);
            if (r == 0) continue;
            const int k = connected_layer(s, p, j, i);
            if (k == 0) continue;
            const float st = stage(static_cast<std::size_t>(r));
            if (!(st > land(static_cast<std::size_t>(c)))) continue;
            f(s.node(k, i, j), st, static_cast<std::size_t>(c));
        }
    }
}

struct Flooded {
    float area = 0.0f;
    float volume = 0.0f;
};

// Area and volume of reservoir n at the stage, over its columns whose land
// surface lies strictly below the stage (4-byte sums).
Flooded flooded_at(SharedData& s, const ReservoirPackage& p, int n, float stage) {
    const View<float> land = p.RES_LAND_SURFACE(s);
    const View<float> delr = s.DELR();
    const View<float> delc = s.DELC();
    Flooded f;
    for (int c = 1; c <= p.cells(s); ++c) {
        const auto k = static_cast<std::size_t>(c);
        if (reservoir_of(s, p, c) != n || !(land(k) < stage)) continue;
        const float a = delr(k) * delc(k);
        f.area += a;
        f.volume += a * (stage - land(k));
    }
    return f;
}

// ---------------------------------------------------------------- first period input

// Columns whose layer 1 is not active lose their reservoir; every
// reservoir must keep a column.
void count_reservoir_cells(SharedData& s, ReservoirPackage& p, std::string_view place) {
    const View<std::int32_t> id = p.RES_CELL_ID(s);
    const View<std::int32_t> ibound = s.IBOUND();
    std::vector<int> counts(static_cast<std::size_t>(p.RES_COUNT) + 1, 0);
    for (int c = 1; c <= p.cells(s); ++c) {
        if (ibound(static_cast<std::size_t>(c)) < 1) id(static_cast<std::size_t>(c)) = 0;
        ++counts[static_cast<std::size_t>(reservoir_of(s, p, c))];
    }
    for (int n = 1; n <= p.RES_COUNT; ++n) {
        const int count = counts[static_cast<std::size_t>(n)];
        if (count == 0) refuse_layout(s, place, "(1X,'NO ACTIVE CELLS FOUND FOR RESERVOIR ',I2,'.','  ABORTING...')", n);
        write_listing(s, "(1X,'NUMBER OF CELLS IN RESERVOIR ',I2,':',I6)", n, count);
    }
}

// The layer index of every column that carries a reservoir lies in the grid.
void check_layer_index(SharedData& s, ReservoirPackage& p) {
    const View<std::int32_t> layer = p.RES_CELL_LAYER(s);
    for (int i = 1; i <= s.NROW; ++i) {
        for (int j = 1; j <= s.NCOL; ++j) {
            const int c = cell_index(s, j, i);
            const int k = layer(static_cast<std::size_t>(c));
            if (reservoir_of(s, p, c) == 0 || (k >= 1 && k <= s.NLAY)) continue;
            refuse_layout(s, last_array_place(),
                          "(1X,/1X,'RES1 RESERVOIR LAYER INDEX AT ROW',I6,', COLUMN',I6,': LAYER(',I8,"
                          "') IS OUTSIDE 1 TO NLAY(',I8,')')",
                          i, j, k, s.NLAY);
        }
    }
}

void read_bed(SharedData& s, ReservoirPackage& p) {
    // The bed is used only where a reservoir lies: its values are checked there.
    const auto in_reservoir = [&](std::size_t k) { return reservoir_of(s, p, static_cast<int>(k) + 1) != 0; };
    UTIL_READ_REAL_ARRAY_2D(s, span_of(p.RES_LAND_SURFACE(s)), "RESERVOIR LAND SURF ELEV", s.NROW, s.NCOL, 0, p.unit,
                            s.LIST_UNIT);
    UTIL_READ_REAL_ARRAY_2D(s, span_of(p.RES_CONDUCTANCE(s)), "  RES. BED VERT HYD COND", s.NROW, s.NCOL, 0, p.unit,
                            s.LIST_UNIT);
    check_input_array_where(s, last_array_place(), res1_items::BED_CONDUCTIVITY, 0, span_of(p.RES_CONDUCTANCE(s)),
                            s.NROW, s.NCOL, in_reservoir);
    UTIL_READ_REAL_ARRAY_2D(s, span_of(p.RES_BED_BOTTOM(s)), " RESERVOIR BED THICKNESS", s.NROW, s.NCOL, 0, p.unit,
                            s.LIST_UNIT);
    const std::string thickness_place = last_array_place();
    // Conductivity and thickness become the bed conductance and the bed
    // bottom where a reservoir lies.
    const View<float> land = p.RES_LAND_SURFACE(s);
    const View<float> cond = p.RES_CONDUCTANCE(s);
    const View<float> bottom = p.RES_BED_BOTTOM(s);
    const View<float> delr = s.DELR();
    const View<float> delc = s.DELC();
    for (int c = 1; c <= p.cells(s); ++c) {
        if (reservoir_of(s, p, c) == 0) continue;
        const auto k = static_cast<std::size_t>(c);
        const float thickness = bottom(k);
        // The thickness divides the conductivity: 0 would give an infinite
        // conductance, a negative one a conductance that drives water uphill.
        if (!in_domain(res1_items::BED_THICKNESS.accepts, thickness))
            refuse_layout(s, thickness_place,
                          "(1X,/1X,'RES1 RESERVOIR BED THICKNESS AT ROW',I6,', COLUMN',I6,' IS',G15.7,"
                          "': IT MUST BE GREATER THAN 0.  STOPPING!')",
                          (c - 1) / s.NCOL + 1, (c - 1) % s.NCOL + 1, thickness);
        cond(k) = cond(k) * delc(k) * delr(k) / thickness;
        bottom(k) = land(k) - thickness;
    }
}

void print_stage_tables(SharedData& s, ReservoirPackage& p) {
    const View<float> land = p.RES_LAND_SURFACE(s);
    for (int n = 1; n <= p.RES_COUNT; ++n) {
        float lowest = 9.99e10f;
        float highest = -9.99e10f;
        for (int c = 1; c <= p.cells(s); ++c) {
            if (reservoir_of(s, p, c) != n) continue;
            lowest = std::min(lowest, land(static_cast<std::size_t>(c)));
            highest = std::max(highest, land(static_cast<std::size_t>(c)));
        }
        write_listing(s, "(' STAGE-VOLUME TABLE FOR RESERVOIR',I2)", n);
        write_listing(s, "(6X,'STAGE       VOLUME         AREA')");
        write_listing(s, "(3X,36('-'))");
        write_listing(s, "(1X,G10.5,11X,'0.0',11X,'0.0')", lowest);
        if (p.RES_TABLE_POINTS < 1) continue;
        const float step = (highest - lowest) / static_cast<float>(p.RES_TABLE_POINTS);
        float stage = lowest;
        for (int t = 1; t <= p.RES_TABLE_POINTS; ++t) {
            stage += step;
            const Flooded f = flooded_at(s, p, n, stage);
            write_listing(s, "(1X,G10.5,2G14.5)", stage, f.volume, f.area);
        }
        write_listing(s, "(1X)");
    }
}

void read_static_input(SharedData& s, ReservoirPackage& p) {
    UTIL_READ_INT_ARRAY_2D(s, span_of(p.RES_CELL_ID(s)), "      RESERVOIR LOCATION", s.NROW, s.NCOL, 0, p.unit,
                           s.LIST_UNIT);
    count_reservoir_cells(s, p, last_array_place());
    if (p.RES_LAYER_OPTION == 2) {
        UTIL_READ_INT_ARRAY_2D(s, span_of(p.RES_CELL_LAYER(s)), "   RESERVOIR LAYER INDEX", s.NROW, s.NCOL, 0,
                               p.unit, s.LIST_UNIT);
        check_layer_index(s, p);
    }
    read_bed(s, p);
    print_stage_tables(s, p);
    p.static_input_read = true;
}

// The start and ending stage of each reservoir, and in transport runs the
// concentration of each species in its water.
void read_stages(SharedData& s, ReservoirPackage& p) {
    const View<float> stages = p.RES_STAGE_PERIOD(s);
    const bool transport = s.RUN_MODE != 0;
    std::vector<float> concentrations(static_cast<std::size_t>(transport ? s.NSPECI : 0), 0.0f);
    for (int n = 1; n <= p.RES_COUNT; ++n) {
        float start = 0.0f, end = 0.0f;
        if (!transport) {
            fio::check_read(fio::read(p.unit, "(2F10.0)", start, end));
        } else {
            fio::check_read(fio::read(p.unit, "(2F10.0,200F10.0)", start, end, std::span<float>(concentrations)));
            // One concentration per species is read; it is both the start
            // and the end value of the period's interpolation, so the
            // reservoir water keeps it over the whole period instead of
            // falling to an end value nobody gave.
            const View<float> conc = p.RES_CONC(s);
            for (int sp = 1; sp <= s.NSPECI; ++sp) {
                const auto first = static_cast<std::size_t>(1 + 2 * (n - 1) + 2 * p.RES_COUNT * (sp - 1));
                conc(first) = conc(first + 1) = concentrations[static_cast<std::size_t>(sp - 1)];
            }
        }
        stages(static_cast<std::size_t>(2 * n - 1)) = start;
        stages(static_cast<std::size_t>(2 * n)) = end;
    }
}

}  // namespace

void RES1_ALLOCATE(SharedData& s, ReservoirPackage& p) {
    p.unit = s.iunit(slots::RES);
    print_banner(s, p.unit);
    open_package_unit(s, p.unit, "INPUT FILE FOR RESERVOIR (RES) PACKAGE", INPUT_PROMPT_LENGTH, "RES", 1, 1);
    p.static_input_read = false;
    fio::check_read(fio::read(p.unit, "(6I10)", p.RES_COUNT, p.RES_CBC_UNIT, p.RES_LAYER_OPTION, p.RES_PRINT_FLAG,
                              p.RES_TABLE_POINTS, p.RES_MASS_UNIT));
    const std::string place = input_place(p.unit);
    if (!in_domain(res1_items::RES_COUNT.accepts, p.RES_COUNT))
        refuse_layout(s, place, "(1X,'ABORTING, NUMBER OF RESERVOIRS LESS THAN 1...')");
    write_listing(s, "(1X,'TOTAL NUMBER OF RESERVOIRS: ',I3)", p.RES_COUNT);
    define_units(s, p);
    define_options(s, p, place);
    reserve_arrays(s, p);
}

void RES1_READ_PERIOD(SharedData& s, ReservoirPackage& p) {
    print_banner(s, p.unit);
    if (!p.static_input_read) read_static_input(s, p);
    read_stages(s, p);
    if (s.iunit(slots::ATO) < 1) s.PERLEN = static_cast<float>(period_length_of_steps(s));
}

void RES1_ADVANCE(SharedData& s, ReservoirPackage& p) {
    const auto f = static_cast<float>(s.PERTIM / static_cast<double>(s.PERLEN));
    const View<float> stage = p.RES_STAGE(s);
    const View<float> period = p.RES_STAGE_PERIOD(s);
    for (int n = 1; n <= p.RES_COUNT; ++n) {
        const float start = period(static_cast<std::size_t>(2 * n - 1));
        const float end = period(static_cast<std::size_t>(2 * n));
        stage(static_cast<std::size_t>(n)) = start + (end - start) * f;
    }
    if (p.RES_PRINT_FLAG < 1) return;
    write_listing(s, "(' RESERVOIR CONDITIONS FOR STRESS PERIOD ',I3,', STEP ',I3,' TIME ',G12.5)", s.KPER, s.KSTP, s.TOTIM);
    write_listing(s, "(2X,'RESERVOIR   HEAD',9X,'AREA',8X,'VOLUME')");
    write_listing(s, "(2X,46('-'))");
    for (int n = 1; n <= p.RES_COUNT; ++n) {
        const float st = stage(static_cast<std::size_t>(n));
        const Flooded fl = flooded_at(s, p, n, st);
        write_listing(s, "(3X,I5,3X,3G12.5)", n, st, fl.area, fl.volume);
    }
}

void RES1_FORMULATE(SharedData& s, ReservoirPackage& p) {
    const View<float> hdiag = s.HDIAG();
    const View<float> rhs = s.RHS();
    const DoubleView hnew = s.HNEW();
    const View<float> cond = p.RES_CONDUCTANCE(s);
    const View<float> bottom = p.RES_BED_BOTTOM(s);
    for_each_leaking_column(s, p, [&](int node, float stage, std::size_t c) {
        const auto n = static_cast<std::size_t>(node);
        const float C = cond(c);
        const float B = bottom(c);
        const auto h = static_cast<float>(hnew.get(n));
        if (B >= h) {
            rhs(n) -= C * (stage - B);
        } else {
            hdiag(n) -= C;
            rhs(n) -= C * stage;
        }
    });
}

void RES1_BUDGET(SharedData& s, ReservoirPackage& p) {
    const bool record = s.ICBCFL != 0 && p.RES_CBC_UNIT > 0;
    const View<float> buff = s.BUFF();
    if (record) std::fill(buff.begin(), buff.end(), 0.0f);
    // Transport reads the leakage of every reservoir column: a column that
    // does not leak in this step holds 0, not its flow of an earlier step.
    const View<float> flow = p.RES_FLOW(s);
    std::fill(flow.begin(), flow.end(), 0.0f);

    const DoubleView hnew = s.HNEW();
    const View<float> cond = p.RES_CONDUCTANCE(s);
    const View<float> bottom = p.RES_BED_BOTTOM(s);
    float rate_in = 0.0f;
    float rate_out = 0.0f;
    for_each_leaking_column(s, p, [&](int node, float stage, std::size_t c) {
        const auto n = static_cast<std::size_t>(node);
        const auto h = static_cast<float>(hnew.get(n));
        const float q = (stage - std::max(h, bottom(c))) * cond(c);
        if (s.RUN_MODE != 0) flow(c) = q;
        if (record) buff(n) += q;
        BUDGET_ADD_NODE_FLOW(s, node, q);
        if (q > 0.0f) rate_in += q;
        if (q < 0.0f) rate_out -= q;
    });
    if (record)
        UBUDSV(s, s.KSTP, s.KPER, LABEL, p.RES_CBC_UNIT, span_of(buff), s.NCOL, s.NROW, s.NLAY, s.LIST_UNIT, s.PERTIM,
               s.TOTIM);
    BUDGET_ADD_TERM(s, LABEL, rate_in, rate_out);
}

}  // namespace pelorin
