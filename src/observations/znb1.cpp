/*
 * Divides the nodes of the run into numbered zones and writes a table of the flows in and out for
 * each zone and for composite groups of zones. The define step reads the option record and settles
 * the units and the zone source of each domain. The static read then fills the shared zone number
 * per global node, raises the shared highest zone number, reads the composites and sizes the flow
 * arrays by that number. For each output the arrays must be reset, then filled with flows, then
 * printed. Printing first completes the zone-to-zone arrays in place, and the composite tables are
 * summed from those completed arrays, so they come after the numbered zones.
 */
#include "observations/znb1.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "basic/budget.hpp"
#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "utilities/array_readers.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/opener.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace {

constexpr const char* ID = "ZNB1";
// Of the option record, indexes 3 to 5 are the zone sources of the overland, channel and well
// domains, index 6 is the output unit (columns 61-70) and index 7 the constant-head flag.
constexpr int OPTION_FIELDS = 8;

// The names of the composite zones, one character each: the capitals, the
// small letters, then the punctuation from '!' to '~' without '&', the
// apostrophe, '_' and the grave accent.
constexpr std::string_view COMPOSITE_ZONE_LETTERS =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!\"#$%()*+,-./:;<=>?@[\\]^{|}~";
// Composite zone i is named by character i - 1, so the string must be at least as long as the
// composite limit. Composite 1 is 'A' and composite 25 is 'Y'.
static_assert(COMPOSITE_ZONE_LETTERS.size() == 80);

constexpr std::string_view TITLE_TEXT = "---ZONE BUDGET OUTPUT ---";
constexpr std::size_t TITLE_LENGTH = 80;

// One write on the zone-budget file; a failed write stops the run with the
// file layer's console message.
template <class... A>
void write_table(const ZoneBudgetPackage& p, std::string_view format, const A&... items) {
    fio::check_write(fio::write(p.ZONE_OUTPUT_UNIT, format, items...));
}
void empty_table_line(const ZoneBudgetPackage& p) { fio::check_write(fio::write_line(p.ZONE_OUTPUT_UNIT, "")); }
void empty_listing_line(const SharedData& s) { fio::check_write(fio::write_line(s.LIST_UNIT, "")); }

// ---------------------------------------------------------------- define

std::string keyword_of(const SharedData::ZoneDomain& d) { return PACKAGE_NAME_TABLE[d.slot - 1]; }

// `place`: that of the option record.
void check_output_unit(const SharedData& s, const ZoneBudgetPackage& p, std::string_view place) {
    // Both checks must pass before the unit is opened or written. The second keeps the tables from
    // being written onto the file that the zones are still to be read from.
    if (p.ZONE_OUTPUT_UNIT < 1)
        refuse_layout(s, place,
                      "(1X,A,' -- ZONE BUDGET OUTPUT UNIT (OPTION RECORD, COLUMNS 61-70) =',I10,"
                      "': THE ZONE TABLES NEED A UNIT OF 1 OR MORE.  STOPPING!')",
                      std::string(ID), p.ZONE_OUTPUT_UNIT);
    // The define step has read only the option record at this point, and the zone arrays are read
    // later from the same unit.
    if (p.ZONE_OUTPUT_UNIT == p.ZONE_INPUT_UNIT)
        refuse_layout(s, place,
                      "(1X,A,' -- ZONE BUDGET OUTPUT UNIT (OPTION RECORD, COLUMNS 61-70) =',I10,"
                      "' IS THE UNIT OF THE ZONE FILE ITSELF.  STOPPING!')",
                      std::string(ID), p.ZONE_OUTPUT_UNIT);
}

// The listing line of one domain's zone source, or the refusal, at `place`
// (that of the option record), of a source the domain's package cannot take.
void check_domain(const SharedData& s, const ZoneBudgetPackage& p, const SharedData::ZoneDomain& d,
                  std::string_view place) {
    // The source decides what is legal: 0 means no zones, 1 an array in the zone file, 2 zones
    // copied from the subsurface cells. Sources 1 and 2 need the domain's package to be on, while
    // 0 is accepted either way and only the listing line differs.
    const std::string key = keyword_of(d);
    const bool package_on = s.iunit(d.slot) != 0;
    switch (d.source) {
        case 0:
            if (package_on)
                write_listing(s, "(A,'PACKAGE ACTIVE, BUT NO ZONE FILE')", key);
            else
                write_listing(s, "(1X,A,'PACKAGE NOT ACTIVE, NO ZONE')", key);
            return;
        case 1:
        case 2:
            if (!package_on)
                refuse_layout(s, place, "(A,'STOP: PACKAGE INACTIVE, BUT ZONE FILE EXIST')", key);
            if (d.source == 1)
                write_listing(s, "(1X,A,'ZONE READ FROM UNIT',I3)", key, p.ZONE_INPUT_UNIT);
            else
                write_listing(s, "(1X,'USE GW ZONE FOR ',A,'ZONE')", key);
            return;
        default:
            refuse_layout(s, place, "('STOP: ZONE BUDGET FLAG ERROR')");
    }
}

