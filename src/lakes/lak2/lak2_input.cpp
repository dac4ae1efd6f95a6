// Define step, static input and stress-period input of the lakes of
// version 2.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "lakes/lak2/lak2.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace lak2_input {

// Both record-file prompts passed to open_package_unit below, for CLK and for STG, are exactly 45
// characters long; the input-file prompt is shorter.
constexpr int PROMPT_LENGTH = 45;
constexpr const char* BANNER = "(' LAK2 -- LAKE PACKAGE VERSION 2.2 5/5/96',' INPUT READ FROM UNIT',I5)";
// Start value of the running minimum in LakeSums. A lake without nodes keeps it as its lowest top,
// so it is then stored as value 3 and printed as the minimum stage.
constexpr float NO_NODE_TOP = 1.0e30f;

// The status of the read goes straight into check_read, so callers hold no error handling of their
// own. The items are the caller's variables, filled in place in format order.
template <class... A>
void read_record(const Lak2Package& p, std::string_view format, A&&... items) {
    fio::check_read(fio::read(p.unit, format, items...));
}

// Passes over records without decoding them, one line each; a count of 0 reads nothing. The
// prescan depends on every record taking exactly one line.
void skip_records(const Lak2Package& p, int count) {
    std::string line;
    for (int k = 0; k < count; ++k) fio::check_read(fio::read_line(p.unit, line));
}

void write_empty_line(const SharedData& s) { write_listing(s, "(A)", std::string()); }

// Called before the input file is opened and before NLAKES is stored, so a refused run has not yet
// overwritten the shared number of lakes.
void refuse_second_lake_package(const SharedData& s) {
    if (s.iunit(slots::LK3) < 1) return;
    stop_with_listing(s, "LAK with LK3",
                      "(1X,/1X,'LAK2 -- THE LAKE PACKAGE OF VERSION 2 (LAK, UNIT',I4,') AND THE LAKE PACKAGE OF "
                      "VERSION 3 (LK3, UNIT',I4,') CANNOT RUN TOGETHER:',/1X,'THEY KEEP THE NUMBER OF LAKES, "
                      "NLAKES, IN THE SAME PLACE')",
                      s.iunit(slots::LAK), s.iunit(slots::LK3));
}

void check_first_line(const SharedData& s, const Lak2Package& p) {
    std::string text;
    // Only the first 8 characters are taken and compared exactly, case included; the rest of the
    // line is free. The next read starts at the record with the number of lakes.
    read_record(p, "(A8)", fio::Chars{text, 8});
    if (text == "/*LAK2.2") return;
    refuse_layout(s, input_place(p.unit), "(' ERROR:  UNIT',I5,' IS NOT A LAK2.2 INPUT FILE')", p.unit);
}

void open_record_files(SharedData& s, const Lak2Package& p) {
    if (p.LAK2_CBC_UNIT < 1) {
        write_listing(s, "(5X,'CELL-BY-CELL FLOWS WILL NOT BE SAVED')");
    } else {
        write_listing(s, "(5X,'CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT',I5)", p.LAK2_CBC_UNIT);
        open_package_unit(s, p.LAK2_CBC_UNIT, "BINARY FILE TO SAVE LAK C-B-C FLO TERMS (CLK)", PROMPT_LENGTH, "CLK",
                          0, 0);
    }
    if (p.LAK2_STAGE_UNIT > 0) {
        write_listing(s, "(5X,'STAGE/RATE RECORDS WILL BE WRITTEN TO UNIT',I5)", p.LAK2_STAGE_UNIT);
        open_package_unit(s, p.LAK2_STAGE_UNIT, "FILE TO WRITE STAGE/RATE RECORDS OF LAK (STG)", PROMPT_LENGTH,
                          "STG", 0, 1);
        // The first 21 characters hold the name and time headings; each of the ten headings after
        // them is right-aligned in 15 characters, 171 in all. Changing the blanks at the start of
        // a piece shifts every column behind it.
        const std::string header = std::string("LAKE_NAME        TIME          STAGE         PRECIP") +
                                   "           EVAP         RUNOFF      STREAM_IN     STREAM_OUT" +
                                   "        SEEPAGE           AREA         VOLUME      NEW_STAGE";
        fio::check_write(fio::write(p.LAK2_STAGE_UNIT, "(A)", header));
    }
}

