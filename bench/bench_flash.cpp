// The NAPL flash over 10,000 cells (KPFLASH_NODE, re-equilibration after an
// outer iteration, specific-volume density, NAPL present in every cell) with
// 2 and with 6 species, against the same equilibrium reduced to its one
// unknown and solved per cell by Boost.Math's TOMS 748 root finder:
//   C_n,i = M_i / (phi (Sw/KNW_i + Sg/KNG_i + Sn)),  sum C_n,i / rho*_i = 1.
// The summary prints the time ratio and the largest difference of the NAPL
// saturations. Boost.Math is header-only (Debian: libboost-dev).
#include <benchmark/benchmark.h>

#ifdef PELORIN_HAVE_BOOST_MATH
#include <boost/math/tools/toms748_solve.hpp>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_size.hpp"
#include "bench_summary.hpp"
#include "chemistry/kpflash_node.hpp"

namespace pelorin::bench {
namespace bench_flash_detail {

// Builds a reproducible set of cells, flashes them with KPFLASH_NODE and solves the same mass
// balances with a bracketing root finder. FlashCells owns the arrays, and the flash works on them
// in place through the views in a, so reset() restores the entry state before each timed pass. The
// root finder reads only conc0, sat and the species constants, which the flash is not given to
// change or which stay as entered. After the timings, main looks up the results by benchmark name
// and repeats both solutions untimed to compare saturations.
const int CELLS = scaled(10000, 20);

// Cells of water saturation 0.5..0.9 and NAPL saturation 0.05, with water
// concentrations that hold about a pure NAPL's worth in the NAPL phase.
struct FlashCells {
    int n;
    std::vector<float> density, knw, kng, top, bottom, porosity, none;
    std::vector<double> conc0, sat, conc, sn, rho_n, head;
    // Holds pointers into the vectors of this object, so a copied FlashCells would still refer to
    // the arrays of its source.
    FlashNodeArrays a;
    FLASH_STRUCTURE structure;

    explicit FlashCells(int species) : n(species) {
        for (int i = 0; i < n; ++i) {
            density.push_back(700.0f + 150.0f * static_cast<float>(i));
            knw.push_back(200.0f + 300.0f * static_cast<float>(i));
            // Makes KNW/KNG equal 0.05 (i + 1): species 0 has 200 and 4000, species 1 has 500 and
            // 5000.
            kng.push_back(knw.back() / (0.05f * static_cast<float>(i + 1)));
        }
        const std::size_t cells = static_cast<std::size_t>(CELLS);
        top.assign(cells, 10.0f);
        bottom.assign(cells, 0.0f);
        porosity.assign(cells, 0.3f);
        none.assign(cells * static_cast<std::size_t>(n), 0.0f);
        head.assign(cells, 20.0);
        conc0.resize(cells * static_cast<std::size_t>(n));
        sat.resize(cells);
        for (std::size_t k = 0; k < cells; ++k) {
            // k % 97 runs from 0 to 96, so the saturation climbs from 0.5 to 0.9 and starts over.
            sat[k] = 0.5 + 0.4 * static_cast<double>(k % 97) / 96.0;
            for (int i = 0; i < n; ++i) {
                // Varies the concentrations without random numbers, from 1.0 to 1.2 in steps of
                // 0.02; cell 1 gets 1.14 for species 0 and 1.18 for species 1.
                const double jitter = 1.0 + 0.2 * static_cast<double>((k * 7 + static_cast<std::size_t>(i) * 13) % 11) / 10.0;
                // Cells run fastest, then species. Times KNW, each concentration is a 1/n share of
                // the pure density, so the NAPL volume fractions add up to the mean jitter, 1.0 to
                // 1.2.
                conc0[k + static_cast<std::size_t>(i) * cells] = density[i] / (n * knw[i]) * jitter;
            }
        }
        // Must come before the views are set, because it gives conc, sn and rho_n their storage.
        // Later resets keep the sizes, so the pointers stay good.
        reset();
        a.species = n;
        a.cell_count = CELLS;
        a.NAPL_SPECIES_DENSITY = {density.data(), density.size()};
        a.KNW = {knw.data(), knw.size()};
        a.KNG = {kng.data(), kng.size()};
        a.TOP = {top.data(), cells};
        a.BOTTOM = {bottom.data(), cells};
        a.POROSITY = {porosity.data(), cells};
        // Both sorption arrays share one block of zeros, in line with total(), which has no sorbed
        // term.
        a.SORPTION_FACTOR = {none.data(), none.size()};
        a.FREUNDLICH_EXP = {none.data(), none.size()};
        a.CONC = {conc.data(), conc.size()};
        a.NAPL_SAT = {sn.data(), cells};
        a.NAPL_DENSITY = {rho_n.data(), cells};
        a.HNEW = {head.data(), cells};
        a.NITFLASH = 100;
        a.IDENSAV = 1;
        a.FLASH_RELFAC = 1e-30;
        a.FLASHVCH = 0.2;
        a.FLASHTOL = 1e-10;
    }
    // Timed in both benchmarks, so the copying weighs equally on each side.
    void reset() {
        conc = conc0;
        sn.assign(static_cast<std::size_t>(CELLS), 0.05);
        rho_n.assign(static_cast<std::size_t>(CELLS), 0.0);
    }
    void flash_all() {
        structure.BUILT = 0;
        // Cell numbers passed to the flash are 1-based, while sat is indexed from 0.
        for (int k = 1; k <= CELLS; ++k)
            KPFLASH_NODE(a, k, sat[static_cast<std::size_t>(k - 1)], 0.0f, 0, structure);
    }

