// The input guide (docs/input/) against the program. Every page is found
// when the tests run, so a new page needs no new test code:
// - every example of every page (its files are the fenced blocks whose info
//   string is "file <example>/<name>") is written into a fresh folder and run
//   with start mode 3 on its one name file; the run must end with exit
//   status 0, the lines of the example's "expect <example>/<name>" blocks
//   must stand in the files the run wrote, and every budget figure of its
//   listing that states how well the table closes (the volumetric and the
//   unsaturated-zone tables' "PERCENT DISCREPANCY =", the species mass
//   budgets' "(IN-OUT)*100/((IN+OUT)/2) =", the pipe budget's "PERCENT ERROR
//   =", the older lakes' "STEADY-STATE ERROR =") must lie within 0.01
//   percent;
// - the guide's table of file types is the README's name-file table, and a
//   type marked "written" has its page while one marked "to come" has none;
// - every package row of the driver's table of checked input items finds,
//   on its page, a table row per item whose "Accepts" column reads as the
//   item's domain does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "driver/input_items.hpp"
#include "support/listing_check.hpp"
#include "support/test_support.hpp"

namespace pelorin::test {
namespace input_guide_test {

namespace fs = std::filesystem;

fs::path guide_dir() { return fs::path(PELORIN_SOURCE_DIR) / "docs" / "input"; }

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Every page of the guide, by file name, in name order.
std::vector<std::string> page_names() {
    std::vector<std::string> names;
    if (!fs::is_directory(guide_dir())) return names;
    for (const auto& e : fs::directory_iterator(guide_dir()))
        if (e.is_regular_file() && e.path().extension() == ".md") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> page_lines(const std::string& page) {
    std::vector<std::string> lines = read_lines(guide_dir() / page);
    for (std::string& l : lines)
        if (!l.empty() && l.back() == '\r') l.pop_back();
    return lines;
}

// ---------------------------------------------------------------- examples

struct ExampleFile {
    std::string name;
    std::string text;
};

// One example of a page: its folder name and files, the lines its output
// files must hold, or what is wrong with its blocks.
struct Example {
    std::string page;
    std::string folder;
    std::vector<ExampleFile> files;
    std::vector<ExampleFile> expected;   // a file the run writes, and lines it holds in this order
    std::string fault;
};

constexpr const char* FILE_FENCE = "```file ";
constexpr const char* EXPECT_FENCE = "```expect ";

bool plain_name(const std::string& s) {
    if (s.empty() || s == "." || s == "..") return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
    });
}

// The examples of one page, in the order their first files stand.
std::vector<Example> page_examples(const std::string& page) {
    std::vector<Example> examples;
    const std::vector<std::string> lines = page_lines(page);
    auto example_for = [&](const std::string& folder) -> Example& {
        for (Example& e : examples)
            if (e.folder == folder) return e;
        examples.push_back({page, folder, {}, {}, ""});
        return examples.back();
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool input = lines[i].rfind(FILE_FENCE, 0) == 0;
        if (!input && lines[i].rfind(EXPECT_FENCE, 0) != 0) continue;
        const std::string fence = input ? FILE_FENCE : EXPECT_FENCE;
        const std::string path = trim(lines[i].substr(fence.size()));
        const auto slash = path.find('/');
        const std::string folder = path.substr(0, slash);
        const std::string name = slash == std::string::npos ? "" : path.substr(slash + 1);
        Example& e = example_for(plain_name(folder) ? folder : "bad_folder_name");
        const std::string at = page + ", line " + std::to_string(i + 1) + ": ";
        if (!plain_name(folder) || !plain_name(name)) e.fault += at + "\"" + path + "\" is not <example>/<name>\n";
        std::string text;
        std::size_t k = i + 1;
        while (k < lines.size() && rtrim(lines[k]) != "```") text += lines[k++] + "\n";
        if (k == lines.size()) e.fault += at + "the block of " + path + " has no closing fence\n";
        if (input) {
            for (const ExampleFile& f : e.files)
                if (f.name == name) e.fault += at + path + " is given twice\n";
            e.files.push_back({name, text});
        } else {
            e.expected.push_back({name, text});
        }
        i = k;
    }
    for (Example& e : examples) {
        if (e.files.empty()) e.fault += page + ": example " + e.folder + " has output blocks but no files\n";
        const auto nam = std::count_if(e.files.begin(), e.files.end(), [](const ExampleFile& f) {
            return lower(fs::path(f.name).extension().string()) == ".nam";
        });
        if (nam != 1) e.fault += page + ": example " + e.folder + " has " + std::to_string(nam) + " name files, not 1\n";
    }
    return examples;
}

// How a failing example names itself.
void PrintTo(const Example& e, std::ostream* os) { *os << e.page << ", example " << e.folder; }

// The last lines of a console: what the run said before it ended.
std::string console_end(const std::string& console) {
    const std::vector<std::string> lines = trimmed_lines_of(console);
    const std::size_t from = lines.size() > 12 ? lines.size() - 12 : 0;
    return joined(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end()));
}

