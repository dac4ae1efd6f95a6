#pragma once
// The transport matrix of one species, as the transport step forms it: the
// advection-dispersion assembly over every connection of the global node
// order, its kept copy between inner and outer iterations (the diagonal in
// CONC_WORK for one species in memory, else one scratch file per species),
// the rescaling of a kept matrix to a new time weight, the right-hand side
// with the explicit share of the time weighting, and the storage, decay,
// sorption and exchange terms of every node.
//
// Everything works in the storage of the global system (NR_A, NR_RHS on
// the pattern NR_IA / NR_JA, diagonal first in each row; see
// tra1_assembly.hpp for the sign convention) and adds no position to the
// pattern. After the assembly only diagonals and right-hand sides change,
// which is what lets one species keep its off-diagonals in NR_A between
// calls.
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "transport/tra1.hpp"
#include "transport/tra1_assembly.hpp"
#include "transport/tra1_networks.hpp"

namespace pelorin {

// The state of the transport step that the matrix routines share with it.
struct TransportMatrixState {
    float TIME_WEIGHT = 0.5f;                  // implicitness of the species step
    std::vector<float> SPECIES_MATRIX_WEIGHT;  // per species: weight of its kept matrix
    float weight_in_hand = 0.5f;               // weight of the matrix now in NR_A
    double DISPERSION_DT_LIMIT = 1.0e20;       // largest stable explicit step of the last assembly
    CourantNumbers COURANT_RATE;               // of the step, from TRA1_COURANT_NUMBERS
    int SPECIES_FIRST_PASS = 1;                // 0: old saturations, depths and volumes are the new ones
    int INNER_ITERATION_LIMIT = 1;

