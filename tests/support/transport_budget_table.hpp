#pragma once
// Reads the species mass budget tables of a listing: the value lines of the
// last table of a species, by their left label and side (IN or OUT), and
// its two percent discrepancies.
#include <string>
#include <vector>

namespace pelorin::test {

struct TransportBudgetValue {
    bool found = false;
    double cumulative = 0.0, rate = 0.0;
};

// The index of the title line of the last table of `species`, -1 when none.
inline int last_transport_budget(const std::vector<std::string>& lst, int species) {
    const std::string title = "TRANSPORT MASS BUDGET FOR SPECIES";
    for (int k = static_cast<int>(lst.size()) - 1; k >= 0; --k) {
        const std::string& line = lst[static_cast<std::size_t>(k)];
        if (line.size() >= 67 && line.compare(30, title.size(), title) == 0 &&
            std::stoi(line.substr(63, 4)) == species)
            return k;
    }
    return -1;
}

// Number in 1-based columns first.. (at most width characters).
inline double column_value(const std::string& line, int first, int width) {
    if (line.size() < static_cast<std::size_t>(first)) return 0.0;
    return std::stod(line.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(width)));
}

// The first value line with this left label (ending in column 37) on the
// given side of the last table of the species. The rate starts in column
// 109 + shift.
inline TransportBudgetValue transport_budget_value(const std::vector<std::string>& lst, const std::string& label,
                                                   bool out_side, int species = 1, int shift = 0) {
    TransportBudgetValue v;
    const int title = last_transport_budget(lst, species);
    if (title < 0) return v;
    bool out = false;
    for (std::size_t k = static_cast<std::size_t>(title) + 1; k < lst.size(); ++k) {
        const std::string& line = lst[k];
        if (line.rfind("0", 0) == 0 && line.size() >= 29 && line.compare(25, 4, "OUT:") == 0) out = true;
        if (line.size() >= 29 && line.compare(23, 6, "ERROR:") == 0) break;
        if (out != out_side || line.size() < 51) continue;
        if (line.compare(37 - label.size(), label.size(), label) != 0) continue;
        if (37 - label.size() > 1 && line[36 - label.size()] != ' ') continue;
        v.found = true;
        v.cumulative = column_value(line, 38, 14);
        v.rate = column_value(line, 109 + shift, 14);
        return v;
    }
    return v;
}

// The cumulative and the step percent discrepancy of the last table.
inline TransportBudgetValue transport_budget_percent(const std::vector<std::string>& lst, int species = 1) {
    TransportBudgetValue v;
    const int title = last_transport_budget(lst, species);
    if (title < 0) return v;
    const std::string label = "(IN-OUT)*100/((IN+OUT)/2) =";
    for (std::size_t k = static_cast<std::size_t>(title) + 1; k < lst.size(); ++k) {
        const std::string& line = lst[k];
        if (line.size() >= 122 && line.compare(10, label.size(), label) == 0) {
            v.found = true;
            v.cumulative = column_value(line, 38, 14);
            v.rate = column_value(line, 109, 14);
            return v;
        }
    }
    return v;
}

// How many tables of the species the listing holds.
inline int transport_budget_count(const std::vector<std::string>& lst, int species = 1) {
    int count = 0;
    const std::string title = "TRANSPORT MASS BUDGET FOR SPECIES";
    for (const std::string& line : lst)
        if (line.size() >= 67 && line.compare(30, title.size(), title) == 0 &&
            std::stoi(line.substr(63, 4)) == species)
            ++count;
    return count;
}

}  // namespace pelorin::test
