#pragma once
// The multigrid library called directly on the active-cell equations of a
// cell model (bench_cell_model.hpp): IJ matrix and vectors, BoomerAMG as
// preconditioner of its conjugate gradients, from the starting heads to a
// relative residual of `tolerance`; the reference of the multigrid slot.
#ifdef PELORIN_HAVE_EIGEN
#include <mpi.h>

#include <HYPRE.h>
#include <HYPRE_IJ_mv.h>
#include <HYPRE_krylov.h>
#include <HYPRE_parcsr_ls.h>

#include <vector>

#include "bench_cell_model.hpp"
#include "solvers/amg_backend.hpp"

namespace pelorin::bench {

struct DirectResult {
    std::vector<double> heads;
    int iterations = 0;
    double residual = 0.0;
};

// The library called directly on the exported equations. The matrix is
// symmetric, so the compressed columns of Eigen's matrix are its rows.
// `slot_settings`: BoomerAMG as the slot configures it; false: the
// library's own defaults (the standalone reference).
inline DirectResult hypre_direct(const EigenSystem& e, const CellModel& m, bool slot_settings = true,
                                 double tolerance = 1.0e-8) {
    amg_library_start();
    const int n = static_cast<int>(e.b.size());
    const int* starts = e.a.outerIndexPtr();
    std::vector<HYPRE_Int> sizes(n), no_offd(n, 0);
    std::vector<HYPRE_BigInt> rows(n);
    for (int i = 0; i < n; ++i) {
        sizes[i] = starts[i + 1] - starts[i];
        rows[i] = i;
    }
    std::vector<HYPRE_BigInt> columns(e.a.innerIndexPtr(), e.a.innerIndexPtr() + e.a.nonZeros());
    const Eigen::VectorXd x0 = start_of(e, m);

    HYPRE_IJMatrix A;
    HYPRE_IJMatrixCreate(MPI_COMM_WORLD, 0, n - 1, 0, n - 1, &A);
    HYPRE_IJMatrixSetObjectType(A, HYPRE_PARCSR);
    HYPRE_IJMatrixSetDiagOffdSizes(A, sizes.data(), no_offd.data());
    HYPRE_IJMatrixInitialize(A);
    HYPRE_IJMatrixSetValues(A, n, sizes.data(), rows.data(), columns.data(), e.a.valuePtr());
    HYPRE_IJMatrixAssemble(A);
    auto vector = [&](const double* v) {
        HYPRE_IJVector x;
        HYPRE_IJVectorCreate(MPI_COMM_WORLD, 0, n - 1, &x);
        HYPRE_IJVectorSetObjectType(x, HYPRE_PARCSR);
        HYPRE_IJVectorInitialize(x);
        HYPRE_IJVectorSetValues(x, n, rows.data(), v);
        HYPRE_IJVectorAssemble(x);
        return x;
    };
    HYPRE_IJVector b = vector(e.b.data()), x = vector(x0.data());
    HYPRE_ParCSRMatrix pa;
    HYPRE_ParVector pb, px;
    HYPRE_IJMatrixGetObject(A, reinterpret_cast<void**>(&pa));
    HYPRE_IJVectorGetObject(b, reinterpret_cast<void**>(&pb));
    HYPRE_IJVectorGetObject(x, reinterpret_cast<void**>(&px));

    HYPRE_Solver amg, pcg;
    HYPRE_BoomerAMGCreate(&amg);
    if (slot_settings) amg_configure_cycle(amg);
    HYPRE_ParCSRPCGCreate(MPI_COMM_WORLD, &pcg);
    HYPRE_PCGSetMaxIter(pcg, 100);
    HYPRE_PCGSetTol(pcg, tolerance);
    HYPRE_PCGSetTwoNorm(pcg, 1);
    HYPRE_PCGSetPrintLevel(pcg, 0);
    HYPRE_PCGSetLogging(pcg, 1);
    HYPRE_PCGSetPrecond(pcg, reinterpret_cast<HYPRE_PtrToSolverFcn>(HYPRE_BoomerAMGSolve),
                        reinterpret_cast<HYPRE_PtrToSolverFcn>(HYPRE_BoomerAMGSetup), amg);
    HYPRE_ParCSRPCGSetup(pcg, pa, pb, px);
    HYPRE_ParCSRPCGSolve(pcg, pa, pb, px);

    DirectResult r;
    HYPRE_PCGGetNumIterations(pcg, &r.iterations);
    HYPRE_PCGGetFinalRelativeResidualNorm(pcg, &r.residual);
    Eigen::VectorXd solution(n);
    HYPRE_IJVectorGetValues(x, n, rows.data(), solution.data());
    r.heads = heads_of(e, solution, m);
    HYPRE_ParCSRPCGDestroy(pcg);
    HYPRE_BoomerAMGDestroy(amg);
    HYPRE_IJVectorDestroy(x);
    HYPRE_IJVectorDestroy(b);
    HYPRE_IJMatrixDestroy(A);
    return r;
}

}  // namespace pelorin::bench
#endif
