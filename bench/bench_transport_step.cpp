// The transport step of one species.
//
// A solute column (one row of n unit cells between fixed heads, a
// prescribed inlet concentration) beside the species mass budget of that
// step: the budget is one pass over the cells and one over each package
// list, so its time should stay a small share of the step's.
//
// A heterogeneous block (the log-normal conductivities of the cell-solver
// benchmarks on unit cells, steady flow between fixed heads 100 at the
// first column and 90 at the last, the inflow at the first column carrying
// concentration 1; IACLVL 1, time weight 0.5) at 100 x 100 x 10 and
// 200 x 200 x 25 cells: the pieces of one inner iteration timed one by one
// (the assembly of the matrix, the right-hand side with the storage and
// boundary terms, the solve by the PCG4 path and by PCG5 with CGSTAB), and
// the same assembled system solved by Eigen's BiCGSTAB with IncompleteLUT
// to a true relative residual of 1e-8, the reference of the solves. Each
// solve reports its iterations, its true relative residual on that system
// and its time over the reference's in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_cell_model.hpp"
#include "bench_eigen_references.hpp"
#include "bench_model_run.hpp"
#include "bench_scratch.hpp"
#include "bench_size.hpp"
#include "transport/tra1_budget.hpp"
#include "solvers/sparse_library/mat1.hpp"
#include "transport/tra1_solve.hpp"

namespace pelorin::bench {
namespace bench_transport_step {

// The column's files in `folder`.
void write_column(const std::filesystem::path& folder, int n) {
    auto put = [&](const std::string& name, const std::string& text) { std::ofstream(folder / name) << text; };
    const std::string cols = std::to_string(n), inner = std::to_string(n - 2);
    put("c.nam", "LIST 6 c.lst\nBAS 1 c.bas\nBCF 11 c.bcf\nOC 12 c.oc\nPG4 19 c.pg4\nBTN 17 c.btn\nPCN 23 c.pcn\n"
                 "HCN 24 c.hcn\n");
    put("c.bas", "SOLUTE COLUMN\nONE ROW OF UNIT CELLS\n" + fields({"1", "1", cols, "1", "4", "1"}) + "\n" +
                     fields({"1", "0"}) + "INTERNAL 1 (FREE) -1\n-1 " +
                     inner + "*1 -1\n    -999.0       0.0\nINTERNAL 1.0 (FREE) -1\n20.0 " + inner +
                     "*10.0 0.0\n     100.0       100       1.0\n");
    put("c.bcf", "         1         0\n 0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\n");
    put("c.pg4", "       100        50         0         0         0         0         0\n"
                 "    1.0E-6         1         5    1.0E-9\n");
    put("c.btn", "         0         1         0         1         1         0         0         0         0         0\n"
                 "         0    1.0E-8         1         5       0.5         0         0         0         0\n"
                 "CONSTANT 0.0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 0.25\n       0.0\n         0       0.0\n"
                 "         0       0.0\nCONSTANT 0.0\n");
    put("c.pcn", "         1\n         1         0         0\n         1         1         1       1.0         1         0\n");
    put("c.oc", "");
    put("c.hcn", "         0\n         2         0         0\n         1         1         1       1.0\n" +
                     fields({"1", "1", cols, "0.0"}));
}

struct Column {
    std::filesystem::path folder;
    std::unique_ptr<ModelRun> run;