// The sign of the echo option decides the listing of the static input: below 0 nothing, 0 the
// settings table and the summary of each lake, above 0 also every inflow, outflow, rating part and
// node.
void write_options(SharedData& s, Lak2Package& p) {
    if (p.LAK2_ECHO_OPTION < 0)
        write_listing(s, "(5X,'NO ECHOING OF LAKE INPUTS')");
    else if (p.LAK2_ECHO_OPTION > 0)
        write_listing(s, "(5X,'FULL ECHOING OF LAKE INPUTS')");
    else
        write_listing(s, "(5X,'SUMMARY ECHOING OF LAKE INPUTS')");
    // A count of 0 or below becomes 1, so a step always has at least one sub-step; the count is
    // listed only from 2 up.
    if (p.LAK2_SUBSTEP_COUNT < 2)
        p.LAK2_SUBSTEP_COUNT = 1;
    else
        write_listing(s, "(5X,'NUMBER OF SUB-TIME-STEPS FOR TRANSIENT STAGE','UPDATING:',I5)", p.LAK2_SUBSTEP_COUNT);
}

// A count of record 4 below 0 would shrink the reservation under the
// records that follow it.
void check_count(const SharedData& s, const Lak2Package& p, int lake, const char* name, int value) {
    // Zero is allowed: a lake may have no nodes, no inflows or no outflows. The check runs in the
    // prescan and again when read_lake_geometry reads the same record.
    if (value >= 0) return;
    refuse_layout(s, input_place(p.unit), "(1X,/1X,'LAK2 -- RECORD 4 OF LAKE',I6,': ',A,' (',I10,') IS LESS THAN 0')",
                      lake, std::string(name), value);
}

// The totals from the counts of records 4 and 6; the file is left after
// records 1 and 2.
void prescan_totals(SharedData& s, Lak2Package& p) {
    const int nlakes = s.stream_lake.NLAKES;
    // Summed in 64 bits, because the counts of several lakes can together pass the 32-bit range
    // although each one fits it.
    std::int64_t nodes = 0, inflows = 0, outflows = 0, parts = 0;
    // The settings records of all lakes come first in the file, one per lake. After them each lake
    // has its own block: counts, inflows, outflows with their rating parts, nodes.
    skip_records(p, nlakes);
    for (int l = 1; l <= nlakes; ++l) {
        std::int32_t n = 0, i = 0, o = 0;
        // Only the three counts at the start of record 4 are decoded; MAXIMUM STAGE and the
        // conductance flag behind them are left to read_lake_geometry.
        read_record(p, "(3I10)", n, i, o);
        check_count(s, p, l, "NUMBER OF NODES", n);
        check_count(s, p, l, "NUMBER OF INFLOW STREAMS", i);
        check_count(s, p, l, "NUMBER OF OUTFLOW STREAMS", o);
        nodes += n;
        inflows += i;
        outflows += o;
        skip_records(p, i);
        for (int k = 1; k <= o; ++k) {
            std::int32_t count = 0;
            // The first ten columns hold the stream segment, which the totals do not need.
            read_record(p, "(10X,I10)", count);
            if (count < 0)
                refuse_layout(s, input_place(p.unit),
                                  "(1X,/1X,'LAK2 -- RECORD 6 OF LAKE',I6,', OUTFLOW',I6,': NUMBER OF RATING PARTS (',"
                                  "I10,') IS LESS THAN 0')",
                                  l, k, count);
            parts += count;
            // The rating parts follow directly after their own outflow, so they are skipped here
            // and not after the loop.
            skip_records(p, count);
        }
        // The node records close the block of a lake although their count stands first in record
        // 4.
        skip_records(p, n);
    }
    static constexpr std::int64_t most = std::numeric_limits<std::int32_t>::max();
    // Caps a sum instead of letting the cast wrap: 3000000000 becomes 2147483647, not a negative
    // total.
    auto narrow = [](std::int64_t v) { return static_cast<int>(std::min(v, most)); };
    p.LAK2_NODE_TOTAL = narrow(nodes);
    p.LAK2_INFLOW_TOTAL = narrow(inflows);
    p.LAK2_OUTFLOW_TOTAL = narrow(outflows);
    p.LAK2_PART_TOTAL = narrow(parts);
    // The tag line and the record with the number of lakes have been used already, so the next
    // read, in LAK2_READ_STATIC, must find the first settings record.
    fio::rewind(p.unit);
    skip_records(p, 2);
}

