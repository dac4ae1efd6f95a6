#pragma once
// Basic transport package (file type "BTN", slot BTN): the options of a
// transport run (sorption, decay, dispersion, partitioning between phases,
// density coupling, species count, iteration and closure), the layout of
// every transport array in X, and the transport properties and initial
// concentrations of the subsurface cells, the overland nodes and the
// channel nodes.
//
// Life cycle (the driver's define and read passes, RUN_MODE not 0):
//   define  TRA1_ALLOCATE          options, SDEL1, mass-flux unit, the layout
//           TRA1_DENSITY_ALLOCATE  density/flow iteration records (NDENS >= 1)
//   read    TRA1_READ_STATIC       cell properties, species tables, per-species
//                                  arrays, initial concentrations
//           TROL_READ_STATIC       overland nodes, from the overland file
//           TRCH_READ_STATIC       channel nodes, from the channel file
//
// Where the arrays live. Every transport array is a slice of X reached
// through a typed view at its 1-based offset (the *_AT members below). The
// arrays other subsystems read (CONC, TRANSPORT_TOP, TRANSPORT_BOTTOM,
// DENSITY_SPECIES_REF) keep their offsets in SharedData ("transport arrays
// other subsystems read"), as do NSPECI, NDENS and the density and driver
// options RFRESH, EMUO, KEFFECT, IMOVEON, ISWAB, ILAG, NOBOY.
//
// Shapes. N is TOTAL_NODE_COUNT (global node order: subsurface cells,
// overland nodes, channel nodes, multi-node-well nodes), NODES is
// SUBSURFACE_NODE_COUNT. A node-by-species array (N, NSPECI) holds species
// s in values (s-1)*N + 1 .. s*N; a cell-by-species array (NODES, NSPECI)
// likewise with NODES. 8-byte arrays take two X elements per value.
//
// Sharing. An array that takes no storage records the next free element of
// the moment it was passed over (its view is then empty), or the offset of
// the array it shares; consumers rely on the sharing (for example
// POROSITY_OLD is POROSITY in steady runs, DISP_TRANS and DISP_VTRANS are
// DISP_LONG with IDISP 0, DIFFUSION_INACTIVE and KGW are DIFFUSION without
// partitioning). The views of shared arrays have the size of the array
// they stand for in their own role; views of arrays that nothing may use
// (the NAPL cell arrays without IEQPART 2, the dual-domain arrays without
// dual domains) are empty.
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "basic/shared_data.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {

struct Bcf4Package;

// Number of per-species accumulators of the species mass budget in each of
// the three blocks of SPECIES_MASS_TERMS.
constexpr int SPECIES_MASS_BASE_TERMS = 46;
constexpr int SPECIES_MASS_DUAL_TERMS = 10;    // with dual domains
constexpr int SPECIES_MASS_UNREAD_TERMS = 4;   // ahead of the dual ones with IDUAL 2 or 3; never read
constexpr int SPECIES_MASS_LAST_TERMS = 8;

