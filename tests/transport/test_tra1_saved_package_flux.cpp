// The package readers of saved flows on a 2-column, 1-row, 2-layer grid
// (cells 1, 2 over 3, 4) whose saved records hold 10 x the cell number:
// which entry or column takes which cell's value, and which keep theirs.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "boundaries/drn1.hpp"
#include "boundaries/evt1.hpp"
#include "boundaries/fwl4.hpp"
#include "boundaries/rsf4.hpp"
#include "support/test_support.hpp"
#include "transport/tra1_saved_package_flux.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {
namespace test_tra1_saved_package_flux_test {

constexpr int UNIT = 13;

// Cell 1 fixed, cell 2 inactive, cells 3 and 4 active.
struct SavedGrid {
    TempDir dir{"saved_flux"};
    SharedData s;
    // Positions in X of the two per-column arrays: the layer numbers and the flux columns the
    // readers fill.
    int irch_at = 0, columns_at = 0;

    SavedGrid() {
        fio::reset_for_tests();
        s.NCOL = 2;
        s.NROW = 1;
        s.NLAY = 2;
        s.SUBSURFACE_NODE_COUNT = s.TOTAL_NODE_COUNT = 4;
        s.RUN_MODE = 2;
        s.KSTP = s.KPER = 1;
        // Cell-by-cell flows count as saved in this step; with 0 the readers stop, as a later test
        // checks.
        s.ICBCFL = 1;
        s.IBOUND_AT = s.ws.reserve_x(4);
        s.BUFF_AT = s.ws.reserve_x(4);
        irch_at = s.ws.reserve_x(2);
        columns_at = s.ws.reserve_x(2);
        // Sizes X after the last reservation, as the positions have no storage until then. IBOUND
        // is written only afterwards, since assign sets the whole of X to 0.
        s.ws.X.assign(static_cast<std::size_t>(s.ws.X_NEXT_FREE + 20), 0.0f);
        const std::int32_t ibound[4] = {-1, 0, 1, 1};
        for (int n = 1; n <= 4; ++n) s.IBOUND()(static_cast<std::size_t>(n)) = ibound[n - 1];
    }
    // The body runs before the members are destroyed, so the units are reset while the directory
    // still exists.
    ~SavedGrid() { fio::reset_for_tests(); }

