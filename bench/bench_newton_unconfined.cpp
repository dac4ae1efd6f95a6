// Picard against Newton-Raphson outer iterations on an unconfined model of
// 100 x 100 x 5 cells of 10 by 10: a convertible top layer (bottom 50, top
// 110) over four confined layers, log-normal hydraulic conductivity (sigma
// of ln K = 1, fixed seed), fixed heads 100 (column 1) and 90 (column 100)
// in every layer, recharge 5e-4 per unit area on the top layer, heads
// starting at 60 (10 above the top layer's bottom), HCLOSE 1e-5, central
// weighting of the saturated fractions; one steady step. Each benchmark
// runs the whole program in-process on the model files written once to a
// temporary folder, without the start-up pause, and reports the outer iterations of
// the step as a counter. The PCG5 variants report an error while that
// package is not part of the build.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "driver/run.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/helpers.hpp"
#include "bench_program_run.hpp"
#include "bench_size.hpp"
#include "utilities/stop.hpp"
#include "bench_scratch.hpp"

namespace pelorin::bench {
namespace {

constexpr int NC = scaled(100), NR = scaled(100), NL = 5;

std::vector<double> log_normal(std::mt19937_64& bits, double median) {
    std::uniform_real_distribution<double> u(1e-12, 1.0);
    std::vector<double> v(NC * NR);
    for (double& x : v) {
        const double z = std::sqrt(-2.0 * std::log(u(bits))) * std::cos(6.283185307179586 * u(bits));
        x = median * std::exp(z);
    }
    return v;
}

std::string array_text(const std::vector<double>& v) {
    std::ostringstream out;
    out << "INTERNAL 1.0 (FREE) -1\n";
    char item[32];
    for (int i = 0; i < NR; ++i) {
        for (int j = 0; j < NC; ++j) {
            std::snprintf(item, sizeof item, " %.6g", v[static_cast<std::size_t>(i * NC + j)]);
            out << item;
        }
        out << "\n";
    }
    return out.str();
}

// With Newton-Raphson record 2 also holds the number of orthogonalisations.
std::string pg4_text(int nr_flag) {
    char text[200];
    if (nr_flag == 0)
        std::snprintf(text, sizeof text, "%10d%10d%10d%10s%10s%10d%10d\n%10s%10d%10s\n", 200, 200, 0, "0.0", "0.0", 0,
                      0, "1.0E-5", 2, "1.0E-3");
    else
        std::snprintf(text, sizeof text, "%10d%10d%10d%10s%10s%10d%10d\n%10s%10d%10d%10s\n", 200, 200, nr_flag, "0.0",
                      "0.0", 0, 0, "1.0E-5", 2, 5, "1.0E-3");
    return text;
}

std::string pg5_text(int nr_flag) {
    char text[200];
    std::snprintf(text, sizeof text, "%10d%10d%10d%10s%10s%10d%10d\n%10s%10d%10d%10d%10d%10d%10d%10d\n", 200, 200,
                  nr_flag, "0.0", "0.0", 0, 0, "1.0E-4", 2, 10, 1, 1, 0, 0, 0);
    return text;
}

// Writes the model files once; returns the folder.
const std::filesystem::path& model_folder() {
    static const std::filesystem::path dir = [] {
        const std::filesystem::path d = bench::scratch_folder();
        std::mt19937_64 bits(12345);
        std::ostringstream bas;
        bas << "UNCONFINED BENCHMARK MODEL\nCONVERTIBLE TOP LAYER OVER FOUR CONFINED LAYERS\n";
        char line[120];
        std::snprintf(line, sizeof line, "%10d%10d%10d%10d%10d\n\n%10d%10d\n", NL, NR, NC, 1, 4, 1, 0);
        bas << line;
        std::vector<double> ibound(NC * NR, 1.0), start(NC * NR, 60.0);
        for (int i = 0; i < NR; ++i) {
            ibound[static_cast<std::size_t>(i * NC)] = ibound[static_cast<std::size_t>(i * NC + NC - 1)] = -1;
            start[static_cast<std::size_t>(i * NC)] = 100.0;
            start[static_cast<std::size_t>(i * NC + NC - 1)] = 90.0;
        }
        std::ostringstream ib;
        ib << "INTERNAL 1 (FREE) -1\n";
        for (int i = 0; i < NR; ++i) {
            for (int j = 0; j < NC; ++j) ib << ' ' << static_cast<int>(ibound[static_cast<std::size_t>(i * NC + j)]);
            ib << "\n";
        }
        for (int k = 0; k < NL; ++k) bas << ib.str();
        std::snprintf(line, sizeof line, "%10s%10s\n", "-999.0", "0.0");
        bas << line;
        for (int k = 0; k < NL; ++k) bas << array_text(start);
        std::snprintf(line, sizeof line, "%10s%10d%10s%10s%10d\n", "1.0", 1, "1.0", "", 0);
        bas << line;
        std::ofstream(d / "u.bas") << bas.str();

        std::ostringstream bcf;
        // Steady, central weighting of the saturated fractions.
        std::snprintf(line, sizeof line, "%10d%10d%10s%10d%10s%10d%10d%10d%10d%10d\n", 1, 0, "0.0", 0, "0.0", 0, 0, 0,
                      0, 1);
        bcf << line << "3300000000\nCONSTANT 1.0\nCONSTANT 10.0\nCONSTANT 10.0\n";
        bcf << array_text(log_normal(bits, 5.0)) << "CONSTANT 50.0\nCONSTANT 0.01\nCONSTANT 110.0\n";
        for (int k = 2; k <= NL; ++k) {
            bcf << array_text(log_normal(bits, 50.0));   // transmissivity of a layer 10 thick
            if (k < NL) bcf << "CONSTANT 0.01\n";
        }
        std::ofstream(d / "u.bcf") << bcf.str();
        std::ofstream(d / "u.rch") << "         1         0         0         0         0         0\n"
                                       "         0         0         0         0         0\nCONSTANT 5.0E-4\n";
        std::ofstream(d / "u.oc") << "PERIOD 1 STEP 1\nPRINT BUDGET\n";
        for (const char* solver : {"pg4", "pg5"})
            for (int nr_flag : {0, 1}) {
                const std::string name = std::string(solver) + (nr_flag ? "_newton" : "_picard");
                std::ofstream(d / (name + "." + solver)) << (solver[2] == '4' ? pg4_text(nr_flag) : pg5_text(nr_flag));
                std::ofstream(d / (name + ".nam"))
                    << "LIST 6 " << name << ".lst\nBAS 1 u.bas\nBCF 11 u.bcf\nOC 12 u.oc\nRCH 18 u.rch\n"
                    << (solver[2] == '4' ? "PG4" : "PG5") << " 19 " << name << "." << solver << "\n";
            }
        return d;
    }();
    return dir;
}

// The outer iterations of the step from the listing; 0 when not found.
int outer_iterations(const std::filesystem::path& listing) {
    std::ifstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        const auto at = line.find(" ITERATIONS FOR TIME STEP");
        if (at != std::string::npos) return std::stoi(line.substr(0, at));
    }
    return 0;
}

void BM_UnconfinedModel(benchmark::State& state, const std::string& name) {
    const std::filesystem::path dir = model_folder();
    if (!run_program_case(state, dir, name)) return;
    state.counters["outer_iterations"] = outer_iterations(dir / (name + ".lst"));
}

BENCHMARK_CAPTURE(BM_UnconfinedModel, pcg4_picard, std::string("pg4_picard"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UnconfinedModel, pcg4_newton, std::string("pg4_newton"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UnconfinedModel, pcg5_picard, std::string("pg5_picard"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UnconfinedModel, pcg5_newton, std::string("pg5_newton"))->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelorin::bench

BENCHMARK_MAIN();