// The items of the basic transport file that have a physical domain, by
// the names the listing echoes. The option codes take the values they are
// listed with; dispersivities, densities, distribution and partition
// coefficients, diffusion coefficients and mass-transfer rates cannot be
// negative; a porosity lies in (0, 1], an immobile porosity, the saturation
// of the extra space and a parent's decay share in [0, 1]. Decay rates,
// initial concentrations and the nonlinear exponents keep any value.
namespace tra1_items {
inline constexpr InputItem LINR{"LINR", one_of({0, 1, 2})};
inline constexpr InputItem IDCYTP{"IDCYTP", one_of({0, 1})};
inline constexpr InputItem IDISP{"IDISP", one_of({0, 1, 2, 3})};
inline constexpr InputItem IEQPART{"IEQPART", one_of({0, 1, 2})};
inline constexpr InputItem IINIT{"IINIT", one_of({0, 1, 2})};
inline constexpr InputItem IDENSAV{"IDENSAV", one_of({0, 1})};
inline constexpr InputItem ICROSS{"ICROSS", one_of({0, 1})};
inline constexpr InputItem THETRD{"THETRD", not_negative()};
inline constexpr InputItem LONG_DISPERSIVITY{"LONG. DISPERSIVITY", not_negative()};
inline constexpr InputItem TRANSVERSE_DISPERSIVITY{"TRANSVERSE  DISPERSIVITY", not_negative()};
inline constexpr InputItem VERTICAL_TRANSVERSE_DISPERSIVITY{"VERT. TRAN. DISPERSIVITY", not_negative()};
inline constexpr InputItem VERTICAL_LONG_DISPERSIVITY{"VERT. LONG. DISPERSIVITY", not_negative()};
inline constexpr InputItem POROSITY{"POROSITY", porosity()};
inline constexpr InputItem MOBILE_POROSITY{"MOBILE POROSITY", porosity()};
inline constexpr InputItem IMMOBILE_POROSITY{"IMMOBILE POROSITY", fraction()};
inline constexpr InputItem EXTRA_SPACE_SATURATION{"CONSTANT SAT FOR PHI-SY", fraction()};
inline constexpr InputItem BULK_DENSITY{"BULK DENSITIES OF SOIL", not_negative()};
inline constexpr InputItem MOBILE_SOIL_DENSITY{"SOIL DENSITY MOBILE REG.", not_negative()};
inline constexpr InputItem IMMOBILE_SOIL_DENSITY{"SOIL DENSITY IMMOBILE R.", not_negative()};
inline constexpr InputItem DIFFUSION{"DIFF. COEFF.", not_negative()};
inline constexpr InputItem KGW{"K_gw", not_negative()};
inline constexpr InputItem KNW{"K_nw", not_negative()};
inline constexpr InputItem NAPL_DENSITY{"MASS DENSITY", positive()};
inline constexpr InputItem KD{"DISTRIBUTION COEFF. KD.", not_negative()};
inline constexpr InputItem IMMOBILE_KD{"KD. OF IMMOBILE DOMAIN", not_negative()};
inline constexpr InputItem DUAL_RATE{"DUAL DOM RATE TRANS TERM", not_negative()};
inline constexpr InputItem PARENT_FRACTION{"PARENT FRACTION", fraction()};
inline constexpr InputItem ALL[] = {LINR,
                                    IDCYTP,
                                    IDISP,
                                    IEQPART,
                                    IINIT,
                                    IDENSAV,
                                    ICROSS,
                                    THETRD,
                                    LONG_DISPERSIVITY,
                                    TRANSVERSE_DISPERSIVITY,
                                    VERTICAL_TRANSVERSE_DISPERSIVITY,
                                    VERTICAL_LONG_DISPERSIVITY,
                                    POROSITY,
                                    MOBILE_POROSITY,
                                    IMMOBILE_POROSITY,
                                    EXTRA_SPACE_SATURATION,
                                    BULK_DENSITY,
                                    MOBILE_SOIL_DENSITY,
                                    IMMOBILE_SOIL_DENSITY,
                                    DIFFUSION,
                                    KGW,
                                    KNW,
                                    NAPL_DENSITY,
                                    KD,
                                    IMMOBILE_KD,
                                    DUAL_RATE,
                                    PARENT_FRACTION};
}  // namespace tra1_items

struct TransportPackage {
    int unit = 0;                  // BTN file (slot BTN)

    // Record 1 (NSPECI and NDENS are in SharedData).
    int LINR = 0;                  // retardation: 0 none, 1 linear, 2 Freundlich
    int IDCYTP = 0;                // decay: 1 one rate per species, else one per node and species
    int ILAMWS = 0;                // 1: decay on soil equals decay in water (anything else becomes 0)
    int IACLVL = 0;                // 1 upstream/midstream, 2 van Leer; negative: explicit variants
    int ICHAIN = 0;                // chain decay: 0 none, 1 parent s-1, 2 parent lists
    int IDISP = 0;                 // dispersivities read: 0 DISP_LONG .. 3 also DISP_VLONG
    int IEQPART = 0;               // partitioning: 0 none, 1 air-water, 2 NAPL-water-air
    int IUNCAD = 0;                // unconfined adsorption (0 unless SOIL_FUNCTION_CODE is 0)

