#pragma once
// Salt chemistry (slot SLC): dissolved salts, exchangeable and sorbed cations
// and soil minerals coupled to multi-species transport. The package reads its
// options and soil data once, four arrays every stress period, and hands
// everything once per outer transport iteration to the chemistry step behind
// SLC_CHEMISTRY_HOOK. The step shipped here changes nothing; a real chemistry
// is dropped in through slc_chemistry_step().
//
// Components: the NSPECI transported species first, then the NIMSPCSU
// immobile species (at most 10, in the fixed order of SLC_IMMOBILE_LABELS).
// Cell arrays are column fastest, then row, then layer; per-component arrays
// hold one column of cells per component.
#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "basic/shared_data.hpp"
#include "basic/workspace.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {

struct TransportPackage;

constexpr int SLC_MAX_IMMOBILE = 10;
extern const std::array<std::string_view, SLC_MAX_IMMOBILE> SLC_IMMOBILE_LABELS;

// The salt-chemistry items with a physical domain: the outer-iteration
// tolerances are closures; the soil's bulk density, exchange capacity,
// mineral surface areas, dissolved organic carbon and Gapon coefficients
// cannot be negative; the CO2 content is a volume fraction of the gas.
namespace slc_items {
inline constexpr InputItem SLCTOL{"SALTCHEM TOLERANCE", positive()};
inline constexpr InputItem BULK_DENSITY{"Bulk Density (g/cm^3)", not_negative()};
inline constexpr InputItem CEC{"CEC (meq/kg soil)", not_negative()};
inline constexpr InputItem GAPON_CA_MG{"Gapon Sel Coeff Ca/Mg", not_negative()};
inline constexpr InputItem GAPON_CA_NA{"Gapon Sel Coeff Ca/Na", not_negative()};
inline constexpr InputItem GAPON_CA_K{"Gapon Sel Coeff Ca/K", not_negative()};
inline constexpr InputItem CALCITE_AREA{"Cal SA (m^2/l soil mat)", not_negative()};
inline constexpr InputItem DOLOMITE_AREA{"Dol SA (m^2/l soil mat)", not_negative()};
inline constexpr InputItem DOC{"DOC (umol/l)", not_negative()};
inline constexpr InputItem CO2{"CO2(vol frac gas phase)", fraction()};
inline constexpr InputItem ALL[] = {SLCTOL,        BULK_DENSITY,  CEC, GAPON_CA_MG, GAPON_CA_NA, GAPON_CA_K,
                                    CALCITE_AREA, DOLOMITE_AREA, DOC, CO2};
}  // namespace slc_items

struct SaltChemistryPackage {
    int unit = 0;
    int MXOUTITR = 0;      // outer iterations the chemistry wants
    int NNOTCVR = 0;       // retries of non-convergent steps it wants
    int NIMSPCSU = 0;      // immobile species
    int NT = 0;            // NSPECI + NIMSPCSU
    int tolerance_components = 1;   // NT when MXOUTIT > 2, else 1
    bool KodPr = false, lRate = false, lSilic = false, lKRed = false;
    float courant_limit = 0.0f, time_factor = 0.0f, pitzer_threshold = 0.0f;
    double loss = 0.0, gain = 0.0;  // salt-chemistry totals of the transport budgets

    std::vector<double> BUFFRSLC;   // (nodes, tolerance_components): the previous outer iterate
    std::vector<float> SLCTOL;      // (tolerance_components)
    std::vector<float> SLCCG;       // (MXOUTIT, tolerance_components)
    std::vector<int> LRCHSLC;       // (3, MXOUTIT, tolerance_components)
    std::vector<double> CSLCTLOS, CSLCTGAN;   // (NT)
    std::vector<double> CSLCLOS, CSLCGAN;     // (NIMSPCSU)
    std::vector<double> DCONC3;     // (cells, NT), 0 until the step writes it
    std::vector<double> BIOSU;      // (cells, NIMSPCSU), one element without immobile species
    std::vector<double> BOLDU;      // as BIOSU: the amounts at the start of the step
    std::vector<float> ChPar3;      // (NCOL, NROW, NLAY, 10) soil parameters by slot
    std::vector<float> hphi50, p;   // (NCOL, NROW), read every period
    std::vector<float> TCent3, CO23;   // (NCOL, NROW, NLAY), read every period
    // The evapotranspiration factor hphi3 is SharedData::hphi3 (1 everywhere
    // until the step writes it).
};

// Read pass: banner, file, options (raising the transport's MXOUTIT and
// NNOTCV), allocation and the time-invariant arrays.
void SLC_ALLOCATE(SharedData& s, SaltChemistryPackage& p, TransportPackage& tra1);
// Every stress period: hphi50, p, and the layers of TCent3 and CO23.
void SLC_READ_PERIOD(SharedData& s, SaltChemistryPackage& p);

// The salt-chemistry step. Within one call it advances the chemistry of all
// cells over the step: it may update the current concentrations in place and
// BIOSU, writes DCONC3(., 1..NSPECI) (the change it made to each transported
// species) and keeps hphi3. Arguments in the order the transport driver
// passes them.
using SlcChemistryStep = void (*)(int outer_iteration, float time, float delt, int ncol, int nrow, int nlay,
                                  int total_nodes, int nspeci, int nt, DoubleView conc_old, DoubleView conc,
                                  std::span<double> BOLDU, std::span<double> BIOSU, View<float> porosity,
                                  DoubleView saturation, std::span<double> DCONC3, std::span<const float> ChPar3,
                                  std::span<const float> TCent3, std::span<const float> CO23,
                                  std::span<float> hphi3, std::span<const float> hphi50, std::span<const float> p,
                                  float courant_limit, float time_factor, float pitzer_threshold, bool KodPr,
                                  bool lRate, bool lSilic, bool lKRed);

// The step in use; the default changes nothing. Replace it to run a chemistry.
SlcChemistryStep& slc_chemistry_step();

void SLC_CHEMISTRY_HOOK(int outer_iteration, float time, float delt, int ncol, int nrow, int nlay, int total_nodes,
                        int nspeci, int nt, DoubleView conc_old, DoubleView conc, std::span<double> BOLDU,
                        std::span<double> BIOSU, View<float> porosity, DoubleView saturation,
                        std::span<double> DCONC3, std::span<const float> ChPar3, std::span<const float> TCent3,
                        std::span<const float> CO23, std::span<float> hphi3, std::span<const float> hphi50,
                        std::span<const float> p, float courant_limit, float time_factor, float pitzer_threshold,
                        bool KodPr, bool lRate, bool lSilic, bool lKRed);

}  // namespace pelorin