// The lengths, the start positions and p.reserved share one order: codes, state, nodes, inflows,
// outflows, parts. LAK2_TABLES looks the lengths up by the same index, so a table added or moved
// here must be added or moved there too.
void reserve_tables(SharedData& s, Lak2Package& p) {
    const std::int64_t n = s.stream_lake.NLAKES;
    // The products are formed in 64 bits, since a total that fits an int may no longer fit once
    // multiplied by the values per row.
    const std::array<std::int64_t, 6> lengths = {LAK2_CODE_VALUES * n,
                                                 LAK2_STATE_VALUES * n,
                                                 std::int64_t{LAK2_NODE_VALUES} * p.LAK2_NODE_TOTAL,
                                                 p.LAK2_INFLOW_TOTAL,
                                                 std::int64_t{LAK2_OUTFLOW_VALUES} * p.LAK2_OUTFLOW_TOTAL,
                                                 std::int64_t{LAK2_PART_VALUES} * p.LAK2_PART_TOTAL};
    int* starts[6] = {&p.LAKE_CODES_AT,      &p.LAKE_STATE_AT,       &p.NODE_TABLE_AT,
                      &p.INFLOW_SEGMENTS_AT, &p.OUTFLOW_TABLE_AT,    &p.RATING_PARTS_AT};
    std::int64_t total = 0;
    for (std::size_t k = 0; k < 6; ++k) {
        const std::int64_t length = lengths[k];
        // A length beyond the 32-bit range is handed to reserve_x as -1 rather than as a truncated
        // number, and its recorded length is 0.
        const bool fits = length <= std::numeric_limits<std::int32_t>::max();
        *starts[k] = s.ws.reserve_x(fits ? static_cast<int>(length) : -1);
        p.reserved[k] = fits ? static_cast<int>(length) : 0;
        total += length;
    }
    // Raised to 1 only after the lengths were taken, so an empty table still reserves 0 elements.
    // From here on these totals serve as the upper limit of the running indices.
    p.LAK2_INFLOW_TOTAL = std::max(p.LAK2_INFLOW_TOTAL, 1);
    p.LAK2_OUTFLOW_TOTAL = std::max(p.LAK2_OUTFLOW_TOTAL, 1);
    p.LAK2_PART_TOTAL = std::max(p.LAK2_PART_TOTAL, 1);
    write_listing(s, "(I10,' ELEMENTS OF X ARRAY ARE USED FOR LAKES')",
                  static_cast<std::int32_t>(std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max())));
    // X_NEXT_FREE is the 1-based position of the next free element, so one less is the number in
    // use.
    write_listing(s, "(I10,' ELEMENTS OF X ARRAY USED')", s.ws.X_NEXT_FREE - 1);
    write_empty_line(s);
}

// ---------------------------------------------------------------- static input

// An item as the refusals name it: "TOLERANCE OF LAKE 2".
std::string of_lake(std::string_view item, int lake) { return std::string(item) + " OF LAKE " + std::to_string(lake); }

// The modes whose stage is iterated with MAX ITER and TOLERANCE.
bool iterated_mode(int mode) { return mode == 2 || mode == 3; }

// A name with any non-blank character is returned as read. A blank one is replaced by the lake
// number right-aligned in ten characters, so lake 3 becomes nine blanks and a 3 and still fills
// the A10 column of the listing.
std::string lake_name(const std::string& read, int lake) {
    if (read.find_first_not_of(' ') != std::string::npos) return read;
    char number[16];
    std::snprintf(number, sizeof number, "%10d", lake);
    return number;
}

