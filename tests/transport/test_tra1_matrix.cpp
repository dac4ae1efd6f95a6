// The transport matrix of one species: assembly with its time weight, the
// explicit right-hand side, the kept copies (scratch files or the diagonal
// in memory) and their rescaling, the explicit limit, the fractured-well
// flows and the connection catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "assembly_fixture.hpp"
#include "basic/slots.hpp"
#include "driver/packages.hpp"
#include "driver/run_state.hpp"
#include "driver/step_phases.hpp"
#include "support/test_support.hpp"
#include "transport/tra1_matrix.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {
namespace tra1_matrix_test {

// Runs the body with the working folder inside a fresh temporary folder
// and the listing on a file there; returns the listing's lines.
class InFolder {
public:
    InFolder() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir_.path());
        fio::reset_for_tests();
        fio::open(6, (dir_ / "listing.txt").string(), fio::Form::Formatted, fio::Status::Replace);
    }
    ~InFolder() {
        fio::reset_for_tests();
        std::filesystem::current_path(previous_);
    }
    std::vector<std::string> listing() {
        fio::flush_all();
        return read_lines(dir_ / "listing.txt");
    }
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_{"pelorin-matrix"};
    std::filesystem::path previous_;
};

// ---------------------------------------------------------------- a 1 x 1 x 3 column

// Three cells of unit size; flow 0.8 from cell 1 down to 2, 0.4 from 3 up
// to 2; DISP_LONG 0.25 (grid Peclet number 4), DISP_VLONG 0.5, no
// diffusion, so each face has the dispersive conductance 0.5 |q|.
struct Column {
    AssemblyModel m{1, 1, 3};
    TransportMatrixState st;
    TransportNetworks nets;

    Column() {
        m.layout();
        m.dispersivities(0.25f, 0.0f, 0.0f, 0.5f);
        m.q(2, 1) = 0.8f;
        m.q(2, 2) = -0.4f;
        m.build_pattern();
        st.TIME_WEIGHT = 0.5f;
        m.p.NOMATRIX = 1;
    }
    void assemble(int species = 1) { TRA1_ASSEMBLE(m.s, m.p, st, species, nets); }
};

// The hand-built advection-dispersion matrix of the column with upstream weight a.
std::vector<std::vector<double>> column_matrix(double a) {
    std::vector<std::vector<double>> H(4, std::vector<double>(4, 0.0));
    auto connection = [&](int u, int v, double Q, double c) {
        const double w = 0.5, t = 1.0 - a;
        H[u][u] -= t * w * Q + c;
        H[u][v] += -t * (1.0 - w) * Q + c;
        H[v][v] += t * (1.0 - w) * Q - c;
        H[v][u] += t * w * Q + c;
        if (Q > 0.0) {
            H[u][u] -= a * Q;
            H[v][u] += a * Q;
        } else {
            H[u][v] -= a * Q;
            H[v][v] += a * Q;
        }
    };
    connection(1, 2, 0.8, static_cast<float>(0.5 * 0.8));
    connection(2, 3, -0.4, static_cast<float>(0.5 * 0.4));
    return H;
}

TEST(TransportAssembly, IsTheTimeWeightTimesTheAdvectionDispersionMatrix) {
    struct Case {
        int IACLVL;
        float ALFZ;       // as read
        double weight;    // upstream weight that the rows carry
    } cases[] = {{0, 1.0f, 1.0}, {-1, 0.3f, 0.3}, {1, 1.0f, 0.75}};
    for (const Case& c : cases) {
        SCOPED_TRACE("IACLVL " + std::to_string(c.IACLVL));
        Column col;
        col.m.p.IACLVL = c.IACLVL;
        col.m.p.ALFZ = c.ALFZ;
        col.assemble();
        const auto H = column_matrix(c.weight);
        for (int r = 1; r <= 3; ++r)
            for (int k = 1; k <= 3; ++k) EXPECT_NEAR(col.m.a(r, k), 0.5 * H[r][k], 1e-7) << r << "," << k;
        EXPECT_NEAR(col.m.p.ALFZ, c.weight, 1e-7);
        EXPECT_EQ(col.st.weight_in_hand, 0.5f);
        EXPECT_EQ(col.st.DISPERSION_DT_LIMIT, 1.0e20) << "no explicit limit at weight 0.5";
        // Mass conservation: every column sums to 0.
        for (int k = 1; k <= 3; ++k) EXPECT_NEAR(col.m.column_sum(k), 0.0, 1e-12);
    }
}