    // NAPL record (IEQPART 2).
    float COMPNAPL = 0.0f;
    int NITFLASH = 0;
    int MXOUTIT = 1;               // outer transport iterations
    int IINIT = 0;
    float SNCLOSE = 0.0f;
    int IDENSAV = 0;
    double FLASH_RELFAC = 0.0, FLASHVCH = 0.0, FLASHTOL = 0.0;

    // Upstream weighting factors (read when IACLVL is -1).
    float ALFX = 1.0f, ALFY = 1.0f, ALFZ = 1.0f;

    // Density record (NDENS >= 1); the rest of it is in SharedData.
    float DENSITY_CONC_CLOSE = 0.0f;

    // Record 3.
    float CNOFLO = 0.0f;           // concentration printed at inactive or dry cells
    float CCLOSE = 0.0f;           // inner closure, at least 1e-18
    int MXITERC = 0;               // inner iterations
    int NNOTCV = 0;                // time-step cuts before failure
    float THETRD = 0.0f;           // time weight: 0 computed, else at most 1
    int TRANSPORT_CBC_UNIT = 0;    // mass-flux records; 0 or less: none
    int ICROSS = 0;                // 1: cross-dispersion terms
    int NOMATRIX = 0;              // 1: no matrix scratch files
    int IPHSFLG = 0;               // phase of the extra space (phi minus specific yield)

    // Saturation of the extra space per subsurface cell, outside X; -1.0e10
    // until set (read with IPHSFLG 4, set on first use with IPHSFLG 3).
    std::vector<double> SDEL1;
    // Stands in for the allocator in tests of the failure path; empty in a run.
    std::function<bool(std::string_view array_name)> allocation_fails;

    // The flow package's mobile fraction of each cell (dual domains), kept
    // by the read step for the transport terms.
    int MOBILE_FRACTION_AT = 1;
    // Dispersion coefficients (before geometry) of the last face formed in
    // each direction by the dispersion helpers; the transport step reads
    // them for its explicit-stability estimate. A direction keeps its value
    // while no face of it is formed.
    struct FaceDispersion {
        double x = 0.0, y = 0.0, z = 0.0;
    };
    FaceDispersion last_dispersion;
    // Layers of the complex-ET term: NLAY, or NLAY + 1 with overland nodes;
    // set by every call of the boundary terms.
    int IPT_LAYER_COUNT = 0;

