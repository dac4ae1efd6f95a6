#pragma once
// A bench for the list boundary packages: a working folder with the listing
// on unit 6 (the utilities fixture), a cell model whose basic arrays are laid
// out in X as the basic model lays them out, the conjugate-gradient solver
// on the cell equations, and the steady and transient steps run as the
// driver runs them: per outer iteration the model's own terms (conductances,
// storage), then the packages' terms, then one solver call.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "basic/budget.hpp"
#include "basic/slots.hpp"
#include "boundaries/drn1.hpp"
#include "boundaries/ghb1.hpp"
#include "boundaries/riv1.hpp"
#include "boundaries/wel1.hpp"
#include "solvers/pcg2.hpp"
#include "support/solver_models.hpp"
#include "utilities/utilities_fixture.hpp"

namespace pelorin::test {

// Unit numbers of the package files and of the cell-by-cell file.
constexpr int WEL_UNIT = 12, DRN_UNIT = 13, RIV_UNIT = 14, GHB_UNIT = 17, PCG_UNIT = 19, CBC_UNIT = 40;

// Items right-aligned in fields of 10 columns, as fixed-column records read
// them, then the free words of `tail`, as one line.
inline std::string fields(const std::vector<std::string>& items, const std::string& tail = "") {
    std::string line;
    for (const std::string& item : items) line += std::string(10 - std::min<std::size_t>(item.size(), 10), ' ') + item;
    return line + tail + "\n";
}

enum class Kind { Wel, Drn, Riv, Ghb };

struct ListPackages {
    WellPackage wel;
    DrainPackage drn;
    RiverPackage riv;
    GhbPackage ghb;
};

class ListTest : public UtilitiesTest {
protected:
    // A fresh run: an empty working folder and listing, the unit table cleared, the shared data
    // at its start values (base name "model", raw binary records).
    void fresh() {
        fio::reset_for_tests();
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) std::filesystem::remove_all(entry);
        restart_listing();
        s_ = SharedData{};
        s_.BASE_NAME = "model";
        s_.BASE_NAME_LENGTH = 5;
        s_.START_MODE = 1;
        pcg = Pcg2Package{};
        pk = ListPackages{};
    }

    // The package file of the kind on its unit and slot, and its define
    // step (drains: with the return table).
    void define(Kind k, const std::string& text) {
        static const char* names[] = {"model.wel", "model.drn", "model.riv", "model.ghb"};
        static const int units[] = {WEL_UNIT, DRN_UNIT, RIV_UNIT, GHB_UNIT};
        static const int slots[] = {2, 3, 4, 7};
        const auto i = static_cast<std::size_t>(k);
        input_on(units[i], names[i], text);
        s_.iunit(slots[i]) = units[i];
        switch (k) {
            case Kind::Wel: WEL1_ALLOCATE(s_, pk.wel); break;
            case Kind::Drn: DRN1_ALLOCATE(s_, pk.drn); DRN2_ALLOCATE_RETURN(s_, pk.drn); break;
            case Kind::Riv: RIV1_ALLOCATE(s_, pk.riv); break;
            case Kind::Ghb: GHB1_ALLOCATE(s_, pk.ghb); break;
        }
    }
    void read_period(Kind k) {
        switch (k) {
            case Kind::Wel: WEL1_READ_PERIOD(s_, pk.wel); break;
            case Kind::Drn: pk.drn.DRN2_ACTIVE ? DRN2_READ_PERIOD(s_, pk.drn) : DRN1_READ_PERIOD(s_, pk.drn); break;
            case Kind::Riv: RIV1_READ_PERIOD(s_, pk.riv); break;
            case Kind::Ghb: GHB1_READ_PERIOD(s_, pk.ghb); break;
        }
    }
    void formulate(Kind k) {
        switch (k) {
            case Kind::Wel: WEL1_FORMULATE(s_, pk.wel); break;
            case Kind::Drn: pk.drn.DRN2_ACTIVE ? DRN2_FORMULATE(s_, pk.drn) : DRN1_FORMULATE(s_, pk.drn); break;
            case Kind::Riv: RIV1_FORMULATE(s_, pk.riv); break;
            case Kind::Ghb: GHB1_FORMULATE(s_, pk.ghb); break;
        }
    }
    void budget(Kind k, int output_flag = 1) {
        switch (k) {
            case Kind::Wel: WEL1_BUDGET(s_, pk.wel); break;
            case Kind::Drn:
                pk.drn.DRN2_ACTIVE ? DRN2_BUDGET(s_, pk.drn, output_flag) : DRN1_BUDGET(s_, pk.drn, output_flag);
                break;
            case Kind::Riv: RIV1_BUDGET(s_, pk.riv, output_flag); break;
            case Kind::Ghb: GHB1_BUDGET(s_, pk.ghb, output_flag); break;
        }
    }
    ListPackage& state(Kind k) {
        switch (k) {
            case Kind::Wel: return pk.wel;
            case Kind::Drn: return pk.drn;
            case Kind::Riv: return pk.riv;
            case Kind::Ghb: break;
        }
        return pk.ghb;
    }
    // The grid of the model with HNEW, HOLD, IBOUND, the conductances,
    // HDIAG, RHS and a BUFF of its own reserved in X.
    void grid(const CellModel& m) {
        model = m;
        define_model_grid(s_, m);
        s_.IAPART = 1;
        s_.BUFF_AT = s_.ws.reserve_x(m.cells());
    }
    // The row model: one layer, one row, 11 columns of 10 by 10 with
    // transmissivity 100 (conductance 100 between neighbours), column 1
    // fixed at h0.
    void row_model(double h0) {
        CellModel m = uniform_model("R", 11, 1, 1, 100.0f, h0);
        m.ibound[0] = -1;
        grid(m);
    }
    // The solver package, defined after the packages under test.
    void solver(const std::string& hclose = "1.0E-6", const std::string& rclose = "0.01", int mxiter = 100) {
        input_on(PCG_UNIT, "model.pcg",
                 fields({std::to_string(mxiter), "50", "1"}) + fields({hclose, rclose, "1.0", "0", "1", "2"}));
        s_.iunit(slots::PG2) = PCG_UNIT;
        PCG2_ALLOCATE(s_, pcg);
        PCG2_READ_STATIC(s_, pcg);
    }
    // X allocated after the define pass; IBOUND, HNEW and HOLD from the model.
    void allocate() { load_model(s_, model); }