    // One saved budget record of the grid (eight-item header) on UNIT.
    void saved(const std::string& label, std::vector<float> values = {10, 20, 30, 40}) {
        const std::string path = (dir.path() / "saved.cbb").string();
        // Frees UNIT from a file opened by an earlier call before the path is replaced.
        fio::reset_for_tests();
        // A failed ASSERT in this helper returns from the helper only; the test that called it
        // goes on.
        ASSERT_TRUE(fio::open(UNIT, path, fio::Form::Framed, fio::Status::Replace));
        fio::Record head, data;
        // The label is held in 16 characters, and the grid size 2, 1, 2 follows it. The data
        // record then has one value per cell, in cell order.
        head.i4(1).i4(1).r4(1.0f).r4(1.0f).text(label, 16).i4(2).i4(1).i4(2);
        data.r4(std::span<const float>(values));
        ASSERT_TRUE(fio::write_record(UNIT, head));
        ASSERT_TRUE(fio::write_record(UNIT, data));
        fio::close(UNIT);
        ASSERT_TRUE(fio::open(UNIT, path, fio::Form::Framed, fio::Status::Old));
    }
    // Several saved records in turn.
    void saved_records(const std::vector<std::pair<std::string, std::vector<float>>>& records) {
        const std::string path = (dir.path() / "saved.cbb").string();
        fio::reset_for_tests();
        ASSERT_TRUE(fio::open(UNIT, path, fio::Form::Framed, fio::Status::Replace));
        // The order of the list is the order in the file, which matters to a reader that expects
        // its records in sequence.
        for (const auto& [label, values] : records) {
            fio::Record head, data;
            head.i4(1).i4(1).r4(1.0f).r4(1.0f).text(label, 16).i4(2).i4(1).i4(2);
            data.r4(std::span<const float>(values));
            ASSERT_TRUE(fio::write_record(UNIT, head));
            ASSERT_TRUE(fio::write_record(UNIT, data));
        }
        fio::close(UNIT);
        ASSERT_TRUE(fio::open(UNIT, path, fio::Form::Framed, fio::Status::Old));
    }
    // Take the view anew for each use: rows() resizes X, and that can move its storage.
    View<float> columns() { return s.ws.x_real(columns_at, 2); }
    View<std::int32_t> layers() { return s.ws.x_int(irch_at, 2); }
    // A list of rows laid out after the arrays.
    void rows(ListPackage& p, const std::vector<std::vector<float>>& values, int row_length, int flow_column) {
        p.row_length = row_length;
        p.flow_column = flow_column;
        p.maximum = p.count = static_cast<int>(values.size());
        p.cbc_unit = UNIT;
        // Positions in X count from 1, so the list starts one past the present size. With 30
        // elements it starts at 31, and three rows of 6 make the size 48.
        p.list_at = static_cast<int>(s.ws.X.size()) + 1;
        s.ws.X.resize(s.ws.X.size() + values.size() * static_cast<std::size_t>(row_length), 0.0f);
        // Both loops count from 0 while rows and their items count from 1. A row given with fewer
        // than row_length values keeps zeros at its end.
        for (std::size_t i = 0; i < values.size(); ++i)
            for (std::size_t v = 0; v < values[i].size(); ++v) p.row(s, static_cast<int>(i + 1))(v + 1) = values[i][v];
    }
};

TEST(SavedPackageFlux, DrainsTakeTheirCellsValueAndInactiveOnesKeepTheirs) {
    SavedGrid g;
    DrainPackage drn;
    // Two drains in cell 3, one in inactive cell 2; flow column 6 holds -1.
    g.rows(drn, {{2, 1, 1, 0, 0, -1}, {2, 1, 1, 0, 0, -1}, {1, 1, 2, 0, 0, -1}}, 6, 6);
    // Inactive cell 2 has 20 in the record, so the -1 left in the third drain shows that the value
    // was passed over and not merely absent.
    g.saved("          DRAINS", {0, 20, 30, 0});
    const StopOutcome out = run_until_stop([&] { DRN1_READ_SAVED_FLUX(g.s, drn); });
    ASSERT_FALSE(out.stopped) << out.console;
    // Layer 2, column 1 is cell (2 - 1) * 2 + 1 = 3. Both drains there take its full 30; the flow
    // is not divided between them.
    EXPECT_EQ(drn.row(g.s, 1)(6), 30.0f);
    EXPECT_EQ(drn.row(g.s, 2)(6), 30.0f);
    EXPECT_EQ(drn.row(g.s, 3)(6), -1.0f);
    EXPECT_NE(out.console.find("  DRN1 --- READING DRAIN FLUX FROM FILE ON UNIT 13\n\n\n"), std::string::npos)
        << out.console;
}

TEST(SavedPackageFlux, DrainReturnFlowsFromTheReturnCell) {
    struct ReturnCase {
        const char* what;
        std::vector<float> drain;   // layer, row, column, elevation, conductance, flow
        float return_layer, return_column;
        std::vector<float> saved;   // the drain record
        float flow, returned;       // afterwards (before: -1, -1)
    };
    // Return cell 2, 2 is cell 4, whose 15 becomes the returned flow. Cell 2 is inactive, and
    // layer 0 means there is no return cell, so -1 stays. In the last case return cell 3 is
    // active, but the inactive drain keeps both values from being read.
    const std::vector<ReturnCase> cases = {
        {"active drain, active return cell", {2, 1, 1, 0, 0, -1}, 2, 2, {0, 0, -30, 15}, -30, 15},
        {"inactive return cell: the return flow stays", {2, 1, 1, 0, 0, -1}, 1, 2, {0, 0, -30, 0}, -30, -1},
        {"no return cell", {2, 1, 2, 0, 0, -1}, 0, 0, {0, 0, 0, -40}, -40, -1},
        {"inactive drain keeps both", {1, 1, 2, 0, 0, -1}, 2, 1, {0, 0, 0, 0}, -1, -1},
    };
    for (const ReturnCase& c : cases) {
        SCOPED_TRACE(c.what);
        SavedGrid g;
        DrainPackage drn;
        drn.DRN2_ACTIVE = 1;
        g.rows(drn, {c.drain}, 6, 6);
        // Six values for the single drain: the return layer, row and column are items 2 to 4, and
        // item 6 takes the returned flow.
        drn.DRAINRT = {0, c.return_layer, 1, c.return_column, 0.5f, -1};
        g.saved("          DRAINS", c.saved);
        const StopOutcome out = run_until_stop([&] { DRN2_READ_SAVED_FLUX(g.s, drn); });
        ASSERT_FALSE(out.stopped) << out.console;
        EXPECT_EQ(drn.row(g.s, 1)(6), c.flow);
        EXPECT_EQ(drn.drainrt(6, 1), c.returned);
    }
}

TEST(SavedPackageFlux, RechargeAndEvapotranspirationColumnsByLayerOption) {
    struct ArealCase {
        const char* what;
        bool recharge;
        int option;
        std::vector<std::int32_t> layers;   // option 2
        std::vector<float> columns;         // afterwards (before: -7, -7)
    };
    // Option 1 takes cells 1 and 2, option 2 the layer given for the column, and option 3 searches
    // downwards. In column 2, inactive cell 2 leads to cell 4 and its 40; in column 1, fixed cell
    // 1 ends the search. Recharge then leaves 0, ET the old -7.
    const std::vector<ArealCase> cases = {
        // Recharge: options 1 and 2 take the cell without testing it;
        // option 3 skips a column whose first cell that is not inactive is fixed.
        {"recharge, option 1", true, 1, {}, {10, 20}},
        {"recharge, option 2", true, 2, {2, 2}, {30, 40}},
        {"recharge, option 2, layer outside the grid", true, 2, {3, 2}, {0, 40}},
        {"recharge, option 3", true, 3, {}, {0, 40}},
        // ET: active cells only, and the columns are not cleared.
        {"ET, option 1", false, 1, {}, {-7, -7}},
        {"ET, option 2", false, 2, {2, 0}, {30, -7}},
        {"ET, option 3", false, 3, {}, {-7, 40}},
    };
    for (const ArealCase& c : cases) {
        SCOPED_TRACE(c.what);
        SavedGrid g;
        // The starting value -7 tells a column that was cleared (0) from one that was not touched.
        g.columns()(1) = g.columns()(2) = -7.0f;
        // Only option 2 has layer numbers; for the others the array keeps its zeros.
        if (!c.layers.empty()) g.layers()(1) = c.layers[0], g.layers()(2) = c.layers[1];
        StopOutcome out;
        if (c.recharge) {
            RechargePackage rch;
            rch.IRCHCB = UNIT;
            rch.RECHARGE_OPTION = c.option;
            rch.IRCH_AT = g.irch_at;
            rch.RECHARGE_MASS_FLUX_AT = g.columns_at;
            g.saved("        RECHARGE");
            out = run_until_stop([&] { RSF1_READ_SAVED_FLUX(g.s, rch); });
        } else {
            g.saved("              ET");
            // The ET reader gets its unit, option and arrays as arguments instead of a package,
            // and also the label of the record it is to read.
            out = run_until_stop(
                [&] { EVT1_READ_SAVED_FLUX(g.s, UNIT, c.option, g.layers(), g.columns(), "              ET"); });
        }
        ASSERT_FALSE(out.stopped) << out.console;
        EXPECT_EQ(g.columns()(1), c.columns[0]);
        EXPECT_EQ(g.columns()(2), c.columns[1]);
    }
}

// With overland nodes the columns hold the overland recharge record of the
// step, read before the package readers: they are kept.
TEST(SavedPackageFlux, RechargeWithOverlandNodesReadsNothingAndUnsetUnitsStop) {
    {
        SavedGrid g;
        g.s.OLF_NODE_COUNT = 2;
        g.columns()(1) = g.columns()(2) = -7.0f;
        // No file is opened on UNIT in this block, so the reader has to return before it tries to
        // read.
        RechargePackage rch;
        rch.IRCHCB = UNIT;
        rch.RECHARGE_OPTION = 1;
        rch.RECHARGE_MASS_FLUX_AT = g.columns_at;
        const StopOutcome out = run_until_stop([&] { RSF1_READ_SAVED_FLUX(g.s, rch); });
        ASSERT_FALSE(out.stopped) << out.console;
        EXPECT_EQ(g.columns()(1), -7.0f);
        EXPECT_EQ(g.columns()(2), -7.0f);
        EXPECT_EQ(out.console.find("FLOW TERMS"), std::string::npos) << out.console;
    }
    struct StopCase {
        const char* what;
        bool recharge;
        int unit, icbcfl;
        const char* lines;
    };
    // The third case has a valid unit but ICBCFL 0, which shows that either setting alone is
    // enough to stop the run.
    const std::vector<StopCase> stops = {
        {"recharge without a unit", true, 0, 1,
         "    CANNOT READ THE RSF FLUXS\n    ICBCFL OR IRCHCB NOT SET\n    STOPPING.......\n"},
        {"ET without a unit", false, 0, 1,
         "    CANNOT READ THE EVT FLUX\n    ICBCFL OR IEVTCB NOT SET\n    STOPPING.......\n"},
        {"ET in a step without cell-by-cell flows", false, UNIT, 0,
         "    CANNOT READ THE EVT FLUX\n    ICBCFL OR IEVTCB NOT SET\n    STOPPING.......\n"},
    };
    for (const StopCase& c : stops) {
        SCOPED_TRACE(c.what);
        SavedGrid g;
        g.s.ICBCFL = c.icbcfl;
        RechargePackage rch;
        rch.IRCHCB = c.unit;
        rch.RECHARGE_OPTION = 1;
        rch.RECHARGE_MASS_FLUX_AT = g.columns_at;
        const StopOutcome out = run_until_stop([&] {
            if (c.recharge) RSF1_READ_SAVED_FLUX(g.s, rch);
            else EVT1_READ_SAVED_FLUX(g.s, c.unit, 1, g.layers(), g.columns(), "              ET");
        });
        EXPECT_TRUE(out.stopped);
        EXPECT_EQ(out.status, 1);
        // The complete console text is compared, so the stop must come before the reader prints
        // anything else.
        EXPECT_EQ(out.console, c.lines);
    }
}

// A fractured well in column 2 from layer 1 to layer 2: its rate from the
// cell of its last layer, the bore flow of layer 1 from that layer's cell.
// A transient step reads the storage record first, a steady one does not.
TEST(SavedPackageFlux, FracturedWellRecordsOfSteadyAndTransientSteps) {
    // The well's last layer is cell 4, which holds the rate 40, and layer 1 of its column is cell
    // 2, which holds the bore flow 5. Zeros elsewhere would reveal a value taken from a wrong
    // cell.
    const std::vector<float> storage = {0, 1, 0, 2}, rates = {0, 0, 0, 40}, bores = {0, 5, 0, 0};
    struct WellCase {
        const char* what;
        int iss;
        bool storage_saved;
        bool stops;
    };
    for (const WellCase& c : {WellCase{"transient step", 0, true, false}, WellCase{"steady step", 1, false, false},
                              WellCase{"steady step on a transient step's records", 1, true, true}}) {
        SCOPED_TRACE(c.what);
        SavedGrid g;
        // The well starts in cell 2, which the grid leaves inactive, so it is made active here.
        g.s.IBOUND()(2) = 1;
        g.s.ISS = c.iss;
        g.s.MXFWEL = g.s.FWL_WELL_COUNT = 1;
        g.s.FWL_ROW_LENGTH = 9;
        g.s.FWL_CBC_UNIT = UNIT;
        g.s.FWL_LIST_AT = static_cast<int>(g.s.ws.X.size()) + 1;
        // Room for the one list row of 9 values and, right behind it, one bottom face flow for
        // each of the two layers.
        g.s.ws.X.resize(g.s.ws.X.size() + 9 + 2, 0.0f);
        FracturedWellPackage fwl;
        fwl.BOTTOM_FACE_FLOW_AT = g.s.FWL_LIST_AT + 9;
        const float row[9] = {1, 2, 1, 2, 0, 0, 0, 0, -1};
        for (int v = 1; v <= 9; ++v) FWL4_LIST(g.s)(static_cast<std::size_t>(v)) = row[v - 1];
        fwl.bottom_face_flow(g.s, 1, 1) = fwl.bottom_face_flow(g.s, 2, 1) = -1.0f;
        std::vector<std::pair<std::string, std::vector<float>>> records;
        // The storage record must be first, ahead of the rates and bore flows, because a transient
        // step asks for it before the others.
        if (c.storage_saved) records.push_back({"     FWL STORAGE", storage});
        records.push_back({" FRACTURED WELLS", rates});
        records.push_back({"FLOW FWL BOT FCE", bores});
        g.saved_records(records);
        const StopOutcome out = run_until_stop([&] { FWL1_READ_SAVED_FLUX(g.s, fwl); });
        EXPECT_EQ(out.stopped, c.stops) << out.console;
        // A steady step asks for the well rates first and meets the storage record instead. It
        // stops and names the label it found; the flows are not checked after that.
        if (c.stops) {
            EXPECT_NE(out.console.find(" NAME OF FLOW TERMS SAVED IN UNFORMATTED FLOW FILE IS      FWL STORAGE"),
                      std::string::npos)
                << out.console;
            continue;
        }
        // Item 9 of the row is the well's rate, replaced here from its starting -1.
        EXPECT_EQ(FWL4_LIST(g.s)(9), 40.0f);
        EXPECT_EQ(fwl.bottom_face_flow(g.s, 1, 1), 5.0f);
        EXPECT_EQ(fwl.bottom_face_flow(g.s, 2, 1), -1.0f) << "no face below the last layer";
    }
}

}  // namespace test_tra1_saved_package_flux_test
}  // namespace pelorin::test