    float& matrix_weight(int species) {
        if (SPECIES_MATRIX_WEIGHT.size() < static_cast<std::size_t>(species))
            SPECIES_MATRIX_WEIGHT.resize(static_cast<std::size_t>(species), 0.0f);
        return SPECIES_MATRIX_WEIGHT[static_cast<std::size_t>(species) - 1];
    }
};

// A fractured well as the assembly reads it: its first and last layer, its
// row and column, and per layer LSTART..LEND-1 the flow through the bottom
// face of the bore (bottom_flow[k - LSTART]), positive downwards.
struct FracturedWellFlow {
    int LSTART = 0, LEND = 0, row = 0, column = 0;
    std::vector<float> bottom_flow;
};

// The other domains and wells the matrix reads; a run without them passes
// the empty defaults.
struct TransportNetworks {
    ChannelNetwork chf;
    MultiNodeWells wells;
    std::vector<FracturedWellFlow> fractured_wells;
    int IOBKROL = 0;   // overland: 2 takes the obstruction height out of the storage height
};

// ---------------------------------------------------------------- assembly and its kept copy

// NR_A := TIME_WEIGHT times the advection-dispersion matrix of the species
// (dispersion of the grid, overland and channel nodes, then the advective
// connections); DISPERSION_DT_LIMIT from the explicit limit of every active
// cell and overland node when TIME_WEIGHT is below 0.5 (which also drops
// IACLVL -1..1 to 0 for the rest of the run, with the warning of the
// explicit upstream schemes). Then keeps the copy, unless NOMATRIX is 1,
// IACLVL is 2 or more, or a transient step has one outer and one inner
// iteration. The weight in hand becomes TIME_WEIGHT.
void TRA1_ASSEMBLE(SharedData& s, TransportPackage& p, TransportMatrixState& st, int species,
                   const TransportNetworks& nets);
// The advective terms of every connection of the catalogue, in its order:
// grid columns, rows and layers; overland columns, rows and the exchange
// with the subsurface; channel-cell, channel-overland, reaches, junctions,
// direct links and (ICHLNKS 2) the exchanges of the link ends again; the
// multi-node wells along the bore and to their cells. `qz` holds the
// lower-face flows of the cells (with the fractured-well flows added).
void TRA1_ADVECTIVE_CONNECTIONS(SharedData& s, TransportPackage& p, int species, const TransportNetworks& nets,
                                View<const float> qz);

// True when the kept matrices live in scratch files: more than one species,
// or the multigrid (slot LMG) or PCG5 (slot PG5) solver on.
bool TRA1_MATRIX_IN_FILES(const SharedData& s);
// "KPLMAT." and the species number zero-padded to three digits (more digits
// from 1000 on).
std::string TRA1_KPLMAT_NAME(int species);
// Keeps NR_A: the whole of it as one record of NR_NNZ 8-byte values in the
// species' scratch file, or its diagonal in CONC_WORK. A failed write stops
// the run after the line "Error: in writing the output file" on the listing.
void TRA1_SAVE_MATRIX(SharedData& s, TransportPackage& p, int species);
// Puts the kept matrix of the species back into NR_A (the diagonal from
// CONC_WORK, or the record of its scratch file); the weight in hand becomes
// TIME_WEIGHT. A file that cannot be read stops the run with the same line.
void TRA1_RESTORE_MATRIX(SharedData& s, TransportPackage& p, TransportMatrixState& st, int species);
// First inner iteration of a restored matrix: when TIME_WEIGHT differs from
// the species' matrix weight by more than 1e-6, NR_A and its kept copy take
// the factor TIME_WEIGHT / weight, and the weight in hand becomes
// TIME_WEIGHT.
void TRA1_RESCALE_MATRIX(SharedData& s, TransportPackage& p, TransportMatrixState& st, int species);
// Every inner iteration: NR_RHS := 0, then (weight in hand at most 0.99999)
// -(1 - w)/w A CONC_OLD over the active rows and columns, the explicit
// cross-dispersion with ICROSS 1 and the explicit flux-limiter terms with
// IACLVL -2 or less.
void TRA1_PREPARE_RHS(SharedData& s, TransportPackage& p, const TransportMatrixState& st, int species,
                      const TransportNetworks& nets);

// ---------------------------------------------------------------- storage, decay and sorption

// One subsurface cell as the storage term reads it.
struct CellStorage {
    int n = 0, i = 0, j = 0;
    double Sn = 1.0, So = 1.0;     // saturations now and old, clipped to [0.00101, 1]
    double Nn = 0.0, No = 0.0;     // NAPL saturations now and old
    double V = 0.0;                // water-bearing volume (the mobile part with dual domains)
    float area = 0.0f;
    int slice = 0;                 // TRA1_DRAINABLE_SLICE of its layer
};
// The slice of STORAGE_SECONDARY that holds the drainable storage of layer
// k (the flow package's own slab of the layer), 0 for a layer without one:
// a confined or unconfined layer, and a confined pseudo-soil layer.
int TRA1_DRAINABLE_SLICE(const SharedData& s, int k);
// The drainable porosity Sy of the cell at row i, column j of a layer with
// that slice, porosity phi and area: STORAGE_SECONDARY over the area in a
// transient period; phi itself (no extra space between phi and Sy) in a
// steady period and wherever the layer has no slice. The species budget
// and the mass messages take Sy from here too.
float TRA1_DRAINABLE_POROSITY(SharedData& s, int slice, int i, int j, float phi, float area);
// Storage in the active phase with the extra space, the dual-domain
// diagonal, the other fluid phase, NAPL and sorption of one cell, to its
// diagonal and right-hand side.
void TRA1_STORAGE_TERM_CELL(SharedData& s, TransportPackage& p, int species, const CellStorage& c);
// Storage of an overland, channel or well node holding Vn now and Vo at
// the start of the step; `sorption` is LINR (0 for well nodes).
void TRA1_STORAGE_TERM_NODE(SharedData& s, const TransportPackage& p, int species, int n, double Vn, double Vo,
                            int sorption, float eta);
// The pass over every node: cells, overland nodes, channel nodes, the ends
// of channel-type links, multi-node-well nodes; per node storage, decay,
// production from parents and (cells) the dual-domain exchange. A density
// call in a steady period leaves out the storage terms. An inactive node
// gets the row [1, 0 ...] = CNOFLO and the concentration CNOFLO unless
// IBONO is set.
void TRA1_STORAGE_TERMS(SharedData& s, TransportPackage& p, const TransportMatrixState& st, int species,
                        const TransportNetworks& nets);

}  // namespace pelorin