// ---------------------------------------------------------------- read: zone arrays

// ZONE_NUMBERS(node) := zone, ZONE_COUNT raised to it. The node lies in the
// global system by the counts of the define pass; a node beyond it means
// those counts and the domain's arrays disagree.
void store_zone(SharedData& s, int node, int zone) {
    // Global node numbers start at 1, so node 1 is stored at index 0 and the last valid node
    // equals the size of the array.
    if (node < 1 || node > static_cast<int>(s.ZONE_NUMBERS.size()))
        stop_with_listing(s, "zone node beyond the global system",
                          "(1X,A,' -- ZONE OF GLOBAL NODE',I10,' BEYOND THE',I10,' NODES OF THE RUN.  STOPPING!')",
                          std::string(ID), node, static_cast<int>(s.ZONE_NUMBERS.size()));
    s.ZONE_NUMBERS[static_cast<std::size_t>(node - 1)] = zone;
    // This is the highest zone number, not the number of different zones: nodes in zones 1 and 7
    // alone give 7. The flow arrays and the table loops run over the whole range, gaps included.
    s.ZONE_COUNT = std::max(s.ZONE_COUNT, zone);
}

// Has to run before the other domains are read, since their source 2 copies from ZONE_ARRAY_GW.
void read_subsurface_zones(SharedData& s, ZoneBudgetPackage& p) {
    const auto ncr = static_cast<std::size_t>(s.cells_per_layer());
    p.ZONE_ARRAY_GW.assign(ncr * static_cast<std::size_t>(std::max(s.NLAY, 0)), 0);
    const std::span<std::int32_t> all(p.ZONE_ARRAY_GW);
    // The place of each layer's array, where its negative zones are refused
    // once all layers are read.
    std::vector<std::string> places(static_cast<std::size_t>(std::max(s.NLAY, 0)));
    for (int k = 1; k <= s.NLAY; ++k) {
        // Layer k is read straight into its own slice of the array. With 2 rows and 3 columns,
        // layer 2 fills indexes 6 to 11.
        UTIL_READ_INT_ARRAY_2D(s, all.subspan(static_cast<std::size_t>(k - 1) * ncr, ncr), "GROUNDWATER ZONE ARRAY  ",
                               s.NROW, s.NCOL, k, p.ZONE_INPUT_UNIT, s.LIST_UNIT);
        // Taken right after this layer's read, before the next layer is read, so that a later
        // refusal points at the right array.
        places[static_cast<std::size_t>(k - 1)] = last_array_place();
    }
    for (int k = 1; k <= s.NLAY; ++k) {
        for (int i = 1; i <= s.NROW; ++i) {
            for (int j = 1; j <= s.NCOL; ++j) {
                // The same number indexes ZONE_ARRAY_GW and names the global node, which holds
                // because the subsurface cells come first in the global numbering.
                const int n = s.node(k, i, j);
                const int zone = p.ZONE_ARRAY_GW[static_cast<std::size_t>(n - 1)];
                if (zone < 0)
                    refuse_layout(s, places[static_cast<std::size_t>(k - 1)],
                                  "('STOP: NEGATIVE ZONE AT:','LAYER=',I3,'ROW=',I3,'COLUMN=',I3)", k, i, j);
                store_zone(s, n, zone);
            }
        }
    }
}

// A zone taken over from the subsurface array was checked there already, so
// a negative zone is refused at the place of the domain's own array.
void read_overland_zones(SharedData& s, ZoneBudgetPackage& p, int source) {
    // The overland grid has one node per row and column, so one layer's worth of zones is enough
    // whatever the number of layers.
    const auto ncr = static_cast<std::size_t>(s.cells_per_layer());
    p.ZONE_ARRAY_OLF.assign(ncr, 0);
    std::string place;
    if (source == 1) {
        UTIL_READ_INT_ARRAY_2D(s, p.ZONE_ARRAY_OLF, "OLF PACKAGE ZONE ARRAY  ", s.NROW, s.NCOL, 1, p.ZONE_INPUT_UNIT,
                               s.LIST_UNIT);
        place = last_array_place();
    } else {  // each overland node takes the zone of the layer-1 cell at its row and column
        // The smaller of the two sizes keeps the copy inside the subsurface array, which is empty
        // when there are no layers; the overland zones then stay 0.
        std::copy_n(p.ZONE_ARRAY_GW.begin(), std::min(ncr, p.ZONE_ARRAY_GW.size()), p.ZONE_ARRAY_OLF.begin());
    }
    for (int i = 1; i <= s.NROW; ++i) {
        for (int j = 1; j <= s.NCOL; ++j) {
            // Row-major position from 1: with 10 columns, row 2 and column 3 give 13.
            const int c = (i - 1) * s.NCOL + j;
            const int zone = p.ZONE_ARRAY_OLF[static_cast<std::size_t>(c - 1)];
            if (zone < 0)
                refuse_layout(s, place, "('STOP: NEGATIVE OLF ZONE AT:','LAYER=',I3,'ROW=',I3,'COLUMN=',I3)", 1, i,
                              j);
            // Overland nodes follow directly after the subsurface nodes in the global numbering.
            store_zone(s, s.SUBSURFACE_NODE_COUNT + c, zone);
        }
    }
}

