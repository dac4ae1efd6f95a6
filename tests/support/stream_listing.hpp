#pragma once
// The reach rows of the newer stream package's listing (after the heading
// line that holds "SEG.NO."), parsed into numbers.
#include <sstream>
#include <string>
#include <vector>

namespace pelorin::test {

struct StreamListingRow {
    int layer = 0, row = 0, column = 0, segment = 0, reach = 0;
    double in = 0, leakage = 0, out = 0, runoff = 0, precipitation = 0, et = 0, stage = 0, depth = 0, width = 0,
           conductance = 0, gradient = 0;
};

// The rows of the first stream listing in `lines`.
inline std::vector<StreamListingRow> stream_listing_rows(const std::vector<std::string>& lines) {
    std::vector<StreamListingRow> rows;
    bool in_table = false;
    for (const std::string& line : lines) {
        if (line.find("SEG.NO.") != std::string::npos) {
            in_table = true;
            continue;
        }
        if (!in_table || line.empty()) {
            if (!rows.empty()) break;
            continue;
        }
        std::istringstream in(line);
        StreamListingRow r;
        in >> r.layer >> r.row >> r.column >> r.segment >> r.reach >> r.in >> r.leakage >> r.out >> r.runoff >>
            r.precipitation >> r.et >> r.stage >> r.depth >> r.width >> r.conductance >> r.gradient;
        rows.push_back(r);
    }
    return rows;
}

}  // namespace pelorin::test
