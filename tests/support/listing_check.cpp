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
        at = found + static_cast<int>(block.size());
    }
    return true;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

}  // namespace pelorin::test
