/*
 * Reads the saved flows of each boundary and well package for one step and puts them where
 * transport looks them up. Most readers follow one path: announce the unit in the listing, read a
 * labelled record into the cleared grid buffer, then pick out the value at each entry's cell.
 * Records are asked for in a fixed order of labels. The multi-node wells use a table of their own
 * instead of the grid, and the plain wells are compared with the input, not stored.
 */
#include "transport/tra1_saved_package_flux.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "boundaries/list_package.hpp"
#include "transport/tra1_saved_records.hpp"
#include "transport/tra1_sources.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

namespace saved_package_flux_detail {

// An absolute difference in the units of the rate: 500.0 in the input against 500.0005 saved
// passes, 500.002 stops the run.
constexpr float WELL_RATE_TOLERANCE = 0.001f;
// Position in a DRAINRT row; rows shorter than this have no room for the return flow, and it is
// then not stored.
constexpr int DRAINRT_RETURN_FLOW = 6;

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The reader's line: an empty line, the message and the unit, two empty lines.
void announce(SharedData& s, const char* message, int unit) {
    const std::string format = std::string("(/2X,'") + message + "',I3//)";
    if (fio::write(s.LIST_UNIT, format, unit)) return;
    fio::write_line(0, " ERROR: IN WRITING THE OUTPUT FILE");
    stop_run(EXIT_INPUT_ERROR, "listing write failed");
}

template <class... A>
void listing(SharedData& s, std::string_view format, const A&... items) {
    fio::check_write(fio::write(s.LIST_UNIT, format, items...));
}

// BUFF over the whole grid, cleared.
View<float> cleared_grid_buffer(SharedData& s) {
    // Each call hands out the same storage, so a view kept from an earlier call shows the newer
    // record. Clearing makes cells that the reader does not fill come out as zero instead of
    // carrying over the last record.
    View<float> buff = s.ws.x_real(s.BUFF_AT, static_cast<std::size_t>(s.NCOL) * s.NROW * s.NLAY);
    std::fill(buff.begin(), buff.end(), 0.0f);
    return buff;
}

// One grid record of the package into the cleared BUFF.
View<float> read_grid_record(SharedData& s, int unit, std::string_view label, int expected_count) {
    View<float> buff = cleared_grid_buffer(s);
    UTIL_READ_BUDGET_RECORD(unit, s.LIST_UNIT, s.NCOL, s.NROW, s.NLAY, s.KSTP, s.KPER, label,
                            {buff.data(), buff.size()}, expected_count, s.BUDGET_HEADER_OPTION);
    return buff;
}

// The saved value of each entry in an active cell into its flow column.
void read_list_flows(SharedData& s, ListPackage& p, const char* message, std::string_view label) {
    if (p.count < 1) return;
    announce(s, message, p.cbc_unit);
    const View<float> buff = read_grid_record(s, p.cbc_unit, label, p.count);
    for_each_entry(s, p, [&](const ListEntry& e) {
        if (e.active) e.row(at(p.flow_column)) = buff(e.node);
    });
}

// n is tested first because 0 stands for no cell and must not index IBOUND. Cells with a zero or
// negative IBOUND both count as not active here.
bool active(SharedData& s, int n) { return n >= 1 && s.IBOUND()(at(n)) > 0; }

}  // namespace saved_package_flux_detail

using namespace saved_package_flux_detail;