    explicit Column(int n) : folder(scratch_folder("transport_" + std::to_string(n))) {
        write_column(folder, n);
        run = std::make_unique<ModelRun>(folder, "c");
        if (!run->iterate(run->s.MXITER)) throw std::runtime_error("the column's flow did not close");
        budget_phase(run->s, run->pk, run->run);
        run->s.DENSITY_PASS_FLAG = 0;
        run->s.TRANSPORT_SPECIES_RANGE = {1, 1};
        TRA1_SOLVE(run->s, run->pk);   // the first step: the matrix and the old values in place
    }
};

void BM_TransportStep(benchmark::State& state) {
    Column c(static_cast<int>(state.range(0)));
    for (auto _ : state) TRA1_SOLVE(c.run->s, c.run->pk);
    state.counters["cells"] = static_cast<double>(state.range(0));
}

void BM_SpeciesBudget(benchmark::State& state) {
    Column c(static_cast<int>(state.range(0)));
    const BudgetCall call{0, 0, 1};
    for (auto _ : state) TRA1_BUDGET(c.run->s, c.run->pk, 1, call);
    state.counters["cells"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_TransportStep)->Arg(scaled(2001, 21))->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpeciesBudget)->Arg(scaled(2001, 21))->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- the heterogeneous block

enum class Solver { Pcg4, Pcg5 };

struct BlockSize {
    int ncol, nrow, nlay;
    int cells() const { return ncol * nrow * nlay; }
};

// The block's files in `folder`, solved by PCG4 (ORTHOMIN, five
// orthogonalisations) or PCG5 (CGSTAB, fill level 1).
void write_block(const std::filesystem::path& folder, BlockSize g, Solver solver) {
    auto put = [&](const std::string& name, const std::string& text) { std::ofstream(folder / name) << text; };
    const std::string layers = std::to_string(g.nlay);
    const std::size_t per_layer = static_cast<std::size_t>(g.ncol) * g.nrow;
    const std::vector<float> k = log_normal_conductivity(g.cells());
    put("b.nam", std::string("LIST 6 b.lst\nBAS 1 b.bas\nBCF 11 b.bcf\nOC 12 b.oc\n") +
                     (solver == Solver::Pcg4 ? "PG4 19 b.pg4\n" : "PG5 19 b.pg5\n") + "BTN 17 b.btn\nHCN 24 b.hcn\n");

    std::string bas = "HETEROGENEOUS BLOCK\nUNIT CELLS, FIXED HEADS AT THE FIRST AND LAST COLUMNS\n" +
                      fields({layers, std::to_string(g.nrow), std::to_string(g.ncol), "1", "4", "1"}) + "\n" +
                      fields({"1", "0"});
    std::vector<int> ibound(per_layer, 1);
    std::vector<float> start(per_layer, 95.0f);
    for (std::size_t n = 0; n < per_layer; ++n) {
        const std::size_t c = n % static_cast<std::size_t>(g.ncol);
        if (c == 0 || c + 1 == static_cast<std::size_t>(g.ncol)) {
            ibound[n] = -1;
            start[n] = c == 0 ? 100.0f : 90.0f;
        }
    }
    for (int l = 0; l < g.nlay; ++l) bas += internal_array(ibound, "1", static_cast<std::size_t>(g.ncol));
    bas += "    -999.0       0.0\n";
    for (int l = 0; l < g.nlay; ++l) bas += internal_array(start, "1.0", static_cast<std::size_t>(g.ncol));
    bas += "       1.0         1       1.0\n";
    put("b.bas", bas);

    // Confined layers of unit thickness: the transmissivity is K, the
    // vertical leakance a tenth of the harmonic mean of the two cells.
    std::string bcf = fields({"1", "0"});
    for (int l = 0; l < g.nlay; ++l) bcf += " 0";
    bcf += "\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\n";
    for (int l = 0; l < g.nlay; ++l) {
        const auto layer = k.begin() + static_cast<std::ptrdiff_t>(l * per_layer);
        bcf += internal_array(std::vector<float>(layer, layer + static_cast<std::ptrdiff_t>(per_layer)), "1.0",
                              static_cast<std::size_t>(g.ncol));
        if (l + 1 == g.nlay) break;
        std::vector<float> leakance(per_layer);
        for (std::size_t n = 0; n < per_layer; ++n)
            leakance[n] = 0.1f * harmonic_conductance(layer[static_cast<std::ptrdiff_t>(n)],
                                                      layer[static_cast<std::ptrdiff_t>(n + per_layer)]);
        bcf += internal_array(leakance, "1.0", static_cast<std::size_t>(g.ncol));
    }
    put("b.bcf", bcf);
    put("b.oc", "");
    put("b.pg4", fields({"200", "2000", "0", "0", "0", "0", "0"}) + fields({"1.0E-6", "1", "5", "1.0E-9"}));
    put("b.pg5", fields({"200", "2000", "0", "0", "0", "0", "0"}) +
                     fields({"1.0E-6", "0", "5", "1", "-3", "0", "0", "0"}));

    // One species, IACLVL 1, CCLOSE 1e-8, one inner iteration, theta 0.5;
    // per layer: bottom, top, longitudinal dispersivity 1, porosity 0.25,
    // no decay, clean water at the start.
    std::string btn = "         0         1         0         1         1         0         0         0         0         0\n"
                      "         0    1.0E-8         1         5       0.5         0         0         0         0\n";
    for (int l = 0; l < g.nlay; ++l) btn += "CONSTANT " + number(-(l + 1.0)) + "\n";
    for (int l = 0; l < g.nlay; ++l) btn += "CONSTANT " + number(-static_cast<double>(l)) + "\n";
    for (int l = 0; l < g.nlay; ++l) btn += "CONSTANT 1.0\n";
    for (int l = 0; l < g.nlay; ++l) btn += "CONSTANT 0.25\n";
    btn += "       0.0\n";
    for (int l = 0; l < 2 * g.nlay; ++l) btn += "         0       0.0\n";
    for (int l = 0; l < g.nlay; ++l) btn += "CONSTANT 0.0\n";
    put("b.btn", btn);

    std::string hcn = "         0\n" + fields({std::to_string(g.nrow * g.nlay), "0", "0"});
    for (int l = 1; l <= g.nlay; ++l)
        for (int r = 1; r <= g.nrow; ++r) hcn += fields({std::to_string(l), std::to_string(r), "1", "1.0"});
    put("b.hcn", hcn);
}

// The block after its flow step and one whole transport step, with the
// system of the next step's inner iteration assembled: NR_A and NR_RHS as
// the solver receives them, kept beside the starting concentrations.
struct Block {
    std::filesystem::path folder;
    std::unique_ptr<ModelRun> run;
    std::vector<double> start;           // the species' concentrations before the solve
    std::vector<double> matrix, rhs;     // the assembled system
#ifdef PELORIN_HAVE_EIGEN
    ReducedSystem e;                     // the same system for the reference
#endif

