#pragma once
// The unsaturated-zone budget tables and the unsaturated columns of the
// stream listing rows of a listing, parsed into numbers.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/listing_check.hpp"

namespace pelorin::test {

// One unsaturated-zone table: cumulative and rate columns of its three
// rows and the two percent discrepancies.
struct UzTable {
    int kstp = 0;
    double loss = 0, storage = 0, recharge = 0;            // cumulative
    double loss_rate = 0, storage_rate = 0, recharge_rate = 0;
    double cumulative_percent = 0, rate_percent = 0;
};

// The two values after " =" on a row of the table.
inline void row_values(const std::string& line, double& cumulative, double& rate) {
    const auto a = line.find(" =");
    const auto b = line.find(" =", a + 2);
    cumulative = std::stod(line.substr(a + 2, 18));
    rate = std::stod(line.substr(b + 2, 18));
}

inline std::vector<UzTable> uz_tables(const std::vector<std::string>& lst) {
    const std::string head = "  VOLUMETRIC BUDGET FOR UNSATURATED ZONE BENEATH STREAMS AT END OF TIME STEP";
    std::vector<UzTable> tables;
    for (std::size_t i = 0; i < lst.size(); ++i) {
        if (lst[i].rfind(head, 0) != 0) continue;
        UzTable t;
        t.kstp = std::stoi(lst[i].substr(head.size(), 4));
        for (std::size_t j = i + 1; j < lst.size() && j < i + 25; ++j) {
            const std::string& l = lst[j];
            if (l.find("STREAM LOSS =") != std::string::npos) row_values(l, t.loss, t.loss_rate);
            if (l.find("CHANGE IN STORAGE =") != std::string::npos) row_values(l, t.storage, t.storage_rate);
            if (l.find("RECHARGE TO GW =") != std::string::npos) row_values(l, t.recharge, t.recharge_rate);
            if (l.find("PERCENT DISCREPANCY =") != std::string::npos) {
                std::istringstream in(l.substr(l.find('=') + 1));
                std::string rest;
                in >> t.cumulative_percent >> rest >> rest >> rest >> t.rate_percent;
                break;
            }
        }
        tables.push_back(t);
    }
    return tables;
}

// The flow to the water table and the change in unsaturated storage of
// each stream listing row, in order (the rows of every reach of every
// listed step).
struct UzRow {
    double leakage = 0, to_water_table = 0, storage_change = 0;
};
inline std::vector<UzRow> uz_rows(const std::vector<std::string>& lst) {
    std::vector<UzRow> rows;
    for (std::size_t i = 0; i + 2 < lst.size(); ++i) {
        if (lst[i].find("SEG.NO.") == std::string::npos) continue;
        for (std::size_t j = i + 2; j < lst.size(); ++j) {
            std::istringstream in(lst[j]);
            double v[17];
            for (double& x : v) in >> x;
            if (in.fail()) break;
            rows.push_back({v[6], v[15], v[16]});
        }
    }
    return rows;
}

// The model table's rate discrepancy from its term rates; the printed
// figure when nothing flows at all.
inline double model_rate_percent(const BudgetTable& t) {
    return t.rate_total_in + t.rate_total_out == 0.0 ? t.rate_percent : rate_percent_discrepancy(t);
}

}  // namespace pelorin::test