// Stores start stage, tolerance, mode and iteration limit of each lake. It has to run before
// read_lake_geometry, which needs the names for its listing and the modes for its check of MAXIMUM
// STAGE.
void read_lake_settings(SharedData& s, Lak2Package& p, const Lak2Tables& t) {
    const int nlakes = s.stream_lake.NLAKES;
    const bool echo = p.LAK2_ECHO_OPTION >= 0;
    if (echo)
        write_listing(s, "(/42X,'----STAGE SOLVER----'/' LAKE NAME   SIM MODE',7X,'START STAGE   MAX ITER   TOLERANCE'/1X,A)",
                      std::string(65, '-'));
    p.LAK2_LAKE_NAMES.assign(static_cast<std::size_t>(nlakes), std::string(10, ' '));
    for (int l = 1; l <= nlakes; ++l) {
        std::string name;
        std::int32_t mode = 0, max_iter = 0;
        float start = 0.0f, tolerance = 0.0f;
        read_record(p, "(A10,I10,F10.0,I10,F10.0)", fio::Chars{name, 10}, mode, start, max_iter, tolerance);
        check_input_value(s, p.unit, lak2_items::START_STAGE, start, of_lake("START STAGE", l));
        // The tolerance is checked only where an iteration will compare against it. For the other
        // modes, or with MAX ITER below 1, the field is stored as read without a check.
        if (iterated_mode(mode) && max_iter >= 1)
            check_input_value(s, p.unit, lak2_items::TOLERANCE, tolerance, of_lake("TOLERANCE", l));
        name = lake_name(name, l);
        p.LAK2_LAKE_NAMES[static_cast<std::size_t>(l - 1)] = name;
        t.value(1, l) = start;
        // Value 8 has two meanings. For modes 2 and 3 it stays the tolerance; for mode 1
        // LAK2_READ_PERIOD overwrites it with the rate of stage change.
        t.value(8, l) = tolerance;
        t.code(7, l) = mode;
        t.code(8, l) = max_iter;
        if (!echo) continue;
        // Modes 1, 2 and 3 are tested by number; every other value, 0 and negative ones included,
        // is a lake whose stage is set from the period input.
        if (mode == 1)
            write_listing(s, "(1X,A10,'  INTERP STAGE',1P,G15.6,7X,'N/A   N/A')", name, start);
        else if (mode == 2)
            write_listing(s, "(1X,A10,'  STEADY STATE',1P,G15.6,I10,G15.6)", name, start, max_iter, tolerance);
        else if (mode == 3)
            write_listing(s, "(1X,A10,'  TRANSIENT   ',1P,G15.6,I10,G15.6)", name, start, max_iter, tolerance);
        else
            write_listing(s, "(1X,A10,'  SET STAGE   ',1P,G15.6,7X,'N/A   N/A')", name, start);
    }
}

// The next row to fill in each table, counted from 1. The tables hold the rows of all lakes one
// after another, so one object runs through all lakes: with 3 nodes in lake 1 and 4 in lake 2, the
// nodes of lake 2 start at row 4 and the index ends at 8.
struct RunningIndex {
    int node = 1, inflow = 1, outflow = 1, part = 1;
};

void read_inflows(SharedData& s, Lak2Package& p, const Lak2Tables& t, int l, int count, RunningIndex& at) {
    const bool full = p.LAK2_ECHO_OPTION > 0;
    const std::string& name = p.LAK2_LAKE_NAMES[static_cast<std::size_t>(l - 1)];
    if (count > 0 && full) write_listing(s, "(/' LAKE INFLOW STREAMS FOR ',A,':')", name);
    for (int n = 1; n <= count; ++n) {
        std::int32_t segment = 0;
        read_record(p, "(I10)", segment);
        if (full) write_listing(s, "('   INFLOW NO.',I4,' = STREAM SEGMENT',I5)", n, segment);
        // The segment number is stored without a range check; LAK2_LAKE_BALANCE passes over
        // numbers outside the stream segments.
        t.inflows(static_cast<std::size_t>(at.inflow)) = segment;
        // The index stops at the last row instead of moving past it. With 2 inflows in total it
        // goes 1, 2 and stays 2; a later lake without inflows then records start 2 with count 0,
        // and nothing is read through it.
        if (at.inflow < p.LAK2_INFLOW_TOTAL) ++at.inflow;
    }
}

// A part applies at stages at or above its ABOVE stage; a datum above that
// would give a negative base (a negative outflow or no number at all).
void check_rating_part(const SharedData& s, const Lak2Package& p, int lake, int outflow, int part, float above,
                       float coefficient, float datum, float exponent) {
    const std::string of_part =
        " OF PART " + std::to_string(part) + " OF OUTFLOW " + std::to_string(outflow) + " OF LAKE " + std::to_string(lake);
    check_input_value(s, p.unit, lak2_items::ABOVE, above, "ABOVE" + of_part);
    check_input_value(s, p.unit, lak2_items::RATING_COEFFICIENT, coefficient, "RATING COEFFICIENT" + of_part);
    check_input_value(s, p.unit, lak2_items::DATUM, datum, "DATUM" + of_part);
    check_input_value(s, p.unit, lak2_items::RATING_EXPONENT, exponent, "RATING EXPONENT" + of_part);
    check_not_above(s, input_place(p.unit), "DATUM" + of_part, datum, "ITS ABOVE STAGE", above);
}

