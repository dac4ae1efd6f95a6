// Input of the prescribed-head concentration package.
#include "transport/hcn1.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "transport/tra1_io.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/opener.hpp"

namespace pelorin {

using namespace tra1_io;

namespace {

// Positions of the domains in the period record and in the arrays read, in_use and kept_count.
// They must keep the order in which the three counts are read.
constexpr int SUBSURFACE = 0, OVERLAND = 1, CHANNEL = 2;

void write_banner(const SharedData& s, int unit) {
    list(s, "('0','HCN1 -- PRESCRIBED HEAD CONC PACKAGE, VERSION 1',' INPUT READ FROM',I3)", unit);
}

// Stops the run when an item of record `record` lies outside 1..hi, naming
// the record (the last one read on the unit).
void check_item(const SharedData& s, int unit, const char* domain, int record, const char* item, int value,
                int hi) {
    // With hi 0 the range is empty and any value is refused, which is how records for an absent
    // domain are stopped.
    if (value >= 1 && value <= hi) return;
    refuse_layout(s, input_place(unit),
                  "('HCN: STRESS PERIOD',I5,', ',A,' RECORD',I8,': ',A,' =',I10,' IS OUTSIDE',I10,' TO',I10,"
                  "' -- STOPPING')",
                  s.KPER, std::string(domain), record, std::string(item), value, 1, hi);
}

// Zeroes the inflow concentrations of every species at nodes first+1 .. first+count.
void zero_domain(SharedData& s, HeadConcPackage& p, int first, int count) {
    // Clears the whole domain before a new list is stored, so a node missing from that list does
    // not keep its concentration from the last period.
    for (int species = 1; species <= s.NSPECI; ++species)
        for (int n = first + 1; n <= first + count; ++n) p.inflow_conc(s, n, species) = 0.0f;
}

void store(SharedData& s, HeadConcPackage& p, int n, const std::vector<float>& c) {
    for (int species = 1; species <= s.NSPECI; ++species)
        p.inflow_conc(s, n, species) = c[static_cast<std::size_t>(species - 1)];
}

// Replaces the concentrations of all subsurface nodes by those of the records read. The indices
// are checked before s.node turns them into the number that indexes IBOUND.
void read_subsurface(SharedData& s, HeadConcPackage& p, int count) {
    zero_domain(s, p, 0, s.SUBSURFACE_NODE_COUNT);
    list(s, "(10X,'FOR GROUNDWATER FLOW NODES:',/,47X,'LAYER    ROW    COL  HCN CELL #',3X,"
            "' COMPONENT CONCENTRATIONS:-',/,48X,64('-'))");
    const View<std::int32_t> ibound = s.IBOUND();
    std::vector<float> c(static_cast<std::size_t>(s.NSPECI));
    for (int j = 1; j <= count; ++j) {
        int k = 0, r = 0, col = 0;
        read_input(s, p.unit, "(3I10,200F10.0)", k, r, col, std::span<float>(c));
        check_item(s, p.unit, "SUBSURFACE", j, "LAYER", k, s.NLAY);
        check_item(s, p.unit, "SUBSURFACE", j, "ROW", r, s.NROW);
        check_item(s, p.unit, "SUBSURFACE", j, "COLUMN", col, s.NCOL);
        // Written before the IBOUND test, so a record for another kind of cell is listed even
        // though nothing is stored. The overland and channel readers write a warning for such a
        // record instead.
        list(s, "(48X,I3,I8,I7,I8,200G16.5)", k, r, col, j, std::span<const float>(c));
        // A cell that is not a prescribed-head cell takes nothing.
        const int n = s.node(k, r, col);
        if (ibound(static_cast<std::size_t>(n)) < 0) store(s, p, n, c);
    }
}

void read_overland(SharedData& s, HeadConcPackage& p, int count) {
    // Overland nodes are numbered directly after the subsurface nodes.
    const int first = s.SUBSURFACE_NODE_COUNT;
    zero_domain(s, p, first, s.OLF_NODE_COUNT);
    list(s, "(10X,'FOR OVERLAND FLOW NODES:',/,47X,' ROW    COL  HCN CELL #',3X,' COMPONENT CONCENTRATIONS:-',/,"
            "48X,64('-'))");
    const View<std::int32_t> ibound = s.IBOUND();
    const bool overland = s.OLF_NODE_COUNT > 0;
    std::vector<float> c(static_cast<std::size_t>(s.NSPECI));
    for (int j = 1; j <= count; ++j) {
        int r = 0, col = 0;
        read_input(s, p.unit, "(2I10,200F10.0)", r, col, std::span<float>(c));
        // Without overland nodes the limit drops to 0. NROW and NCOL describe the grid even then
        // and would let the record pass.
        check_item(s, p.unit, "OVERLAND", j, "ROW", r, overland ? s.NROW : 0);
        check_item(s, p.unit, "OVERLAND", j, "COLUMN", col, overland ? s.NCOL : 0);
        // Row by row numbering in one layer: with 100 subsurface nodes and 10 columns, row 2 and
        // column 3 give 100 + 10 + 3 = 113.
        const int n = first + (r - 1) * s.NCOL + col;
        if (ibound(static_cast<std::size_t>(n)) < 0) {
            list(s, "(48X,I8,I7,I8,200G16.5)", r, col, j, std::span<const float>(c));
            store(s, p, n, c);
        } else {
            list(s, "(24X,'***WARNING --  I,J = ',3X,I8,I7,3X,'IS NOT A',' CONST HEAD CELL - DATA IGNORED')", r, col);
        }
    }
}

void read_channel(SharedData& s, HeadConcPackage& p, int count) {
    // Channel nodes follow the subsurface and overland nodes, so channel node 1 is the first
    // number after both.
    const int first = s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT;
    zero_domain(s, p, first, s.MXCHN);
    list(s, "(10X,'FOR CHANNEL FLOW NODES:',/,47X,' CHNL SEG    HCN CELL #',3X,' COMPONENT CONCENTRATIONS:-',/,"
            "48X,64('-'))");
    const View<std::int32_t> ibound = s.IBOUND();
    std::vector<float> c(static_cast<std::size_t>(s.NSPECI));
    for (int j = 1; j <= count; ++j) {
        int m = 0;
        read_input(s, p.unit, "(I10,200F10.0)", m, std::span<float>(c));
        check_item(s, p.unit, "CHANNEL", j, "CHANNEL NODE", m, s.MXCHN);
        const int n = first + m;
        if (ibound(static_cast<std::size_t>(n)) < 0) {
            list(s, "(48X,I8,I8,200G16.5)", m, j, std::span<const float>(c));
            store(s, p, n, c);
        } else {
            list(s, "(24X,'***WARNING --  I = ',3X,I8,3X,'IS NOT A',' CONST HEAD CELL - DATA IGNORED')", m);
        }
    }
}

void reuse_line(const SharedData& s, const char* domain) {
    list(s, "('0','REUSING DATA FROM LAST STRESS PERIOD',1X,'FOR ',A,' NODES')", std::string(domain));
}

}  // namespace

// Opens the files, checks the space already set aside and splits it into concentrations, flows and
// node list. The caller supplies the start and length of that space; nothing is reserved here.
void HCN1_ALLOCATE(SharedData& s, HeadConcPackage& p, int hcn_conc_at, int hcn_conc_length) {
    // Being called without a unit is an input error: the run has prescribed heads but no
    // concentrations for them. The text says whether constant-head cells or the CHD package made
    // the data necessary.
    if (s.iunit(slots::HCN) < 1) {
        const std::string text =
            fio::format("(A,1X,'SO SET IUNIT 24 > 0 AND PROVIDE HCN INPUT FILE.*****')",
                        std::string(s.NCHD_TOTAL > 0 ? " *** CONST HEAD CELL(S) EXIST, NEED HCN DATA FILE."
                                                     : "*** CHD [IUNIT(20)] PACKAGE USED, NEED HCN DATA FILE."));
        list(s, "(A)", text);
        stop_run(EXIT_INPUT_ERROR, text);
    }
    p.unit = s.iunit(slots::HCN);
    write_banner(s, p.unit);
    // A unit that is already connected is used as it stands and not opened a second time.
    if (!fio::is_connected(p.unit)) {
        UTIL_OPEN_FILE(s, "PRESCRIBED HEAD CONC. BOUNDARY (HCN) INPUT   ", "HCN", 1, 1, p.unit);
    }
    p.kept_count[SUBSURFACE] = 0;
    read_input(s, p.unit, "(I10)", p.HCN_CBC_UNIT);
    p.HCN_LEAD_DIM = s.TOTAL_NODE_COUNT;
    list(s, "(' ','MAXIMUM OF',I5,' PRESCRIBED HEAD CELLS')", p.HCN_LEAD_DIM);
    if (p.HCN_CBC_UNIT > 0) {
        list(s, "(1X,'CELL-BY-CELL FLUXES WILL BE RECORDED ON UNIT',I3)", p.HCN_CBC_UNIT);
        if (!fio::is_connected(p.HCN_CBC_UNIT)) {
            UTIL_OPEN_FILE(s, "BINARY FILE TO SAVE \"HCN\" C-B-C MASS FLUXES ?", "THC", 0, 0, p.HCN_CBC_UNIT);
        }
    } else if (p.HCN_CBC_UNIT < 0) {
        list(s, "(1X,'CELL-BY-CELL FLUXES WILL BE PRINTED WHEN ICCCFL NOT 0')");
    }
    const int n = s.TOTAL_NODE_COUNT;
    // Each node needs one concentration per species, one flow and one place in the node list. With
    // 2 species and 100 nodes that is 400 elements: concentrations from +0, flows from +200 and
    // the list from +300.
    const int needed = (s.NSPECI + 2) * n;
    list(s, "(1X,I10,' ELEMENTS IN X ARRAY ARE ACTUALLY USED BY HCN',1X,'PACKAGE, OUT OF ',I10,' ELEMENTS RESERVED')",
         needed, hcn_conc_length);
    // Checked before the offsets are set, since the flows and the node list would otherwise run
    // past the reserved elements.
    if (hcn_conc_length < needed) {
        const std::string text = "*** WARNING: THE RESERVED SPACE IS NOT ENOUGH FOR HCN PACKAGE. MXCHD OF CHD "
                                 "PACKAGE [IUNIT(20)] MAY BE TOO LARGE.";
        list(s, "(A)", text);
        stop_run(EXIT_INPUT_ERROR, text);
    }
    p.HCN_INFLOW_CONC_AT = hcn_conc_at;
    p.HCN_FLOW_AT = hcn_conc_at + n * s.NSPECI;
    p.HCN_NODE_LIST_AT = p.HCN_FLOW_AT + n;
    // The shared copy lets code that holds only SharedData find the flows.
    s.HCN_FLOW_AT = p.HCN_FLOW_AT;
    const View<float> flows = p.HCN_FLOW(s);
    // Flows start at 0, so a reader before the first computed flow does not see raw workspace
    // contents.
    std::fill(flows.begin(), flows.end(), 0.0f);
}

// Packs the numbers of all nodes with a negative IBOUND into one list, domain after domain, and
// records how many each domain has. Counts of 3, 2, 0 and 1 mean that entries 1 to 3 are
// groundwater, 4 and 5 overland and 6 a WL5 node.
void HCN1_LIST_SPECIFIED_NODES(SharedData& s, HeadConcPackage& p) {
    const View<std::int32_t> ibound = s.IBOUND();
    const View<std::int32_t> nodes = p.HCN_NODE_LIST(s);
    int count = 0;
    // Appends the nodes first+1 .. first+m with a negative code; returns how many.
    auto append = [&](int first, int m) {
        const int before = count;
        for (int n = first + 1; n <= first + m; ++n)
            if (ibound(static_cast<std::size_t>(n)) < 0) nodes(static_cast<std::size_t>(++count)) = n;
        return count - before;
    };
    // The calls share one running count, so their order fixes the order of the list. Each domain
    // starts where the one before it ends.
    p.HCN_COUNT_GW = append(0, s.SUBSURFACE_NODE_COUNT);
    p.HCN_COUNT_OLF = append(s.SUBSURFACE_NODE_COUNT, s.OLF_NODE_COUNT);
    p.HCN_COUNT_CHF = append(s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT, s.MXCHN);
    p.HCN_COUNT_WL5 = append(s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + s.MXCHN, s.WL5_NODE_TOTAL);
    p.HCN_COUNT = count;
}

// Reads three counts and then the records of each domain in the order subsurface, overland,
// channel. A negative count reuses a domain's data, while 0 clears its concentrations and reads no
// records.
void HCN1_READ_PERIOD(SharedData& s, HeadConcPackage& p) {
    write_banner(s, p.unit);
    // Done before the return for reused data, so the node list follows the current IBOUND even
    // when no concentrations are read.
    HCN1_LIST_SPECIFIED_NODES(s, p);
    int read[3] = {0, 0, 0};
    read_input(s, p.unit, "(3I10)", read[0], read[1], read[2]);
    if (read[0] < 0 && read[1] < 0 && read[2] < 0) {
        list(s, "('0','REUSING CONC DATA OF PRESCRIBED HEAD CELLS FROM LAST',' STRESS PERIOD')");
        return;
    }
    int in_use[3];
    for (int d = 0; d < 3; ++d) {
        // A negative count leaves the kept one in force. With 5, 2 and 0 kept, reading 3, -1 and 0
        // gives 3, 2 and 0 in use.
        if (read[d] >= 0) p.kept_count[static_cast<std::size_t>(d)] = read[d];
        in_use[d] = p.kept_count[static_cast<std::size_t>(d)];
    }
    // Compares the sum over all three domains, reused ones included, with the total number of
    // nodes.
    if (in_use[0] + in_use[1] + in_use[2] > p.HCN_LEAD_DIM)
        refuse_layout(s, input_place(p.unit),
                      "('NHCONC(',I8,') IS GREATER THAN TOTAL NO. OF',' CONSTANT HEAD CELLS(',I8,')')", in_use[0],
                      p.HCN_LEAD_DIM);
    list(s, "('0',10X,I8,' PRESCRIBED HEAD CELLS WITH POSSIBLE',' INFLOW')", in_use[SUBSURFACE]);
    if (s.SUBSURFACE_NODE_COUNT > 0) {
        // The test uses the count just read and not the one in use, because a reused domain has no
        // records in the file.
        if (read[SUBSURFACE] < 0) reuse_line(s, "SUBSURFACE");
        else read_subsurface(s, p, read[SUBSURFACE]);
    }
    // Records of a domain the run does not have stop at their first range check.
    if (s.OLF_NODE_COUNT != 0 || read[OVERLAND] > 0) {
        if (read[OVERLAND] < 0) reuse_line(s, "OLF");
        else read_overland(s, p, read[OVERLAND]);
    }
    if (s.MXCHN != 0 || read[CHANNEL] > 0) {
        if (read[CHANNEL] < 0) reuse_line(s, "CHF");
        else read_channel(s, p, read[CHANNEL]);
    }
}

}  // namespace pelorin
