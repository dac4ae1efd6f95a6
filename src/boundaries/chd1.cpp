/*
 * Holds listed nodes at heads that move linearly through a stress period. CHD1_ALLOCATE reads
 * MXCHD and reserves the list in X; CHD1_READ_PERIOD then fills it domain by domain and turns the
 * nodes negative in IBOUND; CHD1_ADVANCE writes the interpolated heads into HNEW and HOLD. The
 * three domains share one list, told apart only by position through domain_counts, so they must be
 * read in the order subsurface, overland, channel. Nothing here makes a negative IBOUND positive
 * again, so a node dropped from the list keeps its mark.
 */
#include "boundaries/chd1.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "basic/bas5.hpp"
#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {
namespace {

constexpr const char* ID = "CHD1";
constexpr int ENTRY_VALUES = 3;   // node, start head, ending head

void print_banner(const SharedData& s, int unit) {
    write_listing(s, "('0','CHD1 -- CHD PACKAGE, VERSION 1, 09/23/87',' INPUT READ FROM UNIT',I3)", unit);
}

bool reads_free(const SharedData& s) { return s.FREE_FORMAT_FLAG != 0; }

// Decides whether entries of a domain may touch IBOUND and the heads. Reading, echoing and
// counting go on without it, so the input file is consumed the same way in either case.
bool domain_present(const SharedData& s, SpecifiedHeadDomain d) {
    switch (d) {
        case SpecifiedHeadDomain::Subsurface: return true;
        case SpecifiedHeadDomain::Overland: return s.OLF_NODE_COUNT >= 1;
        case SpecifiedHeadDomain::Channel: return s.MXCHN >= 1;
    }
    return false;
}

// The texts of one domain's part of the period input.
struct DomainTexts {
    const char* reuse_line;
    const char* count_line;
    const char* heading;
    const char* echo;
    const char* entry_name;   // in the messages on entries outside their range
};

// Indexed by the integer value of SpecifiedHeadDomain, so the rows must stay in the order of that
// enum. Each echo format must also match the arguments echo_entry passes for its domain.
const DomainTexts DOMAIN_TEXTS[3] = {
    {"('0','REUSING CONSTANT-HEAD CELLS FROM LAST STRESS',' PERIOD')", "('0'//1X,I5,' SPECIFIED-HEAD CELLS')",
     "('0',15X,'LAYER',5X,'ROW',5X,'COL   STRT HEAD   ENDING HEAD'/1X,15X,48('-'))",
     "(1X,15X,I8,I9,I8,G13.4,G14.4)", "CELL"},
    {"('0','REUSING CONSTANT-HEAD CELLS FROM LAST STRESS',' PERIOD FOR THE OLF DOMAIN')",
     "('0'//1X,I5,' SPECIFIED-HEAD OLF CELLS')",
     "('0',15X,'ROW',5X,'COL   STRT HEAD   ENDING HEAD'/1X,15X,48('-'))", "(1X,15X,I9,I8,G13.4,G14.4)",
     "OLF CELL"},
    {"('0','REUSING CONSTANT-HEAD CELLS FROM LAST STRESS',' PERIOD FOR THE CHF DOMAIN')",
     "('0'//1X,I5,' SPECIFIED-HEAD CHF CELLS')", "('0',15X,'SEGMENT',5X,'STRT HEAD   ENDING HEAD'/1X,15X,48('-'))",
     "(1X,15X,I9,G13.4,G14.4)", "CHF NODE"},
};

// One entry as read: its location (layer, row, column; overland row and
// column in the last two; a channel node in the last) and its two heads.
struct EntryInput {
    // Parts that a domain does not read stay 0: the layer of an overland entry, the layer and row
    // of a channel entry.
    int layer = 0, row = 0, column = 0;
    float start = 0.0f, end = 0.0f;
};

// The number of items depends on the domain: five for a subsurface cell, four for an overland
// node, three for a channel node. Fixed format takes each from a field of 10 characters.
EntryInput read_entry(const SharedData& s, int unit, SpecifiedHeadDomain d) {
    EntryInput e;
    const bool free = reads_free(s);
    switch (d) {
        case SpecifiedHeadDomain::Subsurface:
            fio::check_read(free ? fio::read_list(unit, e.layer, e.row, e.column, e.start, e.end)
                                 : fio::read(unit, "(3I10,2F10.0)", e.layer, e.row, e.column, e.start, e.end));
            break;
        case SpecifiedHeadDomain::Overland:
            fio::check_read(free ? fio::read_list(unit, e.row, e.column, e.start, e.end)
                                 : fio::read(unit, "(2I10,2F10.0)", e.row, e.column, e.start, e.end));
            break;
        case SpecifiedHeadDomain::Channel:
            fio::check_read(free ? fio::read_list(unit, e.column, e.start, e.end)
                                 : fio::read(unit, "(I10,2F10.0)", e.column, e.start, e.end));
            break;
    }
    return e;
}

void echo_entry(const SharedData& s, SpecifiedHeadDomain d, const EntryInput& e) {
    const char* format = DOMAIN_TEXTS[static_cast<int>(d)].echo;
    switch (d) {
        case SpecifiedHeadDomain::Subsurface: write_listing(s, format, e.layer, e.row, e.column, e.start, e.end); break;
        case SpecifiedHeadDomain::Overland: write_listing(s, format, e.row, e.column, e.start, e.end); break;
        case SpecifiedHeadDomain::Channel: write_listing(s, format, e.column, e.start, e.end); break;
    }
}

// Stops the run when the entry's location lies outside its domain. A
// channel node is checked against MXCHN only where the run has the channel
// network.
void check_entry(const SharedData& s, int unit, SpecifiedHeadDomain d, int entry, const EntryInput& e) {
    const char* name = DOMAIN_TEXTS[static_cast<int>(d)].entry_name;
    const std::string place = input_place(unit);
    switch (d) {
        case SpecifiedHeadDomain::Subsurface:
        case SpecifiedHeadDomain::Overland:
            check_list_grid_location(s, ID, name, entry, d == SpecifiedHeadDomain::Subsurface, e.layer, e.row,
                                     e.column, place);
            break;
        case SpecifiedHeadDomain::Channel:
            // Without a channel network there is no upper bound to test against, but a node number
            // below 1 is still passed on to the check.
            if (s.MXCHN >= 1 || e.column < 1)
                check_list_index(s, ID, name, entry, "SEGMENT", e.column, "MXCHN", s.MXCHN, place);
            break;
    }
}

// A fixed-head mark on the node, unless it is inactive.
void mark_fixed(SharedData& s, int node) {
    std::int32_t& ibound = s.IBOUND()(static_cast<std::size_t>(node));
    // The absolute value makes repeated marking harmless: 3 becomes -3, and -3 stays -3. Duplicate
    // entries and reused domains can therefore mark a node again.
    if (ibound != 0) ibound = -std::abs(ibound);
}

// Stores the entry at list position k with its global node and the heads
// less DATUM_ADJUSTMENT, and makes its node a fixed-head node where the
// node exists and is not inactive.
void store_entry(SharedData& s, const SpecifiedHeadPackage& p, SpecifiedHeadDomain d, int k, const EntryInput& e) {
    const int node = specified_head_global_node(s, d, e.layer, e.row, e.column);
    const View<float> list = p.CHD_LIST(s);
    // Offset of the values before entry k, as the view is 1-based: entry 2 has offset 3 and fills
    // elements 4, 5 and 6.
    const auto at = static_cast<std::size_t>(ENTRY_VALUES * (k - 1));
    list(at + 1) = static_cast<float>(node);
    list(at + 2) = e.start - s.DATUM_ADJUSTMENT;
    list(at + 3) = e.end - s.DATUM_ADJUSTMENT;
    // The list values are already stored at this point, so an absent domain still takes up its
    // places and the positions agree with domain_counts.
    if (!domain_present(s, d)) return;
    mark_fixed(s, node);
}

// One domain's part of the period input with count n.
void read_domain(SharedData& s, SpecifiedHeadPackage& p, SpecifiedHeadDomain d, int n) {
    const DomainTexts& texts = DOMAIN_TEXTS[static_cast<int>(d)];
    std::vector<int>& nodes = p.domain_nodes[static_cast<std::size_t>(d)];
    // A reused domain leaves CHD_COUNT and its domain count at 0. CHD1_ADVANCE then no longer
    // writes its nodes, and they stay at the heads they last had.
    if (n < 0) {
        write_listing(s, texts.reuse_line);
        if (domain_present(s, d))
            for (int node : nodes) mark_fixed(s, node);
        return;
    }
    // Cleared before the test for zero, so a count of 0 also forgets the old nodes and a negative
    // count in a later period has none to mark again.
    nodes.clear();
    write_listing(s, texts.count_line, n);
    if (n == 0) return;
    write_listing(s, texts.heading);
    for (int entry = 1; entry <= n; ++entry) {
        const EntryInput e = read_entry(s, p.unit, d);
        echo_entry(s, d, e);
        // Must come before store_entry, which uses the location to index IBOUND.
        check_entry(s, p.unit, d, entry, e);
        // The next free position, counted over all domains; CHD_COUNT goes up only after the entry
        // is stored.
        store_entry(s, p, d, p.CHD_COUNT + 1, e);
        nodes.push_back(specified_head_global_node(s, d, e.layer, e.row, e.column));
        ++p.CHD_COUNT;
        ++p.domain_counts[static_cast<std::size_t>(d)];
    }
}

}  // namespace