    // ---------------------------------------------------------------- layout in X, in reservation order
    int CONC_OLD_AT = 1;           // 8-byte (N, NSPECI); CONC itself is in SharedData
    int CONC_WORK_AT = 1;          // 8-byte (N)
    int NAPL_WORK_AT = 1;          // (NODES) own only with IEQPART 2, ISS 0, MXITERC or MXOUTIT >= 3; else CONC_WORK
    int POROSITY_AT = 1;           // (NODES), mobile porosity with dual domains
    int POROSITY_OLD_AT = 1;       // (NODES), POROSITY when ISS is 1
    int SORPTION_FACTOR_AT = 1;    // (N, NSPECI); one element with LINR 0
    // Dual domains (IDUAL not 0; otherwise all five are the start of CONC).
    int DUAL_RATE_AT = 1;          // (NODES, NSPECI), times the cell volume once read
    int CONC_IMMOBILE_OLD_AT = 1;  // 8-byte (NODES, NSPECI)
    int CONC_IMMOBILE_AT = 1;      // 8-byte (NODES, NSPECI)
    int POROSITY_IMMOBILE_AT = 1;  // (NODES)
    int SORPTION_FACTOR_IMMOBILE_AT = 1;  // (NODES, NSPECI) own with IDUAL 3, else SORPTION_FACTOR
    // Dispersivities (dispersion coefficients for overland and channel nodes).
    int DISP_LONG_AT = 1;          // (N)
    int DISP_TRANS_AT = 1;         // (N) own with IDISP >= 1, else DISP_LONG
    int DISP_VTRANS_AT = 1;        // (N) own with IDISP >= 2, else DISP_TRANS (IDISP 1) or DISP_LONG
    int DISP_VLONG_AT = 1;         // (NODES) own with IDISP 3, else DISP_LONG
    // Inner-iteration arrays.
    int CONC_PREV_ITER_AT = 1;     // 8-byte (CONC_PREV_ITER_LENGTH)
    int FREUNDLICH_EXP_AT = 1;     // (FREUNDLICH_EXP_LENGTH)
    int FREUNDLICH_EXP_IMMOBILE_AT = 1;  // (FREUNDLICH_EXP_IMMOBILE_LENGTH), else FREUNDLICH_EXP
    // Decay rates: (NSPECI) with IDCYTP 1, else (N or NODES, NSPECI).
    int DECAY_WATER_AT = 1;
    int DECAY_SOIL_AT = 1;
    int DECAY_INACTIVE_AT = 1;     // own with IEQPART >= 1, else DECAY_SOIL
    int DECAY_NAPL_AT = 1;         // own with IEQPART 2, else DECAY_SOIL
    int DIFFUSION_AT = 1;          // (NSPECI)
    // Inner-iteration change records: change per iteration, and its place
    // (3 integers reserved per iteration; grid: layer, row, column;
    // overland: row, column; channel: node; wells: well, layer).
    int ITER_MAX_CHANGE_AT = 1, ITER_MAX_CHANGE_LOC_AT = 1;
    int ITER_MAX_CHANGE_OLF_AT = 1, ITER_MAX_CHANGE_OLF_LOC_AT = 1;   // OLF_NODE_COUNT >= 1
    int ITER_MAX_CHANGE_CHF_AT = 1, ITER_MAX_CHANGE_CHF_LOC_AT = 1;   // MXCHN >= 1
    int ITER_MAX_CHANGE_WL5_AT = 1, ITER_MAX_CHANGE_WL5_LOC_AT = 1;   // multi-node wells
    // Species mass accumulators, 8-byte, NSPECI values per accumulator:
    // SPECIES_MASS_BASE_TERMS from SPECIES_MASS_TERMS_AT, the dual-domain
    // ones from SPECIES_MASS_DUAL_TERMS_AT (IDUAL not 0), the last ones from
    // SPECIES_MASS_LAST_TERMS_AT (see species_mass_term below).
    int SPECIES_MASS_TERMS_AT = 1, SPECIES_MASS_DUAL_TERMS_AT = 1, SPECIES_MASS_LAST_TERMS_AT = 1;
    // TRANSPORT_TOP and TRANSPORT_BOTTOM: offsets in SharedData; own
    // storage (read from this file) when a layer is not pseudo-soil, else
    // the flow package's TOP and BOTTOM.
    int OWN_ELEVATIONS = 0;
    // Partitioning and NAPL state.
    int KGW_AT = 1;                // (NSPECI) own with IEQPART >= 1 or SOIL_FUNCTION_CODE > 10, else DIFFUSION
    int DIFFUSION_INACTIVE_AT = 1; // (NSPECI) own with IEQPART >= 1, else DIFFUSION
    int DIFFUSION_NAPL_AT = 1, KNW_AT = 1, KNG_AT = 1;   // (NSPECI) with IEQPART 2, else DIFFUSION
    int NAPL_SAT_AT = 1, NAPL_SAT_OLD_AT = 1;            // 8-byte (NODES) with IEQPART 2
    int NAPL_DENSITY_AT = 1;                             // (NSPECI) with IEQPART 2, else DIFFUSION
    int NAPL_CELL_WORK_AT = 1;                           // 8-byte (NODES) with IEQPART 2
    int OUTER_MAX_CHANGE_AT = 1, OUTER_MAX_CHANGE_LOC_AT = 1;  // (MXOUTIT), (3, MXOUTIT) with IEQPART 2,
                                                               // else the inner-iteration records
    // Chain decay (ICHAIN 2): per species its parent count, and (k, j) at
    // (j-1)*NSPECI + k the j-th parent's species number and decay fraction.
    int PARENT_COUNT_AT = 1, PARENT_INDEX_AT = 1, PARENT_FRACTION_AT = 1;
    // Density (NDENS >= 1; DENSITY_SPECIES_REF in SharedData).
    int DENSITY_CONC_ITER_AT = 1;  // 8-byte (N, NDENS), kept around the density/flow iterations
    int HEAD_INFLOW_FLAG_AT = 1;   // integer (N): 1 at prescribed-head nodes with zero or inflow
    int HCN_CONC_AT = 1;           // (HCN_CONC_LENGTH) for the prescribed-head concentration package
    int SPECIES_MASS_RECORD_AT = 1;   // (4, NSPECI), not counted in the element lines
    // Density/flow iteration records (TRA1_DENSITY_ALLOCATE); (NDENS*MXITER)
    // changes with 3, 2 and 1 location integers each; element 1 when not reserved.
    int DENS_MAX_CHANGE_AT = 1, DENS_MAX_CHANGE_LOC_AT = 1;
    int DENS_MAX_CHANGE_OLF_AT = 1, DENS_MAX_CHANGE_OLF_LOC_AT = 1;
    int DENS_MAX_CHANGE_CHF_AT = 1, DENS_MAX_CHANGE_CHF_LOC_AT = 1;