// Fills one outflow row with segment, number of parts and first part row, then the part rows
// themselves. The parts of all outflows of all lakes lie in one table, so that first row is the
// only link between them.
void read_outflows(SharedData& s, Lak2Package& p, const Lak2Tables& t, int l, int count, RunningIndex& at) {
    const bool full = p.LAK2_ECHO_OPTION > 0;
    const std::string& name = p.LAK2_LAKE_NAMES[static_cast<std::size_t>(l - 1)];
    if (count > 0 && full) write_listing(s, "(/' LAKE OUTFLOW STREAMS FOR ',A,':')", name);
    for (int k = 1; k <= count; ++k) {
        std::int32_t segment = 0, parts = 0;
        read_record(p, "(2I10)", segment, parts);
        if (full)
            write_listing(s, "('   OUTFLOW NO.',I4,' = STREAM SEGMENT',I5,' WITH A',I4,'-PART RATING EQUATION:')", k,
                          segment, parts);
        t.outflow(1, at.outflow) = segment;
        t.outflow(2, at.outflow) = parts;
        // Taken before the parts are read, while at.part still points at the first one. An outflow
        // with 0 parts gets the row of the next outflow here, but its count keeps rating_part from
        // looking at it.
        t.outflow(3, at.outflow) = at.part;
        if (at.outflow < p.LAK2_OUTFLOW_TOTAL) ++at.outflow;
        // Input order is kept because rating_part takes the first match. With ABOVE 20 listed
        // before ABOVE 10, a stage of 25 uses the part of 20 and a stage of 15 the part of 10;
        // listed the other way round, the part of 10 would serve both.
        for (int j = 1; j <= parts; ++j) {
            float above = 0.0f, coefficient = 0.0f, datum = 0.0f, exponent = 0.0f;
            read_record(p, "(4F10.0)", above, coefficient, datum, exponent);
            check_rating_part(s, p, l, k, j, above, coefficient, datum, exponent);
            if (full)
                write_listing(s, "(5X,'OUTFLOW = ',1P,G13.6,'*(STAGE-',G13.6,')**',G13.6,'  (ABOVE ',G13.6,')')",
                              coefficient, datum, exponent, above);
            // The row order is ABOVE, coefficient, datum, exponent, as in the record; the rating
            // functions address the values by these numbers.
            t.part(1, at.part) = above;
            t.part(2, at.part) = coefficient;
            t.part(3, at.part) = datum;
            t.part(4, at.part) = exponent;
            if (at.part < p.LAK2_PART_TOTAL) ++at.part;
        }
    }
}

void check_node_index(const SharedData& s, const Lak2Package& p, int lake, int node, const char* name, int value, const char* limit_name,
                      int limit) {
    // Both ends of the range are allowed. The check must come before the cell number is formed,
    // because a column past NCOL would otherwise yield the number of a cell in the next row.
    if (value >= 1 && value <= limit) return;
    refuse_layout(s, input_place(p.unit),
                      "(1X,/1X,'LAK2 -- RECORD 8 OF LAKE',I6,', NODE',I6,': ',A,' (',I10,') IS OUTSIDE 1 TO ',A,' (',"
                      "I10,')')",
                      lake, node, std::string(name), value, std::string(limit_name), limit);
}

// The values of record 8; the value read is a conductance with flag 1,
// else a hydraulic conductivity. The base of a lakebed cannot lie above
// its top.
void check_node_values(const SharedData& s, const Lak2Package& p, int lake, int node, int flag, float top, float bot,
                       float area, float value) {
    const std::string of_node = " OF NODE " + std::to_string(node) + " OF LAKE " + std::to_string(lake);
    check_input_value(s, p.unit, lak2_items::TOP, top, "TOP" + of_node);
    check_input_value(s, p.unit, lak2_items::BOT, bot, "BOT" + of_node);
    check_input_value(s, p.unit, lak2_items::AREA, area, "AREA" + of_node);
    if (flag == 1)
        check_input_value(s, p.unit, lak2_items::CONDUCTANCE, value, "CONDUCTANCE" + of_node);
    else
        check_input_value(s, p.unit, lak2_items::HYDRAULIC_CONDUCTIVITY, value, "HYDRAULIC CONDUCTIVITY" + of_node);
    check_not_above(s, input_place(p.unit), "BOT" + of_node, bot, "TOP", top);
}

struct LakeSums {
    float area = 0.0f, conductance = 0.0f, lowest_top = NO_NODE_TOP;
};

