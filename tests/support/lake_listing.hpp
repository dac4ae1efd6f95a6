#pragma once
// The one-lake rows of the step tables of the lakes of version 3, 2006 form
// ("HYDROLOGIC BUDGET SUMMARIES FOR SIMULATED LAKES"), parsed into numbers.
#include <sstream>
#include <string>
#include <vector>

namespace pelorin::test {

// The lake's row of each table of a step.
struct LakeStep {
    double stage = 0, precip = 0, evap = 0, runoff = 0;
    double gw_in = 0, gw_out = 0, sw_in = 0, sw_out = 0;
    double use = 0, influx = 0, volume = 0, area = 0, change = 0, total_change = 0;
};

namespace lake_listing_detail {

inline std::vector<double> numbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> v;
    double x = 0;
    while (in >> x) v.push_back(x);
    return v;
}

// The first line after `from` that equals `head`, and the values of the line below it.
inline std::vector<double> row_below(const std::vector<std::string>& lst, std::size_t& from, const std::string& head) {
    for (; from + 1 < lst.size(); ++from)
        if (lst[from] == head) return numbers(lst[++from]);
    return {};
}

}  // namespace lake_listing_detail

// The step tables of a one-lake listing, in order; empty when a table is
// not whole.
inline std::vector<LakeStep> lake_steps(const std::vector<std::string>& lst) {
    using lake_listing_detail::row_below;
    std::vector<LakeStep> steps;
    for (std::size_t i = 0; i < lst.size(); ++i) {
        if (lst[i] != "                 HYDROLOGIC BUDGET SUMMARIES FOR SIMULATED LAKES") continue;
        const auto a = row_below(lst, i, " LAKE     STAGE     PRECIP       EVAP       RUNOFF");
        const auto b = row_below(lst, i, " LAKE    INFLOW     OUTFLOW      INFLOW     OUTFLOW");
        const auto c = row_below(lst, i, " LAKE     USE         INFLUX        VOLUME    SURFACE AREA   TIME STEP  CUMULATIVE");
        if (a.size() != 5 || b.size() != 5 || c.size() != 7) return {};
        steps.push_back({a[1], a[2], a[3], a[4], b[1], b[2], b[3], b[4], c[1], c[2], c[3], c[4], c[5], c[6]});
    }
    return steps;
}

}  // namespace pelorin::test