    // ---------------------------------------------------------------- lengths and leading dimensions
    int CONC_STRIDE = 0;           // X elements of one species column of an 8-byte node array (2N)
    // Leading dimensions of the decay arrays: 1 with IDCYTP 1 (one rate per
    // species), else N for DECAY_WATER and DECAY_SOIL and NODES for
    // DECAY_INACTIVE and DECAY_NAPL; with ILAMWS 1 the last three are 0.
    int DECAY_WATER_LD = 0, DECAY_SOIL_LD = 0, DECAY_PHASE_LD = 0;
    int CONC_PREV_ITER_LENGTH = 0;            // N or 0
    int FREUNDLICH_EXP_LENGTH = 0;            // N*NSPECI or 0
    int FREUNDLICH_EXP_IMMOBILE_LENGTH = 0;   // NODES*NSPECI (own, or FREUNDLICH_EXP's head) or 0
    int HCN_CONC_LENGTH = 0;                  // (NSPECI + 2)*N or 0
    // Leading dimension of the immobile sorption factor and exponent: NODES
    // where they have storage of their own, N where they are the mobile
    // arrays (their species columns are then N values apart).
    int SORPTION_FACTOR_IMMOBILE_LD = 0, FREUNDLICH_EXP_IMMOBILE_LD = 0;
    int ITER_RECORDS_OLF = 0, ITER_RECORDS_CHF = 0, ITER_RECORDS_WL5 = 0;   // MXITERC where reserved
    int DENS_RECORD_LENGTH = 0;               // NDENS*MXITER once TRA1_DENSITY_ALLOCATE ran
    int DENS_RECORDS_OLF = 0, DENS_RECORDS_CHF = 0;   // DENS_RECORD_LENGTH where reserved
    int elements_reserved = 0;     // X elements of the printed transport count

