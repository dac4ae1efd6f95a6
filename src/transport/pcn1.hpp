#pragma once
// Prescribed concentrations (file type "PCN", slot PCN): chosen species
// held at a given concentration at chosen nodes of the subsurface grid, the
// overland domain and the channel network, stress period by stress period.
//
// Life cycle (transport runs with slot PCN on):
//   define  PCN1_ALLOCATE     maximum list size, mass-flux unit, the list,
//                             the species codes and the store of saved rows
//   period  PCN1_READ_PERIOD  the three counts and the entries of the period
// How a listed node's equation is replaced is TRA1_FORMULATE_PCN
// (transport/tra1_sources.hpp).
//
// Entries are numbered subsurface first, then overland, then channel. Each
// domain keeps its own list, so that a domain that reuses its entries
// (negative count) keeps them even when an earlier domain's count changed;
// PCN_LIST and PCN_SPECIES_CODE hold the concatenation of the lists in use.
#include <array>
#include <cstdint>
#include <vector>

#include "basic/shared_data.hpp"

namespace pelorin {

struct PrescribedConcPackage {
    int unit = 0;                  // PCN file
    int MXPCONC = 0;
    int NPCONC = 0;                // entries of the current stress period
    int PCN_CBC_UNIT = 0;          // > 0 file, < 0 printing only, 0 neither
    int PCN_VALUES_PER_ENTRY = 2;
    int PCN_ROW_WIDTH = 2;         // 8: full rows, 2: diagonal and right-hand side
    int PCN_SPECIES_SLOTS = 1;     // NSPECI with full rows, else 1

    // 1-based starts in X. PCN_LIST (2, MXPCONC): global node (as a real)
    // and concentration; PCN_SPECIES_CODE (MXPCONC): species, negative for a
    // switched entry (ICNSHD 1); PCN_SAVED_ROWS 8-byte (MXPCONC,
    // PCN_ROW_WIDTH, PCN_SPECIES_SLOTS), entry fastest.
    int PCN_LIST_AT = 1, PCN_SPECIES_CODE_AT = 1, PCN_SAVED_ROWS_AT = 1;

    // One stored entry of a domain's list.
    struct Entry {
        float node = 0.0f;
        float conc = 0.0f;
        int code = 0;
    };
    // Per domain (subsurface, overland, channel): the count of the last
    // period that gave one, and that period's entries.
    std::array<int, 3> kept_count{};
    std::array<std::vector<Entry>, 3> domain_entries;

    // Full rows longer than the seven positions PCN_SAVED_ROWS holds (cells
    // linked to channel or multi-node-well nodes): positions 8.. of every
    // entry and species, (MXPCONC, PCN_EXTRA_WIDTH, PCN_SPECIES_SLOTS) entry
    // fastest. Sized from the longest row once the global pattern exists.
    std::vector<double> PCN_EXTRA_ROWS;
    int PCN_EXTRA_WIDTH = 0;
    bool PCN_EXTRA_SIZED = false;

    bool full_rows() const { return PCN_ROW_WIDTH == 8; }
    View<float> PCN_LIST(SharedData& s) const {
        return s.ws.x_real(PCN_LIST_AT, 2 * static_cast<std::size_t>(MXPCONC));
    }
    View<std::int32_t> PCN_SPECIES_CODE(SharedData& s) const {
        return s.ws.x_int(PCN_SPECIES_CODE_AT, static_cast<std::size_t>(MXPCONC));
    }
    DoubleView PCN_SAVED_ROWS(SharedData& s) const {
        return s.ws.x_double(PCN_SAVED_ROWS_AT, static_cast<std::size_t>(MXPCONC) * PCN_ROW_WIDTH * PCN_SPECIES_SLOTS);
    }
    // Global node and concentration of entry i (1-based).
    int node(SharedData& s, int i) const { return static_cast<int>(PCN_LIST(s)(2 * static_cast<std::size_t>(i) - 1)); }
    float conc(SharedData& s, int i) const { return PCN_LIST(s)(2 * static_cast<std::size_t>(i)); }
    // Position of column c (1-based) of block b for entry i in PCN_SAVED_ROWS.
    std::size_t saved_at(int i, int c, int b) const {
        return static_cast<std::size_t>(((b - 1) * PCN_ROW_WIDTH + (c - 1)) * MXPCONC + i);
    }
};

// The full-row form of the saved rows: several species with outer
// iterations, or the multigrid (slot LMG) or PCG5 (slot PG5) solver.
bool pcn_full_rows(const SharedData& s, int mxoutit);

// Define pass: banner, file, MXPCONC and PCN_CBC_UNIT, the mass-flux file
// and the three arrays in X with their element lines. A negative MXPCONC
// stops the run.
void PCN1_ALLOCATE(SharedData& s, PrescribedConcPackage& p, int mxoutit);
// Start of every stress period: the counts, the reuse or the entries of each
// domain with their echo. Stops the run when NPCONC exceeds MXPCONC, and on
// an entry whose layer, row, column, overland row or column, channel node or
// species lies outside its range.
void PCN1_READ_PERIOD(SharedData& s, PrescribedConcPackage& p);

}  // namespace pelorin
