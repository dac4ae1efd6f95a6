// The conduit output control file: one value per line, as the first item of
// the line; blank lines and lines with "#" in column 1 stand anywhere.
#include <algorithm>
#include <string>
#include <string_view>

#include "conduits/cfp1.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/opener.hpp"

namespace pelorin {
namespace {

constexpr std::size_t LINE_LENGTH = 80;   // characters beyond are not read
constexpr std::size_t ITEM_WIDTH = 5;     // the item is read as I5
// The time-series files are named by four digits of the node or tube number.
constexpr int TIME_SERIES_NUMBER_LIMIT = 9999;
constexpr const char* INPUT_PROMPT = "INPUT FOR CONDUIT FLOW OUTPUT (CFO) PACKAGE ";

bool is_separator(char ch) { return ch == ' ' || ch == ','; }

void report_read_error(int unit, int list_unit, std::string_view name) {
    fio::check_write(fio::write_list(list_unit, std::string_view("READ ERROR UNIT"), unit));
    fio::check_write(fio::write_list(list_unit, std::string_view("PARAMETER "), name));
}

// The number read for `name` from `unit` chooses entry `number` of `flags`,
// which must exist and have a time-series file name of four digits; the
// refusal names the file and the line the number was read from.
void choose(const SharedData& s, int unit, ConduitArray<std::int32_t>& flags, int number, const char* name,
            const char* entry, const char* limit_name) {
    const int limit = flags.extent(1);
    std::string problem;
    if (number < 1 || number > limit) {
        problem = std::string(entry) + " " + std::to_string(number) + " IS OUTSIDE 1 TO " + limit_name + " (" +
                  std::to_string(limit) + ")";
    } else if (number > TIME_SERIES_NUMBER_LIMIT) {
        problem = std::string(entry) + " " + std::to_string(number) +
                  " IS ABOVE 9999, THE LARGEST NUMBER A TIME-SERIES FILE NAME CAN HOLD";
    } else {
        flags(number) = 1;
        return;
    }
    refuse_input(s, input_place(unit), std::string(name) + ": " + problem);
}

}  // namespace

void CFP1_READ_CHECKED_VALUE(int& value, int unit, int list_unit, std::string_view name) {
    std::string line;
    for (;;) {
        if (fio::read_line(unit, line) != fio::Io::Ok) return report_read_error(unit, list_unit, name);
        if (line.size() > LINE_LENGTH) line.resize(LINE_LENGTH);
        if (line.find_first_not_of(' ') == std::string::npos || line[0] == '#') continue;
        break;
    }
    std::size_t first = 0;
    while (first < line.size() && is_separator(line[first])) ++first;
    if (first == line.size()) return report_read_error(unit, list_unit, name);
    std::size_t last = first;
    while (last < line.size() && !is_separator(line[last])) ++last;
    const std::string item = line.substr(first, std::min(last - first, ITEM_WIDTH));
    int read = 0;
    if (fio::read_from(item, "(I5)", read) != fio::Io::Ok) return report_read_error(unit, list_unit, name);
    value = read;
    fio::check_write(fio::write_list(list_unit, name, value));
}

void CFP1_READ_OUTPUT_CONTROL(SharedData& s, ConduitData& c, int COC_UNIT) {
    ConduitOutputControl& oc = c.output_control.emplace();
    oc.NODE_TS_FLAG.create(s, "NODE_TS_FLAG", c.MXNODE);
    oc.TUBE_TS_FLAG.create(s, "TUBE_TS_FLAG", c.MXTUBE);
    fio::check_write(
        fio::write_list(s.LIST_UNIT, std::string_view("READING CONDUIT OUTPUT CONTROL FROM UNIT"), COC_UNIT));
    if (!fio::is_connected(COC_UNIT)) UTIL_OPEN_FILE(s, INPUT_PROMPT, "CFO", 1, 1, COC_UNIT);

    const int in = COC_UNIT;
    CFP1_READ_CHECKED_VALUE(oc.NNODES, in, s.LIST_UNIT, "NNODES  ");
    for (int k = 1; k <= oc.NNODES; ++k) {
        CFP1_READ_CHECKED_VALUE(oc.TSNO, in, s.LIST_UNIT, "TSNO    ");
        choose(s, in, oc.NODE_TS_FLAG, oc.TSNO, "TSNO", "NODE", "MXNODE");
    }
    CFP1_READ_CHECKED_VALUE(oc.NOTSNO, in, s.LIST_UNIT, "NOTSNO  ");
    CFP1_READ_CHECKED_VALUE(oc.NTUBES, in, s.LIST_UNIT, "NTUBES  ");
    for (int k = 1; k <= oc.NTUBES; ++k) {
        CFP1_READ_CHECKED_VALUE(oc.TSTU, in, s.LIST_UNIT, "TSTU    ");
        choose(s, in, oc.TUBE_TS_FLAG, oc.TSTU, "TSTU", "TUBE", "MXTUBE");
    }
    CFP1_READ_CHECKED_VALUE(oc.NOTSTU, in, s.LIST_UNIT, "NOTSTU  ");
}

}  // namespace pelorin