std::vector<Example> all_examples() {
    std::vector<Example> all;
    for (const std::string& page : page_names())
        for (Example& e : page_examples(page)) all.push_back(std::move(e));
    return all;
}

std::string example_test_name(const ::testing::TestParamInfo<Example>& info) {
    std::string name = fs::path(info.param.page).stem().string() + "_" + info.param.folder;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// The file of the name file's first entry, which must be the listing's.
std::string listing_name(const std::string& name_file_text) {
    std::istringstream in(name_file_text);
    std::string line;
    while (std::getline(in, line)) {
        if (trim(line).empty() || line[0] == '#') continue;
        // Words are separated by blanks, commas or tabs.
        std::replace_if(line.begin(), line.end(), [](char c) { return c == ',' || c == '\t'; }, ' ');
        std::istringstream words(line);
        std::string type, unit, file;
        words >> type >> unit >> file;
        return lower(type) == "list" ? file : "";
    }
    return "";
}

// A figure of a listing that says how well a budget table closes.
struct ClosureFigure {
    int line = 0;          // 1-based
    std::string label;
    bool number = false;   // false: the field does not read as a number (asterisks)
    double percent = 0.0;
};

// Every closure figure of a listing: each label, wherever it stands on a
// line (a table prints it for the cumulative and the step column), is
// followed by its value.
std::vector<ClosureFigure> closure_figures(const std::vector<std::string>& listing) {
    static const char* const LABELS[] = {"PERCENT DISCREPANCY =", "(IN-OUT)*100/((IN+OUT)/2) =", "PERCENT ERROR =",
                                         "STEADY-STATE ERROR ="};
    std::vector<ClosureFigure> figures;
    for (std::size_t i = 0; i < listing.size(); ++i) {
        for (const char* label : LABELS) {
            const std::string l(label);
            for (auto at = listing[i].find(l); at != std::string::npos; at = listing[i].find(l, at + l.size())) {
                const std::string rest = listing[i].substr(at + l.size());
                char* end = nullptr;
                const double v = std::strtod(rest.c_str(), &end);
                figures.push_back({static_cast<int>(i + 1), l, end != rest.c_str() && std::isfinite(v), v});
            }
        }
    }
    return figures;
}

class GuideExample : public ::testing::TestWithParam<Example> {};

TEST_P(GuideExample, RunsAndItsBudgetsClose) {
    const Example& e = GetParam();
    ASSERT_TRUE(e.fault.empty()) << e.fault;
    TempDir dir("guide");
    std::string name_file, listing;
    for (const ExampleFile& f : e.files) {
        write_text(dir / f.name, f.text);
        if (lower(fs::path(f.name).extension().string()) == ".nam") {
            name_file = f.name;
            listing = listing_name(f.text);
        }
    }
    ASSERT_FALSE(listing.empty()) << e.page << ", example " << e.folder << ": the first entry of " << name_file
                                  << " must be LIST";
    const RunResult r = run_program(dir.path(), {"3", name_file});
    const std::vector<std::string> lst = trimmed_lines(dir / listing);
    EXPECT_EQ(r.exit_status, 0) << e.page << ", example " << e.folder << ", the end of the console:\n"
                                << console_end(r.console);
    const std::vector<ClosureFigure> figures = closure_figures(lst);
    EXPECT_FALSE(figures.empty()) << e.page << ", example " << e.folder << ": " << listing << " holds no budget table";
    for (const ClosureFigure& f : figures) {
        EXPECT_TRUE(f.number && std::fabs(f.percent) <= 0.01)
            << e.page << ", example " << e.folder << ", " << listing << " line " << f.line << ": "
            << lst[static_cast<std::size_t>(f.line - 1)];
    }
    // The figures the page quotes: each line stands in the file, in the
    // page's order (trailing blanks aside).
    for (const ExampleFile& x : e.expected) {
        const std::vector<std::string> got = trimmed_lines(dir / x.name);
        int at = 0;
        for (const std::string& line : trimmed_lines_of(x.text)) {
            const int found = find_block(got, {line}, at);
            EXPECT_GE(found, 0) << e.page << ", example " << e.folder << ": " << x.name
                                << " does not hold, after the lines before it on the page:\n" << line;
            if (found >= 0) at = found + 1;
        }
    }
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GuideExample);
INSTANTIATE_TEST_SUITE_P(Pages, GuideExample, ::testing::ValuesIn(all_examples()), example_test_name);

// The pieces the checks below rely on, on texts made for them.
TEST(GuideMechanism, FindsExamplesAndClosureFigures) {
    const std::vector<std::string> listing = {
        " PERCENT DISCREPANCY =           0.00     PERCENT DISCREPANCY =           0.02",
        "0               (IN-OUT)*100/((IN+OUT)/2) = -1.0000000E-03 %",
        "     PERCENT ERROR =  ****************      PERCENT ERROR =  0.0000000",
    };
    const std::vector<ClosureFigure> f = closure_figures(listing);
    ASSERT_EQ(f.size(), 5u);
    EXPECT_DOUBLE_EQ(f[1].percent, 0.02);
    EXPECT_EQ(f[2].line, 2);
    EXPECT_DOUBLE_EQ(f[2].percent, -1.0e-3);
    EXPECT_FALSE(f[3].number);
    EXPECT_TRUE(f[4].number);
    EXPECT_EQ(listing_name("# a model\n\nLIST 6 m.lst\nBAS 1 m.bas\n"), "m.lst");
    EXPECT_EQ(listing_name("BAS 1 m.bas\nLIST 6 m.lst\n"), "");
}

// ---------------------------------------------------------------- tables

using Row = std::vector<std::string>;

// The cells of a table line ("| a | b |"), trimmed; empty when the line is
// not a table line.
Row table_cells(const std::string& line) {
    const std::string t = trim(line);
    if (t.size() < 2 || t.front() != '|') return {};
    Row cells;
    std::string cell;
    for (std::size_t i = 1; i < t.size(); ++i) {
        if (t[i] == '\\' && i + 1 < t.size() && t[i + 1] == '|') {
            cell += '|';
            ++i;
        } else if (t[i] == '|') {
            cells.push_back(trim(cell));
            cell.clear();
        } else {
            cell += t[i];
        }
    }
    if (!trim(cell).empty()) cells.push_back(trim(cell));
    return cells;
}

bool separator_row(const Row& cells) {
    return !cells.empty() && std::all_of(cells.begin(), cells.end(), [](const std::string& c) {
        return !c.empty() && c.find_first_not_of("-: ") == std::string::npos;
    });
}

// One table of a text: its header cells and body rows.
struct Table {
    Row header;
    std::vector<Row> rows;
    int column(const std::string& head) const {
        const auto at = std::find(header.begin(), header.end(), head);
        return at == header.end() ? -1 : static_cast<int>(at - header.begin());
    }
};

std::vector<Table> tables_of(const std::vector<std::string>& lines) {
    std::vector<Table> tables;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const Row header = table_cells(lines[i]);
        if (header.empty() || !separator_row(table_cells(lines[i + 1]))) continue;
        Table t{header, {}};
        std::size_t k = i + 2;
        for (; k < lines.size(); ++k) {
            Row cells = table_cells(lines[k]);
            if (cells.empty()) break;
            t.rows.push_back(std::move(cells));
        }
        tables.push_back(std::move(t));
        i = k;
    }
    return tables;
}