    Block(BlockSize g, Solver solver)
        : folder(scratch_folder("transport_block_" + std::to_string(g.cells()) +
                                (solver == Solver::Pcg4 ? "_pcg4" : "_pcg5"))) {
        write_block(folder, g, solver);
        run = std::make_unique<ModelRun>(folder, "b");
        if (!run->iterate(run->s.MXITER)) throw std::runtime_error("the block's flow did not close");
        budget_phase(run->s, run->pk, run->run);
        run->s.DENSITY_PASS_FLAG = 0;
        run->s.TRANSPORT_SPECIES_RANGE = {1, 1};
        TRA1_SOLVE(run->s, run->pk);   // the first step: the driver's state in place
        SharedData& s = run->s;
        TransportDriver& d = run->pk.tra1_driver;
        d.species = 1;
        d.INNER_ITERATION = 1;
        // The start of the second step: its old values are the first step's.
        std::vector<double> first(s.CONC().size());
        s.CONC().copy_to(first.data());
        run->pk.tra1.CONC_OLD(s).copy_from(first.data());
        assemble();
        terms();
        start.resize(static_cast<std::size_t>(s.TOTAL_NODE_COUNT));
        s.CONC().copy_to(start.data());
        matrix.assign(s.NR_A.begin(), s.NR_A.begin() + s.NR_NNZ);
        rhs.resize(start.size());
        s.NR_RHS().copy_to(rhs.data());
#ifdef PELORIN_HAVE_EIGEN
        std::vector<bool> active(start.size());
        const View<std::int32_t> ib = s.IBOUND();
        for (std::size_t n = 0; n < active.size(); ++n) active[n] = ib(n + 1) != 0;
        e = reduced_system(coordinate_entries(s.TOTAL_NODE_COUNT, s.NR_IA, s.NR_JA, matrix), rhs, start, active);
#endif
    }

