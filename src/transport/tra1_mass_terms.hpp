#pragma once
// The order of the species mass accumulators (SPECIES_MASS_TERMS): NSPECI
// 8-byte values each, cumulative over the run, in three blocks of the X
// array (TransportPackage::SPECIES_MASS_TERMS_AT, _DUAL_TERMS_AT,
// _LAST_TERMS_AT). Every reader (the species budget, its table, the
// start-of-run flash) takes the positions from here. IN accumulators hold
// mass a store gave up or that entered the species; OUT accumulators mass a
// store took up or that left it. The order is internal: no file holds it.
#include "transport/tra1.hpp"

namespace pelorin::mass_terms {

// The first block (SPECIES_MASS_BASE_TERMS = 46).
enum Base : int {
    STORAGE_LOSS_WATER = 1,
    STORAGE_LOSS_AIR,
    STORAGE_LOSS_NAPL,
    STORAGE_LOSS_SOIL,
    STORAGE_GAIN_WATER,
    STORAGE_GAIN_AIR,
    STORAGE_GAIN_NAPL,
    STORAGE_GAIN_SOIL,
    DECAY_WATER,
    DECAY_AIR,
    DECAY_NAPL,
    DECAY_SOIL,
    PARENT_GAIN_WATER,
    PARENT_GAIN_AIR,
    PARENT_GAIN_NAPL,
    PARENT_GAIN_SOIL,
    PONDED_STORAGE_LOSS,
    PONDED_STORAGE_GAIN,
    PONDED_DECAY,
    PONDED_GENERATION,
    // Package terms: IN at the position given, OUT right after it.
    PCN_IN,
    WEL_IN = PCN_IN + 2,
    FHB_IN = WEL_IN + 2,
    DRN_IN = FHB_IN + 2,
    RCH_IN = DRN_IN + 2,
    EVT_IN = RCH_IN + 2,
    ETS_IN = EVT_IN + 2,
    RIV_IN = ETS_IN + 2,
    GHB_IN = RIV_IN + 2,
    FWL_IN = GHB_IN + 2,
    WL5_IN = FWL_IN + 2,
    CHD_IN = WL5_IN + 2,
    RES_IN = CHD_IN + 2,
    BASE_END = RES_IN + 2,
};
static_assert(BASE_END - 1 == SPECIES_MASS_BASE_TERMS);

// The dual-domain block (SPECIES_MASS_DUAL_TERMS = 10, IDUAL not 0).
enum Dual : int {
    IMMOBILE_STORAGE_LOSS = 1,
    IMMOBILE_SOIL_LOSS,
    IMMOBILE_PARENT_GAIN_WATER,
    IMMOBILE_PARENT_GAIN_SOIL,
    IMMOBILE_STORAGE_GAIN,
    IMMOBILE_SOIL_GAIN,
    IMMOBILE_DECAY_WATER,
    IMMOBILE_DECAY_SOIL,
    TRANSFER_TO_IMMOBILE,
    TRANSFER_FROM_IMMOBILE,
    DUAL_END,
};
static_assert(DUAL_END - 1 == SPECIES_MASS_DUAL_TERMS);

// The last block (SPECIES_MASS_LAST_TERMS = 8): the surface sources, IN
// then OUT.
enum Last : int {
    OLF_WELLS_IN = 1,
    OLF_SPECIAL_IN = OLF_WELLS_IN + 2,
    CHF_WELLS_IN = OLF_SPECIAL_IN + 2,
    CHF_SPECIAL_IN = CHF_WELLS_IN + 2,
    LAST_END = CHF_SPECIAL_IN + 2,
};
static_assert(LAST_END - 1 == SPECIES_MASS_LAST_TERMS);

}  // namespace pelorin::mass_terms
