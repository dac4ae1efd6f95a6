// The two lowest layers include nothing above them: a file of src/utilities/
// includes only headers of src/utilities/, a file of src/basic/ only headers
// of src/utilities/ and src/basic/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace pelorin::test {
namespace test_layers_test {

namespace fs = std::filesystem;

const fs::path SRC = fs::path(PELORIN_SOURCE_DIR) / "src";

// The folders of src/ that a file of `layer` may include from.
std::set<std::string> allowed_below(const std::string& layer) {
    if (layer == "utilities") return {"utilities"};
    return {"utilities", "basic"};
}

// The folder of src/ (its first path component) that an include directive
// names, or nothing when `line` is no include of a project header. Quoted
// and angle-bracketed names count alike; a name relative to the including
// file (`file_dir`, a folder under src/) belongs to that file's folder.
std::optional<std::string> included_folder(const std::string& line, const fs::path& file_dir) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') return std::nullopt;
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) return std::nullopt;
    const std::size_t open = line.find_first_of("\"<", at + 7);
    if (open == std::string::npos) return std::nullopt;
    const std::size_t close = line.find(line[open] == '"' ? '"' : '>', open + 1);
    if (close == std::string::npos) return std::nullopt;
    const fs::path name = line.substr(open + 1, close - open - 1);
    for (const fs::path& base : {file_dir, SRC}) {
        if (!fs::exists(base / name)) continue;
        const fs::path within = fs::weakly_canonical(base / name).lexically_relative(fs::weakly_canonical(SRC));
        if (within.empty() || *within.begin() == "..") return std::nullopt;
        return within.begin()->string();
    }
    return std::nullopt;
}

// The include lines of every file of src/<layer>/ that name a project header
// outside the folders the layer may include from.
std::vector<std::string> includes_from_above(const std::string& layer) {
    std::vector<std::string> found;
    const std::set<std::string> allowed = allowed_below(layer);
    for (const auto& e : fs::recursive_directory_iterator(SRC / layer)) {
        const auto ext = e.path().extension();
        if (!e.is_regular_file() || (ext != ".cpp" && ext != ".hpp")) continue;
        std::ifstream in(e.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            const auto folder = included_folder(line, e.path().parent_path());
            if (folder && allowed.count(*folder) == 0)
                found.push_back(fs::relative(e.path(), SRC).string() + ":" + std::to_string(n) + ": " + line);
        }
    }
    return found;
}

TEST(Layers, TheIncludeCheckNamesTheFolderOfEveryProjectHeader) {
    const fs::path basic = SRC / "basic";
    const struct {
        const char* line;
        std::optional<std::string> folder;
    } cases[] = {
        {"#include \"streams/sfr2/sfr2.hpp\"", "streams"},
        {"#include \"utilities/fortran_io.hpp\"", "utilities"},
        {"#include <basic/shared_data.hpp>", "basic"},
        {"  #  include \"aquifer/bcf4.hpp\"", "aquifer"},
        {"#include \"workspace.hpp\"", "basic"},              // beside the including file
        {"#include \"../overland/olf1.hpp\"", "overland"},
        {"#include <vector>", std::nullopt},
        {"#include \"gtest/gtest.h\"", std::nullopt},
        {"// #include \"streams/sfr2/sfr2.hpp\"", std::nullopt},
        {"#pragma once", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(included_folder(c.line, basic), c.folder) << c.line;
}

TEST(Layers, UtilitiesAndBasicIncludeNothingAboveThem) {
    for (const std::string layer : {"utilities", "basic"}) {
        std::ostringstream all;
        for (const auto& f : includes_from_above(layer)) all << f << "\n";
        EXPECT_TRUE(all.str().empty()) << "src/" << layer << " reaches up:\n" << all.str();
    }
}

}  // namespace test_layers_test
}  // namespace pelorin::test
