#include "support/program_model_run.hpp"

#include <cstring>
#include <stdexcept>

#include "support/flow_model_run.hpp"
#include "support/listing_check.hpp"

namespace pelorin::test {

namespace {

constexpr std::size_t LAYER_HEADER_BYTES = 44;

std::int32_t i4_at(const std::vector<unsigned char>& b, std::size_t at) {
    std::int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

float r4_at(const std::vector<unsigned char>& b, std::size_t at) {
    float v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

}  // namespace

ProgramModelRun::ProgramModelRun(const std::string& fixture, const std::vector<FileEdit>& edits) : dir_("model-run") {
    copy_fixture(fixture, dir_.path());
    for (const FileEdit& e : edits) replace_in_file(dir_ / e.file, e.from, e.to);
}

RunResult ProgramModelRun::run(const std::string& name_file) { return run_program(dir_.path(), {"3", name_file}); }

std::vector<std::string> ProgramModelRun::lines(const std::string& file) const { return trimmed_lines(dir_ / file); }

std::vector<LayerRecord> ProgramModelRun::layer_records(const std::string& file) const {
    const std::vector<unsigned char> b = read_bytes(dir_ / file);
    std::vector<LayerRecord> records;
    std::size_t at = 0;
    while (at < b.size()) {
        if (at + LAYER_HEADER_BYTES > b.size()) throw std::runtime_error("short layer-array header in " + file);
        LayerRecord r;
        r.kstp = i4_at(b, at);
        r.kper = i4_at(b, at + 4);
        r.pertim = r4_at(b, at + 8);
        r.totim = r4_at(b, at + 12);
        r.label.assign(reinterpret_cast<const char*>(b.data() + at + 16), 16);
        r.ncol = i4_at(b, at + 32);
        r.nrow = i4_at(b, at + 36);
        r.layer = i4_at(b, at + 40);
        at += LAYER_HEADER_BYTES;
        const std::size_t n = static_cast<std::size_t>(r.ncol) * static_cast<std::size_t>(r.nrow);
        if (at + 4 * n > b.size()) throw std::runtime_error("short layer-array values in " + file);
        for (std::size_t i = 0; i < n; ++i) r.values.push_back(r4_at(b, at + 4 * i));
        at += 4 * n;
        records.push_back(std::move(r));
    }
    return records;
}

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
