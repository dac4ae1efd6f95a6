#pragma once
// The lake grid of tests/models/lake_interfaces read in this process: the
// basic model, the flow package and the solver (which a run needs; these
// tests do not use it) through their define and read steps (FlowModelRun),
// then the lake package's define step on lake.lk3 (found by the base name,
// unit 41), the workspaces grown for it, and its period steps on demand.
//
// Grid: 3 x 3 cells of 100 by 100 in two layers of type 3, layer 1 from
// 110 to 100, layer 2 down to 50, K along rows 10, anisotropy 1; IBOUND 1
// except the lake cell (row 2, column 2, layer 1), which is 0.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "basic/budget.hpp"
#include "basic/slots.hpp"
#include "lakes/lak3/lak3.hpp"
#include "streams/sfr1/sfr1.hpp"
#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin::test {

constexpr int LAKE_UNIT = 41;

class LakeModel {
public:
    // `lake_file` replaces lake.lk3 when not empty; `edit` changes the
    // copied files before the run starts.
    explicit LakeModel(const std::string& lake_file = "",
                       const std::function<void(const std::filesystem::path&)>& edit = {})
        : run("tests/models/lake_interfaces", [&](const std::filesystem::path& dir) {
              if (!lake_file.empty()) write_text(dir / "lake.lk3", lake_file);
              if (edit) edit(dir);
          }) {
        run.start({"3", "lake.nam"});
    }

    // The lake define step of the form (2006 or 1999), then the workspaces
    // as the driver allocates them.
    void define(int form = 2006) {
        s.iunit(slots::LK3) = LAKE_UNIT;
        s.LAK_VERSION_SWITCH = form == 2006 ? 1 : 0;
        lak3_define(s, p, form);
        Workspaces& ws = s.ws;
        ws.RX.resize(static_cast<std::size_t>(ws.RX_NEXT_FREE + 10), 0.0f);
        ws.IR.resize(static_cast<std::size_t>(ws.IR_NEXT_FREE + 10), 0);
        ws.RZ.resize(static_cast<std::size_t>(ws.RZ_NEXT_FREE + 10), 0.0);
    }
    // The period input of period `kper` (ISS `iss`) and the conductances.
    void period(int kper, int iss) {
        s.KPER = kper;
        s.ISS = iss;
        if (p.form == 2006) LAK3_READ_PERIOD(s, p);
        else LAK3_99_READ_PERIOD(s, p);
        LAK3_PRINT_CONDUCTANCES(s, p, run.pk.bcf4);
    }
    // The exit status of a stop inside f (-1 when f returns).
    static int status_of(const std::function<void()>& f) {
        try {
            f();
        } catch (const RunStop& stop) {
            return stop.status();
        }
        return -1;
    }

    // One step of the lake alone (period 1, step kstp, length 1): the step
    // start, `iterations` flow iterations with the head of every cell of
    // layer k at head(k), then the budget phase (of the form defined). Returns lake 1's stage as
    // the flow iterations left it.
    float lake_step(int kstp, const std::function<double(int)>& head, int iterations = 2) {
        s.KPER = 1;
        s.KSTP = kstp;
        s.DELT = 1.0;
        for (int k = 1; k <= s.NLAY; ++k)
            for (int n = 1; n <= s.NCOL * s.NROW; ++n)
                s.HNEW().set(static_cast<std::size_t>((k - 1) * s.NCOL * s.NROW + n), head(k));
        LAK3_ADVANCE(s, p);
        for (int kiter = 1; kiter <= iterations; ++kiter) {
            s.KITER = kiter;
            for (float& v : s.HDIAG()) v = 0.0f;
            for (float& v : s.RHS()) v = 0.0f;
            if (p.form == 2006) LAK3_FORMULATE(s, p);
            else LAK3_99_FORMULATE(s, p, run.pk.sfr1);
        }
        const float solution = lake(s.stream_lake.LAKE_STAGE);
        BUDGET_BEGIN_PHASE(s);
        if (p.form == 2006) LAK3_BUDGET(s, p);
        else LAK3_99_BUDGET(s, p);
        return solution;
    }

    std::vector<std::string> listing() { return run.listing(); }
    // Interface entry e as (layer, row, column, lake, type).
    std::vector<int> entry(int e) {
        std::vector<int> v;
        for (int c = 1; c <= 5; ++c) v.push_back(p.entry(s.ws, c, e));
        return v;
    }
    float lake(RealSlice& a, int l = 1) { return slice_view(s.ws, a)(static_cast<std::size_t>(l)); }
    float& value(RealSlice& a, int at) { return slice_view(s.ws, a)(static_cast<std::size_t>(at)); }
    std::int32_t& ibound(int layer, int row, int column) {
        return s.IBOUND()(static_cast<std::size_t>(s.node(layer, row, column)));
    }

    FlowModelRun run;
    SharedData& s = run.s;
    Lak3Package& p = run.pk.lak3;
};

// The lake file of the grid with the given pieces (fixed columns).
struct LakeFile {
    std::string item1 = "         1         0";
    std::string item2 = "       0.3         0       0.0";
    std::string stages = "     105.0";
    std::string period = "         1         1         0";
    std::string lake_ids = "INTERNAL 1 (FREE) -1\n0 0 0\n0 1 0\n0 0 0\nCONSTANT 0";
    std::string leakances = "CONSTANT 0.1\nCONSTANT 0.0";
    std::string systems = "    0";
    std::string rates = "       0.0       0.0       0.0       0.0";
    std::string later;   // records of later periods
    std::string text() const {
        return item1 + "\n" + item2 + "\n" + stages + "\n" + period + "\n" + lake_ids + "\n" + leakances + "\n" +
               systems + "\n" + rates + "\n" + later;
    }
};

}  // namespace pelorin::test
