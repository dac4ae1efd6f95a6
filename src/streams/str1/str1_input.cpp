// Define step and stress-period input of the reach-list stream package.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "streams/str1/str1.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace {

constexpr int PROMPT_LENGTH = 45;
constexpr const char* ID = "STR1";
constexpr const char* BANNER = "('0STRM -- STREAM PACKAGE, VERSION 2, 12/18/90 ','INPUT READ FROM UNIT',I3)";

// Fills the closing A edit of the reach and channel headings, so the same dashed line ends both.
const std::string RULE = std::string(3, ' ') + std::string(110, '-');

// Reads the next record of the package's input unit into the items and passes the outcome to
// fio::check_read. The items go on as named references, so fio::read fills the caller's own
// variables. p.unit must be set before the first call, which STR1_ALLOCATE does in its first
// statement.
template <class... A>
void read_record(const Str1Package& p, std::string_view format, A&&... items) {
    fio::check_read(fio::read(p.unit, format, items...));
}

// Stops the define step when slot SFR holds a unit of 1 or more. STR1_ALLOCATE calls it before
// read_options, because read_options overwrites the shared NSS.
void refuse_second_stream_package(const SharedData& s) {
    if (s.iunit(slots::SFR) < 1) return;
    stop_with_listing(s, "STR with SFR",
                      "(1X,/1X,'STR1 -- THE STREAM PACKAGE (STR, UNIT',I4,') AND THE STREAMFLOW-ROUTING PACKAGE "
                      "(SFR, UNIT',I4,') CANNOT RUN TOGETHER:',/1X,'THEY KEEP NSS, THE LISTING FLAG AND THE REACH AND "
                      "DIVERSION TABLES IN THE SAME PLACES')",
                      s.iunit(slots::STR), s.iunit(slots::SFR));
}

void read_options(SharedData& s, Str1Package& p) {
    // NSS lives in the shared interface and not in the package struct, so it is read into a local
    // first and stored after the lower bound has been applied.
    int nss = 0;
    // The items follow the record: five integers, the real constant, then the two output units.
    // Moving an item would shift every later field.
    read_record(p, "(5I10,F10.0,2I10)", p.MXSTRM, nss, p.STR_TRIBUTARY_MAX, p.STR_DIVERSION_FLAG,
                p.STR_STAGE_OPTION, p.STR_MANNING_CONSTANT, p.STR_LEAKAGE_UNIT, p.STR_FLOW_OUT_UNIT);
    // Negative counts become 0. Both counts size tables in reserve_tables, and STR1_READ_PERIOD
    // treats an MXSTRM below 1 as nothing to read.
    p.MXSTRM = std::max(p.MXSTRM, 0);
    s.stream_lake.NSS = std::max(nss, 0);
}

void print_options(SharedData& s, const Str1Package& p) {
    write_listing(s,
                  "(1X,'MAXIMUM OF',I5,' STREAM NODES',/,/1X,'NUMBER OF STREAM SEGMENTS IS ',I5,"
                  "/,/1X,'NUMBER OF STREAM TRIBUTARIES IS ',I5,//)",
                  p.MXSTRM, s.stream_lake.NSS, p.STR_TRIBUTARY_MAX);
    // Unlike the other two counts, a negative tributary count is refused and not raised to 0. The
    // check has to come before reserve_tables, which asks for STR_TRIBUTARY_MAX + 3 elements per
    // segment: with -2 a segment would get one element for the three it always needs.
    if (p.STR_TRIBUTARY_MAX < 0)
        refuse_layout(s, input_place(p.unit), "(1X,/1X,'STR1 -- RECORD 1: STR_TRIBUTARY_MAX (',I8,') IS LESS THAN 0')",
                          p.STR_TRIBUTARY_MAX);
    if (p.STR_DIVERSION_FLAG > 0) write_listing(s, "(1X,'DIVERSIONS FROM STREAMS HAVE BEEN SPECIFIED')");
    if (p.STR_STAGE_OPTION > 0)
        write_listing(s, "(1X,'STREAM STAGES WILL BE CALCULATED USING A CONSTANT OF',F10.4)",
                      p.STR_MANNING_CONSTANT);
}

void open_record_units(SharedData& s, const Str1Package& p) {
    // A negative leakage unit opens nothing here. It selects the printed reach table at the end of
    // STR1_BUDGET instead.
    if (p.STR_LEAKAGE_UNIT > 0) {
        write_listing(s, "(1X,'CELL BUDGETS WILL BE SAVED ON UNITS',I3,'AND',I3)", p.STR_LEAKAGE_UNIT,
                      p.STR_FLOW_OUT_UNIT);
        open_package_unit(s, p.STR_LEAKAGE_UNIT, "BINARY TO SAVE LEAKAGE BETWEEN REACH - CELL ?", PROMPT_LENGTH,
                          "CS1", 0, 0);
    }
    // Tested apart from the leakage unit, so streamflow out of the reaches can be saved without
    // saving the leakage.
    if (p.STR_FLOW_OUT_UNIT > 0)
        open_package_unit(s, p.STR_FLOW_OUT_UNIT, "BINARY FILE TO SAVE STREAMFLOW OUT OF REACH ?", PROMPT_LENGTH,
                          "CS2", 0, 0);
}