// Reads the nodes of one lake into consecutive rows, turns conductivities into conductances and
// returns the sums that read_lake_geometry stores and lists.
LakeSums read_nodes(SharedData& s, Lak2Package& p, const Lak2Tables& t, int l, int count, int flag,
                    RunningIndex& at) {
    const bool full = p.LAK2_ECHO_OPTION > 0;
    const std::string& name = p.LAK2_LAKE_NAMES[static_cast<std::size_t>(l - 1)];
    if (full)
        write_listing(s,
                      "(/' LAKE NODES FOR ',A,':'/'  NO.  LAY  ROW  COL',8X,'TOP',12X,'BOT',11X,'AREA',6X,"
                      "'CONDUCTANCE'/1X,A)",
                      name, std::string(79, '-'));
    LakeSums sums;
    for (int n = 1; n <= count; ++n) {
        std::int32_t layer = 0, row = 0, column = 0;
        float top = 0.0f, bot = 0.0f, area = 0.0f, value = 0.0f;
        read_record(p, "(3I10,4F10.0)", layer, row, column, top, bot, area, value);
        // A layer of 0 or below asks for a search down the column for the first active cell, and
        // the sign carries that request. Since 0 has no sign it becomes -1, a search that starts
        // in layer 1.
        const int stored_layer = layer == 0 ? -1 : layer;
        check_node_index(s, p, l, n, "LAYER", std::abs(stored_layer), "NLAY", s.NLAY);
        check_node_index(s, p, l, n, "ROW", row, "NROW", s.NROW);
        check_node_index(s, p, l, n, "COLUMN", column, "NCOL", s.NCOL);
        check_node_values(s, p, l, n, flag, top, bot, area, value);
        if (flag != 1) {
            // A hydraulic conductivity over the lakebed thickness.
            if (top == bot)
                refuse_layout(s, input_place(p.unit),
                                  "(1X,/1X,'LAK2 -- RECORD 8 OF LAKE ',A,', NODE',I6,': TOP (',1P,G13.6,') EQUALS BOT (',"
                                  "G13.6,'): NO CONDUCTANCE CAN BE FORMED FROM A HYDRAULIC CONDUCTIVITY')",
                                  name, n, top, bot);
            // Conductivity times area over thickness: 0.5 * 200 / (12 - 10) = 50. Equal TOP and
            // BOT were refused just above, so the divisor is not 0; with flag 1 the thickness is
            // not used and that refusal does not apply.
            value = value * area / (top - bot);
        }
        // Lists the layer as it was read, 0 or negative included, but the value as the conductance
        // formed from it.
        if (full) write_listing(s, "(4I5,1P,4G15.6)", n, layer, row, column, top, bot, area, value);
        const int cell = s.node(std::abs(stored_layer), row, column);
        // The sign goes over to the cell number: layer -2 is stored as the negative number of the
        // cell in layer 2. LAK2_NODE_CELL undoes this.
        t.node(1, at.node) = static_cast<float>(stored_layer < 0 ? -cell : cell);
        t.node(2, at.node) = top;
        t.node(3, at.node) = bot;
        t.node(4, at.node) = area;
        t.node(5, at.node) = value;
        ++at.node;
        // The sums are taken after the conversion, so the conductance total is the same kind of
        // quantity with either flag.
        sums.area += area;
        sums.conductance += value;
        sums.lowest_top = std::min(sums.lowest_top, top);
    }
    return sums;
}

