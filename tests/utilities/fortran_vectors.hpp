#pragma once
// Reading of the reference tables of formatted transfers (tab-separated, a
// header line first, texts between double quotes).
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pelorin::test {

using TsvRow = std::vector<std::string>;

inline std::vector<TsvRow> read_tsv(const std::string& name) {
    std::ifstream in(std::string(PELORIN_VECTORS_DIR) + "/" + name);
    std::vector<TsvRow> rows;
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (header) {
            header = false;
            continue;
        }
        TsvRow row;
        std::stringstream s(line);
        std::string field;
        while (std::getline(s, field, '\t')) row.push_back(field);
        rows.push_back(row);
    }
    return rows;
}

// The text between the outer double quotes of a table field.
inline std::string unquote(const std::string& f) {
    if (f.size() >= 2 && f.front() == '"' && f.back() == '"') return f.substr(1, f.size() - 2);
    return f;
}

inline float float_from_hex(const std::string& h) {
    std::uint32_t bits = static_cast<std::uint32_t>(std::stoul(h, nullptr, 16));
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

inline double double_from_hex(const std::string& h) {
    std::uint64_t bits = std::stoull(h, nullptr, 16);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

inline std::int32_t int_from_hex(const std::string& h) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(std::stoul(h, nullptr, 16)));
}

}  // namespace pelorin::test