void FWL1_READ_SAVED_FLUX(SharedData& s, FracturedWellPackage& p) {
    (void)p;
    // The records as the flow run saves them: the bore storage in transient
    // steps without soil functions, the rates in every step (a period
    // without wells saves an empty record), the bore flows while there are wells.
    const int wells = FWL4_WELL_COUNT(s);
    const int unit = s.FWL_CBC_UNIT;
    if (wells < 1 && unit < 1) return;
    announce(s, "FWL1 --- READING FWL FLUX FROM FILE ON UNIT", unit);
    if (wells >= 1 && s.ISS == 0 && s.SOIL_FUNCTION_CODE <= 10) read_grid_record(s, unit, "     FWL STORAGE", 0);
    const View<float> rows = FWL4_LIST(s);
    const int length = FWL4_ROW_LENGTH(s);
    auto value = [&](int w, int v) -> float& { return rows(at((w - 1) * length + v)); };
    View<float> buff = read_grid_record(s, unit, " FRACTURED WELLS", wells);
    for (int w = 1; w <= wells; ++w) {
        // Values 2, 3 and 4 give the last layer, the row and the column, so the rate is looked up
        // at the well's lowest cell.
        const int n = s.node(static_cast<int>(value(w, 2)), static_cast<int>(value(w, 3)), static_cast<int>(value(w, 4)));
        if (active(s, n)) value(w, 9) = buff(at(n));
    }
    if (wells < 1) return;
    buff = read_grid_record(s, unit, "FLOW FWL BOT FCE", 0);
    for (int w = 1; w <= wells; ++w) {
        // A well from layer 2 to layer 4 has bore flows at 2 and 3; one within a single layer has
        // none, and the loop does not run.
        const int first = static_cast<int>(value(w, 1)), last = static_cast<int>(value(w, 2));
        const int row = static_cast<int>(value(w, 3)), column = static_cast<int>(value(w, 4));
        // Each layer's bore flow leaves the cell of that layer: that cell decides.
        for (int k = first; k < last; ++k) {
            const int n = s.node(k, row, column);
            if (active(s, n)) p.bottom_face_flow(s, k, w) = buff(at(n));
        }
    }
}

void WL5_READ_SAVED_FLUX(SharedData& s, MultiNodeWellPackage& p) {
    if (s.MXFWEL5 < 1) return;
    const int unit = p.WL5_CBC_UNIT;
    announce(s, "FWL5 --- READING FWL FLUX FROM FILE ON UNIT", unit);
    // These records are laid out by layer and well, not by grid cell: the reader is told of a grid
    // with NLAY columns, MXFWEL5 rows and one layer. With NLAY = 5, layer 3 of well 2 is element
    // 7, counted from 0.
    std::vector<float> table(static_cast<std::size_t>(s.NLAY) * static_cast<std::size_t>(s.MXFWEL5));
    auto read = [&](std::string_view label, int expected) {
        std::fill(table.begin(), table.end(), 0.0f);
        UTIL_READ_BUDGET_RECORD(unit, s.LIST_UNIT, s.NLAY, s.MXFWEL5, 1, s.KSTP, s.KPER, label, table, expected,
                                s.BUDGET_HEADER_OPTION);
    };
    auto saved = [&](int k, int w) { return table[at((w - 1) * s.NLAY + (k - 1))]; };
    auto fwel5 = [&](int w, int v) -> float& { return s.FWEL5[at((w - 1) * s.WL5_VALUES_PER_WELL + v - 1)]; };
    auto well_active = [&](int w) {
        // Wells are nodes of their own, numbered after the subsurface, overland and channel nodes:
        // with 1000, 200 and 50 of those, a LENDFWL5 of 3 gives node 1253.
        return active(s, s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + s.MXCHN + s.LENDFWL5[at(w - 1)]);
    };
    // The storage values are dropped, as the next read clears the table.
    if (s.ISS == 0 && s.SOIL_FUNCTION_CODE <= 10) read("     WL5 STORAGE", 0);
    read("        WL5 FLOW", s.MXFWEL5);
    for (int w = 1; w <= s.MXFWEL5; ++w) {
        if (!well_active(w)) continue;
        // The well's flow is looked up at one layer: its first when SOIL_FUNCTION_CODE is above
        // 10, its last otherwise. The range test keeps the table lookup in bounds.
        const int k = static_cast<int>(fwel5(w, s.SOIL_FUNCTION_CODE > 10 ? 1 : 2));
        if (k >= 1 && k <= s.NLAY) fwel5(w, 9) = saved(k, w);
    }
    for (int kind = 1; kind <= 2; ++kind) {
        read(kind == 1 ? "FLOW WL5 BOT FCE" : "WL5 CELL TO WELL", 0);
        for (int w = 1; w <= s.MXFWEL5; ++w) {
            if (!well_active(w)) continue;
            const int first = std::max(1, static_cast<int>(fwel5(w, 1)));
            const int last = std::min(s.NLAY, static_cast<int>(fwel5(w, 2)));
            // Bore flow passes between neighbouring layers, so kind 1 stops one short of the last;
            // the exchange with the cells takes in the last too. The two kinds sit side by side in
            // QFBCF5: for NLAY = 5, well 2, layer 3, they go to elements 14 and 15.
            for (int k = first; k <= (kind == 1 ? last - 1 : last); ++k)
                s.QFBCF5[2 * at((w - 1) * s.NLAY + (k - 1)) + at(kind - 1)] = saved(k, w);
        }
    }
}

