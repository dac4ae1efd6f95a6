#pragma once
// What a round trip on saved flows compares: the saved concentrations of a
// run, its last species budget table, and the lines on which the
// transport-only run announces every record it reads back.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "support/program_model_run.hpp"
#include "support/transport_budget_table.hpp"

namespace pelorin::test {

inline std::vector<LayerRecord> concentrations(const ProgramModelRun& m, const std::string& file) {
    std::vector<LayerRecord> conc;
    for (const LayerRecord& rec : m.layer_records(file))
        if (rec.label == "CONC  M SPECI 1 ") conc.push_back(rec);
    return conc;
}

// The last species budget table: from its title to its discrepancy lines.
inline std::vector<std::string> last_budget_table(const std::vector<std::string>& lst) {
    const int title = last_transport_budget(lst, 1);
    if (title < 0) return {};
    std::vector<std::string> table;
    for (std::size_t k = static_cast<std::size_t>(title); k < lst.size(); ++k) {
        table.push_back(lst[k]);
        if (lst[k].find("(IN-OUT)*100/((IN+OUT)/2)") != std::string::npos) break;
    }
    return table;
}

// The start of the line announcing a saved record of this label.
inline std::string announced(const std::string& label) {
    return std::string(20, ' ') + "\"" + label + "\" FLOW TERMS";
}

inline int count_starting(const std::vector<std::string>& lst, const std::string& text) {
    return static_cast<int>(
        std::count_if(lst.begin(), lst.end(), [&](const std::string& l) { return l.starts_with(text); }));
}

}  // namespace pelorin::test