// Lays the package's tables out in two blocks of the X array, one sized by reaches and one by
// segments, and keeps their offsets in the package struct. STR_TABLES rebuilds its views from
// exactly these offsets, so a change of order or size here must be matched there.
void reserve_tables(SharedData& s, Str1Package& p) {
    const int nss = s.stream_lake.NSS;
    // One reservation holds the real values of all reaches, followed by their integer cell
    // entries. It is sized by MXSTRM, the most reaches a period may give, and not by the count of
    // one period.
    const int reach_at = reserve_list_elements(s, ID, "MXSTRM", p.MXSTRM, STR_REACH_VALUES + STR_REACH_CELL_VALUES);
    p.REACH_TABLE_AT = reach_at;
    p.REACH_CELLS_AT = reach_at + STR_REACH_VALUES * p.MXSTRM;
    // The three extra elements per segment are its outflow, its diversion source and its shortage
    // flag. With NSS 4 and 3 tributaries the block has 4 * 6 = 24 elements: tributaries from +0,
    // outflows from +12, sources from +16 and shortage flags from +20.
    const int segment_at = reserve_list_elements(s, ID, "NSS", nss, p.STR_TRIBUTARY_MAX + 3);
    p.TRIBUTARY_TABLE_AT = segment_at;
    p.SEGMENT_OUTFLOW_AT = segment_at + nss * p.STR_TRIBUTARY_MAX;
    p.DIVERSION_SOURCE_AT = p.SEGMENT_OUTFLOW_AT + nss;
    p.DIVERSION_SHORTAGE_AT = p.DIVERSION_SOURCE_AT + nss;
    write_listing(s, "(1X,I10,' ELEMENTS IN X ARRAY ARE USED FOR STREAMS')", s.ws.X_NEXT_FREE - reach_at);
    // Offsets in X count from 1, so a next free element of 101 means that 100 are used.
    write_listing(s, "(1X,I10,' ELEMENTS OF X ARRAY USED')", s.ws.X_NEXT_FREE - 1);
}

// ---------------------------------------------------------------- period input

// An index of the record just read on the package's unit outside 1..limit:
// the refusal names the file and the line of that record.
void check_in_range(const SharedData& s, const Str1Package& p, const char* record, int entry, const char* name,
                    int value, const char* limit_name, int limit) {
    check_list_index(s, ID, record, entry, name, value, limit_name, limit, input_place(p.unit));
}

// Reads one record per reach into local arrays, echoes it, checks it and only then copies it to
// the tables. The echo comes before the checks so that a refused record is already visible in the
// listing.
void read_reaches(SharedData& s, const Str1Package& p, const StrTables& t, bool echo) {
    if (echo) {
        write_listing(s,
                      "(1X,3X,'LAYER   ROW    COL    SEGMENT   REACH   STREAMFLOW     STREAM    STREAMBED     "
                      "STREAMBED BOT  STREAMBED TOP',/27X,'NUMBER   NUMBER                   STAGE   CONDUCTANCE"
                      "      ELEVATION      ELEVATION',/A)",
                      RULE);
    }
    // The caller has checked NSTREM against MXSTRM, which keeps l inside the reserved tables.
    for (int l = 1; l <= p.NSTREM; ++l) {
        std::array<std::int32_t, STR_REACH_CELL_VALUES> cell{};
        std::array<float, 5> value{};
        // The integers are layer, row, column, segment and reach number. The reals are streamflow,
        // stage, conductance, bed bottom and bed top, in the order in which the routing uses them
        // as values 1 to 5.
        read_record(p, "(5I5,F15.0,4F10.0)", std::span<std::int32_t>(cell), std::span<float>(value));
        if (echo)
            write_listing(s, "(1X,3X,I4,2I7,2I9,7X,G11.4,G12.4,G11.4,4X,2G13.4)", std::span<const std::int32_t>(cell),
                          std::span<const float>(value));
        check_in_range(s, p, "REACH", l, "LAYER", cell[0], "NLAY", s.NLAY);
        check_in_range(s, p, "REACH", l, "ROW", cell[1], "NROW", s.NROW);
        check_in_range(s, p, "REACH", l, "COLUMN", cell[2], "NCOL", s.NCOL);
        // The routing uses this number as an index into the segment tables. With NSS 0 the range
        // is empty, so any reach record is refused.
        check_in_range(s, p, "REACH", l, "SEGMENT", cell[3], "NSS", t.nss);
        check_input_value(s, p.unit, str1_items::CONDUCTANCE, static_cast<double>(value[2]),
                          "STREAMBED CONDUCTANCE OF REACH " + std::to_string(l));
        // The routing takes a segment's inflow from the reach before it.
        if (l == 1 && (cell[3] != 1 || cell[4] != 1))
            refuse_layout(s, input_place(p.unit),
                          "(1X,/1X,'STR1 REACH',I8,': SEGMENT (',I8,') REACH (',I8,'): THE LIST MUST BEGIN WITH "
                              "REACH 1 OF SEGMENT 1')",
                              l, cell[3], cell[4]);
        for (int k = 1; k <= STR_REACH_CELL_VALUES; ++k) t.cell(k, l) = cell[static_cast<std::size_t>(k - 1)];
        // Fills values 1 to 5 only. Values 6 to 8 belong to read_channels, and 9 to 11 are zeroed
        // at the end of STR1_READ_PERIOD.
        for (int k = 1; k <= 5; ++k) t.value(k, l) = value[static_cast<std::size_t>(k - 1)];
    }
}