TEST(TransportAssembly, ExplicitRightHandSideIsFormedUpToTheWeightLimit) {
    // A matrix set by hand over the column's pattern, with cell 3 inactive:
    // its column stays out of the products and its row gets nothing.
    struct Case {
        float theta;
        bool formed;
    } cases[] = {{0.5f, true}, {0.3f, true}, {0.99999f, true}, {0.999995f, false}, {1.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theta);
        Column col;
        col.m.ibound(3) = 0;
        const double old[] = {0.0, 1.0, 2.0, 4.0};
        for (int n = 1; n <= 3; ++n) {
            col.m.set_conc_old(n, old[n]);
            col.m.s.NR_RHS()(n) = 99.0;
        }
        const double A[4][4] = {{0}, {0, -3.0, 1.0, 0.5}, {0, 2.0, -4.0, 1.5}, {0, 0.25, 0.75, -1.0}};
        for (int r = 1; r <= 3; ++r)
            for (int at = col.m.s.NR_IA[r - 1]; at < col.m.s.NR_IA[r]; ++at)
                col.m.s.NR_A[at - 1] = A[r][col.m.s.NR_JA[at - 1]];
        col.st.weight_in_hand = c.theta;
        TRA1_PREPARE_RHS(col.m.s, col.m.p, col.st, 1, col.nets);
        const double share = c.formed ? (1.0 - c.theta) / c.theta : 0.0;
        EXPECT_NEAR(col.m.rhs(1), -share * (-3.0 * 1.0 + 1.0 * 2.0), 1e-12);
        EXPECT_NEAR(col.m.rhs(2), -share * (2.0 * 1.0 - 4.0 * 2.0), 1e-12);
        EXPECT_EQ(col.m.rhs(3), 0.0);
    }
}

// ---------------------------------------------------------------- explicit limit

TEST(TransportAssembly, ExplicitWeightSetsTheLimitAndDropsTheMixedScheme) {
    InFolder folder;
    Column col;
    col.st.TIME_WEIGHT = 0.3f;
    col.m.p.IACLVL = 1;
    // Courant rates of the grid directions: 0.1 along layers.
    col.st.COURANT_RATE.grid_z = 0.1;
    for (int n = 1; n <= 3; ++n) col.m.p.POROSITY(col.m.s)(n) = 0.5f;
    col.assemble();
    EXPECT_EQ(col.m.p.IACLVL, 0);
    // Cell 1: Dzz = 0.5 * 0.8 (no face below cell 3 keeps the last value),
    // S' = Dzz / 1 / S / phi + 0.1 with S = 1, phi = 0.5; limit 0.5 S phi / S'.
    // Cell 1 forms the z-face 0.4, cell 2 the face 0.5 * 0.4 = 0.2 (the
    // face velocity is that of the cell's own lower face), cell 3 keeps 0.2.
    const double s1 = 0.4 / 0.5 + 0.1, s2 = 0.2 / 0.5 + 0.1;
    EXPECT_NEAR(col.st.DISPERSION_DT_LIMIT, std::min(0.25 / s1, 0.25 / s2), 1e-6);
    // The warning comes after an empty line, 10 blanks in, for every cell
    // whose rate is not 0, in every assembly.
    col.assemble();
    const std::string warning = "          *** WARNING! EXPLICIT TYPE FULLY UPSTREAM SCHEMES ARE QUITE USELESS ***";
    const std::vector<std::string> lines = folder.listing();
    int count = 0;
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (lines[k] == warning) {
            ++count;
            ASSERT_GT(k, 0u);
            EXPECT_EQ(lines[k - 1], "");
        }
    EXPECT_EQ(count, 6);
}

