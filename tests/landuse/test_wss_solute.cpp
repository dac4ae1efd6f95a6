// Solute of the water-supply systems with the flow arrays filled by hand:
// the mixing of a system's intake and its transport terms, the added-solute
// cases of the outdoor and indoor water closing the mass table, the records
// of every domain on their units, and the stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "landuse/wss_solute.hpp"
#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"
#include "transport/assembly_fixture.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin::test {
namespace test_wss_solute_test {

// Node numbers of the model: a 2 x 1 x 2 grid (cells 1, 2 over 3, 4), the
// overland nodes A and B over columns 1 and 2, one channel node and one
// multi-node well over layers 1 and 2 of column 2.
constexpr int CELL_1 = 1, CELL_2 = 2, CELL_3 = 3, NODE_A = 5, NODE_B = 6, CHANNEL = 7, WELL_TOP = 8, WELL_BOTTOM = 9;

// One system with one extraction point at cell 1 (concentration 2.0 of
// species 1, 4.0 of species 2) drawing 10, imported water 5 at 0.5 (0.25
// of species 2), outdoor water 3 of land-use type 1 all on node A and 9 of
// type 2 all on node B, indoor loss 3.
struct SoluteModel {
    AssemblyModel m;
    SharedData& s;
    WaterSupplyPackage w;
    WaterSupplyMassBuffers buffers;
    TempDir dir{"wss_solute"};

    SoluteModel() : m(2, 1, 2, true, 1, 2, 2), s(m.s) {
        s.CHF_ARRAYS_RESERVED = 1;
        s.MXCHN_DIM = 1;
        s.CHF_SEGPROP_AT = s.ws.reserve_x_double(11);
        m.layout();
        m.build_pattern();
        s.MXFWEL5 = 1;
        s.WL5_VALUES_PER_WELL = 11;
        s.FWEL5.assign(11, 0.0f);
        s.FWEL5[0] = 1.0f;   // first layer
        s.FWEL5[1] = 2.0f;   // last layer
        s.FWEL5[2] = 1.0f;
        s.FWEL5[3] = 2.0f;
        s.LENDFWL5 = {2};
        s.KSTP = 1;
        s.KPER = 1;
        s.DELT = 1.0;
        fio::reset_for_tests();
        fio::open(6, (dir.path() / "listing.txt").string(), fio::Form::Formatted, fio::Status::Replace);
        s.LIST_UNIT = 6;

        w.species = 2;
        w.NWSS = 1;
        w.NEN = {1};
        w.NENTOT = 1;
        w.IWELWSS = {CELL_1};
        w.QWSS = {10.0f, 5.0f};
        w.QWSSFIN = {-10.0f, -5.0f};
        w.CWSS = {0.5f, 0.25f};
        w.NINDXWSS = 1;
        w.INDXWSS = {1, 1};
        w.NTLUC = 2;
        w.QLUC = {3.0f, 9.0f};
        w.FTOTLUC = {1.0f, 0.0f, 0.0f, 1.0f};   // type 1 on A, type 2 on B
        w.QLUCNOD = {3.0f, 9.0f};
        w.QINSIDE = {3.0f};
        w.QINDF = {0.0f};
        w.COUTWSS.assign(2, 0.0);
        for (int k = 1; k <= 2; ++k) {
            m.set_conc(CELL_1, 2.0 * k, k);
            m.set_conc_old(CELL_1, 2.0 * k, k);
        }
    }
    ~SoluteModel() { fio::reset_for_tests(); }

