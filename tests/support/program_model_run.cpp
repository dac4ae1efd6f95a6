/*
 * Gives a test its own edited copy of a model folder, runs the model there, either through the
 * program or through the driver inside the test process, and examines what the run left behind.
 * The checks build on each other: a refused input is judged by exit status, console, listing and
 * the files written, while budget rates are read from the listing's printed columns.
 */
#include "support/program_model_run.hpp"

#include <algorithm>

#include "driver/run.hpp"
#include "support/listing_check.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin::test {

ProgramModelRun::ProgramModelRun(const std::string& fixture, const std::vector<FileEdit>& edits) : dir_("model-run") {
    copy_fixture(fixture, dir_.path());
    // Edits apply in order, so a later one searches the text the earlier ones left.
    for (const FileEdit& e : edits) replace_in_file(dir_ / e.file, e.from, e.to);
}

RunResult ProgramModelRun::run(const std::string& name_file, const std::string& mode) {
    return run_program(dir_.path(), {mode, name_file});
}

RunResult ProgramModelRun::run_in_process(SharedData& s, const std::string& name_file, const std::string& mode) {
    // The working folder belongs to the whole process, so it is saved here and put back after the
    // run; the name file is given relative to the model folder.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    fio::reset_for_tests();
    RunResult r;
    // Stands when the driver returns normally; a RunStop replaces it with its own status.
    r.exit_status = EXIT_NORMAL;
    testing::internal::CaptureStdout();
    try {
        run_simulation(s, {mode, name_file});
    } catch (const RunStop& stop) {
        r.exit_status = stop.status();
    }
    fio::close_all();
    r.console = testing::internal::GetCapturedStdout();
    fio::reset_for_tests();
    std::filesystem::current_path(previous);
    return r;
}

std::vector<std::string> ProgramModelRun::lines(const std::string& file) const { return trimmed_lines(dir_ / file); }

std::vector<std::string> written_output(const ProgramModelRun& run, const std::string& fixture,
                                        const std::string& listing) {
    std::vector<std::string> full;
    const std::filesystem::path source = std::filesystem::path(PELORIN_SOURCE_DIR) / fixture;
    for (const auto& f : std::filesystem::directory_iterator(run.path("."))) {
        const std::string name = f.path().filename().string();
        // Fixture files are recognised by name alone, so one the run overwrites is left out too.
        if (name == listing || name == "KESSTMP.DAT" || std::filesystem::exists(source / name)) continue;
        if (std::filesystem::file_size(f.path()) > 0) full.push_back(name);
    }
    return full;
}

void expect_refused(const std::string& fixture, const std::vector<FileEdit>& edits, const std::string& name_file,
                    const std::string& listing, const std::string& refusal,
                    const std::vector<std::string>& written_before) {
    ProgramModelRun run(fixture, edits);
    const RunResult r = run.run(name_file);
    EXPECT_EQ(r.exit_status, 1) << r.console;
    EXPECT_NE(r.console.find(refusal), std::string::npos) << r.console;
    const std::vector<std::string> lines = run.lines(listing);
    // The listing must hold the refusal as a whole line, whereas on the console it may be part of
    // a longer one.
    EXPECT_NE(std::find(lines.begin(), lines.end(), refusal), lines.end()) << refusal;
    EXPECT_EQ(written_output(run, fixture, listing), written_before);
}

BudgetRates last_budget_rates(const std::vector<std::string>& listing, const std::string& label) {
    // Term lines: (4X,A16,' =',A17,6X,A16,' =',A17); the rate is the last field.
    constexpr std::size_t RATE_AT = 4 + 16 + 2 + 17 + 6 + 16 + 2;
    // The size serves as the mark for no table; each later title overwrites the index, so the last
    // table wins.
    std::size_t table = listing.size();
    for (std::size_t i = 0; i < listing.size(); ++i)
        if (listing[i].find("VOLUMETRIC BUDGET FOR ENTIRE MODEL") != std::string::npos) table = i;
    BudgetRates rates;
    if (table == listing.size()) return rates;
    // Anchored at the line start, so `label` must be the full 16 characters with its leading
    // blanks, such as "         STORAGE".
    const std::string head = "    " + label + " =";
    int seen = 0;
    // The first matching line below the title is the inflow, the second the outflow.
    for (std::size_t i = table; i < listing.size() && seen < 2; ++i) {
        const std::string& line = listing[i];
        if (line.rfind(head, 0) != 0 || line.size() <= RATE_AT) continue;
        (seen == 0 ? rates.in : rates.out) = std::stod(line.substr(RATE_AT));
        ++seen;
    }
    // With a single match `in` is already filled but `found` stays false, so callers check `found`
    // first.
    rates.found = seen == 2;
    return rates;
}

}  // namespace pelorin::test

namespace pelorin::test {

::testing::AssertionResult flow_entries_lead(const BudgetTable& table) {
    // Checked first because the next test reads entries 0 and 1.
    if (table.terms.size() < 2) return ::testing::AssertionFailure() << "fewer than two budget entries";
    if (table.terms[0].label != "         STORAGE" || table.terms[1].label != "   CONSTANT HEAD")
        return ::testing::AssertionFailure() << "entries \"" << table.terms[0].label << "\", \"" << table.terms[1].label
                                             << "\"";
    return ::testing::AssertionSuccess();
}

}  // namespace pelorin::test