// Nothing is stored here: the rates stay those of the input, and the record serves to confirm that
// the flow run used the same ones. One mismatch in an active cell stops the run.
void WEL1_READ_SAVED_FLUX(SharedData& s, WellPackage& p) {
    if (p.count < 1) return;
    announce(s, "WEL1 --- READING WELL FLUX FROM FILE ON UNIT", p.cbc_unit);
    const View<float> buff = read_grid_record(s, p.cbc_unit, "           WELLS", p.count);
    for_each_entry(s, p, [&](const ListEntry& e) {
        if (!e.active || !(std::fabs(e.row(4) - buff(e.node)) > WELL_RATE_TOLERANCE)) return;
        listing(s, "(1X,'Q WELL FROM BINARY DIFFER FROM INPUT FILE'/1X,'STOPPING')");
        stop_run(EXIT_INPUT_ERROR, "saved well rate differs from the input");
    });
}

void DRN1_READ_SAVED_FLUX(SharedData& s, DrainPackage& p) {
    read_list_flows(s, p, "DRN1 --- READING DRAIN FLUX FROM FILE ON UNIT", "          DRAINS");
}

void RIV1_READ_SAVED_FLUX(SharedData& s, RiverPackage& p) {
    read_list_flows(s, p, "RIV1 --- READING RIVER FLUX FROM FILE ON UNIT", "   RIVER LEAKAGE");
}

void GHB1_READ_SAVED_FLUX(SharedData& s, GhbPackage& p) {
    read_list_flows(s, p, "GHB1 --- READING GHB FLUX FROM FILE ON UNIT", " HEAD DEP BOUNDS");
}

void DRN2_READ_SAVED_FLUX(SharedData& s, DrainPackage& p) {
    if (p.count < 1) return;
    announce(s, "DRN1 --- READING DRAIN FLUX FROM FILE ON UNIT", p.cbc_unit);
    // The record also holds the return flow at each return cell: the drains
    // and their return cells together bound the non-zero values.
    int cells = p.count;
    // With 10 drains of which 4 name a return layer, the count passed is 14.
    for (int i = 1; i <= p.count; ++i)
        if (static_cast<int>(p.drainrt(2, i)) != 0) ++cells;
    const View<float> buff = read_grid_record(s, p.cbc_unit, "          DRAINS", cells);
    for_each_entry(s, p, [&](const ListEntry& e) {
        if (!e.active) return;
        e.row(at(p.flow_column)) = buff(e.node);
        const int k = static_cast<int>(p.drainrt(2, e.entry));
        const int i = static_cast<int>(p.drainrt(3, e.entry)), j = static_cast<int>(p.drainrt(4, e.entry));
        // A return layer of 0 ends here, after the drain's own flow has been stored. Row and
        // column are checked too before node makes a cell number of them.
        if (k < 1 || k > s.NLAY || i < 1 || i > s.NROW || j < 1 || j > s.NCOL) return;
        const int r = s.node(k, i, j);
        // The return flow goes to the value of DRAINRT kept for transport.
        if (active(s, r) && p.row_length >= DRAINRT_RETURN_FLOW) p.drainrt(DRAINRT_RETURN_FLOW, e.entry) = buff(at(r));
    });
}

