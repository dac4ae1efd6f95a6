#pragma once
// Comparing listing and console output with expected lines, each taken
// without its trailing blanks.
#include <filesystem>
#include <string>
#include <vector>

namespace pelorin::test {

// The lines of a text, each without trailing blanks.
std::vector<std::string> trimmed_lines_of(const std::string& text);
std::vector<std::string> trimmed_lines(const std::filesystem::path& file);

// Index of the first place at or after `from` where `block` stands as
// consecutive lines (compared without trailing blanks); -1 when nowhere.
int find_block(const std::vector<std::string>& lines, const std::vector<std::string>& block,
               int from = 0);

// True when the blocks stand in the lines one after another in this order
// (with any lines between them).
bool has_blocks_in_order(const std::vector<std::string>& lines,
                         const std::vector<std::vector<std::string>>& blocks);

// The lines joined with line ends, for failure messages.
std::string joined(const std::vector<std::string>& lines);

// The lines of a listing without the line of the run's duration
// ("******* SIMULATION TIME = ...SECS *******"), which differs from run to
// run: for comparing the listings of two runs line for line.
std::vector<std::string> without_run_duration(std::vector<std::string> lines);

// The lines of every volumetric budget table of a listing, from its title
// to its percent discrepancy, for comparing two runs' budgets whole.
std::vector<std::string> budget_table_lines(const std::vector<std::string>& lines);

// One term of a volumetric budget table as the listing prints it.
struct BudgetTableTerm {
    std::string label;   // 16 characters
    double cumulative_in = 0.0, rate_in = 0.0, cumulative_out = 0.0, rate_out = 0.0;
};
struct BudgetTable {
    int kstp = 0, kper = 0;
    std::vector<BudgetTableTerm> terms;   // in the order of the table
    // The rate column's totals, difference and percent discrepancy.
    double rate_total_in = 0.0, rate_total_out = 0.0, rate_difference = 0.0, rate_percent = 0.0;
    // The term of that label; null when the table has none.
    const BudgetTableTerm* term(const std::string& label) const;
};
// Every volumetric budget table of a listing, in order.
std::vector<BudgetTable> budget_tables(const std::vector<std::string>& lines);
// The percent discrepancy of a table's rates, 100 (in - out) / ((in + out) /
// 2), from the printed term rates: finer than the two decimals the table
// prints it with.
double rate_percent_discrepancy(const BudgetTable& table);
// The same of the cumulative volumes.
double cumulative_percent_discrepancy(const BudgetTable& table);

}  // namespace pelorin::test