TEST(TransportAssembly, ExplicitLimitWithoutRatesStaysAtItsStart) {
    InFolder folder;
    Column col;
    col.m.q(2, 1) = col.m.q(2, 2) = 0.0f;
    col.st.TIME_WEIGHT = 0.3f;
    col.m.p.IACLVL = 2;
    col.assemble();
    EXPECT_EQ(col.st.DISPERSION_DT_LIMIT, 1.0e20);
    EXPECT_EQ(col.m.p.IACLVL, 2);
    EXPECT_TRUE(folder.listing().empty());
}

// ---------------------------------------------------------------- fractured wells

TEST(TransportAssembly, FracturedWellBottomFlowsJoinTheLowerFacesOfEveryAssembly) {
    // A 1 x 1 x 5 column without grid flow; a well through layers 2 to 4
    // carries 0.6 and 0.3 through its bottom faces in layers 2 and 3; a
    // well with LEND 1 adds nothing. Upstream weighting: A(3,2) = +Q(2).
    AssemblyModel m(1, 1, 5);
    m.layout();
    m.build_pattern();
    TransportMatrixState st;
    st.TIME_WEIGHT = 1.0f;
    TransportNetworks nets;
    nets.fractured_wells.push_back({2, 4, 1, 1, {0.6f, 0.3f, 7.0f}});
    nets.fractured_wells.push_back({1, 1, 1, 1, {5.0f}});
    m.p.NOMATRIX = 1;
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        TRA1_ASSEMBLE(m.s, m.p, st, 1, nets);
        EXPECT_FLOAT_EQ(m.a(3, 2), 0.6f);
        EXPECT_FLOAT_EQ(m.a(4, 3), 0.3f);
        EXPECT_EQ(m.a(2, 1), 0.0);
        EXPECT_EQ(m.a(5, 4), 0.0);
        EXPECT_EQ(m.q(2, 2), 0.0f) << "the flow model's face flows stay as they are";
    }
}

// ---------------------------------------------------------------- kept copies

TEST(KeptMatrix, TwoSpeciesEachWriteOneRecordAndRestoreFromIt) {
    InFolder folder;
    AssemblyModel m(1, 1, 3, false, 0, 0, 2);
    m.layout();
    m.dispersivities(0.25f, 0.0f, 0.0f, 0.5f);
    m.q(2, 1) = 0.8f;
    m.q(2, 2) = -0.4f;
    m.build_pattern();
    TransportMatrixState st;
    TransportNetworks nets;
    m.p.IACLVL = 0;
    st.INNER_ITERATION_LIMIT = 3;
    st.TIME_WEIGHT = 0.5f;
    TRA1_ASSEMBLE(m.s, m.p, st, 1, nets);
    const std::vector<double> first = m.s.NR_A;
    st.TIME_WEIGHT = 1.0f;
    TRA1_ASSEMBLE(m.s, m.p, st, 2, nets);
    const std::vector<double> second = m.s.NR_A;
    for (const char* name : {"KPLMAT.001", "KPLMAT.002"}) {
        const std::vector<unsigned char> bytes = read_bytes(folder.dir() / name);
        const std::size_t payload = 8 * static_cast<std::size_t>(m.s.NR_NNZ);
        ASSERT_EQ(bytes.size(), payload + 8) << name;
        const std::uint32_t marker = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
        EXPECT_EQ(marker, payload);
    }
    // The next outer iteration restores each species' own matrix.
    std::fill(m.s.NR_A.begin(), m.s.NR_A.end(), 0.0);
    TRA1_RESTORE_MATRIX(m.s, m.p, st, 1);
    EXPECT_EQ(m.s.NR_A, first);
    TRA1_RESTORE_MATRIX(m.s, m.p, st, 2);
    EXPECT_EQ(m.s.NR_A, second);
    EXPECT_NE(first, second);
}

TEST(KeptMatrix, OneSpeciesKeepsItsDiagonalInMemory) {
    InFolder folder;
    Column col;
    col.m.p.NOMATRIX = 0;
    col.m.s.ISS = 1;
    col.assemble();
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(col.m.p.CONC_WORK(col.m.s)(n), col.m.a(n, n));
    EXPECT_FALSE(std::filesystem::exists(folder.dir() / "KPLMAT.001"));
    // Storage terms change the diagonals; the restore puts them back and
    // leaves the off-diagonals as they stand.
    const std::vector<double> assembled = col.m.s.NR_A;
    for (int n = 1; n <= 3; ++n) col.m.s.NR_A[col.m.s.NR_IA[n - 1] - 1] -= 10.0 * n;
    TRA1_RESTORE_MATRIX(col.m.s, col.m.p, col.st, 1);
    EXPECT_EQ(col.m.s.NR_A, assembled);
}