// The lines of a text's section "## <title>", up to the next "## ".
std::vector<std::string> section(const std::vector<std::string>& lines, const std::string& title) {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& l : lines) {
        if (l.rfind("## ", 0) == 0) in = trim(l.substr(3)) == title;
        else if (in) out.push_back(l);
    }
    return out;
}

std::string unquoted(const std::string& cell) {
    if (cell.size() >= 2 && cell.front() == '`' && cell.back() == '`') return cell.substr(1, cell.size() - 2);
    return "";
}

// ---------------------------------------------------------------- file types

// The types of the README's name-file table, in its order.
std::vector<std::string> readme_file_types() {
    std::vector<std::string> types;
    const auto lines = read_lines(fs::path(PELORIN_SOURCE_DIR) / "README.md");
    for (const Table& t : tables_of(section(lines, "The name file")))
        for (const Row& r : t.rows)
            if (!unquoted(r[0]).empty()) types.push_back(unquoted(r[0]));
    return types;
}

// The page a file type is described on.
std::string page_of(const std::string& type) {
    if (type == "LIST" || type == "DATA" || type == "DATA(BINARY)") return "name-file.md";
    return lower(type) + ".md";
}

// A row of the guide's table of file types.
struct GuideType {
    std::string type, page, status;
};

std::vector<GuideType> guide_file_types() {
    std::vector<GuideType> types;
    for (const Table& t : tables_of(section(page_lines("README.md"), "File types"))) {
        const int type = t.column("File type"), page = t.column("Page"), status = t.column("Status");
        if (type < 0 || page < 0 || status < 0) continue;
        for (const Row& r : t.rows) {
            const auto cell = [&](int c) { return c < static_cast<int>(r.size()) ? r[static_cast<std::size_t>(c)] : ""; };
            // The page cell is a link once the page is written: the file name is the text in brackets.
            std::string p = cell(page);
            if (!p.empty() && p.front() == '[') p = p.substr(1, p.find(']') - 1);
            types.push_back({unquoted(cell(type)), trim(p), cell(status)});
        }
    }
    return types;
}