// Reads width, slope and roughness straight into values 6 to 8 of each reach, where manning_stage
// looks for them. It must follow read_reaches, because the echo takes the cell and segment numbers
// from the table already filled.
void read_channels(SharedData& s, const Str1Package& p, const StrTables& t, bool echo) {
    if (echo)
        write_listing(s,
                      "('0',3X,'LAYER',3X,'ROW',4X,'COL   ',' SEGMENT',3X,'REACH',8X,'STREAM',13X,'STREAM',10X,"
                      "'ROUGH',/27X,'NUMBER',3X,'NUMBER',8X,'WIDTH',14X,'SLOPE',10X,'COEF.',/A)",
                      RULE);
    for (int l = 1; l <= p.NSTREM; ++l) {
        read_record(p, "(3F10.0)", t.value(6, l), t.value(7, l), t.value(8, l));
        const std::string reach = " OF REACH " + std::to_string(l);
        check_input_value(s, p.unit, str1_items::WIDTH, static_cast<double>(t.value(6, l)), "STREAM WIDTH" + reach);
        check_input_value(s, p.unit, str1_items::SLOPE, static_cast<double>(t.value(7, l)), "STREAM SLOPE" + reach);
        check_input_value(s, p.unit, str1_items::ROUGHNESS, static_cast<double>(t.value(8, l)), "ROUGH COEF." + reach);
        // The span starts at the first cell entry of reach l and runs over the rest, which relies
        // on the entries of one reach lying next to each other in the table.
        if (echo)
            write_listing(s, "(4X,I4,2I7,2I9,7X,G12.4,4X,G13.4,4X,G12.4)",
                          std::span<const std::int32_t>(&t.cell(1, l), STR_REACH_CELL_VALUES), t.value(6, l),
                          t.value(7, l), t.value(8, l));
    }
}

// Reads the segments that flow into each segment. segment_inflow adds up their outflows when the
// first reach of the segment has a negative streamflow.
void read_tributaries(SharedData& s, const Str1Package& p, const StrTables& t, bool echo) {
    if (echo)
        write_listing(s,
                      "('0',30X,'MAXIMUM NUMBER OF TRIBUTARY STREAMS IS ',I5,/,/1X,20X,'STREAM SEGMENT',15X,"
                      "'TRIBUTARY STREAM SEGMENT NUMBERS')",
                      p.STR_TRIBUTARY_MAX);
    std::vector<std::int32_t> row(static_cast<std::size_t>(p.STR_TRIBUTARY_MAX));
    for (int seg = 1; seg <= t.nss; ++seg) {
        // Ten entries fit on a record. By the Fortran rule of format reversion the rest come from
        // further records, so 12 tributaries take two records for each segment.
        read_record(p, "(10I5)", std::span<std::int32_t>(row));
        if (echo) write_listing(s, "(20X,I5,20X,10I5)", seg, std::span<const std::int32_t>(row));
        for (int j = 1; j <= p.STR_TRIBUTARY_MAX; ++j) {
            const int trib = row[static_cast<std::size_t>(j - 1)];
            // Zero or a negative entry means no tributary in that place and is stored as it is,
            // since the routing skips it. Only a positive entry is used as an index and needs the
            // range check.
            if (trib > 0) check_in_range(s, p, "TRIBUTARIES OF SEGMENT", seg, "TRIBUTARY", trib, "NSS", t.nss);
            t.tributary(seg, j) = trib;
        }
    }
}

