#include "support/program_model_run.hpp"

#include "support/listing_check.hpp"

namespace pelorin::test {

ProgramModelRun::ProgramModelRun(const std::string& fixture, const std::vector<FileEdit>& edits) : dir_("model-run") {
    copy_fixture(fixture, dir_.path());
    for (const FileEdit& e : edits) replace_in_file(dir_ / e.file, e.from, e.to);
}

RunResult ProgramModelRun::run(const std::string& name_file) { return run_program(dir_.path(), {"3", name_file}); }

std::vector<std::string> ProgramModelRun::lines(const std::string& file) const { return trimmed_lines(dir_ / file); }

BudgetRates last_budget_rates(const std::vector<std::string>& listing, const std::string& label) {
    // Term lines: (4X,A16,' =',A17,6X,A16,' =',A17); the rate is the last field.
    constexpr std::size_t RATE_AT = 4 + 16 + 2 + 17 + 6 + 16 + 2;
    std::size_t table = listing.size();
    for (std::size_t i = 0; i < listing.size(); ++i)
        if (listing[i].find("VOLUMETRIC BUDGET FOR ENTIRE MODEL") != std::string::npos) table = i;
    BudgetRates rates;
    if (table == listing.size()) return rates;
    const std::string head = "    " + label + " =";
    int seen = 0;
    for (std::size_t i = table; i < listing.size() && seen < 2; ++i) {
        const std::string& line = listing[i];
        if (line.rfind(head, 0) != 0 || line.size() <= RATE_AT) continue;
        (seen == 0 ? rates.in : rates.out) = std::stod(line.substr(RATE_AT));
        ++seen;
    }
    rates.found = seen == 2;
    return rates;
}

}  // namespace pelorin::test
