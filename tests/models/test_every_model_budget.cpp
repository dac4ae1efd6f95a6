// Every whole model under tests/models (each name file of each folder, found
// when the test executable starts), run as given with start mode 3: a run
// that ends with exit status 0 warns of no budget that misses, on any of
// its balance tables, unless the model is listed below with the reason it
// misses; a listed model must still miss (when it no longer does, it comes
// off the list). A model that needs the files of another run of its folder
// (saved heads and flows, a restart file) is run again after the folder's
// other name files; a model that still does not end with exit status 0 (a
// refusal, a failed step on purpose) is skipped with its status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"

namespace pelorin::test {
namespace every_model_budget_test {

namespace fs = std::filesystem;

struct Model {
    std::string folder;      // under tests/models
    std::string name_file;
};

void PrintTo(const Model& model, std::ostream* os) { *os << model.folder << "/" << model.name_file; }

std::vector<Model> every_model() {
    std::vector<Model> models;
    const fs::path root = fs::path(PELORIN_SOURCE_DIR) / "tests" / "models";
    if (!fs::is_directory(root)) return models;
    for (const auto& folder : fs::directory_iterator(root)) {
        if (!folder.is_directory()) continue;
        for (const auto& file : fs::directory_iterator(folder.path()))
            if (file.is_regular_file() && file.path().extension() == ".nam")
                models.push_back({folder.path().filename().string(), file.path().filename().string()});
    }
    std::sort(models.begin(), models.end(), [](const Model& a, const Model& b) {
        return a.folder != b.folder ? a.folder < b.folder : a.name_file < b.name_file;
    });
    return models;
}

// The models that miss, "folder/name file", with the table, the steps and
// the figure, and why.
const std::map<std::string, std::string> MISSING = {
    // On purpose.
    {"budget_miss_column/c.nam",
     "on purpose: one Gauss-Seidel sweep a step (HCLOSE 10) leaves the volumetric budget -200 and -40 percent off"},
    {"budget_miss_column/cz.nam", "on purpose: the column of c.nam in two zones, zone 1 and the composite zone "
                                  "missing with the model"},
    {"wss_unhonoured_supply/d.nam",
     "on purpose: under IMPWSS 0 the water-supply system delivers the 1 its dry extraction point could not draw "
     "(WSS FLOW BUDGET -6.45 percent)"},
    {"wss_solute/u.nam",
     "on purpose: the system of wss_unhonoured_supply/d.nam carrying a species; the water it delivers but could not "
     "draw carries the system's concentration 1.5 (WSS FLOW BUDGET and WSS MASS BUDGET OF SPECIES 1 -6.45 percent)"},
    // At rest: the aquifer's (or the solute's) rates are rounding or the
    // solver's closure, with nothing on the other side; judged without a
    // bound in the model's units they miss by up to 200 percent.
    {"ato_cut_ponding/p.nam",
     "at rest: the dry strip of period 1 exchanges 5.6E-8 with its overland nodes, and the volumetric budget of step "
     "1 gives off 3.5E-8 more than it takes in (-29 percent)"},
    {"bcf_wetting/w.nam",
     "at rest: the volumetric budget of step 1 of period 2 takes in 4.7E-6 and gives off nothing (200 percent) after "
     "period 1 moved 500"},
    {"lak2_transient/lak.nam",
     "at rest: under a closed lake of conductance 0 the volumetric budget takes in 1.3E-4 and gives off nothing in "
     "every step (200 percent)"},
    {"lake_bathymetry/lake.nam",
     "at rest: the volumetric budget's rates are 1E-5 (step 1) to 1E-13 with nothing or less on the other side "
     "(66 to 200 percent in steps 1 to 7)"},
    {"lake_connected_sill/lake.nam",
     "at rest: the volumetric budget of step 1 takes in 1.2E-5 and gives off nothing (200 percent)"},
    {"lake_evaporates_dry/lake.nam",
     "at rest: the volumetric budget gives 1.4E-4 to the head-dependent boundary and takes in nothing in every "
     "step (-200 percent)"},
    {"m6_van_genuchten_column/m6v.nam",
     "at rest: the volumetric budget of step 1 takes in 9.5E-9 and gives off nothing (200 percent)"},
    {"napl_flash/nf.nam",
     "at rest: the mass budgets of species 1 and 2 have step rates of 1E-15 beside cumulative masses of 0.6 (-171 "
     "to 177 percent in steps 1 and 2)"},
    {"nr_drying_strip/pg4.nam",
     "at rest: with cell 20 dry the strip holds the head of its upper end, and the volumetric budget of step 1 "
     "takes in 1.8E-13 and gives off nothing (200 percent)"},
    {"nr_drying_strip/pg5.nam",
     "at rest: the strip of pg4.nam, whose volumetric budget of step 1 gives off 1.2E-12 and takes in nothing "
     "(-200 percent)"},
    {"sfr1_manning_depth/s.nam",
     "at rest: the volumetric budget of step 1 takes in 1.9E-6 and gives off nothing (200 percent)"},
};

// The lines of a run's console that say a budget missed.
std::vector<std::string> miss_lines(const std::string& console) {
    std::vector<std::string> found;
    for (const std::string& l : trimmed_lines_of(console))
        if ((l.find(" WARNING: ") == 0 && l.find(" MISSES BY ") != std::string::npos) ||
            l.find(" HAD A BUDGET THAT MISSED BY MORE THAN 1 PERCENT") != std::string::npos)
            found.push_back(l);
    return found;
}

class EveryModel : public ::testing::TestWithParam<Model> {};

TEST_P(EveryModel, WarnsOfNoBudgetMissUnlessListed) {
    const Model& model = GetParam();
    ProgramModelRun m("tests/models/" + model.folder);
    RunResult r = m.run(model.name_file);
    if (r.exit_status != 0) {
        // Perhaps it reads what another run of the folder writes.
        for (const Model& other : every_model())
            if (other.folder == model.folder && other.name_file != model.name_file) m.run(other.name_file);
        r = m.run(model.name_file);
    }
    if (r.exit_status != 0) GTEST_SKIP() << "ends with exit status " << r.exit_status;
    const std::vector<std::string> misses = miss_lines(r.console);
    const auto listed = MISSING.find(model.folder + "/" + model.name_file);
    if (listed == MISSING.end())
        EXPECT_TRUE(misses.empty()) << joined(misses);
    else
        EXPECT_FALSE(misses.empty()) << "listed as missing (" << listed->second
                                     << ") but no longer misses: take it off the list";
}

// The list names models that are there: a fixture renamed or removed comes
// off it too.
TEST(EveryModelList, NamesModelsThatAreThere) {
    const std::vector<Model> models = every_model();
    for (const auto& [model, reason] : MISSING)
        EXPECT_TRUE(std::any_of(models.begin(), models.end(),
                                [&](const Model& m) { return m.folder + "/" + m.name_file == model; }))
            << model << " (" << reason << ")";
}

INSTANTIATE_TEST_SUITE_P(Models, EveryModel, ::testing::ValuesIn(every_model()),
                         [](const ::testing::TestParamInfo<Model>& info) {
                             std::string name = info.param.folder + "_" + info.param.name_file;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace every_model_budget_test
}  // namespace pelorin::test