const GuideType* guide_row(const std::vector<GuideType>& rows, const std::string& type) {
    for (const GuideType& g : rows)
        if (g.type == type) return &g;
    return nullptr;
}

// The sections of a package page, in this order.
const char* const PACKAGE_SECTIONS[] = {"Switching it on", "Records", "Options", "Output", "Needs and excludes",
                                        "Example"};

// What is wrong with the layout of a package page; empty when nothing.
std::string package_page_layout(const std::string& type, const std::string& page) {
    const std::vector<std::string> lines = page_lines(page);
    std::string faults;
    if (lines.empty() || lines[0].rfind("# " + type + " — ", 0) != 0)
        faults += page + ": the first line must be \"# " + type + " — <what it is>\"\n";
    std::size_t at = 0;
    for (const char* title : PACKAGE_SECTIONS) {
        const auto found = std::find(lines.begin() + static_cast<std::ptrdiff_t>(std::min(at, lines.size())),
                                     lines.end(), std::string("## ") + title);
        if (found == lines.end()) {
            faults += page + ": no section \"## " + title + "\" after the sections before it\n";
            continue;
        }
        at = static_cast<std::size_t>(found - lines.begin()) + 1;
    }
    if (page_examples(page).empty()) faults += page + ": no example (a block \"```file <example>/<name>\")\n";
    return faults;
}

TEST(InputGuide, EveryFileTypeOfTheNameFileHasItsPage) {
    const std::vector<std::string> types = readme_file_types();
    ASSERT_GT(types.size(), 40u) << "README.md: no name-file table under \"## The name file\"";
    const std::vector<GuideType> guide = guide_file_types();
    std::vector<std::string> to_come;
    for (const std::string& type : types) {
        const GuideType* g = guide_row(guide, type);
        if (g == nullptr) {
            ADD_FAILURE() << "docs/input/README.md: the file type " << type << " of README.md has no row";
            continue;
        }
        EXPECT_EQ(g->page, page_of(type)) << "docs/input/README.md, row of " << type;
        const bool exists = fs::is_regular_file(guide_dir() / page_of(type));
        if (g->status == "written") {
            EXPECT_TRUE(exists) << type << " is marked written, but docs/input/" << page_of(type) << " is missing";
            if (exists && page_of(type) != "name-file.md") {
                const std::string faults = package_page_layout(type, page_of(type));
                EXPECT_TRUE(faults.empty()) << faults;
            }
        } else if (g->status == "to come") {
            EXPECT_FALSE(exists) << "docs/input/" << page_of(type) << " exists: mark " << type << " written";
            to_come.push_back(type);
        } else {
            ADD_FAILURE() << "docs/input/README.md, row of " << type << ": status \"" << g->status
                          << "\" is neither \"written\" nor \"to come\"";
        }
    }
    for (const GuideType& g : guide)
        EXPECT_NE(std::find(types.begin(), types.end(), g.type), types.end())
            << "docs/input/README.md: " << g.type << " is no file type of README.md's name-file table";
    if (!to_come.empty()) {
        std::string list;
        for (const std::string& t : to_come) list += " " + t;
        std::cout << "[ pages  ] to come:" << list << "\n";
    }
}