TEST(KeptMatrix, NoCopyWhereEveryIterationRebuilds) {
    InFolder folder;
    struct Case {
        const char* what;
        int NOMATRIX, IACLVL, MXOUTIT, inner_limit, ISS, species;
    } cases[] = {{"NOMATRIX 1", 1, 0, 1, 5, 1, 2},
                 {"IACLVL 2", 0, 2, 1, 5, 1, 2},
                 {"one outer and one inner iteration of a transient step", 0, 0, 1, 1, 0, 2},
                 {"one species in memory, same transient step", 0, 0, 1, 1, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AssemblyModel m(1, 1, 2, false, 0, 0, c.species);
        m.layout();
        m.build_pattern();
        for (int n = 1; n <= 2; ++n) m.p.CONC_WORK(m.s)(n) = -7.0;
        TransportMatrixState st;
        st.INNER_ITERATION_LIMIT = c.inner_limit;
        m.p.NOMATRIX = c.NOMATRIX;
        m.p.IACLVL = c.IACLVL;
        m.p.MXOUTIT = c.MXOUTIT;
        m.s.ISS = c.ISS;
        TRA1_ASSEMBLE(m.s, m.p, st, 1, {});
        EXPECT_FALSE(std::filesystem::exists(folder.dir() / "KPLMAT.001"));
        EXPECT_EQ(m.p.CONC_WORK(m.s)(1), -7.0);
    }
    // The same transient case with two inner iterations keeps its copy.
    AssemblyModel m(1, 1, 2, false, 0, 0, 2);
    m.layout();
    m.build_pattern();
    TransportMatrixState st;
    st.INNER_ITERATION_LIMIT = 2;
    TRA1_ASSEMBLE(m.s, m.p, st, 1, {});
    EXPECT_TRUE(std::filesystem::exists(folder.dir() / "KPLMAT.001"));
}

TEST(KeptMatrix, RescalesOnceWhenTheWeightMovesByMoreThanOneMillionth) {
    for (const int species : {1, 2}) {
        SCOPED_TRACE(species == 1 ? "in memory" : "in files");
        InFolder folder;
        AssemblyModel m(1, 1, 3, false, 0, 0, species);
        m.layout();
        m.dispersivities(0.25f, 0.0f, 0.0f, 0.5f);
        m.q(2, 1) = 0.8f;
        m.build_pattern();
        TransportMatrixState st;
        st.TIME_WEIGHT = 0.5f;
        st.INNER_ITERATION_LIMIT = 2;
        TRA1_ASSEMBLE(m.s, m.p, st, 1, {});
        st.matrix_weight(1) = 0.5f;
        const std::vector<double> kept = m.s.NR_A;

        st.TIME_WEIGHT = 0.5f + 8.0e-7f;   // within the tolerance
        TRA1_RESCALE_MATRIX(m.s, m.p, st, 1);
        EXPECT_EQ(m.s.NR_A, kept);

        st.TIME_WEIGHT = 0.75f;
        TRA1_RESCALE_MATRIX(m.s, m.p, st, 1);
        for (std::size_t k = 0; k < kept.size(); ++k) EXPECT_DOUBLE_EQ(m.s.NR_A[k], 1.5 * kept[k]);
        EXPECT_EQ(st.weight_in_hand, 0.75f);
        // The copy was renewed: a restore brings the rescaled matrix back.
        const std::vector<double> rescaled = m.s.NR_A;
        for (int n = 1; n <= 3; ++n) m.s.NR_A[m.s.NR_IA[n - 1] - 1] = 0.0;
        TRA1_RESTORE_MATRIX(m.s, m.p, st, 1);
        EXPECT_EQ(m.s.NR_A, rescaled);
    }
}

TEST(KeptMatrix, ScratchFileNamesGrowPastThreeDigits) {
    const std::pair<int, const char*> names[] = {{1, "KPLMAT.001"}, {30, "KPLMAT.030"}, {31, "KPLMAT.031"},
                                                 {999, "KPLMAT.999"}, {1000, "KPLMAT.1000"}};
    for (const auto& [species, name] : names) EXPECT_EQ(TRA1_KPLMAT_NAME(species), name);
}

TEST(KeptMatrix, UnreadableScratchFileStopsTheRun) {
    InFolder folder;
    AssemblyModel m(1, 1, 2, false, 0, 0, 2);
    m.layout();
    m.build_pattern();
    TransportMatrixState st;
    const StopOutcome missing = run_until_stop([&] { TRA1_RESTORE_MATRIX(m.s, m.p, st, 2); });
    EXPECT_TRUE(missing.stopped);
    EXPECT_NE(missing.console.find("Error: in writing the output file"), std::string::npos);
    // A record of another length (another pattern) is refused as well.
    fio::Record r;
    r.r8(1.0);
    const int unit = fio::new_internal_unit();
    fio::open(unit, "KPLMAT.002", fio::Form::Framed, fio::Status::Replace);
    fio::write_record(unit, r);
    fio::close(unit);
    EXPECT_TRUE(run_until_stop([&] { TRA1_RESTORE_MATRIX(m.s, m.p, st, 2); }).stopped);
}

// ---------------------------------------------------------------- a steady period

TEST(KeptMatrix, SteadyPeriodOfThreeStepsReusesTheMatrixInMemory) {
    // One species, the global solver: the step start clears NR_A only in
    // the first step of a steady period; later steps restore the diagonal
    // that the storage terms changed and keep the off-diagonals.
    Column col;
    col.m.p.NOMATRIX = 0;
    col.m.p.MXITERC = 1;
    col.m.s.ISS = 1;
    col.m.s.iunit(slots::PG4) = 1;
    col.m.s.DELT = 1.0;
    col.m.s.TSMULT = 1.0f;
    col.st.SPECIES_FIRST_PASS = 0;
    Packages pk;
    RunState run;
    Column fresh;
    fresh.assemble();
    for (col.m.s.KSTP = 1; col.m.s.KSTP <= 3; ++col.m.s.KSTP) {
        SCOPED_TRACE(col.m.s.KSTP);
        step_start(col.m.s, pk, run);
        if (col.m.s.KSTP == 1) {
            col.assemble();
        } else {
            TRA1_RESTORE_MATRIX(col.m.s, col.m.p, col.st, 1);
        }
        EXPECT_EQ(col.m.s.NR_A, fresh.m.s.NR_A);
        TRA1_PREPARE_RHS(col.m.s, col.m.p, col.st, 1, col.nets);
        TRA1_STORAGE_TERMS(col.m.s, col.m.p, col.st, 1, col.nets);
        EXPECT_NE(col.m.a(2, 2), fresh.m.a(2, 2)) << "the storage terms are on the diagonal";
    }
}

// ---------------------------------------------------------------- the connection catalogue

TEST(Connections, GridFacesOnlyWhereTheGridHasThem) {
    // Upstream weighting, no dispersion: A(2, 1) is the one face flow
    // between cells 1 and 2, every other direction's flow set to garbage.
    struct Case {
        int ncol, nrow, nlay;
        float flow;
    } cases[] = {{3, 1, 1, 1.0f}, {1, 3, 1, 2.0f}, {1, 1, 3, 4.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ncol) + "x" + std::to_string(c.nrow) + "x" + std::to_string(c.nlay));
        AssemblyModel m(c.ncol, c.nrow, c.nlay);
        m.layout();
        for (int n = 1; n <= 3; ++n) {
            m.q(0, n) = 1.0f;
            m.q(1, n) = 2.0f;
            m.q(2, n) = 4.0f;
        }
        m.build_pattern();
        TransportMatrixState st;
        st.TIME_WEIGHT = 1.0f;
        m.p.NOMATRIX = 1;
        TRA1_ASSEMBLE(m.s, m.p, st, 1, {});
        EXPECT_EQ(m.a(2, 1), c.flow);
        EXPECT_EQ(m.a(3, 2), c.flow);
        EXPECT_EQ(m.a(1, 1), -c.flow);
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(m.column_sum(k), 0.0);
    }
}