void read_lake_geometry(SharedData& s, Lak2Package& p, const Lak2Tables& t) {
    // Declared outside the loop on purpose: restarting it for each lake would overwrite the rows
    // of the lake before.
    RunningIndex at;
    for (int l = 1; l <= s.stream_lake.NLAKES; ++l) {
        std::int32_t nodes = 0, inflows = 0, outflows = 0, flag = 0;
        float maximum = 0.0f;
        read_record(p, "(3I10,F10.0,I10)", nodes, inflows, outflows, maximum, flag);
        // Noted before the inflow, outflow and node records are read, so that a refusal of MAXIMUM
        // STAGE further down names the place of this record and not of the last node.
        const std::string counts_place = input_place(p.unit);
        check_input_value(s, p.unit, lak2_items::MAXIMUM_STAGE, maximum, of_lake("MAXIMUM STAGE", l));
        check_count(s, p, l, "NUMBER OF NODES", nodes);
        check_count(s, p, l, "NUMBER OF INFLOW STREAMS", inflows);
        check_count(s, p, l, "NUMBER OF OUTFLOW STREAMS", outflows);
        t.code(1, l) = nodes;
        t.code(2, l) = inflows;
        t.code(3, l) = outflows;
        // The starts are stored before the three readers move the indices on. Together with the
        // counts in codes 1 to 3 they are how the stage code finds the rows of a lake.
        t.code(4, l) = at.node;
        t.code(5, l) = at.inflow;
        t.code(6, l) = at.outflow;
        t.value(2, l) = maximum;
        // The order of these three calls is the order of the records in the file, the same one
        // prescan_totals walked through.
        read_inflows(s, p, t, l, inflows, at);
        read_outflows(s, p, t, l, outflows, at);
        const LakeSums sums = read_nodes(s, p, t, l, nodes, flag, at);
        // The iterated stages lie between the lowest node top and MAXIMUM
        // STAGE (a lake without nodes has no such range).
        if (iterated_mode(t.code(7, l)) && nodes > 0)
            check_not_below(s, counts_place, of_lake("MAXIMUM STAGE", l), maximum, "THE LOWEST NODE TOP",
                            sums.lowest_top);
        t.value(3, l) = sums.lowest_top;
        // Precipitation, evaporation, runoff and dry recharge stay zero until LAK2_READ_PERIOD
        // fills them.
        for (int k = 4; k <= 7; ++k) t.value(k, l) = 0.0f;
        t.value(9, l) = sums.area;
        if (p.LAK2_ECHO_OPTION < 0) continue;
        write_listing(s,
                      "(/' PHYSICAL DATA SUMMARY FOR ',A,':'/3X,I7,' NODES'/3X,I7,' INFLOW STREAMS'/3X,I7,"
                      "' OUTFLOW STREAMS'/'       MAXIMUM STAGE=',1P,G13.6/'       MINIMUM STAGE=',G13.6/"
                      "'          TOTAL AREA=',G13.6/'   TOTAL CONDUCTANCE=',G13.6)",
                      p.LAK2_LAKE_NAMES[static_cast<std::size_t>(l - 1)], nodes, inflows, outflows, maximum,
                      sums.lowest_top, sums.area, sums.conductance);
    }
}

// Record 10; the stage is read only by the modes that set it.
void check_period_rates(const SharedData& s, const Lak2Package& p, int lake, int mode, float precip, float evap,
                        float runoff, float dry, std::int32_t code, float stage) {
    check_input_value(s, p.unit, lak2_items::PRECIP, precip, of_lake("PRECIP", lake));
    check_input_value(s, p.unit, lak2_items::EVAP, evap, of_lake("EVAP", lake));
    check_input_value(s, p.unit, lak2_items::RUNOFF, runoff, of_lake("RUNOFF", lake));
    check_input_value(s, p.unit, lak2_items::DRY_RECH, dry, of_lake("DRY RECH", lake));
    check_input_value(s, p.unit, lak2_items::OUTPUT_CODE, code, of_lake("LAK2_OUTPUT_CODE", lake));
    // Modes 2 and 3 compute their stage, so whatever stands in the field is ignored for them.
    if (!iterated_mode(mode)) check_input_value(s, p.unit, lak2_items::STAGE, stage, of_lake("STAGE", lake));
}

}  // namespace lak2_input

using namespace lak2_input;

// Builds the tables anew from the start positions and recorded lengths at each call. They refer to
// the X array itself, so a stage written through one set of tables is what the next caller reads.
Lak2Tables LAK2_TABLES(SharedData& s, const Lak2Package& p) {
    auto n = [&](std::size_t k) { return static_cast<std::size_t>(p.reserved[k]); };
    Lak2Tables t;
    t.codes = s.ws.x_int(p.LAKE_CODES_AT, n(0));
    t.state = s.ws.x_real(p.LAKE_STATE_AT, n(1));
    t.nodes = s.ws.x_real(p.NODE_TABLE_AT, n(2));
    t.inflows = s.ws.x_int(p.INFLOW_SEGMENTS_AT, n(3));
    t.outflows = s.ws.x_int(p.OUTFLOW_TABLE_AT, n(4));
    t.parts = s.ws.x_real(p.RATING_PARTS_AT, n(5));
    return t;
}