// With 10 columns, 5 rows and 2 layers, overland row 2, column 3 is 100 + 10 + 3 = 113. Channel
// node 4 is 154 with overland flow on and 104 without. The location is not checked here.
int specified_head_global_node(const SharedData& s, SpecifiedHeadDomain domain, int layer, int row, int column) {
    const int cells = s.NCOL * s.NROW;
    switch (domain) {
        case SpecifiedHeadDomain::Subsurface: return s.node(layer, row, column);
        case SpecifiedHeadDomain::Overland: return cells * s.NLAY + (row - 1) * s.NCOL + column;
        case SpecifiedHeadDomain::Channel: return cells * s.NLAY + (s.iunit(slots::OLF) >= 1 ? cells : 0) + column;
    }
    return 0;
}

int specified_head_node(SharedData& s, const SpecifiedHeadPackage& p, int k) {
    const auto& c = p.domain_counts;
    // With counts 2, 3 and 1, entries 1 and 2 are subsurface, 3 to 5 overland and 6 channel. A k
    // beyond CHD_COUNT would fall to the channel domain, so callers stay within the count.
    const SpecifiedHeadDomain d = k <= c[0]          ? SpecifiedHeadDomain::Subsurface
                                  : k <= c[0] + c[1] ? SpecifiedHeadDomain::Overland
                                                     : SpecifiedHeadDomain::Channel;
    if (!domain_present(s, d)) return 0;
    return static_cast<int>(p.CHD_LIST(s)(static_cast<std::size_t>(ENTRY_VALUES * (k - 1) + 1)));
}