TEST(Connections, OverlandNodeOverAnInactiveColumnExchangesNothing) {
    AssemblyModel m(1, 1, 2, true);
    m.layout();
    m.build_pattern();
    m.ibound(1) = m.ibound(2) = 0;
    m.set_head(3, 1.0);
    m.qo(2, 1) = 1.0f;
    TransportMatrixState st;
    st.TIME_WEIGHT = 1.0f;
    m.p.NOMATRIX = 1;
    TRA1_ASSEMBLE(m.s, m.p, st, 1, {});
    for (int at = m.s.NR_IA[2]; at < m.s.NR_IA[3]; ++at) EXPECT_EQ(m.s.NR_A[at - 1], 0.0);
}

// Two segments (nodes 3, 4) in one reach over a 2 x 1 x 1 grid, a direct
// link from segment 1 to cell 2.
struct LinkedChannel {
    AssemblyModel m{2, 1, 1, false, 2};
    SyntheticChannel chf{2, 1, 0, 1, 1};
    TransportMatrixState st;
    TransportNetworks nets;

    LinkedChannel() {
        m.layout();
        chf.reach(1, 3, 4);
        chf.gw_connect = {1, 2};
        chf.link(1, 3, 2, 0.5f);
        for (int g = 1; g <= 2; ++g) {
            chf.prop(g, ChannelNetwork::BOTTOM_WIDTH) = 1.0;
            chf.prop(g, ChannelNetwork::LENGTH) = 2.0;
            chf.prop(g, ChannelNetwork::BED) = 0.0;
            m.qc(1, g) = 0.25f;   // to the cell
        }
        m.qc(0, 1) = 0.75f;       // along the reach
        m.set_head(3, 1.0);
        m.set_head(4, 1.0);
        m.build_pattern({{3, 4}, {3, 1}, {4, 2}, {3, 2}});
        st.TIME_WEIGHT = 1.0f;
        m.p.NOMATRIX = 1;
    }
    void assemble(int ichlnks, int iaclvl = 0) {
        chf.ICHLNKS = ichlnks;
        nets.chf = chf.network();
        m.p.IACLVL = iaclvl;
        TRA1_ASSEMBLE(m.s, m.p, st, 1, nets);
    }
};