    // Outdoor added solute: code and the added value of both land-use types.
    void outdoor(int code, float a) {
        w.LADDMOUT = 1;
        w.IADDMOUT = {code};
        w.CADDMO = {a, a, 0.0f, 0.0f};
    }
    // The indoor loss reapplied: 1 at cell 2 and 2 at the lower well node.
    void reapplication(int option, int code) {
        w.NREAPPLY = 2;
        w.NDREAPPLY = {CELL_2, WELL_BOTTOM};
        w.QREAPPLY = {1.0f, 2.0f};
        w.QSUMINWSS = {3.0f};
        w.LADDMIN = option;
        w.IADDMIN = {code};
        w.CADDMI.assign(2, 0.0f);
        w.CADDMN.assign(4, 0.0f);
        w.CNOTEXCD.assign(4, 0.0f);
    }
    void terms(int species = 1) {
        m.clear_system();
        WSS_TRANSPORT_TERMS(s, w, m.p, species);
    }
    std::array<double, 2> budget(const WaterSupplyMassUnits& units = {}, int cbc_flag = 0, int species = 1) {
        return WSS_MASS_BUDGET(s, w, buffers, units, species, cbc_flag);
    }
    std::vector<std::string> listing() {
        fio::flush(6);
        return trimmed_lines(dir.path() / "listing.txt");
    }
    // The value of the last table line of that text.
    double table(const std::string& text) {
        const std::string head = "     " + text;
        double v = std::nan("");
        for (const std::string& line : listing())
            if (line.rfind(head, 0) == 0) v = std::stod(line.substr(head.size()));
        return v;
    }
    std::filesystem::path open_unit(int unit, const char* name) {
        const std::filesystem::path file = dir.path() / name;
        fio::open(unit, file.string(), fio::Form::Stream, fio::Status::Replace);
        return file;
    }
};

const std::string INTO = "TOTAL INTO WSS FROM MODEL                   =";
const std::string SOURCES = "TOTAL INTO WSS FROM EXTERNAL WATER SOURCES  =";
const std::string ADDING = "TOTAL INTO WSS FROM WSS PROCESS ADDING MASS =";
const std::string OUT = "TOTAL OUT OF WSS TO MODEL                   =";
const std::string SINKS = "TOTAL OUT OF WSS TO EXTERNAL SINKS          =";
const std::string DIFFERENCE = "DIFFERENCE (TOTAL IN - TOTAL OUT)           =";

// Every matrix value and right-hand side is 0 except the ones listed.
void expect_only(SoluteModel& o, const std::vector<std::pair<int, double>>& diagonals,
                 const std::vector<std::pair<int, double>>& rhs) {
    for (int n = 1; n <= o.s.TOTAL_NODE_COUNT; ++n) {
        SCOPED_TRACE(n);
        double d = 0.0, r = 0.0;
        for (const auto& [node, v] : diagonals)
            if (node == n) d = v;
        for (const auto& [node, v] : rhs)
            if (node == n) r = v;
        EXPECT_NEAR(o.m.a(n, n), d, 1e-5);
        EXPECT_NEAR(o.m.rhs(n), r, 1e-5);
    }
    for (int at = 0; at < o.s.NR_NNZ; ++at) {
        const int col = o.s.NR_JA[static_cast<std::size_t>(at)];
        bool diagonal = false;
        for (int n = 1; n <= o.s.TOTAL_NODE_COUNT; ++n) diagonal = diagonal || o.s.NR_IA[n - 1] == at + 1;
        if (!diagonal) {
            EXPECT_EQ(o.s.NR_A[static_cast<std::size_t>(at)], 0.0) << "entry " << at << " col " << col;
        }
    }
}

// The intake mixes to (-10 x 2 - 5 x 0.5) / -15 = 1.5; the extraction goes
// to the cell's diagonal, the outdoor water carries 1.5 to A and B; species
// 2 mixes to (40 + 1.25) / 15 and leaves species 1 as it was. The mass
// table: 20 in from the model, 2.5 from the imported water, 12 x 1.5 = 18
// out to the model and 3 x 1.5 to the indoor sinks.
TEST(WaterSupplySolute, MixesTheIntakeAndClosesItsMassTable) {
    SoluteModel o;
    o.terms(1);
    EXPECT_EQ(o.w.COUTWSS[0], 1.5);
    expect_only(o, {{CELL_1, -10.0}}, {{NODE_A, -4.5}, {NODE_B, -13.5}});
    o.terms(2);
    EXPECT_NEAR(o.w.COUTWSS[1], 41.25 / 15.0, 1e-6);
    EXPECT_EQ(o.w.COUTWSS[0], 1.5);

    const std::array<double, 2> rates = o.budget();
    EXPECT_DOUBLE_EQ(rates[0], 18.0);   // into the model
    EXPECT_DOUBLE_EQ(rates[1], 20.0);   // out of it, into the system
    const std::vector<std::string> lst = o.listing();
    const std::vector<std::string> expected = {
        "",
        "     WSS MASS FLUX FOR TIME STEP      1 IN STRESS PERIOD      1",
        "     " + std::string(59, '-'),
        "     " + INTO + "       2.0000E+01",
        "     " + SOURCES + "       2.5000E+00",
        "     " + ADDING + "       0.0000E+00",
        "     " + OUT + "       1.8000E+01",
        "     " + SINKS + "       4.5000E+00",
        "     " + DIFFERENCE + "       0.0000E+00",
    };
    EXPECT_EQ(lst, expected) << joined(lst);
}

// The intake of a system in the cases that leave its point out or weigh it
// by the other concentrations.
TEST(WaterSupplySolute, MixingEdgeCases) {
    struct Case {
        const char* what;
        std::function<void(SoluteModel&)> setup;
        double coutwss;
    };
    const std::vector<Case> cases = {
        {"point inactive, no imported water",
         [](SoluteModel& o) {
             o.m.ibound(CELL_1) = 0;
             o.w.QWSSFIN = {0.0f, 0.0f};
         },
         0.0},
        {"imported water only", [](SoluteModel& o) { o.m.ibound(CELL_1) = 0; }, 0.5},
        {"start-of-step concentrations with IMPWSSC 0", [](SoluteModel& o) { o.m.set_conc(CELL_1, 3.0); }, 1.5},
        {"current concentrations with IMPWSSC 1",
         [](SoluteModel& o) {
             o.w.IMPWSSC = 1;
             o.m.set_conc(CELL_1, 3.0);
         },
         32.5 / 15.0},
        {"IMPWSSC 1 agrees while the current ones equal those at the start",
         [](SoluteModel& o) { o.w.IMPWSSC = 1; }, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoluteModel o;
        c.setup(o);
        o.terms();
        EXPECT_NEAR(o.w.COUTWSS[0], c.coutwss, 1e-6);
        const bool active = o.m.ibound(CELL_1) != 0;
        EXPECT_DOUBLE_EQ(o.m.a(CELL_1, CELL_1), active ? -10.0 : 0.0);
        EXPECT_NEAR(o.m.rhs(NODE_A), -3.0 * c.coutwss, 1e-5);
        EXPECT_NEAR(o.m.rhs(NODE_B), -9.0 * c.coutwss, 1e-5);
    }
}

// Added solute on the outdoor and the indoor water: the concentration each
// term applies, the mass added and the mass out to the model; every case
// closes the table. System concentration C0 = 1.5 throughout; the indoor
// cases reapply the indoor loss 3 (1 at cell 2, 2 at a well node), so that
// no indoor water leaves to the sinks.
TEST(WaterSupplySolute, AddedSoluteCasesCloseTheMassTable) {
    struct Case {
        const char* what;
        std::function<void(SoluteModel&)> setup;
        std::vector<std::pair<int, double>> rhs;   // -Q C of the applied water
        double added, out, sinks;
    };
    auto node_values = [](SoluteModel& o, std::vector<float> a, std::vector<float> cap) {
        o.w.CADDMN = {a[0], a[1], 0.0f, 0.0f};   // (system, node, species)
        o.w.CNOTEXCD = {cap[0], cap[1], 0.0f, 0.0f};
    };
    const std::vector<Case> cases = {
        {"outdoor code 1 adds 0.5", [](SoluteModel& o) { o.outdoor(1, 0.5f); },
         {{NODE_A, -6.0}, {NODE_B, -18.0}}, 6.0, 24.0, 4.5},
        {"outdoor code 3 replaces with 1.0", [](SoluteModel& o) { o.outdoor(3, 1.0f); },
         {{NODE_A, -3.0}, {NODE_B, -9.0}}, -6.0, 12.0, 4.5},
        {"outdoor code 3 keeps C0 for a negative value", [](SoluteModel& o) { o.outdoor(3, -1.0f); },
         {{NODE_A, -4.5}, {NODE_B, -13.5}}, 0.0, 18.0, 4.5},
        {"outdoor code 1 takes more than there is", [](SoluteModel& o) { o.outdoor(1, -2.0f); },
         {{NODE_A, 0.0}, {NODE_B, 0.0}}, -18.0, 0.0, 4.5},
        // Each type has no share in one of the cells: those terms carry no
        // water, apply C0 and add nothing.
        {"outdoor code 2 adds mass 6 per type and cell with water", [](SoluteModel& o) { o.outdoor(2, 6.0f); },
         {{NODE_A, -10.5}, {NODE_B, -19.5}}, 12.0, 30.0, 4.5},
        {"outdoor code 0 adds nothing", [](SoluteModel& o) { o.outdoor(0, 6.0f); },
         {{NODE_A, -4.5}, {NODE_B, -13.5}}, 0.0, 18.0, 4.5},
        {"indoor without an option", [](SoluteModel& o) { o.reapplication(0, 0); },
         {{NODE_A, -4.5}, {NODE_B, -13.5}, {CELL_2, -1.5}, {WELL_BOTTOM, -3.0}}, 0.0, 22.5, 0.0},
        {"indoor option 1 code 1 adds 0.5",
         [](SoluteModel& o) {
             o.reapplication(1, 1);
             o.w.CADDMI = {0.5f, 0.0f};
         },
         {{NODE_A, -4.5}, {NODE_B, -13.5}, {CELL_2, -2.0}, {WELL_BOTTOM, -4.0}}, 1.5, 24.0, 0.0},
        {"indoor option 1 code 2 adds mass 3",
         [](SoluteModel& o) {
             o.reapplication(1, 2);
             o.w.CADDMI = {3.0f, 0.0f};
         },
         {{NODE_A, -4.5}, {NODE_B, -13.5}, {CELL_2, -2.5}, {WELL_BOTTOM, -5.0}}, 3.0, 25.5, 0.0},
        {"indoor option 1 code 2 with no reapplied water",
         [](SoluteModel& o) {
             o.reapplication(1, 2);
             o.w.CADDMI = {3.0f, 0.0f};
             o.w.QREAPPLY = {0.0f, 0.0f};
             o.w.QSUMINWSS = {0.0f};
         },
         {{NODE_A, -4.5}, {NODE_B, -13.5}}, 0.0, 18.0, 4.5},
        {"indoor option 2 code 1: 1 added at the cell, -2 empties the well's water",
         [node_values](SoluteModel& o) {
             o.reapplication(2, 1);
             node_values(o, {1.0f, -2.0f}, {0.0f, 0.0f});
         },
         {{NODE_A, -4.5}, {NODE_B, -13.5}, {CELL_2, -2.5}, {WELL_BOTTOM, 0.0}}, -2.0, 20.5, 0.0},
        {"indoor option 2 code 2 with no water at the well node",
         [node_values](SoluteModel& o) {
             o.reapplication(2, 2);
             node_values(o, {1.0f, 5.0f}, {0.0f, 0.0f});
             o.w.QREAPPLY = {1.0f, 0.0f};
             o.w.QSUMINWSS = {1.0f};
         },
         {{NODE_A, -4.5}, {NODE_B, -13.5}, {CELL_2, -2.5}}, 1.0, 20.5, 3.0},
        {"indoor option 3 code 1 capped at 3 at the cell",
         [node_values](SoluteModel& o) {
             o.reapplication(3, 1);
             node_values(o, {2.0f, 0.5f}, {3.0f, 3.0f});
         },
         {{NODE_A, -4.5}, {NODE_B, -13.5}, {CELL_2, -3.0}, {WELL_BOTTOM, -4.0}}, 2.5, 25.0, 0.0},
        {"indoor option 3 code 2 capped at 3 at the cell",
         [node_values](SoluteModel& o) {
             o.reapplication(3, 2);
             node_values(o, {4.0f, 1.0f}, {3.0f, 3.0f});
         },
         {{NODE_A, -4.5}, {NODE_B, -13.5}, {CELL_2, -3.0}, {WELL_BOTTOM, -4.0}}, 2.5, 25.0, 0.0},
        {"indoor option 3 code 3: above the cap applies the cap, below C0 lowers it",
         [node_values](SoluteModel& o) {
             o.reapplication(3, 3);
             node_values(o, {4.0f, 1.0f}, {3.0f, 3.0f});
         },
         {{NODE_A, -4.5}, {NODE_B, -13.5}, {CELL_2, -3.0}, {WELL_BOTTOM, -2.0}}, 0.5, 23.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoluteModel o;
        c.setup(o);
        o.terms();
        EXPECT_EQ(o.w.COUTWSS[0], 1.5);
        expect_only(o, {{CELL_1, -10.0}}, c.rhs);
        const std::array<double, 2> rates = o.budget();
        EXPECT_NEAR(rates[0], c.out, 1e-5);
        EXPECT_DOUBLE_EQ(rates[1], 20.0);
        EXPECT_DOUBLE_EQ(o.table(INTO), 20.0);
        EXPECT_DOUBLE_EQ(o.table(SOURCES), 2.5);
        EXPECT_NEAR(o.table(ADDING), c.added, 1e-4);
        EXPECT_NEAR(o.table(OUT), c.out, 1e-4);
        EXPECT_NEAR(o.table(SINKS), c.sinks, 1e-4);
        EXPECT_LE(std::abs(o.table(DIFFERENCE)), 1e-6 * 20.0);
    }
}

// Extraction from each domain goes to the record of its domain's unit
// (a well's at its last layer, at the well's row), the application to the
// overland and subsurface reapplication records; a reapplication at a well
// node has no record. Without ICCWSS, the step's flag or a unit, no
// records; the rates are the same.
TEST(WaterSupplySolute, RecordsGoToTheUnitsOfTheirDomains) {
    struct Case {
        int iccwss, cbc_flag;
        bool records;
    };
    for (const Case& c : {Case{1, 1, true}, Case{0, 1, false}, Case{1, 0, false}}) {
        SCOPED_TRACE(c.iccwss * 10 + c.cbc_flag);
        SoluteModel o;
        o.w.ICCWSS = c.iccwss;
        o.w.NEN = {4};
        o.w.NENTOT = 4;
        o.w.IWELWSS = {CELL_3, NODE_B, CHANNEL, WELL_TOP};
        o.w.QWSS = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
        o.w.QWSSFIN = {-1.0f, -2.0f, -3.0f, -4.0f, -5.0f};
        for (int n : {CELL_3, NODE_B, CHANNEL, WELL_TOP}) o.m.set_conc(n, 1.0);
        o.reapplication(0, 0);
        o.w.COUTWSS = {1.5, 0.0};
        const std::filesystem::path gw = o.open_unit(40, "gw.cbc"), olf = o.open_unit(41, "olf.cbc"),
                                    chf = o.open_unit(42, "chf.cbc"), wel = o.open_unit(43, "wel.cbc");
        const std::array<double, 2> rates = o.budget({40, 41, 42, 43}, c.cbc_flag);
        EXPECT_DOUBLE_EQ(rates[1], 10.0);
        EXPECT_DOUBLE_EQ(rates[0], 18.0 + 4.5);
        for (int u : {40, 41, 42, 43}) fio::close(u);
        auto read = [](const std::filesystem::path& f) { return read_cell_by_cell(f, false, true); };
        const std::vector<CbbRecord> g = read(gw), ol = read(olf), ch = read(chf), wl = read(wel);
        if (!c.records) {
            EXPECT_TRUE(g.empty() && ol.empty() && ch.empty() && wl.empty());
            continue;
        }
        ASSERT_EQ(g.size(), 2u);
        EXPECT_EQ(g[0].label, " WSS GW PUMING  ");
        EXPECT_EQ(g[0].values, (std::vector<float>{0.0f, 0.0f, -1.0f, 0.0f}));
        EXPECT_EQ(g[1].label, " WSS GW  REAPP  ");
        EXPECT_EQ(g[1].values, (std::vector<float>{0.0f, 1.5f, 0.0f, 0.0f}));
        ASSERT_EQ(ol.size(), 2u);
        EXPECT_EQ(ol[0].label, " WSS OLF PUMPING");
        EXPECT_EQ(ol[0].values, (std::vector<float>{0.0f, -2.0f}));
        EXPECT_EQ(ol[1].label, " WSS OLF REAPP  ");
        EXPECT_EQ(ol[1].values, (std::vector<float>{4.5f, 13.5f}));
        ASSERT_EQ(ch.size(), 2u);
        EXPECT_EQ(ch[0].label, " WSS CHF PUMPING");
        EXPECT_EQ(ch[0].values, (std::vector<float>{-3.0f}));
        EXPECT_EQ(ch[1].label, " WSS CHF REAPP  ");
        EXPECT_EQ(ch[1].values, (std::vector<float>{0.0f}));
        ASSERT_EQ(wl.size(), 1u);
        EXPECT_EQ(wl[0].label, "WSS FWL5 PUMPING");
        EXPECT_EQ(wl[0].ncol, 2);
        EXPECT_EQ(wl[0].nrow, 1);
        EXPECT_EQ(wl[0].values, (std::vector<float>{0.0f, -4.0f}));
    }
}

// Node numbers outside the model and failed buffers stop the run.
TEST(WaterSupplySolute, Stops) {
    struct Case {
        const char* what;
        std::function<void(SoluteModel&)> run;
        std::string line;   // on the listing and the console
    };
    std::vector<Case> cases = {
        {"extraction node past the last node", [](SoluteModel& o) {
             o.w.IWELWSS = {10};
             o.terms();
         },
         " ERROR: IWELWSSOUT > NTOT"},
        {"reapplication node 0 in the mass budget", [](SoluteModel& o) {
             o.reapplication(0, 0);
             o.w.NDREAPPLY = {CELL_2, 0};
             o.budget();
         },
         " WSS ERROR: SOLUTE TERMS, NODE =         0 IS NOT A NODE OF THE MODEL"},
    };
    // A buffer that cannot be created, by its name.
    const std::vector<std::pair<std::string, std::string>> buffers = {
        {"BUFF", " allocating BUFF failed"},
        {"BUFF5", " allocating BUFF5 failed"},
        {"BUFFOL", " allocating BUFFOL failed - WSS2"},
        {"BUFF1D", " allocating BUFF1D failed"},
    };
    for (const auto& [buffer, message] : buffers)
        cases.push_back({buffer.c_str(),
                         [name = buffer](SoluteModel& o) {
                             o.w.allocation_fails = [name](std::string_view n) { return n == name; };
                             o.budget();
                         },
                         message});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoluteModel o;
        const StopOutcome out = run_until_stop([&] { c.run(o); });
        ASSERT_TRUE(out.stopped);
        EXPECT_EQ(out.status, 1);
        // On the console as the routine wrote it there, or as main puts it there from the listing.
        const std::vector<std::string> echoed = fio::stop_message();
        EXPECT_TRUE(out.console.find(c.line + "\n") != std::string::npos ||
                    std::find(echoed.begin(), echoed.end(), c.line) != echoed.end())
            << out.console << joined(echoed);
        const std::vector<std::string> lst = o.listing();
        EXPECT_NE(std::find(lst.begin(), lst.end(), c.line), lst.end()) << joined(lst);
    }
}

}  // namespace test_wss_solute_test
}  // namespace pelorin::test
