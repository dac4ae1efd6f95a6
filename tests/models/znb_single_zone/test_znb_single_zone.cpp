// One zone over every node, added to each whole-model fixture that prints a
// budget table: the zone table of every step with a budget table repeats
// the volumetric rates term by term, and its totals and discrepancy. The
// overland and channel nodes take the zone of their groundwater cells; the
// exchanges between two domains then stay inside the one zone, so their
// terms show 0 and the zone totals are the volumetric totals less them, as
// for a term whose budget routine feeds no zone (the newer stream package).
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"
#include "support/zone_budget_file.hpp"

namespace pelorin::test {
namespace {

struct Fixture {
    const char* folder;      // under tests/models
    const char* name_file;
    int nlay;
    int exit_status;
    bool overland = false;   // the overland nodes take the groundwater zones
    bool channel = false;    // the channel nodes take the groundwater zones
    // A budget term whose routine feeds no zone accumulator (the newer
    // stream package's leakage): 0 on the zone tables.
    const char* unzoned = nullptr;
};

const Fixture FIXTURES[] = {
    {"ato_cut_series", "c.nam", 1, 0},
    {"bcf_wetting", "w.nam", 2, 0},
    {"cfp_coupled_row", "r.nam", 1, 0},
    {"cfp_node_in_ch_cell", "n.nam", 1, 0},
    {"cfp_node_in_ch_cell", "two.nam", 1, 0},
    {"chd_row_model", "chd.nam", 1, 0},
    {"chd_row_model", "tr.nam", 1, 0},
    {"chd_row_model", "two.nam", 1, 0},
    {"et_row_model", "et2.nam", 1, 0},
    {"et_row_model", "evt.nam", 1, 0},
    {"frame", "t.nam", 1, 0},
    {"m1_confined_strip", "m1.nam", 1, 0},
    {"m1h_two_transmissivities", "m1h.nam", 1, 0},
    {"m2_dupuit", "m2.nam", 1, 0},
    {"m3a_thiem", "m3a.nam", 1, 0},
    {"m3b_theis", "m3b.nam", 1, 0},
    {"m4_diffusion", "m4.nam", 1, 0},
    {"m5c_linear_reservoir", "m5c.nam", 1, 0},
    {"m5v_convertible_reservoir", "m5v.nam", 1, 0},
    {"m6_pseudo_soil_column", "m6p.nam", 10, 0},
    {"m6_van_genuchten_column", "m6v.nam", 10, 0},
    {"nr_unconfined_strip", "backtrack.nam", 1, 0},
    {"nr_unconfined_strip", "newton.nam", 1, 0},
    {"nr_unconfined_strip", "picard.nam", 1, 0},
    {"pcg5_strip", "s.nam", 1, 0},
    {"pcg5_well_rows", "w.nam", 1, 0},
    {"rch_dupuit", "d.nam", 1, 0},
    {"rch_layers", "l.nam", 2, 0},
    {"rch_mound", "rch.nam", 1, 0},
    {"rch_ponded", "p.nam", 1, 0},
    {"rch_seepage", "pond.nam", 1, 0},
    {"rch_seepage", "seep.nam", 1, 0},
    {"rch_seepage", "seepf.nam", 1, 0},
    {"res_row_model", "res.nam", 1, 0},
    {"res_row_model", "tr.nam", 1, 0},
    {"res_row_model", "two.nam", 2, 0},
    {"res_row_model", "twochd.nam", 2, 0},
    {"row_model_r", "drn.nam", 1, 0},
    {"row_model_r", "drr.nam", 1, 0},
    {"row_model_r", "ghb.nam", 1, 0},
    {"row_model_r", "riv.nam", 1, 0},
    {"row_model_r", "wel.nam", 1, 0},
    {"str_diversion_strip", "str.nam", 1, 0},
    {"str_manning_stage", "str.nam", 1, 0},
    {"zone_series", "ato.nam", 1, 0},
    {"zone_series", "evt.nam", 1, 0},
    {"zone_series", "rch.nam", 1, 0},
    // surface water: overland, channel, lake, stream and pipe models
    {"olf_barrier", "b.nam", 1, 0, true},
    {"olf_kinematic_plane", "k.nam", 1, 0, true},
    {"olf_pond_drain", "d.nam", 1, 0, true},
    {"olf_rising_limb", "r.nam", 1, 0, true},
    {"olf_v_catchment", "v.nam", 1, 0, true},
    {"chf_junction", "j.nam", 1, 0, false, true},
    {"chf_seepage", "p.nam", 1, 0, false, true},
    {"chf_transient_pool", "t.nam", 1, 0, false, true},
    {"chf_uniform_flow", "u.nam", 1, 0, false, true},
    {"chf_v_catchment", "v.nam", 1, 0, true, true},
    {"chf_water_balance", "w.nam", 1, 0, false, true},
    {"lak2_steady", "lak.nam", 1, 0},
    {"lak2_transient", "lak.nam", 1, 0},
    {"lake_bathymetry", "lake.nam", 3, 0},
    {"lake_connected_sill", "lake.nam", 2, 0},
    {"lake_evaporates_dry", "lake.nam", 2, 0},
    {"lake_seepage_decay", "lake.nam", 2, 0},
    {"lake_steady_balance", "lake.nam", 2, 0},
    {"sfr1_lake_link", "lake.nam", 2, 0},
    {"sfr1_leakage_strip", "s.nam", 1, 0},
    {"sfr1_network", "s.nam", 1, 0},
    {"sfr2_lake_inflow", "lake.nam", 2, 0, false, false, "  STREAM LEAKAGE"},
    {"sfr2_network", "s.nam", 1, 0, false, false, "  STREAM LEAKAGE"},
    {"sfr2_reach_balance", "s.nam", 1, 0, false, false, "  STREAM LEAKAGE"},
    {"str_depletion", "str.nam", 1, 0},
    {"cfp_layer_face", "f.nam", 1, 0},
    {"cfp_turblam", "t.nam", 5, 0},
};

// The exchanges between two domains: flows between nodes, which the zone
// tables show only on their zone-to-zone lines.
bool exchange_term(const std::string& label) {
    static const char* const EXCHANGES[] = {"  FROM OLF TO GW", "  FROM GW TO OLF", "  FROM CHF TO GW",
                                            "  FROM GW TO CHF", " FROM CHF TO OLF", " FROM OLF TO CHF"};
    for (const char* e : EXCHANGES)
        if (label == e) return true;
    return false;
}

// A printed rate against the zone table's: the zone table has five
// significant digits, the budget table four decimals (or five digits).
void expect_printed_equal(double zone, double budget, const std::string& what) {
    EXPECT_NEAR(zone, budget, 1e-4 * std::fabs(budget) + 1e-4) << what;
}

// The listing file the name file names.
std::string listing_file(const std::filesystem::path& name_file) {
    for (const std::string& line : read_lines(name_file)) {
        std::istringstream words(line);
        std::string type, unit, file;
        words >> type >> unit >> file;
        for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (type == "LIST") return file;
    }
    throw std::runtime_error("no LIST entry in " + name_file.string());
}

class SingleZone : public ::testing::TestWithParam<Fixture> {};

TEST_P(SingleZone, ReproducesTheVolumetricRates) {
    const Fixture& f = GetParam();
    ProgramModelRun m(std::string("tests/models/") + f.folder);
    // Zone 1 everywhere, constant-head flows between fixed cells counted as
    // the volumetric budget counts them, the tables on unit 98.
    write_text(m.path(f.name_file), read_text(m.path(f.name_file)) + "ZNB 97 all.znb\nDATA 98 all.zbo\n");
    std::string zones =
        fixed_fields({"0", "0", "0", f.overland ? "2" : "0", f.channel ? "2" : "0", "0", "98", "1"});
    for (int k = 1; k <= f.nlay; ++k) zones += "CONSTANT 1\n";
    write_text(m.path("all.znb"), zones);

    const RunResult r = m.run(f.name_file);
    ASSERT_EQ(r.exit_status, f.exit_status) << r.console;

    const auto budgets = budget_tables(m.lines(listing_file(m.path(f.name_file))));
    ASSERT_FALSE(budgets.empty());
    const auto tables = zone_budget_tables(m.lines("all.zbo"));
    for (const BudgetTable& b : budgets) {
        SCOPED_TRACE("step " + std::to_string(b.kstp) + " period " + std::to_string(b.kper));
        const ZoneBudgetTable* zone = nullptr;
        for (const ZoneBudgetTable& t : tables)
            if (t.kstp == b.kstp && t.kper == b.kper) zone = &t;
        ASSERT_NE(zone, nullptr);
        ASSERT_EQ(zone->in_terms.size(), b.terms.size());
        double exchanged_in = 0.0, exchanged_out = 0.0;
        for (std::size_t i = 0; i < b.terms.size(); ++i) {
            const BudgetTableTerm& term = b.terms[i];
            EXPECT_EQ(zone->in_terms[i].first, term.label);
            EXPECT_EQ(zone->out_terms[i].first, term.label);
            if (exchange_term(term.label) || (f.unzoned != nullptr && term.label == f.unzoned)) {
                EXPECT_EQ(zone->in_terms[i].second, 0.0) << term.label;
                EXPECT_EQ(zone->out_terms[i].second, 0.0) << term.label;
                exchanged_in += term.rate_in;
                exchanged_out += term.rate_out;
                continue;
            }
            expect_printed_equal(zone->in_terms[i].second, term.rate_in, term.label + " in");
            expect_printed_equal(zone->out_terms[i].second, term.rate_out, term.label + " out");
        }
        // Zone 0 and zone 1 itself: nothing crosses.
        for (const auto& [k, v] : zone->in_zones) EXPECT_EQ(v, 0.0) << k;
        for (const auto& [k, v] : zone->out_zones) EXPECT_EQ(v, 0.0) << k;
        const double total_in = b.rate_total_in - exchanged_in, total_out = b.rate_total_out - exchanged_out;
        expect_printed_equal(zone->total_in, total_in, "total in");
        expect_printed_equal(zone->total_out, total_out, "total out");
        if (exchanged_in == 0.0 && exchanged_out == 0.0 && (b.rate_total_in + b.rate_total_out) / 2.0 > 1e-4)
            EXPECT_NEAR(zone->percent, b.rate_percent, 0.01);
        else if ((total_in + total_out) / 2.0 > 1e-4)
            EXPECT_NEAR(zone->percent, 100.0 * (total_in - total_out) / ((total_in + total_out) / 2.0),
                        0.01 + 200.0 * 1e-4 / ((total_in + total_out) / 2.0));
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SingleZone, ::testing::ValuesIn(FIXTURES),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                             std::string name = std::string(info.param.folder) + "_" + info.param.name_file;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
}  // namespace pelorin::test