// Opens the input and sizes the tables. The order is fixed: the number of lakes must be in s
// before the prescan, and the prescan must have set the totals before space is reserved.
void LAK2_ALLOCATE(SharedData& s, Lak2Package& p) {
    p.unit = s.iunit(slots::LAK);
    write_listing(s, BANNER, p.unit);
    refuse_second_lake_package(s);
    open_package_unit(s, p.unit, "INPUT FILE NAME FOR LAKE (LAK) PACKAGE", PROMPT_LENGTH, "LAK", 1, 1);
    check_first_line(s, p);
    std::int32_t nlakes = 0;
    read_record(p, "(5I10)", nlakes, p.LAK2_CBC_UNIT, p.LAK2_STAGE_UNIT, p.LAK2_ECHO_OPTION, p.LAK2_SUBSTEP_COUNT);
    write_listing(s, "(5X,I6,' LAKES IN THIS SIMULATION')", nlakes);
    // With no lakes the package switches itself off: its unit slot becomes 0, and neither the
    // record files are opened nor space reserved.
    if (nlakes < 1) {
        write_listing(s, "(5X,'NO LAKES -- LAK2 IS NOT ACTIVE')");
        write_empty_line(s);
        s.stream_lake.NLAKES = 0;
        s.iunit(slots::LAK) = 0;
        return;
    }
    s.stream_lake.NLAKES = nlakes;
    open_record_files(s, p);
    write_options(s, p);
    prescan_totals(s, p);
    reserve_tables(s, p);
}

// Expects the file where prescan_totals left it and the tables reserved by LAK2_ALLOCATE.
void LAK2_READ_STATIC(SharedData& s, Lak2Package& p) {
    write_listing(s, BANNER, p.unit);
    const Lak2Tables t = LAK2_TABLES(s, p);
    read_lake_settings(s, p, t);
    read_lake_geometry(s, p, t);
}

// Reads the rates of one stress period, or keeps the old ones. It must follow LAK2_READ_STATIC,
// whose modes decide what the stage field means for each lake.
void LAK2_READ_PERIOD(SharedData& s, Lak2Package& p) {
    write_listing(s, BANNER, p.unit);
    const Lak2Tables t = LAK2_TABLES(s, p);
    const int nlakes = s.stream_lake.NLAKES;
    std::int32_t count = 0;
    read_record(p, "(I10)", count);
    // Only the sign of this number matters. Below 0 the rates of the last period stay in force; 0
    // or above is followed by one record for every lake.
    if (count < 0) {
        write_listing(s, "(/' REUSING LAKE STRESS INFORMATION FROM LAST STRESS',' PERIOD')");
        // A mode-1 lake has completed its change by the end of the last period. Without the zero
        // rate it would go on rising or falling; with it the stage is held.
        for (int l = 1; l <= nlakes; ++l)
            if (t.code(7, l) == 1) t.value(8, l) = 0.0f;
        return;
    }
    write_listing(s,
                  "(/' LAKE STRESS INFORMATION:'//' LAKE NAME',6X,'PRECIP',11X,'EVAP',9X,'RUNOFF',7X,'DRY RECH',10X,"
                  "'STAGE'/1X,A)",
                  std::string(95, '-'));
    for (int l = 1; l <= nlakes; ++l) {
        float precip = 0.0f, evap = 0.0f, runoff = 0.0f, dry = 0.0f, stage = 0.0f;
        std::int32_t code = 0;
        read_record(p, "(4F10.0,I10,F10.0)", precip, evap, runoff, dry, code, stage);
        check_period_rates(s, p, l, t.code(7, l), precip, evap, runoff, dry, code, stage);
        t.value(4, l) = precip;
        t.value(5, l) = evap;
        t.value(6, l) = runoff;
        t.value(7, l) = dry;
        t.code(9, l) = code;
        const std::string& name = p.LAK2_LAKE_NAMES[static_cast<std::size_t>(l - 1)];
        const int mode = t.code(7, l);
        if (mode == 1) {
            write_listing(s, "(1X,A10,1P,5G15.6,' (FINAL)')", name, precip, evap, runoff, dry, stage);
            // The stage read is the one to reach at the end of the period, so the rate runs from
            // the current stage: from 100 to 106 over a PERLEN of 30 gives 0.2 per unit of time.
            // LAK2_LINK_STREAMS adds the rate times the step length.
            t.value(8, l) = (stage - t.value(1, l)) / s.PERLEN;
        } else if (mode == 2 || mode == 3) {
            write_listing(s, "(1X,A10,1P,4G15.6,8X,'N/A')", name, precip, evap, runoff, dry);
        } else {
            write_listing(s, "(1X,A10,1P,5G15.6)", name, precip, evap, runoff, dry, stage);
            // The remaining modes take the new stage at once, and it holds for the whole period.
            t.value(1, l) = stage;
        }
    }
    write_empty_line(s);
}

}  // namespace pelorin