// With source 1 the zones come from the file, one per channel node. With source 2 each channel
// node takes the zone of the subsurface cell that `channel_cells` names for it.
void read_channel_zones(SharedData& s, ZoneBudgetPackage& p, int source, std::span<const int> channel_cells) {
    const int nodes = std::max(s.MXCHN, 0);
    p.ZONE_ARRAY_CHF.assign(static_cast<std::size_t>(nodes), 0);
    std::string place;
    if (source == 1) {
        UTIL_READ_INT_ARRAY_1D(s, p.ZONE_ARRAY_CHF, "CHF PACKAGE ZONE ARRAY  ", nodes, p.ZONE_INPUT_UNIT, s.LIST_UNIT);
        place = last_array_place();
    } else {
        for (int k = 1; k <= nodes; ++k) {
            // A channel node beyond the end of `channel_cells` gets cell 0, so it goes to the
            // range check below instead of reading past the span.
            const int cell = k <= static_cast<int>(channel_cells.size()) ? channel_cells[static_cast<std::size_t>(k - 1)] : 0;
            // The cell must be at least 1 and no larger than the subsurface count, because the
            // next line uses cell - 1 as an index.
            check_list_index(s, ID, "CHANNEL NODE", k, "CELL", cell, "CELLS", s.SUBSURFACE_NODE_COUNT);
            p.ZONE_ARRAY_CHF[static_cast<std::size_t>(k - 1)] = p.ZONE_ARRAY_GW[static_cast<std::size_t>(cell - 1)];
        }
    }
    for (int k = 1; k <= nodes; ++k) {
        const int zone = p.ZONE_ARRAY_CHF[static_cast<std::size_t>(k - 1)];
        if (zone < 0) refuse_layout(s, place, "('STOP: NEGATIVE CHF ZONE AT:','SEGMENT=',I3)", k);
        // Channel nodes follow the subsurface and overland nodes: with 100 and 20 of those,
        // channel node 3 is global node 123.
        store_zone(s, s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + k, zone);
    }
}

// Zone of layer l of well w (both 1-based) in ZONE_ARRAY_WL5.
std::int32_t& well_zone(ZoneBudgetPackage& p, int nlay, int l, int w) {
    // The layers of one well lie side by side. With 4 layers, layer 2 of well 3 is at index 2 * 4
    // + 1 = 9.
    return p.ZONE_ARRAY_WL5[static_cast<std::size_t>(w - 1) * static_cast<std::size_t>(nlay) +
                            static_cast<std::size_t>(l - 1)];
}

// The zones of each well from its record of the file; `places` keeps the
// place of each well's record.
void read_well_zone_records(SharedData& s, ZoneBudgetPackage& p, int wells, std::vector<std::string>& places) {
    const int unit = p.ZONE_INPUT_UNIT;
    // At least 1, so that the heading format below never gets a repeat count of 0.
    const std::string layers = std::to_string(std::max(s.NLAY, 1));
    write_listing(s, "(A,'READING ON UNIT',I4,'WITH FREE FORMAT')", std::string("WL5 PACKAGE ZONE ARRAY  "), unit);
    std::vector<std::int32_t> labels(static_cast<std::size_t>(s.NLAY));
    for (int l = 1; l <= s.NLAY; ++l) labels[static_cast<std::size_t>(l - 1)] = l;
    write_listing(s, "(1X)");
    write_listing(s, "(1X,'FWL5 #',3X," + layers + "(3X,'LAY',I4))", std::span<const std::int32_t>(labels));
    empty_listing_line(s);
    write_listing(s, "(1X,79('-'))");
    std::string skipped;
    // One line stands ahead of the well records in the file and is passed over without being used.
    fio::check_read(fio::read_line(unit, skipped));
    // Element 0 is the well number and the rest are the zones by layer, so that one span can echo
    // the whole record.
    std::vector<std::int32_t> record(static_cast<std::size_t>(s.NLAY) + 1);
    // One column for the well number and one per layer: 3 layers give "(4I10)".
    const std::string echo = "(" + std::to_string(s.NLAY + 1) + "I10)";
    for (int w = 1; w <= wells; ++w) {
        std::int32_t number = 0;
        // A view into `record` behind the well number, so the read below fills the echo buffer at
        // the same time.
        const std::span<std::int32_t> zones(record.data() + 1, static_cast<std::size_t>(s.NLAY));
        // The number read is only echoed. The zones go to well w by the position of the record, so
        // the records must stand in the order of the wells.
        fio::check_read(fio::read_list(unit, number, zones));
        places[static_cast<std::size_t>(w - 1)] = input_place(unit);
        record[0] = number;
        for (int l = 1; l <= s.NLAY; ++l) well_zone(p, s.NLAY, l, w) = zones[static_cast<std::size_t>(l - 1)];
        write_listing(s, echo, std::span<const std::int32_t>(record));
    }
    write_listing(s, "(1X,79('-'))");
}