void CHD1_ALLOCATE(SharedData& s, SpecifiedHeadPackage& p) {
    p.unit = s.iunit(slots::CHD);
    print_banner(s, p.unit);
    open_package_unit(s, p.unit, "TIME-VAR. SPECIFIED-HEAD (CHD) PACKAGE INPUT", LIST_PROMPT_LENGTH, "CHD", 1, 1);
    p.CHD_COUNT = 0;
    p.domain_counts = {};
    fio::check_read(reads_free(s) ? fio::read_list(p.unit, p.MXCHD) : fio::read(p.unit, "(I10)", p.MXCHD));
    write_listing(s, "(1X,'A TOTAL OF',I5,' CONSTANT-HEAD CELLS MAY BE',' SPECIFIED EACH STRESS PERIOD.')", p.MXCHD);
    const std::string place = input_place(p.unit);
    // The maximum is checked before it sets the size of the reservation in X.
    check_list_maximum(s, ID, "MXCHD", p.MXCHD, place);
    p.CHD_LIST_AT = reserve_list_elements(s, ID, "MXCHD", p.MXCHD, ENTRY_VALUES, place);
    write_listing(s, "(1X,I6,' ELEMENTS IN X ARRAY ARE USED FOR CONSTANT','-HEAD CELLS')", ENTRY_VALUES * p.MXCHD);
    write_listing(s, "(1X,I10,' ELEMENTS OF X ARRAY USED')", s.ws.X_NEXT_FREE - 1);
}

void CHD1_READ_PERIOD(SharedData& s, SpecifiedHeadPackage& p) {
    print_banner(s, p.unit);
    int counts[3] = {};
    fio::check_read(reads_free(s) ? fio::read_list(p.unit, counts[0], counts[1], counts[2])
                                  : fio::read(p.unit, "(3I10)", counts[0], counts[1], counts[2]));
    // The list is rebuilt from the entries of this period: reused domains
    // place none. The whole period must fit before any node is changed.
    const long long placed = static_cast<long long>(std::max(counts[0], 0)) + std::max(counts[1], 0) +
                             std::max(counts[2], 0);
    if (placed > p.MXCHD)
        refuse_layout(s, input_place(p.unit), "(1X,/1X,'NS+NO+NC(',I8,') IS GREATER THAN MXCHD(',I8,')')",
                      static_cast<int>(std::min<long long>(placed, INT_MAX)), p.MXCHD);
    // Reset only after the size test, and before the three calls below, which append to the list
    // from its start.
    p.CHD_COUNT = 0;
    p.domain_counts = {};
    read_domain(s, p, SpecifiedHeadDomain::Subsurface, counts[0]);
    read_domain(s, p, SpecifiedHeadDomain::Overland, counts[1]);
    read_domain(s, p, SpecifiedHeadDomain::Channel, counts[2]);
    if (s.iunit(slots::ATO) < 1) s.PERLEN = static_cast<float>(period_length_of_steps(s));
}

void CHD1_ADVANCE(SharedData& s, SpecifiedHeadPackage& p) {
    // Divided in 8 bytes, then rounded to 4. PERTIM 2.5 in a period of 10 gives f = 0.25, and
    // heads from 100 to 104 give 101.
    const auto f = static_cast<float>(s.PERTIM / static_cast<double>(s.PERLEN));
    const View<float> list = p.CHD_LIST(s);
    const DoubleView hnew = s.HNEW();
    const DoubleView hold = s.HOLD();
    // Entries are taken in list order, so where a node is listed twice the later entry sets its
    // head.
    for (int k = 1; k <= p.CHD_COUNT; ++k) {
        const int node = specified_head_node(s, p, k);
        if (node == 0) continue;
        const auto at = static_cast<std::size_t>(ENTRY_VALUES * (k - 1));
        const float start = list(at + 2);
        const float end = list(at + 3);
        const float h = start + (end - start) * f;
        hnew(static_cast<std::size_t>(node)) = static_cast<double>(h);
        // HOLD gets the same value as HNEW, so the node shows no head change over the step.
        hold(static_cast<std::size_t>(node)) = static_cast<double>(h);
    }
}

}  // namespace pelorin