    void assemble() { TRA1_ASSEMBLE(run->s, run->pk.tra1, run->pk.tra1_driver.matrix, 1, run->pk.tra1_driver.nets); }
    void terms() { tra1_species_terms(run->s, run->pk, run->pk.tra1_driver); }
    // The assembled system and the starting concentrations back in place
    // (PCG5 scales NR_A in its factorisation; every solve writes CONC).
    void restore() {
        std::copy(matrix.begin(), matrix.end(), run->s.NR_A.begin());
        run->s.NR_RHS().copy_from(rhs.data());
        run->s.CONC().copy_from(start.data());
    }
    void solve() { tra1_solve_species(run->s, run->pk, run->pk.tra1_driver); }
    std::vector<double> concentrations() {
        std::vector<double> c(start.size());
        run->s.CONC().copy_to(c.data());
        return c;
    }
    // The inner iterations of the last PCG4 solve, from its summary on the
    // listing.
    int pcg4_iterations() {
        fio::flush_all();
        std::ifstream in(folder / "b.lst");
        std::string line, last;
        while (std::getline(in, line))
            if (line.find("ITERATION COUNT     =") != std::string::npos) last = line;
        return last.empty() ? -1 : std::stoi(last.substr(last.find('=') + 1));
    }
};

constexpr BlockSize BLOCKS[] = {{scaled(100), scaled(100), scaled(10, 2)}, {scaled(200), scaled(200), scaled(25, 2)}};

// One block at a time: the larger one holds about a gigabyte.
Block& block(int size, Solver solver) {
    static std::unique_ptr<Block> kept;
    static int kept_size = -1;
    static Solver kept_solver = Solver::Pcg4;
    if (!kept || kept_size != size || kept_solver != solver) {
        kept.reset();
        kept = std::make_unique<Block>(BLOCKS[size], solver);
        kept_size = size;
        kept_solver = solver;
    }
    return *kept;
}

// The time of the reference solve of each block, for the ratios.
double reference_seconds[2] = {0.0, 0.0};

void BM_BlockAssembly(benchmark::State& state) {
    Block& b = block(static_cast<int>(state.range(0)), Solver::Pcg4);
    for (auto _ : state) b.assemble();
    state.counters["cells"] = BLOCKS[state.range(0)].cells();
}

void BM_BlockStorageAndBoundaryTerms(benchmark::State& state) {
    Block& b = block(static_cast<int>(state.range(0)), Solver::Pcg4);
    for (auto _ : state) b.terms();
    state.counters["cells"] = BLOCKS[state.range(0)].cells();
}

#ifdef PELORIN_HAVE_EIGEN
void BM_BlockSolveEigenBiCGSTAB_ILUT(benchmark::State& state) {
    Block& b = block(static_cast<int>(state.range(0)), Solver::Pcg4);
    const auto t0 = std::chrono::steady_clock::now();
    std::int64_t repetitions = 0;
    eigen_bicgstab_incomplete_lut(state, b.e, 8, [&](benchmark::State& st, const std::vector<double>& c) {
        repetitions = st.iterations();
        st.counters["true_residual"] = true_relative_residual(b.e, c);
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    reference_seconds[state.range(0)] = repetitions > 0 ? seconds / static_cast<double>(repetitions) : 0.0;
}
#endif

// A solve of the block's system by the program's path; timed by hand so
// that restoring the system between repetitions stays outside.
void block_solve(benchmark::State& state, Solver solver) {
    Block& b = block(static_cast<int>(state.range(0)), solver);
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        b.restore();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        b.solve();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["iterations"] = solver == Solver::Pcg4 ? b.pcg4_iterations() : MAT1_STATE.nitr;
#ifdef PELORIN_HAVE_EIGEN
    state.counters["true_residual"] = true_relative_residual(b.e, b.concentrations());
    const double reference = reference_seconds[state.range(0)];
    if (reference > 0.0 && state.iterations() > 0)
        state.counters["over_eigen"] = seconds / static_cast<double>(state.iterations()) / reference;
#endif
}

void BM_BlockSolvePcg4(benchmark::State& state) { block_solve(state, Solver::Pcg4); }
void BM_BlockSolvePcg5Cgstab(benchmark::State& state) { block_solve(state, Solver::Pcg5); }

// Each block through every piece before the next block is made, the
// reference before the solves that are measured against it; the larger
// block one repetition of each solve.
void register_blocks() {
    for (int size = 0; size < 2; ++size) {
        const int repetitions = SMOKE || size == 1 ? 1 : 3;
        auto add = [size](const char* name, void (*f)(benchmark::State&)) {
            return benchmark::RegisterBenchmark(name, f)->Arg(size)->Unit(benchmark::kMillisecond);
        };
        add("BM_BlockAssembly", BM_BlockAssembly);
        add("BM_BlockStorageAndBoundaryTerms", BM_BlockStorageAndBoundaryTerms);
#ifdef PELORIN_HAVE_EIGEN
        add("BM_BlockSolveEigenBiCGSTAB_ILUT", BM_BlockSolveEigenBiCGSTAB_ILUT)->Iterations(repetitions);
#endif
        add("BM_BlockSolvePcg4", BM_BlockSolvePcg4)->Iterations(repetitions);
        add("BM_BlockSolvePcg5Cgstab", BM_BlockSolvePcg5Cgstab)->Iterations(repetitions);
    }
}

}  // namespace bench_transport_step
}  // namespace pelorin::bench

int main(int argc, char** argv) {
    pelorin::bench::bench_transport_step::register_blocks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