TEST(Connections, LinkEndsExchangeAgainOnlyWithLinkOption2) {
    for (const int option : {0, 1, 2}) {
        SCOPED_TRACE(option);
        LinkedChannel c;
        c.assemble(option);
        EXPECT_FLOAT_EQ(c.m.a(1, 3), option == 2 ? 0.5f : 0.25f) << "channel to its cell";
        EXPECT_FLOAT_EQ(c.m.a(2, 4), 0.25f);
        EXPECT_FLOAT_EQ(c.m.a(4, 3), 0.75f) << "along the reach";
        EXPECT_FLOAT_EQ(c.m.a(2, 3), 0.5f) << "the link";
    }
}

TEST(Connections, DrySegmentKeepsItsConnectionsUnderTheLimiter) {
    LinkedChannel c;
    c.m.set_head(3, -1.0);
    for (int n = 1; n <= 4; ++n) c.m.set_conc(n, n);
    c.assemble(0, 2);
    EXPECT_TRUE(std::isfinite(c.m.a(4, 3)));
    EXPECT_NE(c.m.a(4, 3), 0.0);
    for (int k = 1; k <= 4; ++k) EXPECT_NEAR(c.m.column_sum(k), 0.0, 1e-12);
}

TEST(Connections, WellNodesAlongTheBoreAndToTheirCells) {
    // A 1 x 1 x 3 column with a well through layers 2 and 3 (nodes 4, 5) whose
    // bottom is at -2.5, half-way down layer 3; DISP_LONG 0.25. The Peclet
    // weight of the bore pair uses 1 (layer 2) and 0.5 (down to the well
    // bottom): P = 0.75 / 0.25 = 3, weight 2/3.
    for (const int ibono : {0, 1}) {
        SCOPED_TRACE(ibono);
        AssemblyModel m(1, 1, 3, false, 0, 2);
        m.layout();
        m.dispersivities(0.25f, 0.0f, 0.0f, 0.0f);
        SyntheticWells wells(1, 3);
        wells.well(1, 2, 3, 1, 1, -2.5f, 0.1f);
        wells.flow(1, 2, 1) = 0.3f;
        wells.flow(2, 3, 1) = 0.2f;
        m.build_pattern({{4, 5}, {4, 2}, {5, 3}});
        m.s.IBONO = ibono;
        m.ibound(3) = 0;
        TransportMatrixState st;
        st.TIME_WEIGHT = 1.0f;
        TransportNetworks nets;
        nets.wells = wells.tables();
        m.p.IACLVL = 1;
        m.p.NOMATRIX = 1;
        TRA1_ASSEMBLE(m.s, m.p, st, 1, nets);
        EXPECT_NEAR(m.p.ALFX, 2.0 / 3.0, 1e-6);
        EXPECT_NE(m.a(5, 4), 0.0);
        // The well node of the inactive cell's layer exchanges with it only
        // while inactive cells stay in the system.
        EXPECT_EQ(m.a(3, 5) != 0.0, ibono == 0);
    }
}