// Fills every layer of a well from the column of cells at its row and column, including layers the
// well does not reach; merge_well_zones later picks out those from its first to its last layer.
void well_zones_from_cells(SharedData& s, ZoneBudgetPackage& p, std::span<const Wl5WellPlace> wells) {
    fio::check_write(fio::write_list(s.LIST_UNIT, std::string("USE GW ZONE FOR WL5 WELL NODES")));
    for (int w = 1; w <= static_cast<int>(wells.size()); ++w) {
        const Wl5WellPlace& place = wells[static_cast<std::size_t>(w - 1)];
        // Must come before the range checks, which require a row and column inside the grid. The
        // zones stay 0 because the array was cleared before this call.
        if (place.row == 0 || place.column == 0) continue;   // zone 0 in every layer
        check_list_index(s, ID, "MULTI-NODE WELL", w, "ROW", place.row, "NROW", s.NROW);
        check_list_index(s, ID, "MULTI-NODE WELL", w, "COLUMN", place.column, "NCOL", s.NCOL);
        for (int l = 1; l <= s.NLAY; ++l)
            well_zone(p, s.NLAY, l, w) = p.ZONE_ARRAY_GW[static_cast<std::size_t>(s.node(l, place.row, place.column) - 1)];
    }
}

// The well nodes follow the channel nodes, well by well, one per layer from
// the well's first to its last layer, as the global numbering counts them;
// a node of a layer outside the grid has no zone. A negative zone is
// refused at the place of its well's record.
void merge_well_zones(SharedData& s, ZoneBudgetPackage& p, std::span<const Wl5WellPlace> wells,
                      const std::vector<std::string>& places) {
    // Starts at the last channel node and is raised before each use, so the first well node is the
    // one after it.
    int node = s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + s.MXCHN;
    for (int w = 1; w <= static_cast<int>(wells.size()); ++w) {
        const Wl5WellPlace& place = wells[static_cast<std::size_t>(w - 1)];
        for (int l = place.first_layer; l <= place.last_layer; ++l) {
            // Counted for a layer outside the grid as well, otherwise the zones of all following
            // nodes would shift. If well 1 spans layers 2 to 4 it takes three nodes, and well 2
            // starts at the fourth.
            ++node;
            // The layer is tested first because well_zone does no range check of its own.
            const int zone = (l >= 1 && l <= s.NLAY) ? well_zone(p, s.NLAY, l, w) : 0;
            if (zone < 0)
                refuse_layout(s, places[static_cast<std::size_t>(w - 1)],
                              "('STOP: NEGATIVE WL5 ZONE AT:','SEGMENT=',I3)", w);
            store_zone(s, node, zone);
        }
    }
}

void read_well_zones(SharedData& s, ZoneBudgetPackage& p, int source, std::span<const Wl5WellPlace> wells) {
    const int count = static_cast<int>(wells.size());
    p.ZONE_ARRAY_WL5.assign(static_cast<std::size_t>(std::max(s.NLAY, 0)) * static_cast<std::size_t>(count), 0);
    // With source 2 the places stay empty. They are not needed then, since the zones come from
    // subsurface cells whose negative values were already refused.
    std::vector<std::string> places(static_cast<std::size_t>(count));
    if (source == 1)
        read_well_zone_records(s, p, count, places);
    else
        well_zones_from_cells(s, p, wells);
    merge_well_zones(s, p, wells, places);
}

// ---------------------------------------------------------------- read: composite zones

// Lines of ten 4-column integers to the end of the file, 25 at most; the
// first line without a leading zone in 1..ZONE_COUNT ends the list.
void read_composite_zones(SharedData& s, ZoneBudgetPackage& p) {
    // Needs the final ZONE_COUNT, so the arrays of all domains must have been read before: a
    // member above the highest zone number is not accepted.
    int read = 0;
    for (; read < ZNB_COMPOSITE_LIMIT; ++read) {
        auto& line = p.COMPOSITE_ZONE_TABLE[static_cast<std::size_t>(read)];
        const fio::Io result = fio::read(p.ZONE_INPUT_UNIT, "(10I4)", std::span<std::int32_t>(line));
        // The end of the file is the normal end of the list; another failed read stops the run.
        if (result == fio::Io::End) break;
        fio::check_read(result);
    }
    p.COMPOSITE_ZONE_COUNT = read;
    for (int i = 1; i <= read; ++i) {
        const auto& line = p.COMPOSITE_ZONE_TABLE[static_cast<std::size_t>(i - 1)];
        int size = 0;
        while (size < ZNB_COMPOSITE_MEMBERS && line[static_cast<std::size_t>(size)] >= 1 &&
               line[static_cast<std::size_t>(size)] <= s.ZONE_COUNT)
            ++size;
        p.COMPOSITE_ZONE_SIZES[static_cast<std::size_t>(i - 1)] = size;
        // A line without a valid first member ends the list, so any lines read after it are
        // dropped even when they hold valid zones.
        if (size == 0) {
            p.COMPOSITE_ZONE_COUNT = i - 1;
            break;
        }
    }
    if (p.COMPOSITE_ZONE_COUNT <= 0) return;
    empty_listing_line(s);
    write_listing(s, "(1X,I3,' Composite Zones:')", p.COMPOSITE_ZONE_COUNT);
    for (int i = 1; i <= p.COMPOSITE_ZONE_COUNT; ++i) {
        const auto& line = p.COMPOSITE_ZONE_TABLE[static_cast<std::size_t>(i - 1)];
        const std::span<const std::int32_t> members(line.data(), static_cast<std::size_t>(p.COMPOSITE_ZONE_SIZES[i - 1]));
        write_listing(s, "(1X,'Composite Zone ',A1,':',15I4/(18X,15I4))",
                      std::string(1, COMPOSITE_ZONE_LETTERS[static_cast<std::size_t>(i - 1)]), members);
    }
}