    // ---------------------------------------------------------------- views (sizes as their role has them; 0 when unused)
    DoubleView CONC_OLD(SharedData& s) const;
    DoubleView CONC_WORK(SharedData& s) const;
    View<float> NAPL_WORK(SharedData& s) const;
    View<float> POROSITY(SharedData& s) const;
    View<float> POROSITY_OLD(SharedData& s) const;
    View<float> SORPTION_FACTOR(SharedData& s) const;
    View<float> DUAL_RATE(SharedData& s) const;
    DoubleView CONC_IMMOBILE_OLD(SharedData& s) const;
    DoubleView CONC_IMMOBILE(SharedData& s) const;
    View<float> POROSITY_IMMOBILE(SharedData& s) const;
    View<float> MOBILE_FRACTION(SharedData& s) const;
    View<float> SORPTION_FACTOR_IMMOBILE(SharedData& s) const;
    View<float> DISP_LONG(SharedData& s) const;
    View<float> DISP_TRANS(SharedData& s) const;
    View<float> DISP_VTRANS(SharedData& s) const;
    View<float> DISP_VLONG(SharedData& s) const;
    DoubleView CONC_PREV_ITER(SharedData& s) const;
    View<float> FREUNDLICH_EXP(SharedData& s) const;
    View<float> FREUNDLICH_EXP_IMMOBILE(SharedData& s) const;
    View<float> DECAY_WATER(SharedData& s) const;
    View<float> DECAY_SOIL(SharedData& s) const;
    View<float> DECAY_INACTIVE(SharedData& s) const;
    View<float> DECAY_NAPL(SharedData& s) const;
    View<float> DIFFUSION(SharedData& s) const;
    View<float> ITER_MAX_CHANGE(SharedData& s) const;
    View<std::int32_t> ITER_MAX_CHANGE_LOC(SharedData& s) const;
    View<float> KGW(SharedData& s) const;
    View<float> DIFFUSION_INACTIVE(SharedData& s) const;
    View<float> DIFFUSION_NAPL(SharedData& s) const;
    View<float> KNW(SharedData& s) const;
    View<float> KNG(SharedData& s) const;
    DoubleView NAPL_SAT(SharedData& s) const;
    DoubleView NAPL_SAT_OLD(SharedData& s) const;
    View<float> NAPL_DENSITY(SharedData& s) const;
    DoubleView NAPL_CELL_WORK(SharedData& s) const;
    View<float> OUTER_MAX_CHANGE(SharedData& s) const;
    View<std::int32_t> OUTER_MAX_CHANGE_LOC(SharedData& s) const;
    View<std::int32_t> PARENT_COUNT(SharedData& s) const;
    View<std::int32_t> PARENT_INDEX(SharedData& s) const;
    View<float> PARENT_FRACTION(SharedData& s) const;
    DoubleView DENSITY_CONC_ITER(SharedData& s) const;
    View<std::int32_t> HEAD_INFLOW_FLAG(SharedData& s) const;
    View<float> HCN_CONC(SharedData& s) const;
    // Accumulator k (1-based within its block) of the block starting at
    // block_at: NSPECI 8-byte values, one per species.
    DoubleView species_mass_term(SharedData& s, int block_at, int k) const;
};

// ---------------------------------------------------------------- life cycle

// Define pass, right after the flow package: opens the BTN file unless its
// unit is connected, reads, settles and echoes the option records, allocates
// SDEL1, opens the mass-flux file, lays out every transport array in X and
// prints the element counts. Refuses IDISP outside 0..3.
void TRA1_ALLOCATE(SharedData& s, TransportPackage& p);
// Define pass, after the solver packages, when NDENS >= 1.
void TRA1_DENSITY_ALLOCATE(SharedData& s, TransportPackage& p);

// Read pass: the second half of the BTN file. Zeroes the mass accumulators,
// reads the cell arrays, species tables and per-species arrays, converts
// them (bulk density times Kd, per-cell dual-domain rates, KNG = KNW/KGW)
// and sets CONC = CONC_OLD at every node. Refuses a thickness of an active
// cell that is not positive, a mobile fraction not above 0 with dual
// domains, a K_gw not above 0 where it divides, and chain-decay parent
// lists outside the species.
void TRA1_READ_STATIC(SharedData& s, TransportPackage& p, Bcf4Package& flow);
// Sets every species mass accumulator of species 1..NSPECI to 0 (the
// dual-domain ones only with IDUAL >= 1).
void TRA1_ZERO_ARRAYS(SharedData& s, TransportPackage& p);

// Overland and channel nodes, from the overland (slot OLF) and channel (slot
// 26) files where their flow input ends; each ends with CONC = CONC_OLD at
// every node.
void TROL_READ_STATIC(SharedData& s, TransportPackage& p);
void TRCH_READ_STATIC(SharedData& s, TransportPackage& p);

// A property that is constant within each layer: per layer one fixed-column
// control record (location, constant, format, print code; location must be
// 0), the layer filled with the constant and echoed under the 24-character
// name. Layers before a failing record stay filled and echoed.
void TRA1_READ_LAYER_ARRAY(std::span<float> values, std::string_view name, int nrow, int ncol, int nlay,
                           int input_unit, int list_unit);

}  // namespace pelorin
