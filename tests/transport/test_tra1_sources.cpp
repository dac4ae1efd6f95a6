// Source and sink terms of the boundary packages in the transport system:
// the one-node rule, every package's node selection and values by hand, the
// prescribed concentrations with their saved rows, the ponded recharge
// water, and the step averages of the flow-and-head package.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "transport/assembly_fixture.hpp"
#include "transport/tra1_sources.hpp"

namespace pelorin::test {
namespace tra1_sources_test {

constexpr int SPECIES = 2;   // the second of two species, so that every species column is exercised
// The 4-byte 1e20 that fixes a node's concentration, widened.
const double FIXED_DIAGONAL = -static_cast<double>(1.0e20f);

// A 2-column, 1-row, 2-layer grid (cells 1, 2 over 3, 4), optionally with
// its two overland nodes, and two multi-node-well nodes after them; two
// species. Every package holds storage for one entry (or its areal arrays)
// and is switched off until a test turns it on.
struct SourcesModel {
    // Has to stay ahead of s and t, which are references into it: members are initialised in the
    // order of their declaration.
    AssemblyModel m;
    SharedData& s;
    TransportPackage& t;
    PrescribedConcPackage pcn;
    HeadConcPackage hcn;
    WellPackage wel;
    FlowHeadPackage fhb;
    DrainPackage drn;
    RechargePackage rch;
    EvapotranspirationPackage evt;
    EtSegmentsPackage ets;
    InterceptionPackage ipt;
    RiverPackage riv;
    GhbPackage ghb;
    ReservoirPackage res;

