#pragma once
// The rows of the step tables of the lakes of version 3 ("HYDROLOGIC BUDGET
// SUMMARIES FOR SIMULATED LAKES"), parsed into numbers: the 2006 form's
// (stage in F10.4) and the 1999 form's (stage in F8.2 under a narrower head);
// and the records of their gage files.
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace pelorin::test {

// One lake's row of each table of a step.
struct LakeStep {
    double stage = 0, precip = 0, evap = 0, runoff = 0;
    double gw_in = 0, gw_out = 0, sw_in = 0, sw_out = 0;
    double use = 0, influx = 0, volume = 0, area = 0, change = 0, total_change = 0;

    // The step's booked terms added up: what they leave in the lake.
    double net() const { return precip - evap + runoff + gw_in - gw_out + sw_in - sw_out - use + influx; }
};

namespace lake_listing_detail {

inline std::vector<double> numbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> v;
    double x = 0;
    while (in >> x) v.push_back(x);
    return v;
}

// The rows of `count` values below the first line at or after `from` that
// is one of `heads`, up to the first line that is not such a row; `from`
// ends on the last row.
inline std::vector<std::vector<double>> rows_below(const std::vector<std::string>& lst, std::size_t& from,
                                                   const std::vector<std::string>& heads, std::size_t count) {
    std::vector<std::vector<double>> rows;
    for (; from < lst.size(); ++from) {
        bool head = false;
        for (const std::string& h : heads) head = head || lst[from] == h;
        if (!head) continue;
        while (from + 1 < lst.size()) {
            std::vector<double> v = numbers(lst[from + 1]);
            if (v.size() != count) break;
            rows.push_back(v);
            ++from;
        }
        return rows;
    }
    return rows;
}

}  // namespace lake_listing_detail

// The step tables of a listing, in order, each with one row per lake;
// empty when a table is not whole.
inline std::vector<std::vector<LakeStep>> lake_tables(const std::vector<std::string>& lst) {
    using lake_listing_detail::rows_below;
    const std::vector<std::string> stage_heads = {" LAKE     STAGE     PRECIP       EVAP       RUNOFF",
                                                  " LAKE   STAGE     PRECIP       EVAP       RUNOFF"};
    std::vector<std::vector<LakeStep>> tables;
    for (std::size_t i = 0; i < lst.size(); ++i) {
        if (lst[i] != "                 HYDROLOGIC BUDGET SUMMARIES FOR SIMULATED LAKES") continue;
        const auto a = rows_below(lst, i, stage_heads, 5);
        const auto b = rows_below(lst, i, {" LAKE    INFLOW     OUTFLOW      INFLOW     OUTFLOW"}, 5);
        const auto c = rows_below(
            lst, i, {" LAKE     USE         INFLUX        VOLUME    SURFACE AREA   TIME STEP  CUMULATIVE"}, 7);
        if (a.empty() || a.size() != b.size() || a.size() != c.size()) return {};
        std::vector<LakeStep> lakes;
        for (std::size_t l = 0; l < a.size(); ++l) {
            lakes.push_back({a[l][1], a[l][2], a[l][3], a[l][4], b[l][1], b[l][2], b[l][3], b[l][4], c[l][1], c[l][2],
                             c[l][3], c[l][4], c[l][5], c[l][6]});
        }
        tables.push_back(lakes);
    }
    return tables;
}

// The step tables of a one-lake listing, in order; empty when a table is
// not whole or holds more than one lake.
inline std::vector<LakeStep> lake_steps(const std::vector<std::string>& lst) {
    std::vector<LakeStep> steps;
    for (const std::vector<LakeStep>& t : lake_tables(lst)) {
        if (t.size() != 1) return {};
        steps.push_back(t.front());
    }
    return steps;
}

// The records of a lake gage file after its head lines and its record at
// time 0, each as its numbers (a negative value may touch the field before
// it).
inline std::vector<std::vector<double>> gage_records(const std::vector<std::string>& file) {
    std::vector<std::vector<double>> r;
    const std::regex number("-?[0-9]+\\.[0-9]+(E[-+][0-9]+)?");
    for (std::size_t i = 3; i < file.size(); ++i) {
        std::vector<double> v;
        for (auto m = std::sregex_iterator(file[i].begin(), file[i].end(), number); m != std::sregex_iterator(); ++m)
            v.push_back(std::stod(m->str()));
        r.push_back(v);
    }
    return r;
}

}  // namespace pelorin::test
