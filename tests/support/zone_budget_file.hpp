#pragma once
// Reading back the zone-budget output file: every zone and composite-zone
// table of every step, value by value as printed.
#include <map>
#include <string>
#include <vector>

namespace pelorin::test {

struct ZoneBudgetTable {
    bool composite = false;
    std::string name;              // the zone number as printed ("  1") or the composite letter
    int kstp = 0, kper = 0;
    std::vector<int> members;      // composite tables: the numeric zones listed
    // Term lines in printed order, label (16 characters) and value.
    std::vector<std::pair<std::string, double>> in_terms, out_terms;
    // Zone lines by the other zone: flow in from it, flow out into it.
    std::map<int, double> in_zones, out_zones;
    double total_in = 0.0, total_out = 0.0, in_minus_out = 0.0, percent = 0.0;
    int first_line = 0, last_line = 0;   // 0-based line indices of the table in the file
    double in_term(const std::string& label) const;   // throws when missing
    double out_term(const std::string& label) const;
};

// Every table of the file's lines (trailing blanks removed), in order. Lines
// that belong to no table (the first line, "1") are skipped.
std::vector<ZoneBudgetTable> zone_budget_tables(const std::vector<std::string>& lines);

}  // namespace pelorin::test
