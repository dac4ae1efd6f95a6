// Input of the prescribed-concentration package.
#include "transport/pcn1.hpp"

#include <string>

#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "transport/tra1_io.hpp"
#include "transport/tra1_solve.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/opener.hpp"

namespace pelorin {

using namespace tra1_io;

namespace {

// Reads the prescribed-concentration input, checks it and leaves it in X as one numbered list.
// PCN1_ALLOCATE must run first, because it sets the unit, the limit MXPCONC and the array starts
// that PCN1_READ_PERIOD relies on. In each period the three counts decide which domain lists are
// replaced and which are kept; the readers turn positions into global node numbers and append to
// domain_entries. The lists are then copied end to end into PCN_LIST and PCN_SPECIES_CODE. The
// constants here index the counts and the lists alike, in the order subsurface, overland, channel.
constexpr int SUBSURFACE = 0, OVERLAND = 1, CHANNEL = 2;

void write_banner(const SharedData& s, int unit) {
    list(s, "('0','PCN1 -- PRESCRIBED CONC PACKAGE, VERSION 1',' INPUT READ FROM',I3)", unit);
}

// Stops the run when an item of an entry lies outside lo..hi, naming the
// entry's record (the last one read on the unit).
void check_item(const SharedData& s, int unit, int entry, const char* item, int value, int lo, int hi) {
    // Both bounds are inclusive. An upper bound of 0 with a lower bound of 1 leaves an empty
    // range, so every value is refused.
    if (value >= lo && value <= hi) return;
    refuse_layout(s, input_place(unit),
                  "('PCN: STRESS PERIOD',I5,', ENTRY',I8,': ',A,' =',I10,' IS OUTSIDE',I10,' TO',I10,"
                  "' -- STOPPING')",
                  s.KPER, entry, std::string(item), value, lo, hi);
}

// The common tail of every entry: species below 1 becomes 1 and must be a
// species of the run; ICNSHD is kept only at a prescribed-head node while
// ISWAB is on.
void settle_species_and_switch(const SharedData& s, int unit, int entry, int node, int& species, int& icnshd,
                               const View<std::int32_t>& ibound) {
    // Raising the species comes before the check, so a blank or zero field passes as species 1
    // while NSPECI + 1 stops the run. The node indexes IBOUND below, so callers must check the
    // position items first.
    if (species < 1) species = 1;
    check_item(s, unit, entry, "SPECIES", species, 1, s.NSPECI);
    if (s.ISWAB == 0 || ibound(static_cast<std::size_t>(node)) >= 0) icnshd = 0;
}

// The species is at least 1 here, so the sign is free to carry the switch: species 3 gives -3 with
// ICNSHD 1 and 3 with any other value. The node is held as a float, which is exact up to
// 16,777,216.
PrescribedConcPackage::Entry stored(int node, float conc, int species, int icnshd) {
    return {static_cast<float>(node), conc, icnshd == 1 ? -species : species};
}

void read_subsurface(SharedData& s, PrescribedConcPackage& p, int count) {
    list(s, "(' ',47X,'LAYER    ROW    COL  PCN ID. #    CONC.   ',1X,'     SPECIES #   ICNSHD',/,48X,64('-'))");
    const View<std::int32_t> ibound = s.IBOUND();
    for (int i = 1; i <= count; ++i) {
        int k = 0, r = 0, c = 0, species = 0, icnshd = 0;
        float conc = 0.0f;
        read_input(s, p.unit, "(3I10,F10.0,2I10)", k, r, c, conc, species, icnshd);
        check_item(s, p.unit, i, "LAYER", k, 1, s.NLAY);
        check_item(s, p.unit, i, "ROW", r, 1, s.NROW);
        check_item(s, p.unit, i, "COLUMN", c, 1, s.NCOL);
        // Computed after the three checks, since the node goes straight into an IBOUND lookup.
        const int node = s.node(k, r, c);
        settle_species_and_switch(s, p.unit, i, node, species, icnshd, ibound);
        list(s, "(46X,I5,I8,I8,I8,1X,G16.5,3X,I5,3X,I5)", k, r, c, i, conc, species, icnshd);
        p.domain_entries[SUBSURFACE].push_back(stored(node, conc, species, icnshd));
    }
}

void read_overland(SharedData& s, PrescribedConcPackage& p, int count, int first) {
    list(s, "(' ',55X,'ROW    COL  PCN ID. #    CONC.   ',1X,'     SPECIES #   ICNSHD',/,56X,56('-'))");
    const View<std::int32_t> ibound = s.IBOUND();
    const bool overland = s.OLF_NODE_COUNT > 0;
    for (int j = 1; j <= count; ++j) {
        // Numbering continues after the subsurface entries, whether those were read now or reused:
        // with 4 of them, the first overland entry is number 5.
        const int i = first + j;
        int r = 0, c = 0, species = 0, icnshd = 0;
        float conc = 0.0f;
        read_input(s, p.unit, "(2I10,F10.0,2I10)", r, c, conc, species, icnshd);
        // Without an overland domain the upper bound becomes 0, so the first record stops the run
        // before a node number is formed.
        check_item(s, p.unit, i, "OVERLAND ROW", r, 1, overland ? s.NROW : 0);
        check_item(s, p.unit, i, "OVERLAND COLUMN", c, 1, overland ? s.NCOL : 0);
        // Overland nodes follow the grid cells row by row: with 1000 cells and 10 columns, row 2,
        // column 3 is node 1000 + 10 + 3 = 1013.
        const int node = s.SUBSURFACE_NODE_COUNT + (r - 1) * s.NCOL + c;
        settle_species_and_switch(s, p.unit, i, node, species, icnshd, ibound);
        list(s, "(51X,I8,I8,I8,1X,G16.5,3X,I5,3X,I5)", r, c, i, conc, species, icnshd);
        p.domain_entries[OVERLAND].push_back(stored(node, conc, species, icnshd));
    }
}

void read_channel(SharedData& s, PrescribedConcPackage& p, int count, int first) {
    list(s, "(' ',47X,'SEG. #     PCN ID. #    CONC.   ',1X,'     SPECIES #   ICNSHD',/,48X,56('-'))");
    const View<std::int32_t> ibound = s.IBOUND();
    for (int j = 1; j <= count; ++j) {
        const int i = first + j;
        int m = 0, species = 0, icnshd = 0;
        float conc = 0.0f;
        read_input(s, p.unit, "(I10,F10.0,2I10)", m, conc, species, icnshd);
        check_item(s, p.unit, i, "CHANNEL NODE", m, 1, s.MXCHN);
        // Channel nodes come after the grid and overland nodes: with 1000 and 100 of those,
        // channel node 7 is global node 1107.
        const int node = s.SUBSURFACE_NODE_COUNT + s.OLF_NODE_COUNT + m;
        settle_species_and_switch(s, p.unit, i, node, species, icnshd, ibound);
        list(s, "(48X,I7,I8,G16.5,I5)", m, i, conc, species);
        p.domain_entries[CHANNEL].push_back(stored(node, conc, species, icnshd));
    }
}

void reuse_line(const SharedData& s, const char* domain) {
    list(s, "('0','REUSING PRESCRIBED CONC DATA FROM LAST STRESS PERIOD',1X,'FOR ',A,' NODES')", std::string(domain));
}

}  // namespace

// The answer fixes the size of PCN_SAVED_ROWS at allocation, so it depends on settings that must
// already be known then: NSPECI, mxoutit, the density option and the solver slots. One species
// without LMG or PG5 gives false, however many outer iterations there are.
bool pcn_full_rows(const SharedData& s, int mxoutit) {
    // The budget of a species reads its rows back from the matrix unless
    // they are kept here: that holds only while the budget follows the
    // species' own solution. With several outer iterations, and for density
    // species (budgeted after the flow iterations, when the matrix holds
    // another species), the full rows of every species are kept.
    const bool other_species_between = s.NSPECI > 1 && (mxoutit > 1 || tra1_density_in_flow_iterations(s));
    return other_species_between || s.iunit(slots::LMG) >= 1 || s.iunit(slots::PG5) >= 1;
}

void PCN1_ALLOCATE(SharedData& s, PrescribedConcPackage& p, int mxoutit) {
    p.unit = s.iunit(slots::PCN);
    write_banner(s, p.unit);
    if (!fio::is_connected(p.unit)) {
        UTIL_OPEN_FILE(s, "PRESCRIBED CONC. BOUNDARY (PCN) PACKAGE INPUT", "PCN", 1, 1, p.unit);
    }
    p.NPCONC = 0;
    p.PCN_VALUES_PER_ENTRY = 2;
    read_input(s, p.unit, "(2I10)", p.MXPCONC, p.PCN_CBC_UNIT);
    // Tested before the reservations, whose lengths are multiples of MXPCONC. Zero is accepted and
    // gives empty arrays.
    if (p.MXPCONC < 0) {
        refuse_layout(s, input_place(p.unit), "('PCN: MXPCONC =',I10,' IS NEGATIVE -- STOPPING')", p.MXPCONC);
    }
    list(s, "(' ','MAXIMUM OF',I5,' PRESCRIBED CONC CELLS')", p.MXPCONC);
    if (p.PCN_CBC_UNIT > 0) {
        list(s, "(1X,'CELL-BY-CELL FLUXES WILL BE RECORDED ON UNIT',I3)", p.PCN_CBC_UNIT);
        if (!fio::is_connected(p.PCN_CBC_UNIT)) {
            UTIL_OPEN_FILE(s, "BINARY FILE TO SAVE \"PCN\" C-B-C MASS FLUXES ?", "TPC", 0, 0, p.PCN_CBC_UNIT);
        }
    } else if (p.PCN_CBC_UNIT < 0) {
        list(s, "(1X,'CELL-BY-CELL FLUXES WILL BE PRINTED WHEN ICCCFL NOT 0')");
    }
    // With 100 entries and 3 species, full rows need 8 * 3 * 100 = 2400 doubles; the short form
    // needs 2 * 1 * 100 = 200.
    const bool full = pcn_full_rows(s, mxoutit);
    p.PCN_ROW_WIDTH = full ? 8 : 2;
    p.PCN_SPECIES_SLOTS = full ? s.NSPECI : 1;
    const int start = s.ws.X_NEXT_FREE;
    p.PCN_LIST_AT = s.ws.reserve_x(2 * p.MXPCONC);
    p.PCN_SPECIES_CODE_AT = s.ws.reserve_x(p.MXPCONC);
    p.PCN_SAVED_ROWS_AT = s.ws.reserve_x_double(p.PCN_ROW_WIDTH * p.PCN_SPECIES_SLOTS * p.MXPCONC);
    list(s, "(1X,I10,' ELEMENTS IN X ARRAY ARE USED FOR PCN BOUNDARIES')", s.ws.X_NEXT_FREE - start);
    list(s, "(1X,I10,' ELEMENTS OF X ARRAY USED')", s.ws.X_NEXT_FREE - 1);
}

void PCN1_READ_PERIOD(SharedData& s, PrescribedConcPackage& p) {
    write_banner(s, p.unit);
    int read[3] = {0, 0, 0};
    read_input(s, p.unit, "(3I10)", read[0], read[1], read[2]);
    int in_use[3];
    for (int d = 0; d < 3; ++d) {
        // A negative count leaves the domain's count and list untouched, while zero empties both.
        // After counts 5, 3, 2, reading 2, -1, 0 puts 2, 3 and 0 in use, so NPCONC is 5 and the
        // overland entries become numbers 3 to 5.
        if (read[d] >= 0) {
            p.kept_count[static_cast<std::size_t>(d)] = read[d];
            p.domain_entries[static_cast<std::size_t>(d)].clear();
        }
        in_use[d] = p.kept_count[static_cast<std::size_t>(d)];
    }
    p.NPCONC = in_use[0] + in_use[1] + in_use[2];
    // The total includes reused entries and is tested before the records are read, so the copy
    // into X at the end cannot run past MXPCONC entries.
    if (p.NPCONC > p.MXPCONC)
        refuse_layout(s, input_place(p.unit), "('NPCONC(',I8,') IS GREATER THAN MXPCONC(',I8,')')", p.NPCONC,
                      p.MXPCONC);
    list(s, "('0',10X,I8,' PRESCRIBED CONC CELLS')", p.NPCONC);
    // The arrays in X are not cleared here or after a shorter list, so users of them must stop at
    // NPCONC.
    if (p.NPCONC == 0) return;

    // A subsurface count of zero still prints its table heading; the other two domains print
    // nothing at zero.
    if (read[SUBSURFACE] < 0) reuse_line(s, "SUBSURFACE");
    else read_subsurface(s, p, read[SUBSURFACE]);
    if (read[OVERLAND] < 0) reuse_line(s, "OLF");
    else if (read[OVERLAND] > 0) read_overland(s, p, read[OVERLAND], in_use[SUBSURFACE]);
    if (read[CHANNEL] < 0) reuse_line(s, "CHF");
    else if (read[CHANNEL] > 0) read_channel(s, p, read[CHANNEL], in_use[SUBSURFACE] + in_use[OVERLAND]);

    // The lists in use, one after the other.
    const View<float> entries = p.PCN_LIST(s);
    const View<std::int32_t> codes = p.PCN_SPECIES_CODE(s);
    std::size_t i = 0;
    for (const auto& domain : p.domain_entries) {
        for (const PrescribedConcPackage::Entry& e : domain) {
            ++i;
            // Views are 1-based and node and concentration alternate: entry 3 fills positions 5
            // and 6 of the list and position 3 of the codes. The running number matches the one
            // echoed when the entry was read.
            entries(2 * i - 1) = e.node;
            entries(2 * i) = e.conc;
            codes(i) = e.code;
        }
    }
}

}  // namespace pelorin