// ---------------------------------------------------------------- read: accumulators

void allocate_accumulators(SharedData& s) {
    // One more than the highest zone, because zone 0 takes part in the pair flows as well.
    const auto side = static_cast<std::size_t>(s.ZONE_COUNT) + 1;
    const std::size_t limit = std::vector<double>().max_size() / 2;
    // Compares by division so that side * side cannot overflow before it is tested; the halved
    // limit leaves room for the factor 2 of the two directions.
    if (side > limit / side) report_allocation_failure(s, "ZONE_PAIR_FLOWS");
    // Two directions for every ordered pair of zones: ZONE_COUNT 3 gives 2 * 4 * 4 = 32 values.
    const std::size_t pairs = 2 * side * side;
    s.ZONE_FLOWS.clear();   // grows with the budget table (zone_flow)
    allocate_package_array(s, s.ZONE_PAIR_FLOWS, pairs, "ZONE_PAIR_FLOWS", {});
    allocate_package_array(s, s.ZONE_PAIR_FLOWS_H2, pairs, "ZONE_PAIR_FLOWS_H2", {});
    allocate_package_array(s, s.ZONE_PAIR_FLOWS_H1, pairs, "ZONE_PAIR_FLOWS_H1", {});
    allocate_package_array(s, s.ZONE_PAIR_FLOWS_VERT, pairs, "ZONE_PAIR_FLOWS_VERT", {});
}

// ---------------------------------------------------------------- output

std::string title80() {
    std::string t(TITLE_TEXT);
    t.resize(TITLE_LENGTH, ' ');
    return t;
}

int term_count(const SharedData& s) {
    // The terms in use are one fewer than the counter. The clamp keeps label_of inside the table,
    // and a counter of 0 gives no terms rather than -1.
    return std::clamp(s.BUDGET_TERM_COUNT - 1, 0, static_cast<int>(s.BUDGET_TABLE.size()));
}

const std::string& label_of(const SharedData& s, int t) { return s.BUDGET_TABLE[static_cast<std::size_t>(t - 1)].label; }

// 100 (in - out) / mean, 8-byte, as a 4-byte real; 0 when nothing flows.
float percent_discrepancy(double in, double out) {
    // Avoids dividing 0 by 0 for a zone without flow. Otherwise 110 in and 90 out give 100 * 20 /
    // 100 = 20 percent.
    if (in == 0.0 && out == 0.0) return 0.0f;
    return static_cast<float>(100.0 * (in - out) / ((in + out) * 0.5));
}

// Takes the flows as stored with the lower zone first and derives the reverse pairs from them:
// what a receives from b is what b gives to a. If zone 1 gets 5 from zone 3, zone 3 is set to send
// 5 to zone 1. Reverse entries are overwritten, not added to, so a repeated call gives the same
// result; a zone's entry with itself is left alone.
void mirror_pairs(SharedData& s, std::vector<double>& pairs) {
    for (int a = 0; a < s.ZONE_COUNT; ++a) {
        for (int b = a + 1; b <= s.ZONE_COUNT; ++b) {
            zone_pair_flow(s, pairs, 1, b, a) = zone_pair_flow(s, pairs, 2, a, b);
            zone_pair_flow(s, pairs, 2, b, a) = zone_pair_flow(s, pairs, 1, a, b);
        }
    }
}

// Heading lines 6-10 of both tables: the column titles and "IN:".
void write_column_heading(const ZoneBudgetPackage& p) {
    write_table(p, "(23X,'Budget Term',5X,'Flow (L**3/T)')");
    write_table(p, "(23X,29('-'))");
    empty_table_line(p);
    write_table(p, "(13X,'IN:')");
    write_table(p, "(13X,'---')");
}

// The closing lines of both tables, from the empty line before "Total OUT".
void write_closing_lines(const ZoneBudgetPackage& p, double in, double out) {
    empty_table_line(p);
    write_table(p, "(25X,'Total OUT =',G14.5)", out);
    empty_table_line(p);
    write_table(p, "(26X,'IN - OUT =',G14.5)", in - out);
    empty_table_line(p);
    write_table(p, "(15X,'Percent Discrepancy =',F20.2)", percent_discrepancy(in, out));
}