    // Reserves an offset for each array first, then has the model lay the arrays out, then builds
    // the matrix pattern. Nothing can be written through an offset before layout(), so the values
    // set in between are scalars, vectors of their own and offsets. extra_pairs joins more nodes
    // to the pattern.
    explicit SourcesModel(bool overland = false, const std::vector<std::pair<int, int>>& extra_pairs = {})
        : m(2, 1, 2, overland, 0, 2, 2), s(m.s), t(m.p) {
        Workspaces& ws = s.ws;
        // Four cells and two well nodes make 6; with the two overland nodes between them it is 8.
        const int N = s.TOTAL_NODE_COUNT;
        // The arguments are the row length, the flow column and the column of species 1's
        // concentration; 0 names no column. Species 2 follows species 1, so a well row of 6 has
        // its concentration in column 6. The well cases put the flow itself in column 4.
        list(wel, 4 + 2, 0, 5);
        list(drn, 6, 6, 0);
        list(riv, 7 + 2, 7, 8);
        list(ghb, 6 + 2, 6, 7);
        list(rch, 5, 5, 0);
        drn.DRAINRT.assign(6, 0.0f);
        rch.RECHARGE_OPTION = 1;
        rch.RECHARGE_MASS_FLUX_AT = ws.reserve_x(2);
        // Two columns for each of two species, so column c of species 2 is at c + 2.
        rch.RECHARGE_CONC_AT = ws.reserve_x(2 * 2);
        rch.PNDEL_AT = ws.reserve_x(2);
        rch.IRCH_AT = ws.reserve_x(2);
        evt.EVT_OPTION = 1;
        evt.EVT_MASS_FLUX_AT = ws.reserve_x(2);
        evt.EVT_SPECIES_FRACTION_AT = ws.reserve_x(2);
        evt.IEVT_AT = ws.reserve_x(2);
        ets.ET2_OPTION = 1;
        ets.ET2_MASS_FLUX_AT = ws.reserve_x(2);
        ets.ET2_SPECIES_FRACTION_AT = ws.reserve_x(2);
        ets.IETS_AT = ws.reserve_ir(2);
        ws.IR.assign(4, 0);
        // Two values a layer, with the overland nodes counted as a third layer.
        ipt.QIPT.assign(static_cast<std::size_t>(2 * (overland ? 3 : 2)), 0.0f);
        ipt.ETFRAC2.assign(2, 0.0f);
        res.RES_COUNT = 1;
        res.RES_LAYER_OPTION = 1;
        res.RES_CELL_ID_AT = ws.reserve_x(2);
        res.RES_CELL_LAYER_AT = ws.reserve_x(2);
        // Start and end of the period, for one reservoir, for two species: species 2 has elements
        // 3 and 4.
        res.RES_CONC_AT = ws.reserve_x(2 * 1 * 2);
        res.RES_FLOW_AT = ws.reserve_x(2);
        pcn.MXPCONC = 2;
        pcn.PCN_LIST_AT = ws.reserve_x(4);
        pcn.PCN_SPECIES_CODE_AT = ws.reserve_x(2);
        pcn.PCN_ROW_WIDTH = 8;
        pcn.PCN_SPECIES_SLOTS = 2;
        // Row width times species slots times entries. The values are doubles, as the matrix
        // entries they keep are.
        pcn.PCN_SAVED_ROWS_AT = ws.reserve_x_double(8 * 2 * 2);
        hcn.HCN_LEAD_DIM = N;
        hcn.HCN_INFLOW_CONC_AT = ws.reserve_x(N * 2);
        // The package and the shared data get the same offset, so a flow written through
        // s.HCN_FLOW() is the one the package reads.
        hcn.HCN_FLOW_AT = s.HCN_FLOW_AT = ws.reserve_x(N);
        hcn.HCN_NODE_LIST_AT = ws.reserve_x(N);
        fhb.FHB_GW_FLOW_COUNT = 1;
        fhb.FHB_FLOW_COUNT = 0;
        fhb.FHB_FLOW_ENTRIES_AT = ws.reserve_x(2);
        fhb.FHB_FLOW_CURRENT_AT = ws.reserve_x(2);
        fhb.CBDFV.assign(1, 0.0f);
        s.NDENS = 1;
        t.HEAD_INFLOW_FLAG_AT = ws.reserve_x(N);
        s.WL5_VALUES_PER_WELL = 11;
        s.FWEL5.assign(11, 0.0f);
        s.LENDFWL5.assign(1, 2);
        // All reservations have to stand above this call. The rows of the list packages are
        // appended later, by row().
        m.layout();
        // The two well nodes are joined to each other: 5 and 6, or 7 and 8 behind the overland
        // nodes.
        std::vector<std::pair<int, int>> pairs = {{5 + (overland ? 2 : 0), 6 + (overland ? 2 : 0)}};
        pairs.insert(pairs.end(), extra_pairs.begin(), extra_pairs.end());
        m.build_pattern(pairs);
        s.DELT = 1.0;
    }
    static void list(ListPackage& p, int row_length, int flow_column, int conc_column) {
        p.maximum = 1;
        // A count of 0 keeps the package without entries until row() sets it to 1.
        p.count = 0;
        p.row_length = row_length;
        p.flow_column = flow_column;
        p.conc_column = conc_column;
        p.list_at = 0;   // set once X is laid out
    }
    // The single row of a list package, laid out after the model's arrays.
    View<float> row(ListPackage& p, std::vector<float> values) {
        // Offsets count from 1, hence the size plus 1. A second call finds the offset set and
        // writes over the same row, which lets several setups run on one model. The resize may
        // move X, so pointers into it from before are not to be kept.
        if (p.list_at == 0) {
            p.list_at = static_cast<int>(s.ws.X.size()) + 1;
            s.ws.X.resize(s.ws.X.size() + static_cast<std::size_t>(p.row_length), 0.0f);
        }
        p.count = 1;
        View<float> r = p.row(s, 1);
        // The caller's values must not outnumber the row length.
        for (std::size_t v = 0; v < values.size(); ++v) r(v + 1) = values[v];
        return r;
    }
    TransportBoundaryPackages packages() { return {t, pcn, hcn, wel, fhb, drn, rch, evt, ets, ipt, riv, ghb, res}; }
    void formulate() { TRA1_FORMULATE_BOUNDARIES(s, packages(), SPECIES); }
    // An assembled-looking system: every entry and right-hand side its own value.
    void fill_system() {
        // Multiples of 0.25 are exact in binary, and so are their sums with the hand values. The
        // tests can therefore ask for equality instead of a tolerance.
        for (std::size_t p = 0; p < s.NR_A.size(); ++p) s.NR_A[p] = 0.5 + static_cast<double>(p);
        for (int n = 1; n <= s.TOTAL_NODE_COUNT; ++n) s.NR_RHS()(n) = 0.25 * n;
    }
    // Each row begins with its diagonal, and NR_IA counts from 1, hence the two subtractions.
    double diag(int n) const { return s.NR_A[static_cast<std::size_t>(s.NR_IA[n - 1] - 1)]; }
};

// Rows of a list package (4-byte values), by column.
using Row = std::vector<float>;

// A change of one node's diagonal and right-hand side; `fixed`: set to the
// prescribed-concentration values instead of added.
struct Change {
    int node;
    double diag, rhs;
    bool fixed = false;
};

struct PackageCase {
    const char* name;
    int slot;   // 0: no slot (prescribed heads)
    std::function<void(SourcesModel&)> setup;
    // An empty list is a claim too: matrix and right-hand side have to stay as they were.
    std::vector<Change> changes;
};

// Water that leaves (negative flow) adds its flow to the diagonal; water that enters subtracts
// flow times concentration from the right-hand side. The well with 3.0 at concentration 0.5 gives
// -1.5 at node 2. Node numbers are (layer - 1) x 2 + column. The 9.0 entries belong to species 1
// or to outflow, where a concentration must not count, so a wrong column shows in the result.
std::vector<PackageCase> package_cases() {
    auto conc = [](SourcesModel& m, int n, double c) { m.m.set_conc(n, c, SPECIES); };
    // A drain at cell 1 taking 0.75 below head 2, returning half of it to
    // (layer, 1, 2).
    auto drain_returning_to = [](SourcesModel& m, int layer) {
        m.drn.DRN2_ACTIVE = 1;
        m.row(m.drn, {1, 1, 1, 1.0f, 1.0f, -0.75f});
        m.drn.drainrt(2, 1) = static_cast<float>(layer);
        m.drn.drainrt(3, 1) = 1;
        m.drn.drainrt(4, 1) = 2;
        // Half of 0.75 at the drain cell's concentration of 2.0 is 0.375 x 2 = 0.75, the amount
        // expected at node 4.
        m.drn.drainrt(5, 1) = 0.5f;
        m.m.set_head(1, 2.0);
    };
    // Reservoir 1 over column 2, flow 1 in, concentrations 1 and 3 of
    // species 2 at the start and end of a period of 10, at PERTIM.
    auto reservoir_at = [](SourcesModel& m, double pertim) {
        m.res.RES_CELL_ID(m.s)(2) = 1;
        m.res.RES_FLOW(m.s)(2) = 1.0f;
        m.res.RES_CONC(m.s)(3) = 1.0f;
        m.res.RES_CONC(m.s)(4) = 3.0f;
        m.s.PERLEN = 10.0f;
        m.s.PERTIM = pertim;
    };
    return {
        {"well injection carries its concentration", 2, [](SourcesModel& m) { m.row(m.wel, {1, 1, 2, 3.0f, 9.0f, 0.5f}); },
         {{2, 0.0, -1.5}}},
        {"well extraction goes to the diagonal", 2, [](SourcesModel& m) { m.row(m.wel, {2, 1, 1, -2.0f, 9.0f, 9.0f}); },
         {{3, -2.0, 0.0}}},
        {"well at an inactive cell", 2,
         [](SourcesModel& m) {
             // The row is the one of the injection case, so the cell's state alone accounts for
             // the missing term.
             m.row(m.wel, {1, 1, 2, 3.0f, 9.0f, 0.5f});
             m.m.ibound(2) = 0;
         },
         {}},
        {"well at a fixed-head cell", 2,
         [](SourcesModel& m) {
             m.row(m.wel, {1, 1, 2, 3.0f, 9.0f, 0.5f});
             m.m.ibound(2) = -1;
         },
         {}},
        {"drain above its elevation", 3,
         [](SourcesModel& m) {
             m.row(m.drn, {1, 1, 1, 1.0f, 1.0f, -0.75f});
             m.m.set_head(1, 2.0);
         },
         {{1, -0.75, 0.0}}},
        {"drain at its elevation after rounding", 3,
         [](SourcesModel& m) {
             m.row(m.drn, {1, 1, 1, 1.0f, 1.0f, -0.75f});
             // In 8 bytes this head is above the elevation of 1.0. The excess is far below the
             // 4-byte spacing near 1, about 1e-7, so after rounding the two are equal and the
             // drain takes nothing.
             m.m.set_head(1, 1.0 + 1.0e-12);
         },
         {}},
        {"drain inflow carries no mass", 3,
         [](SourcesModel& m) {
             m.row(m.drn, {1, 1, 1, 1.0f, 1.0f, 0.75f});
             m.m.set_head(1, 2.0);
         },
         {}},
        {"drain return enters at the drain cell's concentration", 3,
         [conc, drain_returning_to](SourcesModel& m) {
             drain_returning_to(m, 2);
             conc(m, 1, 2.0);
         },
         {{1, -0.75, 0.0}, {4, 0.0, -0.75}}},
        {"drain return with layer 0", 3, [drain_returning_to](SourcesModel& m) { drain_returning_to(m, 0); },
         {{1, -0.75, 0.0}}},
        {"drain return to an inactive cell", 3,
         [drain_returning_to](SourcesModel& m) {
             drain_returning_to(m, 2);
             // The return is dropped, but what the drain removes from cell 1 still counts.
             m.m.ibound(4) = 0;
         },
         {{1, -0.75, 0.0}}},
        {"recharge into the top layer", 8,
         [](SourcesModel& m) {
             m.rch.RECHARGE_MASS_FLUX(m.s)(2) = 2.0f;
             // Column 2 of species 2: 2.0 x 0.25 = 0.5 enters at node 2. Column 1 has a negative
             // rate, which is treated as outflow.
             m.rch.RECHARGE_CONC(m.s)(2 + 2) = 0.25f;
             m.rch.RECHARGE_MASS_FLUX(m.s)(1) = -1.0f;
         },
         {{2, 0.0, -0.5}, {1, -1.0, 0.0}}},
        {"recharge option 3 passes an inactive cell", 8,
         [](SourcesModel& m) {
             // Option 3 looks down the column: cell 1 is inactive, so 2.0 x 0.25 lands on cell 3
             // below it.
             m.rch.RECHARGE_OPTION = 3;
             m.rch.RECHARGE_MASS_FLUX(m.s)(1) = 2.0f;
             m.rch.RECHARGE_CONC(m.s)(1 + 2) = 0.25f;
             m.m.ibound(1) = 0;
         },
         {{3, 0.0, -0.5}}},
        {"recharge option 3 stops at a fixed-head cell", 8,
         [](SourcesModel& m) {
             m.rch.RECHARGE_OPTION = 3;
             m.rch.RECHARGE_MASS_FLUX(m.s)(1) = 2.0f;
             // A fixed-head cell ends the search, whereas an inactive one is passed. Cell 3 is
             // active here and still gets nothing.
             m.m.ibound(1) = -1;
         },
         {}},
        {"recharge option 1 skips a fixed-head cell", 8,
         [](SourcesModel& m) {
             m.rch.RECHARGE_MASS_FLUX(m.s)(1) = 2.0f;
             m.m.ibound(1) = -1;
         },
         {}},
        {"recharge option 2 skips a fixed-head target", 8,
         [](SourcesModel& m) {
             m.rch.RECHARGE_OPTION = 2;
             // Both columns point to layer 2, cells 3 and 4. The first is fixed and skipped
             // without a search for another cell; the second takes its outflow of -1.
             m.rch.IRCH(m.s)(1) = 2;
             m.rch.IRCH(m.s)(2) = 2;
             m.rch.RECHARGE_MASS_FLUX(m.s)(1) = 2.0f;
             m.rch.RECHARGE_MASS_FLUX(m.s)(2) = -1.0f;
             m.m.ibound(3) = -1;
         },
         {{4, -1.0, 0.0}}},
        {"seepage faces remove mass only", 8,
         [](SourcesModel& m) { m.row(m.rch, {2, 1, 2, 0.0f, -0.5f}); }, {{4, -0.5, 0.0}}},
        {"ET with its removal fraction", 5,
         [](SourcesModel& m) {
             // With the switch on, the flux is multiplied by the fraction of the species: -2.0 x
             // 0.5 = -1.0. The next case leaves the switch off, and the same flux changes nothing.
             m.evt.IFRACET = 1;
             m.evt.EVT_SPECIES_FRACTION(m.s)(2) = 0.5f;
             m.evt.EVT_MASS_FLUX(m.s)(1) = -2.0f;
         },
         {{1, -1.0, 0.0}}},
        {"ET without the removal switch", 5,
         [](SourcesModel& m) { m.evt.EVT_MASS_FLUX(m.s)(1) = -2.0f; }, {}},
        {"ET of a column whose highest non-zero code is fixed", 5,
         [](SourcesModel& m) {
             m.evt.EVT_OPTION = 3;
             m.evt.IFRACET = 1;
             m.evt.EVT_SPECIES_FRACTION(m.s)(2) = 0.5f;
             m.evt.EVT_MASS_FLUX(m.s)(1) = -2.0f;
             m.evt.EVT_MASS_FLUX(m.s)(2) = -4.0f;
             // Column 1 passes inactive cell 1 and meets the fixed cell 3, so its -2.0 has no
             // effect. Column 2 passes cell 2 and reaches active cell 4 with -4.0 x 0.5 = -2.0.
             m.m.ibound(1) = 0;
             m.m.ibound(3) = -1;
             m.m.ibound(2) = 0;
         },
         {{4, -2.0, 0.0}}},
        {"ET segments at the layer of their array", 41,
         [](SourcesModel& m) {
             m.ets.ET2_OPTION = 2;
             m.ets.IFRACETS = 1;
             // The layer code sends column 2 to cell 4, where -2.0 x 0.25 = -0.5 goes to the
             // diagonal.
             m.ets.IETS(m.s)(2) = 2;
             m.ets.ET2_SPECIES_FRACTION(m.s)(2) = 0.25f;
             m.ets.ET2_MASS_FLUX(m.s)(2) = -2.0f;
         },
         {{4, -0.5, 0.0}}},
        {"ET segments without the removal switch", 41,
         [](SourcesModel& m) { m.ets.ET2_MASS_FLUX(m.s)(1) = -2.0f; }, {}},
        {"complex ET of every layer", 31,
         [](SourcesModel& m) {
             m.ipt.IFRACIPT = 1;
             m.ipt.ETFRAC2[1] = 0.25f;
             m.ipt.QIPT[2] = -2.0f;   // layer 2, column 1
         },
         {{3, -0.5, 0.0}}},
        {"complex ET without the removal switch", 31, [](SourcesModel& m) { m.ipt.QIPT[2] = -2.0f; }, {}},
        {"river inflow", 4, [](SourcesModel& m) { m.row(m.riv, {2, 1, 2, 0, 0, 0, 1.5f, 9.0f, 2.0f}); },
         {{4, 0.0, -3.0}}},
        {"general head outflow", 7, [](SourcesModel& m) { m.row(m.ghb, {1, 1, 2, 0, 0, -0.5f, 9.0f, 9.0f}); },
         {{2, -0.5, 0.0}}},
        {"multi-node well at its last node", 37,
         [](SourcesModel& m) {
             m.s.MXFWEL5 = 1;
             // The flow is the ninth value and the two concentrations follow it. The term goes to
             // node 6, the second well node; in the next case, with the soil function code 11, the
             // same well acts at node 5.
             m.s.FWEL5 = {1, 2, 1, 1, 0, 0, 0, 0, 1.0f, 9.0f, 0.5f};
         },
         {{6, 0.0, -0.5}}},
        {"multi-node well at its first node with air active", 37,
         [](SourcesModel& m) {
             m.s.MXFWEL5 = 1;
             m.s.SOIL_FUNCTION_CODE = 11;
             m.s.FWEL5 = {1, 2, 1, 1, 0, 0, 0, 0, -1.0f, 9.0f, 0.5f};
         },
         {{5, -1.0, 0.0}}},
        {"prescribed heads without an activity test", 0,
         [](SourcesModel& m) {
             m.hcn.HCN_COUNT = 2;
             m.hcn.HCN_NODE_LIST(m.s)(1) = 1;
             m.hcn.HCN_NODE_LIST(m.s)(2) = 4;
             // Both cells are fixed-head cells and get their terms all the same, unlike the cells
             // of the well and recharge cases. The flows are indexed by node: 2.0 x 0.25 enters at
             // node 1 and 1.0 leaves at node 4.
             m.m.ibound(1) = -1;
             m.m.ibound(4) = -1;
             m.s.HCN_FLOW()(1) = 2.0f;
             m.s.HCN_FLOW()(4) = -1.0f;
             m.hcn.inflow_conc(m.s, 1, 2) = 0.25f;
             m.hcn.inflow_conc(m.s, 1, 1) = 9.0f;
         },
         {{1, 0.0, -0.5}, {4, -1.0, 0.0}}},
        {"flow-and-head flow at its step concentration", 30,
         [](SourcesModel& m) {
             m.fhb.FHB_FLOW_COUNT = 1;
             // The entry names its node, 3. The term is the mean flow of 2.0 times the step
             // concentration of 0.5 in CBDFV.
             m.fhb.FHB_FLOW_ENTRIES(m.s)(1) = 3;
             m.fhb.flow_current(m.s, 1, 1) = 2.0f;
             m.fhb.CBDFV[0] = 0.5f;
         },
         {{3, 0.0, -1.0}}},
        {"prescribed concentration at a fixed-head node", 23,
         [](SourcesModel& m) {
             m.pcn.NPCONC = 2;
             // Node and concentration alternate in the list. The diagonal becomes -1e20 and the
             // right-hand side -1e20 x 0.5, so the solution at the node is 0.5 whatever the other
             // entries of the row are. The product is formed in 4 bytes and then widened, and the
             // expected value has to be formed the same way. The second entry is for species 1 and
             // leaves node 3 alone.
             m.pcn.PCN_LIST(m.s)(1) = 2;
             m.pcn.PCN_LIST(m.s)(2) = 0.5f;
             m.pcn.PCN_SPECIES_CODE(m.s)(1) = 2;
             m.pcn.PCN_LIST(m.s)(3) = 3;
             m.pcn.PCN_LIST(m.s)(4) = 0.5f;
             m.pcn.PCN_SPECIES_CODE(m.s)(2) = 1;   // another species
             m.m.ibound(2) = -1;
         },
         {{2, FIXED_DIAGONAL, -static_cast<double>(0.5f * 1.0e20f), true}}},
        {"prescribed concentration at an inactive node", 23,
         [](SourcesModel& m) {
             m.pcn.NPCONC = 1;
             m.pcn.PCN_LIST(m.s)(1) = 2;
             m.pcn.PCN_LIST(m.s)(2) = 0.5f;
             m.pcn.PCN_SPECIES_CODE(m.s)(1) = 2;
             m.m.ibound(2) = 0;
         },
         {}},
        {"switched prescribed concentration at an inflow node", 23,
         [](SourcesModel& m) {
             m.s.ISWAB = 1;
             m.pcn.NPCONC = 2;
             m.pcn.PCN_LIST(m.s)(1) = 1;
             m.pcn.PCN_LIST(m.s)(2) = 0.5f;
             // A negative code ties the entry to the inflow flag. Both nodes carry -2, but only
             // node 1 has the flag set, so node 2 keeps its row.
             m.pcn.PCN_SPECIES_CODE(m.s)(1) = -2;
             m.pcn.PCN_LIST(m.s)(3) = 2;
             m.pcn.PCN_LIST(m.s)(4) = 0.5f;
             m.pcn.PCN_SPECIES_CODE(m.s)(2) = -2;
             m.t.HEAD_INFLOW_FLAG(m.s)(1) = 1;   // node 2 has outflow: flag 0
         },
         {{1, FIXED_DIAGONAL, -static_cast<double>(0.5f * 1.0e20f), true}}},
        {"reservoir at the start of the period", 36, [reservoir_at](SourcesModel& m) { reservoir_at(m, 0.0); },
         {{2, 0.0, -1.0}}},
        {"reservoir at the end of the period", 36, [reservoir_at](SourcesModel& m) { reservoir_at(m, 10.0); },
         {{2, 0.0, -3.0}}},
        {"reservoir option 3 stops at a fixed-head cell", 36,
         [](SourcesModel& m) {
             m.res.RES_LAYER_OPTION = 3;
             m.res.RES_CELL_ID(m.s)(1) = 1;
             m.res.RES_CELL_ID(m.s)(2) = 1;
             m.res.RES_FLOW(m.s)(1) = 1.0f;
             m.res.RES_FLOW(m.s)(2) = -1.0f;
             // Column 1 stops at its fixed top cell, so its inflow has no effect. Column 2 passes
             // inactive cell 2 and removes 1.0 at cell 4.
             m.m.ibound(1) = -1;
             m.m.ibound(2) = 0;
             m.s.PERLEN = 10.0f;
         },
         {{4, -1.0, 0.0}}},
    };
}

// Runs each case on a model of its own with one package switched on, then compares the whole
// matrix and right-hand side with the earlier copy plus the listed changes. A term at a wrong node
// or off the diagonal fails as well.
TEST(Tra1FormulateBoundaries, EveryPackageAddsItsHandValuesAtItsNodeOnly) {
    for (const PackageCase& c : package_cases()) {
        SourcesModel m;
        c.setup(m);
        if (c.slot > 0) m.s.iunit(c.slot) = 1;
        m.fill_system();
        const std::vector<double> a0 = m.s.NR_A;
        std::vector<double> b0;
        for (int n = 1; n <= m.s.TOTAL_NODE_COUNT; ++n) b0.push_back(m.s.NR_RHS()(n));
        m.formulate();
        std::vector<double> a1 = a0, b1 = b0;
        for (const Change& ch : c.changes) {
            double& d = a1[static_cast<std::size_t>(m.s.NR_IA[ch.node - 1] - 1)];
            double& r = b1[static_cast<std::size_t>(ch.node - 1)];
            // A prescribed concentration replaces the entry; the other packages add to it.
            d = ch.fixed ? ch.diag : d + ch.diag;
            r = ch.fixed ? ch.rhs : r + ch.rhs;
        }
        EXPECT_EQ(m.s.NR_A, a1) << c.name;
        for (int n = 1; n <= m.s.TOTAL_NODE_COUNT; ++n)
            EXPECT_EQ(m.s.NR_RHS()(n), b1[static_cast<std::size_t>(n - 1)]) << c.name << ", node " << n;
    }
}

TEST(Tra1FormulateBoundaries, AllPackagesTogetherLeaveTheOffDiagonalsAsAssembled) {
    SourcesModel m;
    for (const PackageCase& c : package_cases()) {
        // The setups run one after another on one model, and a later one overwrites what an
        // earlier one left in shared settings. The test therefore looks at where the matrix
        // changes and not at the amounts.
        c.setup(m);
        if (c.slot > 0) m.s.iunit(c.slot) = 1;
    }
    // Several setups made cells inactive or fixed; they are made active again so that the packages
    // find cells to act on.
    for (int n = 1; n <= m.s.TOTAL_NODE_COUNT; ++n) m.m.ibound(n) = 1;
    m.fill_system();
    const std::vector<double> a0 = m.s.NR_A;
    m.formulate();
    int diagonals_changed = 0;
    for (int n = 1; n <= m.s.TOTAL_NODE_COUNT; ++n) {
        for (int p = m.s.NR_IA[n - 1]; p < m.s.NR_IA[n]; ++p) {
            const auto k = static_cast<std::size_t>(p - 1);
            if (p == m.s.NR_IA[n - 1]) diagonals_changed += m.s.NR_A[k] != a0[k] ? 1 : 0;
            else EXPECT_EQ(m.s.NR_A[k], a0[k]) << "row " << n << ", position " << p;
        }
    }
    // Without this the test would also pass if no package did anything.
    EXPECT_GT(diagonals_changed, 0);
    EXPECT_EQ(m.t.IPT_LAYER_COUNT, 2);
}

TEST(Tra1FormulateNodeTerm, InflowAndOutflowByMode) {
    const struct {
        float q;
        // Mode 0 is the usual rule. Mode 1 fixes the concentration where water enters. In mode 2
        // an outflow leaves the diagonal alone and its flow is subtracted from the right-hand side
        // without the concentration: 1 - (-2) = 3.
        int mode;
        double diag, rhs;   // after, from diagonal 10 and right-hand side 1
    } cases[] = {
        {2.0f, 0, 10.0, 1.0 - 2.0 * 0.75}, {2.0f, 1, FIXED_DIAGONAL, -static_cast<double>(0.75f * 1.0e20f)},
        {-2.0f, 0, 8.0, 1.0},              {-2.0f, 2, 10.0, 3.0},
        {0.0f, 0, 10.0, 1.0},
    };
    for (const auto& c : cases) {
        SourcesModel m;
        m.s.NR_A[static_cast<std::size_t>(m.s.NR_IA[1] - 1)] = 10.0;
        m.s.NR_RHS()(2) = 1.0;
        TRA1_FORMULATE_NODE_TERM(m.s, 2, c.q, 0.75f, c.mode);
        EXPECT_EQ(m.diag(2), c.diag) << c.q << " mode " << c.mode;
        EXPECT_EQ(m.s.NR_RHS()(2), c.rhs) << c.q << " mode " << c.mode;
    }
}

// Eight positions and the right-hand side make nine values, one more than the row width of 8 has
// room for, so this row tests that the last position is kept as well.
TEST(Tra1FormulatePcn, SavesTheWholeRowEvenBeyondSevenPositions) {
    // Cell 1 joined to every other node (its neighbours, both overland nodes
    // and both well nodes): its row has 8 positions. The flux
    // through the prescribed node is the saved row times the concentrations
    // less the saved right-hand side.
    SourcesModel wide(true, {{1, 4}, {1, 6}, {1, 7}, {1, 8}});
    SharedData& s = wide.s;
    // The test depends on this length: the diagonal, neighbours 2, 3 and 5, and the four extra
    // pairs.
    ASSERT_EQ(s.NR_IA[1] - s.NR_IA[0], 8);
    wide.fill_system();
    double hand = 0.0;
    for (int p = s.NR_IA[0]; p < s.NR_IA[1]; ++p) {
        const int col = s.NR_JA[static_cast<std::size_t>(p - 1)];
        wide.m.set_conc(col, 0.5 * col, SPECIES);
        // The sum has to be taken before the call, which overwrites the diagonal and the
        // right-hand side of this row.
        hand += s.NR_A[static_cast<std::size_t>(p - 1)] * 0.5 * col;
    }
    hand -= s.NR_RHS()(1);
    wide.pcn.NPCONC = 1;
    wide.pcn.PCN_LIST(s)(1) = 1;
    wide.pcn.PCN_LIST(s)(2) = 2.0f;
    wide.pcn.PCN_SPECIES_CODE(s)(1) = SPECIES;
    TRA1_FORMULATE_PCN(s, wide.t, wide.pcn, SPECIES);
    EXPECT_EQ(wide.diag(1), FIXED_DIAGONAL);
    EXPECT_EQ(s.NR_RHS()(1), -static_cast<double>(2.0f * 1.0e20f));
    double flux = -pcn_saved_rhs(s, wide.pcn, 1, SPECIES);
    for (int position = 1; position <= 8; ++position) {
        // NR_IA and position both count from 1, hence the 2: position 1 is the first entry of the
        // row, the diagonal.
        const int col = s.NR_JA[static_cast<std::size_t>(s.NR_IA[0] + position - 2)];
        flux += pcn_saved_value(s, wide.pcn, 1, position, SPECIES) * 0.5 * col;
    }
    // The two sums run in a different order and still agree exactly, because each term is a small
    // multiple of 0.25.
    EXPECT_EQ(flux, hand);
}

TEST(Tra1FormulatePcn, ShortFormSavesTheDiagonalAndTheRightHandSide) {
    SourcesModel m;
    SharedData& s = m.s;
    // Two values a row and one species slot: room for the diagonal and the right-hand side. They
    // are read back with species 2 all the same.
    m.pcn.PCN_ROW_WIDTH = 2;
    m.pcn.PCN_SPECIES_SLOTS = 1;
    m.fill_system();
    const double d = m.diag(3), r = s.NR_RHS()(3);
    m.pcn.NPCONC = 1;
    m.pcn.PCN_LIST(s)(1) = 3;
    m.pcn.PCN_LIST(s)(2) = 0.25f;
    m.pcn.PCN_SPECIES_CODE(s)(1) = SPECIES;
    s.iunit(slots::PCN) = 1;
    m.formulate();
    EXPECT_EQ(pcn_saved_value(s, m.pcn, 1, 1, SPECIES), d);
    EXPECT_EQ(pcn_saved_rhs(s, m.pcn, 1, SPECIES), r);
    EXPECT_EQ(s.NR_RHS()(3), -static_cast<double>(0.25f * 1.0e20f));
}

// ---------------------------------------------------------------- recharge: overland target and ponded water

TEST(Tra1FormulateRch, RechargeGoesToAnActiveOverlandNodeWithoutAPondedTerm) {
    SourcesModel m(true);
    SharedData& s = m.s;
    m.rch.PONDED_STORAGE_FLAG = 1;
    m.rch.RECHARGE_MASS_FLUX(s)(1) = 2.0f;
    m.rch.RECHARGE_CONC(s)(1 + 2) = 0.25f;
    m.rch.PNDEL(s)(1) = 5.0f;
    // Head 3 above top 0, with a ponding elevation of 5, would count as ponded water if the
    // recharge went to cell 1. It goes to overland node 5 instead, 2.0 x 0.25 = 0.5, and the
    // matrix stays as it was.
    m.m.set_head(1, 3.0);   // above the top of cell 1 (0)
    m.fill_system();
    const std::vector<double> a0 = s.NR_A;
    const double r5 = s.NR_RHS()(5);
    TRA1_FORMULATE_RCH(s, m.t, m.rch, SPECIES);
    EXPECT_EQ(s.NR_RHS()(5), r5 - 0.5);
    EXPECT_EQ(s.NR_A, a0);
}

TEST(Tra1FormulateRch, PondedWaterStoresAndDecaysAtItsOwnCellsRate) {
    // Cell 2: top 0, ponding elevation 2, heads 1 now and 0.5 at the start:
    // D = 2, V = 1 x 1 x 2, f = 0.5, f0 = 0.25, DELT 0.5. Rates per node:
    // cell 2 has 0.1 for species 2, cell 1 has 7; k = V f 0.1 = 0.1.
    // Diagonal -= f V / DELT + k; right-hand side -= f0 V / DELT Cold (4) and
    // the parent's production k C1 (C1 = 3): species 1 as the parent of
    // species 2 (ICHAIN 1), or a parent list with fraction 0.5 (ICHAIN 2).
    const struct {
        // 1 takes the species before as the parent, 2 reads it from the parent list.
        int ichain;
        double parent_share;
    } cases[] = {{1, 1.0}, {2, 0.5}};
    for (const auto& c : cases) {
        SourcesModel n;
        SharedData& s = n.s;
        TransportPackage& t = n.t;
        t.IDCYTP = 0;
        t.DECAY_WATER_LD = s.TOTAL_NODE_COUNT;
        const std::size_t N = static_cast<std::size_t>(s.TOTAL_NODE_COUNT);
        // The rates are stored species after species, N nodes each, so species 2 begins after N.
        // The 7 at cell 1 would show in the result if the rate were taken from a wrong cell.
        t.DECAY_WATER(s)(N + 2) = 0.1f;
        t.DECAY_WATER(s)(N + 1) = 7.0f;
        t.ICHAIN = c.ichain;
        if (c.ichain == 2) {
            t.PARENT_COUNT(s)(2) = 1;
            t.PARENT_INDEX(s)(2) = 1;
            t.PARENT_FRACTION(s)(2) = 0.5f;
        }
        s.DELT = 0.5;
        n.rch.PONDED_STORAGE_FLAG = 1;
        // No recharge rate is set, so what changes at node 2 comes from the ponded water alone.
        n.rch.PNDEL(s)(2) = 2.0f;
        n.m.top(2) = 0.0f;
        n.m.set_head(2, 1.0);
        s.HOLD()(2) = 0.5;
        n.m.set_conc_old(2, 4.0, SPECIES);
        n.m.set_conc(2, 3.0, 1);
        n.fill_system();
        const double d0 = n.diag(2), r0 = s.NR_RHS()(2);
        TRA1_FORMULATE_RCH(s, t, n.rch, SPECIES);
        // In numbers the diagonal falls by 2 + 0.1 = 2.1, and the right-hand side by 4 + 0.3, or 4
        // + 0.15 with a parent share of 0.5. A tolerance is needed because the 4-byte 0.1 is not
        // exactly 0.1.
        EXPECT_NEAR(n.diag(2), d0 - (0.5 * 2.0 / 0.5 + 2.0 * 0.5 * 0.1), 1e-7) << c.ichain;
        EXPECT_NEAR(s.NR_RHS()(2), r0 - (0.25 * 2.0 / 0.5 * 4.0 + 2.0 * 0.5 * 0.1 * 3.0 * c.parent_share), 1e-7)
            << c.ichain;
    }
}

// ---------------------------------------------------------------- flow-and-head step averages

// Times 0, 10, 20; one flow entry with rates 0, 10, 30 and concentrations
// 1, 3, 5 of species 2 (M = 0, 30, 150); one head entry at node 3 with
// concentrations of species 2 of 2, 4, 8.
struct FhbModel : SourcesModel {
    FhbModel() {
        Workspaces& ws = s.ws;
        fhb.FHB_TIME_COUNT = 3;
        fhb.FHB_FLOW_COUNT = 1;
        fhb.FHB_HEAD_COUNT = 1;
        fhb.FHB_GW_HEAD_COUNT = 1;
        fhb.FLOW_TABLE_ROWS = 3;
        // These arrays are appended to X after the base model is laid out. The three times take
        // two elements each, the flow table three and the head entry two, 11 in all; the offsets
        // follow in that order.
        fhb.FHB_TIMES_AT = static_cast<int>(ws.X.size()) + 1;
        fhb.FHB_FLOW_TABLE_AT = fhb.FHB_TIMES_AT + 6;
        fhb.FHB_HEAD_ENTRIES_AT = fhb.FHB_FLOW_TABLE_AT + 3;
        ws.X.resize(ws.X.size() + 6 + 3 + 2, 0.0f);
        fhb.FHB_TIMES(s)(1) = 0.0;
        fhb.FHB_TIMES(s)(2) = 10.0;
        fhb.FHB_TIMES(s)(3) = 20.0;
        const float q[] = {0.0f, 10.0f, 30.0f};
        for (int k = 1; k <= 3; ++k) fhb.FHB_FLOW_TABLE(s)(k) = q[k - 1];
        // Species after species, three times each. The 9s of species 1 would spoil the averages if
        // its block were read.
        fhb.FBCONC = {9, 9, 9, 1, 3, 5};
        fhb.HBCONC = {1, 1, 1, 2, 4, 8};
        fhb.FHB_HEAD_ENTRIES(s)(1) = 3;
        hcn.HCN_COUNT = 1;
        hcn.HCN_NODE_LIST(s)(1) = 3;
    }
    // The step runs from totim - delt to totim, so (15, 10) covers 5 to 15.
    void average(double totim, double delt) {
        s.TOTIM = totim;
        s.DELT = delt;
        TRA1_FHB_STEP_AVERAGES(s, fhb, hcn, SPECIES);
    }
    float mean() { return fhb.flow_current(s, 1, 1); }
    float head_conc() { return hcn.inflow_conc(s, 3, SPECIES); }
};

TEST(Tra1FhbStepAverages, MeanFlowsAndConcentrationsByHand) {
    const struct {
        const char* name;
        double totim, delt;
        // 1 interpolates between the package times; 2 holds each value until the next time.
        int ithtfhb;
        // The mass rate M is interpolated itself, and cbdfv is mean M over mean Q; interpolating
        // the concentration would give another result. The head concentration is not a mean but
        // the value at the end of the step: at time 4 it is 2 + 0.4 x 2 = 2.8, and at 25 it is
        // extrapolated to 10.
        double mean, cbdfv, head;
    } cases[] = {
        // Inside one interval: Q(2) = 2, Q(4) = 4, M(2) = 6, M(4) = 12.
        {"inside one interval", 4.0, 2.0, 1, 3.0, 18.0 / 6.0, 2.8},
        // 5 to 15: Q 5, 10, 20; M 15, 30, 90. Trapezoids: Q 37.5 + 75 = 112.5;
        // M 112.5 + 300 = 412.5; mean 11.25; C = 41.25 / 11.25.
        {"spanning a package time", 15.0, 10.0, 1, 11.25, 41.25 / 11.25, 6.0},
        // Step mode: Q 0 on 5..10, 10 on 10..15: 50 / 10; M 0 and 30: 150 / 10.
        {"step function", 15.0, 10.0, 2, 5.0, 15.0 / 5.0, 4.0},
        // 20 to 25 beyond the last time: extrapolated Q(25) = 40, M(25) = 210.
        {"beyond the last time", 25.0, 5.0, 1, 35.0, 360.0 / 70.0, 10.0},
    };
    for (const auto& c : cases) {
        FhbModel m;
        m.s.FHB_EVENT_FLAG = c.ithtfhb;
        m.average(c.totim, c.delt);
        EXPECT_NEAR(m.mean(), c.mean, 1e-5) << c.name;
        EXPECT_NEAR(m.fhb.CBDFV[0], c.cbdfv, 1e-5) << c.name;
        EXPECT_NEAR(m.head_conc(), c.head, 1e-5) << c.name;
    }
}

TEST(Tra1FhbStepAverages, SteadyPeriodsUseTheTimeZeroValuesAndMarkedHeadsChangeNothing) {
    FhbModel m;
    // Marks the period as steady: the concentrations are then those of time 0, 1 for the flow and
    // 2 for the head, although the step runs from 5 to 15.
    m.s.ISS = 1;
    m.fhb.flow_current(m.s, 1, 1) = 7.0f;
    m.average(15.0, 10.0);
    EXPECT_EQ(m.fhb.CBDFV[0], 1.0f);
    EXPECT_EQ(m.mean(), 7.0f);   // left as it is
    EXPECT_EQ(m.head_conc(), 2.0f);
    // A head entry marked -1e10 gives no value.
    FhbModel marked;
    // This is the first value of species 1, yet the call is for species 2: the mark at the first
    // place holds for the whole entry. The 0.5 set beforehand has to survive.
    marked.fhb.HBCONC[0] = -1.0e10f;
    marked.hcn.inflow_conc(marked.s, 3, SPECIES) = 0.5f;
    marked.s.FHB_EVENT_FLAG = 1;
    marked.average(15.0, 10.0);
    EXPECT_EQ(marked.head_conc(), 0.5f);
    // The mean flow divides by the flow plus the 4-byte 1e-20: no flow, no 0/0.
    FhbModel dry;
    for (int k = 1; k <= 3; ++k) dry.fhb.FHB_FLOW_TABLE(dry.s)(k) = 0.0f;
    dry.s.FHB_EVENT_FLAG = 1;
    dry.average(4.0, 2.0);
    EXPECT_EQ(dry.fhb.CBDFV[0], 0.0f);
}

}  // namespace tra1_sources_test
}  // namespace pelorin::test