TEST(InputGuide, EveryPageIsInTheContentsAndTheReadmeLinksTheGuide) {
    std::string contents;
    for (const std::string& l : page_lines("README.md")) contents += l + "\n";
    for (const std::string& page : page_names()) {
        if (page == "README.md") continue;
        EXPECT_NE(contents.find("(" + page + ")"), std::string::npos) << "docs/input/README.md does not link " << page;
    }
    // The README's first screen leads to the guide and to its walk-through.
    const auto readme = read_lines(fs::path(PELORIN_SOURCE_DIR) / "README.md");
    std::string first_screen;
    for (std::size_t i = 0; i < readme.size() && i < 40; ++i) first_screen += readme[i] + "\n";
    EXPECT_NE(first_screen.find("(docs/input/README.md)"), std::string::npos);
    if (fs::is_regular_file(guide_dir() / "first-model.md")) {
        EXPECT_NE(first_screen.find("(docs/input/first-model.md)"), std::string::npos);
    }
}

// ---------------------------------------------------------------- checked items

// What is wrong with a page's rows of the checked items of its package;
// empty when nothing. A row of an item is a table row whose first cell is
// the item's name in backticks, in a table with an "Accepts" column.
std::string checked_item_rows(const std::vector<std::string>& page, std::span<const InputItem> items,
                              const std::string& page_name) {
    std::multimap<std::string, std::string> rows;   // item name -> its "Accepts" cells
    for (const Table& t : tables_of(page)) {
        const int accepts = t.column("Accepts");
        if (accepts < 0) continue;
        for (const Row& r : t.rows)
            if (!unquoted(r[0]).empty() && accepts < static_cast<int>(r.size()))
                rows.emplace(unquoted(r[0]), r[static_cast<std::size_t>(accepts)]);
    }
    std::string faults;
    std::set<std::string> names;
    for (const InputItem& item : items) {
        const std::string name(item.name), text = domain_text(item.accepts);
        names.insert(name);
        const auto [first, last] = rows.equal_range(name);
        if (first == last) faults += page_name + ": no row for the checked item `" + name + "` (accepts " + text + ")\n";
        if (std::none_of(first, last, [&](const auto& r) { return r.second == text; }) && first != last)
            faults += page_name + ": the rows of `" + name + "` do not say that it accepts " + text + "\n";
    }
    // A row of a checked item says what one of the items of that name accepts.
    for (const std::string& name : names) {
        const auto [first, last] = rows.equal_range(name);
        for (auto r = first; r != last; ++r) {
            const bool known = std::any_of(items.begin(), items.end(), [&](const InputItem& i) {
                return i.name == name && domain_text(i.accepts) == r->second;
            });
            if (!known) faults += page_name + ": `" + name + "` accepts \"" + r->second + "\" in a row of the page\n";
        }
    }
    return faults;
}

TEST(InputGuide, CheckedItemsStandOnTheirPagesWithTheirDomains) {
    const std::vector<GuideType> guide = guide_file_types();
    for (const PackageInputItems& package : ALL_INPUT_ITEMS()) {
        const std::string type(package.file_type);
        const GuideType* g = guide_row(guide, type);
        if (g != nullptr && g->status == "to come") continue;   // checked once its page is written
        ASSERT_TRUE(fs::is_regular_file(guide_dir() / page_of(type))) << "no page docs/input/" << page_of(type);
        const std::string faults = checked_item_rows(page_lines(page_of(type)), package.items, page_of(type));
        EXPECT_TRUE(faults.empty()) << faults;
    }
}

TEST(GuideMechanism, ComparesTheAcceptsColumnWithTheDomains) {
    const std::vector<std::string> page = {
        "| Item | Position | Type | Meaning | Default / blank | Accepts |",
        "|---|---|---|---|---|---|",
        "| `HCLOSE` | 2nd item | real | closure (L) | 0 | above 0 |",
        "| `MXITER` | 1st item | integer | iterations | 0 | 0 or more |",
    };
    const InputItem right[] = {{"HCLOSE", positive()}, {"MXITER", not_negative()}};
    EXPECT_EQ(checked_item_rows(page, right, "p.md"), "");
    const InputItem wrong[] = {{"HCLOSE", positive()}, {"MXITER", at_least(1)}, {"RELAX", relaxation()}};
    EXPECT_EQ(checked_item_rows(page, wrong, "p.md"),
              "p.md: the rows of `MXITER` do not say that it accepts 1 or more\n"
              "p.md: no row for the checked item `RELAX` (accepts (0, 2])\n"
              "p.md: `MXITER` accepts \"0 or more\" in a row of the page\n");
}

}  // namespace input_guide_test
}  // namespace pelorin::test