// Expects the pair flows to be mirrored already, since it reads row n for every k, also those
// below n. Direction 1 is flow into the zone and direction 2 flow out of it.
void write_zone_table(SharedData& s, const ZoneBudgetPackage& p, const std::string& title, int n) {
    const int terms = term_count(s);
    // The totals, IN and OUT, are the rates the budget warning judges.
    BalanceRates totals;
    for (int t = 1; t <= terms; ++t) totals.add_in(zone_flow(s, 1, t, n)).add_out(zone_flow(s, 2, t, n));
    // Starts at 0 so that exchange with nodes in no zone enters the balance too; the table rows
    // below run over the same range, so they add up to the totals.
    for (int k = 0; k <= s.ZONE_COUNT; ++k)
        totals.add_in(zone_pair_flow(s, s.ZONE_PAIR_FLOWS, 1, n, k)).add_out(zone_pair_flow(s, s.ZONE_PAIR_FLOWS, 2, n, k));
    // Judged before the first line of the table is written, using the same totals that are printed
    // below.
    BUDGET_WARN_IF_MISSES(s, "ZONE BUDGET OF ZONE " + std::to_string(n), totals);
    write_table(p, "(1X,A)", title);
    empty_table_line(p);
    write_table(p, "(5X,'Flow Budget for Zone',I3,' at Time Step',I3,' of Stress Period',I3)", n, s.KSTP, s.KPER);
    write_table(p, "(5X,59('-'))");
    empty_table_line(p);
    write_column_heading(p);
    for (int t = 1; t <= terms; ++t) write_table(p, "(18X,A16,' =',G14.5)", label_of(s, t), zone_flow(s, 1, t, n));
    for (int k = 0; k <= s.ZONE_COUNT; ++k)
        write_table(p, "(21X,'Zone',I3,' to',I3,' =',G14.5)", k, n, zone_pair_flow(s, s.ZONE_PAIR_FLOWS, 1, n, k));
    empty_table_line(p);
    write_table(p, "(26X,'Total IN =',G14.5)", totals.in);
    empty_table_line(p);
    write_table(p, "(13X,'OUT:')");
    write_table(p, "(13X,'----')");
    for (int t = 1; t <= terms; ++t) write_table(p, "(18X,A16,' =',G14.5)", label_of(s, t), zone_flow(s, 2, t, n));
    for (int k = 0; k <= s.ZONE_COUNT; ++k)
        write_table(p, "(21X,'Zone',I3,' to',I3,' =',G14.5)", n, k, zone_pair_flow(s, s.ZONE_PAIR_FLOWS, 2, n, k));
    write_closing_lines(p, totals.in, totals.out);
}

// A composite zone: its members as read, and the distinct ones over which
// its flows are summed (a zone named twice counts once).
struct Composite {
    char letter = 'A';
    std::vector<std::int32_t> members;
    std::vector<int> distinct;
    bool holds(int zone) const { return std::find(distinct.begin(), distinct.end(), zone) != distinct.end(); }
};

Composite composite(const ZoneBudgetPackage& p, int i) {
    Composite c;
    c.letter = COMPOSITE_ZONE_LETTERS[static_cast<std::size_t>(i - 1)];
    const auto& line = p.COMPOSITE_ZONE_TABLE[static_cast<std::size_t>(i - 1)];
    // Only the accepted leading members are taken; numbers after the cut stay in the table line
    // but are ignored.
    c.members.assign(line.begin(), line.begin() + p.COMPOSITE_ZONE_SIZES[static_cast<std::size_t>(i - 1)]);
    // Members 3 5 3 give the distinct zones 3 and 5 in the order read, so zone 3 is not summed
    // twice, while the table still prints 3 5 3.
    for (int m : c.members)
        if (!c.holds(m)) c.distinct.push_back(m);
    return c;
}

double composite_term(SharedData& s, const Composite& c, int direction, int t) {
    double sum = 0.0;
    for (int m : c.distinct) sum += zone_flow(s, direction, t, m);
    return sum;
}

// Sums over the members without asking whether k is one itself. Callers must leave out such k, or
// flow inside the composite would count as exchange.
double composite_pair(SharedData& s, const Composite& c, int direction, int k) {
    double sum = 0.0;
    for (int m : c.distinct) sum += zone_pair_flow(s, s.ZONE_PAIR_FLOWS, direction, m, k);
    return sum;
}

// A zone outside the composite that exchanges water with it.
bool exchanges_with(SharedData& s, const Composite& c, int k) {
    // Tests both directions, so a zone that only feeds the composite still gets a row in the OUT
    // part, with a flow of 0.
    return !c.holds(k) && (composite_pair(s, c, 1, k) != 0.0 || composite_pair(s, c, 2, k) != 0.0);
}