TEST(Connections, AxisymmetricWidthsAreSetBeforeEachPassReadsThem) {
    // Three rings of width 1 around radii 0.5, 1.5, 2.5: the assembly sets
    // the circumference at the outer face, the storage pass the one through
    // the centre, and each pass uses its own.
    AssemblyModel m(3, 1, 1);
    m.s.AXISYMMETRIC_FLAG = 1;
    m.layout();
    for (int j = 1; j <= 3; ++j) m.s.NODE_RADIUS()(j) = static_cast<float>(j) - 0.5f;
    m.build_pattern();
    TransportMatrixState st;
    st.TIME_WEIGHT = 1.0f;
    m.p.NOMATRIX = 1;
    m.s.DELT = 1.0;
    m.s.ISS = 1;
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        TRA1_ASSEMBLE(m.s, m.p, st, 1, {});
        for (int j = 1; j <= 3; ++j) EXPECT_FLOAT_EQ(m.delc(j), 6.2831855f * (0.5f + (j - 0.5f)));
        TRA1_STORAGE_TERMS(m.s, m.p, st, 1, {});
        for (int j = 1; j <= 3; ++j) {
            EXPECT_FLOAT_EQ(m.delc(j), 6.2831855f * (j - 0.5f));
            EXPECT_NEAR(m.a(j, j), -6.2831855 * (j - 0.5), 1e-5) << "phi S 2 pi r dr b / dt";
        }
    }
}

TEST(Connections, ColumnModelConservesMass) {
    // The solute column: 201 cells of 1 x 1 x 1 in a row, Darcy flux 0.1,
    // both ends held, DISP_LONG 1, porosity 0.25.
    for (const int iaclvl : {0, 1, 2}) {
        SCOPED_TRACE(iaclvl);
        AssemblyModel m(201, 1, 1);
        m.layout();
        m.dispersivities(1.0f, 0.1f, 0.1f, 0.1f);
        for (int n = 1; n <= 201; ++n) {
            m.p.POROSITY(m.s)(n) = 0.25f;
            m.set_conc(n, n < 50 ? 1.0 : 0.5 / n);
            if (n < 201) m.q(0, n) = 0.1f;
        }
        m.ibound(1) = m.ibound(201) = -1;
        m.build_pattern();
        TransportMatrixState st;
        st.TIME_WEIGHT = 0.5f;
        m.p.IACLVL = iaclvl;
        m.p.NOMATRIX = 1;
        TRA1_ASSEMBLE(m.s, m.p, st, 1, {});
        for (int k = 1; k <= 201; ++k) {
            double scale = 0.0;
            for (int r = std::max(1, k - 1); r <= std::min(201, k + 1); ++r) scale += std::abs(m.a(r, k));
            EXPECT_LE(std::abs(m.column_sum(k)), 1e-14 * scale) << k;
        }
    }
}

}  // namespace tra1_matrix_test
}  // namespace pelorin::test