// Reads one record for every segment, also for those that are not diversions. A source of 0 or
// less marks a segment that takes no water from another one.
void read_diversions(SharedData& s, const StrTables& t, const Str1Package& p, bool echo) {
    if (echo) write_listing(s, "('0',10X,'DIVERSION SEGMENT NUMBER',10X,'UPSTREAM SEGMENT NUMBER')");
    for (int seg = 1; seg <= t.nss; ++seg) {
        std::int32_t source = 0;
        read_record(p, "(I10)", source);
        if (echo) write_listing(s, "(20X,I5,28X,I5)", seg, source);
        if (source > 0) check_in_range(s, p, "DIVERSION OF SEGMENT", seg, "UPSTREAM SEGMENT", source, "NSS", t.nss);
        t.diversion_source(static_cast<std::size_t>(seg)) = source;
    }
}

}  // namespace

// With both counts 0 the formulate step returns before it uses a table, and offset 1 is the first
// element of the X array.
void reset_stream_interface_defaults(SharedData& s, Str1Package& p) {
    StreamLakeInterface& i = s.stream_lake;
    i.NSS = 0;
    p.NSTREM = 0;
    p.REACH_CELLS_AT = 1;
    p.DIVERSION_SOURCE_AT = 1;
    i.SFR2_REACH_INDEX = IntSlice{};
    i.SFR2_DIVERSION_INDEX = IntSlice{};
    i.THETA = 0.0f;
}

// The order matters: the unit is needed by each read, the options must be read and a negative
// tributary count refused before the tables are sized, and NSTREM 0 lets STR1_FORMULATE do nothing
// until a period has given reaches.
void STR1_ALLOCATE(SharedData& s, Str1Package& p) {
    p.unit = s.iunit(slots::STR);
    p.NSTREM = 0;
    write_listing(s, BANNER, p.unit);
    refuse_second_stream_package(s);
    open_package_unit(s, p.unit, "STREAMFLOW-ROUTING (STR) PACKAGE INPUT", PROMPT_LENGTH, "STR", 1, 1);
    read_options(s, p);
    print_options(s, p);
    open_record_units(s, p);
    reserve_tables(s, p);
}

// Reads the reach list of a stress period in the fixed order reaches, channels, tributaries,
// diversions. The channel, tributary and diversion records are present only when their option is
// above 0.
void STR1_READ_PERIOD(SharedData& s, Str1Package& p) {
    write_listing(s, BANNER, p.unit);
    if (p.MXSTRM < 1) return;
    int count = 0;
    // The two flags are read even when the reaches are reused, so echo and listing can change
    // without a new list.
    read_record(p, "(3I10)", count, p.STR_ECHO_FLAG, s.stream_lake.STREAM_LISTING_FLAG);
    // A negative count keeps NSTREM and all tables, including the flows of the last routing pass.
    if (count < 0) {
        write_listing(s, "('0REUSING STREAM NODES FROM LAST STRESS PERIOD')");
        return;
    }
    p.NSTREM = count;
    if (count > p.MXSTRM)
        refuse_layout(s, input_place(p.unit), "(1X,/1X,'NSTREM(',I8,') IS GREATER THAN MXSTRM(',I8,')')", count,
                          p.MXSTRM);
    const bool echo = p.STR_ECHO_FLAG == 0;
    if (echo) write_listing(s, "('0',/,/1X,I5,' STREAM NODES')", count);
    // A count of 0 switches the streams off for the period: no further record is read, and NSTREM
    // is already 0.
    if (count == 0) return;

    const StrTables t = STR_TABLES(s, p);
    read_reaches(s, p, t, echo);
    if (p.STR_STAGE_OPTION > 0) read_channels(s, p, t, echo);
    // segment_inflow looks up the diversion source of a segment whether or not diversions were
    // specified. Without this clearing it could meet sources left from an earlier list or from the
    // raw workspace.
    if (t.nss > 0) {
        if (p.STR_TRIBUTARY_MAX > 0) std::fill(t.tributaries.begin(), t.tributaries.end(), 0);
        std::fill(t.diversion_source.begin(), t.diversion_source.end(), 0);
    }
    if (p.STR_TRIBUTARY_MAX > 0) read_tributaries(s, p, t, echo);
    if (p.STR_DIVERSION_FLAG > 0) read_diversions(s, t, p, echo);
    // Values 9 to 11 are outflow, inflow and leakage of a reach. manning_stage averages the inflow
    // with value 9, so on the first pass an inflow of 10 gives a mean of 5.
    for (int l = 1; l <= p.NSTREM; ++l)
        for (int k = 9; k <= 11; ++k) t.value(k, l) = 0.0f;
}

}  // namespace pelorin