// The totals come from the caller, which sums over all zones outside the composite. The rows left
// out here have no flow in either direction, so rows and totals still agree.
void write_composite_table(SharedData& s, const ZoneBudgetPackage& p, const std::string& title, const Composite& c,
                           double in, double out) {
    const int terms = term_count(s);
    const std::string letter(1, c.letter);
    // A 1 in the first column is the Fortran carriage control for a new page.
    write_table(p, "('1')");
    write_table(p, "(1X,A)", title);
    empty_table_line(p);
    write_table(p, "(5X,'Flow Budget for Composite Zone ',A1,' at Time Step',I3,' of Stress Period',I3)", letter,
                s.KSTP, s.KPER);
    write_table(p, "(5X,68('-'))");
    empty_table_line(p);
    write_table(p, "(5X,'Zone ',A1,' consists of the following numeric zones:')", letter);
    write_table(p, "(5X,15I4)", std::span<const std::int32_t>(c.members));
    empty_table_line(p);
    write_column_heading(p);
    for (int t = 1; t <= terms; ++t) write_table(p, "(18X,A16,' =',G14.5)", label_of(s, t), composite_term(s, c, 1, t));
    for (int k = 0; k <= s.ZONE_COUNT; ++k)
        if (exchanges_with(s, c, k))
            write_table(p, "(22X,'Zone',I3,' to ',A1,' =',G14.5)", k, letter, composite_pair(s, c, 1, k));
    empty_table_line(p);
    write_table(p, "(26X,'Total IN =',G14.5)", in);
    empty_table_line(p);
    write_table(p, "(13X,'OUT:')");
    write_table(p, "(13X,'----')");
    for (int t = 1; t <= terms; ++t) write_table(p, "(18X,A16,' =',G14.5)", label_of(s, t), composite_term(s, c, 2, t));
    for (int k = 0; k <= s.ZONE_COUNT; ++k)
        if (exchanges_with(s, c, k))
            write_table(p, "(22X,'Zone ',A1,' to',I3,' =',G14.5)", letter, k, composite_pair(s, c, 2, k));
    write_closing_lines(p, in, out);
}

}  // namespace

// ---------------------------------------------------------------- entry points

void ZNB1_DEFINE(SharedData& s, ZoneBudgetPackage& p) {
    // The order must match the fields of the option record and the domain indexes used by
    // ZNB1_READ_STATIC, because the sources are assigned by position below.
    s.ZNB_DOMAIN_TABLE = {{{slots::OLF, 0}, {slots::CHF, 0}, {slots::WL5, 0}}};
    s.ZONE_BUDGET_FLAG = 1;
    p.ZONE_INPUT_UNIT = s.iunit(slots::ZNB);
    const int unit = p.ZONE_INPUT_UNIT;
    write_listing(s, "(1X)");
    write_listing(s, "(1X,'ZNB1 -- ZONE BUDGET MODULE, VERSION 1, 10/22/07',' INPUT READ FROM UNIT',I3)", unit);
    // A unit that is already connected is used as it stands, and reading goes on from its current
    // position.
    if (!fio::is_connected(unit)) UTIL_OPEN_FILE(s, "ZONE BUDGET (ZNB) PACKAGE INPUT    ", "ZNB", 1, 1, unit);

    std::array<std::int32_t, OPTION_FIELDS> option{};
    fio::check_read(fio::read(unit, "(8I10)", std::span<std::int32_t>(option)));
    // Taken right after the read, so that the refusals of the output unit and of the domains all
    // point at the option record.
    const std::string option_place = input_place(unit);
    for (int d = 0; d < 3; ++d) s.ZNB_DOMAIN_TABLE[static_cast<std::size_t>(d)].source = option[static_cast<std::size_t>(3 + d)];
    p.ZONE_OUTPUT_UNIT = option[6];
    s.ZONE_CH_TO_CH_FLAG = option[7];

    // Comes before the unit is opened, because the opener and the writes below need a usable unit
    // number.
    check_output_unit(s, p, option_place);
    if (!fio::is_connected(p.ZONE_OUTPUT_UNIT))
        UTIL_OPEN_FILE(s, "FILE NAME TO SAVE ZONE BUDGET OUTPUT         ", "ZBO", 0, 1, p.ZONE_OUTPUT_UNIT);
    write_listing(s, "(1X,'ZONE BUDGET OUTPUT WILL BE RECORDED ON UNIT',I3)", p.ZONE_OUTPUT_UNIT);
    if (s.ZONE_CH_TO_CH_FLAG > 0)
        write_listing(s, "(1X,'ZONE BUDGET FOR CONSTANT TO CONSTAND HEAD CELL  WILL BE ACCUMULATED')");
    else
        write_listing(s, "(1X,'ZONE BUDGET FOR CONSTANT TO CONSTAND HEAD CELL  WILL NOT BE ACCUMULATED')");
    fio::check_write(fio::write_list(p.ZONE_OUTPUT_UNIT, std::string("Zone Budget Output")));
    for (const SharedData::ZoneDomain& d : s.ZNB_DOMAIN_TABLE) check_domain(s, p, d, option_place);
}