    // Entry total of species i in cell k (0-based): water, gas and NAPL.
    double total(std::size_t k, int i) const {
        const double c = conc0[k + static_cast<std::size_t>(i) * static_cast<std::size_t>(CELLS)];
        // 0.3 and 0.05 repeat the porosity and the NAPL saturation set above and must change with
        // them. For two species, cell 0 and species 0: 0.3 x 1.75 x (0.5 + 0.5 x 0.05 + 0.05 x
        // 200), about 5.53.
        return 0.3 * c * (sat[k] + (1.0 - sat[k]) * knw[i] / kng[i] + 0.05 * knw[i]);
    }
    double excess(std::size_t k, double s_n) const {
        // s_n stands only in the denominators, so the sum falls steadily as s_n grows and there is
        // at most one root.
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += total(k, i) / (0.3 * (sat[k] / knw[i] + (1.0 - sat[k]) / kng[i] + s_n)) / density[i];
        return sum - 1.0;
    }
};

#ifdef PELORIN_HAVE_BOOST_MATH
double toms748_saturation(const FlashCells& c, std::size_t k) {
    auto f = [&](double s_n) { return c.excess(k, s_n); };
    // As the function falls, a value of zero or less here means no positive saturation solves it,
    // so there is no NAPL. Otherwise 0 and 1 bracket the root, since for these cells the sum at 1
    // is far below one.
    if (f(0.0) <= 0.0) return 0.0;
    // Limit on entry; the solver overwrites it with the number of evaluations used.
    std::uintmax_t iterations = 100;
    const auto r = boost::math::tools::toms748_solve(
        f, 0.0, 1.0, [](double a, double b) { return std::fabs(a - b) <= 1e-13; }, iterations);
    return 0.5 * (r.first + r.second);
}
#endif

void flash_nodes(benchmark::State& state, int species) {
    FlashCells c(species);
    for (auto _ : state) {
        c.reset();
        c.flash_all();
        benchmark::DoNotOptimize(c.sn.data());
    }
}

#ifdef PELORIN_HAVE_BOOST_MATH
void flash_toms748(benchmark::State& state, int species) {
    FlashCells c(species);
    std::vector<double> sn(static_cast<std::size_t>(CELLS));
    for (auto _ : state) {
        c.reset();
        for (std::size_t k = 0; k < sn.size(); ++k) sn[k] = toms748_saturation(c, k);
        benchmark::DoNotOptimize(sn.data());
    }
}
#endif

double largest_difference(int species) {
#ifdef PELORIN_HAVE_BOOST_MATH
    FlashCells c(species);
    // The constructor has already reset the cells, and the flash changes conc, not conc0, so both
    // methods solve for the same totals.
    c.flash_all();
    double largest = 0.0;
    for (std::size_t k = 0; k < c.sn.size(); ++k) largest = std::max(largest, std::fabs(c.sn[k] - toms748_saturation(c, k)));
    return largest;
#else
    (void)species;
    return 0.0;
#endif
}

// The capture name becomes part of the benchmark name, flash_nodes/species_2, which main uses for
// its lookup.
BENCHMARK_CAPTURE(flash_nodes, species_2, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(flash_nodes, species_6, 6)->Unit(benchmark::kMillisecond);
#ifdef PELORIN_HAVE_BOOST_MATH
BENCHMARK_CAPTURE(flash_toms748, species_2, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(flash_toms748, species_6, 6)->Unit(benchmark::kMillisecond);
#endif

}  // namespace bench_flash_detail
}  // namespace pelorin::bench

int main(int argc, char** argv) {
    using namespace pelorin::bench;
    using namespace pelorin::bench::bench_flash_detail;
    return run_with_summary(argc, argv, [](SummaryReporter& r) {
        // These counts must match the registered species_2 and species_6.
        for (int species : {2, 6}) {
            const std::string at = "species_" + std::to_string(species);
            const double nodes = r.time("flash_nodes/" + at), toms = r.time("flash_toms748/" + at);
            std::printf("flash, %d species over %d cells: KPFLASH_NODE / TOMS 748 time ratio %.3f; "
                        "largest NAPL saturation difference %.3e\n",
                        species, CELLS, toms > 0.0 ? nodes / toms : 0.0, largest_difference(species));
        }
    });
}