    // One time step: outer iterations until the solver reports closure.
    // Returns true when the step converged.
    bool solve(const std::function<void()>& packages) {
        for (s_.KITER = 1; s_.KITER <= s_.MXITER; ++s_.KITER) {
            formulate_model(s_, model);
            packages();
            PCG2_SOLVE(s_, pcg);
            if (s_.CONVERGED_FLAG != 0) return s_.CONVERGED_FLAG == 1;
        }
        return false;
    }
    // A steady step of period 1.
    bool solve_steady(const std::function<void()>& packages) {
        s_.KPER = s_.KSTP = 1;
        s_.DELT = s_.PERTIM = s_.TOTIM = 1.0;
        s_.ISS = 1;
        return solve(packages);
    }
    // Start of the budget phase of the step, with the output flag of
    // output control.
    void begin_budget(int icbcfl) {
        s_.ICBCFL = icbcfl;
        BUDGET_BEGIN_PHASE(s_);
    }

    // The row model with one package: define, solver, allocation, period
    // input, the steady step and its budget phase under the output flag.
    // Returns whether the step converged.
    bool run_row_model(Kind k, const std::string& text, double h0, int icbcfl = 0) {
        row_model(h0);
        define(k, text);
        solver();
        allocate();
        read_period(k);
        const bool converged = solve_steady([&] { formulate(k); });
        begin_budget(icbcfl);
        budget(k);
        return converged;
    }

    std::vector<double> heads() { return model_heads(s_); }
    double head(int column, int row = 1) { return s_.HNEW()(static_cast<std::size_t>(s_.node(1, row, column))); }
    // The fixed-head cells' flows at the current heads, from the model's
    // conductances (an independent constant-head budget).
    Budget constant_head() { return volumetric_budget(model, heads()); }

    const BudgetEntry& term(int m) { return s_.BUDGET_TABLE.at(static_cast<std::size_t>(m - 1)); }

    // The whole content of a file of the working folder, after flushing.
    std::vector<unsigned char> file(const std::string& name) {
        fio::flush_all();
        return read_bytes(dir_ / name);
    }
    // The listing lines so far, each without its trailing blanks.
    std::vector<std::string> trimmed_listing() {
        std::vector<std::string> lines = listing();
        for (std::string& line : lines) line = rtrim(line);
        return lines;
    }
    // True when a listing line (without trailing blanks) equals the text.
    bool listed(const std::string& text) {
        for (const std::string& line : listing())
            if (rtrim(line) == text) return true;
        return false;
    }

    CellModel model;
    Pcg2Package pcg;
    ListPackages pk;
};

// Bytes of a record as the unit's framing writes it.
inline Bytes record(const Bytes& b, bool framed) { return framed ? b.framed() : b; }

}  // namespace pelorin::test
