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

}  // namespace pelorin::test