void ZNB1_READ_STATIC(SharedData& s, ZoneBudgetPackage& p, std::span<const int> channel_cells,
                      std::span<const Wl5WellPlace> wells) {
    write_listing(s, "(1X)");
    write_listing(s, "(1X,'ZNB1 -- ZONE BUDGET MODULE, VERSION 1, 10/30/07',' INPUT READ FROM UNIT',I3)",
                  p.ZONE_INPUT_UNIT);
    allocate_package_array(s, s.ZONE_NUMBERS, static_cast<std::size_t>(std::max(s.TOTAL_NODE_COUNT, 0)),
                           "ZONE_NUMBERS", {});
    // store_zone only ever raises this value, so it must start from 0.
    s.ZONE_COUNT = 0;

    // The order of the reads is that of the data in the zone file, which is read from front to
    // back, and the later domains may copy the subsurface zones.
    read_subsurface_zones(s, p);
    const int overland = s.ZNB_DOMAIN_TABLE[ZNB_OVERLAND].source;
    const int channel = s.ZNB_DOMAIN_TABLE[ZNB_CHANNEL].source;
    const int well = s.ZNB_DOMAIN_TABLE[ZNB_WELLS].source;
    // A domain with source 0 is passed over, and nothing is read from the file for it.
    if (overland == 1 || overland == 2) read_overland_zones(s, p, overland);
    if (channel == 1 || channel == 2) read_channel_zones(s, p, channel, channel_cells);
    if (well == 1 || well == 2) read_well_zones(s, p, well, wells);
    // The composites are checked against the highest zone of all domains, and the accumulators are
    // sized by it, so both steps come last.
    read_composite_zones(s, p);
    allocate_accumulators(s);
}

// Sets the values to 0 and keeps the sizes. Without it, the next tables would still contain the
// flows of the previous ones.
void ZNB1_RESET_ACCUMULATORS(SharedData& s) {
    for (std::vector<double>* a :
         {&s.ZONE_FLOWS, &s.ZONE_PAIR_FLOWS, &s.ZONE_PAIR_FLOWS_H2, &s.ZONE_PAIR_FLOWS_H1, &s.ZONE_PAIR_FLOWS_VERT})
        std::fill(a->begin(), a->end(), 0.0);
}

// Changes the shared arrays: all four pair arrays are mirrored here, although the tables print
// only ZONE_PAIR_FLOWS.
void ZNB1_PRINT_ZONE_BUDGET(SharedData& s, ZoneBudgetPackage& p, const std::string& title) {
    for (std::vector<double>* a : {&s.ZONE_PAIR_FLOWS, &s.ZONE_PAIR_FLOWS_H2, &s.ZONE_PAIR_FLOWS_H1,
                                   &s.ZONE_PAIR_FLOWS_VERT})
        mirror_pairs(s, *a);
    // Zone 0 gets no table of its own. A number within the range that no node carries still gets
    // one.
    for (int n = 1; n <= s.ZONE_COUNT; ++n) write_zone_table(s, p, title, n);
}

void ZNB1_OUTPUT(SharedData& s, ZoneBudgetPackage& p) {
    const std::string title = title80();
    // Has to come first, since the composite sums below read the pair flows that this call
    // mirrors.
    ZNB1_PRINT_ZONE_BUDGET(s, p, title);
    const int terms = term_count(s);
    for (int i = 1; i <= p.COMPOSITE_ZONE_COUNT; ++i) {
        const Composite c = composite(p, i);
        BalanceRates totals;
        for (int t = 1; t <= terms; ++t) totals.add_in(composite_term(s, c, 1, t)).add_out(composite_term(s, c, 2, t));
        // Flow between members is left out of the totals: for a composite of zones 1 and 2, a flow
        // from 1 to 2 is neither in nor out.
        for (int k = 0; k <= s.ZONE_COUNT; ++k)
            if (!c.holds(k)) totals.add_in(composite_pair(s, c, 1, k)).add_out(composite_pair(s, c, 2, k));
        // A composite without flow gets neither a table nor a balance check, whereas a numbered
        // zone is always printed.
        if (totals.in == 0.0 && totals.out == 0.0) continue;
        write_composite_table(s, p, title, c, totals.in, totals.out);
        BUDGET_WARN_IF_MISSES(s, std::string("ZONE BUDGET OF COMPOSITE ZONE ") + c.letter, totals);
    }
}

// `ranges` holds pairs of first and last number, both inclusive, and the result counts from 1.
// With the pairs 1-100 and 101-120, n = 110 gives 2. The first match wins when ranges overlap. If
// none matches, `index` keeps its old value, so the caller must set it beforehand.
void ZNB1_FIND_RANGE_INDEX(int n, int& index, int count, std::span<const std::int32_t> ranges) {
    // The second condition stops at the last complete pair when `count` is larger than the span
    // provides.
    for (int i = 1; i <= count && 2 * static_cast<std::size_t>(i) <= ranges.size(); ++i) {
        const std::size_t at = 2 * static_cast<std::size_t>(i - 1);
        if (ranges[at] <= n && n <= ranges[at + 1]) {
            index = i;
            return;
        }
    }
}

}  // namespace pelorin
