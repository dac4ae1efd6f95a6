/*
 * Reduces listings to lines without trailing blanks, searches them for expected blocks, and turns
 * printed volumetric budget tables back into numbers. The block search and the table parser work
 * on the trimmed lines. The parser relies on fixed column positions and joins the inflow and
 * outflow halves of a table into one entry per term, from which the percent discrepancies can be
 * recomputed.
 */
#include "support/listing_check.hpp"

#include <sstream>

#include "support/test_support.hpp"

namespace pelorin::test {

std::vector<std::string> trimmed_lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(rtrim(line));
    return lines;
}

std::vector<std::string> trimmed_lines(const std::filesystem::path& file) {
    return trimmed_lines_of(read_text(file));
}

// Only `block` is trimmed here, so `lines` must already be without trailing blanks or a matching
// line is missed. An empty block matches at `from` itself unless `from` is past the end.
int find_block(const std::vector<std::string>& lines, const std::vector<std::string>& block,
               int from) {
    const int n = static_cast<int>(lines.size());
    const int m = static_cast<int>(block.size());
    for (int i = from; i + m <= n; ++i) {
        bool match = true;
        for (int j = 0; j < m && match; ++j) match = lines[i + j] == rtrim(block[j]);
        if (match) return i;
    }
    return -1;
}

bool has_blocks_in_order(const std::vector<std::string>& lines,
                         const std::vector<std::vector<std::string>>& blocks) {
    int at = 0;
    for (const auto& block : blocks) {
        const int found = find_block(lines, block, at);
        if (found < 0) return false;
        // The next search starts below the block just found, so blocks cannot share lines: after a
        // 3-line block at index 10 the next may start at 13 at the earliest.
        at = found + static_cast<int>(block.size());
    }
    return true;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

std::vector<std::string> without_run_duration(std::vector<std::string> lines) {
    std::erase_if(lines, [](const std::string& l) {
        return l.find("******* SIMULATION TIME =") != std::string::npos && l.find("SECS *******") != std::string::npos;
    });
    return lines;
}

std::vector<std::string> budget_table_lines(const std::vector<std::string>& lines) {
    std::vector<std::string> table_lines;
    bool in_table = false;
    for (const std::string& line : lines) {
        if (line.find("VOLUMETRIC BUDGET FOR ENTIRE MODEL") != std::string::npos) in_table = true;
        if (in_table) table_lines.push_back(line);
        // Cleared after the line is stored, so the percent line still belongs to the table.
        if (line.find("PERCENT DISCREPANCY") != std::string::npos) in_table = false;
    }
    return table_lines;
}

// Labels compare whole, including the leading blanks that fill them to 16 characters. The pointer
// leads into `terms` and is good only while that vector stays unchanged.
const BudgetTableTerm* BudgetTable::term(const std::string& label) const {
    for (const BudgetTableTerm& t : terms)
        if (t.label == label) return &t;
    return nullptr;
}

double rate_percent_discrepancy(const BudgetTable& table) {
    double in = 0.0, out = 0.0;
    for (const BudgetTableTerm& t : table.terms) {
        in += t.rate_in;
        out += t.rate_out;
    }
    // Relative to the mean of both totals: 5 in and 4 out give 100 * 1 / 4.5, about 22.2. All-zero
    // rates give 0 / 0, a NaN.
    return 100.0 * (in - out) / ((in + out) / 2.0);
}

double cumulative_percent_discrepancy(const BudgetTable& table) {
    double in = 0.0, out = 0.0;
    for (const BudgetTableTerm& t : table.terms) {
        in += t.cumulative_in;
        out += t.cumulative_out;
    }
    return 100.0 * (in - out) / ((in + out) / 2.0);
}

std::vector<BudgetTable> budget_tables(const std::vector<std::string>& lines) {
    // Term lines: (4X,A16,' =',A17,6X,A16,' =',A17), the cumulative value
    // at columns 23 to 39 and the rate at 64 to 80.
    auto is_term = [](const std::string& l) { return l.size() > 63 && l.compare(20, 2, " =") == 0; };
    auto value = [](const std::string& l, std::size_t at) { return std::stod(l.substr(at, 17)); };
    const std::string head = "  VOLUMETRIC BUDGET FOR ENTIRE MODEL AT END OF TIME STEP";
    std::vector<BudgetTable> tables;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(head, 0) != 0) continue;
        BudgetTable t;
        t.kstp = std::stoi(lines[i].substr(head.size(), 8));
        t.kper = std::stoi(lines[i].substr(head.size() + 8 + 17, 8));
        std::size_t k = i + 1;
        while (k < lines.size() && lines[k].find("IN:") == std::string::npos) ++k;
        // Steps over the IN: heading and the rule under it. The blank line after the terms ends
        // the loop; the TOTAL IN line below has the same column layout and would otherwise pass as
        // a term.
        for (k += 2; k < lines.size() && is_term(lines[k]); ++k) {
            BudgetTableTerm term;
            term.label = lines[k].substr(4, 16);
            term.cumulative_in = value(lines[k], 22);
            term.rate_in = value(lines[k], 63);
            t.terms.push_back(term);
        }
        // Kept because TOTAL IN stands above the OUT: heading, which `k` is about to move past.
        const std::size_t after_in_terms = k;
        while (k < lines.size() && lines[k].find("OUT:") == std::string::npos) ++k;
        std::size_t m = 0;
        // Outflows join the inflow entries by position, not by label, so both halves must list the
        // same terms in the same order.
        for (k += 2; k < lines.size() && is_term(lines[k]) && m < t.terms.size(); ++k, ++m) {
            t.terms[m].cumulative_out = value(lines[k], 22);
            t.terms[m].rate_out = value(lines[k], 63);
        }
        // The closing lines: each rate at columns 64 to 80 (the percent in F15.2).
        auto rate_of = [&](const std::string& text, std::size_t from, double& into, std::size_t width) {
            // A text not found within 12 lines leaves its field at 0.
            for (std::size_t at = from; at < lines.size() && at < from + 12; ++at) {
                if (lines[at].find(text) == std::string::npos) continue;
                into = std::stod(lines[at].substr(63, width));
                return;
            }
        };
        rate_of("TOTAL IN =", after_in_terms, t.rate_total_in, 17);
        rate_of("TOTAL OUT =", k, t.rate_total_out, 17);
        rate_of("IN - OUT =", k, t.rate_difference, 17);
        rate_of("PERCENT DISCREPANCY =", k, t.rate_percent, 15);
        tables.push_back(std::move(t));
        i = k;
    }
    return tables;
}

}  // namespace pelorin::test
