#pragma once
// The two reference solutions of an exported global system (bench_exported_
// system.hpp) used beside the program's own solvers: BiCGSTAB with the
// library's default IncompleteLUT to a true relative residual of
// 10^-digits (factor and solve timed), and the sparse LU factorisation.
// Each reports, through `counter`, the heads it reached.
#ifdef PELORIN_HAVE_EIGEN
#include <benchmark/benchmark.h>

#include <Eigen/IterativeLinearSolvers>
#include <Eigen/SparseLU>

#include <cmath>
#include <vector>

#include "bench_exported_system.hpp"

namespace pelorin::bench {

template <class Counter>
void eigen_bicgstab_incomplete_lut(benchmark::State& state, const ReducedSystem& e, int digits, Counter counter) {
    const double target = std::pow(10.0, -static_cast<double>(digits));
    Eigen::VectorXd d;
    int iterations = 0;
    for (auto _ : state) {
        Eigen::BiCGSTAB<Eigen::SparseMatrix<double, Eigen::RowMajor>, Eigen::IncompleteLUT<double>> solver;
        solver.setTolerance(target);  // the change starts at 0: relative to the norm of r0
        solver.setMaxIterations(100000);
        solver.compute(e.a);
        d = solver.solve(e.r0);
        iterations = static_cast<int>(solver.iterations());
    }
    state.counters["iterations"] = iterations;
    counter(state, heads_of(e, d));
}

template <class Counter>
void eigen_sparse_lu(benchmark::State& state, const ReducedSystem& e, Counter counter) {
    const Eigen::SparseMatrix<double> a = e.a;  // the LU takes column storage
    Eigen::VectorXd d;
    for (auto _ : state) {
        Eigen::SparseLU<Eigen::SparseMatrix<double>> lu;
        lu.compute(a);
        if (lu.info() != Eigen::Success) {
            state.SkipWithError("the sparse LU factorisation failed");
            return;
        }
        d = lu.solve(e.r0);
    }
    counter(state, heads_of(e, d));
}

}  // namespace pelorin::bench
#endif