void RSF1_READ_SAVED_FLUX(SharedData& s, RechargePackage& p) {
    if (p.IRCHCB < 1) {
        listing(s, "(4X,'CANNOT READ THE RSF FLUXS'/4X,'ICBCFL OR IRCHCB NOT SET'/4X,'STOPPING.......')");
        stop_run(EXIT_INPUT_ERROR, "no recharge records to read");
    }
    announce(s, "RSF1 --- READING RSF FLUX FROM FILE ON UNIT", p.IRCHCB);
    cleared_grid_buffer(s);
    // With overland nodes the recharge reaches the surface: its columns came
    // with the overland records of the step.
    if (s.OLF_NODE_COUNT >= 1) return;
    // Cleared before the read so that a column for which no cell is found carries no recharge.
    View<float> columns = p.RECHARGE_MASS_FLUX(s);
    std::fill(columns.begin(), columns.end(), 0.0f);
    const View<float> buff = read_grid_record(s, p.IRCHCB, "        RECHARGE", 0);
    const int per_layer = s.NCOL * s.NROW;
    for (int c = 1; c <= per_layer; ++c) {
        int n = 0;
        if (p.RECHARGE_OPTION == 3) {
            n = tra1_sources::highest_active_cell(s, c);
        } else {
            // Any option other than 2 or 3 means layer 1. With 50 cells per layer, column 7 and
            // layer 2 give cell 57; a layer outside the grid leaves n at 0.
            const int k = p.RECHARGE_OPTION == 2 ? p.IRCH(s)(at(c)) : 1;
            if (k >= 1 && k <= s.NLAY) n = (k - 1) * per_layer + c;
        }
        if (n != 0) columns(at(c)) = buff(at(n));
    }
    // The ponded-water storage the flow run saves after the recharge: read
    // to keep the file in step and checked; transport takes the pond from
    // the heads.
    if (p.PONDED_STORAGE_FLAG == 1) read_grid_record(s, p.IRCHCB, "  PONDED STORAGE", 0);
}

// One reader serves both evapotranspiration packages; the caller's unit, option, layer map, target
// and label tell them apart.
void EVT1_READ_SAVED_FLUX(SharedData& s, int unit, int option, const View<std::int32_t>& layers,
                          View<float> column_flows, std::string_view label) {
    if (unit <= 0 || s.ICBCFL <= 0) {
        listing(s, "(4X,'CANNOT READ THE EVT FLUX'/4X,'ICBCFL OR IEVTCB NOT SET'/4X,'STOPPING.......')");
        stop_run(EXIT_INPUT_ERROR, "no evapotranspiration records to read");
    }
    announce(s, "EVT1 --- READING EVT FLUX FROM FILE ON UNIT", unit);
    const View<float> buff = read_grid_record(s, unit, label, 0);
    const int per_layer = s.NCOL * s.NROW;
    for (int c = 1; c <= per_layer; ++c) {
        int n = 0;
        if (option == 3) {
            n = tra1_sources::highest_active_cell(s, c);
        } else {
            const int k = option == 2 ? layers(at(c)) : 1;
            if (k >= 1 && k <= s.NLAY) n = (k - 1) * per_layer + c;
        }
        // active also turns away n = 0, the mark of a column with no usable layer.
        if (active(s, n)) column_flows(at(c)) = buff(at(n));
    }
}

void STR1_READ_SAVED_FLUX(SharedData& s, Str1Package& p) {
    if (p.NSTREM < 1) return;
    const StrTables t = STR_TABLES(s, p);
    // column is the position in the reach's row of values that takes the record: 11 for the
    // leakage, 9 for the flow out.
    auto copy = [&](int unit, std::string_view label, int column) {
        const View<float> buff = read_grid_record(s, unit, label, p.NSTREM);
        for (int l = 1; l <= p.NSTREM; ++l) {
            const int k = t.cell(1, l), i = t.cell(2, l), j = t.cell(3, l);
            if (k < 1 || k > s.NLAY || i < 1 || i > s.NROW || j < 1 || j > s.NCOL) continue;
            const int n = s.node(k, i, j);
            if (active(s, n)) t.value(column, l) = buff(at(n));
        }
    };
    announce(s, "STR1 --- READING STR FLUX FROM FILE ON UNIT", p.STR_LEAKAGE_UNIT);
    copy(p.STR_LEAKAGE_UNIT, "  STREAM LEAKAGE", 11);
    // The flow-out record is optional; the leakage is already in place by now.
    if (p.STR_FLOW_OUT_UNIT < 1) return;
    announce(s, "STR1 --- READING STR FLOW FROM FILE ON UNIT", p.STR_FLOW_OUT_UNIT);
    copy(p.STR_FLOW_OUT_UNIT, "STREAM FLOW OUT ", 9);
}

}  // namespace pelorin
